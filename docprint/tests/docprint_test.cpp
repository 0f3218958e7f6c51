// Document printing in direct mode: the kinds, the form's page layout,
// carry-overs, page range, copies, the printed flag, foreign currency and
// the page-break test.
#include "docprint/docprint.h"

#include <functional>

#include "docprint/tests/docprint_fixture.h"
#include "documents/commandtable.h"
#include "documents/linecolumns.h"
#include "documents/totals.h"
#include "output/printdialogs.h"
#include "output/tests/pdf_tools.h"

namespace output {
namespace {

using plat::ModalResult;
using plat::ModalScript;
using plat::testkit::ReadFileBytes;

// Counts without overlap, as the search goes on behind each hit. `what` must not be empty, or the
// search would never advance.
int Count(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size())) ++n;
  return n;
}

// Splits at CR LF and keeps empty rows, so lines[n] is printed row n + 1. Text after the last CR
// LF is not returned.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t p = s.find("\r\n"); p != std::string::npos; p = s.find("\r\n", start)) {
    lines.push_back(s.substr(start, p - start));
    start = p + 2;
  }
  return lines;
}

class DocPrintTest : public DocPrintFixture {};

TEST_F(DocPrintTest, AnInvoiceFillsItsPagesWithHeadsCarryOversAndFooter) {
  Positions(6, 80);
  PrintDocument('r');
  const std::string out = Printed();
  const auto lines = Lines(out);
  // The form's pages are 72 rows long, so row r of page 2 is found at index 72 + r - 1 below.
  ASSERT_EQ(lines.size(), 2u * 72) << "two full pages";
  EXPECT_EQ(documents::LineText(3).substr(39, 20), "RECHNUNG            ");
  EXPECT_EQ(lines[1], "Formtext eins");
  EXPECT_NE(lines[8].find("Kunde Muster"), std::string::npos) << "the body starts on row 9";
  EXPECT_NE(lines[67].find("Fusszeile vier"), std::string::npos);
  // Page 2: the page line, the carry-over at its top and the positions after it.
  EXPECT_NE(lines[72 + 2].find("Seite   2"), std::string::npos) << lines[74];
  // The page ends before its last position line; the slot prints its own byte for "\x9A".
  EXPECT_EQ(lines[72 + 3], "Ubertrag:    530.00");
  // 530.00 is 53 positions of 10.00 each. Page 1 therefore ends with position 53 and page 2 must
  // go on with position 54, which the next check confirms.
  EXPECT_EQ(lines[67], "   Fusszeile vierUbertrag:    530.00")
      << "the carry-over of page 1 stands in its foot";
  EXPECT_NE(lines[72 + 5].find("Arbeit 54 "), std::string::npos);
  // Exactly 80 hits over both pages: the page break neither drops a position nor prints one twice.
  EXPECT_EQ(Count(out, "Arbeit"), 80);
  EXPECT_TRUE(documents::dispatcher().DocumentPrinted);
}

TEST_F(DocPrintTest, PageRangeCopiesAndOptions) {
  Positions(6, 80);
  printOptions().FromPage = 2;
  PrintDocument('a');
  std::string out = Printed();
  EXPECT_EQ(Lines(out).size(), 72u) << "only page 2";
  // The blank behind the number matters: without it "Arbeit 1" would also match 10 to 19.
  EXPECT_EQ(Count(out, "Arbeit 1 "), 0);
  EXPECT_EQ(Count(out, "Arbeit 80"), 1);

  // Clears the start page of the first printout, so that the next one covers the whole document
  // again.
  documentPrintSettings() = {};
  ResetPrintOptions();
  printOptions().Copies = 2;
  printOptions().WithoutUnitPrice = true;
  PrintDocument('a');
  out = Printed();
  EXPECT_EQ(Count(out, "Arbeit 80"), 2);
  // With quantity 1 a position shows 10.00 twice, as unit price and as total. Without the unit
  // price one is left, which makes 80 per copy and 160 for two copies.
  EXPECT_EQ(Count(out, "10.00"), 2 * 80) << "totals stay, unit prices go";

  printOptions().Copies = 0;
  // Cleared by hand so that the check below speaks for this run and not for an earlier printout.
  documents::dispatcher().DocumentPrinted = false;
  PrintDocument('a');
  EXPECT_EQ(Printed(), "") << "no copy, nothing output";
  EXPECT_FALSE(documents::dispatcher().DocumentPrinted);
}

