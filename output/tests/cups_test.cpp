// Printing through a real CUPS scheduler of the test's own (configuration,
// spool and socket in a temporary directory, at the socket the test main
// points the program to), whose queues print on a capture device: a raw
// queue, and one with a driver description that has trays. Skipped when
// cupsd or lp is not installed, or without root.
#include <chrono>
#include <thread>

#include "output/printdialogs.h"
#include "output/tests/pdf_tools.h"
#include "output/tests/print_fixture.h"
#include "platform/application.h"
#include "platform/io/messagebox.h"
#include "platform/printer.h"
#include "platform/testsupport/privatecups.h"
#include "platform/testsupport/road.h"

namespace output {
namespace {

class CupsTest : public PrintFixture {
 protected:
  void SetUp() override {
    PrintFixture::SetUp();
    const std::string why = cups.start(dir.path());
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(cups.addQueue("roh"));
  }
  void TearDown() override {
    plat::Printer::forgetKeptSetups();
    PrintFixture::TearDown();
  }
  // Slot 2 prints in Windows mode on the queue.
  void WindowsSlot(const std::string& queue) {
    SetDirectPrintMode(false);
    printTables().slot(2).device = queue;
  }
  // Whatever a job left would have reached the device by now.
  static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(500)); }

  plat::testkit::PrivateCups cups;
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
  ASSERT_TRUE(cups.waitForJobs("roh", 1));
  EXPECT_EQ(cups.arrived("roh"), expected);

  // A job that prints nothing is no spooler job.
  ASSERT_TRUE(List(1));
  EndPrintJob();
  Settle();
  EXPECT_EQ(cups.jobs("roh").size(), 1u);

  WindowsSlot("roh");
  ASSERT_TRUE(List(2, 2));
  for (int i = 1; i <= 10; ++i) PrintLine("Windows " + std::to_string(i));
  EndPrintJob();
  EXPECT_TRUE(printJob().delivered);
  ASSERT_TRUE(cups.waitForJobs("roh", 2)) << "the Windows job did not arrive";
  const std::string both = cups.arrived("roh");
  EXPECT_EQ(both.find("%PDF"), expected.size());
  EXPECT_NE(both.find("%%EOF", expected.size()), std::string::npos);
}

// A job the print system does not take whole is told with the system's
// reason and does not count as printed; nothing reaches the printer.
TEST_F(CupsTest, AJobTheQueueDoesNotTakeWholeIsToldAndNotDelivered) {
  struct Case {
    const char* what;
    const char* before;  // done to the queue before the job
    const char* during;  // done while the job draws its pages
    const char* reason;  // what the scheduler says
  };
  const Case cases[] = {
      {"a queue that takes no jobs", "/usr/sbin/cupsreject -r voll roh", "", "not accepting"},
      {"the queue removed during the job", "", "/usr/sbin/lpadmin -x roh", "does not exist"},
      {"the job cancelled during it", "", "/usr/bin/cancel -a roh", "canceled"},
  };
  WindowsSlot("roh");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    static_cast<void>(cups.command("/usr/sbin/lpadmin -x roh"));
    ASSERT_TRUE(cups.addQueue("roh"));
    if (*c.before) {
      ASSERT_TRUE(cups.command(c.before));
    }
    plat::ModalScript script;
    script.onMessage({.textContains = "Der Auftrag ist nicht gedruckt worden."}, plat::ModalResult::Ok);
    ASSERT_TRUE(List(2, 2));
    PrintLine("Rechnung 4711");
    if (*c.during) {
      ASSERT_TRUE(cups.command(c.during));
    }
    FinishPrintPage();
    PrintLine("Seite 2");
    EndPrintJob();
    EXPECT_FALSE(printJob().delivered);
    EXPECT_EQ(script.pending(), 0u);
    ASSERT_EQ(script.messages().size(), 1u) << "told once";
    EXPECT_NE(script.lastMessage().text.find("Drucker (roh): "), std::string::npos) << script.lastMessage().text;
    EXPECT_NE(script.lastMessage().text.find(c.reason), std::string::npos) << script.lastMessage().text;
    Settle();
    EXPECT_EQ(cups.arrived("roh"), "");
  }
}

