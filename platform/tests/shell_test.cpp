// Starting other programs: the partner program found in the program
// directory or on PATH, detached starts with their streams on /dev/null, and
// waiting for a helper program's exit code.
#include "platform/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "platform/io/paths.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/testsupport/ddepartner.h"
#include "platform/io/testsupport/tempdir.h"

namespace plat {
namespace {

using testkit::WriteFileBytes;

void Script(const std::string& path, const std::string& body, mode_t mode = 0755) {
  WriteFileBytes(path, "#!/bin/sh\n" + body + "\n");
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// In the program directory the name is matched without regard to case and with .EXE allowed:
// "DEZA" finds Deza.EXE. On PATH it has to match exactly.
TEST(Shell, PartnerProgramsAreFoundInTheProgramDirectoryElseOnPath) {
  testkit::TempDir programDir, bin;
  // PATH holds only the bin directory, so no program installed on the machine can be found by
  // chance.
  testkit::ScopedEnvironment path("PATH", bin.path().c_str());
  Script(programDir / "Deza.EXE", "exit 0");
  Script(programDir / "merv", "exit 0", 0644);  // not executable
  Script(bin / "MERV", "exit 0");
  Script(bin / "wenkrot", "exit 0");
  EXPECT_EQ(FindPartnerProgram(programDir.path(), "DEZA"), programDir / "Deza.EXE");
  // The file merv in the program directory matches by name but may not be executed, so the search
  // goes on to PATH.
  EXPECT_EQ(FindPartnerProgram(programDir.path(), "MERV"), bin / "MERV");
  EXPECT_EQ(FindPartnerProgram(programDir.path(), "wenkrot"), bin / "wenkrot");
  EXPECT_EQ(FindPartnerProgram(programDir.path(), "WENKROT"), "");  // PATH keeps its case
  // A name that leads out of the directory gives no result.
  EXPECT_EQ(FindPartnerProgram(programDir.path(), "../x"), "");
  EXPECT_EQ(FindOnPath("fehlt"), "");
}

// The partner script reports on itself. Field 6 of /proc/PID/stat is the session id, which equals
// the process id in a session leader. cat copies what standard input holds; on /dev/null it ends
// at once and adds nothing, so the log has just two lines.
TEST(Shell, DetachedProgramsGetArgumentsASessionAndNoStreams) {
  testkit::TempDir dir;
  const std::string log = dir / "log";
  // The arguments, whether the program leads its own session, and what its input holds.
  Script(dir / "partner", "echo \"$@\" > '" + log +
                              ".tmp'; [ \"$(cut -d' ' -f6 /proc/$$/stat)\" = \"$$\" ] && echo leader >> '" +
                              log + ".tmp'; cat >> '" + log + ".tmp'; mv '" + log + ".tmp' '" + log + "'");
  ASSERT_TRUE(StartDetached(dir / "partner", {"/m"}));
  // The script writes to log.tmp and renames it last, so the log is complete as soon as it exists.
  testkit::WaitUntil([&] { return FileExists(log); });
  EXPECT_EQ(testkit::ReadFileBytes(log), "/m\nleader\n");
  // A program that cannot be started is reported to the caller, although nobody waits for a
  // detached one.
  EXPECT_FALSE(StartDetached(dir / "fehlt", {}));
}

// The result is the exit code of the program, or one of two constants when it did not start or did
// not end in time.
TEST(Shell, HelperProgramsAreWaitedForWithinTheTimeLimit) {
  testkit::TempDir dir;
  Script(dir / "gut", "exit 0");
  Script(dir / "vier", "exit 4");
  Script(dir / "lang", "sleep 1");
  EXPECT_EQ(RunAndWait(dir / "gut", {}, 2000), 0);
  EXPECT_EQ(RunAndWait(dir / "vier", {"a b"}, 2000), 4);
  EXPECT_EQ(RunAndWait(dir / "fehlt", {}, 2000), kNotStarted);
  // The script sleeps for 1 s and the limit is 100 ms. Returning in less than 900 ms shows that
  // the call gave up at its limit and did not wait for the end.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunAndWait(dir / "lang", {}, 100), kStillRunning);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

TEST(Shell, ProgramsStartWithTheirArgumentsAndNeverThroughAShell) {
  // Without a hook the calls below start real programs. The former hook is kept and put back at
  // the end, because it outlives this test.
  const ShellHook old = SetShellHook(nullptr);
  EXPECT_TRUE(StartProgram({"true"}));
  // The second argument would be two commands to a shell; here it is one plain argument, and the
  // start fails because the program does not exist.
  EXPECT_FALSE(StartProgram({"/nonexistent/program", "a b; rm -rf /"}));
  EXPECT_FALSE(StartProgram({}));
  std::vector<std::vector<std::string>> started;
  // From here on the hook takes the place of the start: it notes the argument list and reports
  // success, so no desktop program opens. The blank in the file name must not split it into two
  // arguments.
  SetShellHook([&](const std::vector<std::string>& argv) {
    started.push_back(argv);
    return true;
  });
  EXPECT_TRUE(OpenWithDesktop("/tmp/Angebot 1.txt"));
  EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"xdg-open", "/tmp/Angebot 1.txt"}}));
  SetShellHook(old);
}

TEST(Shell, NothingIsPostedWithoutAListeningPartner) {
  testkit::PrivateRuntimeDirectory runtime;
  // Without a hook the message takes the real way to a partner, and the private runtime directory
  // has none listening.
  const PartnerHook old = SetPartnerHook(nullptr);
  EXPECT_FALSE(PostToPartner("RECORDER", 1027, 0, 393330));
  SetPartnerHook(old);
}

}  // namespace
}  // namespace plat
