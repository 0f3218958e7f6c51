// The main window's services beside its controls: the form's own system
// menu, characters typed on an open menu, the session's logout question,
// the suspend blocker, flat picture buttons and bitmaps in memory.
#include "platform/session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/controls.h"
#include "platform/form.h"
#include "platform/image.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/io/testsupport/tempdir.h"
#include "platform/menu.h"
#include "platform/io/application_hooks.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/testsupport/harness.h"
#include "platform/io/testsupport/tempdir.h"

namespace plat {
namespace {

// A program that ends its own way on SIGTERM and SIGHUP: the handler, run
// from the event loop, writes the file named first and ends with 0.
const testkit::ChildRoleRegistration kEndsOnSignal("ends-on-signal", [](const std::vector<std::string>& args) -> int {
  const std::string ended = args.at(0);
  setEndSignalHandler([ended] {
    testkit::WriteFileBytes(ended, "vom Ereignis-Loop");
    ::_exit(0);
  });
  testkit::WriteFileBytes(args.at(1), "bereit");
  for (;;) {
    ProcessMessages();
    ::usleep(1000);
  }
});

TEST(SessionTest, TheEndSignalsRunTheHandlerFromTheEventLoop) {
  testkit::TempDir dir;
  for (const int signal : {SIGTERM, SIGHUP}) {
    const std::string ended = dir / ("ended" + std::to_string(signal));
    const std::string ready = dir / ("ready" + std::to_string(signal));
    const pid_t child = testkit::SpawnChild("ends-on-signal", {ended, ready});
    ASSERT_TRUE(testkit::WaitForChildTo(child, [&] { return FileExists(ready); }));
    ::kill(child, signal);
    EXPECT_EQ(testkit::WaitChild(child), 0) << signal;
    EXPECT_TRUE(FileExists(ended)) << signal;
  }
}

TEST(SessionTest, SystemMenuOpensFromItsButtonAndRunsTheChosenItem) {
  Form form(nullptr);
  MainMenu bar(&form);
  bar.items().add("&Datei");
  PopupMenu system(&form);
  int info = 0;
  system.items().add("-", 999);
  system.items().add("&Info", 1111)->OnClick = [&](MenuItem&) { ++info; };
  form.setMenu(&bar);
  form.setSystemMenu(&system);
  ModalScript script;
  script.onPopup("&Info");
  form.openSystemMenu();
  EXPECT_EQ(info, 1);
}

TEST(SessionTest, MenuCharacterRunsTheItemTheHandlerChooses) {
  Form form(nullptr);
  MainMenu bar(&form);
  MenuItem* file = bar.items().add("&Datei");
  int runs = 0;
  file->add("&Neu", 127);
  file->add("&Lesen", 12)->OnClick = [&](MenuItem&) { ++runs; };
  bar.OnMenuChar = [](MenuItem& menu, char ch) -> MenuItem* { return ch == 'y' ? menu.items()[1] : nullptr; };
  EXPECT_TRUE(bar.menuChar(*file, 'y'));
  EXPECT_FALSE(bar.menuChar(*file, 'q'));
  EXPECT_EQ(runs, 1);
}

TEST(SessionTest, LogoutAsksTheHandler) {
  EXPECT_TRUE(askSessionMayEnd());
  bool answer = false;
  const auto previous = setCommitDataHandler([&] { return answer; });
  EXPECT_FALSE(askSessionMayEnd());
  answer = true;
  EXPECT_TRUE(askSessionMayEnd());
  setCommitDataHandler(previous);
}

// A program whose system bus is not there: the inhibitor holds no lock, and
// the program starts and ends all the same.
const testkit::ChildRoleRegistration kInhibitWithoutBus("inhibit-without-bus",
                                                        [](const std::vector<std::string>&) {
                                                          SleepInhibitor inhibitor("qov", "Test");
                                                          return inhibitor.active() ? 1 : 0;
                                                        });

TEST(SessionTest, SleepInhibitorWithoutLogindBlocksNothing) {
  testkit::TempDir dir;
  const char* was = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  const std::optional<std::string> saved = was ? std::optional<std::string>(was) : std::nullopt;
  // The child's bus is a socket that no one listens on.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + dir.path() + "no-bus").c_str(), 1);
  const pid_t child = testkit::SpawnChild("inhibit-without-bus", {});
  if (saved)
    setenv("DBUS_SYSTEM_BUS_ADDRESS", saved->c_str(), 1);
  else
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  EXPECT_EQ(testkit::WaitChild(child), 0);
}

TEST(SessionTest, SpeedButtonShowsItsGlyphAndHintAndClicks) {
  Form form(nullptr);
  SpeedButton button(&form);
  button.setParent(&form);
  Image glyph(16, 15, clRed);
  const std::string bmp = WriteBmpMemory(glyph);
  ASSERT_EQ(bmp.substr(0, 2), "BM");
  Image read;
  ASSERT_TRUE(ReadBmpMemory(reinterpret_cast<const unsigned char*>(bmp.data()), bmp.size(), read));
  EXPECT_EQ(read.width(), 16);
  EXPECT_EQ(read.pixel(3, 3), clRed);
  EXPECT_FALSE(ReadBmpMemory(reinterpret_cast<const unsigned char*>(bmp.data()), 20, read));
  button.setGlyph(read);
  button.setHint("Speichern");
  int clicks = 0;
  button.OnClick = [&](Control&) { ++clicks; };
  form.show();
  ui::click(button);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button.glyph().width(), 16);
}

}  // namespace
}  // namespace plat
