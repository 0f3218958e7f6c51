/*
 * Turns numbers into the fixed-width fields of an 80-column document line and reads them back. The
 * writers format a value first, with asterisks where it does not fit its field, and then lay the
 * text over the line with PutColumns; the readers cut their columns out with ColumnText and
 * convert the text. The layout flag picks the column table and the field width, and nothing is
 * remembered between calls. The readers set their overflow flag but do not clear it, so a caller
 * starts with false and can collect several fields in one flag.
 */
#include "documents/linecolumns.h"

#include <algorithm>
#include <cstdint>

#include "documents/linestore.h"
#include "foundation/helpers.h"
#include "foundation/shortstr.h"

namespace documents {

namespace {

// The pair {0, -1} stands for a field the layout does not have: its width is 0, ColumnText returns
// an empty text for it and PutColumns only pads the line.
const LineColumns kNormalColumns{
    {2, 7}, {9, 16}, {17, 59}, {0, -1}, {0, -1}, {60, 67}, {69, 77}, {68, 77},
};
// Quantity, gross price and discount lie inside the text columns 17 to 59, and the unit price
// starts there too, so writing the text of a line overwrites its numbers and the other way round.
const LineColumns kExtendedColumns{
    {2, 13}, {21, 30}, {17, 59}, {37, 46}, {48, 53}, {56, 65}, {68, 77}, {68, 77},
};

bool HasAsterisk(const ShortStr& s) {
  return s.find('*') != ShortStr::npos;
}

// Whether x lies in [low, high], each bound also in the form of the six-byte
// real amounts are stored as: the stored 9999999.99 lies above the extended
// one and is still the largest amount its field shows.
bool WithinBounds(Extended x, Extended low, Extended high) {
  return x <= std::max(high, foundation::Real48(high).value()) &&
         x >= std::min(low, foundation::Real48(low).value());
}

// A number with two decimals, or asterisks with the point at the decimal
// place when it lies outside [low, high].
ShortStr BoundedField(Extended x, int width, Extended low, Extended high) {
  // The asterisks fill the whole field: width 8 gives five of them and ".**", so the columns after
  // the field do not move.
  if (!WithinBounds(x, low, high)) return ShortStr(width - 3, '*') + ".**";
  return FormatFixed(x, width, 2);
}

}  // namespace

const LineColumns& ColumnsFor(bool extendedLayout) {
  return extendedLayout ? kExtendedColumns : kNormalColumns;
}

ShortStr FormatFixed(Extended x, int width, int decimals) {
  return foundation::RealToStr(x, width, decimals);
}

ShortStr ColumnText(const ShortStr& line, int first, int last) {
  // A range that is empty or starts before column 1 gives an empty text, not blanks.
  if (last < first || first < 1) return {};
  ShortStr result(last - first + 1, ' ');
  for (int c = first; c <= last && c <= static_cast<int>(line.size()); ++c) result[c - first] = line[c - 1];
  return result;
}

ShortStr PadLine(ShortStr line) {
  line.resize(kLineWidth, ' ');
  return line;
}

// The line comes out 80 characters long even when nothing is written because `first` is below 1.
// Text that would run past column 80 is dropped.
void PutColumns(ShortStr& line, int first, const ShortStr& text) {
  line = PadLine(std::move(line));
  if (first < 1) return;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const std::size_t c = static_cast<std::size_t>(first - 1) + k;
    if (c >= line.size()) break;
    line[c] = text[k];
  }
}

// Overflow is judged by the length of the formatted text, not by bounds. In the normal layout
// 12345.678 with three decimals needs nine characters and becomes "*****.**", while with two
// decimals it still fits as 12345.68.
ShortStr QuantityField(Extended x, int decimals, bool extendedLayout) {
  const int width = extendedLayout ? 10 : 8;
  ShortStr s = FormatFixed(x, width, decimals);
  if (static_cast<int>(s.size()) > width) return ShortStr(width - 3, '*') + ".**";
  // Normal layout: quantities stand one column left of the field's edge.
  if (!extendedLayout && !s.empty() && s[0] == ' ') s = s.substr(1) + " ";
  return s;
}

namespace {

// Whether the cents of x lie in [low, high] (given in cents).
bool CentsWithin(const foundation::Decimal& x, int64_t low, int64_t high) {
  using foundation::Decimal;
  // Rounding comes before the comparison, so the limit applies to what would be shown: against
  // 9999999 cents, 99999.994 still fits, but 99999.995 rounds to 100000.00 and does not.
  const Decimal cents = foundation::CentsOf(x);
  return !cents.overflow() && (cents - Decimal::FromUnits(high, 2)).sign() <= 0 &&
         (cents - Decimal::FromUnits(low, 2)).sign() >= 0;
}

}  // namespace

// The limits are what the field width can show, with one digit less for the minus sign: eight
// characters hold 99999.99 and -9999.99, ten hold 9999999.99 and -999999.99.
bool UnitPriceFits(const foundation::Decimal& x, bool extendedLayout) {
  return extendedLayout ? CentsWithin(x, -99999999, 999999999) : CentsWithin(x, -999999, 9999999);
}

bool TotalFits(const foundation::Decimal& x, bool extendedLayout) {
  return extendedLayout ? CentsWithin(x, -99999999, 999999999) : CentsWithin(x, -9999999, 99999999);
}

ShortStr UnitPriceField(const foundation::Decimal& x, bool extendedLayout) {
  const int width = extendedLayout ? 10 : 8;
  if (!UnitPriceFits(x, extendedLayout)) return ShortStr(width - 3, '*') + ".**";
  const foundation::Decimal cents = foundation::CentsOf(x);
  // A negative amount that rounds to 0 shows as 0.00.
  return foundation::PadLeftBlanks((cents.sign() == 0 ? foundation::Decimal::FromUnits(0, 2) : cents).text(),
                                   width);
}