// Three ways to end without a booking: no output device, the screen as device, and a dialog that
// returns false. An invoice is printed each time, and DocumentPrinted must stay false.
TEST_F(DocPrintTest, NothingPrintedBooksNothing) {
  Positions(6, 3);
  formDevice = 0;
  PrintDocument('r');
  EXPECT_FALSE(documents::dispatcher().DocumentPrinted);
  formDevice = kDeviceScreen;
  // An empty stub takes the finished text file, so the screen printout ends without a viewer being
  // opened.
  printSeams().showTextFile = [](const ShortStr&) {};
  PrintDocument('r');
  EXPECT_FALSE(documents::dispatcher().DocumentPrinted);
  printDialogHooks().setupFormOutput = [] { return false; };
  PrintDocument('r');
  EXPECT_FALSE(documents::dispatcher().DocumentPrinted);
}

TEST_F(DocPrintTest, AbortEndsEveryCopyAndThePageRangeNeverClearsIt) {
  Positions(6, 200);
  printOptions().Copies = 3;
  printOptions().FromPage = 1;
  int lines = 0;
  printSeams().showTextFile = [](const ShortStr&) {};
  documentPrintHooks().screenFont = [&](int) -> std::optional<plat::Font> { return std::nullopt; };
  // The abort comes while line 20 (position 15) is printed.
  printDialogHooks().openAbortWindow = [&] {};
  documents::lineStore().AttachedLineData[20] = ShortStr(80, '\x05');
  documentPrintHooks().screenFont = [&](int) -> std::optional<plat::Font> {
    AbortPrintJob();
    ++lines;
    return std::nullopt;
  };
  PrintDocument('a');
  const std::string out = Printed();
  EXPECT_EQ(Count(out, "Arbeit 14 "), 1);
  EXPECT_EQ(Count(out, "Arbeit 15 "), 0);
  EXPECT_EQ(Count(out, "Arbeit 1 "), 1) << "no second copy";
  EXPECT_EQ(lines, 1);
}

TEST_F(DocPrintTest, FormsWhoseBodyEndsAboveItsStartAreRefused) {
  Positions(6, 3);
  // Lowers the value at 2429 from 67 to 5, while the body starts on row 9, so no row is left for
  // the body. The job must end with the notice and without a printed position.
  printTables().form(2).setPosition(2429, 5);
  ModalScript script;
  script.onMessage({.textContains = "Funktion zu diesem Formular nicht m"}, ModalResult::Ok);
  PrintDocument('a');
  EXPECT_EQ(Count(Printed(), "Arbeit"), 0);
  EXPECT_FALSE(documents::dispatcher().DocumentPrinted);
}

TEST_F(DocPrintTest, ForeignCurrencyLeavesTheDocumentAsItWas) {
  Positions(6, 3);
  SetLine(10, documents::kSumLine, "");
  EXPECT_TRUE(documents::RecalculateAllSums());
  const std::string before = dir / "vorher.qov", after = dir / "nachher.qov";
  // The document is saved before and after the printout and the two files are compared byte by
  // byte. Both saves get the same second argument, so that it cannot make a difference between
  // them.
  ASSERT_TRUE(documents::WriteDocumentTo(before, "vorher"));
  printOptions().ForeignCurrencyPrint = true;
  PrintDocument('a');
  const std::string out = Printed();
  // At the fixed rate of 1.95583 DM to the euro, 10.00 DM is 5.1129, printed as 5.11.
  EXPECT_NE(out.find("5.11"), std::string::npos) << "10.00 DM in euro";
  EXPECT_TRUE(foundation::FileExistsShort(documents::RescueFileName()));
  ASSERT_TRUE(documents::WriteDocumentTo(after, "vorher"));
  EXPECT_TRUE(ReadFileBytes(before) == ReadFileBytes(after));
  EXPECT_EQ(foundation::config().currency.current3, "DM ");

  // Also when the printout fails half-way.
  printOptions().CopperSplit = true;
  // The hook throws while the amounts are converted, so PrintDocument has to put the document back
  // and end the job before the exception reaches the caller.
  documentPrintHooks().copperOfPosition = [](int) -> std::pair<Extended, Extended> {
    throw std::runtime_error("Datenbankfehler");
  };
  EXPECT_THROW(PrintDocument('a'), std::runtime_error);
  ASSERT_TRUE(documents::WriteDocumentTo(after, "vorher"));
  EXPECT_TRUE(ReadFileBytes(before) == ReadFileBytes(after));
  EXPECT_EQ(printJob().errorFlag, 0) << "the job was ended";
}

