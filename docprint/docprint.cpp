/*
 * Prints the open document on a form layout page by page, or marks its page ends in the document
 * without printing. PrintDocument checks the options, recalculates the sums, opens the print job
 * and hands a DocPrintJob to PrintCopies, which calls PrintOneCopy per copy to alternate page
 * head, body lines and page foot. The DocPrintJob carries line range, page number and running
 * totals between the helpers; line store, print options and printJob() are shared state. The
 * form's geometry must be checked before paging starts. A foreign-currency printout converts the
 * live document, which a snapshot restores after the job has ended.
 */
#include "docprint/docprint.h"

#include <algorithm>

#include "docprint/docprintjob.h"
#include "documents/currencyconv.h"
#include "documents/dispatcher.h"
#include "documents/docfile.h"
#include "documents/docsettings.h"
#include "documents/docsums.h"
#include "documents/headerreaders.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "documents/totals.h"
#include "foundation/daynumber.h"
#include "foundation/helpers.h"
#include "foundation/money.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "output/printengine.h"
#include "output/printoptions.h"
#include "platform/io/file.h"
#include "platform/io/paths.h"

namespace output {

namespace {

using documents::lineStore;

// Some letters have their own title but run as another kind: '1' and '2' print as 'r', '3' as 'b',
// 's' as 'l'. A test of printAs covers them too, a test of the letter does not. The blanks fill
// each title to the field's full width, so a short title leaves nothing of a longer one behind.
const PrintKind kKinds[] = {
    {'a', 31, nullptr, 'a'},
    {'r', 32, "RECHNUNG            ", 'r'},
    {'l', 33, "LEISTUNGSVERZEICHNIS", 'l'},
    {'z', 34, "ZEITVORGABE         ", 'z'},
    {'k', 35, "KALKULATION         ", 'k'},
    {'t', 36, nullptr, 't'},
    {'s', 37, "LIEFERSCHEIN        ", 'l'},
    {'b', 38,
     "AUFTRAGSBEST\x8E"
     "TIGUNG ",
     'b'},
    {'1', 310, "ABSCHLAGS-RECHNUNG  ", 'r'},
    {'2', 311, "SCHLUSS-RECHNUNG    ", 'r'},
    {'3', 312, "BESTELLUNG          ", 'b'},
    {'g', 313, "GUTSCHRIFT          ", 'g'},
    {'w', 314, "ARBEITSWERTE-LISTE  ", 'w'},
};

// The view ends before the terminator, so a zero character is not found, unlike with strchr.
bool Among(char c, const char* set) {
  return std::string_view(set).find(c) != std::string_view::npos;
}

// A negative width becomes 0; cast to size_t it would ask for an enormous string.
ShortStr Blanks(int n) {
  return ShortStr(static_cast<std::size_t>(std::max(0, n)), ' ');
}

// j picks one half of the pair. For pairs 1 to 6 callers send 0 ahead of the text and 1 after it;
// pair 7 takes 0 for the first page and 1 for the following ones.
void SendPair(int pair, int j) {
  SendControlString(GetFormControlString(pair, j));
}

// A suppressed page does not count as an error: its lines must still be run through, so that the
// totals and page breaks of later pages come out right.
bool OutputError() {
  const int flag = printJob().errorFlag;
  return flag != 0 && flag != kErrorPageSuppressed;
}

// Pages outside the range are formatted but not output; the abort is never
// cleared here.
void ApplyPageRange(int page) {
  // With FromPage 2 and ToPage 3, page 1 sets the suppression, page 2 lifts it and page 4 sets it
  // again. It is set only over a zero flag, so an error already recorded is not replaced by it.
  PrintOptions& po = printOptions();
  int& flag = printJob().errorFlag;
  if (page < po.FromPage || page > po.ToPage) {
    if (flag == 0) flag = kErrorPageSuppressed;
  } else if (flag == kErrorPageSuppressed) {
    flag = 0;
  }
}

// The result is one less than the number of body rows, because both end rows are used: a body from
// row 20 to row 60 gives 40 and holds 41 lines. Added to a page's first line it gives the last
// line; code that needs the row count adds 1.
int Capacity(const DocPrintJob& job, bool firstPage) {
  return job.Position(2429) - job.Position(firstPage ? 2427 : 2428);
}

// The last line moved so that blocks stay together, then fitted to the
// rows the sub-printouts add; every page keeps at least its first line.
void FitPageToPositions(DocPrintJob& job) {
  job.lastLine = FindPageBreak(job.firstLine, job.lastLine, job.lastDocumentLine);
  if (job.extraRowsPerPosition != 0) {
    // Each position takes its own row plus the extra ones. With capacity 40 and 3 extra rows the
    // limit is 37: nine positions make 36 rows, the tenth makes 40 and moves to the next page.
    // job.page selects the capacity, so it must already hold the number of the page being fitted.
    const int capacity = Capacity(job, job.page == 1);
    int count = 0;
    int i = job.firstLine;
    for (; i <= job.lastLine; ++i) {
      count += 1 + (documents::IsPositionType(documents::LineTypeOf(i)) ? job.extraRowsPerPosition : 0);
      if (count >= capacity - job.extraRowsPerPosition) break;
    }
    if (i <= job.lastLine) job.lastLine = i - 1;
  }
  job.lastLine = std::max(job.lastLine, job.firstLine);
}

ShortStr HeaderFieldText(int slot, int width) {
  const documents::FieldPlace place = documents::headerFields()[slot];
  if (place.line == 0) return "";
  return documents::ColumnText(documents::LineText(place.line), place.column, place.column + width - 1);
}

void PrintFormText(DocPrintJob& job, int indentOffset, int pair, int text) {
  PrintText(Blanks(job.Position(indentOffset)));
  SendPair(pair, 0);
  PrintText(printJob().formTexts[text]);
  SendPair(pair, 1);
}

// where is 1 for the line in a page's head and 2 for the one in its foot. The line appears only if
// a line of type 5 or 7 to 10 still follows, searched from this page's first line for the head and
// from the next page's first line for the foot; pages of closing text thus carry no sum.
void PrintCarryOverLine(DocPrintJob& job, int where) {
  PrintOptions& po = printOptions();
  if (job.printAs == 'w' || job.printAs == 'z' || po.WithoutTotal) return;
  bool follows = false;
  const int from = where == 1 ? job.firstLine : job.lastLine + 1;
  for (int i = from; i <= lineStore().LineCapacity && !follows; ++i) {
    const int t = documents::LineTypeOf(i);
    follows = t == 5 || t == 7 || t == 8 || t == 9 || t == 10;
  }
  if (!follows) return;
  const Extended sum = CarryOverSum(where, job.firstLine, job.lastLine, job.titlesPresent);
  // Kind 'l' shows dots in place of the sum.
  const ShortStr amount = job.printAs == 'l' ? ShortStr(" ........") : foundation::RealToStr(sum, 10, 2);
  const int indent = job.Position(2421 + where);
  if (GetFormGraphicFlag()) {
    SetPrintColumn(indent);
    // The literal is split because 'b' is a hex digit and would otherwise be read into the \x9A
    // escape.
    PrintText(
        "\x9A"
        "bertrag:");
    // In graphic output the amount is placed by its right end, 66 columns after the left margin,
    // instead of directly behind the label.
    AlignTextEndAt(job.Position(2417) + 66, static_cast<int>(amount.size()), amount);
    PrintText(amount);
  } else {
    PrintText(Blanks(indent) +
              "\x9A"
              "bertrag:" +
              amount);
  }
}

void PrintFirstPageHead(DocPrintJob& job) {
  if (IsDirectPrintMode())
    SendPair(7, 0);
  else
    printJob().binEntry = 1;
  // Every pass ends one line, so row is the real row on the page and the body starts exactly at
  // Position(2427). A form text whose row lies at or below that is not printed here.
  for (int row = 1; row < job.Position(2427); ++row) {
    if (row == job.Position(2424)) PrintFormText(job, 2414, 1, 0);
    if (row == job.Position(2425)) PrintFormText(job, 2415, 2, 1);
    if (row == job.Position(2426)) PrintFormText(job, 2416, 6, 2);
    PrintLine("");
  }
  // Opens control pair 3 for the body lines; PrintOneCopy sends the closing half after the last of
  // them.
  SendPair(3, 0);
}

ShortStr PageLineText(const DocPrintJob& job) {
  ShortStr text =
      Blanks(job.Position(2420) + job.Gap('A') + job.Gap('B')) + "Seite " + FormatIntText(job.page, 3);
  if (!documentPrintSettings().PageLineWithDocumentData) return text;
  text += "   zu " + foundation::TrimBlanks(HeaderFieldText(documents::kTitleField, 20));
  const ShortStr number = foundation::TrimBlanks(
      HeaderFieldText(documents::kDocumentNumberField, documents::settings().numberLength));
  if (!number.empty()) text += " Nr.: " + number;
  // Day number 0xFFFF stands for a missing date and must not reach the date formatting.
  const foundation::DayNumber date = documents::GetDocumentDate();
  text += " vom " + (date == 0xFFFF ? ShortStr() : foundation::DateToMaskStr("dd.mm.yyyy", date));
  return text;
}

void PrintFollowPageHead(DocPrintJob& job, FormLayout& form) {
  if (IsDirectPrintMode())
    SendPair(7, 1);
  else
    printJob().binEntry = 2;
  // form refers to the entry in the printer tables, so this default stays set there after the page
  // is done.
  if (form.headFirstLine == 0) form.headFirstLine = 1;
  for (int row = 1; row < job.Position(2428); ++row) {
    if (row == job.Position(2424)) PrintFormText(job, 2414, 1, 0);
    if (row == job.Position(2425)) PrintFormText(job, 2415, 2, 1);
    const int repeat = form.headFirstLine + row - job.Position(2435);
    if (job.Position(2435) != 0 && row >= job.Position(2435) && repeat <= job.Position(2436))
      PrintText(LeftMargin(job) +
                foundation::TrimTrailing(documents::ColumnText(documents::LineText(repeat), 2, 78)));
    if (row == job.Position(2432)) {
      SendPair(3, 0);
      PrintText(PageLineText(job));
      SendPair(3, 1);
    }
    if (row == job.Position(2433)) {
      SendPair(3, 0);
      PrintCarryOverLine(job, 1);
      SendPair(3, 1);
    }
    PrintLine("");
  }
  SendPair(3, 0);
}

void PrintPageFoot(DocPrintJob& job) {
  // The body has been filled with blank lines up to row Position(2429) before this runs, so
  // counting continues with the row after it.
  const int rows = GetPrintLinesPerPage() & 0xFF;
  for (int row = job.Position(2429) + 1; row <= rows; ++row) {
    if (row == job.Position(2430)) PrintFormText(job, 2418, 4, 3);
    if (row == job.Position(2431)) PrintFormText(job, 2419, 5, 4);
    if (row == job.Position(2434)) {
      SendPair(3, 0);
      PrintCarryOverLine(job, 2);
      SendPair(3, 1);
    }
    PrintLine("");
  }
}

// The print columns a position line takes from the start of the line: the
// form's left margin, then the document line's columns 2-77 (number,
// quantity, text, unit price, total) with the gaps the form puts between the
// groups of the full documents.
int PositionLineColumns(const DocPrintJob& job) {
  // With a margin of 5 and four gaps of 2 a full document takes 5 + 76 + 8 = 89 columns; the kinds
  // not listed below get no gaps and take 81.
  constexpr int kPositionColumns = 76;
  int columns = job.Position(2417) + kPositionColumns;
  if (Among(job.printAs, "abgkr"))
    for (const char gap : {'A', 'B', 'C', 'D'}) columns += job.Gap(gap);
  return columns;
}

// A form whose body ends above its first row, or below the last line of the
// printer's page, or whose pages cannot hold a line with its sub-printout,
// would print pages without end.
bool FormGeometryFits(const DocPrintJob& job) {
  // A capacity of 0 still holds one line and passes. A page length of 0 or less skips the
  // comparison with the page. With 4 extra rows both capacities must be at least 5.
  const int extra = job.extraRowsPerPosition;
  const int pageLines = GetPrintLinesPerPage();
  return Capacity(job, true) >= 0 && Capacity(job, false) >= 0 &&
         (pageLines <= 0 || job.Position(2429) <= pageLines) &&
         (extra == 0 || (Capacity(job, true) > extra && Capacity(job, false) > extra));
}

// Goes through the document with the same page fitting as the printout, but writes a '*' into the
// first character of each page's last line instead of printing. The loop also ends when the next
// candidate line lies beyond the store.
void MarkPageBreaks(DocPrintJob& job) {
  auto& store = lineStore();
  job.firstLine = 1;
  job.lastLine = 1 + Capacity(job, true);
  while (job.firstLine <= job.lastDocumentLine && job.lastLine <= store.LineCapacity) {
    FitPageToPositions(job);
    for (int i = job.firstLine; i <= job.lastLine; ++i) {
      ShortStr line = documents::LineText(i);
      // Stars of an earlier run are removed first, or old page ends would remain inside the new
      // pages.
      if (line[0] == '*') {
        line[0] = ' ';
        documents::StoreLineText(i, line);
      }
      // A 'v' in the first character ends the page at that line, ahead of the fitted end.
      if (line[0] == 'v') {
        job.lastLine = i;
        break;
      }
    }
    // Other marks in the first character, 'v' among them, are left standing.
    ShortStr last = documents::LineText(job.lastLine);
    if (last[0] == ' ' || last[0] == '*') {
      last[0] = '*';
      documents::StoreLineText(job.lastLine, last);
    }
    job.firstLine = job.lastLine + 1;
    job.lastLine = job.lastLine + Capacity(job, false) + 1;
    ++job.page;
  }
  if (documentPrintHooks().showLines) documentPrintHooks().showLines();
}

// Returns false when the copies are to stop.
bool PrintOneCopy(DocPrintJob& job, FormLayout& form, bool moreCopies) {
  auto& store = lineStore();
  PrintOptions& po = printOptions();
  // The counters and totals below are reset here because the same job object serves every copy;
  // left-over values would add up from copy to copy.
  printJob().pageNumber = po.FromPage > 1 ? 2 : 1;
  job.page = 1;
  job.firstLine = 1;
  job.lastLine = job.firstLine + Capacity(job, true);
  job.positionCount = job.extraRows = job.linesPrinted = 0;
  job.positionOpen = false;
  job.titleLabour = job.titleMaterial = job.sectionLabour = job.sectionMaterial = 0;
  job.titleTime = job.totalTime = 0;
  job.keptPrices.clear();
  job.priceBelowLine = 0;
  FitPageToPositions(job);
  job.lastLine = std::min(job.lastLine, store.LineCapacity);
  // Decided ahead of the page head, so that a page outside the range is suppressed from its first
  // row on.
  ApplyPageRange(job.page);
  PrintFirstPageHead(job);
  while (true) {
    for (int i = job.firstLine; i <= job.lastLine; ++i) {
      const int type = documents::LineTypeOf(i);
      // Title totals restart at a title head, section totals at a section head. This happens
      // before the pending detail of the previous position is printed below.
      if (type == documents::kTitleHead) job.titleLabour = job.titleMaterial = job.titleTime = 0;
      if (type == documents::kLosHead) job.sectionLabour = job.sectionMaterial = 0;
      if (OutputError()) return false;
      if (job.extraRowsPerPosition != 0) {
        // Text lines after a position belong to it, so its detail waits for the next line of
        // another type. If the page ends first, the position stays open and its detail comes on
        // the following page.
        if (job.positionOpen && type != documents::kTextLine) {
          PrintPositionDetail(job);
          job.positionOpen = false;
        }
        if (documents::IsPositionType(type)) {
          job.positionOpen = true;
          job.positionLine = i;
          ++job.positionCount;
          job.printFlag = documents::LineText(i)[79];
        }
      }
      PrintText(LeftMargin(job));
      PrintDocumentLine(job, i);
      PrintLine("");
      ++job.linesPrinted;
    }
    // The document's last position gets its detail after its last line.
    if (job.positionOpen && job.lastLine >= job.lastDocumentLine) {
      PrintPositionDetail(job);
      job.positionOpen = false;
    }
    SendPair(3, 1);
    if (OutputError()) return false;
    // Fills the body so that the foot starts at its fixed row. With capacity 40 there are 41 rows;
    // 30 lines and 6 extra rows leave 5 blank ones. A full body gives zero or less and adds none.
    const int bodyRows = job.page == 1 ? Capacity(job, true) + 1 : Capacity(job, false) + 1;
    for (int k = bodyRows - job.linesPrinted - job.extraRows; k > 0; --k) PrintLine("");
    PrintPageFoot(job);
    job.firstLine = job.lastLine + 1;
    job.lastLine += Capacity(job, false) + 1;
    if (job.firstLine > job.lastDocumentLine) {
      if (IsDirectPrintMode())
        SendPair(8, 0);
      else
        printJob().binEntry = 3;
      // Between copies the page is finished here; after the last copy that is left to the end of
      // the job.
      if (moreCopies) FinishPrintPage();
      return !OutputError();
    }
    job.lastLine = std::min(job.lastLine, store.LineCapacity);
    // The page number goes up first because the fitting picks the capacity by it. The old page is
    // finished before the range check, so that the suppression changes only between two pages, and
    // the row counters are cleared before the new body starts.
    ++job.page;
    FitPageToPositions(job);
    printJob().binEntry = 2;
    FinishPrintPage();
    ApplyPageRange(job.page);
    job.linesPrinted = job.extraRows = 0;
    PrintFollowPageHead(job, form);
  }
}

// Writes the kind's title into the document's title field.
void WriteTitleField(const char* title) {
  // Changes the stored document, not just the printout; a document without a title field stays as
  // it is.
  const documents::FieldPlace place = documents::headerFields()[documents::kTitleField];
  if (place.line == 0) return;
  ShortStr line = documents::LineText(place.line);
  documents::PutColumns(line, place.column, title);
  documents::StoreLineText(place.line, line);
}

// The destination of an automatic printout; false when the code names none.
bool AutomaticDestination(int& device, int& form) {
  // The letter codes are accepted in either case: MW and OW go to the queue with form 3 or 2, MD
  // and OD to the printer slot of that form. A single digit names the form one higher, so "1" is
  // form 2 and "4" is form 5, as long as such a layout exists.
  const ShortStr code = foundation::UpperStr(documentPrintSettings().AutomaticDestination);
  auto slotOf = [](int f) { return static_cast<int>(printTables().form(f).printerSlot); };
  if (code == "MW") {
    device = kDeviceQueue, form = 3;
  } else if (code == "OW") {
    device = kDeviceQueue, form = 2;
  } else if (code == "MD") {
    device = slotOf(3), form = 3;
  } else if (code == "OD") {
    device = slotOf(2), form = 2;
  } else if (code.size() == 1 && code[0] >= '1' && code[0] <= '9') {
    form = code[0] - '0' + 1;
    if (form > kFormLayouts) return false;
    device = slotOf(form);
  } else {
    return false;
  }
  return true;
}

}  // namespace

DocumentPrintSettings& documentPrintSettings() {
  static DocumentPrintSettings options;
  return options;
}

DocumentPrintHooks& documentPrintHooks() {
  static DocumentPrintHooks hooks;
  return hooks;
}

// The pointer leads into the constant table and stays valid for the whole run; an unknown letter
// gives nullptr, which callers must test.
const PrintKind* FindPrintKind(char letter) {
  for (const PrintKind& k : kKinds)
    if (k.letter == letter) return &k;
  return nullptr;
}

ShortStr LeftMargin(const DocPrintJob& job) {
  return Blanks(job.Position(2417));
}

Extended CarryOverSum(int where, int firstLine, int lastLine, bool titlesPresent) {
  foundation::Decimal sum;
  bool insideTitle = false;
  const int until = where == 1 ? firstLine - 1 : lastLine;
  for (int i = 1; i <= until; ++i) {
    const int t = documents::LineTypeOf(i);
    if (titlesPresent && (t == documents::kTitleHead || t == documents::kTitleSum)) {
      sum = 0;
      insideTitle = t == documents::kTitleHead;
    }
    if (t == 7 || t == 8 || t == 9 || t == 10) sum += documents::LineAmount(i);
  }
  if (titlesPresent && !insideTitle) return 0;
  return sum.stored();
}

int FindPageBreak(int first, int last, int end) {
  if (last < end) {
    // Steps back over at most five text lines to the line they belong to; the type found there
    // decides the break.
    int p = last;
    while (documents::LineTypeOf(p) == documents::kTextLine && p > last - 5) --p;
    switch (const int t = documents::LineTypeOf(p)) {
      case 0:
        last = p;
        break;
      case 1:
        break;
      case 2:
        // Right after a title head both lines move to the next page, so that the head is not left
        // alone at the bottom.
        last = documents::LineTypeOf(p - 1) == documents::kTitleHead ? p - 2 : std::min(p + 1, end);
        break;
      case 3:
        last = p - 1;
        break;
      case 4:
        last = p + 1 > end ? end - 2 : p + 1;
        break;
      default:
        if (documents::IsPositionType(t)) {
          last = p - 1;
          for (int j = p - 1; j >= first + 30; --j) {
            const int tj = documents::LineTypeOf(j);
            if (tj == documents::kTitleHead) {
              last = j - 1;
              break;
            }
            if (tj > 3) break;
          }
        } else {
          // Keeps a block of sums together. The search runs upwards and later hits overwrite
          // earlier ones, so the topmost counts: with p = 50 of type 7 and a type 5 line at 48,
          // the page ends at 47.
          for (int j = p; j >= std::max(1, p - 9); --j) {
            const int tj = documents::LineTypeOf(j);
            if (tj == 5 || tj == 7 || tj == 8) last = j - 1;
          }
        }
    }
  }
  if (last >= end) last = end;
  // Guarantees progress: the moves above can end before the page's first line, and the paging
  // loops would then not advance.
  return std::max(last, first);
}

bool EuroFontInstalled() {
  return plat::FontFamilyInstalled("EURO");
}

void MarkEuroColumns(bool on) {
  if (!EuroFontInstalled() || !documentPrintHooks().addScreenFont) return;
  plat::Font euro("EURO", 0);
  euro.setSize(10);
  // Switching off writes attribute 0 into the same two places and registers no font.
  const char number = static_cast<char>(on ? documentPrintHooks().addScreenFont(euro) : 0);
  auto& store = lineStore();
  for (int i = 1; i <= store.LineCapacity; ++i) {
    const int t = documents::LineTypeOf(i);
    if (!(t == 4 || t == 5 || t == 7 || t == 8 || t == 24 || t == 34 || t == 44)) continue;
    auto& attributes = store.AttachedLineData[i];
    // Lines without attributes get a zeroed row of 80, one per character, so the two writes below
    // stay in bounds.
    if (!attributes) attributes = ShortStr(80, '\0');
    attributes->resize(80, '\0');
    (*attributes)[59] = (*attributes)[60] = number;
  }
}

void PrepareFaxOutput() {
  const ShortStr name = foundation::TrimBlanks(GetFormName(printJob().form));
  if (name.size() < 8) return;
  const ShortStr route = name.substr(0, 7);
  if (route != "WINFAX!" && route != "TROFAX!") return;
  const ShortStr key = foundation::TrimBlanks(lineStore().header.addressKey.str()).substr(0, 18);
  if (key.empty() || !documentPrintHooks().addressLine) return;
  const int lineNo = name[7] >= '1' && name[7] <= '7' ? name[7] - '1' + 8 : 8;
  const ShortStr line = documentPrintHooks().addressLine(key, lineNo).value_or("");
  if (route == "WINFAX!") {
    if (documentPrintHooks().ddeSendFax)
      documentPrintHooks().ddeSendFax(key, name.size() > 8 ? name[8] : ' ', line);
    foundation::DelayMs(4000);
    return;
  }
  // Digits are collected from "FAX:" onwards, or from the whole line if it is missing: "Tel. 12
  // Fax: 030-45" gives "03045". Without any digit the job title stays unchanged.
  const ShortStr upper = foundation::UpperStr(line);
  const std::size_t fax = upper.find("FAX:");
  ShortStr number;
  for (char c : upper.substr(fax == ShortStr::npos ? 0 : fax))
    if (c >= '0' && c <= '9') number += c;
  if (number.empty()) return;
  printEngineOptions().jobTitle = (foundation::PadRightBlanks(key, 18) + number).substr(0, 80);
  ShortStr servicePack;
  if (foundation::GetWindowsVersionClass(servicePack) == 8 && !WriteFaxJobFile(key, number))
    foundation::ShowNotice("Konnte Datei \"FAXNTJOB.TMP\" nicht erzeugen!\r\r");
}

bool WriteFaxJobFile(const ShortStr& recipient, const ShortStr& faxNumber) {
  plat::File file;
  const std::string text = recipient + "\r\n" + faxNumber + "\r\n";
  // For the fax program: made afresh for the user alone, never through a link.
  return file.createPrivate(plat::ResolvePath(foundation::TemporaryDirectory() + "faxntjob.tmp")) &&
         file.writeAt(0, text.data(), text.size()) && file.close();
}

namespace {

// The open document and currency texts as they were before a foreign-
// currency printout, put back however the printout ends.
class CurrencySnapshot {
 public:
  // Copies the whole line store, so it must be created before the first change to the document.
  // Copying the object is ruled out below because two of them would restore twice.
  CurrencySnapshot() : store_(lineStore()), currency_(foundation::config().currency) {}
  ~CurrencySnapshot() {
    lineStore() = std::move(store_);
    foundation::config().currency = currency_;
  }
  CurrencySnapshot(const CurrencySnapshot&) = delete;
  CurrencySnapshot& operator=(const CurrencySnapshot&) = delete;

