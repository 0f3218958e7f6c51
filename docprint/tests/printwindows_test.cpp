// The Windows mode of the engine on a PDF printer: the text device, fonts,
// pages and the jobs that draw nothing.
#include "docprint/docprint.h"
#include "foundation/helpers.h"
#include "output/printertextfile.h"
#include "output/tests/pdf_tools.h"
#include "output/tests/print_fixture.h"
#include "platform/image.h"
#include "platform/printer.h"
#include "platform/testsupport/ddepartner.h"

namespace output {
namespace {

// Each test prints into the PDF named by slot 1 of the printer table and reads that file back with
// command-line PDF tools, so the checks see what reached the page and not what the engine holds in
// memory. A test that needs another target changes the slot before it starts its job.
class PrintWindowsTest : public PrintFixture {
 protected:
  void SetUp() override {
    PrintFixture::SetUp();
    // GTEST_SKIP returns from SetUp and the test body does not run, so the slot may stay unset
    // here.
    if (!PdfToolsInstalled()) GTEST_SKIP() << "pdftotext is not installed";
    SetDirectPrintMode(false);
    PrinterSlot& s = printTables().slot(1);
    s.device = "PDF";
    // The port carries the name of the output file.
    s.port = pdf;
  }
  std::string pdf = dir / "liste.pdf";
};

TEST_F(PrintWindowsTest, LinesBecomePagesOfThePdf) {
  ASSERT_TRUE(List(1));
  const int perPage = GetPrintLinesPerPage();
  ASSERT_GT(perPage, 30);
  // Byte 0x8E is the DOS code page's capital A umlaut; the PDF text must give it back as the UTF-8
  // pair C3 84.
  PrintLine(
      "Erste Zeile \x8E"
      "nderung");
  // PrintText leaves the line open, so these pieces and the PrintLine after them must come out as
  // one line, whatever fonts they were drawn in.
  PrintText("Links ");
  PrintBold(true);
  PrintText("fett");
  PrintBold(false);
  // The literal is split because the b of "breit" is a hex digit and would be read as part of the
  // escape. The two control bytes themselves must not show up in the text.
  PrintLine(
      " \xCC"
      "breit\xCD Ende");
  for (int i = 3; i <= perPage + 1; ++i) PrintLine("Zeile " + std::to_string(i));
  // The lines went through the text file bound to the job's printer.
  EXPECT_NE(BoundTextFilePrinter(), nullptr);
  EXPECT_EQ(BoundTextFilePrinter(), printJob().printer.get());
  EndPrintJob();
  // The binding must end with the job, or later text would go to a printer that is no longer in
  // use.
  EXPECT_EQ(BoundTextFilePrinter(), nullptr);
  EXPECT_TRUE(printJob().delivered);
  EXPECT_EQ(PdfPages(pdf), 2);
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("Erste Zeile \xC3\x84nderung"), std::string::npos) << text.substr(0, 200);
  EXPECT_NE(text.find("Links fett breit Ende"), std::string::npos) << text.substr(0, 300);
  // pdftotext puts a form feed at the end of a page. Searching from the first one on proves that
  // the last line stands on page two and not merely somewhere in the file.
  const std::size_t pageBreak = text.find('\f');
  ASSERT_NE(pageBreak, std::string::npos);
  EXPECT_NE(text.find("Zeile " + std::to_string(perPage + 1), pageBreak), std::string::npos);
}

// Empty and blank lines put nothing on the page, so no file may appear and the job does not count
// as delivered.
TEST_F(PrintWindowsTest, AJobThatDrawsNothingLeavesNoFile) {
  ASSERT_TRUE(List(1));
  PrintLine("");
  PrintLine("   ");
  EndPrintJob();
  EXPECT_FALSE(foundation::FileExistsShort(pdf));
  EXPECT_FALSE(printJob().delivered);

  // The second job is aborted before it prints: the line after the abort must be dropped, and
  // EndPrintJob must not revive the job.
  ASSERT_TRUE(List(1));
  AbortPrintJob();
  PrintLine("nach dem Abbruch");
  EndPrintJob();
  EXPECT_FALSE(foundation::FileExistsShort(pdf));
}

TEST_F(PrintWindowsTest, FontStackSwitchesAndOverflows) {
  PrinterSlot& s = printTables().slot(1);
  // Entry 4 is the one PrintBold picks up, as the Arial checks below show.
  s.pointSizes[4] = 14;
  s.fonts[4].faceName = "Arial";
  s.fonts[4].weight = 700;
  ASSERT_TRUE(List(1));
  const plat::Font base = printJob().canvasFont;
  PrintBold(true);
  EXPECT_EQ(printJob().canvasFont.name(), "Arial");
  EXPECT_TRUE(printJob().canvasFont.bold());
  PrintUnderline(true);  // no size: an empty entry, the font stays
  EXPECT_EQ(printJob().canvasFont.name(), "Arial");
  PrintUnderline(false);
  PrintBold(false);
  // Two switches on and two off, undone in reverse order, must lead back to the very font the job
  // began with.
  EXPECT_EQ(printJob().canvasFont, base);
  plat::ModalScript script;
  script.onMessage({.textContains = "Fehler bei Schriftverwaltung PUSH"}, plat::ModalResult::Ok);
  // The stack takes 100 entries: i = 0 to 99 succeed, i = 100 brings the scripted message and
  // returns false, and the size stays at 100.
  for (int i = 0; i < 101; ++i) EXPECT_EQ(PushFont(nullptr), i < 100) << i;
  EXPECT_EQ(printJob().fontStack.size(), 100u);
  EndPrintJob();
}

}  // namespace
}  // namespace output