// A unit price too wide for its column prints in the other currency at its
// parts converted: 150,000.00 DM is 76,693.78 euro, and the sum counts it.
TEST_F(DocPrintTest, ForeignCurrencyConvertsAUnitPriceBeyondItsColumnFromItsParts) {
  Positions(6, 3);
  SetPosition(9, "4", 1, "Anlage", 150000);
  // The fifth value carries the price of this position in its record. The total is then worked out
  // again, so that line and record agree before printing.
  SetValues(9, {0, 0, 0, 0, 150000});
  documents::RecalcPositionTotal(9);
  documents::lineStore().AmountOverflow = false;  // its notice came as the price was written
  SetLine(10, documents::kSumLine, "");
  EXPECT_TRUE(documents::RecalculateAllSums());
  // The column from 60 to 67 is eight characters wide, but 150000.00 needs nine, so the line holds
  // only asterisks and the price can't be read back from it. The converted 76693.78 has eight and
  // fits.
  ASSERT_EQ(documents::ColumnText(documents::LineText(9), 60, 67), "*****.**");
  printOptions().ForeignCurrencyPrint = true;
  PrintDocument('a');
  const std::string out = Printed();
  // Quantity 1 makes unit price and total the same, hence two hits. The sum adds three positions
  // at 5.11: 76693.78 + 15.33 = 76709.11.
  EXPECT_EQ(Count(out, "76693.78"), 2) << out;
  EXPECT_EQ(Count(out, "76709.11"), 1) << "3 x 5.11 beside it";
  EXPECT_EQ(Count(out, " 0.00"), 0);
}

// A surcharge line that keeps its amount (a flat discount, a down payment)
// prints in the other currency converted exactly, as the reading converts
// it, and the VAT and sums below follow it: 1 x 1,000.00 DM less a flat
// 500.00 DM is 255.64 euro net, 40.90 VAT, 296.54 in all.
TEST_F(DocPrintTest, ForeignCurrencyConvertsTheAmountOfEverySurchargeLine) {
  SetPosition(6, "1", 1, "Anlage", 1000);
  SetLine(7, documents::kSurchargeLine,
          documents::TotalLineText("Pauschale", "DM ", foundation::Decimal(-500)));
  SetLine(8, documents::kVatLine,
          documents::TotalLineText("Mehrwertsteuer 16.00%", "DM ", foundation::Decimal(0)));
  SetLine(9, documents::kSumLine, documents::TotalLineText("Summe", "DM ", foundation::Decimal(0)));
  // Fills in the VAT and sum lines, which were stored with 0, from the position and the flat
  // discount before the first save.
  EXPECT_TRUE(documents::RecalculateAllSums());
  const std::string before = dir / "vorher.qov", after = dir / "nachher.qov";
  ASSERT_TRUE(documents::WriteDocumentTo(before, "vorher"));
  printOptions().ForeignCurrencyPrint = true;
  PrintDocument('a');
  const std::string out = Printed();
  // 1,000.00 DM is 511.29 euro and 500.00 DM is 255.6459, rounded to 255.65. That leaves 255.64
  // net; 16% of it is 40.90, and together they make 296.54.
  EXPECT_EQ(Count(out, "-255.65"), 1) << out;
  EXPECT_EQ(Count(out, "40.90"), 1) << out;
  EXPECT_EQ(Count(out, "296.54"), 1) << out;
  EXPECT_EQ(Count(out, "-500.00"), 0) << out;
  ASSERT_TRUE(documents::WriteDocumentTo(after, "vorher"));
  EXPECT_TRUE(ReadFileBytes(before) == ReadFileBytes(after));
}

