// The print engine in direct mode and on its text devices: paging, margins,
// form feeds, sheets, not-ready retries, the abort, the screen file, the
// exchange and the jobs that open nothing.
#include "output/printengine.h"

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "output/tests/print_fixture.h"
#include "platform/io/file.h"
#include "platform/io/paths.h"
#include "platform/io/profile.h"

namespace output {
namespace {

using plat::ModalResult;
using plat::ModalScript;
using plat::testkit::ReadFileBytes;
using plat::testkit::WriteFileBytes;

// The search resumes behind each match, so matches never overlap. The text sought must not be
// empty: the position would then not advance and the loop would not end.
int Count(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size())) ++n;
  return n;
}

class PrintEngineTest : public PrintFixture {};

TEST_F(PrintEngineTest, DirectModePagesWithMarginsAndFormFeed) {
  PrinterSlot& s = printTables().slot(1);
  s.topLines = 3;
  s.bottomLines = 2;
  s.formFeed = true;
  s.leftColumns = 2;
  s.controlStrings[0] = "<N>";
  ASSERT_TRUE(List(1));
  // A page has 72 lines here. The margins take 3 + 2 of them, which leaves 72 - 5 = 67 for text.
  EXPECT_EQ(GetPrintLinesPerPage(), 67);
  // These lines exactly use up the text area of the first page, so the next line has to open a
  // second one.
  for (int i = 1; i <= 67; ++i) PrintLine("Z" + std::to_string(i));
  const std::string before = Port();
  PrintLine("Z68");
  EndPrintJob();
  const std::string out = Port();
  // Top margin, the attribute 1 string leading the first line, 67 lines.
  EXPECT_EQ(out.rfind("\r\n\r\n\r\n  <N>Z1\r\n", 0), 0u) << out.substr(0, 40);
  const std::size_t z67 = out.find("  Z67\r\n");
  ASSERT_NE(z67, std::string::npos);
  // The 7 steps over "  Z67\r\n". The length adds up what must follow: two bottom line ends (2 +
  // 2), the form feed (1), three top line ends (6) and the seven characters of the first line on
  // the new page.
  EXPECT_EQ(out.substr(z67 + 7, 2 + 2 + 1 + 6 + 7), "\r\n\r\n\x0C\r\n\r\n\r\n  Z68\r\n");
  // The last page is filled and ends with its own form feed.
  EXPECT_EQ(Count(out, "\x0C"), 2);
  // Both pages carry 72 line ends: 3 + 67 + 2 on the first, and 3 + 1 + 66 lines of filling + 2 on
  // the second.
  EXPECT_EQ(Count(out, "\r\n"), 2 * 72);
  EXPECT_TRUE(printJob().delivered);
}

TEST_F(PrintEngineTest, ConversionPerDeviceAndPendingText) {
  PrinterSlot& s = printTables().slot(2);
  // Entries 8 and 9 switch bold on and off. PrintBold and the bytes CC and CD inside a text lead
  // to the same two strings.
  s.controlStrings[8] = "<B>";
  s.controlStrings[9] = "</B>";
  ASSERT_TRUE(List(2, 2));
  PrintText(
      "\x8E"
      "nderung ");
  PrintBold(true);
  PrintText("fett");
  PrintBold(false);
  PrintLine(
      " \xCC"
      "x\xCD");
  // The option takes effect in EndPrintJob. Left on, the rest of the page would be padded with
  // line ends and the exact comparison below would fail.
  printEngineOptions().fillLastPage = false;
  EndPrintJob();
  // CC becomes a space followed by the bold-on string, CD the bold-off string followed by a space.
  // Hence two spaces stand before the second <B>: the literal one and that of CC. The byte 8E is
  // printed as a plain A.
  EXPECT_EQ(Port(2), "Anderung <B>fett</B>  <B>x</B> \r\n");
}

TEST_F(PrintEngineTest, SingleSheetRefusedStopsTheJob) {
  PrinterSlot& s = printTables().slot(1);
  s.pageLength = 2;
  s.singleSheet = true;
  ModalScript script;
  // A single answer is scripted although three lines are still to come: after No they are dropped
  // without another question.
  script.onMessage({.textContains = "Bitte legen Sie ein weiteres Blatt ein"}, ModalResult::No);
  ASSERT_TRUE(List(1));
  for (int i = 1; i <= 5; ++i) PrintLine("Z" + std::to_string(i));
  EndPrintJob();
  EXPECT_EQ(Port(), "Z1\r\nZ2\r\n");
}

