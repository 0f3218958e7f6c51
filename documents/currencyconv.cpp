#include "documents/currencyconv.h"

#include <algorithm>

#include "documents/docrecords.h"
#include "documents/docservices.h"
#include "documents/linecolumns.h"
#include "foundation/helpers.h"
#include "foundation/startconfig.h"

namespace documents {

namespace {

constexpr int kCurrencyColumn = 60;

Extended Convert(Extended amount, int state) {
  return state == kEuroToNational ? foundation::EuroToDm(amount) : foundation::DmToEuro(amount);
}

// A stored amount out of the exact money range stays as it is and is reported.
bool ConvertReal(Real48& value, int state) {
  if (state == kNoConversion) return true;
  const foundation::Decimal amount = foundation::Decimal::Of(value);
  if (amount.overflow()) return false;
  const foundation::Decimal converted =
      state == kEuroToNational ? foundation::EuroToDm(amount) : foundation::DmToEuro(amount);
  if (converted.overflow()) return false;
  value = Real48(converted.stored());
  return true;
}

}  // namespace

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
  for (int v = kLabourEk; v < kPositionValueCount; ++v) ok = ConvertReal(record.values[v], state) && ok;
  return ok;
}

bool ConvertArticleRecordMoney(MaterialNode& node, int state) {
  return ConvertReal(node.price, state);
}

bool ConvertCostingGroupMoney(CostingGroupEntry& entry, int state) {
  if (entry.key != kLabourGroupKey && entry.key != kCopperGroupKey) return true;
  return ConvertReal(entry.value, state);
}

void ConvertLineMoney(ShortStr& line, int lineType, int state, bool extendedLayout, bool unitPriceOnly) {
  if (state == kNoConversion) return;
  const auto& currency = foundation::config().currency;
  line = PadLine(std::move(line));
  if (IsPositionType(lineType)) {
    bool overflow = false;
    const Extended price = ReadUnitPrice(line, extendedLayout, overflow);
    // Asterisks stand for the record's parts: priced from them once the
    // records are converted (PricePositionsBeyondColumnFromParts).
    if (overflow) return;
    WriteUnitPrice(line, Convert(price, state), extendedLayout);
    WriteTotal(line, ComputePositionTotal(line, lineType, extendedLayout, unitPriceOnly, overflow),
               extendedLayout);
    return;
  }
  bool vatTextConverted = false;
  if (lineType == kSurchargeLine) {
    const auto found = line.find("DM Mwst.)");
    const int p = found == ShortStr::npos ? 0 : static_cast<int>(found) + 1;
    if (state == kNationalToEuro && p > 12) {
      const Extended amount = Convert(foundation::TextToReal(ColumnText(line, p - 12, p - 2)), state);
      line = PadLine(line.substr(0, p - 12) + FormatFixed(amount, 10, 2) + " EU Mwst.)" + line.substr(p + 8));
      vatTextConverted = true;
    } else {
      bool overflow = false;
      WriteAmount(line, Convert(ReadTotal(line, overflow), state));
    }
  }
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
}

void PricePositionsBeyondColumnFromParts(int firstLine, int lastLine) {
  auto& store = lineStore();
  for (int line = std::max(firstLine, 1); line <= std::min(lastLine, store.LineCapacity); ++line) {
    if (!PartsBehindUnitPrice(line)) continue;
    SetLineUnitPrice(line, LineUnitPriceValue(line));
    RecalcPositionTotal(line);
  }
}

}  // namespace documents
