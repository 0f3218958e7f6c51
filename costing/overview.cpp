/*
 * Adds up the costing totals of the open document, shows or prints them, and carries edits of the
 * shown figures back into the positions. The shared costing state holds the totals together with
 * the range of positions and lines they cover. Totals come first, since the mark-ups and the split
 * into hours and minutes are derived from them. An edit is turned into a factor or relative change
 * against the current total, applied to the positions of the range, and followed by a full
 * recomputation, so the figures shown are those the document really reached.
 */
#include "costing/overview.h"

#include <cmath>

#include "costing/costingservices.h"
#include "costing/documentcosting.h"
#include "costing/materialtable.h"
#include "documents/addressblock.h"
#include "documents/cursormoves.h"
#include "documents/docsettings.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/headerreaders.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/masterlookup.h"
#include "foundation/helpers.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"

namespace costing {

namespace {

using documents::lineStore;
using foundation::Decimal;

Decimal Of(Real48 x) {
  return Decimal::Of(x);
}
// Sums are kept as Decimal while they are added up and become Real48 only here, so the conversion
// happens once per total and not once per position.
Real48 Store(const Decimal& d) {
  return Real48(d.stored());
}

// (vk - ek) / ek x 100, 0 without EK.
Real48 Markup(Real48 ek, Real48 vk) {
  if (ek.value() == 0) return Real48();
  // An EK of 80 and a VK of 100 give 25. WithMarkup is the way back.
  return StoredValue((vk.value() - ek.value()) / ek.value() * 100);
}

ShortStr Fixed(Extended x, int width, int decimals) {
  return documents::FormatFixed(x, width, decimals);
}

// Restores the metal mode an overview switched off.
class MetalModeGuard {
 public:
  // The mode is read at construction, so the guard has to exist before the mode is changed; the
  // destructor then restores it on every way out.
  MetalModeGuard() : saved_(foundation::config().options.metalMode) {}
  ~MetalModeGuard() { foundation::config().options.metalMode = saved_; }
  MetalModeGuard(const MetalModeGuard&) = delete;
  MetalModeGuard& operator=(const MetalModeGuard&) = delete;

