#pragma once
// The arithmetic of the small costing dialogs, apart from their forms: the
// article price (list price, discount, EK, mark-up and VK kept consistent),
// the discount of one position, the spreading of an extra amount over the
// four cost types, and an amount taken into the other currency and back.
// The values are the dialogs' six-byte reals, computed from the decimals
// they stand for; a price the position gets from a dialog (the VK of the
// article price, the discounted unit price) is rounded to the cent it shows,
// and so is the currency conversion.

#include <array>
#include <optional>

#include "foundation/real48.h"

namespace costing {

using foundation::Extended;
using foundation::Real48;

// TListenpreis: 101 list price, 102 discount %, 103 EK, 104 mark-up %, 105 VK.
struct ArticlePriceVariables {
  Real48 list, discount, ek, markup, vk;
};
// The discount of EK on the list price, the mark-up of VK on EK.
ArticlePriceVariables StartArticlePrice(Real48 list, Real48 ek, Real48 vk);
// After the field of `tag` was changed. Without a list price a discount
// cannot give an EK: the discount goes back to 0 and EK and VK stay.
void ApplyArticlePriceEdit(ArticlePriceVariables& v, int tag);

// TPositionsrabatt: 101 price before discount, 102 discount %, 103 unit price.
struct PositionDiscountVariables {
  Real48 gross, discount, net;
};
PositionDiscountVariables StartPositionDiscount(Real48 gross, Real48 discount);
void ApplyPositionDiscountEdit(PositionDiscountVariables& v, int tag);
// What the position's costing values are multiplied by: net / gross, 0
// without a price before discount.
Extended PositionDiscountFactor(const PositionDiscountVariables& v);

// TVerteilung. Cost types in the order labour, material, equipment,
// subcontract.
struct DistributionEntry {
  std::array<Real48, 4> shares;  // 101-104, percent of the extra amount
  Real48 markup;                 // 105, percent on the sales total
  Real48 marginPerHour;          // 106, target contribution per hour
};
struct DistributionBasis {
  std::array<Extended, 4> vkSums{};
  Extended materialEk = 0, subcontractEk = 0;
  Extended minutes = 0;
  Extended salesTotal = 0;     // V: the line totals of the positions
  Extended fixedCostRate = 0;  // per hour; 0 without fixed labour costs
};
enum class DistributionOutcome {
  Unchanged,     // no mark-up results: nothing to do
  SharesNot100,  // "Summe nicht 100!"
  BothGiven,     // "Aufschlag ODER DB/Std eingeben!"
  Scale,         // multiply the VK parts by the factors
};
struct Distribution {
  DistributionOutcome outcome = DistributionOutcome::Unchanged;
  std::array<Extended, 4> factors{1, 1, 1, 1};
  std::optional<Extended> margin;  // the contribution margin a DB/Std entry sets
};
Extended SalesSum(const DistributionBasis& basis);
// The shares count when they add up to 100.00 to the cent. A cost type
// without sales keeps its parts (factor 1), so alternatives, positions
// outside the overview's range and parts that cancel in the sum keep their
// prices.
Distribution ComputeDistribution(const DistributionBasis& basis, const DistributionEntry& entry);

// TFOctransFremd: the amount of a field in the other currency (euro while
// the program works in the national currency, the national currency in
// euro mode) and an entry in it converted back; both rounded to cents.
Extended ToOtherCurrency(Extended amount, bool euroMode);
Extended FromOtherCurrency(Extended amount, bool euroMode);

}  // namespace costing
