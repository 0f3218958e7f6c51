#include "costing/documentcosting.h"

#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "costing/costingservices.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/masterlookup.h"
#include "documents/totals.h"
#include "foundation/helpers.h"
#include "foundation/startconfig.h"

namespace costing {

namespace {

using documents::lineStore;
using documents::PositionRecord;
using documents::PositionValue;
using foundation::Real48;

constexpr PositionValue kSalesParts[] = {documents::kLabourVk, documents::kMaterialVk,
                                         documents::kEquipmentVk, documents::kSubcontractVk};

PositionRecord& Record(int k) {
  return lineStore().positions[k];
}

bool ValidRecord(int k) {
  return k >= 1 && k < static_cast<int>(lineStore().positions.size());
}

// value x factor, exact, not rounded.
Real48 Scaled(Real48 value, const Decimal& factor) {
  return StoredValue((Decimal::Of(value) * factor).stored());
}

// value x factor, exact to the cent.
Real48 ScaledCents(Real48 value, const Decimal& factor) {
  return Real48(foundation::ProductCents(Decimal::Of(value), factor).stored());
}

// The unit price a line stands for: as its field shows it, or, when the
// field shows asterisks, the exact sum of the position's parts.
Decimal CurrentUnitPrice(int line, int k) {
  bool overflow = false;
  const Extended shown =
      documents::ReadUnitPrice(documents::LineText(line), lineStore().ExtendedLayout, overflow);
  return overflow ? SumOfSalesParts(k) : Decimal::OfStored(shown);
}

// The end of every walk: the sums recomputed, the cursor line read again.
void FinishWalk() {
  (void)documents::RecalculateAllSums();  // an overflow is told by its notice
  documents::ReadLine(documents::editor().CursorLine);
}

// The unlocked positions of firstLine..lastLine with every sales part and
// the unit price times f, each to the cent; the sums stay as they are.
void ScalePositionPricesUnguarded(int firstLine, int lastLine, const Decimal& f) {
  ForEachPositionLine([&](int line, int k) {
    if (line < firstLine || line > lastLine || IsLockedPosition(k)) return;
    const Decimal price = foundation::ProductCents(CurrentUnitPrice(line, k), f);
    for (PositionValue v : kSalesParts) Record(k).values[v] = ScaledCents(Record(k).values[v], f);
    WritePositionUnitPrice(line, price);
  });
}

// Suppresses the redraw after the sums while it lives.
class NoRedrawScope {
 public:
  NoRedrawScope() : saved_(documents::editor().NoRedraw) { documents::editor().NoRedraw = true; }
  ~NoRedrawScope() { documents::editor().NoRedraw = saved_; }
  NoRedrawScope(const NoRedrawScope&) = delete;
  NoRedrawScope& operator=(const NoRedrawScope&) = delete;

