// Two stations as real processes on one installation: a document one
// station holds can neither be read nor deleted by the other.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "documents/doccombine.h"
#include "documents/docfile.h"
#include "documents/docservices.h"
#include "documents/linestore.h"
#include "foundation/docpaths.h"
#include "foundation/network.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "foundation/stationslots.h"
#include "foundation/tests/networkfixture.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/io/testsupport/tempdir.h"
#include "platform/testsupport/harness.h"

namespace documents {
namespace {

using plat::testkit::ChildEnded;
using plat::testkit::ChildRoleRegistration;
using plat::testkit::Gate;
using plat::testkit::ReadFileBytes;
using plat::testkit::SpawnChild;
using plat::testkit::WaitAtGate;
using plat::testkit::WaitChild;
using plat::testkit::WriteFileBytes;

// A station of the installation in `dir`: the system directory with Tambik,
// documents in "angebote/".
void JoinInstallation(const std::string& dir) {
  auto& config = foundation::config();
  config.pathTable[foundation::kSystemDirectory] = dir;
  config.pathTable[foundation::kDocumentDirectory] = dir + "angebote/";
  foundation::StartNetwork();
  AllocateLineStore(200, 50);
}

// args: installation directory, document name, hold gate. Opens the
// document, says so in "<name>.open", and keeps it open until the gate opens.
const ChildRoleRegistration holdDocument("hold-document", [](const std::vector<std::string>& args) {
  JoinInstallation(args[0]);
  if (!ReadDocument(false, args[1])) return 2;
  WriteFileBytes(args[0] + args[1] + ".open", std::to_string(foundation::stationState().ownStation));
  WaitAtGate(args[2]);
  foundation::StopNetwork();
  return 0;
});

class MultiStationDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    EXPECT_TRUE(plat::CreateDirectories(dir_.path() + "angebote"));
    WriteFileBytes(dir_ / "Tambik", "3\r\n\r\n");
    // A document for both stations to want.
    JoinInstallation(dir_.path());
    StoreLineText(1, "gemeinsam");
    SetLineType(1, kTextLine);
    services().chooseFile = [](const ShortStr&, const ShortStr&, const ShortStr&) {
      return FileChoice{0, "gemeinsam"};
    };
    ASSERT_TRUE(SaveDocument());
    foundation::StopNetwork();
    Reset();
  }
  void TearDown() override {
    if (foundation::networkState().networkMode) foundation::StopNetwork();
    Reset();
  }
  static void Reset() {
    foundation::testing::ResetNetworkStart();
    ResetServices();
    ResetDocumentFileState();
    ResetLineStore();
  }

  // Waits for the file the child writes; false when the child ended without
  // it. No fixed deadline: a busy machine only makes the wait longer.
  static bool WaitForFile(const std::string& path, pid_t child) {
    return plat::testkit::WaitForChildTo(child, [&] { return plat::FileExists(path); });
  }

  plat::testkit::TempDir dir_;
  plat::ModalScript boxes_{plat::ModalScript::OtherMessages::Answer};
};

TEST_F(MultiStationDocumentTest, ADocumentHeldByOneStationIsRefusedToTheOther) {
  Gate hold;
  const pid_t first = SpawnChild("hold-document", {dir_.path(), "gemeinsam", hold.token()});
  ASSERT_TRUE(WaitForFile(dir_ / "gemeinsam.open", first)) << "child ended with " << WaitChild(first);

  JoinInstallation(dir_.path());
  EXPECT_NE(std::to_string(foundation::stationState().ownStation), ReadFileBytes(dir_ / "gemeinsam.open"));
  StoreLineText(1, "eigenes");
  EXPECT_FALSE(ReadDocument(false, "gemeinsam"));
  ASSERT_GE(boxes_.messages().size(), 1u);
  EXPECT_EQ(boxes_.lastMessage().text, "Fehler: Funktion wegen Netzwerk-Konflikt abgebrochen");
  EXPECT_EQ(LineText(1).substr(0, 7), "eigenes") << "nothing was read";

  services().chooseFile = [](const ShortStr&, const ShortStr&, const ShortStr&) {
    return FileChoice{0, "gemeinsam"};
  };
  boxes_.clearMessages();
  EXPECT_FALSE(DeleteDocumentFile());
  EXPECT_EQ(boxes_.lastMessage().text, "Fehler: Funktion wegen Netzwerk-Konflikt abgebrochen");
  EXPECT_TRUE(foundation::DocumentFileExists(dir_.path() + "angebote/gemeinsam.qov"));

  hold.open();
  EXPECT_EQ(WaitChild(first), 0);
  EXPECT_TRUE(ReadDocument(false, "gemeinsam")) << "free again once the first station let go";
  EXPECT_EQ(LineText(1).substr(0, 9), "gemeinsam");
}

}  // namespace
}  // namespace documents