// In the other direction a kept amount may grow beyond its column, where it
// would count 0: the printout is refused with the overflow notice.
TEST_F(DocPrintTest, ForeignCurrencyRefusesAKeptAmountBeyondItsColumn) {
  auto& config = foundation::config();
  config.options.euroMode = true;
  // Swaps the two currencies: the document is now in euro and the foreign currency is DM, so
  // converting multiplies the amounts instead of dividing them.
  config.currency = foundation::CurrencyTexts{"EU", "EUR", "EURO", "DM", "DM ", "DM  "};
  // 10 at 70,000 is 700,000.00, so the sum stays positive after the discount. The discount of
  // 600,000.00 euro would become 1,173,498.00 DM, too wide for its column.
  SetPosition(6, "1", 10, "Anlage", 70000);
  SetLine(7, documents::kSurchargeLine,
          documents::TotalLineText("Pauschale", "EUR", foundation::Decimal(-600000)));
  SetLine(8, documents::kSumLine, documents::TotalLineText("Summe", "EUR", foundation::Decimal(0)));
  EXPECT_TRUE(documents::RecalculateAllSums());
  const ShortStr discount = documents::LineText(7);
  printOptions().ForeignCurrencyPrint = true;
  ModalScript script;
  script.onMessage({.textContains = "Ueberlauf"}, ModalResult::Ok);
  PrintDocument('a');
  EXPECT_EQ(Printed(), "");
  // The refusal comes after the switch to foreign currency was asked for, so both the discount
  // line and the currency text must be as they were before.
  EXPECT_EQ(documents::LineText(7), discount);
  EXPECT_EQ(config.currency.current3, "EUR");
}

// Kind 't' prints nothing; it writes an asterisk into column 1 of the last line of each page. The
// form comes from choosePrintForm here.
TEST_F(DocPrintTest, PageBreakTestMarksThePageEnds) {
  Positions(6, 150);
  printDialogHooks().choosePrintForm = [](int& form) {
    form = 2;
    return true;
  };
  int redraws = 0;
  documentPrintHooks().showLines = [&] { ++redraws; };
  // Replaces position 35 with a text line that looks like a mark from an earlier test run; the new
  // run must remove it.
  SetLine(40, documents::kTextLine, "*alte Marke");
  PrintDocument('t');
  EXPECT_EQ(Printed(), "");
  std::vector<int> marked;
  for (int i = 1; i <= 160; ++i)
    if (documents::LineText(i)[0] == '*') marked.push_back(i);
  EXPECT_EQ(marked, (std::vector<int>{58, 119, 155})) << "the old mark on line 40 is gone";
  EXPECT_EQ(redraws, 1);
}

// Two combinations are turned down with a notice: kind 'k' with foreign currency, and an invoice
// with PriceBelow while foreign currency is still set. Neither may leave anything in the port
// file.
TEST_F(DocPrintTest, NoticesStopBeforeAnyOutput) {
  Positions(6, 2);
  printOptions().ForeignCurrencyPrint = true;
  ModalScript script;
  script.onMessage({.textContains = "Auswertung mit Fremdw"}, ModalResult::Ok);
  PrintDocument('k');
  documentPrintSettings().PriceBelow = true;
  script.onMessage({.textContains = "Preis Unten"}, ModalResult::Ok);
  PrintDocument('r');
  EXPECT_EQ(Printed(), "");
}

}  // namespace
}  // namespace output

namespace output {
namespace {

// The same document printed through slot 2 into a PDF file instead of the port file. The tests
// read it back with external tools, and without these they are skipped.
class DocPrintPdfTest : public DocPrintFixture {
 protected:
  void SetUp() override {
    DocPrintFixture::SetUp();
    // GTEST_SKIP leaves SetUp at once and the test body does not run. The base fixture is already
    // set up by then, so TearDown finds what it resets.
    if (!PdfToolsInstalled()) GTEST_SKIP() << "pdftotext is not installed";
    SetDirectPrintMode(false);
    PrinterSlot& s = printTables().slot(2);
    s.device = "PDF";
    s.port = pdf;
    s.pointSizes[0] = 10;
    s.fonts[0].faceName = "Courier New";
    // Brings the value at 2429 up from 67 to 58, nine rows less. Page 1 then holds 44 positions
    // instead of 53, which is why its carry-over is 440.00.
    printTables().form(2).setPosition(2429, 58);
    printTables().form(2).setPosition(2434, 59);
    printTables().form(2).setPosition(2430, 60);
  }
  std::string pdf = dir / "rechnung.pdf";
};

TEST_F(DocPrintPdfTest, AnInvoiceBecomesAPdfWithItsPagesAndCarryOvers) {
  Positions(6, 120);
  SetLine(126, documents::kSumLine, "");
  PrintDocument('r');
  EXPECT_TRUE(documents::dispatcher().DocumentPrinted);
  EXPECT_EQ(PdfPages(pdf), 3);
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("RECHNUNG"), std::string::npos);
  // The two bytes are the UTF-8 form of the capital U umlaut. The literal is split behind them
  // because the "be" that follows would be read as further hex digits.
  EXPECT_NE(text.find("\xC3\x9C"
                      "bertrag:"),
            std::string::npos)
      << text.substr(0, 400);
  // The layout of the text tool spaces words by their position, not by blanks.
  std::string words;
  // Reduces each run of blanks to one, so the searches below don't depend on how wide the gaps
  // came out.
  for (char c : text)
    if (!(c == ' ' && !words.empty() && words.back() == ' ')) words += c;
  EXPECT_NE(words.find("Seite 2\n\xC3\x9C"
                       "bertrag: 440.00"),
            std::string::npos);
  EXPECT_NE(words.find("Seite 3"), std::string::npos);
  EXPECT_NE(text.find("Arbeit 120"), std::string::npos);
  EXPECT_NE(text.find("Fusszeile vier"), std::string::npos);

