/*
 * Prints the contribution-margin report of the open document. PrintContributionMargin reads the
 * fixed-cost rate, starts the list job, prints a row for each normal position while adding up
 * MarginTotals, and ends with PrintTotals. The page number and the rate lie in one shared state
 * that the page head reads too, so both are set before the first head. Costs per hour meet times
 * in minutes, so such amounts are carried as 60 times their value and divided once at the end,
 * which rounds them a single time.
 */
#include "costing/marginreport.h"

#include <optional>

#include "documents/documentview.h"
#include "documents/headerreaders.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "foundation/helpers.h"
#include "foundation/money.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "output/printengine.h"
#include "platform/io/file.h"

namespace costing {

namespace {

using foundation::Decimal;
using foundation::Extended;
using foundation::RealToStr;
using foundation::ShortStr;

constexpr int kHeadLines = 14;

struct MarginReportState {
  // Counted up by the head before it prints, so 0 here makes the first page number 1.
  int page = 0;
  Extended fixedCostRate = 0;
};
MarginReportState& reportState() {
  static MarginReportState state;
  return state;
}

// The second number of the overhead file; none when it cannot be read.
std::optional<Extended> ReadFixedCostRate() {
  const auto& cfg = foundation::config();
  const plat::WholeFile file =
      plat::ReadWholeFile(cfg.pathTable[foundation::kMasterDataDirectory] + cfg.names.fixedCostFile, 1 << 16);
  if (!file.ok()) return std::nullopt;
  // Starts with one empty line, so that lines.back() is valid from the first byte and for an empty
  // file.
  std::vector<ShortStr> lines(1);
  for (uint8_t c : file.bytes) {
    // Dropping the carriage return lets both kinds of line end read the same; characters past the
    // 255th of a line are ignored.
    if (c == '\n')
      lines.emplace_back();
    else if (c != '\r' && lines.back().size() < 255)
      lines.back().push_back(static_cast<char>(c));
  }
  // A file without a second line gives the rate 0 and the report is still printed; only an
  // unreadable file stops it.
  return lines.size() > 1 ? foundation::TextToReal(foundation::TrimBlanks(lines[1])) : 0;
}

ShortStr Value(Extended x) {
  return RealToStr(x, 10, 2);
}

// A money amount: the cents of its exact value.
ShortStr Value(const Decimal& x) {
  return Value(foundation::CentsOf(x).stored());
}

// A number column of a position's line, right-aligned in its width; a
// number that fills the width, or runs beyond it, gets a blank before it,
// so that two columns never run together.
ShortStr Column(const ShortStr& number) {
  // "   1234.50" stays as it is, while "1234567.89" fills all ten places and becomes "
  // 1234567.89", which pushes the rest of the row one place to the right.
  return !number.empty() && number.front() != ' ' ? " " + number : number;
}
ShortStr Column(const Decimal& x) {
  return Column(Value(x));
}

void Condensed(const ShortStr& text) {
  output::PrintCondensed(true);
  output::PrintText(text);
  // Switched off before the line is ended, so the next line starts in the normal type.
  output::PrintCondensed(false);
  output::PrintLine("");
}

bool LabourOption() {
  return foundation::config().options.fixedLabourCosts;
}

Decimal Of(Extended x) {
  return Decimal::OfStored(x);
}

// x / divisor, to the cent.
Decimal Quotient(const Decimal& x, const Decimal& divisor) {
  return foundation::RoundedCents({x}, {divisor});
}

// 60 times the contribution margin of a sales value less material and
// subcontract, exactly: value, labour EK and minutes as the decimals they
// stand for. The margin and the margin per hour each divide it once.
Decimal Margin60(const Decimal& value, const Decimal& labourEk, const Decimal& minutes) {
  const auto& rates = foundation::config().labourRates;
  const Decimal sixty = Decimal(60);
  // Without the labour option labour is left out, and the margin is the value passed in.
  if (!LabourOption()) return sixty * value;
  // The variant takes off the labour cost and gives back the time at rate1 less the fixed-cost
  // rate. With value 100, labour 40, 30 minutes and rates 50 and 20 this is 60 x 60 + 30 x 30 =
  // 4500, a margin of 75.
  if (marginReportSettings().fixedCostVariant)
    return sixty * (value - labourEk) +
           minutes * (Decimal::Of(rates.rate1) - Decimal::Of(rates.fixedCostRate));
  // The same figures without the variant: 60 x 100 - 30 x 20 = 5400, a margin of 90. The labour
  // cost plays no part here.
  return sixty * value - minutes * Decimal::Of(rates.fixedCostRate);
}

// The margin itself, to the cent.
Decimal MarginOf(const Decimal& margin60) {
  return Quotient(margin60, Decimal(60));
}

// The unrounded margin x 60 / minutes, to the cent.
Decimal PerHour(const Decimal& margin60, const Decimal& minutes) {
  // The factor 60 cancels against the minutes: 4500 / 30 = 150, the same as 75 for half an hour.
  // Minutes of 0 would divide by zero, so both callers test the time first.
  return foundation::RoundedCents({margin60}, {minutes});
}

// The sums of the positions; Zeit stays the real the report adds up.
struct MarginTotals {
  // The time is summed twice: as a real for the printed hours and the percentages, and exactly in
  // minutes for the money amounts.
  Extended time = 0;
  Decimal minutes;
  Decimal sales, materialEk, materialVk, equipmentEk, equipmentVk, subcontractEk, subcontractVk;
  Decimal labourEk, labourVk;
};

void PrintTotals(const MarginTotals& t) {
  const auto pair = [](const char* ek, const Decimal& a, const char* vk, const Decimal& b) {
    output::PrintLine(ShortStr(ek) + Value(a) + vk + Value(b));
  };
  const Decimal sixty = Decimal(60);
  const Decimal rate = Of(reportState().fixedCostRate);
  // EK Lohn var = EK Lohn - minutes / 60 x the fixed-cost rate, kept as 60
  // times itself until it is rounded.
  const Decimal labourEkVar60 = sixty * t.labourEk - t.minutes * rate;
  const Decimal partsEk = t.materialEk + t.equipmentEk + t.subcontractEk;
  // With parts of 200, labour of 100, 120 minutes and a rate of 20, labourEkVar60 is 6000 - 2400 =
  // 3600 and ekSum60 is 12000 + 3600 = 15600, printed as 260.
  const Decimal ekSum60 = sixty * partsEk + labourEkVar60;
  const Decimal vkSum = t.materialVk + t.equipmentVk + t.subcontractVk + t.labourVk;
  output::PrintLine("");
  pair("     EK Material: ", t.materialEk, "   VK Material: ", t.materialVk);
  pair("     EK Ger\x84te  : ", t.equipmentEk, "   VK Ger\x84te  : ", t.equipmentVk);
  pair("     EK Fremd   : ", t.subcontractEk, "   VK Fremd   : ", t.subcontractVk);
  pair("     EK Lohn var: ", Quotient(labourEkVar60, sixty), "   VK Lohn    : ", t.labourVk);
  output::PrintLine("     EK Lohn    : " + Value(t.labourEk));
  pair("     EK Summe   : ", Quotient(ekSum60, sixty), "   VK Summe   : ", vkSum);
  output::PrintLine("");
  const Extended hours = t.time / 60;
  output::PrintLine("     Gesamtzeit: " + Value(hours) + " Std.");
  // The lines below divide by the sales, so a document without sales ends its report here.
  if (t.sales.sign() == 0) return;
  const Extended vk = t.sales.stored();
  const Extended ekSum = foundation::RoundedCents({ekSum60}, {sixty}).stored();
  const Extended fixed = hours * reportState().fixedCostRate;
  // Adds back what labourEkVar60 took off, so this is 60 times the parts plus the full labour
  // cost: 15600 + 2400 = 18000, or 300 in the example above.
  const Decimal withFixed60 = ekSum60 + t.minutes * rate;
  const ShortStr& currency = foundation::config().currency.current2;
  output::PrintLine("");
  // The percentage is the part of the sales left above this price: with sales of 400 and a floor
  // of 260 it is 35, and 25 once the fixed costs of 40 are covered too.
  output::PrintLine("     Preisuntergrenze             : " + Value(Quotient(ekSum60, sixty)) +
                    Value((vk - ekSum) / vk * 100) + " % Spanne zum VK");
  output::PrintLine("     mit Deckung Fixkosten        : " + Value(Quotient(withFixed60, sixty)) +
                    Value((vk - ekSum - fixed) / vk * 100) + " % Spanne zum VK");
  output::PrintLine("     Gewinn                       : " +
                    Value(Quotient(sixty * t.sales - withFixed60, sixty)));
  // Worked out from the totals rather than from the rounded margins of the rows, so it can differ
  // by cents from the sum of the printed column. Equipment costs are not taken off, as in the
  // rows.
  const Decimal db60 = Margin60(t.sales - t.materialEk - t.subcontractEk, t.labourEk, t.minutes);
  ShortStr line = "     Deckungsbeitrag              : " + Value(MarginOf(db60));
  if (hours != 0) line += Value(PerHour(db60, t.minutes)) + " DB/Std (" + currency + "/Std)";
  output::PrintLine(line);
  output::PrintLine("     Gesamt VK                    : " + Value(t.sales));
}

}  // namespace

MarginReportSettings& marginReportSettings() {
  static MarginReportSettings settings;
  return settings;
}

// Called for the first page and again at each page break, so it takes what it prints from the
// shared state and the document.
void PrintContributionMarginHead() {
  MarginReportState& s = reportState();
  ++s.page;
  const ShortStr& currency = foundation::config().currency.current2;
  output::PrintLine("");
  output::PrintText("     ");
  output::PrintWide(true);
  output::PrintText("Deckungsbeitragsrechnung");
  output::PrintWide(false);
  output::PrintLine("  Seite: " + foundation::IntToShortStr(s.page));
  output::PrintLine("");
  output::PrintLine(ShortStr(35, ' ') + "zu Nr: " + foundation::TrimBlanks(documents::GetDocumentNumber()) +
                    "  Datum: " + foundation::DateToMaskStr("dd.mm.yyyy", foundation::GetToday()));
  output::PrintLine("");
  // Without a subject field the line is printed blank, which keeps the head at the same height.
  const int subjectLine = documents::headerFields()[documents::kSubjectField].line;
  output::PrintLine("     " + (subjectLine > 0
                                   ? foundation::CopyRange(documents::LineText(subjectLine), 8, 78)
                                   : ShortStr()));
  output::PrintLine("     Fixkostensatz (" + currency + "/Std): " + Value(s.fixedCostRate));
  if (LabourOption())
    output::PrintLine("     Lohngebundene (" + currency +
                      "/Std): " + Value(foundation::config().labourRates.fixedCostRate.value()));
  output::PrintLine("");
  // The printed formula names the branch that Margin60 takes and tests the same option and
  // variant; a change to one needs the other.
  if (LabourOption())
    output::PrintLine(marginReportSettings().fixedCostVariant
                          ? "     DB = VK - EK Mat - EK Fremd - (EK Lohn - Zeit*Fixkosten)"
                          : "     DB = VK - EK Mat - EK Fremd - Zeit*Lohngebundene");
  Condensed("Position " + ShortStr(48, ' ') + "Menge");
  Condensed("  Leistung                                    Zeit    EK-M+F     VK-ges.    DB    DB/Std.");
}

void PrintContributionMargin() {
  // Read before the job is started, so that a missing rate leaves no print job behind.
  const auto rate = ReadFixedCostRate();
  if (!rate) return;
  MarginReportState& s = reportState();
  // The state outlives a run; without the reset the page count would go on from the last report.
  s = MarginReportState{};
  s.fixedCostRate = *rate;
  if (!output::BeginListPrint()) {
    // The job is ended even though the list did not start.
    output::EndPrintJob();
    return;
  }
  PrintContributionMarginHead();
  auto& store = documents::lineStore();
  MarginTotals t;
  ShortStr head;
  for (int line = 1; line <= store.LineCapacity; ++line) {
    const int type = documents::LineTypeOf(line);
    // Kept for the positions that follow: in the extended layout the row shows this head line, and
    // the position's own line is printed below it.
    if (type == documents::kPositionHead) head = documents::LineText(line);
    if (!documents::IsNormalPositionType(type)) continue;
    const documents::PositionRecord& p = store.positions[documents::PositionIndexOfLine(line)];
    const Extended q = documents::GetLineQuantity(line);
    const Decimal quantity = Of(q);
    // Material, equipment and subcontract are rounded to cents per position, so the totals match
    // the sum of the rounded amounts. Labour and minutes use `exact` below and are rounded when
    // they are printed or divided.
    const auto cents = [&](documents::PositionValue v) {
      return foundation::ProductCents(quantity, Decimal::Of(p.values[v]));
    };
    const auto exact = [&](documents::PositionValue v) { return quantity * Decimal::Of(p.values[v]); };
    const Extended time = q * p.value(documents::kTimeMinutes);
    const Decimal minutes = exact(documents::kTimeMinutes);
    const Decimal matEk = cents(documents::kMaterialEk), subEk = cents(documents::kSubcontractEk);
    const Decimal labourEk = exact(documents::kLabourEk);
    const Decimal sales = Of(documents::GetLineTotal(line));
    t.time += time;
    t.minutes += minutes;
    t.sales += sales;
    t.materialEk += matEk;
    t.materialVk += cents(documents::kMaterialVk);
    t.equipmentEk += cents(documents::kEquipmentEk);
    t.equipmentVk += cents(documents::kEquipmentVk);
    t.subcontractEk += subEk;
    t.subcontractVk += cents(documents::kSubcontractVk);
    t.labourEk += labourEk;
    t.labourVk += exact(documents::kLabourVk);
    const Decimal db60 = Margin60(sales - matEk - subEk, labourEk, minutes);
    const ShortStr source = store.ExtendedLayout ? head : documents::LineText(line);
    // Columns 3 to 59 are 57 characters; padding to that width keeps the number columns in line
    // when the text is shorter.
    ShortStr text = foundation::PadRightBlanks(foundation::CopyRange(source, 3, 59), 57) +
                    Column(RealToStr(time, 9, 2)) + Column(matEk + subEk) + Column(sales) +
                    Column(MarginOf(db60));
    // Being the last column, it can be left out for a position without time and shifts nothing.
    if (time != 0) text += Column(PerHour(db60, minutes));
    // Asked before the row is printed and for both lines of the extended layout, so that a page
    // break does not part them.
    if (output::EnsurePrintLines(store.ExtendedLayout ? 2 : 1)) PrintContributionMarginHead();
    Condensed(text);
    if (store.ExtendedLayout) Condensed(foundation::CopyRange(documents::LineText(line), 3, 50));
  }
  if (output::EnsurePrintLines(kHeadLines)) PrintContributionMarginHead();
  PrintTotals(t);
  output::EndPrintJob();
  documents::ReadLine(documents::editor().CursorLine);
}

}  // namespace costing
