#pragma once
// The arithmetic of the service mask on the current service: a field's
// change carried through to the others, the costing from the article lines,
// and the moves of the active cell in the article table.

#include <cstdint>
#include <functional>

#include "foundation/shortstrtype.h"

namespace masterdata {

// Field tags of the service mask.
inline constexpr int kServicePriceTag = 109, kServiceTimeTag = 110, kServiceLabourFactorTag = 114,
                     kServiceLabourSaleTag = 118;

// Carries the change of the field `tag` through: labour from the time or the
// factor, the time from the labour, a sale from its cost and markup, the
// markups from the sales; every such change sets the price to the sum of
// the four sale values. False when the tag changes nothing.
[[nodiscard]] bool ApplyServiceFieldChange(int tag);

// The costing from the article lines (l- labour, g- equipment, f-
// subcontract, * nothing, any other material). In time-sum mode the time is
// the sum of the articles' time values, unless a labour line is there: then
// `notice` gets "Nicht mit l- !" and the labour lines give the time.
void RecomputeServiceFromArticles(bool timeSum,
                                  const std::function<void(const foundation::ShortStr&)>& notice);

struct TableCell {
  int32_t row = 0, col = 0;
  [[nodiscard]] bool operator==(const TableCell&) const = default;
};
// Where a move of the active cell by `command` from `from` towards `to`
// ends: the text column is passed over, and left and right moves wrap
// into the row above or below (within rows 1..rowLimit).
TableCell ServiceTableCellMove(uint16_t command, TableCell from, TableCell to, int32_t rowLimit);

}  // namespace masterdata