namespace output {
namespace {

TEST_F(PrintWindowsTest, FormPicturesLieUnderTheTextAndRulesKeepTheColumns) {
  const std::string picture = dir / "kopf.jpg";
  // Asserted, because without the picture file the search for an image further down would have
  // nothing to find.
  ASSERT_TRUE(plat::WriteJpegFile(picture, plat::Image(60, 80, plat::clSilver)));
  FormLayout& f = printTables().form(2);
  f.printerSlot = 1;
  f.firstPagePicture = picture;
  // This file is never written; naming it must not stop the job.
  f.followPagePicture = dir / "fehlt.jpg";
  ASSERT_TRUE(BeginFormPrintOn(1, 2));
  PrintLine("Links \xFF\xFC    \xFE Rechts");
  PrintLine("Text \xFF\x07\x01  \xFE danach");  // a graphic slot that holds no picture
  EndPrintJob();
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("Links"), std::string::npos);
  EXPECT_NE(text.find("Rechts"), std::string::npos);
  EXPECT_NE(text.find("danach"), std::string::npos);
  // pdftotext yields text only, so the picture is looked for in the raw bytes of the PDF.
  EXPECT_NE(plat::testkit::ReadFileBytes(pdf).find("/Image"), std::string::npos) << "the page picture";
  EXPECT_NE(RunTool("pdfinfo '" + pdf + "'").find("TRELMOSKAR"), std::string::npos) << "the spooler's name";
}

}  // namespace
}  // namespace output

namespace output {
namespace {

TEST_F(PrintWindowsTest, BarcodesAreBarsWhereTheFontIsMissing) {
  // With the font installed the code is drawn as characters, which pdftotext would find, and the
  // last check would fail.
  if (plat::FontFamilyInstalled("Alpha39Barcode")) GTEST_SKIP() << "the barcode font is installed";
  ASSERT_TRUE(List(1));
  PrintText("Pos ");
  PrintBarcodeFont(true);
  PrintText("*12*");
  PrintBarcodeFont(false);
  PrintLine(" Ende");
  EndPrintJob();
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("Pos"), std::string::npos);
  EXPECT_NE(text.find("Ende"), std::string::npos);
  EXPECT_EQ(text.find("*12*"), std::string::npos) << "bars, not text";
}

}  // namespace
}  // namespace output