 private:
  int saved_;
};

// Prints the costing state as it stands and computes nothing, so totals, mark-ups and hours must
// be up to date before the call.
void PrintOverview() {
  const CostingState& st = costingState();
  const CostingTotals& t = st.totals;
  const CostingMarkups& m = st.markups;
  if (!BeginListPrint("")) return;
  for (int i = 0; i < 11; ++i) PrintLine("");
  const auto& address = documents::documentAddress().current;
  // The 47 characters include the 7 blanks of the margin, which leaves 40 for the address line.
  auto addressLine = [&](int n) { PrintLine(("       " + address[n]).substr(0, 47)); };
  for (int n = 1; n <= 4; ++n) addressLine(n);
  PrintLine("");
  addressLine(5);
  for (int i = 0; i < 3; ++i) PrintLine("");
  PrintWide(true);
  // The literal is split after the escape because "be" are hexadecimal digits too and would be
  // read as part of the character code.
  PrintLine(
      "       Kalkulations\x81"
      "bersicht");
  PrintWide(false);
  PrintLine("");
  PrintLine("       zu Nr.: " + documents::GetDocumentNumber() +
            "   Datum: " + foundation::config().todayShort);
  PrintLine("");
  PrintLine("");
  const struct {
    const char* ek;
    const char* vk;
    Real48 ekValue, markup, vkValue;
  } blocks[] = {
      {"       Lohn     EK: ", "     Lohn     VK : ", t.labourEk, m.labour, t.labourVk},
      {"       Material EK :", "     Material VK : ", t.materialEk, m.material, t.materialVk},
      {"       Ger\x84te   EK :", "     Ger\x84te   VK : ", t.equipmentEk, m.equipment, t.equipmentVk},
      {"       Fremd    EK :", "     Fremd    VK : ", t.subcontractEk, m.subcontract, t.subcontractVk},
      {"       Gesamt   EK :", "     Gesamt   VK : ", t.totalEk, m.total, t.totalVk},
  };
  bool first = true;
  for (const auto& b : blocks) {
    if (!first) PrintLine("       " + ShortStr(68, '-'));
    first = false;
    PrintLine(ShortStr(b.ek) + Fixed(b.ekValue, 10, 2) + "    Auf %: " + Fixed(b.markup, 6, 2) + b.vk +
              Fixed(b.vkValue, 10, 2));
  }
  for (int i = 0; i < 3; ++i) PrintLine("");
  PrintLine("       Zeit: " + Fixed(st.hours, 5, 0) + " Stunden " + Fixed(st.minutes, 6, 2) + " min" +
            ShortStr(15, ' ') + "Zu-/Abschl\x84ge:" + Fixed(t.surchargeTotal, 10, 2));
  PrintLine("");
  PrintLine("       Deckungsbeitrag    : " + Fixed(t.margin, 10, 2) + ShortStr(14, ' ') +
            "Gesamt-Summe :" + Fixed(t.grandTotal, 10, 2));
  PrintLine("");
  PrintLine("       Deckungsbeitrag/Std: " + Fixed(t.marginPerHour, 10, 2) + ShortStr(14, ' ') +
            "%-Auf. zu EK :" + Fixed(t.grandMarkup, 10, 2));
  PrintLine("");
  const ShortStr currency = foundation::config().currency.current3;
  // Each case prints two lines, so the page has the same length in every mode. CostingOverview
  // sets the mode to 0 for costing groups, which then get the two blank lines.
  switch (foundation::config().options.metalMode) {
    case 1:
      PrintLine("       Kupferpreis:" + Fixed(st.copperQuote, 10, 2) + " " + currency + "/100 kg" +
                "    Kupferzuschlag:" + Fixed(t.metalSum1, 10, 2) + " " + currency);
      PrintLine("       Silberpreis:" + Fixed(st.silverPrice, 10, 2) + " " + currency + "/kg" +
                "        Silberzuschlag:" + Fixed(t.metalSum2, 10, 2) + " " + currency);
      break;
    case 2:
      PrintLine("       Fe-Gewicht x Faktor:" + Fixed(t.metalSum1, 10, 2) + " kg");
      PrintLine("       Al-Gewicht x Faktor:" + Fixed(t.metalSum2, 10, 2) + " kg");
      break;
    default:
      PrintLine("");
      PrintLine("");
  }
  for (int n = 42; n <= GetPrintLinesPerPage(); ++n) PrintLine("");
  EndPrintJob();
}

// The EK and VK sums of the four cost types in the order of the overview's
// rows, with the part of a position each stands for.
struct CostTypeRow {
  Real48 CostingTotals::*ek;
  Real48 CostingTotals::*vk;
  documents::PositionValue part;
};
// The order is fixed by the field tags: ApplyOverviewEdit picks the row by (tag - 101) / 3, so tag
// 107 or 108 leads to row 2, equipment.
constexpr CostTypeRow kCostTypeRows[] = {
    {&CostingTotals::labourEk, &CostingTotals::labourVk, documents::kLabourVk},
    {&CostingTotals::materialEk, &CostingTotals::materialVk, documents::kMaterialVk},
    {&CostingTotals::equipmentEk, &CostingTotals::equipmentVk, documents::kEquipmentVk},
    {&CostingTotals::subcontractEk, &CostingTotals::subcontractVk, documents::kSubcontractVk},
};

// EK x (mark-up x 0.01 + 1.0).
Extended WithMarkup(Real48 ek, Extended markup) {
  // An EK of 80 with a mark-up of 25 gives 100.
  return ek.value() * (markup * 0.01L + 1.0L);
}

// Multiplies the parts of every unlocked position of the overview's range
// by k, unrounded, and recomputes the document's prices; a price or total
// beyond its column puts them back (false).
bool ScaleRangeParts(std::initializer_list<documents::PositionValue> parts, Extended k) {
  // The guard must be set up before the first value changes, as it is what the recalculation uses
  // to put the old prices back.
  PriceOverflowGuard guard;
  const CostingTotals& t = costingState().totals;
  auto& positions = lineStore().positions;
  for (int i = std::max<int>(1, t.firstPosition);
       i <= t.lastPosition && i < static_cast<int>(positions.size()); ++i) {
    // Locked positions keep their values, so a range that contains some ends up short of the total
    // aimed at. Alternative positions have numbers in the range as well and are scaled, although
    // the totals leave them out.
    if (IsLockedPosition(i)) continue;
    auto& values = positions[i].values;
    for (auto p : parts) values[p] = StoredValue(values[p].value() * k);
  }
  return RecalculateDocumentPricesOrPutBack(guard);
}

// Scales the sales parts of the range so that the contribution margin
// becomes `margin`; nothing without a sales total.
void ScaleToMargin(Extended margin) {
  const CostingTotals& t = costingState().totals;
  const Extended sales = t.positionsTotal.value();
  // With sales of 0 there is no relative change to compute, and the division below would fail.
  if (sales == 0) return;
  const auto& config = foundation::config();
  // The time is in minutes, hence the division by 60 before the hourly rate. Without fixed labour
  // costs no labour enters the target.
  const Extended labourBound =
      config.options.fixedLabourCosts ? t.time.value() / 60 * config.labourRates.fixedCostRate.value() : 0;
  // The sales needed are the deducted costs plus the margin. Material 400, subcontract 100, no
  // labour and a margin of 300 need 800; from sales of 1000 that is a change of -0.2. Equipment EK
  // is missing here because the margin in ComputeCostingTotals does not deduct it either.
  const Extended target = t.materialEk.value() + t.subcontractEk.value() + labourBound + margin;
  // Put back by the guard where it fails; the sums tell.
  (void)ScalePositionPrices(t.firstLine, t.lastLine, (target - sales) / sales);
}

// Splits the total time, so 135 minutes become 2 hours and 15 minutes. It reads the stored total
// and has to run after ComputeCostingTotals.
void SetHoursAndMinutes() {
  CostingState& st = costingState();
  const Extended time = st.totals.time.value();
  const Extended hours = std::trunc(time / 60);
  st.hours = StoredValue(hours);
  st.minutes = StoredValue(time - hours * 60);
}

}  // namespace

// With rangeGiven the range already stored in the totals is used; otherwise it is set to the whole
// document and stays so for later edits.
void ComputeCostingTotals(bool rangeGiven, bool withMaterials) {
  CostingTotals& t = costingState().totals;
  const auto& s = lineStore();
  if (!rangeGiven) {
    t.firstPosition = 1;
    t.lastPosition = static_cast<uint16_t>(s.PositionCapacity);
    t.firstLine = 1;
    t.lastLine = static_cast<uint16_t>(s.LineCapacity);
  }
  (void)documents::RecalculateAllSums();  // an overflow is told by its notice
  const int metalMode = foundation::config().options.metalMode;
  const bool metals = withMaterials && metalMode > 0;
  // Starting from a fresh structure drops every old sum, so the range must be copied over. The
  // grand mark-up is lost as well, which is why ComputeCostingMarkups has to follow.
  CostingTotals fresh;
  fresh.firstPosition = t.firstPosition;
  fresh.lastPosition = t.lastPosition;
  fresh.firstLine = t.firstLine;
  fresh.lastLine = t.lastLine;
  // When no metals are computed, the previous metal sums are kept. Otherwise they start fresh, and
  // the material table is emptied so that the positions below can fill it.
  if (!metals) {
    fresh.copperWeight = t.copperWeight;
    fresh.metalSum1 = t.metalSum1;
    fresh.metalSum2 = t.metalSum2;
  } else {
    ClearMaterialTable();
  }
  t = fresh;
  std::array<Decimal, documents::kPositionValueCount> sums{};
  Decimal positions;
  Decimal surcharges;
  int k = 0;
  documents::MasterReadWalk walk;
  for (int line = 1; line <= s.LineCapacity; ++line) {
    const int type = s.LineType[line];
    // Called before every position except the first.
    if (k > 0 && documents::IsPositionType(type)) walk.BetweenPositions();
    if (documents::IsAlternativePositionType(type)) {
      // k is the index into the stored positions, which counts alternatives too. They must advance
      // it although they add nothing, or every later position would be read from the wrong record.
      ++k;
    } else if (type == documents::kSurchargeLine) {
      // Surcharges carry no position number and are therefore selected by line; the position range
      // and the line range have to describe the same part of the document.
      if (line >= t.firstLine && line <= t.lastLine)
        surcharges += Decimal::OfStored(documents::GetLineTotal(line));
    } else if (documents::IsNormalPositionType(type)) {
      ++k;
      // The test comes after the counting, so positions outside the range still advance k.
      if (k < t.firstPosition || k > t.lastPosition) continue;
      const Decimal q = Decimal::OfStored(documents::GetLineQuantity(line));
      const auto& record = s.positions[k];
      for (int v = 0; v < documents::kPositionValueCount; ++v) sums[v] += Of(record.values[v]) * q;
      positions += Decimal::OfStored(documents::GetLineTotal(line));
      if (metals) CollectPositionMaterials(k, documents::GetLineQuantity(line));
    }
  }
  // The walk has gone through all lines; this makes the cursor's line the current one again.
  documents::ReadLine(documents::editor().CursorLine);
  using documents::PositionValue;
  auto sum = [&](PositionValue v) { return sums[v]; };
  t.time = Store(sum(documents::kTimeMinutes));
  t.labourEk = Store(sum(documents::kLabourEk));
  t.labourVk = Store(sum(documents::kLabourVk));
  t.materialEk = Store(sum(documents::kMaterialEk));
  t.materialVk = Store(sum(documents::kMaterialVk));
  t.equipmentEk = Store(sum(documents::kEquipmentEk));
  t.equipmentVk = Store(sum(documents::kEquipmentVk));
  t.subcontractEk = Store(sum(documents::kSubcontractEk));
  t.subcontractVk = Store(sum(documents::kSubcontractVk));
  const Decimal totalEk = sum(documents::kLabourEk) + sum(documents::kMaterialEk) +
                          sum(documents::kEquipmentEk) + sum(documents::kSubcontractEk);
  t.totalEk = Store(totalEk);
  // The sales total is the document's own: the sum of its line totals, each
  // from its unit price to the cent, not the unrounded parts.
  t.totalVk = Store(positions);
  t.positionsTotal = Store(positions);
  t.surchargeTotal = Store(surcharges);
  t.grandTotal = Store(positions + surcharges);
  const Decimal margin = positions - sum(documents::kMaterialEk) - sum(documents::kSubcontractEk);
  t.margin = StoredValue(foundation::ApplyLabourRates(margin.stored(), t.labourEk, t.time));
  // The margin is divided by minutes and multiplied by 60: 300 over 450 minutes gives 40 per hour.
  // Without time the result is 0.
  t.marginPerHour = t.time.value() != 0 ? StoredValue(t.margin.value() / t.time.value() * 60) : Real48();
  // Comes last because it needs the table filled by the loop and adds to the metal sums already
  // stored in the totals.
  if (metals) SumMetalWeights(metalMode);
}

void ComputeCostingMarkups() {
  CostingState& st = costingState();
  CostingTotals& t = st.totals;
  st.markups.labour = Markup(t.labourEk, t.labourVk);
  st.markups.material = Markup(t.materialEk, t.materialVk);
  st.markups.equipment = Markup(t.equipmentEk, t.equipmentVk);
  st.markups.subcontract = Markup(t.subcontractEk, t.subcontractVk);
  st.markups.total = Markup(t.totalEk, t.totalVk);
  // Unlike the total mark-up, this one is taken from the grand total and so includes the
  // surcharges.
  t.grandMarkup = Markup(t.totalEk, t.grandTotal);
}

void SumMetalWeights(int metalMode) {
  CostingState& st = costingState();
  CostingTotals& t = st.totals;
  const MaterialTable& table = materialTable();
  // Continues from the stored sums instead of 0. Calling it twice without fresh totals in between
  // would count the metal double.
  Decimal weight = Of(t.copperWeight);
  Decimal sum1 = Of(t.metalSum1);
  Decimal sum2 = Of(t.metalSum2);
  for (int i = 1; i <= table.count; ++i) {
    const MaterialEntry& e = table.entries[i];
    // A reference of 0 marks a component kept under its own number without an article record, so
    // there is no weight to read.
    if (e.reference == 0) continue;
    const auto article = documents::FindArticle(e.number.str());
    if (!article) continue;
    const Decimal q = Of(e.quantity);
    const Decimal w1 = Of(article->copperWeight);
    const Decimal w2 = Of(article->silverWeight);
    if (metalMode == 1) {
      weight += w1 * q;
      // The copper quote is per 100 kg, hence the factor 0.01 below; the silver price is per kg
      // and needs none. A quote of 600, a base of 150, a weight of 2 and a quantity of 10 give
      // 0.01 x 450 x 20 = 90.
      const Decimal copper =
          Of(st.copperQuote) - Decimal::OfStored(documents::BasePriceValue(article->copperBaseQuote));
      sum1 += foundation::Decimal::FromUnits(1, 2) * copper * w1 * q;
      const Decimal silver =
          Of(st.silverPrice) - Decimal::OfStored(documents::BasePriceValue(article->silverBasePrice));
      sum2 += silver * w2 * q;
    } else if (metalMode == 2) {
      // In this mode the two price fields serve as factors and the sums are weights, which
      // PrintOverview labels with kg. The copper weight is not added to.
      sum1 += w1 * q * Of(st.copperQuote);
      sum2 += w2 * q * Of(st.silverPrice);
    }
  }
  t.copperWeight = Store(weight);
  t.metalSum1 = Store(sum1);
  t.metalSum2 = Store(sum2);
}

// Mode 't' keeps the range already stored and then goes on like 'b', the dialog; 'd' prints. The
// other modes cover the whole document.
void CostingOverview(char mode) {
  CostingTotals& t = costingState().totals;
  const auto& s = lineStore();
  if (mode == 't') {
    mode = 'b';
  } else {
    t.firstPosition = 1;
    t.lastPosition = static_cast<uint16_t>(s.PositionCapacity);
    t.firstLine = 1;
    t.lastLine = static_cast<uint16_t>(s.LineCapacity);
  }
  MetalModeGuard metalMode;
  if (documents::settings().costingGroups) foundation::config().options.metalMode = 0;
  // Lives until the dialog has closed, so a notice appears once even though each edit in the
  // dialog collects the materials again.
  MaterialCommandScope materials;
  documents::MasterReadCache articles;
  // The range has been settled above, so it is passed as given.
  ComputeCostingTotals(true, true);
  ComputeCostingMarkups();
  SetHoursAndMinutes();
  if (mode == 'b') {
    OverviewParams params;
    FillOverviewValues(params.values);
    if (const auto& dialog = costingServices().dialogs.overview) dialog(params);
    documents::RedrawShownLines();
  } else if (mode == 'd') {
    PrintOverview();
  }
}

TimeValues TimeValuesOfTotals() {
  TimeValues v;
  // A day has 8 hours and a week 5 days: 2400 minutes are 40 hours, 5 days and 1 week.
  v.days = costingState().totals.time.value() / 60 * 0.125L;
  v.weeks = v.days * 0.2L;
  v.daysWithMen = v.days;
  v.men = 1;
  return v;
}

// Brings the other time values in line with the edited one and then scales the positions to the
// new number of days. It returns true when the totals were recomputed and false when the positions
// were left untouched.
bool ApplyTimeValueEdit(TimeValues& v, int tag) {
  // Keeps the divisions by the number of men below from dividing by zero.
  if (v.men == 0) v.men = 1;
  switch (tag) {
    case 100:
      v.days = v.weeks * 5;
      v.daysWithMen = v.days / v.men;
      break;
    case 101:
      v.weeks = v.days * 0.2L;
      v.daysWithMen = v.days / v.men;
      break;
    case 102:
      v.days = v.daysWithMen * v.men;
      v.weeks = v.days * 0.2L;
      break;
    case 103:
      // Changing the number of men only spreads the same work differently, so the positions stay
      // as they are.
      v.daysWithMen = v.days / v.men;
      return false;
    default:
      return false;
  }
  CostingTotals& t = costingState().totals;
  const Extended time = t.time.value();
  if (time == 0) return false;
  // The factor is target minutes over present minutes: 10 days are 4800 minutes, which against
  // 2400 gives 2. Labour EK and VK are scaled along with the time, so the cost per minute is kept.
  const Extended f = (v.days * 8 * 60 - time) / time + 1;
  ScaleRangeParts({documents::kTimeMinutes, documents::kLabourEk, documents::kLabourVk}, f);
  ComputeCostingTotals(true, true);
  ComputeCostingMarkups();
  documents::editor().NoRedraw = false;
  SetHoursAndMinutes();
  return true;
}

void FillOverviewValues(OverviewValues& values) {
  const CostingState& st = costingState();
  const CostingTotals& t = st.totals;
  const CostingMarkups& m = st.markups;
  // The order is a contract with ApplyOverviewEdit, where field tag 100 + n stands for entry n:
  // 113 is the total mark-up, 115 the hours, 118 the margin. Moving an entry would send edits to
  // the wrong figure.
  const Real48 shown[22] = {t.labourEk,    m.labour,        t.labourVk,       t.materialEk,  m.material,
                            t.materialVk,  t.equipmentEk,   m.equipment,      t.equipmentVk, t.subcontractEk,
                            m.subcontract, t.subcontractVk, t.totalEk,        m.total,       t.totalVk,
                            st.hours,      st.minutes,      t.surchargeTotal, t.margin,      t.marginPerHour,
                            t.grandTotal,  t.grandMarkup};
  for (int i = 0; i < 22; ++i) values[i] = shown[i].value();
}

void ApplyOverviewEdit(OverviewValues& values, int tag) {
  auto& editor = documents::editor();
  // Holds back redrawing while prices change; it is released only after everything has been
  // recomputed.
  editor.NoRedraw = true;
  const CostingTotals& t = costingState().totals;
  auto edited = [&](int fieldTag) { return values[fieldTag - 100]; };
  switch (tag) {
    case 101:
    case 102:
    case 104:
    case 105:
    case 107:
    case 108:
    case 110:
    case 111: {
      const CostTypeRow& row = kCostTypeRows[(tag - 101) / 3];
      const bool markupEdited = (tag - 101) % 3 == 0;
      // The sum as it was before the edit: rebuilt from the mark-up as its
      // field shows it, it would miss the entered value by the mark-up's
      // rounding, and with no EK it would drop the edit.
      const Extended old = (t.*row.vk).value();
      const Extended wanted = markupEdited ? WithMarkup(t.*row.ek, edited(tag)) : edited(tag);
      // With EK 80, VK 100 and an entered mark-up of 50 the wanted sum is 120 and the factor 1.2.
      // An old sum of 0 cannot be scaled, so the factor 1 leaves the parts unchanged.
      const Extended k = old != 0 ? (wanted - old) / old + 1.0L : 1.0L;
      ScaleRangeParts({row.part}, k);
      break;
    }
    case 113:
    case 114: {
      const Extended old = t.totalVk.value();
      // The total is reached through the prices of the lines in the range, not through a single
      // cost type, and is passed on as a relative change instead of a factor.
      const Extended wanted = tag == 113 ? WithMarkup(t.totalEk, edited(113)) : edited(114);
      // Put back by the guard where it fails; the sums tell.
      (void)ScalePositionPrices(t.firstLine, t.lastLine, old != 0 ? (wanted - old) / old : 0);
      break;
    }
    case 115:
    case 116: {
      const Extended minutes = t.time.value();
      if (minutes == 0) break;
      // Both fields are read whichever was edited: 3 hours and 15 minutes make 195 minutes, which
      // against 130 gives the factor 1.5.
      const Extended wanted = edited(115) * 60 + edited(116);
      ScaleRangeParts({documents::kTimeMinutes, documents::kLabourEk, documents::kLabourVk},
                      (wanted - minutes) / minutes + 1.0L);
      break;
    }
    case 118:
      ScaleToMargin(edited(118));
      break;
    case 119:
      // The margin per hour times the hours is the margin to reach; without time there is none to
      // derive.
      if (t.time.value() != 0) ScaleToMargin(t.time.value() / 60 * edited(119));
      break;
    default:
      break;
  }
  ComputeCostingTotals(true, true);
  SetHoursAndMinutes();
  ComputeCostingMarkups();
  editor.NoRedraw = false;
  // Overwrites the entered figures with the recomputed ones, so an edit that was put back, only
  // partly reached or made in a field without a case shows the actual value again.
  FillOverviewValues(values);
}

}  // namespace costing
