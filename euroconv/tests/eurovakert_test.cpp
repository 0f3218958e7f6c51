// The program's main window on an installation: start-up, the menu command
// that converts, every question as a message box, the notice of other
// stations as its own dialog.
#include "euroconv/eurovakert.h"

#include <gtest/gtest.h>

#include "euroconv/convstate.h"
#include "euroconv/printhooks.h"
#include "foundation/helpers.h"
#include "foundation/installation.h"
#include "foundation/network.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "foundation/tests/networkfixture.h"
#include "platform/application.h"
#include "platform/io/file.h"
#include "platform/io/testsupport/tempdir.h"
#include "platform/menu.h"
#include "platform/testsupport/harness.h"

namespace euroconv {
namespace {

// Drives the program's main window over a fresh installation in a temporary directory, clicking
// its menu command and answering the dialogs from a script. Print hooks collect the report lines
// in printed, and flag.dat is read back to tell whether the conversion took place.
class EurovakertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::testing::ResetNetworkStart();
    ResetConversionState();
    printHooks() = PrintHooks{};
    printHooks().beginListPrint = [] { return true; };
    printHooks().printLine = [this](const ShortStr& line) { printed.push_back(line); };
    printHooks().printText = [](const ShortStr&) {};
    ASSERT_TRUE(install.build()) << install.error();
    // Twelve zero bytes to convert; the first test expects a lohn.eat of the same length.
    plat::testkit::WriteFileBytes(install.directory(1) + "lohn.dat", std::string(12, '\0'));
  }
  void TearDown() override {
    if (foundation::networkState().networkMode) foundation::StopNetwork();
    foundation::testing::ResetNetworkStart();
    ResetConversionState();
    printHooks() = PrintHooks{};
    // The window is a local of the test body and is gone by the time TearDown runs, so the
    // application must not keep its pointer.
    plat::Application::instance().setMainForm(nullptr);
  }
  std::string Flags() const { return plat::testkit::ReadFileBytes(root.path() + "flag.dat"); }

  plat::testkit::TempDir root;
  plat::testkit::ScopedCurrentDirectory cwd{root.path()};
  foundation::InstallationBuilder install{root.path()};
  std::vector<ShortStr> printed;
};

TEST_F(EurovakertTest, TheMenuCommandAsksEveryQuestionAndConvertsTheInstallation) {
  TFEurovakert window(nullptr);
  plat::Application::instance().setMainForm(&window);
  window.onActivate();
  EXPECT_EQ(foundation::helperState().helpFile,
            foundation::config().pathTable[foundation::kSystemDirectory] + "eurovak.hlp");
  // Created after onActivate, so texts[0] is the first box of the menu command and not one from
  // the start-up.
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  window.MainMenu1->items().findCommand(kConvertCommand)->click();
  std::vector<std::string> texts;
  for (const auto& m : script.messages()) texts.push_back(m.text);
  ASSERT_GE(texts.size(), 7u);
  EXPECT_EQ(texts[0], "Wollen Sie wirklich auf EURO umstellen?");
  EXPECT_NE(texts[3].find("1 EURO = 1.95583 DM durchgef\xC3\xBChrt werden?"), std::string::npos)
      << texts[3];  // the box text in UTF-8
  EXPECT_EQ(texts.back(), "Trelmoskar auf EURO umgestellt!");
  // Offset 53 is the 54th character of the first line, where '1' marks the installation as
  // converted.
  EXPECT_EQ(Flags().substr(53, 1), "1");
  EXPECT_TRUE(plat::testkit::ReadFileBytes(install.directory(1) + "lohn.eat").size() == 12);
  EXPECT_NE(std::find(printed.begin(), printed.end(), "Parameter-Lohnfaktoren umgestellt!"), printed.end());
  EXPECT_FALSE(window.Busy);
}

TEST_F(EurovakertTest, ALiveStationShowsTheNoticeDialogWhoseCancelEndsTheRun) {
  TFEurovakert window(nullptr);
  plat::Application::instance().setMainForm(&window);
  window.onActivate();
  // Another station's slot, held live by another open file of the log.
  const std::string log = root.path() + "usernr.log";
  std::string bytes = plat::testkit::ReadFileBytes(log);
  const int other = foundation::stationState().ownStation == 1 ? 2 : 1;
  // Slot n is byte n - 1: with own station 1 the other is 2 and its byte is bytes[1], so a log of
  // one byte has to grow first.
  bytes.resize(std::max<std::size_t>(bytes.size(), 2));
  bytes[other - 1] = 1;
  plat::testkit::WriteFileBytes(log, bytes);
  plat::File holder;
  ASSERT_TRUE(holder.open(log, plat::OpenMode::ReadWrite));
  // The lock covers just the other station's byte, and holder has to stay open until the click
  // below is done.
  ASSERT_TRUE(plat::TryLockRegion(holder, other - 1, 1, plat::LockKind::Exclusive));
  const std::string before = Flags();
  plat::ModalScript script;
  script.onForm("TFUserNrLog", [](plat::Form& f) { plat::ui::clickTag(f, 2); });
  window.MainMenu1->items().findCommand(kConvertCommand)->click();
  // Nothing pending means the notice did appear and was answered; unchanged flags alone would also
  // fit a run that ended for another reason.
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(Flags(), before);
}

}  // namespace
}  // namespace euroconv