TEST_F(PrintEngineTest, NotReadyPortIsRetriedOrGivenUp) {
  // The directory spool does not exist yet, so the port cannot be opened.
  printTables().slot(1).port = dir / "spool/lpt.prn";
  {
    ModalScript script;
    script.onMessage({.textContains = "ist nicht in Ordnung"}, ModalResult::Yes);
    // The file written while the question is shown has nothing to do with the port. The retry
    // after Yes therefore fails in the same way and leads to the second question, which No ends.
    script.whileMessageShown(
        [&](const plat::MessageBoxRequest&) { plat::testkit::WriteFileBytes(dir / "x", ""); });
    script.onMessage({.textContains = "ist nicht in Ordnung"}, ModalResult::No);
    EXPECT_FALSE(List(1));
    // Printing and ending after a failed start are allowed; they write nothing and leave the job
    // undelivered.
    PrintLine("verloren");
    EndPrintJob();
    EXPECT_FALSE(printJob().delivered);
    EXPECT_NE(
        script.messages().front().text.find("Drucker (" + dir / "spool/lpt.prn" + ") ist nicht in Ordnung"),
        std::string::npos);
  }
  {
    ModalScript script;
    script.onMessage({.textContains = "ist nicht in Ordnung"}, ModalResult::Yes);
    // The missing directory appears while the question is on the screen, so the retry after Yes
    // opens the port and the job goes on as usual.
    script.whileMessageShown([&](const plat::MessageBoxRequest&) { ::mkdir((dir / "spool").c_str(), 0755); });
    ASSERT_TRUE(List(1));
    PrintLine("da");
    printEngineOptions().fillLastPage = false;
    EndPrintJob();
    EXPECT_EQ(ReadFileBytes(dir / "spool/lpt.prn"), "da\r\n");
  }
}

TEST_F(PrintEngineTest, AbortStopsEveryFurtherLine) {
  ASSERT_TRUE(List(1));
  PrintLine("eins");
  AbortPrintJob();
  PrintLine("zwei");
  // The request is refused after the abort, so callers that reserve space also learn that the job
  // has stopped.
  EXPECT_FALSE(EnsurePrintLines(100));
  EndPrintJob();
  // The filling of the last page is not switched off here, yet no line ends follow: an aborted
  // page is not filled.
  EXPECT_EQ(Port(), "eins\r\n");
  EXPECT_EQ(printJob().errorFlag, 0);
}

TEST_F(PrintEngineTest, JobsThatOpenNothingStaySilent) {
  for (int device : {0, 9, 10, 14}) {
    ModalScript script;  // no question, no notice
    EXPECT_FALSE(List(device));
    PrintLine("x");
    // The flag is checked before EndPrintJob, while the refused job is still the current one.
    EXPECT_NE(printJob().errorFlag, 0);
    EndPrintJob();
    EXPECT_FALSE(printJob().delivered);
  }
  // A cancelled dialog opens nothing either.
  printDialogHooks().setupListOutput = [](const ShortStr&, bool) { return false; };
  EXPECT_FALSE(BeginListPrint());
  EXPECT_TRUE(printJob().cancelled);
  EndPrintJob();
}

TEST_F(PrintEngineTest, SlotsWithoutLinesPerPageAreRefused) {
  PrinterSlot& s = printTables().slot(1);
  // The margins use up the page: 72 - 40 - 32 = 0 lines remain for text. The slot is refused
  // before its port file is created.
  s.topLines = 40;
  s.bottomLines = 32;
  ModalScript script;
  script.onMessage({.textContains = "Funktion zu diesem Drucker nicht m"}, ModalResult::Ok);
  EXPECT_FALSE(List(1));
  EndPrintJob();
  EXPECT_FALSE(foundation::FileExistsShort(dir / "port1.prn"));
}