namespace output {
namespace {

TEST_F(PrintWindowsTest, AnUnwritablePdfIsReportedAndNotDelivered) {
  // The directory "fehlt" is never created, so the file cannot be opened for writing.
  printTables().slot(1).port = dir / "fehlt/liste.pdf";
  plat::ModalScript script;
  script.onMessage({.textContains = "LISTE.PDF"}, plat::ModalResult::Ok);
  ASSERT_TRUE(List(1));
  PrintLine("eins");
  PrintLine("zwei");
  EndPrintJob();
  EXPECT_FALSE(printJob().delivered);
  // Nothing pending means that the message did come up; a job that failed silently would otherwise
  // pass.
  EXPECT_EQ(script.pending(), 0u);
}

}  // namespace
}  // namespace output

namespace output {
namespace {

TEST_F(PrintWindowsTest, TheFormsRichTextStandsOnItsPage) {
  RegisterPrintingOperations();
  plat::testkit::WriteFileBytes(dir / "kopf.rtf", "{\\rtf1\\ansi Briefkopf Muster-Handwerk\\par}");
  FormLayout& f = printTables().form(2);
  f.printerSlot = 1;
  f.firstPageRichText = dir / "kopf.rtf";
  f.followPageRichText = dir / "fehlt.rtf";
  ASSERT_TRUE(BeginFormPrintOn(1, 2));
  // Five lines more than a page holds, so that the job reaches a following page.
  for (int i = 0; i < GetPrintLinesPerPage() + 5; ++i) PrintLine("Zeile " + std::to_string(i));
  EndPrintJob();
  const std::string text = PdfText(pdf);
  // The letterhead lies over the page from its top margin, as the lines do.
  const std::size_t head = text.find("Briefkopf");
  // A missing letterhead fails here too, since npos is the largest value and is not below any
  // position.
  EXPECT_LT(head, text.find('\f'));
  EXPECT_NE(text.find("Muster-Handwerk"), std::string::npos);
  EXPECT_EQ(text.find("Briefkopf", text.find('\f')), std::string::npos) << "no rich text on the next page";
}

}  // namespace
}  // namespace output

namespace output {
namespace {

TEST_F(PrintWindowsTest, TheFormsPaperBinsFollowThePages) {
  FormLayout& f = printTables().form(2);
  f.printerSlot = 1;
  // The first entry serves page one: bin 2 becomes source 1. Bin 15 does not follow this minus-one
  // rule, which would give 14, but becomes 12.
  f.paperBins = {2, 15, 14};
  ASSERT_TRUE(BeginFormPrintOn(1, 2));
  plat::Printer& printer = *printJob().printer;
  EXPECT_EQ(printer.paperSource(), 1) << "bin 1 is the window system's source 0";
  PrintLine("Seite 1");
  // Entries count from 1, so 2 selects bin 15. It is set before FinishPrintPage, after which the
  // new source is already in force.
  printJob().binEntry = 2;
  FinishPrintPage();
  EXPECT_EQ(printer.paperSource(), 12) << "15: the form source";
  PrintLine("Seite 2");

  EndPrintJob();
  EXPECT_EQ(PdfPages(pdf), 2);
}

}  // namespace
}  // namespace output

namespace output {
namespace {

// A slot's relative PDF name lands in the documents directory the desktop
// names; without one (a fresh account has no ~/Documents) in the home
// directory, never in a directory that is not there.
TEST_F(PrintWindowsTest, ARelativePdfNameLandsInTheHomeWithoutDocumentsDirectory) {
  // Declared before the environment guards and so destroyed after them: HOME is restored before
  // the directory goes.
  plat::testkit::TempDir home;
  plat::testkit::ScopedEnvironment homeEnv("HOME", home.path().c_str());
  // Without this variable the desktop's settings are looked up below HOME, which is empty here, so
  // the account running the test cannot lend its own documents directory.
  plat::testkit::ScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
  printTables().slot(1).port = "druck.pdf";
  ASSERT_TRUE(List(1));
  PrintLine("eins");
  EndPrintJob();
  EXPECT_TRUE(printJob().delivered);
  EXPECT_NE(PdfText(home / "druck.pdf").find("eins"), std::string::npos);
}

}  // namespace
}  // namespace output
