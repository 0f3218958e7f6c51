#pragma once
// The fixed columns of a document line and the rules for numbers that do not
// fit them. Pure functions on line texts; the line store's accessors apply
// them to stored lines. Columns are 1-based.

#include <string>

#include "foundation/money.h"
#include "foundation/real48.h"
#include "foundation/shortstrtype.h"

namespace documents {

using foundation::Extended;
using foundation::ShortStr;

struct ColumnRange {
  int first;
  int last;
  int width() const { return last - first + 1; }
};

struct LineColumns {
  ColumnRange positionNumber;
  ColumnRange quantity;
  ColumnRange text;
  ColumnRange grossPrice;       // extended layout only
  ColumnRange discountPercent;  // extended layout only
  ColumnRange unitPrice;
  ColumnRange total;   // where a position total is written
  ColumnRange amount;  // sums, VAT and discount lines; also where totals are read
};
const LineColumns& ColumnsFor(bool extendedLayout);

// A total of exactly this marks an alternative position without a total.
inline constexpr Extended kNoTotalMarker = -1e8L;
// The column whose '*' shows an overflowed unit price or total.
inline constexpr int kUnitPriceOverflowColumn = 64;
inline constexpr int kTotalOverflowColumn = 77;

// The notice for amounts too large for their columns.
inline constexpr const char* kAmountOverflowNotice = "Achtung: Ueberlauf - zu grosse EP/GP-Werte!";

// Str(x:width:decimals).
ShortStr FormatFixed(Extended x, int width, int decimals);

// The characters of columns first..last (blanks where the text is shorter).
ShortStr ColumnText(const ShortStr& line, int first, int last);
inline ShortStr ColumnText(const ShortStr& line, ColumnRange r) {
  return ColumnText(line, r.first, r.last);
}
// Writes text over the line from column `first`, padding the line to 80
// first; the result is cut at 80 characters.
void PutColumns(ShortStr& line, int first, const ShortStr& text);
ShortStr PadLine(ShortStr line);  // cut or padded with blanks to 80

// Field texts with their overflow rules.
ShortStr QuantityField(Extended x, int decimals, bool extendedLayout);
// A unit price is written as the cents of the exact value it stands for,
// rounded once, half away from zero; a stored real stands for its shortest
// decimal. Beyond the field's range it shows asterisks.
ShortStr UnitPriceField(const foundation::Decimal& x, bool extendedLayout);
ShortStr UnitPriceField(Extended x, bool extendedLayout);
// Whether the cents of x show in the unit-price field.
[[nodiscard]] bool UnitPriceFits(const foundation::Decimal& x, bool extendedLayout);
ShortStr TotalField(Extended x, bool extendedLayout);
// Whether the cents of x show in the total field.
[[nodiscard]] bool TotalFits(const foundation::Decimal& x, bool extendedLayout);
ShortStr GrossPriceField(Extended x);
ShortStr DiscountPercentField(Extended x);
[[nodiscard]] bool AmountFits(Extended x);
ShortStr AmountField(Extended x);
// The same for an exact amount: its cents as they are, without a detour
// through the binary value.
[[nodiscard]] bool AmountFits(const foundation::Decimal& x);
ShortStr AmountField(const foundation::Decimal& x);

// Readers; `overflow` is set (never cleared) when the field shows asterisks.
Extended ReadQuantity(const ShortStr& line, bool extendedLayout, bool& overflow);
int ReadQuantityDecimals(const ShortStr& line, bool extendedLayout);
Extended ReadUnitPrice(const ShortStr& line, bool extendedLayout, bool& overflow);
Extended ReadTotal(const ShortStr& line, bool& overflow);

// Writers on a line text.
void WriteQuantity(ShortStr& line, int decimals, Extended x, bool extendedLayout);
void WriteUnitPrice(ShortStr& line, Extended x, bool extendedLayout);
void WriteUnitPrice(ShortStr& line, const foundation::Decimal& x, bool extendedLayout);
void WriteTotal(ShortStr& line, Extended x, bool extendedLayout);
void WriteAmount(ShortStr& line, Extended x);
void WriteAmount(ShortStr& line, const foundation::Decimal& x);

// The total of a position line from its quantity and unit price, rounded to
// cents; the no-total marker for an alternative position under the
// unit-price-only option.
Extended ComputePositionTotal(const ShortStr& line, int lineType, bool extendedLayout, bool unitPriceOnly,
                              bool& overflow);

}  // namespace documents
