#include "documents/runtimeerror.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>

#include "documents/docfile.h"
#include "documents/docsettings.h"
#include "documents/keyhandler.h"
#include "documents/tests/doc_fixture.h"
#include "forms/entryform.h"
#include "foundation/pathslots.h"
#include "platform/io/faultguard.h"
#include "platform/io/file.h"
#include "platform/io/testsupport/childprocess.h"

namespace documents {
namespace {

using plat::testkit::ReadFileBytes;

void ThrowNoMemory() {
  throw std::bad_alloc();
}
// An exception leaving a noexcept function ends in std::terminate, as one
// that escapes the event loop's boundary would.
void Unhandled(void (*thrower)()) noexcept {
  thrower();
}

class RuntimeErrorTest : public testing::DocumentTest {
 protected:
  // A child that holds a document and then fails with `fail`; the report
  // program is a shell that writes its arguments to a file and ends with
  // the error number.
  int CrashWith(const std::function<void()>& fail, const std::function<void()>& edit = {}) {
    const std::string out = dir_ / "bericht";
    const pid_t pid = plat::testkit::ForkChild([&] {
      StoreLineText(1, "Gerettete Zeile");
      SetLineType(1, kTextLine);
      ReadLine(editor().CursorLine);  // the editor's buffer holds its cursor line
      documentFile().FileName = "original";
      if (edit) edit();
      ErrorReportCommand command;
      command.program = "/bin/sh";
      command.leadingArgs = {"-c", "printf '%s %s %s' \"$1\" \"$2\" \"$3\" > '" + out + "'; exit \"$2\"",
                             "sh"};
      InstallRuntimeErrorHandler(command);
      fail();
      return 0;
    });
    return plat::testkit::WaitChild(pid);
  }
  std::string RescuePath() const {
    return foundation::config().pathTable[foundation::kDocumentDirectory] + "RETTE0.QOV";
  }
};

TEST_F(RuntimeErrorTest, CrashingProcessLeavesAReadableRescueFileAndTheReport) {
  EXPECT_EQ(CrashWith([] {
              volatile uintptr_t where = 16;
              *reinterpret_cast<volatile int*>(where) = 1;
            }),
            kErrorAccess);
  EXPECT_EQ(ReadFileBytes(dir_ / "bericht"), "--fehlerbericht 216 16");
  ASSERT_TRUE(plat::FileExists(RescuePath()));
  StoreLineText(1, "");
  ASSERT_TRUE(ReadDocument(false, RescuePath()));
  EXPECT_EQ(LineText(1).substr(0, 15), "Gerettete Zeile");
}

// A page past the end of a mapped file touched outside the file layer's
// guarded copies: the SIGBUS, which the platform's handler sees first, ends
// as the access error all the same, also after a guarded copy out of the
// same page has caught one of its own.
TEST_F(RuntimeErrorTest, ABusErrorOutsideTheFileLayersCopiesIsTheAccessError) {
  const std::string path = dir_ / "kurz.dat", survived = dir_ / "ueberlebt";
  // The platform's handler in place before the program's own is installed.
  const char from = 'a';
  char to = 0;
  ASSERT_TRUE(plat::GuardedCopy(&to, &from, 1));
  EXPECT_EQ(CrashWith([&] {
              plat::File file;
              if (!file.create(path) || !file.writeAt(0, "x", 1)) ::_exit(2);
              auto* map = static_cast<const volatile char*>(
                  ::mmap(nullptr, 2 * 4096, PROT_READ, MAP_SHARED, file.fd(), 0));
              if (map == MAP_FAILED) ::_exit(4);
              char byte = 0;
              if (plat::GuardedCopy(&byte, const_cast<const char*>(map) + 4096, 1)) ::_exit(3);
              plat::testkit::WriteFileBytes(survived, "");
              (void)map[4096];
            }),
            kErrorAccess);
  const std::string report = ReadFileBytes(dir_ / "bericht");
  EXPECT_EQ(report.substr(0, 20), "--fehlerbericht 216 ");
  EXPECT_NE(report.substr(20), "0") << "the fault address";
  EXPECT_TRUE(plat::FileExists(survived)) << "the guarded copy survived its own";
}

TEST_F(RuntimeErrorTest, TheRescueCopyHoldsWhatWasTypedOnTheCursorLine) {
  EXPECT_EQ(CrashWith([] { std::raise(SIGSEGV); },
                      [] {
                        StoreLineText(2, "Alt");
                        SetLineType(2, kTextLine);
                        editor().CursorLine = 2;
                        editor().CursorRow = 2;
                        editor().CursorColumn = 20;
                        ReadLine(2);
                        for (char c : std::string("Neu")) HandleDocumentKey(static_cast<uint8_t>(c));
                      }),
            kErrorAccess);
  StoreLineText(2, "");
  ASSERT_TRUE(ReadDocument(false, RescuePath()));
  EXPECT_EQ(LineText(2).substr(0, 23), "Alt                 Neu")
      << "the typed, unwritten line is in the copy";
}

TEST_F(RuntimeErrorTest, ErrorNumbersFollowTheKindOfFailure) {
  struct Case {
    std::function<void()> fail;
    int number;
    std::string report;
  };
  const Case cases[] = {
      {[] { std::raise(SIGFPE); }, kErrorDivision, "--fehlerbericht 200 0"},
      {[] { std::abort(); }, kErrorOther, "--fehlerbericht 217 0"},
      {[] { Unhandled(ThrowNoMemory); }, kErrorNoMemory, "--fehlerbericht 203 0"},
      {[] { forms::ReportBindingError("Feld fehlt! 150"); }, kErrorOther, "--fehlerbericht 217 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CrashWith(c.fail), c.number) << c.report;
    EXPECT_EQ(ReadFileBytes(dir_ / "bericht"), c.report);
  }
}

TEST_F(RuntimeErrorTest, NoRescueCopyWithAutomaticBackup) {
  settings().autoBackup = true;
  EXPECT_EQ(CrashWith([] { std::raise(SIGSEGV); }), kErrorAccess);
  EXPECT_FALSE(plat::FileExists(RescuePath()));
}

TEST_F(RuntimeErrorTest, ReportModeShowsTheReportAndEndsWithItsNumber) {
  char a0[] = "qov", a1[] = "--fehlerbericht", a2[] = "216", a3[] = "4096";
  char* argv[] = {a0, a1, a2, a3, nullptr};
  boxes_.clearMessages();
  EXPECT_EQ(RunErrorReportMode(4, argv), 216);
  EXPECT_EQ(boxes_.lastMessage().text, "Fehlernummer: 216 Fehleradresse: 4096");
  char* plain[] = {a0, nullptr};
  EXPECT_EQ(RunErrorReportMode(1, plain), -1);
}

}  // namespace
}  // namespace documents
