/*
 * Runs the commands that reprice a whole document, by percentage, title, end price, labour share,
 * cost kind or rounding, and checks record parts, unit prices and totals afterwards. A test first
 * puts a handler into the dialog slot that the command will ask, then calls the command. A handler
 * returning true confirms the values it filled in, and one returning false cancels. Position 2
 * starts out locked, so several tests use it to see that a command passes over locked positions.
 */
#include "costing/documentcosting.h"

#include <gtest/gtest.h>

#include "costing/tests/costing_fixture.h"
#include "documents/docsums.h"

namespace costing {
namespace {

using documents::kEquipmentEk;
using documents::kEquipmentVk;
using documents::kLabourEk;
using documents::kLabourVk;
using documents::kMaterialEk;
using documents::kMaterialVk;
using documents::kSubcontractVk;
using foundation::RoundCents;

using testing::R;

class DocumentCostingTest : public testing::CostingTest {
 protected:
  void SetUp() override {
    CostingTest::SetUp();
    // The parts run labour, material, equipment, subcontract. 10.005 + 20.004 + 1 = 31.009 makes a
    // unit price of 31.01, and the fractions of a cent reveal whether a part has been rounded.
    CostedPosition(1, 1, "1", 2, {10.005L, 20.004L, 0, 1});
    CostedPosition(2, 2, "2", 1, {100, 50, 5, 0});
    Position(2).lock = 1;
    CostedPosition(3, 3, "3", 3, {1.11L, 0, 0, 0});
  }
  template <class P>
  static std::function<bool(P&)> Answer(std::function<void(P&)> fill) {
    return [fill](P& p) {
      fill(p);
      return true;
    };
  }
  template <class P>
  static std::function<bool(P&)> Cancel() {
    return [](P&) { return false; };
  }
  std::vector<ShortStr> Lines() const {
    std::vector<ShortStr> lines;
    for (int i = 1; i <= 10; ++i) lines.push_back(documents::LineText(i));
    return lines;
  }
};

TEST_F(DocumentCostingTest, PercentCostingScalesUnlockedPartsAndUnitPrices) {
  // The comma is the decimal separator: 10,5 gives the factor 1.105, so labour 10.005 becomes
  // 11.055525 and is stored as 11.06.
  dialogs().percentCosting = Answer<TextEntryParams>([](auto& p) { p.text = "10,5"; });
  CostDocumentByPercent();
  EXPECT_EQ(Vk(1, kLabourVk), RoundCents(10.005L * 1.105L));
  EXPECT_EQ(Vk(1, kMaterialVk), RoundCents(20.004L * 1.105L));
  EXPECT_EQ(Vk(1, kSubcontractVk), RoundCents(1.105L));
  // The line's unit price is the old one scaled, not the sum of the parts.
  EXPECT_EQ(UnitPrice(1), RoundCents(RoundCents(31.009L) * 1.105L));
  EXPECT_EQ(Total(1), RoundCents(2 * UnitPrice(1)));
  EXPECT_EQ(Vk(2, kLabourVk), 100);
  EXPECT_EQ(UnitPrice(2), 155);
  RecalculateDocumentPrices();
  EXPECT_EQ(UnitPrice(1), RoundCents(Vk(1, kLabourVk) + Vk(1, kMaterialVk) + Vk(1, kSubcontractVk)));
}

TEST_F(DocumentCostingTest, EmptyPercentOnlyRoundsAndCancelChangesNothing) {
  // Line texts and position record are copied separately, since both have to survive the six
  // cancelled dialogs.
  const auto before = Lines();
  const auto record = Position(1).values;
  dialogs().percentCosting = Cancel<TextEntryParams>();
  CostDocumentByPercent();
  dialogs().endPrice = Cancel<TextEntryParams>();
  CostToEndPrice();
  dialogs().titleCosting = Cancel<TitleCostingParams>();
  CostByTitle();
  dialogs().labourCosting = Cancel<LabourCostingParams>();
  CostByLabourShare();
  dialogs().materialCosting = Cancel<MaterialCostingParams>();
  CostMaterialEquipmentSubcontract();
  dialogs().rounding = Cancel<RoundingParams>();
  RoundUnitPrices();
  EXPECT_EQ(Lines(), before);
  EXPECT_EQ(Position(1).values, record);
  // A text that is no number counts as 0 percent, but the confirmed command still rounds: 10.005
  // becomes 10.01 and 20.004 becomes 20.00.
  dialogs().percentCosting = Answer<TextEntryParams>([](auto& p) { p.text = "abc"; });
  CostDocumentByPercent();
  EXPECT_EQ(Vk(1, kLabourVk), R(10.01L));
  EXPECT_EQ(Vk(1, kMaterialVk), 20.0L);
}

TEST_F(DocumentCostingTest, TitleCostingChangesOnlyTheNthTitle) {
  SetLine(5, documents::kTitleHead, "Titel A");
  CostedPosition(6, 4, "4", 1, {10, 0, 0, 0});
  SetLine(7, documents::kTitleSum, "");
  SetLine(8, documents::kTitleHead, "Titel B");
  CostedPosition(9, 5, "5", 1, {10, 0, 0, 0});
  CostedPosition(10, 6, "6", 1, {10, 0, 0, 0});
  SetLine(11, documents::kTitleSum, "");
  // The cases run on one document, so their results build up. Titles 0 and 3 do not exist and
  // change nothing, title 2 takes position 5 from 10 to 12, then title 1 does the same for
  // position 4 while position 5 stays at 12.
  const struct {
    const char* title;
    Extended expected4, expected5;
  } cases[] = {{"0", 10, 10}, {"3", 10, 10}, {"2", 10, 12}, {"1", 12, 12}};
  for (const auto& c : cases) {
    dialogs().titleCosting = Answer<TitleCostingParams>([&](auto& p) {
      p.title = c.title;
      p.percent = "20";
    });
    CostByTitle();
    EXPECT_EQ(Vk(4, kLabourVk), c.expected4) << c.title;
    EXPECT_EQ(Vk(5, kLabourVk), c.expected5) << c.title;
  }
  EXPECT_EQ(Vk(6, kLabourVk), 12);
  // Position 1 stands before the first title and is not even rounded.
  EXPECT_EQ(Vk(1, kLabourVk), R(10.005L));
}

TEST_F(DocumentCostingTest, EndPriceTargetsTheGrossAmount) {
  documents::lineStore().positions[2].lock = 0;
  SetLine(4, documents::kSurchargeLine, "");
  documents::SetLineAmount(4, 10);
  SetLine(5, documents::kVatLine, "");
  EXPECT_TRUE(documents::RecalculateAllSums());
  dialogs().endPrice = Answer<TextEntryParams>([](auto& p) { p.text = "500"; });
  CostToEndPrice();
  Extended gross = 0;
  for (int line : {1, 2, 3, 4, 5}) gross += documents::GetLineTotal(line);
  // Unit prices are whole cents multiplied by the quantities 2, 1 and 3, so the gross amount can
  // miss 500 by a few cents.
  EXPECT_NEAR(gross, 500, 0.05L);
  EXPECT_FALSE(documents::editor().NoRedraw);
  const auto before = Lines();
  dialogs().endPrice = Answer<TextEntryParams>([](auto& p) { p.text = "0"; });
  CostToEndPrice();
  EXPECT_EQ(Lines(), before);
}

TEST_F(DocumentCostingTest, LabourShareAbsoluteWinsOverPercent) {
  Position(1).setValue(documents::kTimeMinutes, 90);
  Position(1).setValue(kLabourEk, 8);
  Position(2).setValue(documents::kTimeMinutes, 90);
  // Both ways to set VK are switched on. 50 percent would give 10.005 * 1.5 = 15.0075, the hourly
  // rate gives 90 / 60 * 33.33 = 49.995 before rounding, and the rate has to win. EK has only its
  // percentage: 8 * 1.125 = 9.
  dialogs().labourCosting = Answer<LabourCostingParams>([](auto& p) {
    p.ekPercentOn = true;
    p.ekPercent = 12.5L;
    p.vkPercentOn = true;
    p.vkPercent = 50;
    p.vkAbsoluteOn = true;
    p.vkRate = 33.33L;
  });
  CostByLabourShare();
  EXPECT_EQ(Vk(1, kLabourEk), 9);
  EXPECT_EQ(Vk(1, kLabourVk), RoundCents(90.0L / 60 * 33.33L));
  EXPECT_EQ(Vk(2, kLabourVk), 100);
  EXPECT_EQ(UnitPrice(1), RoundCents(Vk(1, kLabourVk) + Vk(1, kMaterialVk) + Vk(1, kSubcontractVk)));
}

TEST_F(DocumentCostingTest, CostKindMarkupWithArticleAndPositionRanges) {
  CostedPosition(4, 4, "A7", 1, {0, 0, 10, 0}, {0, 4, 4, 0});
  CostedPosition(5, 5, "B9x", 1, {0, 0, 10, 0}, {0, 4, 4, 0});
  CostedPosition(6, 6, "C1", 1, {0, 0, 10, 0}, {0, 4, 4, 0});
  CostedPosition(7, 7, "AA", 1, {0, 0, 10, 0}, {0, 4, 4, 0});
  Position(7).lock = 1;
  dialogs().materialCosting = Answer<MaterialCostingParams>([](auto& p) {
    p.kind = CostKind::Equipment;
    p.change = CostChange::SetMarkup;
    p.percent = 25;
    p.fromArticle = "A";
    p.toArticle = "B";
  });
  CostMaterialEquipmentSubcontract();
  // EK 4 plus 25 percent is 5, whatever VK was before. The upper bound B takes in B9x, which
  // begins with it, while C1 lies outside. AA lies inside but is locked.
  EXPECT_EQ(Vk(4, kEquipmentVk), 5);
  EXPECT_EQ(Vk(5, kEquipmentVk), 5);
  EXPECT_EQ(Vk(6, kEquipmentVk), 10);
  EXPECT_EQ(Vk(7, kEquipmentVk), 10);
  EXPECT_EQ(Vk(4, kMaterialVk), 0);
  EXPECT_EQ(UnitPrice(4), 5);
  // Position range by position numbers; a number not found changes nothing.
  dialogs().materialCosting = Answer<MaterialCostingParams>([](auto& p) {
    p.change = CostChange::ChangeVk;
    p.percent = 100;
    p.positionRange = true;
    p.fromPosition = "B9x";
    p.toPosition = "nowhere";
  });
  CostMaterialEquipmentSubcontract();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Positions-Nummer nicht gefunden"});
  EXPECT_EQ(Vk(5, kMaterialVk), 0);
  // Both ends of the range count: positions 5 and 6 go from EK 4 to 2, and position 4 before them
  // keeps its 4. The cost kind is left at its default, which the result shows to be material.
  dialogs().materialCosting = Answer<MaterialCostingParams>([](auto& p) {
    p.change = CostChange::ChangeEk;
    p.percent = -50;
    p.positionRange = true;
    p.fromPosition = "B9x";
    p.toPosition = "C1";
  });
  CostMaterialEquipmentSubcontract();
  EXPECT_EQ(Position(4).value(kMaterialEk), 4);
  EXPECT_EQ(Position(5).value(kMaterialEk), 2);
  EXPECT_EQ(Position(6).value(kMaterialEk), 2);
}

TEST_F(DocumentCostingTest, RoundingOfUnitPricesCascadesAndTakesLockedLines) {
  // The rounding step grows with the amount: 9.87 goes to a tenth, 12.34 to a whole unit, 1234.44
  // to a ten. A negative price stays as it is. The ties 2.25 and 2.75 both end on an even digit.
  const struct {
    Extended before, after;
  } cases[] = {{9.87L, 9.9L}, {12.34L, 12}, {1234.44L, 1230}, {-3.33L, -3.33L}, {2.25L, 2.2L}, {2.75L, 2.8L}};
  int line = 4;
  for (const auto& c : cases)
    CostedPosition(line, line, std::to_string(line), 1, {c.before, 0, 0, 0}), ++line;
  Position(6).lock = 1;
  dialogs().rounding = Answer<RoundingParams>([](auto&) {});
  RoundUnitPrices();
  line = 4;
  for (const auto& c : cases) EXPECT_EQ(UnitPrice(line++), R(c.after)) << c.before;
  // The locked position's unit price is rounded too; its record is not read.
  EXPECT_EQ(Vk(6, kLabourVk), R(1234.44L));
}

TEST_F(DocumentCostingTest, RoundAllPricePartsLeavesLockedPositions) {
  // The half cent in the locked record would disappear if the rounding touched it.
  Position(2).setValue(kLabourVk, 100.005L);
  RoundAllPriceParts();
  EXPECT_EQ(Vk(1, kLabourVk), R(10.01L));
  EXPECT_EQ(Vk(1, kMaterialVk), 20);
  EXPECT_EQ(UnitPrice(1), R(31.01L));
  EXPECT_EQ(Total(1), R(62.02L));
  EXPECT_EQ(Vk(2, kLabourVk), R(100.005L));
}

}  // namespace
}  // namespace costing
