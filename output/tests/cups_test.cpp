// Printing through a real CUPS scheduler: a private cupsd of the test's own
// (configuration, spool and socket in a temporary directory, at the socket
// the test main points the program to), with a raw queue whose device writes
// a file. A Windows-mode job and a "cups:" direct job must arrive whole.
// Skipped when cupsd or lp is not installed, or without root.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "foundation/helpers.h"
#include "output/tests/print_fixture.h"
#include "platform/file.h"
#include "platform/testsupport/childprocess.h"

extern char** environ;

namespace output {
namespace {

using plat::testkit::ReadFileBytes;
using plat::testkit::WriteFileBytes;

bool Installed(const char* path) {
  return ::access(path, X_OK) == 0;
}

class CupsTest : public PrintFixture {
 protected:
  void SetUp() override {
    PrintFixture::SetUp();
    const char* socket = std::getenv("CUPS_SERVER");
    if (!socket || !Installed("/usr/sbin/cupsd") || !Installed("/usr/bin/lp") ||
        !Installed("/usr/sbin/lpadmin"))
      GTEST_SKIP() << "no CUPS scheduler installed";
    if (::geteuid() != 0) GTEST_SKIP() << "the scheduler runs its backends as another user only for root";
    socket_ = socket;
    root_ = dir.path();
    ::chmod(root_.c_str(), 0755);
    for (const char* d : {"spool", "cache", "state", "log", "bin", "bin/backend"})
      ::mkdir((root_ + d).c_str(), 0755);
    for (const char* d : {"tmp", "out"}) {
      ::mkdir((root_ + d).c_str(), 0777);
      ::chmod((root_ + d).c_str(), 0777);
    }
    for (const char* d : {"daemon", "notifier", "monitor", "filter"})
      ::symlink((std::string("/usr/lib/cups/") + d).c_str(), (root_ + "bin/" + d).c_str());
    // The device: a backend that appends the job's bytes to the file its URI names.
    WriteFileBytes(root_ + "bin/backend/capture",
                   "#!/bin/sh\n"
                   "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; fi\n"
                   "out=\"${DEVICE_URI#capture:}\"\n"
                   "if [ -n \"$6\" ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n");
    ::chmod((root_ + "bin/backend/capture").c_str(), 0755);
    WriteFileBytes(root_ + "cupsd.conf", "Listen " + socket_ +
                                             "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n");
    WriteFileBytes(root_ + "cups-files.conf",
                   "FileDevice Yes\nServerRoot " + root_ + "\nServerBin " + root_ + "bin\nRequestRoot " +
                       root_ + "spool\nTempDir " + root_ + "tmp\nCacheDir " + root_ + "cache\nStateDir " +
                       root_ + "state\nErrorLog " + root_ + "log/error_log\nAccessLog " + root_ +
                       "log/access_log\nPageLog " + root_ + "log/page_log\nDataDir /usr/share/cups\n");
    const std::string conf = root_ + "cupsd.conf", files = root_ + "cups-files.conf";
    const char* argv[] = {"cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
    ::unlink(socket_.c_str());
    ASSERT_EQ(posix_spawn(&pid_, "/usr/sbin/cupsd", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    ASSERT_TRUE(WaitFor([&] { return ::access(socket_.c_str(), F_OK) == 0; }))
        << "the scheduler did not start";
    ASSERT_EQ(std::system(("/usr/sbin/lpadmin -p roh -E -v capture:" + out_ + " -m raw 2>/dev/null").c_str()),
              0);
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    PrintFixture::TearDown();
  }
  // The scheduler and its filters are programs of their own: on a busy
  // machine a job takes its time.
  static bool WaitFor(const std::function<bool()>& done) { return plat::testkit::WaitUntil(done); }
  std::string Arrived() { return foundation::FileExistsShort(out_) ? ReadFileBytes(out_) : std::string(); }

  std::string socket_, root_;
  std::string out_ = dir / "out/roh.prn";
  pid_t pid_ = -1;
};

TEST_F(CupsTest, DirectAndWindowsJobsArriveWhole) {
  printTables().slot(1).port = "cups:roh";
  printTables().slot(1).controlStrings[0] = "\x1B@";
  ASSERT_TRUE(List(1));
  std::string expected = "\x1B@";
  for (int i = 1; i <= 50; ++i) {
    PrintLine("Zeile " + std::to_string(i) + " \x8E");
    expected += "Zeile " + std::to_string(i) + " A\r\n";
  }
  printEngineOptions().fillLastPage = false;
  EndPrintJob();
  EXPECT_TRUE(printJob().delivered);
  ASSERT_TRUE(WaitFor([&] { return Arrived().size() >= expected.size(); }));
  EXPECT_EQ(Arrived(), expected);

  // A job that prints nothing is no spooler job.
  ASSERT_TRUE(List(1));
  EndPrintJob();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Arrived(), expected);

  ::unlink(out_.c_str());
  SetDirectPrintMode(false);
  printTables().slot(2).device = "roh";
  ASSERT_TRUE(List(2, 2));
  for (int i = 1; i <= 10; ++i) PrintLine("Windows " + std::to_string(i));
  EndPrintJob();
  EXPECT_TRUE(printJob().delivered);
  ASSERT_TRUE(WaitFor([&] {
    const std::string pdf = Arrived();
    return pdf.find("%%EOF") != std::string::npos;
  })) << "the Windows job did not arrive";
  EXPECT_EQ(Arrived().rfind("%PDF", 0), 0u);
}

}  // namespace
}  // namespace output
