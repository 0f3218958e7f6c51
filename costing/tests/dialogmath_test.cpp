// The arithmetic of the article price, position discount, cost-type
// distribution and foreign-currency dialogs, without their forms.

#include "costing/dialogmath.h"

#include <gtest/gtest.h>

#include "foundation/startconfig.h"

namespace costing {
namespace {

using foundation::Real48;

Extended R(Extended x) {
  return Real48(x).value();
}

class DialogMathTest : public ::testing::Test {
 protected:
  void SetUp() override { foundation::ResetConfig(); }
  void TearDown() override { foundation::ResetConfig(); }
};

TEST_F(DialogMathTest, ArticlePriceStartsWithDiscountAndMarkup) {
  const ArticlePriceVariables v = StartArticlePrice(Real48(100), Real48(80), Real48(100));
  EXPECT_EQ(v.discount.value(), 20);
  EXPECT_EQ(v.markup.value(), 25);
  // Neither a list price nor an EK: both percentages 0.
  const ArticlePriceVariables none = StartArticlePrice(Real48(), Real48(), Real48(12));
  EXPECT_EQ(none.discount.value(), 0);
  EXPECT_EQ(none.markup.value(), 0);
}

TEST_F(DialogMathTest, ArticlePriceEditsTable) {
  struct Case {
    int tag;
    Extended list, discount, ek, markup, vk;  // before the edit, the edited value in place
    Extended wantDiscount, wantEk, wantMarkup, wantVk;
  } cases[] = {
      // Discount 20 on list 100 gives EK 80, with mark-up 25 VK 100.
      {102, 100, 20, 0, 25, 0, 20, 80, 25, 100},
      // VK 120 at EK 80: mark-up 50.
      {105, 100, 20, 80, 25, 120, 20, 80, 50, 120},
      // A new EK: the discount follows, VK keeps the mark-up.
      {103, 100, 0, 90, 10, 0, 10, 90, 10, 99},
      // A new mark-up: only VK follows.
      {104, 100, 20, 80, 50, 0, 20, 80, 50, 120},
      // No list price: an EK gives discount 0 ...
      {103, 0, 7, 50, 10, 0, 0, 50, 10, 55},
      // ... and a discount cannot give an EK: it goes back to 0, EK and VK stay.
      {102, 0, 10, 50, 10, 55, 0, 50, 10, 55},
      // VK without EK: mark-up 0.
      {105, 0, 0, 0, 33, 40, 0, 0, 0, 40},
  };
  for (const Case& c : cases) {
    ArticlePriceVariables v{Real48(c.list), Real48(c.discount), Real48(c.ek), Real48(c.markup), Real48(c.vk)};
    ApplyArticlePriceEdit(v, c.tag);
    EXPECT_EQ(v.discount.value(), R(c.wantDiscount)) << c.tag;
    EXPECT_EQ(v.ek.value(), R(c.wantEk)) << c.tag;
    EXPECT_EQ(v.markup.value(), R(c.wantMarkup)) << c.tag;
    EXPECT_NEAR(static_cast<double>(v.vk.value()), static_cast<double>(c.wantVk), 1e-9) << c.tag;
  }
}

TEST_F(DialogMathTest, PositionDiscountTable) {
  PositionDiscountVariables v = StartPositionDiscount(Real48(200), Real48(5));
  EXPECT_EQ(v.net.value(), 190);
  v.discount = Real48(10);
  ApplyPositionDiscountEdit(v, 102);
  EXPECT_EQ(v.net.value(), 180);
  v.net = Real48(150);
  ApplyPositionDiscountEdit(v, 103);
  EXPECT_EQ(v.discount.value(), 25);
  EXPECT_EQ(PositionDiscountFactor(v), R(150) / R(200));
  // Without a price before discount any net price becomes 0, and so do the
  // costing values.
  PositionDiscountVariables zero = StartPositionDiscount(Real48(), Real48(5));
  zero.net = Real48(30);
  ApplyPositionDiscountEdit(zero, 103);
  EXPECT_EQ(zero.discount.value(), 0);
  EXPECT_EQ(zero.net.value(), 0);
  EXPECT_EQ(PositionDiscountFactor(zero), 0);
}

DistributionEntry Entry(std::array<Extended, 4> shares, Extended markup, Extended perHour = 0) {
  DistributionEntry e;
  for (int i = 0; i < 4; ++i) e.shares[i] = Real48(shares[i]);
  e.markup = Real48(markup);
  e.marginPerHour = Real48(perHour);
  return e;
}

DistributionBasis Basis() {
  DistributionBasis b;
  b.vkSums = {1000, 500, 0, 500};
  b.materialEk = 300;
  b.subcontractEk = 200;
  b.minutes = 600;
  b.salesTotal = 2000;
  return b;
}

TEST_F(DialogMathTest, DistributionSpreadsTheExtraAmountByShares) {
  const Distribution d = ComputeDistribution(Basis(), Entry({40, 40, 10, 10}, 10));
  ASSERT_EQ(d.outcome, DistributionOutcome::Scale);
  EXPECT_NEAR(static_cast<double>(d.factors[0]), 1.08, 1e-15);
  EXPECT_NEAR(static_cast<double>(d.factors[1]), 1.16, 1e-15);
  // No equipment sales: its parts keep their values.
  EXPECT_EQ(d.factors[2], 1);
  EXPECT_NEAR(static_cast<double>(d.factors[3]), 1.04, 1e-15);
  EXPECT_FALSE(d.margin);
}

TEST_F(DialogMathTest, DistributionChecksTheSharesToTheCent) {
  struct Case {
    std::array<Extended, 4> shares;
    Extended markup, perHour;
    DistributionOutcome want;
  } cases[] = {
      {{33.33L, 33.33L, 33.34L, 0}, 10, 0, DistributionOutcome::Scale},
      {{33.33L, 33.33L, 33.33L, 0}, 10, 0, DistributionOutcome::SharesNot100},
      {{0, 0, 0, 0}, 10, 0, DistributionOutcome::SharesNot100},
      {{100, 0, 0, 0}, 10, 50, DistributionOutcome::BothGiven},
      {{100, 0, 0, 0}, 0, 0, DistributionOutcome::Unchanged},
      // The shares are checked before anything else.
      {{50, 0, 0, 0}, 10, 50, DistributionOutcome::SharesNot100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ComputeDistribution(Basis(), Entry(c.shares, c.markup, c.perHour)).outcome, c.want)
        << c.shares[0] << " " << c.markup << " " << c.perHour;
}

TEST_F(DialogMathTest, DistributionByContributionPerHour) {
  // 10 hours at 50 per hour: margin 500; target 300 + 200 + 500 = 1000 on
  // a sales total of 2000 is a mark-up of -50 %.
  Distribution d = ComputeDistribution(Basis(), Entry({100, 0, 0, 0}, 0, 50));
  ASSERT_EQ(d.outcome, DistributionOutcome::Scale);
  EXPECT_EQ(*d.margin, 500);
  EXPECT_EQ(d.factors[0], R(0.0L));  // labour takes all of the -1000
  // Fixed labour costs at 20 per hour add 200 to the target: -40 %.
  DistributionBasis fixed = Basis();
  fixed.fixedCostRate = 20;
  d = ComputeDistribution(fixed, Entry({100, 0, 0, 0}, 0, 50));
  EXPECT_NEAR(static_cast<double>(d.factors[0]), 0.2, 1e-15);
  // Without time in the overview a contribution per hour changes nothing.
  DistributionBasis noTime = Basis();
  noTime.minutes = 0;
  d = ComputeDistribution(noTime, Entry({100, 0, 0, 0}, 0, 50));
  EXPECT_EQ(d.outcome, DistributionOutcome::Unchanged);
  EXPECT_FALSE(d.margin);
}

TEST_F(DialogMathTest, OtherCurrencyBothWays) {
  EXPECT_EQ(ToOtherCurrency(R(195.58L), false), R(100));
  EXPECT_EQ(FromOtherCurrency(R(50), false), R(97.79L));
  EXPECT_EQ(ToOtherCurrency(R(100), true), R(195.58L));
  EXPECT_EQ(FromOtherCurrency(R(97.79L), true), R(50));
}

}  // namespace
}  // namespace costing