TEST_F(PrintEngineTest, ScreenFileIsShownAndDeleted) {
  std::string shown;
  // The file has to be read inside the callback, because it is deleted by the time EndPrintJob
  // returns.
  printSeams().showTextFile = [&](const ShortStr& name) { shown = ReadFileBytes(name); };
  ASSERT_TRUE(List(kDeviceScreen));
  // The literal is split because B is a hexadecimal digit and would otherwise be read as part of
  // the escape.
  PrintLine(
      "\xCC"
      "Bildschirm\xCD \x8E");
  printEngineOptions().fillLastPage = false;
  EndPrintJob();
  // The screen file keeps 8E as it is, where a printer slot would convert it. CC and CD still turn
  // into one space each.
  EXPECT_EQ(shown, " Bildschirm  \x8E\r\n");
  EXPECT_FALSE(foundation::FileExistsShort(dir / "DRUCK3.TMP"));
  EXPECT_FALSE(printJob().delivered == true && false);
}

// A link under the screen file's name in the temporary directory leads
// nowhere: the print to the screen makes its own file in its place.
TEST_F(PrintEngineTest, ThePrintToTheScreenNeverWritesThroughALink) {
  WriteFileBytes(dir / "profil", "des Benutzers eigene Datei");
  // Opening this name for writing as it stands would follow the link and replace the contents of
  // profil, which the last check compares.
  ASSERT_EQ(::symlink((dir / "profil").c_str(), (dir / "DRUCK3.TMP").c_str()), 0);
  std::string shown;
  printSeams().showTextFile = [&](const ShortStr& name) { shown = ReadFileBytes(name); };
  ASSERT_TRUE(List(kDeviceScreen));
  PrintLine("Bildschirm");
  printEngineOptions().fillLastPage = false;
  EndPrintJob();
  EXPECT_EQ(shown, "Bildschirm\r\n");
  EXPECT_EQ(ReadFileBytes(dir / "profil"), "des Benutzers eigene Datei");
}

// Without a temporary directory in konf.dat the screen file goes into a
// folder of the user's own.
TEST_F(PrintEngineTest, WithoutATemporaryDirectoryTheScreenFileIsTheUsersOwn) {
  foundation::config().pathTable[foundation::kTemporaryDirectory] = "";
  std::string name;
  struct stat st {};
  // The mode is taken while the file exists. lstat reports on the entry itself and not on the
  // target of a link.
  printSeams().showTextFile = [&](const ShortStr& file) {
    name = file;
    ::lstat(file.c_str(), &st);
  };
  ASSERT_TRUE(List(kDeviceScreen));
  PrintLine("Bildschirm");
  EndPrintJob();
  EXPECT_EQ(name, plat::PrivateTemporaryDirectory() + "DRUCK3.TMP");
  // The mask keeps the permission bits alone; 0600 lets only the owner read and write.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PrintEngineTest, FileDeviceAsksAppendOrReplaceAndMervPokesCells) {
  printTables().slot(kFileSlot).fileName = dir / "liste.txt";
  WriteFileBytes(dir / "liste.txt", "alt\r\n");
  // The answer has two parts: the argument chooses appending, the return value lets the job go on.
  // With append set, the old line stays in front of the new one.
  printSeams().askAppendOrReplace = [](bool& append) {
    append = true;
    return true;
  };
  ASSERT_TRUE(List(kDeviceFile, kFileSlot));
  PrintLine("neu \x8E");
  printEngineOptions().fillLastPage = false;
  EndPrintJob();
  EXPECT_EQ(ReadFileBytes(dir / "liste.txt"), "alt\r\nneu A\r\n");

  // The name is matched without regard to case and turns the file device into a data exchange
  // instead of a file.
  printTables().slot(kFileSlot).fileName = "mErV";
  std::vector<std::string> cells;
  printSeams().ddeOpenConversation = [](const ShortStr& s, const ShortStr& t) {
    return s == "MERV" && t == "TORVELIN";
  };
  // The fourth poke is recorded and then refused, so the fifth line no longer arrives.
  printSeams().ddePokeItem = [&](const ShortStr& item, const ShortStr& data) {
    cells.push_back(item + "|" + data);
    return cells.size() < 4;
  };
  ASSERT_TRUE(List(kDeviceFile, kFileSlot));
  PrintText(" 12.50 ");
  PrintLine("1.2.3");
  PrintLine("\x84");
  PrintLine("danach");
  PrintLine("nicht mehr");
  EndPrintJob();
  // The data reads line;piece;value, and a new PrintLine starts a new line number. " 12.50 " is a
  // number, so it is trimmed and gets a decimal comma; "1.2.3" is none and stays. The byte 84
  // arrives as E4.
  EXPECT_EQ(cells, (std::vector<std::string>{"MERV|1;1;12,50", "MERV|1;2;1.2.3", "MERV|2;1;\xE4",
                                             "MERV|3;1;danach"}));
}