// A job taken whole by a stopped queue counts as printed, and the user is
// told once that it waits there (Windows mode and direct mode).
TEST_F(CupsTest, AJobLeftInAStoppedQueueIsToldOnce) {
  ASSERT_TRUE(cups.command("/usr/sbin/cupsdisable -r Papierstau roh"));
  plat::ModalScript script;
  script.onMessage({.textContains = "Papierstau"}, plat::ModalResult::Ok);
  WindowsSlot("roh");
  ASSERT_TRUE(List(2, 2));
  PrintLine("eins");
  FinishPrintPage();
  PrintLine("zwei");
  EndPrintJob();
  EXPECT_TRUE(printJob().delivered);
  EXPECT_EQ(script.pending(), 0u);
  ASSERT_EQ(script.messages().size(), 1u);
  EXPECT_NE(script.lastMessage().text.find("wartet in der Warteschlange"), std::string::npos);

  script.onMessage({.textContains = "Papierstau"}, plat::ModalResult::Ok);
  SetDirectPrintMode(true);
  printTables().slot(1).port = "cups:roh";
  ASSERT_TRUE(List(1));
  PrintLine("direkt");
  EndPrintJob();
  EXPECT_TRUE(printJob().delivered);
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(script.messages().size(), 2u) << "once a job";
  EXPECT_NE(cups.pending("roh").find("roh-2"), std::string::npos) << cups.pending("roh");
  EXPECT_EQ(cups.arrived("roh"), "");
}

// The queue lists the job under its title.
TEST_F(CupsTest, TheJobCarriesItsTitle) {
  WindowsSlot("roh");
  printEngineOptions().jobTitle = "Rechnung M\x81ller";
  ASSERT_TRUE(List(2, 2));
  PrintLine("eins");
  EndPrintJob();
  ASSERT_TRUE(cups.waitForJobs("roh", 1));
  EXPECT_EQ(cups.jobs("roh")[0].title, "Rechnung M\xC3\xBCller");
}

// A form with trays: one job, each page asking for its tray in its own
// setup (the description's code), the first page the letterhead's.
TEST_F(CupsTest, AFormsTraysStayInOneJobAndReachEachPage) {
  if (!PdfToolsInstalled()) GTEST_SKIP() << "pdftops is not installed";
  ASSERT_TRUE(cups.addQueue("schacht", plat::testkit::kTrayPpd));
  WindowsSlot("schacht");
  FormLayout& f = printTables().form(3);
  f.printerSlot = 2;
  f.paperBins = {1, 2, 0};
  ASSERT_TRUE(BeginFormPrintOn(2, 3));
  PrintLine("Seite 1 auf Briefpapier");
  printJob().binEntry = 2;
  FinishPrintPage();
  PrintLine("Seite 2");
  FinishPrintPage();
  PrintLine("Seite 3");
  EndPrintJob();
  EXPECT_TRUE(printJob().delivered);
  ASSERT_TRUE(cups.waitForJobs("schacht", 1));
  Settle();
  ASSERT_EQ(cups.jobs("schacht").size(), 1u) << "one document, one job";
  const std::string ps = cups.arrived("schacht");
  ASSERT_EQ(ps.rfind("%!PS", 0), 0u) << ps.substr(0, 200);
  const std::size_t page2 = ps.find("%%Page: 2 2"), page3 = ps.find("%%Page: 3 3");
  ASSERT_NE(page3, std::string::npos);
  const std::string first = ps.substr(0, page2), second = ps.substr(page2, page3 - page2), third = ps.substr(page3);
  EXPECT_NE(first.find("%%BeginFeature: *InputSlot Upper\n<</MediaPosition 1>>setpagedevice"), std::string::npos);
  EXPECT_NE(second.find("%%BeginFeature: *InputSlot Lower\n<</MediaPosition 2>>setpagedevice"),
            std::string::npos);
  EXPECT_NE(third.find("%%BeginFeature: *InputSlot Lower"), std::string::npos);
  EXPECT_EQ(second.find("InputSlot Upper"), std::string::npos);
}

