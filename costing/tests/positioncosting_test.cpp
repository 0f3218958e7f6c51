/*
 * Checks the costing of a single position in a document: the rates and markups derived from its
 * values, the changes the costing dialog makes to it and to others of its type, and the spreading
 * of its total over other positions. A test on document lines lays them out with CostedPosition,
 * puts the cursor on the source and, where a dialog is needed, replaces it with DialogSets. The
 * commands take their position from the cursor, so Cursor has to come before them.
 */
#include "costing/positioncosting.h"

#include <gtest/gtest.h>

#include "costing/tests/costing_fixture.h"
#include "documents/docsums.h"
#include "foundation/startconfig.h"

namespace costing {
namespace {

using documents::kLabourEk;
using documents::kLabourVk;
using documents::kMaterialEk;
using documents::kMaterialVk;
using documents::kTimeMinutes;

using testing::R;

class PositionCostingTest : public testing::CostingTest {
 protected:
  static void Cursor(int line) {
    documents::editor().CursorLine = line;
    documents::editor().CursorRow = line;
    documents::ReadLine(line);
  }
  // The dialog sets material VK (Tag 105) and the number (200).
  void DialogSets(Extended materialVk, const ShortStr& number = "") {
    // Captured by value, since the hook runs after this call has returned. seen_ keeps the
    // parameters as offered, before the edit.
    dialogs().positionCosting = [=, this](PositionCostingParams& p) {
      seen_ = p;
      p.values[5] = materialVk;
      if (!number.empty()) p.number = number;
      return false;  // cancel keeps what was edited
    };
  }
  PositionCostingParams seen_;
};

TEST_F(PositionCostingTest, DerivedRatesAndMarkups) {
  foundation::config().labourRates.rate1 = Real48(30.0L);
  foundation::config().labourRates.rate2 = Real48(45.0L);
  auto& r = documents::lineStore().CurrentPositionRecord;
  r.setValue(kLabourEk, 20);
  r.setValue(kLabourVk, 33);
  r.setValue(kMaterialEk, 8);
  r.setValue(kMaterialVk, 10);
  DerivePositionCostingValues();
  // A reference into the costing state, so the values after the second call are seen without
  // fetching them again.
  const auto& v = costingState().position;
  EXPECT_EQ(v.ekHourlyRate.value(), 30);  // no time: the rates of lohn.dat
  EXPECT_EQ(v.vkHourlyRate.value(), 45);
  // 33 / 20 is a markup of 65 percent, 10 / 8 one of 25.
  EXPECT_EQ(v.labourMarkup.value(), 65);
  EXPECT_EQ(costingState().markups.material.value(), 25);
  r.setValue(kTimeMinutes, 40);
  foundation::config().options.timesInHours = true;
  foundation::config().options.pieceRateLabour = true;
  DerivePositionCostingValues();
  // Now 20 / 40 * 60, which happens to equal the rate in lohn.dat. The sale side shows the
  // difference: 33 / 40 * 60 = 49.5 instead of 45, and 49.5 / 60 gives the labourFactor -17.5.
  EXPECT_EQ(v.ekHourlyRate.value(), 30);
  EXPECT_EQ(v.vkHourlyRate.value(), R(33.0L / 40 * 60));
  EXPECT_EQ(v.timeFieldValue.value(), R(40.0L / 60));
  EXPECT_EQ(v.labourFactor.value(), R((R(33.0L / 40 * 60) / 60 - 1) * 100));
}

TEST_F(PositionCostingTest, IndividualCostingWritesBackAndRecomputesTheSums) {
  CostedPosition(1, 1, "S1", 2, {10, 5, 0, 0}, {8, 4, 0, 0});
  CostedPosition(2, 2, "S1", 3, {10, 5, 0, 0});
  SetLine(3, documents::kSumLine, "");
  EXPECT_TRUE(documents::RecalculateAllSums());
  Cursor(1);
  DialogSets(20);
  CostPositionIndividually();
  // The dialog was offered material EK 4 and the markup to VK 5, which is 25 percent.
  EXPECT_EQ(seen_.values[3], 4);
  EXPECT_EQ(seen_.values[4], 25);
  EXPECT_EQ(Vk(1, kMaterialVk), 20);
  // Labour 10 plus the new 20, times quantity 2; the sum below adds position 2's unchanged 3 * 15.
  EXPECT_EQ(UnitPrice(1), 30);
  EXPECT_EQ(Total(1), 60);
  EXPECT_EQ(Vk(2, kMaterialVk), 5);  // not copied without the setting
  EXPECT_EQ(documents::GetLineTotal(3), 60 + 45);
  // Not on a position line: nothing.
  Cursor(3);
  CostPositionIndividually();
  EXPECT_EQ(Vk(1, kMaterialVk), 20);
}

TEST_F(PositionCostingTest, AllOfTheSameTypeSkipsLockedAndNumberOne) {
  CostedPosition(1, 1, "S1", 2, {10, 5, 0, 0});
  CostedPosition(2, 2, "S1", 3, {10, 5, 0, 0});
  CostedPosition(3, 3, "S1", 1, {10, 5, 0, 0});
  Position(3).lock = 1;
  CostedPosition(4, 4, "S1", 1, {10, 5, 0, 0});
  Position(4).kind = documents::kArticlePosition;
  // Number "1" stands for an empty entry rather than a service on file, so sharing it does not
  // make two positions the same type.
  CostedPosition(5, 5, "1", 1, {10, 5, 0, 0});
  CostedPosition(6, 6, "1", 1, {10, 5, 0, 0});
  costingState().individualChangesAllOfType = true;
  Cursor(1);
  DialogSets(7);
  CostPositionIndividually();
  // Only position 2 shares number and kind and is unlocked: 10 + 7 = 17, times 3 is 51.
  EXPECT_EQ(Vk(2, kMaterialVk), 7);
  EXPECT_EQ(UnitPrice(2), 17);
  EXPECT_EQ(Total(2), 51);
  EXPECT_EQ(Vk(3, kMaterialVk), 5);
  EXPECT_EQ(Vk(4, kMaterialVk), 5);
  Cursor(5);
  CostPositionIndividually();
  EXPECT_EQ(Vk(5, kMaterialVk), 7);
  EXPECT_EQ(Vk(6, kMaterialVk), 5);
}

// A copy into a position of another quantity whose total its column cannot
// show refuses the copies; the position costed keeps what was typed.
TEST_F(PositionCostingTest, CopiesToTheSameTypeRefuseATotalBeyondItsColumn) {
  struct Case {
    Extended materialVk;
    const char* copiedTotal;  // nullptr: beyond its column
  };
  // With labour 10 the price is 9999.99 or 10000; a hundred of them make 999999.00, which still
  // fits, or 1000000.00, which does not.
  for (const Case& c : {Case{9989.99L, "999999.00"}, Case{9990, nullptr}}) {
    SCOPED_TRACE(c.materialVk);
    CostedPosition(1, 1, "S1", 1, {10, 5, 0, 0});
    CostedPosition(2, 2, "S1", 100, {10, 5, 0, 0});
    SetLine(3, documents::kSumLine, "");
    EXPECT_TRUE(documents::RecalculateAllSums());
    const ShortStr copied = documents::LineText(2);
    // Boxes pile up over both cases, so only the growth is compared.
    const std::size_t shown = Boxes().size();
    costingState().individualChangesAllOfType = true;
    Cursor(1);
    DialogSets(c.materialVk);
    CostPositionIndividually();
    EXPECT_EQ(Vk(1, kMaterialVk), R(c.materialVk));
    if (c.copiedTotal != nullptr) {
      EXPECT_EQ(TotalShown(2), c.copiedTotal);
      continue;
    }
    EXPECT_EQ(Vk(2, kMaterialVk), 5);
    EXPECT_EQ(documents::LineText(2), copied);
    ASSERT_EQ(Boxes().size(), shown + 1);
    EXPECT_EQ(Boxes().back(), documents::kAmountOverflowNotice);
  }
}

TEST_F(PositionCostingTest, UnitPriceAboveTheLimitBeepsAndStillCounts) {
  CostedPosition(1, 1, "S1", 1, {10, 0, 0, 0});
  SetLine(2, documents::kSumLine, "");
  Cursor(1);
  // 200010 with the labour, too wide for the price column.
  DialogSets(200000);
  CostPositionIndividually();
  EXPECT_EQ(plat::TestEnvironment::beeps(), 1);
  EXPECT_EQ(Vk(1, kMaterialVk), 200000);
  EXPECT_NE(documents::LineText(1).find("*"), ShortStr::npos);
  EXPECT_EQ(Boxes().back(), "Achtung: Ueberlauf - zu grosse EP/GP-Werte!");
}

TEST_F(PositionCostingTest, ApportioningSharesByLineTotals) {
  CostedPosition(1, 1, "A", 2, {10, 0, 0, 0});
  CostedPosition(2, 2, "B", 1, {100, 0, 0, 0});
  CostedPosition(3, 3, "C", 3, {100, 0, 0, 0});
  CostedPosition(4, 4, "D", 1, {50, 0, 0, 0});
  Position(4).lock = 1;
  CostedPosition(5, 5, "E", 1, {70, 0, 0, 0});
  documents::SetLineType(5, documents::kAltShortPosition);
  SetLine(6, documents::kSumLine, "");
  EXPECT_TRUE(documents::RecalculateAllSums());
  const Extended before = documents::GetLineTotal(6);
  Cursor(1);
  ApportionPositionOverDocument();
  EXPECT_EQ(Vk(1, kLabourVk), 0);
  EXPECT_EQ(UnitPrice(1), 0);
  EXPECT_EQ(Total(1), 0);
  // Position 1 gives away 2 * 10 = 20. The takers total 100 and 300, so they get 5 and 15; per
  // unit that is 5 / 1 and 15 / 3, hence 105 for both. The locked position and the alternative
  // take no part.
  EXPECT_EQ(Vk(2, kLabourVk), 105);
  EXPECT_EQ(Vk(3, kLabourVk), 105);
  EXPECT_EQ(Vk(4, kLabourVk), 50);
  EXPECT_EQ(Vk(5, kLabourVk), 70);
  EXPECT_EQ(documents::GetLineTotal(6), before);
}

// A source whose price or total showed asterisks (and was read so, as the
// editor reads it) is emptied, and what it held fits the other positions:
// nothing is left beyond its column, so no notice.
TEST_F(PositionCostingTest, ApportioningASourceBeyondItsColumnShowsNoNotice) {
  const struct {
    Extended quantity, price;
    const char* priceShown;
    const char* totalShown;
    const char* shareShown;  // the price of each of the two others after
  } cases[] = {
      {1, 150000, "*****.**", "150000.00", "760.00"},
      {100, 15000, "15000.00", "******.**", "7510.00"},
  };
  // B and C are worth 1000 each, so each takes half: 150000 / 2 / 100 + 10 = 760, and 1500000 / 2
  // / 100 + 10 = 7510.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.priceShown);
    CostedPosition(1, 1, "A", c.quantity, {c.price, 0, 0, 0});
    CostedPosition(2, 2, "B", 100, {10, 0, 0, 0});
    CostedPosition(3, 3, "C", 100, {10, 0, 0, 0});
    // False, because a column of the source overflows.
    EXPECT_FALSE(documents::RecalculateAllSums());
    ASSERT_EQ(PriceShown(1), c.priceShown);
    ASSERT_EQ(TotalShown(1), c.totalShown);
    UnitPrice(1);  // read as the editor reads the line
    EXPECT_NE(Total(1), 0);
    const std::size_t shown = Boxes().size();
    Cursor(1);
    ApportionPositionOverDocument();
    EXPECT_EQ(PriceShown(1), "0.00");
    EXPECT_EQ(PriceShown(2), c.shareShown);
    EXPECT_EQ(PriceShown(3), c.shareShown);
    EXPECT_EQ(Boxes().size(), shown);
  }
}

TEST_F(PositionCostingTest, ApportioningThatCannotDistributeChangesNothing) {
  // Quantity 0 makes the total 0, so there is nothing to share out.
  CostedPosition(1, 1, "A", 0, {10, 0, 0, 0});
  CostedPosition(2, 2, "B", 1, {100, 0, 0, 0});
  Cursor(1);
  ApportionPositionOverDocument();
  EXPECT_EQ(Vk(1, kLabourVk), 10);
  CostedPosition(1, 1, "A", 2, {10, 0, 0, 0});
  // Now there are 20 to share, but the only possible taker is locked.
  Position(2).lock = 1;
  Cursor(1);
  ApportionPositionOverDocument();
  EXPECT_EQ(Vk(1, kLabourVk), 10);
  EXPECT_EQ(UnitPrice(1), 10);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Position kann nicht verteilt werden!",
                                               "Position kann nicht verteilt werden!"}));
  // A locked position at the cursor is not apportioned.
  Position(2).lock = 0;
  // Position 2 was released first, so only the source's own lock can stop the command.
  Position(1).lock = 1;
  ApportionPositionOverDocument();
  EXPECT_EQ(Vk(1, kLabourVk), 10);
  EXPECT_EQ(Vk(2, kLabourVk), 100);
}

}  // namespace
}  // namespace costing