  // Pages 2..2 only, two copies.
  printOptions().FromPage = 2;
  printOptions().ToPage = 2;
  printOptions().Copies = 2;
  PrintDocument('r');
  // One page printed twice gives two pages in a single file; the first page, with position 1, is
  // not among them.
  EXPECT_EQ(PdfPages(pdf), 2);
  EXPECT_EQ(PdfText(pdf).find("Arbeit 1 "), std::string::npos);
}

// The print system lists the job under the document's name; a later job
// carries its own.
TEST_F(DocPrintPdfTest, TheJobIsTitledWithTheDocumentsName) {
  Positions(6, 3);
  documents::documentFile().DisplayName = "rechnung";
  PrintDocument('r');
  // The document's name is reset before the file is read, so the title found there can only have
  // been taken while the job was printed.
  documents::ResetDocumentFileState();
  const std::string info = RunTool("pdfinfo '" + pdf + "' 2>/dev/null");
  const std::size_t title = info.find("Title:");
  ASSERT_NE(title, std::string::npos) << info;
  // Skips the six characters of "Title:" and takes the rest of that line without the blanks around
  // it.
  EXPECT_EQ(foundation::TrimBlanks(info.substr(title + 6, info.find('\n', title) - title - 6)), "rechnung");
  EXPECT_TRUE(printEngineOptions().jobTitle.empty());
}

// The form's left margin at every 10 columns: the invoice prints with every
// column of its positions on the sheet, or it is refused before anything is
// printed, delivered or booked, and the user is told.
TEST_F(DocPrintPdfTest, AFormMarginThatPutsAColumnOffThePageIsRefusedAtTheStart) {
  Positions(6, 3);
  int printed = 0, refused = 0;
  // Thirteen margins from 0 to 120. Each must end in exactly one of two ways: a complete printout
  // without a message, or one message with no file and no booking.
  for (int margin = 0; margin <= 120; margin += 10) {
    printTables().form(2).setPosition(2417, static_cast<uint8_t>(margin));
    (void)plat::RemoveFile(pdf);  // not there in every case
    documents::ResetDispatcher();
    // Answers messages that were not announced, because the test learns only afterwards whether
    // this margin was refused.
    ModalScript script(ModalScript::OtherMessages::Answer);
    PrintDocument('r');
    if (script.messages().empty()) {
      ++printed;
      EXPECT_TRUE(documents::dispatcher().DocumentPrinted) << margin;
      // Text, quantity, unit price and total of every position on the page.
      const std::string text = PdfText(pdf);
      for (const char* position : {"Arbeit 1 ", "Arbeit 2 ", "Arbeit 3 "}) {
        const std::size_t at = text.find(position);
        ASSERT_NE(at, std::string::npos) << margin << " " << position;
        const std::string line = text.substr(at, text.find('\n', at) - at);
        // Two hits in the text line of the position: unit price and total both print 10.00. One
        // hit would mean that a column fell off the sheet.
        EXPECT_EQ(Count(line, "10.00"), 2) << margin << ": " << line;
      }
    } else {
      ++refused;
      ASSERT_EQ(script.messages().size(), 1u) << margin;
      EXPECT_NE(script.lastMessage().text.find("Funktion zu diesem Formular nicht m"), std::string::npos)
          << margin;
      EXPECT_FALSE(documents::dispatcher().DocumentPrinted) << margin;
      EXPECT_FALSE(plat::FileExists(pdf)) << margin;
    }
  }
  // Both outcomes must occur at least once; otherwise one branch above would have checked nothing.
  EXPECT_GT(printed, 0);
  EXPECT_GT(refused, 0);
}

TEST_F(DocPrintPdfTest, FormsThatPutTheTextOffThePageBookNothing) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* message;  // the set-up error that refuses the job, if any
  };
  const Case cases[] = {
      {"body below the page", [] { printTables().form(2).setPosition(2429, 200); },
       "Funktion zu diesem Formular nicht m"},
      {"left margin past the page", [] { printTables().slot(2).leftCm = foundation::Real48(25.0L); },
       "Funktion zu diesem Drucker nicht m"},
      {"positions right of the page", [] { printTables().form(2).setPosition(2417, 200); },
       "Funktion zu diesem Formular nicht m"},
  };
  Positions(6, 40);
  for (const auto& c : cases) {
    // Copies of the form and the slot, put back at the end of the round, so that each case is
    // damaged in one place only.
    const FormLayout form = printTables().form(2);
    const PrinterSlot slot = printTables().slot(2);
    c.damage();
    (void)plat::RemoveFile(pdf);  // not there in every case
    documents::ResetDispatcher();
    ModalScript script;
    if (c.message) script.onMessage({.textContains = c.message}, ModalResult::Ok);
    PrintDocument('r');
    EXPECT_FALSE(documents::dispatcher().DocumentPrinted) << c.what;
    // Nothing pending means that the announced message did appear; the next check allows no other
    // beside it.
    EXPECT_EQ(script.pending(), 0u) << c.what;
    EXPECT_EQ(script.messages().size(), c.message ? 1u : 0u) << c.what;
    if (c.message) {
      EXPECT_FALSE(plat::FileExists(pdf)) << c.what;
    }
    printTables().form(2) = form;
    printTables().slot(2) = slot;
  }
  // With form and slot restored the same document prints and is booked, so the refusals came from
  // the damage and not from the document.
  PrintDocument('r');
  EXPECT_TRUE(documents::dispatcher().DocumentPrinted);
  EXPECT_NE(PdfText(pdf).find("Arbeit 40"), std::string::npos);
}

}  // namespace
}  // namespace output

