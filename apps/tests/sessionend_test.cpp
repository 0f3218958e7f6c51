// qov ended by the desktop while work is typed but not saved: SIGTERM and
// SIGHUP (a logout or shutdown without a session manager) and a display
// that goes away. The typed lines are kept in the rescue copy, the station
// is freed, and the next start names the copy and offers it. And the modes
// of what the demo installation and such a day leave behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "apps/tests/qovdemotest.h"
#include "documents/linestore.h"
#include "documents/rescuecopy.h"
#include "platform/application.h"
#include "platform/io/messagebox.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/testsupport/ddepartner.h"
#include "platform/testsupport/road.h"
#include "platform/io/testsupport/tempdir.h"
#include "platform/testsupport/xvfb.h"
#include "program/qovcommands.h"
#include "program/qovmain.h"

namespace apps::testing {
namespace {

namespace road = plat::road;
namespace fs = std::filesystem;

constexpr char kTyped[] = "Getippt und nicht gespeichert";

// qov as its entry starts it, in the installation named first: the user
// types a line into the new document, then the program waits for events
// until something ends it. The ready file says the line is typed.
const plat::testkit::ChildRoleRegistration kTypingQov("qov-types", [](const std::vector<std::string>& args) -> int {
  if (::chdir(args.at(0).c_str()) != 0) return 2;
  plat::setMessageBoxHook([](const plat::MessageBoxRequest& r) {
    std::fprintf(stderr, "box: %s\n", r.text.c_str());
    return plat::ModalResult::Ok;
  });
  documents::PrepareQovStart();
  documents::KeepTypedWorkAtUnexpectedEnds();
  documents::TFQov window(nullptr, "");
  plat::Application::instance().setMainForm(&window);
  window.show();
  plat::ProcessMessages();
  if (!window.FirstActivationDone) window.FormActivate();
  window.Crt1->setFocus();
  plat::ProcessMessages();
  road::Type(kTyped);
  plat::testkit::WriteFileBytes(args.at(1), "bereit");
  for (;;) {
    plat::ProcessMessages();
    ::usleep(2000);
  }
});

class SessionEndTest : public QovDemoTest {
 protected:
  // qov started in the installation (the copy of the demo), the line typed.
  pid_t StartTyping(const std::string& installation = "") {
    const std::string ready = dir_ / "bereit";
    fs::remove(ready);
    const pid_t qov =
        plat::testkit::SpawnChild("qov-types", {installation.empty() ? root_ : installation, ready});
    EXPECT_TRUE(plat::testkit::WaitForChildTo(qov, [&] { return plat::FileExists(ready); }));
    return qov;
  }
  // The rescue copies in the quotes directory that hold the typed line.
  std::vector<std::string> CopiesWithTheTypedLine(const std::string& installation = "") const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator((installation.empty() ? root_ : installation) + "ANGEBOTE")) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("RETTE", 0) != 0 || name.size() < 4 || name.substr(name.size() - 4) != ".QOV") continue;
      if (plat::testkit::ReadFileBytes(entry.path().string()).find(kTyped) != std::string::npos)
        found.push_back(entry.path().string());
    }
    return found;
  }
  // No station is marked in the station log.
  bool EveryStationFree() const {
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      const std::string name = entry.path().filename().string();
      if (name != "usernr.log" && name != "USERNR.LOG") continue;
      if (plat::testkit::ReadFileBytes(entry.path().string()).find('\1') != std::string::npos) return false;
    }
    return true;
  }
  // The next start asks about the copy; yes reads it back.
  void ExpectTheNextStartOffersIt() {
    plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
    Start();
    ASSERT_FALSE(boxes.messages().empty()) << "the start named no rescue copy";
    EXPECT_NE(boxes.messages().front().text.find("Rettungskopie"), std::string::npos)
        << boxes.messages().front().text;
    bool shown = false;
    for (int line = 1; line <= documents::lineStore().LineCapacity && !shown; ++line)
      shown = documents::LineText(line).find(kTyped) != std::string::npos;
    EXPECT_TRUE(shown) << "the rescue copy was read";
  }
  // Every file and folder of the installation is closed to other users.
  static void ExpectNothingForOthers(const std::string& installation) {
    for (const auto& entry : fs::recursive_directory_iterator(installation)) {
      struct stat st {};
      ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0007, 0u) << entry.path() << " is open to other users";
    }
  }
};

TEST_F(SessionEndTest, SigtermAndSighupKeepTheTypedLineAndFreeTheStation) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    for (const auto& copy : CopiesWithTheTypedLine()) fs::remove(copy);
    const pid_t qov = StartTyping();
    ASSERT_FALSE(HasFailure());
    ::kill(qov, signal);
    EXPECT_EQ(plat::testkit::WaitChild(qov), 0) << "a clean end";
    EXPECT_EQ(CopiesWithTheTypedLine().size(), 1u);
    EXPECT_TRUE(EveryStationFree());
  }
  ExpectTheNextStartOffersIt();
}

TEST_F(SessionEndTest, ALostDisplayKeepsTheTypedLine) {
  plat::testkit::Xvfb x;
  if (x.display().empty()) GTEST_SKIP() << "Xvfb is not installed (tools/setup.sh installs it)";
  pid_t qov = -1;
  {
    plat::testkit::ScopedEnvironment display("DISPLAY", x.display().c_str());
    plat::testkit::ScopedEnvironment platform("TRELMOSKAR_TEST_QPA", "xcb");
    plat::testkit::ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
    qov = StartTyping();
  }
  ASSERT_FALSE(HasFailure());
  x.Kill();
  plat::testkit::WaitChild(qov);
  EXPECT_EQ(CopiesWithTheTypedLine().size(), 1u);
  ExpectTheNextStartOffersIt();
}

// The demo installation written and a day's work ended by the desktop,
// all under the umask 000 of a careless login: nothing is left open to
// the other users of the machine.
TEST_F(SessionEndTest, NothingOfTheInstallationIsOpenToOtherUsers) {
  const std::string installation = dir_ / "neu/";
  const mode_t before = ::umask(0);
  const bool written = WriteDemoInstallation(installation);
  if (written) {
    const pid_t qov = StartTyping(installation);
    ::kill(qov, SIGTERM);
    plat::testkit::WaitChild(qov);
  }
  ::umask(before);
  ASSERT_TRUE(written);
  EXPECT_EQ(CopiesWithTheTypedLine(installation).size(), 1u);
  ExpectNothingForOthers(installation);
}

}  // namespace
}  // namespace apps::testing