 private:
  documents::DocumentLineStore store_;
  foundation::CurrencyTexts currency_;
};

// The types whose currency text at column 60 is rewritten by the conversion.
bool IsTotalLikeType(int t) {
  return t == 4 || t == 5 || t == 7 || t == 8 || t == 15 || t == 16 || t == 24 || t == 34 || t == 44;
}

// Converts the open document into the other currency; false (nothing to
// print) when its rescue copy cannot be written or an amount a line keeps
// would not fit its column in the other currency (after the overflow
// notice; the caller puts the document back).
bool ConvertDocumentCurrency() {
  int euroFont = 0;
  if (EuroFontInstalled() && documentPrintHooks().addScreenFont) {
    plat::Font euro("EURO", 0);
    euro.setSize(11);
    euroFont = documentPrintHooks().addScreenFont(euro);
  }
  // The rescue copy is written before anything is converted, so a failure here leaves document and
  // currency texts untouched.
  if (!documents::WriteDocumentTo(documents::RescueFileName(), "RETTE")) return false;
  foundation::CurrencyTexts& c = foundation::config().currency;
  // Taken before the swap, so despite its name it holds the text that was current until now; lines
  // of type 15 keep it.
  const ShortStr national3 = c.current3;
  std::swap(c.current2, c.other2);
  std::swap(c.current3, c.other3);
  const bool toNational = foundation::config().options.euroMode;
  auto convert = [&](Extended x) { return toNational ? foundation::EuroToDm(x) : foundation::DmToEuro(x); };
  auto convertExactly = [&](const foundation::Decimal& x) {
    return toNational ? foundation::EuroToDm(x) : foundation::DmToEuro(x);
  };
  auto& store = lineStore();
  for (int i = 1; i <= store.LineCapacity; ++i) {
    const int t = documents::LineTypeOf(i);
    if (IsTotalLikeType(t)) {
      ShortStr line = documents::LineText(i);
      documents::PutColumns(line, 60,
                            foundation::PadRightBlanks(t == 15 ? national3 : c.current3, 3).substr(0, 3));
      documents::StoreLineText(i, line);
      if (euroFont) {
        auto& attributes = store.AttachedLineData[i];
        if (!attributes) attributes = ShortStr(80, '\0');
        attributes->resize(80, '\0');
        (*attributes)[59] = (*attributes)[60] = static_cast<char>(euroFont);
      }
    }
    if (t == documents::kSurchargeLine && !documents::AmountColumnBlank(documents::LineTextView(i))) {
      // Every surcharge line's amount, the kept ones (typed in, down
      // payments) as the percentages, which the recalculation recomputes.
      const foundation::Decimal amount = convertExactly(documents::LineAmount(i));
      if (documents::KeepsItsAmount(documents::LineTextView(i)) && !documents::AmountFits(amount)) {
        foundation::ShowNotice(documents::kAmountOverflowNotice);
        return false;
      }
      ShortStr line = documents::LineText(i);
      documents::WriteAmount(line, amount);
      documents::StoreLineText(i, line);
    } else if (documents::IsPositionType(t)) {
      // A price beyond its column counts at its parts, taken before they change.
      const foundation::Decimal price = documents::LineUnitPriceValue(i);
      const int k = documents::PositionIndexOfLine(i);
      documents::ReadPositionRecord(k);
      documents::PositionRecord& r = store.CurrentPositionRecord;
      for (auto v :
           {documents::kLabourVk, documents::kMaterialVk, documents::kEquipmentVk, documents::kSubcontractVk})
        r.setValue(v, convert(r.value(v)));
      documents::WritePositionRecord(k);
      documents::SetConvertedUnitPrice(i, convertExactly(price));
    }
  }
  (void)documents::RecalculateAllSums();  // an overflow is told by its notice
  return true;
}

// An empty document yields 1, so the paging loops still have one line to work on.
int LastDocumentLine() {
  auto& store = lineStore();
  for (int i = store.LineCapacity; i >= 1; --i)
    if (documents::LineTypeOf(i) != 0) return i;
  return 1;
}

int ExtraRowsPerPosition(char printAs) {
  const DocumentPrintSettings& o = documentPrintSettings();
  PrintOptions& po = printOptions();
  // If both splits are chosen, labour and material wins and the position gets 3 extra rows, not 4.
  if (Among(printAs, "abglrt")) return po.LabourMaterialSplit ? 3 : po.CopperSplit ? 4 : 0;
  if (printAs == 'k') return 6;
  if (printAs == 'z') return po.TimeListGrid ? (o.TimeListBarcodes ? 4 : 7) : 0;
  return 0;
}

// Prints the copies of an opened form job.
void PrintCopies(DocPrintJob& job) {
  FormLayout& form = printTables().form(std::clamp(printJob().form, 1, kFormLayouts));
  job.form = &form;
  // A margin that puts any column of the position lines off the page would
  // print, deliver and book a document without its amounts. (A job that did
  // not open prints nothing and has told why.)
  if (!FormGeometryFits(job) || (printJob().opened && !PrintColumnsFitPage(PositionLineColumns(job)))) {
    ShowPrintSetupError(3);
    return;
  }
  PrintOptions& po = printOptions();
  // Each copy but the last is told that another follows, and a copy that fails ends the series.
  for (int copy = 1; copy <= po.Copies; ++copy)
    if (!PrintOneCopy(job, form, copy < po.Copies)) break;
}

// The document's name, else what it is and its number.
ShortStr PrintJobTitle(const char* kindTitle) {
  // Without a display name, the invoice title and number 4711 give "RECHNUNG 4711"; a kind without
  // a title gives just "4711".
  ShortStr name = foundation::TrimBlanks(documents::documentFile().DisplayName);
  if (!name.empty()) return name;
  name = foundation::TrimBlanks(kindTitle ? ShortStr(kindTitle) : ShortStr());
  const ShortStr number = foundation::TrimBlanks(documents::GetDocumentNumber());
  if (!number.empty()) name += (name.empty() ? "" : " ") + number;
  return name;
}

}  // namespace

void PrintDocument(char kind) {
  const PrintKind* k = FindPrintKind(kind);
  if (!k) return;
  DocumentPrintSettings& o = documentPrintSettings();
  PrintOptions& po = printOptions();
  auto& store = lineStore();
  DocPrintJob job;
  job.kind = kind;
  job.printAs = k->printAs;
  if (o.CarryOverPerTitle == '1')
    for (int i = 1; i <= store.LineCapacity && !job.titlesPresent; ++i)
      job.titlesPresent = documents::LineTypeOf(i) == documents::kTitleHead;
  // This changes the shared settings, so the option stays off after the printout.
  if (store.ExtendedLayout) o.PriceBelow = false;
  if (o.PriceBelow && po.ForeignCurrencyPrint) {
    foundation::ShowNotice("Option \"Preis Unten\" nicht mit Fremdw\x84hrung verwendbar!");
    return;
  }
  if (po.ForeignCurrencyPrint && (kind == 'w' || kind == 'k')) {
    foundation::ShowNotice("Auswertung mit Fremdw\x84hrung nicht sinnvoll!");
    return;
  }
  // Comes after the refusals above, so a refused printout leaves the document's title alone.
  if (k->title && Among(job.printAs, "bgklrwz")) WriteTitleField(k->title);
  if (!documents::RecalculateAllSums()) return;
  printEngineOptions().parameterHook = [] {
    if (documentPrintHooks().editPrintParameters) documentPrintHooks().editPrintParameters();
  };

  job.lastDocumentLine = LastDocumentLine();
  job.extraRowsPerPosition = ExtraRowsPerPosition(job.printAs);
  job.projectOrNumber = foundation::TrimBlanks(documents::GetProjectNumber()).substr(0, 18);
  if (job.projectOrNumber.empty())
    job.projectOrNumber = foundation::TrimBlanks(documents::GetDocumentNumber());

  // Kind 't' ends here: it asks for a form and marks the page ends but opens no print job.
  if (kind == 't') {
    int form = 0;
    if (!ChoosePrintForm(form)) return;
    job.form = &printTables().form(std::clamp(form, 1, kFormLayouts));
    if (!FormGeometryFits(job)) return ShowPrintSetupError(3);
    MarkPageBreaks(job);
    return;
  }

  // The queue lists the job under the document's name (a fax route's
  // title, set when the job opens, takes its place).
  printEngineOptions().jobTitle = PrintJobTitle(k->title);
  // Clears the job title on every way out from here, so that a later job does not inherit it.
  struct TitleEnd {
    ~TitleEnd() { printEngineOptions().jobTitle.clear(); }
  } titleEnd;
  int device = 0, form = 0;
  if (documents::settings().AutomaticMode) {
    if (!AutomaticDestination(device, form)) return;
    // As a job the dialog could not begin: a form without its printer ends here.
    if (!BeginFormPrintOn(device, form) && printJob().cancelled) return;
  } else {
    printEngineOptions().beforeWindowsJob = PrepareFaxOutput;
    SetScreenOutputDefault(false);
    // -1 only notes the cancelled dialog, so that screen default and fax hook are reset before the
    // function returns.
    if (!BeginFormPrint() && printJob().cancelled) form = -1;
    SetScreenOutputDefault(true);
    printEngineOptions().beforeWindowsJob = nullptr;
    if (form == -1) return;
  }
  // Kept in a local because it is needed after EndPrintJob has run.
  device = printJob().device;

  {
    // The order of the locals in this block matters, since they are destroyed in reverse: first
    // the job ends, then the euro marks are removed, and last the snapshot puts the document back.
    std::optional<CurrencySnapshot> snapshot;
    bool printing = true;
    if (po.ForeignCurrencyPrint) {
      snapshot.emplace();
      printing = ConvertDocumentCurrency();
    } else if (foundation::config().options.euroMode) {
      MarkEuroColumns(true);
    }
    struct EuroColumnsOff {
      bool on;
      ~EuroColumnsOff() {
        if (on) MarkEuroColumns(false);
      }
    } euroOff{!po.ForeignCurrencyPrint && foundation::config().options.euroMode};
    struct JobEnd {
      ~JobEnd() { EndPrintJob(); }
    } end;
    if (printing) PrintCopies(job);
  }
  // Positions that all fell off the page: the document did not reach paper.
  if (job.positionsOutput > 0 && job.positionsPlaced == 0) printJob().delivered = false;
  // Output to the screen or the preview does not count as printed.
  if (printJob().delivered && device != kDeviceScreen && device != kDevicePreview && device != 0)
    documents::dispatcher().DocumentPrinted = true;
}

// The code stays in the shared settings afterwards. PrintDocument reads it only in automatic mode;
// otherwise the dialog opens in spite of it.
void PrintDocumentTo(char kind, const ShortStr& automaticDestination) {
  documentPrintSettings().AutomaticDestination = automaticDestination;
  PrintDocument(kind);
}

}  // namespace output