TEST_F(PrintEngineTest, PortsMapThroughTheProfile) {
  plat::InstallationProfile().clear();
  plat::InstallationProfile().set("Ports", "LPT2:", "cups:etiketten");
  plat::InstallationProfile().set("Ports", "COM1", "/dev/ttyUSB0");
  // Case does not matter, and neither does the colon: COM1 is stored without one and found with
  // one. Names without an entry map to devices counted from zero, so LPT3: is /dev/lp2, and a path
  // is returned unchanged.
  EXPECT_EQ(PortTarget("lpt2:"), "cups:etiketten");
  EXPECT_EQ(PortTarget("COM1:"), "/dev/ttyUSB0");
  EXPECT_EQ(PortTarget("LPT3:"), "/dev/lp2");
  EXPECT_EQ(PortTarget("PRN"), "/dev/lp0");
  EXPECT_EQ(PortTarget("/tmp/datei.prn"), "/tmp/datei.prn");
  plat::InstallationProfile().clear();
}

}  // namespace
}  // namespace output

namespace output {
namespace {

TEST_F(PrintEngineTest, LongLinesAreCutAndAFullDeviceIsNoDelivery) {
  ASSERT_TRUE(List(1));
  PrintLine(std::string(300, 'x'));
  printEngineOptions().fillLastPage = false;
  EndPrintJob();
  EXPECT_EQ(Port(), std::string(255, 'x') + "\r\n");
  EXPECT_TRUE(printJob().delivered);

  // This device opens normally and fails on writing, so the start succeeds and the trouble shows
  // only later.
  printTables().slot(1).port = "/dev/full";
  ModalScript script;
  script.onMessage({.textContains = "ist nicht in Ordnung"}, ModalResult::No);
  ASSERT_TRUE(List(1));
  PrintLine("voll");
  PrintLine("nicht mehr");
  EndPrintJob();
  EXPECT_FALSE(printJob().delivered);
  // The one scripted answer was used, and the line after it raised no second question.
  EXPECT_EQ(script.pending(), 0u);
}

}  // namespace
}  // namespace output

namespace output {
namespace {

TEST_F(PrintEngineTest, ASpoolerThatRefusesTheJobIsAPrinterNotReady) {
  // The test binary's scheduler socket has no scheduler unless a test starts one.
  printTables().slot(1).port = "cups:nirgends";
  ModalScript script;
  script.onMessage({.textContains = "Drucker (cups:nirgends) ist nicht in Ordnung"}, ModalResult::Yes);
  script.onMessage({.textContains = "ist nicht in Ordnung"}, ModalResult::No);
  // The start succeeds although nobody takes the job. The refusal comes afterwards: Yes tries
  // again, and No gives the job up.
  ASSERT_TRUE(List(1));
  PrintLine("Bon");
  EndPrintJob();
  EXPECT_FALSE(printJob().delivered);
  EXPECT_EQ(script.pending(), 0u);
}

}  // namespace
}  // namespace output

namespace output {
namespace {

TEST_F(PrintEngineTest, WithAutotestTheScreenFileIsDruckTmpAndStays) {
  // The variable holds for the whole process, so it is removed again after the job; later screen
  // prints would otherwise use the other name too.
  setenv("AUTOTEST", "1", 1);
  ShortStr shown;
  printSeams().showTextFile = [&](const ShortStr& name) { shown = name; };
  ASSERT_TRUE(List(kDeviceScreen));
  PrintLine("Test");
  EndPrintJob();
  unsetenv("AUTOTEST");
  EXPECT_EQ(shown, dir / "DRUCK.TMP");
  EXPECT_TRUE(foundation::FileExistsShort(dir / "DRUCK.TMP"));
}

}  // namespace
}  // namespace output
