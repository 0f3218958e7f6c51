/*
 * Recomputes the costing of the current position after an edit, scales it to a wanted end price,
 * and writes it into a service or article master record. All three work on the line store's
 * CurrentPositionRecord, and edits also on the shared costingState, so a dialog copies its
 * controls into these first and shows them again afterwards. The take-over reads the finished
 * values and picks the master file by the position's kind.
 */
#include "costing/individualcosting.h"

#include <cmath>

#include "costing/costingstate.h"
#include "costing/documentcosting.h"
#include "costing/factorcosting.h"
#include "costing/positioncosting.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "foundation/helpers.h"
#include "foundation/money.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "masterdata/articlefile.h"
#include "masterdata/servicefile.h"

namespace costing {

namespace {

using documents::lineStore;
using documents::PositionRecord;
using documents::PositionValue;
using foundation::Decimal;
using foundation::Real48;

constexpr int kServiceTextColumnFirst = 17;
constexpr int kServiceTextColumnLast = 59;
constexpr Extended kMaxArticleMinutes = 65535;

PositionRecord& Current() {
  return lineStore().CurrentPositionRecord;
}

// time / 60 x hourly rate, to the cent.
Real48 LabourOfTime(Real48 minutes, Real48 hourlyRate) {
  // For 50 min at 50.00 this is 50 x 50 / 60 = 41.666..., kept as 41.67.
  return Real48(foundation::RoundedCents({Decimal::Of(minutes), Decimal::Of(hourlyRate)}, {60}).stored());
}

// Ties an EK to its VK and to the mark-up between them, so that SalesFromMarkup serves three parts
// alike. Labour has no entry because its VK comes from time and hourly rate.
struct CostPart {
  PositionValue ek, vk;
  Real48 CostingMarkups::*markup;
};
constexpr CostPart kMaterial{documents::kMaterialEk, documents::kMaterialVk, &CostingMarkups::material};
constexpr CostPart kEquipment{documents::kEquipmentEk, documents::kEquipmentVk, &CostingMarkups::equipment};
constexpr CostPart kSubcontract{documents::kSubcontractEk, documents::kSubcontractVk,
                                &CostingMarkups::subcontract};

void SalesFromMarkup(const CostPart& part) {
  PositionRecord& r = Current();
  r.values[part.vk] = SalesAtMarkup(r.values[part.ek], costingState().markups.*part.markup);
}

constexpr PositionValue kSalesParts[] = {documents::kLabourVk, documents::kMaterialVk,
                                         documents::kEquipmentVk, documents::kSubcontractVk};

// Only the text 1 counts; 01 or 10 do not. WriteService and the edit of tag 200 treat such a
// position differently from one with another number.
bool IsNumberOne(const PositionRecord& r) {
  return foundation::TrimBlanks(r.number.str()) == "1";
}

// The position's text as the service's text lines: with the normal line
// format the position line and the text lines after it, with the extended
// one the lines from the position head above down to the position line.
void CopyPositionTextIntoService() {
  auto& table = masterdata::serviceState().textTable;
  for (auto& line : table) line.clear();
  const auto& s = lineStore();
  const int position = documents::editor().CursorLine;
  int first = position, last = position;
  if (s.ExtendedLayout) {
    // The nearest head above the position starts the text. If there is none, the search ends at 0
    // and the table stays cleared.
    int head = position - 1;
    while (head >= 1 && s.LineType[head] != documents::kAltPositionHead &&
           s.LineType[head] != documents::kPositionHead)
      --head;
    if (head <= 1) return;
    first = head;
    last = position - 1;
  } else {
    while (last + 1 < s.LineCapacity && s.LineType[last + 1] == documents::kTextLine &&
           last + 1 - first < masterdata::kServiceTextLines)
      ++last;
  }
  int n = 0;
  for (int line = first; line <= last && n < masterdata::kServiceTextLines; ++line)
    table[n++] =
        documents::ColumnText(documents::LineText(line), kServiceTextColumnFirst, kServiceTextColumnLast);
  documents::ReadLine(position);
}

// The material lines of TK_Matfaktor as the service's article lines.
void CopyMaterialLinesIntoService() {
  auto& table = masterdata::serviceState().articleTable;
  for (auto& entry : table) entry = masterdata::ServiceArticleEntry{};
  size_t n = 0;
  const auto& rows = materialLines().rows;
  // Rows count from 1, entries from 0. Rows without a number are skipped and the rest close up:
  // with only rows 1 and 3 filled, they become entries 0 and 1.
  for (int row = 1; row <= kMaterialLines && n < table.size(); ++row) {
    if (foundation::TrimBlanks(rows[row].number).empty()) continue;
    table[n].number = rows[row].number.substr(0, 18);
    table[n].text = rows[row].text;
    table[n].quantity = rows[row].quantity;
    table[n].price = rows[row].price;
    ++n;
  }
}

// Fills the service record from the position and writes it under the position's number. ownText
// decides whether the position's text replaces the service's text lines and, together with
// materialFactors, whether the look-up is skipped.
MasterTakeOver WriteService(bool materialFactors) {
  const PositionRecord& r = Current();
  const ShortStr number = r.number.str();
  const bool ownText = IsNumberOne(r) || r.kind == documents::kPercentPosition;
  masterdata::OpenServiceFile();
  if (!masterdata::serviceState().open) return MasterTakeOver::Failed;
  // The material-factor costing writes "1" and its own services without
  // a look-up: whatever the service buffer holds, it is filled anew here.
  if (materialFactors && ownText) {
    masterdata::ClearServiceRecord();
  } else {
    PositionCostingVariables& v = costingState().position;
    // The time field's value is kept over the look-up and put back, so the dialog's entry is the
    // same afterwards whatever FindServiceByNumber does to the globals.
    const Real48 timeField = v.timeFieldValue;
    masterdata::FindServiceByNumber(number, false);
    v.timeFieldValue = timeField;
  }
  masterdata::ServiceRecord& s = masterdata::serviceState().record;
  s.time = r.values[documents::kTimeMinutes];
  s.labourCost = r.values[documents::kLabourEk];
  s.labourSale = r.values[documents::kLabourVk];
  s.materialCost = r.values[documents::kMaterialEk];
  s.materialSale = r.values[documents::kMaterialVk];
  s.equipmentCost = r.values[documents::kEquipmentEk];
  s.equipmentSale = r.values[documents::kEquipmentVk];
  s.subcontractCost = r.values[documents::kSubcontractEk];
  s.subcontractSale = r.values[documents::kSubcontractVk];
  s.price = StoredValue(SalesPartsOf(r).stored());
  if (ownText) CopyPositionTextIntoService();
  if (materialFactors) CopyMaterialLinesIntoService();
  const bool written = masterdata::WriteServiceRecord(number);
  masterdata::ReleaseServiceFile();
  return written ? MasterTakeOver::Service : MasterTakeOver::Failed;
}

MasterTakeOver WriteArticle() {
  const PositionRecord& r = Current();
  // The article keeps its time in an unsigned 16-bit word.
  const Extended minutes = std::round(r.value(documents::kTimeMinutes));
  // Tested before the file is opened, so a refusal touches nothing. 65535.4 rounds to 65535 and
  // passes, 65535.5 rounds to 65536 and is refused; the negated form refuses a NaN as well.
  if (!(minutes >= 0 && minutes <= kMaxArticleMinutes)) return MasterTakeOver::TimeTooLarge;
  masterdata::OpenArticleFile();
  if (!masterdata::articleState().open) return MasterTakeOver::Failed;
  masterdata::FindArticleByNumber(r.number.str());
  auto& a = masterdata::articleState().main;
  a.timeValue = static_cast<uint16_t>(minutes);
  a.purchasePrice = r.values[documents::kMaterialEk];
  a.salesPrice = r.values[documents::kMaterialVk];
  const bool written = masterdata::SaveArticle(r.number.str());
  masterdata::ReleaseArticleFile();
  return written ? MasterTakeOver::Article : MasterTakeOver::Failed;
}

}  // namespace

void ApplyPositionCostingEdit(int tag) {
  PositionRecord& r = Current();
  PositionCostingVariables& v = costingState().position;
  const auto& options = foundation::config().options;
  Real48& time = r.values[documents::kTimeMinutes];
  switch (tag) {
    case 100:
      // The record holds minutes whatever the field shows: 1.5 entered in hours becomes 90.
      time = options.timesInHours ? StoredValue(v.timeFieldValue.value() * 60) : v.timeFieldValue;
      r.values[documents::kLabourVk] = LabourOfTime(time, v.vkHourlyRate);
      r.values[documents::kLabourEk] = LabourOfTime(time, v.ekHourlyRate);
      break;
    case 101:
      // With piece-rate labour the field is a percentage on top of 60 per hour: 20 gives (0.20 +
      // 1) x 60 = 72, and 30 min then give a labour VK of 36.00. The labour EK stays, since it has
      // its own rate.
      v.vkHourlyRate = options.pieceRateLabour ? StoredValue((v.labourFactor.value() * 0.01L + 1.0L) * 60)
                                               : v.labourFactor;
      r.values[documents::kLabourVk] = LabourOfTime(time, v.vkHourlyRate);
      break;
    case 102: {
      const Extended rate = v.vkHourlyRate.value();
      // The reverse of tag 101: a VK of 36.00 at a rate of 72 gives 36 x 60 / 72 = 30 min. A rate
      // of 0 gives a time of 0 instead of a division by zero.
      time = rate != 0 ? StoredValue(r.value(documents::kLabourVk) * 60 / rate) : Real48();
      v.timeFieldValue = options.timesInHours ? StoredValue(time.value() / 60) : time;
      r.values[documents::kLabourEk] = StoredValue(time.value() / 60 * v.ekHourlyRate.value());
      break;
    }
    case 103:
    case 104:
      SalesFromMarkup(kMaterial);
      break;
    case 106:
    case 107:
      SalesFromMarkup(kEquipment);
      break;
    case 109:
    case 110:
      SalesFromMarkup(kSubcontract);
      break;
    case 105:
    case 108:
    case 111:
      DerivePositionCostingValues();
      break;
    case 200:
      // Any number other than 1 typed into the field makes the position a kPercentPosition. No
      // amount has changed, so the unit price is left alone.
      if (!IsNumberOne(r)) r.kind = documents::kPercentPosition;
      return;
    default:
      return;
  }
  SetPositionUnitPrice();
}

bool ScalePositionToEndPrice(Extended target) {
  PositionRecord& r = Current();
  const Decimal current = SalesPartsOf(r);
  const Decimal wanted = Decimal::OfStored(target);
  // Without a current sum there is no ratio to scale by. All tests come before the first write, so
  // a refusal leaves the position as it was.
  if (wanted.sign() == 0 || current.sign() == 0 || current.overflow()) return false;
  // A price or total its column cannot show: refused.
  const bool extended = lineStore().ExtendedLayout;
  const Decimal quantity = Decimal::OfStored(documents::GetLineQuantity(documents::editor().CursorLine));
  if (!documents::UnitPriceFits(wanted, extended) ||
      !documents::TotalFits(foundation::ProductCents(quantity, foundation::CentsOf(wanted)), extended)) {
    foundation::ShowNotice(documents::kAmountOverflowNotice);
    return false;
  }
  // Each part scaled by target / current to the cent, and the last part that
  // is not 0 takes what is left: the parts add up to the target itself.
  PositionValue last = kSalesParts[0];
  for (PositionValue p : kSalesParts)
    if (Decimal::Of(r.values[p]).sign() != 0) last = p;
  Decimal rest = wanted;
  for (PositionValue p : kSalesParts) {
    if (p == last) continue;
    // Three parts of 10.00 scaled to 100.00: the first two become 10 x 100 / 30 = 33.33 each, and
    // the last takes the rest, 33.34.
    const Decimal part = foundation::RoundedCents({Decimal::Of(r.values[p]), wanted}, {current});
    r.values[p] = StoredValue(part.stored());
    rest -= part;
  }
  r.values[last] = StoredValue(rest.stored());
  // The VKs were set directly, so the values derived from them come first and the unit price
  // after, as for tags 105, 108 and 111.
  DerivePositionCostingValues();
  SetPositionUnitPrice();
  return true;
}

MasterTakeOver TakePositionCostingIntoMaster(bool materialFactors) {
  // A master record is never written under an empty number.
  if (foundation::TrimBlanks(Current().number.str()).empty()) return MasterTakeOver::NotMaster;
  switch (Current().kind) {
    case documents::kServicePosition:
    case documents::kPercentPosition:
      return WriteService(materialFactors);
    case documents::kArticlePosition:
      return WriteArticle();
    default:
      return MasterTakeOver::NotMaster;
  }
}

const char* MasterTakeOverNotice(MasterTakeOver result) {
  switch (result) {
    case MasterTakeOver::TimeTooLarge:
      return "Zeitwert zu gro\xE1 f\x81r den Artikelstamm!";
    default:  // a failed write was reported by the file layer
      return "";
  }
}

}  // namespace costing
