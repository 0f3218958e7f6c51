// The lines of a document printout: each document line composed by the
// print-as kind (prices blanked or dotted, column groups joined with the
// form's gaps or placed at their columns), its attribute runs, and the
// per-position sub-printouts and time columns.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "docprint/docprintjob.h"
#include "documents/docsettings.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "foundation/helpers.h"
#include "foundation/money.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "output/printengine.h"
#include "output/printoptions.h"

namespace output {

namespace {

using documents::ColumnText;
using documents::lineStore;

ShortStr Blanks(int n) {
  // A negative count gives an empty string; cast to size_t directly it would become a huge length.
  return ShortStr(static_cast<std::size_t>(std::max(0, n)), ' ');
}
ShortStr Str(Extended x, int w, int d) {
  return foundation::RealToStr(x, w, d);
}
ShortStr Cols(const ShortStr& line, int a, int b) {
  return ColumnText(line, a, b);
}
// Both ends count, so columns 9 to 16 get 8 blanks.
void Blank(ShortStr& line, int a, int b) {
  documents::PutColumns(line, a, Blanks(b - a + 1));
}

bool Among(char c, const char* set) {
  return std::string_view(set).find(c) != std::string_view::npos;
}

bool IsOneOf(int t, std::initializer_list<int> set) {
  return std::find(set.begin(), set.end(), t) != set.end();
}

// Callers that test for lines below the head take 0 to mean that the document has none.
int PositionHeadLine() {
  return documents::headerFields()[documents::kPositionHeadField].line;
}

// The working line's stretch from the first `open` through the first
// `close` after it, replaced by dots.
void DotMarked(ShortStr& text, const ShortStr& open, const ShortStr& close) {
  // Only the first pair is replaced, marks included, by as many dots as there were characters, so
  // what follows keeps its columns. If either mark is missing, the text stays as it is.
  const std::size_t a = text.find(open);
  if (a == ShortStr::npos) return;
  // The search starts behind the opening mark, so that one quote cannot serve as the end of the
  // opening mark and the start of the closing one.
  const std::size_t b = text.find(close, a + open.size());
  if (b == ShortStr::npos) return;
  std::fill(text.begin() + static_cast<long>(a), text.begin() + static_cast<long>(b + close.size()), '.');
}

// The last text line of the position at line i; i itself when none follows.
int LastTextLineOf(int i) {
  int last = i;
  while (documents::LineTypeOf(last + 1) == documents::kTextLine) ++last;
  return last;
}

// Prices of a "price below" position move to its last text line.
void TakePricesBelow(DocPrintJob& job, ShortStr& w, int i) {
  if (!documentPrintSettings().PriceBelow) return;
  const int type = documents::LineTypeOf(i);
  if (documents::IsPositionType(type)) {
    const int last = LastTextLineOf(i);
    // Without a text line below there is nowhere to move the prices, so they stay on the position
    // line.
    if (last == i) return;
    job.keptPrices = Cols(w, 60, 78);
    job.priceBelowLine = last;
    Blank(w, 60, 78);
  } else if (i == job.priceBelowLine) {
    documents::PutColumns(w, 60, job.keptPrices);
    // 0 is no document line, so the kept prices are put back once only.
    job.priceBelowLine = 0;
  }
}

// Cuts the line into the groups between which the form's gaps A to D are inserted. Without gaps
// both splits add up to the same 77 columns: 6+9+39+10+12+1 for extended positions, 6+9+43+8+10+1
// for the rest. A line that is not a position uses the second split even in the extended layout.
ShortStr Group(const DocPrintJob& job, const ShortStr& w, bool position, bool extended) {
  const ShortStr a = Blanks(job.Gap('A')), b = Blanks(job.Gap('B')), c = Blanks(job.Gap('C')),
                 d = Blanks(job.Gap('D'));
  if (position && extended)
    return Cols(w, 2, 7) + a + Cols(w, 8, 16) + b + Cols(w, 17, 55) + c + Cols(w, 56, 65) + d +
           Cols(w, 66, 77) + Cols(w, 78, 78);
  return Cols(w, 2, 7) + a + Cols(w, 8, 16) + b + Cols(w, 17, 59) + c + Cols(w, 60, 67) + d +
         Cols(w, 68, 77) + Cols(w, 78, 78);
}

// Full documents (a, b, g, k, r).
ShortStr ComposeFull(DocPrintJob& job, ShortStr w, int i, bool& grouped) {
  // The line is a copy, so the changes below affect the printout and not the document. Column n of
  // the line is w[n - 1], and column 1 holds the control character.
  PrintOptions& po = printOptions();
  const int type = documents::LineTypeOf(i);
  const bool extended = lineStore().ExtendedLayout;
  const char control = w[0];
  if (control == 'u') return Blanks(76);
  if (IsOneOf(type, {4, 5, 7, 8, 15, 16, 24, 34, 44}) && printJob().device != kDeviceScreen &&
      EuroFontInstalled())
    w[57] = ' ';
  if (control >= '1' && control <= '7') {
    // The digit is a bit mask that sets all three options at once: '5' is 1 + 4 and drops total
    // and quantity but brings the unit price back. The options live in the shared print options,
    // so they also apply to the lines after this one until another digit comes.
    const int bits = control - '0';
    po.WithoutTotal = bits & 1;
    po.WithoutUnitPrice = bits & 2;
    po.WithoutQuantity = bits & 4;
  }
  // In both marks the quote is removed and the other character stays, which is why the second one
  // erases at p + 1. The search begins behind the control column, and the resize keeps the fixed
  // column accesses below in range.
  for (const ShortStr& mark : {ShortStr("'\xAF"), ShortStr("\xAE'")}) {
    const std::size_t p = w.find(mark, 1);
    if (p != ShortStr::npos) w.erase(p + (mark[0] == '\'' ? 0 : 1), 1), w.resize(80, ' ');
  }
  if (documents::IsPositionType(type)) {
    const bool zeroTotal = documents::GetLineTotal(i) == 0;
    // Control 'q' drops quantity and unit price, 'p' the unit price alone, and 'r' drops all three
    // figures, but only when the line total is zero.
    const bool noQuantity = po.WithoutQuantity || control == 'q' || (control == 'r' && zeroTotal);
    const bool noUnitPrice =
        po.WithoutUnitPrice || control == 'p' || control == 'q' || (control == 'r' && zeroTotal);
    const bool noTotal = po.WithoutTotal || (control == 'r' && zeroTotal);
    // The extended layout has the quantity and the unit price in other columns than the normal
    // one, so the stretch to blank depends on it.
    if (noQuantity) extended ? Blank(w, 21, 30) : Blank(w, 9, 16);
    if (noUnitPrice) extended ? Blank(w, 56, 65) : Blank(w, 60, 67);
    if (noTotal) Blank(w, 68, 77);
    if (documents::IsAlternativePositionType(type) && !extended) {
      // The opening parenthesis goes to column 68 only if that is free, so a total that fills all
      // ten columns keeps its first digit. The closing one stands in column 78, behind the total.
      if (w[67] == ' ') w[67] = '(';
      w[77] = ')';
    }
  }
  // This has to follow the blanking and the parentheses, because it stores columns 60 to 78 as
  // they stand now. Prices that were suppressed above then stay suppressed on the last text line
  // too.
  TakePricesBelow(job, w, i);
  if (type == documents::kSurchargeLine) Blank(w, 2, 15);
  grouped = documents::IsPositionType(type) || IsOneOf(type, {4, 5, 7, 8});
  // Only positions and the line types 4, 5, 7 and 8 get the form's gaps; other lines go out as one
  // stretch.
  if (grouped) return Group(job, w, documents::IsPositionType(type), extended);
  return Cols(w, 2, 78);
}

// The service list and the delivery note (l).
ShortStr ComposeServiceList(DocPrintJob& job, ShortStr w, int i) {
  const int type = documents::LineTypeOf(i);
  const char control = w[0];
  if (control == 'u') return Blanks(76);
  TakePricesBelow(job, w, i);
  if (type == documents::kSurchargeLine) Blank(w, 2, 15);
  const bool below = PositionHeadLine() != 0 && i > PositionHeadLine();
  // A shortened line ends at column 59, before the unit price and total columns of the normal
  // layout. The dotted fields appended below take their place.
  const bool shortened =
      control == 't' || (below && IsOneOf(type, {4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 23, 24, 34, 44}));
  ShortStr text = shortened ? Cols(w, 2, 59) : Cols(w, 2, 78);
  // The quote may stand outside or inside the marks, so both spellings are tried.
  if (!documentPrintSettings().KeepMarkedText) {
    DotMarked(text, "'\xAF", "\xAE'");
    DotMarked(text, "\xAF'", "'\xAE");
  }
  // In the extended layout the unit price already starts at column 56. Columns 2 to 59 are 58
  // characters; cutting 4 leaves columns 2 to 55, and the two blanks bring the text to 56.
  if (lineStore().ExtendedLayout && documents::IsPositionType(type) && text.size() >= 4)
    text = text.substr(0, text.size() - 4) + "  ";
  // Each appended string is 18 characters long, so the dots for the total stand under each other
  // whether or not a unit price field precedes them. With control 'r' a normal position gets no
  // field at all.
  if (documents::IsNormalPositionType(type)) {
    if (control == 'p' || control == 'q')
      text += "           .......";
    else if (control != 'r')
      text += " .......   .......";
  } else if (documents::IsAlternativePositionType(type)) {
    text += " .......       NEP";
  } else if (IsOneOf(type, {4, 5, 7, 8, 24, 34, 44}) || control == 't') {
    text += "           .......";
  }
  return text;
}

// Appends the right-hand columns and keeps the running sums in the job, so each line must pass
// once and in document order. With workValues the sums hold money, otherwise minutes.
void AppendTimeColumns(DocPrintJob& job, ShortStr& text, int i, bool workValues) {
  const int type = documents::LineTypeOf(i);
  // The headings are 19 characters wide like the figures below them: 10 + 9 for values, and 10 + 4
  // + 1 + 3 + 1 for times with their "h" and "m".
  if (i == PositionHeadLine()) {
    text += workValues ? "      EP       GP  " : "     min/E  Gesamt ";
    return;
  }
  if (type == documents::kTitleHead) {
    job.titleTime = 0;
    return;
  }
  if (type == documents::kTitleSum || type == documents::kSumLine) {
    // The title sum is read before it is cleared for the next title. The total is not cleared
    // here, so a sum line shows everything added so far. Times are summed in minutes and shown in
    // decimal hours: 90 minutes print as 1.50.
    const Extended value = type == documents::kTitleSum ? job.titleTime : job.totalTime;
    if (type == documents::kTitleSum) job.titleTime = 0;
    text += workValues ? "       " + Str(value, 9, 2) : "Stunden:  " + Str(value / 60, 9, 2);
    return;
  }
  // An alternative position is counted, but adds nothing to the sums and gets no figures.
  if (documents::IsAlternativePositionType(type)) {
    ++job.positionCount;
    return;
  }
  if (!documents::IsNormalPositionType(type)) return;
  ++job.positionCount;
  // The record is loaded into the shared line store and r refers to it, so another read before the
  // last use of r would change its values.
  documents::ReadPositionRecord(documents::PositionIndexOfLine(i));
  const documents::PositionRecord& r = lineStore().CurrentPositionRecord;
  const Extended quantity = documents::GetLineQuantity(i);
  if (workValues) {
    const Extended ep = r.value(documents::kLabourEk);
    const Extended gp = foundation::MoneyProduct(ep, quantity);
    text += Str(ep, 10, 2) + Str(gp, 9, 2);
    job.titleTime += gp;
    job.totalTime += gp;
    return;
  }
  const Extended perUnit = r.value(documents::kTimeMinutes) * documents::settings().TimeFactor;
  const Extended minutes = quantity * perUnit;
  // The sums take the unrounded minutes, so rounding does not build up over many positions; only
  // the printed time is rounded. A quantity of 10 at 12.5 minutes adds 125 and prints 2h 5m.
  job.titleTime += minutes;
  job.totalTime += minutes;
  // Whole minutes first, so that 59.6 minutes are "1h  0m", never "0h 60m".
  const long long whole = static_cast<long long>(std::llround(static_cast<double>(minutes)));
  text += Str(perUnit, 10, 2) + Str(static_cast<Extended>(whole / 60), 4, 0) + "h" +
          Str(static_cast<Extended>(whole % 60), 3, 0) + "m";
}

// Time lists (w, z).
ShortStr ComposeTimeList(DocPrintJob& job, const ShortStr& w, int i) {
  const int type = documents::LineTypeOf(i);
  const char control = w[0];
  if (control == 'u') return Blanks(76);
  const bool below = PositionHeadLine() != 0 && i > PositionHeadLine();
  // The cut makes room for the time columns. In the normal layout columns 2 to 58 are 57
  // characters, and the 19 of the time columns bring the line to 76.
  const bool shortened = (below && type != 1 && type != 2) || i == PositionHeadLine();
  ShortStr text = shortened ? Cols(w, 2, lineStore().ExtendedLayout ? 56 : 58) : Cols(w, 2, 78);
  if (type == 7 || type == 8 || control == 't') text += "  ";
  AppendTimeColumns(job, text, i, job.printAs == 'w');
  return text;
}

// x moves on by the full column width whatever the length of the text, so the next group starts at
// its own place. A numeric group is set by its right end, any other by its left.
void PrintGroupAt(int& x, int width, const ShortStr& text, bool numeric, const ShortStr* attributes) {
  if (numeric) {
    AlignTextEndAt(x, width, text);
  } else {
    SetPrintColumn(x);
  }
  if (attributes)
    PrintAttributedText(text, *attributes);
  else
    PrintText(text);
  x += width;
}

// The column groups placed at their columns (the form's graphic-line flag).
void PrintPositionedLine(const DocPrintJob& job, const ShortStr& w, int i, const ShortStr* attributes) {
  const int type = documents::LineTypeOf(i);
  const bool extended = lineStore().ExtendedLayout;
  int x = job.Position(2417);
  // Numbers lose their leading blanks because their right end fixes them, texts their trailing
  // ones. Starting at x, columns 2 to 7 take 6, so the group from column 8 begins at x + 6 plus
  // gap A.
  auto group = [&](int a, int b, bool numeric, int gap) {
    const ShortStr text = Cols(w, a, b);
    const ShortStr attr = attributes ? ColumnText(*attributes, a, b) : ShortStr();
    PrintGroupAt(x, b - a + 1, numeric ? foundation::TrimLeading(text) : foundation::TrimTrailing(text),
                 numeric, attributes ? &attr : nullptr);
    x += gap;
  };
  if (IsOneOf(type, {4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 24, 34, 44}) || w[0] == 't') {
    group(2, 7, true, job.Gap('A'));
    group(8, 16, true, job.Gap('B'));
    if (extended) {
      group(17, 55, false, job.Gap('C'));
      group(56, 65, true, job.Gap('D'));
      group(66, 77, true, 0);
    } else {
      group(17, 59, false, job.Gap('C'));
      group(60, 67, true, job.Gap('D'));
      group(68, 77, true, 0);
    }
    group(78, 78, true, 0);
    return;
  }
  if (documents::IsPositionHeadType(type)) {
    // The 12 columns and the fixed gap of 3 put column 17 at x + 15, its distance from column 2 in
    // the document. The form's own gaps are not used for these lines.
    group(2, 13, true, 3);
    group(17, 59, false, 0);
    return;
  }
  // Text: pieces ending at each alignment mark stand where the document has them.
  std::size_t k = 1;
  while (k < 78 && (static_cast<unsigned char>(w[k]) < 33 || w[k] == '\xE7')) ++k;
  while (k < 78) {
    // The alignment mark itself is not printed. If text starts at index 5 and a mark stands at 30,
    // the first piece covers 5 to 29 and the next one starts at 31. A mark directly at k gives an
    // empty piece, which is skipped, and k still moves on.
    std::size_t end = w.find('\xE7', k);
    if (end == ShortStr::npos || end > 78) end = 78;
    const ShortStr piece = foundation::TrimTrailing(w.substr(k, end - k));
    if (!piece.empty()) {
      SetPrintColumn(job.Position(2417) + job.Gap('A') + job.Gap('B') + static_cast<int>(k));
      PrintText(piece);
    }
    k = end + 1;
  }
}

ShortStr LabourMaterialValue(Extended x) {
  return Str(x, 10, 2) + " " + foundation::config().currency.current3;
}

void PrintIndented(const DocPrintJob& job, const ShortStr& text) {
  PrintLine(Blanks(job.Position(2421)) + text);
}

void PrintCostingLines(DocPrintJob& job) {
  documents::ReadPositionRecord(documents::PositionIndexOfLine(job.positionLine));
  const documents::PositionRecord& r = lineStore().CurrentPositionRecord;
  using namespace documents;
  const Extended time = r.value(kTimeMinutes);
  const bool noTime = time == 0;
  // The time is in minutes, so 20.00 at 30 minutes gives 40.00 per hour. Without a time the
  // division is avoided, and ten blanks keep the second label in its column.
  auto perHour = [&](Extended v) { return noTime ? Blanks(10) : Str(v / (time * (1.0L / 60)), 10, 2); };
  PrintIndented(job,
                "Lohnf.EK: " + perHour(r.value(kLabourEk)) + "  Lohnf.VK: " + perHour(r.value(kLabourVk)));
  PrintIndented(job, "Zeit min: " + Str(time, 10, 2) + "  Lohn-VK : " + Str(r.value(kLabourVk), 10, 2));
  PrintIndented(job, "Mat-EK  : " + Str(r.value(kMaterialEk), 10, 2) +
                         "  Mat-VK  : " + Str(r.value(kMaterialVk), 10, 2));
  PrintIndented(job, "Ger\x84t-EK: " + Str(r.value(kEquipmentEk), 10, 2) +
                         "  Ger\x84t-VK: " + Str(r.value(kEquipmentVk), 10, 2));
  PrintIndented(job, "Fremd-EK: " + Str(r.value(kSubcontractEk), 10, 2) +
                         "  Fremd-VK: " + Str(r.value(kSubcontractVk), 10, 2));
  PrintLine("");
  // Five indented lines and the empty one. This number must follow any change to the lines above,
  // since extraRows stands for the rows they take on the page.
  job.extraRows += 6;
  // One selling value below its cost is enough for the warning; equal values do not cause it.
  if (r.value(kLabourVk) < r.value(kLabourEk) || r.value(kMaterialVk) < r.value(kMaterialEk) ||
      r.value(kEquipmentVk) < r.value(kEquipmentEk) || r.value(kSubcontractVk) < r.value(kSubcontractEk)) {
    PrintLine("Achtung: negative Aufschl\x84ge!");
    job.extraRows += 1;
  }
}

void PrintLabourMaterialLines(DocPrintJob& job) {
  using namespace documents;
  documents::ReadPositionRecord(PositionIndexOfLine(job.positionLine));
  const PositionRecord& r = lineStore().CurrentPositionRecord;
  const int type = LineTypeOf(job.positionLine);
  // Only normal positions go into the title and section sums; for other types the lines are
  // printed without being added.
  if (IsNormalPositionType(type)) {
    const Extended quantity = GetLineQuantity(job.positionLine);
    const Extended labour = foundation::MoneyProduct(foundation::RoundCents(r.value(kLabourVk)), quantity);
    // Each part is rounded to cents before the parts are added and multiplied: three parts of
    // 1.004 count as 3.00, not 3.01.
    const Extended material = foundation::MoneyProduct(foundation::RoundCents(r.value(kMaterialVk)) +
                                                           foundation::RoundCents(r.value(kSubcontractVk)) +
                                                           foundation::RoundCents(r.value(kEquipmentVk)),
                                                       quantity);
    job.titleLabour += labour;
    job.sectionLabour += labour;
    job.titleMaterial += material;
    job.sectionMaterial += material;
  }
  const bool dotted = job.printAs == 'l';
  ShortStr label1 = "Lohn    : ", label2 = "Material: ";
  ShortStr value1 = dotted ? ".........." : LabourMaterialValue(r.value(kLabourVk));
  ShortStr value2 =
      dotted ? ".........."
             : LabourMaterialValue(r.value(kMaterialVk) + r.value(kSubcontractVk) + r.value(kEquipmentVk));
  switch (job.printFlag) {
    case '2':
      label2.clear(), value2.clear();
      break;
    case '3':
      label1.clear(), value1.clear();
      break;
    case '4':
      value2 = "  bauseits";
      break;
    case '5':
      value1 = "  bauseits";
      break;
    case '6':
      label1 = "  Pauschal";
      label2.clear(), value1.clear(), value2.clear();
      break;
    case '7':
      label1 = "Lohn+Mat: ";
      value1 = LabourMaterialValue(r.UnitPrice());
      label2.clear(), value2.clear();
      break;
    default:
      break;
  }
  // A pair that the flag has cleared still prints its line, now empty. The block therefore takes
  // three rows for every flag, which the count at the end relies on.
  for (const auto& [label, value] : {std::pair{label1, value1}, std::pair{label2, value2}}) {
    if (GetFormGraphicFlag()) {
      SetPrintColumn(job.Position(2421));
      PrintText(label);
      AlignTextEndAt(job.Position(2421) + 14, static_cast<int>(value.size()), value);
      PrintLine(value);
    } else {
      PrintIndented(job, label + value);
    }
  }
  PrintLine("");
  job.extraRows += 3;
}

void PrintCopperLines(DocPrintJob& job) {
  // Without the hook weight and base are zero, and the block is printed with zeros.
  const auto [weight, base] = documentPrintHooks().copperOfPosition
                                  ? documentPrintHooks().copperOfPosition(job.positionLine)
                                  : std::pair<Extended, Extended>{0, 0};
  // The currency of the document, not a fixed "DM".
  const ShortStr currency = foundation::TrimTrailing(foundation::config().currency.current3);
  PrintIndented(job, "Cu-Gewicht: " + Str(weight, 10, 2) + " kg ");
  PrintIndented(job, "Cu-Basis  : " + Str(base, 10, 0) + " " + currency + "/100kg");
  // The base is a price per 100 kg, hence the factor 0.01: 5 kg at a base of 300 give 15.00.
  PrintIndented(job,
                "Cu-Anteil : " + Str(foundation::MoneyProduct(weight * base, 0.01L), 10, 2) + " " + currency);
  PrintLine("");
  job.extraRows += 4;
}

void PrintTimeGrid(DocPrintJob& job) {
  const ShortStr margin = LeftMargin(job);
  // The grid without barcodes takes three times two lines and an empty one, which makes 7 rows.
  if (!documentPrintSettings().TimeListBarcodes) {
    for (int k = 0; k < 3; ++k) {
      PrintLine(margin + "      I       I        I       I       I");
      PrintLine(margin + "------------------------------------------------");
    }
    PrintLine("");
    job.extraRows += 7;
    return;
  }
  PrintLine("");
  PrintLine("");
  PrintText(margin);
  PrintBarcodeFont(true);
  PrintText("*" + foundation::TrimBlanks(documents::GetPositionNumber(job.positionLine)) + "*");
  // The barcode font is switched off again so that the blanks and the label print in the normal
  // font.
  PrintBarcodeFont(false);
  PrintText(Blanks(10) + "Projekt: ");
  PrintBarcodeFont(true);
  PrintText("*" + job.projectOrNumber + "*");
  PrintBarcodeFont(false);
  // The first of these two calls ends the row built up by the PrintText calls, the second adds an
  // empty row. With the two at the top that makes 4.
  PrintLine("");
  PrintLine("");
  job.extraRows += 4;
}

}  // namespace

// Prints runs of equal attribute, and text beyond the end of the attributes counts as 0. With
// "abcd" and the attributes 1, 1, 0, "ab" prints bold and "cd" plain as one run.
void PrintAttributedText(const ShortStr& text, const ShortStr& attributes) {
  std::size_t k = 0;
  while (k < text.size()) {
    const int attribute = k < attributes.size() ? static_cast<unsigned char>(attributes[k]) : 0;
    std::size_t end = k + 1;
    while (end < text.size() &&
           (end < attributes.size() ? static_cast<unsigned char>(attributes[end]) : 0) == attribute)
      ++end;
    const ShortStr run = text.substr(k, end - k);
    if (attribute == 1) {
      PrintBold(true), PrintText(run), PrintBold(false);
    } else if (attribute == 2) {
      PrintUnderline(true), PrintText(run), PrintUnderline(false);
    } else if (attribute >= 3) {
      const auto font =
          documentPrintHooks().screenFont ? documentPrintHooks().screenFont(attribute) : std::nullopt;
      // The push happens even without a font, and the pop is told whether there was one, so the
      // two calls stay paired.
      PushPrintFont(font ? &*font : nullptr);
      PrintText(run);
      PopPrintFont(font.has_value());
    } else {
      PrintText(run);
    }
    k = end;
  }
}

void PrintDocumentLine(DocPrintJob& job, int i) {
  // The composing functions read fixed columns such as w[77], so they need the padded line.
  ShortStr w = documents::PadLine(documents::LineText(i));
  ShortStr text;
  bool grouped = false;
  if (Among(job.printAs, "abgkr"))
    text = ComposeFull(job, w, i, grouped);
  else if (job.printAs == 'l')
    text = ComposeServiceList(job, w, i);
  else
    text = ComposeTimeList(job, w, i);
  // Control 'v' makes this the job's last line; the line itself is still printed.
  if (w[0] == 'v') job.lastLine = i;
  const auto& attributes = lineStore().AttachedLineData[i];
  // The error state is taken before printing, so a position counts as output if the job was sound
  // when its line began. Whether it was placed is asked afterwards.
  const bool output = printJob().errorFlag == 0;
  if (GetFormGraphicFlag()) {
    PrintPositionedLine(job, w, i, attributes ? &*attributes : nullptr);
  } else {
    text = foundation::TrimTrailing(text);
    if (!attributes)
      PrintText(text);
    else
      PrintAttributedText(text, attributes->size() > 1 ? attributes->substr(1, text.size()) : ShortStr());
  }
  if (output && documents::IsPositionType(documents::LineTypeOf(i))) {
    ++job.positionsOutput;
    if (PrintLinePlaced()) ++job.positionsPlaced;
  }
}

void PrintPositionDetail(DocPrintJob& job) {
  // At most one block is printed. The kinds 'k' and 'z' go before the options, and the labour and
  // material split before the copper split. The blocks read job.positionLine, which must still be
  // that of the open position.
  PrintOptions& po = printOptions();
  if (job.printAs == 'k')
    PrintCostingLines(job);
  else if (job.printAs == 'z')
    PrintTimeGrid(job);
  else if (po.LabourMaterialSplit)
    PrintLabourMaterialLines(job);
  else if (po.CopperSplit)
    PrintCopperLines(job);
}

}  // namespace output