namespace output {
namespace {

TEST_F(DocPrintTest, AutomaticDestinationsChooseQueueOrPrinterWithoutADialog) {
  Positions(6, 2);
  documents::settings().AutomaticMode = true;
  // Form 3 needs a printer slot of its own here, as the codes beginning with m choose form 3 and
  // "MD" must arrive at device 2.
  printTables().form(3).printerSlot = 2;
  printDialogHooks().setupFormOutput = [] {
    ADD_FAILURE() << "no dialog in automatic mode";
    return false;
  };
  struct Case {
    const char* code;
    int device, form;
  } cases[] = {{"mw", kDeviceQueue, 3}, {"OW", kDeviceQueue, 2}, {"MD", 2, 3}, {"od", 2, 2}, {"1", 2, 2}};
  for (const Case& c : cases) {
    documentPrintSettings().AutomaticDestination = c.code;
    PrintDocument('r');
    EXPECT_EQ(printJob().device, c.device) << c.code;
    EXPECT_EQ(printJob().form, c.form) << c.code;
    EXPECT_TRUE(documents::dispatcher().DocumentPrinted) << c.code;
    // Cleared for the next code, which has to set the flag itself.
    documents::dispatcher().DocumentPrinted = false;
  }
  // A code that names nothing opens no job and uses no form left from before.
  plat::testkit::WriteFileBytes(dir / "port2.prn", "");
  // The cases before left form 2 and device 2 in the print job. An unknown code must not fall back
  // on them, so the emptied port file stays empty.
  documentPrintSettings().AutomaticDestination = "XY";
  PrintDocument('r');
  EXPECT_EQ(Printed(), "");
  EXPECT_FALSE(documents::dispatcher().DocumentPrinted);
  documents::settings().AutomaticMode = false;
}

// Tests the two ways of handing over a fax recipient: a DDE call with key, receiver and address
// line, or the job title together with a small text file. The form's name decides between them.
TEST_F(DocPrintTest, FaxFormsHandTheRecipientToTheFaxProgram) {
  Positions(6, 2);
  documents::lineStore().header.addressKey.assign("MUSTER");
  documentPrintHooks().addressLine = [](const ShortStr& key, int n) -> std::optional<ShortStr> {
    if (key != "MUSTER") return std::nullopt;
    return n == 10 ? ShortStr("Tel 0711/1 Fax: 0711-2233") : ShortStr("");
  };
  ShortStr sent;
  documentPrintHooks().ddeSendFax = [&](const ShortStr& key, char receiver, const ShortStr& line) {
    sent = key + "|" + receiver + "|" + line;
  };
  printTables().form(2).name = "WINFAX!3R";
  printJob().form = 2;
  PrepareFaxOutput();
  EXPECT_EQ(sent, "MUSTER|R|Tel 0711/1 Fax: 0711-2233");

  printTables().form(2).name = "TROFAX!3";
  PrepareFaxOutput();
  // The number is taken from behind "Fax:" and loses its hyphen, 0711-2233 becoming 07112233. The
  // telephone number in front of it is left out.
  EXPECT_EQ(printEngineOptions().jobTitle, "MUSTER            07112233");
  EXPECT_EQ(plat::testkit::ReadFileBytes(dir / "faxntjob.tmp"), "MUSTER\r\n07112233\r\n");
}

}  // namespace
}  // namespace output