// The set-up of the list's printer answered as a user does: another
// printer, Letter paper, pages 1 to 2 and two copies. The job lands on that
// printer with them, and nothing on the slot's own.
TEST_F(CupsTest, TheSetUpsPrinterPaperAndCopiesGoWithTheJob) {
  namespace road = plat::road;
  ASSERT_TRUE(cups.addQueue("zweit", plat::testkit::kTrayPpd));
  WindowsSlot("roh");
  printTables().form(1).printerSlot = 2;
  InstallPrintDialogs();
  printDialogHooks().openAbortWindow = nullptr;
  plat::setModalHook(nullptr);
  plat::setMessageBoxHook(nullptr);
  plat::setPopupHook(nullptr);
  const auto setUpShown = [] { return road::ActiveWindowText().find("\xC3\x9C" "bernehmen") != std::string::npos; };
  bool opened = false;
  road::Walk walk;
  walk.act("a list's destination", [&] { opened = BeginListPrint(); })
      .until("the destination", [] { return road::ActiveTitle() == "Ausgabe auf ..."; })
      .act("Alt+D, Alt+E: the printer set up",
           [] {
             road::Key('D', plat::kAlt);
             road::Key('E', plat::kAlt);
           })
      .until("the set-up", setUpShown)
      .act("z: the printer \"zweit\"", [] { road::Type("z"); })
      .act("its properties", [] { EXPECT_TRUE(road::ClickNamed("properties")); })
      .until("the paper sizes opened", [] { return road::ClickNamed("pageSizeCombo"); })
      .act("Down, Return: Letter",
           [] {
             road::Key(plat::VK_DOWN);
             road::Key(plat::VK_RETURN);
           })
      .act("OK", [] { EXPECT_TRUE(road::Click("OK")); })
      .until("back in the set-up", setUpShown)
      .act("the options shown", [] { EXPECT_TRUE(road::Click("Einstellungen >>")); })
      .act("pages 1 to 2",
           [] {
             EXPECT_TRUE(road::ClickNamed("printRange"));
             EXPECT_TRUE(road::ClickNamed("to"));
             road::Key('A', plat::kCtrl);
             road::Type("2");
           })
      .act("the copies: 2",
           [] {
             EXPECT_TRUE(road::ClickNamed("copies"));
             road::Key('A', plat::kCtrl);
             road::Type("2");
           })
      .act("\xC3\x9C" "bernehmen", [] { EXPECT_TRUE(road::Click("\xC3\x9C" "bernehmen")); })
      .until("the destination again", [] { return road::ActiveTitle() == "Ausgabe auf ..."; })
      .act("Alt+O", [] { road::Key('O', plat::kAlt); });
  ASSERT_TRUE(walk.run());
  ASSERT_TRUE(opened);
  PrintLine("Liste");
  EndPrintJob();
  EXPECT_TRUE(printJob().delivered);
  ASSERT_TRUE(cups.waitForJobs("zweit", 1));
  const plat::testkit::CapturedJob job = cups.jobs("zweit")[0];
  EXPECT_EQ(job.copies, "2");
  EXPECT_NE(job.options.find("media=Letter"), std::string::npos) << job.options;
  EXPECT_NE(job.options.find("page-ranges=1-2"), std::string::npos) << job.options;
  const std::string pdf = cups.arrived("zweit");
  const std::size_t box = pdf.find("/MediaBox");
  ASSERT_NE(box, std::string::npos);
  EXPECT_EQ(pdf.substr(box, 37), "/MediaBox [0 0 612.000000 792.000000]") << "Letter";
  Settle();
  EXPECT_TRUE(cups.jobs("roh").empty()) << "nothing on the slot's own printer";
}

}  // namespace
}  // namespace output
