/*
 * Converts the money of a document between euro and the national currency. The file header and the
 * configured mode give a conversion state, which the caller then passes to the functions for
 * records, costing groups and text lines. A position whose price does not fit its column cannot be
 * finished from its text alone; PriceConvertedPositions prices it once lines and records are in
 * the line store.
 */
#include "documents/currencyconv.h"

#include <algorithm>
#include <cmath>

#include "documents/docrecords.h"
#include "documents/docservices.h"
#include "documents/linecolumns.h"
#include "foundation/helpers.h"
#include "foundation/startconfig.h"

namespace documents {

namespace {

constexpr int kCurrencyColumn = 60;

using foundation::Decimal;

// Every state but kEuroToNational converts to euro, so callers must have dealt with kNoConversion
// before.
Decimal ConvertExactly(const Decimal& amount, int state) {
  return state == kEuroToNational ? foundation::EuroToDm(amount) : foundation::DmToEuro(amount);
}

Extended Convert(Extended amount, int state) {
  return state == kEuroToNational ? foundation::EuroToDm(amount) : foundation::DmToEuro(amount);
}

// A stored amount out of the exact money range stays as it is and is reported.
bool ConvertReal(Real48& value, int state) {
  // Returns ahead of the range check: without a conversion even an amount out of range is no
  // failure.
  if (state == kNoConversion) return true;
  const foundation::Decimal amount = foundation::Decimal::Of(value);
  if (amount.overflow()) return false;
  const foundation::Decimal converted =
      state == kEuroToNational ? foundation::EuroToDm(amount) : foundation::DmToEuro(amount);
  // One euro is 1.95583 DM, so an amount that fits in euro may leave the range in DM.
  if (converted.overflow()) return false;
  value = Real48(converted.stored());
  return true;
}

}  // namespace

// A file counts as euro only if it has the extension mark and its euro field is set; otherwise it
// is taken as national. A conversion is due only where this differs from the configured mode.
int ConversionStateFor(const DocumentFileHeader& header) {
  const bool euroMode = foundation::config().options.euroMode;
  if (HasExtensionMark(header) && header.euroCurrency != 0) return euroMode ? kNoConversion : kEuroToNational;
  return euroMode ? kNationalToEuro : kNoConversion;
}

void ShowConversionNotice(int state) {
  if (state == kNationalToEuro)
    foundation::ShowNotice("Datei ist in nationaler Waehrung und wird nach Euro konvertiert");
  else if (state == kEuroToNational)
    foundation::ShowNotice("Datei ist in Euro und wird in nationale Waehrung konvertiert");
}

// A different VAT rate is only reported, not adopted; a file without the mark or with a zero rate
// brings no such notice.
int TakeFileCurrency(const DocumentFileHeader& header) {
  if (HasExtensionMark(header) && !header.vatRate.isZero() &&
      header.vatRate.value() != foundation::config().vatRate.value())
    foundation::ShowNotice("Dokument wurde mit anderem Mwst.-Satz erstellt. Bitte kontrollieren!");
  const int state = ConversionStateFor(header);
  ShowConversionNotice(state);
  return state;
}

bool ConvertPositionMoney(PositionRecord& record, int state) {
  bool ok = true;
  // ConvertReal stands before "&& ok" so that one failed value does not keep the rest from being
  // converted.
  for (int v = kLabourEk; v < kPositionValueCount; ++v) ok = ConvertReal(record.values[v], state) && ok;
  return ok;
}

bool ConvertArticleRecordMoney(MaterialNode& node, int state) {
  return ConvertReal(node.price, state);
}

bool ConvertCostingGroupMoney(CostingGroupEntry& entry, int state) {
  // The other groups hold factors, which are the same in either currency.
  if (entry.key != kLabourGroupKey && entry.key != kCopperGroupKey) return true;
  return ConvertReal(entry.value, state);
}

// True if columns 9 to 14 hold no percentage, which includes a line too short to reach them.
bool KeepsItsAmount(std::string_view line) {
  const std::string_view percent = line.size() > 8 ? line.substr(8, 6) : std::string_view();
  return percent.find_first_not_of(' ') == std::string_view::npos;
}

bool AmountColumnBlank(std::string_view line) {
  const std::string_view amount = line.size() > 67 ? line.substr(67, 10) : std::string_view();
  return amount.find_first_not_of(' ') == std::string_view::npos;
}

// Returns false only for a surcharge without a percentage whose converted amount is too wide for
// its column; the amount is then left unconverted.
bool ConvertLineMoney(ShortStr& line, int lineType, int state, bool extendedLayout, bool unitPriceOnly,
                      std::optional<foundation::Decimal>* priceBeyondColumn) {
  if (state == kNoConversion) return true;
  const auto& currency = foundation::config().currency;
  // Padded first, so that the fixed columns used below exist even in a short line.
  line = PadLine(std::move(line));
  if (IsPositionType(lineType)) {
    bool overflow = false;
    const Extended price = ReadUnitPrice(line, extendedLayout, overflow);
    // Asterisks stand for the record's parts: priced from them once the
    // records are stored (PriceConvertedPositions).
    if (overflow) return true;
    const foundation::Decimal converted =
        ConvertExactly(foundation::CentsOf(Decimal::OfStored(price)), state);
    WriteUnitPrice(line, converted, extendedLayout);
    // The column cannot hold this price, so it is handed to the caller, who may pass null to do
    // without it.
    if (!UnitPriceFits(converted, extendedLayout) && priceBeyondColumn) *priceBeyondColumn = converted;
    // The total is computed from the line's text and so must follow the writing of the new price.
    WriteTotal(line, ComputePositionTotal(line, lineType, extendedLayout, unitPriceOnly, overflow),
               extendedLayout);
    return true;
  }
  bool vatTextConverted = false;
  if (lineType == kSurchargeLine) {
    const auto found = line.find("DM Mwst.)");
    const int p = found == ShortStr::npos ? 0 : static_cast<int>(found) + 1;
    if (state == kNationalToEuro && p > 12) {
      // The note of the VAT a booking holds, which has no amount of its own.
      const Extended vat = Convert(foundation::TextToReal(ColumnText(line, p - 12, p - 2)), state);
      // The length stays the same. With the note at p = 40, columns 1 to 28 are kept, the amount
      // fills 29 to 38, " EU Mwst.)" fills 39 to 48, and the rest follows from 49.
      line = PadLine(line.substr(0, p - 12) + FormatFixed(vat, 10, 2) + " EU Mwst.)" + line.substr(p + 8));
      vatTextConverted = true;
    } else if (!AmountColumnBlank(line)) {
      // Reached only if the amount column holds something; a blank one is not filled with a zero.
      bool overflow = false;
      const Decimal amount = ConvertExactly(Decimal::OfStored(ReadTotal(line, overflow)), state);
      // A kept amount beyond its column would count 0 from here on.
      if (!overflow && KeepsItsAmount(line) && !AmountFits(amount)) return false;
      if (!overflow) WriteAmount(line, amount);
    }
  }
  // Sum lines get only the new currency name here; their amounts are not converted.
  switch (lineType) {
    case kTitleSum:
    case kSumLine:
    case kVatLine:
    case kSurchargeLine:
    case kLosSum:
    case kCloseBracketLine:
      if (!vatTextConverted) PutColumns(line, kCurrencyColumn, currency.current3);
      break;
    case kForeignSumLine:
      PutColumns(line, kCurrencyColumn, currency.other3);
      break;
    default:
      break;
  }
  return true;
}

// Where the price is too wide to show, the record's parts stand for it and must add up to it to
// the cent. If the parts give 150000.01 for a price of 150000.00, the difference of -0.01 goes to
// the largest sales part, where it weighs least.
void SetConvertedUnitPrice(int line, const foundation::Decimal& price) {
  SetLineUnitPrice(line, price);
  if (PartsBehindUnitPrice(line)) {
    PositionRecord& r = lineStore().positions[static_cast<std::size_t>(PositionIndexOfLine(line))];
    const foundation::Decimal rest = price - foundation::CentsOf(SalesPartsOf(r));
    if (!(rest == foundation::Decimal(0))) {
      PositionValue largest = kLabourVk;
      for (PositionValue v : {kMaterialVk, kEquipmentVk, kSubcontractVk})
        if (std::fabs(r.value(v)) > std::fabs(r.value(largest))) largest = v;
      r.values[largest] = Real48((foundation::Decimal::Of(r.values[largest]) + rest).stored());
    }
  }
  // Comes last, after the price and the parts have reached their final values.
  RecalcPositionTotal(line);
}

// The list of prices must be in ascending line order, since the search in it only moves forward.
// The sums in partsBefore are in the old currency, one for each position from firstPosition on.
void PriceConvertedPositions(int firstLine, int lastLine, int firstPosition,
                             const std::vector<std::pair<int, foundation::Decimal>>& pricesBeyondColumn,
                             const std::vector<foundation::Decimal>& partsBefore, int state) {
  if (state == kNoConversion) return;
  auto& store = lineStore();
  auto given = pricesBeyondColumn.begin();
  for (int line = std::max(firstLine, 1); line <= std::min(lastLine, store.LineCapacity); ++line) {
    while (given != pricesBeyondColumn.end() && given->first < line) ++given;
    // A price that shows in its column was finished when its line was converted.
    if (!PartsBehindUnitPrice(line)) continue;
    if (given != pricesBeyondColumn.end() && given->first == line) {
      SetConvertedUnitPrice(line, given->second);
      continue;
    }
    // An index below firstPosition wraps to a huge number and is skipped by the size check, like
    // one past the end.
    const std::size_t k = static_cast<std::size_t>(PositionIndexOfLine(line) - firstPosition);
    // The old sum is converted as a whole, so the roundings of the single parts do not add up in
    // the price.
    if (k < partsBefore.size()) SetConvertedUnitPrice(line, ConvertExactly(partsBefore[k], state));
  }
}

}  // namespace documents
