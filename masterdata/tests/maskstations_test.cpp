// Two stations as real processes: while station A edits an article or a
// service in its mask, station B's mask meets the conflict dialog on it;
// giving up leaves B on the number, waiting gets A's saved edit, and B can
// neither delete A's record nor copy onto it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "forms/netz.h"
#include "forms/widentry.h"
#include "foundation/network.h"
#include "foundation/startconfig.h"
#include "foundation/tests/networkfixture.h"
#include "masterdata/articlefile.h"
#include "masterdata/articlemask.h"
#include "masterdata/servicefile.h"
#include "masterdata/servicemask.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/testsupport/harness.h"
#include "platform/io/testsupport/tempdir.h"

namespace masterdata {
namespace {

using plat::testkit::ChildEnded;
using plat::testkit::ChildRoleRegistration;
using plat::testkit::Gate;
using plat::testkit::SpawnChild;
using plat::testkit::WaitAtGate;
using plat::testkit::WaitChild;

void JoinInstallation(const std::string& dir) {
  for (auto& path : foundation::config().pathTable) path = dir;
  foundation::StartNetwork();
  forms::InstallLockConflictDialog();
  OpenArticleFile();
  OpenServiceFile();
}

void LeaveInstallation() {
  for (auto& file : foundation::masterDataGlobals().files)
    if (file.fileBlock) foundation::IsamCloseFile(file.fileBlock);
  articleState().open = false;
  serviceState().open = false;
  foundation::StopNetwork();
  foundation::testing::ResetNetworkStart();
  ResetArticleState();
  ResetServiceState();
}

bool IsArticle(const std::string& kind) {
  return kind == "article";
}

// Runs the mask of the kind on the station's own files.
void RunMask(const std::string& kind) {
  if (IsArticle(kind))
    ShowArticleMask(nullptr, false);
  else
    ShowServiceMaskForNumber(nullptr, "");
}
const char* MaskClass(const std::string& kind) {
  return IsArticle(kind) ? "TFMaterial" : "TFLeistung";
}
// The field both masks carry a text in.
int TextTag(const std::string& kind) {
  return IsArticle(kind) ? 102 : 103;
}

// args: directory, kind, gate. Station A opens "X1" in its mask, changes its
// text, says so in "held", and saves it when the gate opens.
const ChildRoleRegistration holdInMask("hold-in-mask", [](const std::vector<std::string>& args) {
  const std::string& kind = args[1];
  JoinInstallation(args[0]);
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  script.onForm(MaskClass(kind), [&](plat::Form& f) {
    auto& m = dynamic_cast<forms::TEntryForm&>(f);
    m.FieldByTag(100)->SetFieldText("X1");
    plat::ui::focusTag(f, TextTag(kind));  // locks X1
    m.FieldByTag(TextTag(kind))->SetFieldText("Von A");
    plat::testkit::WriteFileBytes(args[0] + "held", "1");
    WaitAtGate(args[2]);
    plat::ui::key(plat::VK_ESCAPE);  // saves and lets go
    plat::ui::key(plat::VK_ESCAPE);
  });
  RunMask(kind);
  LeaveInstallation();
  return script.pending() == 0 ? 0 : 3;
});

class MaskStationsTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    foundation::testing::ResetNetworkStart();
    plat::testkit::WriteFileBytes(dir_ / "Tambik", "3\r\n\r\n");
    JoinInstallation(dir_.path());
    for (const char* number : {"X1", "Q"}) {
      if (IsArticle(GetParam())) {
        ClearArticleRecord();
        articleState().main.text1 = "Alt";
        ASSERT_TRUE(SaveArticle(number));
      } else {
        ClearServiceRecord();
        serviceState().textTable[0] = "Alt";
        ASSERT_TRUE(WriteServiceRecord(number));
      }
    }
    LeaveInstallation();
  }
  void TearDown() override {
    if (foundation::networkState().networkMode) LeaveInstallation();
  }
  bool WaitForHeld(pid_t child) const {
    return plat::testkit::WaitForChildTo(child, [&] { return plat::FileExists(dir_ / "held"); });
  }
  plat::testkit::TempDir dir_;
};

TEST_P(MaskStationsTest, TheOtherStationsRecordIsLockedUntilItIsSaved) {
  const std::string kind = GetParam();
  Gate release;
  const pid_t a = SpawnChild("hold-in-mask", {dir_.path(), kind, release.token()});
  ASSERT_TRUE(WaitForHeld(a)) << "station A ended with " << WaitChild(a);
  JoinInstallation(dir_.path());
  std::string loaded;
  plat::ModalScript script;
  script.onForm(MaskClass(kind), [&](plat::Form& f) {
    auto& m = dynamic_cast<forms::TEntryForm&>(f);
    m.FieldByTag(100)->SetFieldText("X1");
    plat::ui::focusTag(f, TextTag(kind));  // conflict: given up
    EXPECT_EQ(f.activeControl()->tag(), 100);
    plat::ui::key(plat::VK_F8);  // delete: conflict, given up
    m.FieldByTag(100)->SetFieldText("Q");
    plat::ui::focusTag(f, TextTag(kind));
    plat::ui::key(plat::VK_F6);  // copy Q onto X1: conflict, given up
    plat::ui::key(plat::VK_ESCAPE);
    m.FieldByTag(100)->SetFieldText("X1");
    plat::ui::focusTag(f, TextTag(kind));  // waits until A has saved
    loaded = m.FieldByTag(TextTag(kind))->GetFieldText();
    plat::ui::key(plat::VK_ESCAPE);
    plat::ui::key(plat::VK_ESCAPE);
  });
  const auto giveUp = [](plat::Form& f) { plat::ui::clickTag(f, 1); };
  script.onForm("TNETZ", giveUp);
  script.onForm("TNETZ", giveUp);
  script.onForm("TKOPIE", [](plat::Form& f) {
    plat::ui::typeInto(f, 100, "X1");
    plat::ui::clickTag(f, 1);
  });
  script.onForm("TNETZ", giveUp);
  script.onForm("TNETZ", [&](plat::Form& f) {
    release.open();
    // Station A saves and ends; the dialog's next retry gets the lock.
    while (!ChildEnded(a)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    plat::TestEnvironment::clock().advance(500);
  });
  RunMask(kind);
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(WaitChild(a), 0);
  EXPECT_EQ(loaded, "Von A");
}

INSTANTIATE_TEST_SUITE_P(Masks, MaskStationsTest, ::testing::Values("article", "service"));

}  // namespace
}  // namespace masterdata
