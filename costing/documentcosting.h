#pragma once
// The costing commands that change the price parts of many positions at
// once, and the two workers every costing change ends in: scaling the sales
// parts of a range and recomputing the unit prices from the parts.

#include <functional>
#include <vector>

#include "documents/linestore.h"
#include "foundation/money.h"
#include "foundation/real48.h"
#include "foundation/shortstrtype.h"

namespace costing {

using foundation::Decimal;
using foundation::Extended;
using foundation::ShortStr;

// Calls visit(line, k) for every position line (types 6, 9, 10, 11) in
// document order, k counting them from 1: the index of its record.
void ForEachPositionLine(const std::function<void(int line, int k)>& visit);
[[nodiscard]] bool IsLockedPosition(int k);
using documents::SalesPartsOf;
Decimal SumOfSalesParts(int k);
// The one writer of a unit price that costing derives: the exact value,
// rounded once to the cent in the line, and the line total from it.
void WritePositionUnitPrice(int line, const Decimal& exact);
using foundation::StoredValue;
// Reads a number typed as text: comma as point, blanks trimmed, empty 0.
Extended NumberOfText(const ShortStr& text);
// The same as the exact decimal typed (the shortest decimal of what
// NumberOfText reads when the text is no plain decimal).
Decimal DecimalOfText(const ShortStr& text);
// 1 + percent / 100, exactly.
Decimal PercentFactor(const Decimal& percent);

// Multiplies the sales parts and the unit prices of the unlocked positions
// on lines firstLine..lastLine by f. A unit price whose field shows
// asterisks is taken from the position's parts. A unit price or total that
// its column cannot show refuses the whole change: the overflow notice,
// nothing changed, false.
[[nodiscard]] bool ScalePositionPricesBy(int firstLine, int lastLine, const Decimal& f);
// The same with f = 1 + p.
[[nodiscard]] bool ScalePositionPrices(int firstLine, int lastLine, Extended p);
// The unit prices of the unlocked positions from their parts, then the sums.
void RecalculateDocumentPrices();
class PriceOverflowGuard;
// The same, where a price beyond its column puts the document back as the
// guard keeps it (false).
[[nodiscard]] bool RecalculateDocumentPricesOrPutBack(PriceOverflowGuard& guard);
// The same, guarded from the state it finds: false when it put it back.
[[nodiscard]] bool RecalculateDocumentPricesOrRefuse();

// Keeps the position records and position lines as a command finds them.
// A command that writes unit prices or line totals calls Accept() before it
// recomputes the sums: when a position line shows a new unit price or total
// that its column cannot show, everything is put back and the sums
// recomputed, which shows the overflow notice, and Accept() is false. A line
// that already showed asterisks and still stands for the same values is no
// new value.
class PriceOverflowGuard {
 public:
  PriceOverflowGuard();
  [[nodiscard]] bool Accept();
  PriceOverflowGuard(const PriceOverflowGuard&) = delete;
  PriceOverflowGuard& operator=(const PriceOverflowGuard&) = delete;

 private:
  struct KeptLine {
    int line = 0;
    int k = 0;
    ShortStr text;
  };
  [[nodiscard]] bool NewValueBeyondColumn(const KeptLine& kept) const;
  documents::PositionRecords records_;
  std::vector<KeptLine> lines_;
};

// Menu 101, 102, 105, 106, 107, 109 and special function 7.
void CostDocumentByPercent();
void CostByTitle();
void CostByLabourShare();
void CostMaterialEquipmentSubcontract();
void CostToEndPrice();
void RoundUnitPrices();
void RoundAllPriceParts();

}  // namespace costing