namespace output {
namespace {

TEST_F(DocPrintTest, CommandsPrintTheirKindsAndInvoicesPassTheirCheck) {
  Positions(6, 2);
  documents::ClearOperations();
  RegisterPrintingOperations();
  InstallPrintDialogs();
  // Set once more after InstallPrintDialogs, so that this stub answers whatever that call put into
  // the hooks.
  printDialogHooks().setupFormOutput = [this] {
    printJob().form = 2;
    printJob().slot = 2;
    printJob().device = formDevice;
    return true;
  };
  bool allowed = false;
  // Reads `allowed` by reference, so one hook serves both the refused and the permitted run.
  documentPrintHooks().checkInvoiceBeforePrint = [&] { return allowed; };
  // The command counts as run even though the check refuses it, so only the empty printout shows
  // the refusal.
  ASSERT_TRUE(documents::RunCommandOperation(310));
  EXPECT_EQ(Printed(), "") << "the check refused";
  allowed = true;
  ASSERT_TRUE(documents::RunCommandOperation(310));
  EXPECT_EQ(documents::LineText(3).substr(39, 20), "ABSCHLAGS-RECHNUNG  ");
  ASSERT_TRUE(documents::RunCommandOperation(38));
  EXPECT_EQ(documents::LineText(3).substr(39, 20),
            "AUFTRAGSBEST\x8E"
            "TIGUNG ");
  // DocPrintFixture's TearDown does not clear the operations, so the test removes those it
  // registered.
  documents::ClearOperations();
}

}  // namespace
}  // namespace output

namespace output {
namespace {

TEST_F(DocPrintPdfTest, PositionedColumnsWithTheGraphicLineFlag) {
  printTables().form(2).graphicFlag = true;
  documentPrintSettings().PageLineWithDocumentData = true;
  Positions(6, 3);
  // The byte in the middle of the text is a mark in the line; on paper a blank stands in its
  // place, as the check for "Text mit Marke" shows.
  SetLine(9, documents::kTextLine, " Text\xE7mit Marke");
  SetLine(10, documents::kSumLine, "");
  EXPECT_TRUE(documents::RecalculateAllSums());
  PrintDocument('a');
  std::string words;
  for (char c : PdfText(pdf))
    if (!(c == ' ' && !words.empty() && words.back() == ' ')) words += c;
  // Number, quantity, text, unit price and total must come out in this order, although each column
  // is placed on the page by itself.
  EXPECT_NE(words.find("1 1.00 Arbeit 1 10.00 10.00"), std::string::npos) << words.substr(0, 600);
  EXPECT_NE(words.find("Text mit Marke"), std::string::npos);
  EXPECT_NE(words.find("30.00"), std::string::npos) << "the sum";
}

}  // namespace
}  // namespace output