ShortStr UnitPriceField(Extended x, bool extendedLayout) {
  return UnitPriceField(foundation::Decimal::OfStored(x), extendedLayout);
}

ShortStr TotalField(Extended x, bool extendedLayout) {
  const int width = extendedLayout ? 10 : 9;
  // The marker has to be tested before the range, because -1e8 lies outside both fields and would
  // come out as asterisks.
  if (x == kNoTotalMarker) return foundation::PadLeftBlanks("NEP", width);
  return extendedLayout ? BoundedField(x, 10, -999999.99L, 9999999.99L)
                        : BoundedField(x, 9, -99999.99L, 999999.99L);
}

ShortStr GrossPriceField(Extended x) {
  return BoundedField(x, 10, -999999.99L, 9999999.99L);
}

ShortStr DiscountPercentField(Extended x) {
  return BoundedField(x, 6, -99.99L, 999.99L);
}

bool AmountFits(Extended x) {
  return WithinBounds(x, -999999.99L, 9999999.99L);
}

ShortStr AmountField(Extended x) {
  return BoundedField(x, 10, -999999.99L, 9999999.99L);
}

bool AmountFits(const foundation::Decimal& x) {
  static const foundation::Decimal highest = foundation::Decimal::FromUnits(999999999, 2);
  static const foundation::Decimal lowest = foundation::Decimal::FromUnits(-99999999, 2);
  return !x.overflow() && (x - highest).sign() <= 0 && (x - lowest).sign() >= 0;
}

ShortStr AmountField(const foundation::Decimal& x) {
  // Amounts that do not fit or have more than two decimals go to the other overload, which writes
  // the asterisks or rounds while formatting.
  if (!AmountFits(x) || x.scale() > 2) return AmountField(x.stored());
  // Adding a zero with two decimals brings the text to two places, so 12.5 shows as 12.50.
  return foundation::PadLeftBlanks((x + foundation::Decimal::FromUnits(0, 2)).text(), 10);
}

// The text is converted even when it shows asterisks, so the result means something only while
// `overflow` is unset.
Extended ReadQuantity(const ShortStr& line, bool extendedLayout, bool& overflow) {
  const ShortStr field = ColumnText(line, ColumnsFor(extendedLayout).quantity);
  if (HasAsterisk(field)) overflow = true;
  return foundation::TextToReal(field);
}

// Tells which number of decimals to write the quantity with again: "7" gives 0, "12.5" gives 2 and
// "1.125" gives 3.
int ReadQuantityDecimals(const ShortStr& line, bool extendedLayout) {
  const ShortStr field = foundation::TrimBlanks(ColumnText(line, ColumnsFor(extendedLayout).quantity));
  const auto point = field.find('.');
  if (point == ShortStr::npos) return 0;
  return field.size() - point - 1 <= 2 ? 2 : 3;
}

Extended ReadUnitPrice(const ShortStr& line, bool extendedLayout, bool& overflow) {
  // One column serves both layouts: the overflow text "*****.**" from column 60 and "*******.**"
  // from column 56 both have an asterisk in column 64, where a number has a digit, sign or blank
  // at most.
  if (ColumnText(line, kUnitPriceOverflowColumn, kUnitPriceOverflowColumn) == "*") overflow = true;
  return foundation::TextToReal(ColumnText(line, ColumnsFor(extendedLayout).unitPrice));
}

Extended ReadTotal(const ShortStr& line, bool& overflow) {
  if (ColumnText(line, kTotalOverflowColumn, kTotalOverflowColumn) == "*") overflow = true;
  // Reads columns 68 to 77 in either layout. A normal total starts at column 69 but ends at 77 as
  // well, so this range covers totals and the wider amounts alike.
  return foundation::TextToReal(ColumnText(line, kNormalColumns.amount));
}

void WriteQuantity(ShortStr& line, int decimals, Extended x, bool extendedLayout) {
  PutColumns(line, ColumnsFor(extendedLayout).quantity.first, QuantityField(x, decimals, extendedLayout));
}

void WriteUnitPrice(ShortStr& line, Extended x, bool extendedLayout) {
  PutColumns(line, ColumnsFor(extendedLayout).unitPrice.first, UnitPriceField(x, extendedLayout));
}

void WriteUnitPrice(ShortStr& line, const foundation::Decimal& x, bool extendedLayout) {
  PutColumns(line, ColumnsFor(extendedLayout).unitPrice.first, UnitPriceField(x, extendedLayout));
}

void WriteTotal(ShortStr& line, Extended x, bool extendedLayout) {
  PutColumns(line, ColumnsFor(extendedLayout).total.first, TotalField(x, extendedLayout));
}

void WriteAmount(ShortStr& line, Extended x) {
  PutColumns(line, kNormalColumns.amount.first, AmountField(x));
}

void WriteAmount(ShortStr& line, const foundation::Decimal& x) {
  PutColumns(line, kNormalColumns.amount.first, AmountField(x));
}

Extended ComputePositionTotal(const ShortStr& line, int lineType, bool extendedLayout, bool unitPriceOnly,
                              bool& overflow) {
  // Returns before the fields are read, so asterisks in such a line do not set `overflow`.
  if (unitPriceOnly && IsAlternativePositionType(lineType)) return kNoTotalMarker;
  const Extended quantity = ReadQuantity(line, extendedLayout, overflow);
  const Extended price = ReadUnitPrice(line, extendedLayout, overflow);
  return foundation::MoneyProduct(quantity, price);
}

}  // namespace documents