 private:
  bool saved_;
};

// What the end price aims at: the amounts of the VAT, surcharge and position
// lines, exactly.
Decimal EndPriceAmount() {
  const auto& s = lineStore();
  Decimal amount = 0;
  for (int line = 1; line <= s.LineCapacity; ++line) {
    const int type = s.LineType[line];
    if (type == documents::kVatLine || documents::CountsInRunningTotal(type))
      amount += documents::LineAmount(line);
  }
  return amount;
}

// An amount as the notices show it: to the cent, with a decimal comma.
ShortStr AmountText(const Decimal& amount) {
  std::string text = foundation::CentsOf(amount).text();
  for (char& c : text)
    if (c == '.') c = ',';
  return text + " " + documents::NationalCurrencyText();
}

// The end price's five passes judged as one command: a pass may take a
// position beyond its column on the way, the guard judges what the last one
// leaves. False when it put the document back.
bool EndPricePasses(Extended target) {
  const auto& s = lineStore();
  PriceOverflowGuard guard;
  const Extended vatDivisor = foundation::config().vatRate.value() * 0.01L + 1.0L;
  for (int pass = 0; pass < 5; ++pass) {
    Extended sum = 0;
    Extended surcharges = 0;
    bool vat = false;
    for (int line = 1; line <= s.LineCapacity; ++line) {
      const int type = s.LineType[line];
      if (type != documents::kVatLine && !documents::CountsInRunningTotal(type)) continue;
      // A total beyond its column counts at its exact value.
      const Extended amount = documents::LineAmount(line).stored();
      sum += amount;
      if (type == documents::kSurchargeLine) surcharges += amount;
      vat = vat || type == documents::kVatLine;
    }
    sum -= surcharges;
    Extended net = target - surcharges;
    if (vat) {
      net /= vatDivisor;
      sum /= vatDivisor;
    }
    ScalePositionPricesUnguarded(1, s.LineCapacity,
                                 Decimal::OfStored((sum != 0 ? (net - sum) / sum : 0) + 1.0L));
    // The sum, VAT and surcharge lines the next pass reads.
    if (pass < 4) (void)documents::RecalculateAllSumsOnTheWay();  // the last pass judges what it leaves
  }
  if (!guard.Accept()) return false;
  FinishWalk();
  return true;
}

}  // namespace

void ForEachPositionLine(const std::function<void(int line, int k)>& visit) {
  const auto& s = lineStore();
  const int records = static_cast<int>(s.positions.size()) - 1;
  int k = 0;
  documents::MasterReadWalk walk;
  for (int line = 1; line <= s.LineCapacity && k < records; ++line) {
    if (!documents::IsPositionType(s.LineType[line])) continue;
    if (k > 0) walk.BetweenPositions();
    visit(line, ++k);
  }
}

bool IsLockedPosition(int k) {
  return !ValidRecord(k) || Record(k).lock != 0;
}

Decimal SumOfSalesParts(int k) {
  return SalesPartsOf(Record(k));
}

void WritePositionUnitPrice(int line, const Decimal& exact) {
  documents::SetLineUnitPrice(line, exact);
  documents::RecalcPositionTotal(line);
}

PriceOverflowGuard::PriceOverflowGuard() : records_(lineStore().positions) {
  ForEachPositionLine([this](int line, int k) { lines_.push_back({line, k, documents::LineText(line)}); });
}

bool PriceOverflowGuard::NewValueBeyondColumn(const KeptLine& kept) const {
  const std::string_view text = documents::LineTextView(kept.line);
  auto asterisk = [&text](int column) {
    return static_cast<int>(text.size()) >= column && text[column - 1] == '*';
  };
  const bool priceOverflow = asterisk(documents::kUnitPriceOverflowColumn);
  if (!priceOverflow && !asterisk(documents::kTotalOverflowColumn)) return false;
  if (text != kept.text) return true;
  // Asterisks hide the price a record's parts give: the same text may
  // stand for a new one.
  return priceOverflow && !(SalesPartsOf(std::as_const(records_)[kept.k]) == SumOfSalesParts(kept.k));
}

bool PriceOverflowGuard::Accept() {
  // Percent positions follow the positions they refer to when the sums are
  // recomputed: priced here first, so that one the change pushes beyond its
  // column refuses the change as well.
  if (lineStore().PositionRecalcFlag)
    ForEachPositionLine([](int line, int k) {
      if (Record(k).kind == documents::kPercentPosition) documents::RecalcPercentPosition(line);
    });
  bool fits = true;
  for (const KeptLine& kept : lines_)
    if (NewValueBeyondColumn(kept)) fits = false;
  if (fits) return true;
  lineStore().positions = std::move(records_);
  for (const KeptLine& kept : lines_) documents::StoreLineText(kept.line, kept.text);
  lineStore().AmountOverflow = true;  // the sums show the notice, once
  FinishWalk();
  return false;
}

Extended NumberOfText(const ShortStr& text) {
  return foundation::TextToReal(foundation::CommaToDot(text));
}

Decimal DecimalOfText(const ShortStr& text) {
  const ShortStr typed = foundation::TrimBlanks(foundation::CommaToDot(text));
  if (const auto exact = Decimal::Parse(typed)) return *exact;
  return Decimal::OfStored(NumberOfText(text));
}

Decimal PercentFactor(const Decimal& percent) {
  return Decimal(1) + percent * Decimal::FromUnits(1, 2);
}

bool ScalePositionPricesBy(int firstLine, int lastLine, const Decimal& f) {
  PriceOverflowGuard guard;
  ScalePositionPricesUnguarded(firstLine, lastLine, f);
  if (!guard.Accept()) return false;
  FinishWalk();
  return true;
}

bool ScalePositionPrices(int firstLine, int lastLine, Extended p) {
  return ScalePositionPricesBy(firstLine, lastLine, Decimal::OfStored(p + 1.0L));
}

namespace {

void WriteDocumentPrices() {
  ForEachPositionLine([](int line, int k) {
    if (!IsLockedPosition(k)) WritePositionUnitPrice(line, SumOfSalesParts(k));
  });
}

}  // namespace

void RecalculateDocumentPrices() {
  WriteDocumentPrices();
  FinishWalk();
}

bool RecalculateDocumentPricesOrPutBack(PriceOverflowGuard& guard) {
  WriteDocumentPrices();
  if (!guard.Accept()) return false;
  FinishWalk();
  return true;
}

bool RecalculateDocumentPricesOrRefuse() {
  PriceOverflowGuard guard;
  return RecalculateDocumentPricesOrPutBack(guard);
}

void CostDocumentByPercent() {
  TextEntryParams params;
  const auto& dialog = costingServices().dialogs.percentCosting;
  if (!dialog || !dialog(params)) return;
  // Put back by the guard where it fails; the sums tell.
  (void)ScalePositionPricesBy(1, lineStore().LineCapacity, PercentFactor(DecimalOfText(params.text)));
}

void CostByTitle() {
  TitleCostingParams params;
  const auto& dialog = costingServices().dialogs.titleCosting;
  if (!dialog || !dialog(params)) return;
  const Decimal f = PercentFactor(DecimalOfText(params.percent));
  const Extended title = NumberOfText(params.title);
  if (!(title >= 0.5L) || title > 1e6L) return;
  const long n = std::lround(title);
  const auto& s = lineStore();
  long heads = 0;
  int head = 0;
  for (int line = 1; line <= s.LineCapacity && head == 0; ++line)
    if (s.LineType[line] == documents::kTitleHead && ++heads == n) head = line;
  if (head == 0) return;
  int end = s.LineCapacity;
  for (int line = head + 1; line <= s.LineCapacity; ++line) {
    if (s.LineType[line] == documents::kTitleSum) {
      end = line;
      break;
    }
  }
  (void)ScalePositionPricesBy(head, end, f);  // put back by the guard; the sums tell
}

void CostByLabourShare() {
  LabourCostingParams params;
  const auto& dialog = costingServices().dialogs.labourCosting;
  if (!dialog || !dialog(params)) return;
  const Decimal fEk = Decimal(100) + Decimal::OfStored(params.ekPercent);
  const Decimal fVk = Decimal(100) + Decimal::OfStored(params.vkPercent);
  PriceOverflowGuard guard;
  const auto& s = lineStore();
  for (int k = 1; k <= s.PositionCapacity; ++k) {
    if (IsLockedPosition(k)) continue;
    auto& values = Record(k).values;
    const Decimal time = Decimal::Of(values[documents::kTimeMinutes]);
    auto set = [&](PositionValue v, const Decimal& cents) { values[v] = Real48(cents.stored()); };
    using foundation::RoundedCents;
    if (params.ekPercentOn)
      set(documents::kLabourEk, RoundedCents({Decimal::Of(values[documents::kLabourEk]), fEk}, {100}));
    if (params.ekAbsoluteOn)
      set(documents::kLabourEk, RoundedCents({time, Decimal::OfStored(params.ekRate)}, {60}));
    if (params.vkPercentOn)
      set(documents::kLabourVk, RoundedCents({Decimal::Of(values[documents::kLabourVk]), fVk}, {100}));
    if (params.vkAbsoluteOn)
      set(documents::kLabourVk, RoundedCents({time, Decimal::OfStored(params.vkRate)}, {60}));
  }
  (void)RecalculateDocumentPricesOrPutBack(guard);  // put back by the guard; the sums tell
}

void CostMaterialEquipmentSubcontract() {
  MaterialCostingParams params;
  const auto& dialog = costingServices().dialogs.materialCosting;
  if (!dialog || !dialog(params)) return;
  const Decimal f = PercentFactor(Decimal::OfStored(params.percent));
  const bool filter = !params.fromArticle.empty() || !params.toArticle.empty();
  int first = 1;
  int last = lineStore().PositionCapacity;
  if (params.positionRange) {
    first = documents::FindPositionByNumber(params.fromPosition).positionIndex;
    last = documents::FindPositionByNumber(params.toPosition).positionIndex;
    if (first == 0 || last == 0) {
      foundation::ShowNotice("Positions-Nummer nicht gefunden");
      return;
    }
  }
  PositionValue ek = documents::kMaterialEk;
  PositionValue vk = documents::kMaterialVk;
  if (params.kind == CostKind::Equipment) {
    ek = documents::kEquipmentEk;
    vk = documents::kEquipmentVk;
  } else if (params.kind == CostKind::Subcontract) {
    ek = documents::kSubcontractEk;
    vk = documents::kSubcontractVk;
  }
  PriceOverflowGuard guard;
  for (int k = first; k <= last; ++k) {
    if (IsLockedPosition(k)) continue;
    PositionRecord& r = Record(k);
    const ShortStr number = r.number.str();
    if (filter &&
        (number < params.fromArticle || number.substr(0, params.toArticle.size()) > params.toArticle))
      continue;
    switch (params.change) {
      case CostChange::ChangeEk:
        r.values[ek] = Scaled(r.values[ek], f);
        break;
      case CostChange::SetMarkup:
        r.values[vk] = Scaled(r.values[ek], f);
        break;
      case CostChange::ChangeVk:
        r.values[vk] = Scaled(r.values[vk], f);
        break;
    }
  }
  (void)RecalculateDocumentPricesOrPutBack(guard);  // put back by the guard; the sums tell
}

void CostToEndPrice() {
  TextEntryParams params;
  const auto& dialog = costingServices().dialogs.endPrice;
  if (!dialog || !dialog(params)) return;
  const Extended target = NumberOfText(params.text);
  if (target == 0) return;
  auto& ed = documents::editor();
  bool costed = false;
  {
    NoRedrawScope noRedraw;
    costed = EndPricePasses(target);
  }
  documents::documentView().ShowLinesFrom(std::max(1, ed.CursorLine - ed.CursorRow + 1), false);
  // The five passes leave what they do not reach, which a percentage
  // surcharge can make much: the user learns it rather than trusting it.
  if (!costed) return;
  const Decimal wanted = DecimalOfText(params.text);
  const Decimal reached = EndPriceAmount();
  const Decimal cent = Decimal::FromUnits(1, 2);
  if ((reached - wanted - cent).sign() > 0 || (reached - wanted + cent).sign() < 0)
    foundation::ShowNotice("Der Endpreis wurde nicht erreicht: Summe " + AmountText(reached) + " statt " +
                           AmountText(wanted) + ".");
}

void RoundUnitPrices() {
  RoundingParams params;
  const auto& dialog = costingServices().dialogs.rounding;
  if (!dialog || !dialog(params)) return;
  // Halves to even, in extended precision, as the rounding always did.
  auto roundTo = [](Extended u, int scale) {
    const Extended shifted = scale == 1 ? u * 10 : scale == 0 ? u : u * 0.1L;
    const Extended n = std::nearbyint(shifted);
    if (!std::isfinite(n) || std::fabs(n) >= 1e17L) return u;
    return Decimal::FromUnits(static_cast<Decimal::Units>(n) * (scale == -1 ? 10 : 1), scale == 1 ? 1 : 0)
        .stored();
  };
  PriceOverflowGuard guard;
  ForEachPositionLine([&](int line, int) {
    bool overflow = false;
    Extended u = documents::ReadUnitPrice(documents::LineText(line), lineStore().ExtendedLayout, overflow);
    // A price beyond its column stays beyond it when rounded: it stays as it is.
    if (overflow) return;
    if (u >= params.tenthsFrom) u = roundTo(u, 1);
    if (u >= params.wholeFrom) u = roundTo(u, 0);
    if (u >= params.tensFrom) u = roundTo(u, -1);
    WritePositionUnitPrice(line, Decimal::OfStored(u));
  });
  if (guard.Accept()) FinishWalk();
}

void RoundAllPriceParts() {
  PriceOverflowGuard guard;
  ForEachPositionLine([](int line, int k) {
    if (IsLockedPosition(k)) return;
    for (PositionValue v : kSalesParts)
      Record(k).values[v] = Real48(foundation::CentsOf(Decimal::Of(Record(k).values[v])).stored());
    WritePositionUnitPrice(line, SumOfSalesParts(k));
  });
  if (guard.Accept()) FinishWalk();
}

}  // namespace costing
