#pragma once
// Surcharges and discounts: as a line of type 8 (an amount, a percentage of
// the sum above, of the last N positions or of the delivered material), or
// as a percent position (kind 3) priced from the positions it refers to.

#include <optional>

#include "foundation/shortstrtype.h"

namespace costing {

using foundation::ShortStr;

// Menus 93 and 94; the automatic transfer passes its value text instead of
// asking.
void InsertAbsoluteSurcharge(const std::optional<ShortStr>& valueText = std::nullopt);
void InsertPercentSurcharge(const std::optional<ShortStr>& valueText = std::nullopt);
// Menu 95, special functions 32, 33 and 34.
void InsertRangeSurcharge();
void InsertMaterialSurcharge();
void MakeRangeSurchargePosition();
void MakeNumberedSurchargePosition();

}  // namespace costing
