/*
 * Keeps the dependent prices and percentages of a dialog consistent after one field changes, and
 * works out the factors that spread an extra sales amount over four cost types. The start
 * functions fill the variables; the edit functions then expect the changed field's new value to be
 * in the struct already and take only its tag. The distribution changes no position itself: it
 * hands back an outcome and factors for the caller to apply.
 */
#include "costing/dialogmath.h"

#include "costing/documentcosting.h"
#include "costing/positioncosting.h"
#include "foundation/helpers.h"
#include "foundation/money.h"

namespace costing {

namespace {

using foundation::Decimal;

// (vk - ek) / ek x 100, 0 without EK.
Real48 MarkupOf(Real48 ek, Real48 vk) {
  if (ek.value() == 0) return Real48();
  return StoredValue((vk.value() - ek.value()) / ek.value() * 100);
}

// The discount of `price` on `list` in percent, 0 without a list price.
Real48 DiscountOf(Real48 list, Real48 price) {
  if (list.value() == 0) return Real48();
  return StoredValue((list.value() - price.value()) / list.value() * 100);
}

// The unit price after a discount, to the exact cent the line gets.
Real48 DiscountedCents(Real48 gross, Real48 discount) {
  // Multiplies before dividing and rounds once at the end: 19.99 less 15 percent is 19.99 x 85 /
  // 100 = 16.9915, which gives 16.99.
  return StoredValue(
      foundation::RoundedCents({Decimal::Of(gross), Decimal(100) - Decimal::Of(discount)}, {100}).stored());
}

// The VK the position gets, to the cent it shows in the dialog and in the
// line.
Real48 WithMarkup(Real48 ek, Real48 markup) {
  return SalesAtMarkup(ek, markup);
}

}  // namespace

ArticlePriceVariables StartArticlePrice(Real48 list, Real48 ek, Real48 vk) {
  ArticlePriceVariables v;
  v.list = list;
  v.ek = ek;
  v.vk = vk;
  v.discount = DiscountOf(list, ek);
  v.markup = MarkupOf(ek, vk);
  return v;
}

void ApplyArticlePriceEdit(ArticlePriceVariables& v, int tag) {
  switch (tag) {
    case 102:
      if (v.list.value() == 0) {
        v.discount = Real48();
        return;
      }
      // A list price of 200 less 25 percent gives 200 x 75 x 0.01 = 150. The mark-up is held, so
      // VK follows the new EK.
      v.ek = StoredValue(
          (Decimal::Of(v.list) * (Decimal(100) - Decimal::Of(v.discount)) * Decimal::FromUnits(1, 2))
              .stored());
      v.vk = WithMarkup(v.ek, v.markup);
      break;
    case 103:
      v.discount = DiscountOf(v.list, v.ek);
      v.vk = WithMarkup(v.ek, v.markup);
      break;
    case 104:
      v.vk = WithMarkup(v.ek, v.markup);
      break;
    case 105:
      // A typed VK moves only the mark-up: EK 80 and VK 100 give 25 percent. With EK 0 the mark-up
      // becomes 0 and the VK stays as typed.
      v.markup = MarkupOf(v.ek, v.vk);
      break;
    default:
      break;
  }
}

PositionDiscountVariables StartPositionDiscount(Real48 gross, Real48 discount) {
  PositionDiscountVariables v;
  v.gross = gross;
  v.discount = discount;
  v.net = DiscountedCents(gross, discount);
  return v;
}

void ApplyPositionDiscountEdit(PositionDiscountVariables& v, int tag) {
  if (tag == 102) {
    v.net = DiscountedCents(v.gross, v.discount);
  } else if (tag == 103) {
    // No percentage can be formed on a zero price, so a typed unit price is dropped here as well.
    if (v.gross.value() == 0) {
      v.discount = Real48();
      v.net = Real48();
    } else {
      // A unit price above the price before discount gives a negative discount: 110 on 100 is -10
      // percent.
      v.discount = DiscountOf(v.gross, v.net);
    }
  }
}

Extended PositionDiscountFactor(const PositionDiscountVariables& v) {
  return v.gross.value() == 0 ? 0 : v.net.value() / v.gross.value();
}

Extended SalesSum(const DistributionBasis& basis) {
  return basis.vkSums[0] + basis.vkSums[1] + basis.vkSums[2] + basis.vkSums[3];
}

Distribution ComputeDistribution(const DistributionBasis& basis, const DistributionEntry& entry) {
  Distribution d;
  Decimal shares;
  for (const Real48& q : entry.shares) shares += Decimal::Of(q);
  // Four shares typed with two decimals need not add up to exactly 100 as
  // binary reals; to the cent they must.
  if (!(foundation::CentsOf(shares) == Decimal(100))) {
    d.outcome = DistributionOutcome::SharesNot100;
    return d;
  }
  Extended markup = entry.markup.value();
  const Extended perHour = entry.marginPerHour.value();
  if (perHour != 0) {
    if (markup != 0) {
      d.outcome = DistributionOutcome::BothGiven;
      return d;
    }
    const Extended v = basis.salesTotal;
    if (v != 0 && basis.minutes != 0) {
      const Extended hours = basis.minutes / 60;
      const Extended margin = StoredValue(hours * perHour).value();
      // The margin is handed back even when the mark-up comes out at 0 and the outcome stays
      // Unchanged.
      d.margin = margin;
      const Extended labourBound = hours * basis.fixedCostRate;
      // The mark-up that lifts the sales total to costs plus margin. With 120 minutes, 50 per
      // hour, a fixed rate of 40, EK of 300 and 100 and a sales total of 500, the target is 300 +
      // 100 + 80 + 100 = 580, so 80 x 100 / 500 = 16 percent. A sales total above the target gives
      // a negative mark-up.
      markup =
          StoredValue((basis.materialEk + basis.subcontractEk + labourBound + margin - v) * 100 / v).value();
    }
  }
  if (markup == 0) return d;
  const Extended extra = SalesSum(basis) * markup * 0.01L;
  for (int i = 0; i < 4; ++i) {
    const Extended p = basis.vkSums[i];
    // With VK sums of 400, 300, 200 and 100 and a mark-up of 10 percent the extra is 100; a labour
    // share of 50 percent then gives 50 / 400 + 1 = 1.125.
    d.factors[i] = p != 0 ? entry.shares[i].value() * 0.01L * extra / p + 1.0L : 1.0L;
  }
  d.outcome = DistributionOutcome::Scale;
  return d;
}

Extended ToOtherCurrency(Extended amount, bool euroMode) {
  return euroMode ? foundation::EuroToDm(amount) : foundation::DmToEuro(amount);
}

Extended FromOtherCurrency(Extended amount, bool euroMode) {
  return euroMode ? foundation::DmToEuro(amount) : foundation::EuroToDm(amount);
}

}  // namespace costing
