/*
 * Exercises the costing of document positions from their material lists, from a price setting,
 * from an imported price list and from the master data's bills of materials. A test writes
 * positions and lists into the document, puts the cursor on a line, runs one costing command and
 * then reads back the values, the list nodes and the message boxes. On the way a list goes from
 * its position into the shared table of material lines, is costed there and is written back.
 * Callbacks answer in place of the dialogs, so they have to be set before the command runs.
 */
#include "costing/factorcosting.h"

#include <gtest/gtest.h>

#include "costing/tests/costing_fixture.h"
#include "documents/docsums.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "platform/io/testsupport/tempdir.h"

namespace costing {
namespace {

using documents::kEquipmentEk;
using documents::kLabourEk;
using documents::kLabourVk;
using documents::kMaterialEk;
using documents::kMaterialVk;
using documents::kTimeMinutes;

using testing::R;

class FactorCostingTest : public testing::CostingTest {
 protected:
  void SetUp() override {
    CostingTest::SetUp();
    // The two numbers are the purchase and the sales price. The expected results rest on them:
    // l-1, for example, costs 30 and sells at 50 per unit of quantity.
    master_.Article("A1", 10, 15).unit = "m";
    master_.articles["A1"].text1 = "Kabel";
    master_.Article("A2", 2, 3);
    master_.Article("l-1", 30, 50);
    // The table of material lines is shared state outside the fixture, so rows left by an earlier
    // test would otherwise be counted here.
    ClearMaterialLines();
  }
  // Sets line and row together and then reads the line, because the costing works on the position
  // under the cursor. Call it after the position has been set up.
  static void Cursor(int line) {
    documents::editor().CursorLine = line;
    documents::editor().CursorRow = line;
    documents::ReadLine(line);
  }
  // Replaces the dialog by a callback that accepts at once, so that the costing runs on with the
  // rows as loaded. Rows count from 1, and formula and comment rows count too, since a row needs
  // just a number to be included.
  void KeepDialog() {
    dialogs().positionCosting = [this](PositionCostingParams& p) {
      rowsShown_ = 0;
      for (int r = 1; r <= kMaterialLines; ++r) rowsShown_ += !materialLines().rows[r].number.empty();
      shownMode_ = p.mode;
      return true;
    };
  }
  // Position 1 on the cursor, a service of 2 whose list has formula lines
  // ("#F" multiplies the line above by the document's "Breite" 2.5 and 2,
  // "#Q" divides it by the position's quantity), a labour line and a
  // comment line.
  void FormulaAndLabourList() {
    // An article whose number starts with "#" carries its formula in text1. The list node holds
    // only the number and a factor.
    master_.Article("#F", 0, 0).text1 = "A*2";
    master_.Article("#Q", 0, 0).text1 = " 1/posmenge";
    CostedPosition(1, 1, "S1", 2, {0, 12.5L, 0, 0}, {0, 10, 0, 0});
    // The node prices are sales prices for labour and purchase prices for material: l-1 carries
    // 50, so its purchase price of 30 has to come from the article. The "*c" node would add 81 if
    // comment lines were costed.
    Position(1).materials = {testing::Node("A1", 1.5L, 10),  testing::Node("#F", 4, 0),
                             testing::Node("l-1", 0.5L, 50), testing::Node("A2", 2, 2),
                             testing::Node("#Q", 3, 0),      testing::Node("*c", 9, 9)};
    // The value between the two marks becomes variable A. The literal is split because a hex
    // escape takes in all hex digits that follow, so the 2 would otherwise become part of the
    // escape.
    SetLine(2, documents::kTextLine,
            "Breite \xAF"
            "2.5\xAE");
    Cursor(1);
  }
  // Both start at -1, which a run of the dialog callback overwrites, so -1 afterwards proves that
  // no dialog was opened.
  int rowsShown_ = -1;
  int shownMode_ = -1;
};

TEST_F(FactorCostingTest, RecostFromTheListWithFormulaAndLabourLines) {
  FormulaAndLabourList();
  KeepDialog();
  CostByMaterialFactors();
  EXPECT_EQ(shownMode_, 1);
  EXPECT_EQ(rowsShown_, 6);
  const auto& rows = materialLines().rows;
  // The text is put together from unit, first text and second text with a blank after the first
  // two; the second text is empty here, which leaves the trailing blank.
  EXPECT_EQ(rows[1].text, "m Kabel ");
  // The formula gives 2.5 x 2 = 5, times the factor 4 of the "#F" line. The result replaces the
  // 1.5 stored for A1 and does not multiply it.
  EXPECT_EQ(rows[1].quantity.value(), 20);    // A x 2 x 4
  EXPECT_EQ(rows[4].quantity.value(), 1.5L);  // 3 / the position quantity 2
  // Labour quantities are minutes: 0.5 at 50 gives the sales value 25, and 0.5 at the article's 30
  // gives the purchase value 15.
  EXPECT_EQ(Vk(1, kTimeMinutes), 0.5L);
  EXPECT_EQ(Vk(1, kLabourVk), 25);
  EXPECT_EQ(Vk(1, kLabourEk), 15);
  // A1 gives 20 x 10 = 200 and A2 1.5 x 2 = 3. The position's old ratio 12.5 / 10 then marks 203
  // up to 253.75, and with 25 for labour the unit price is 278.75.
  EXPECT_EQ(Vk(1, kMaterialEk), 203);
  EXPECT_EQ(Vk(1, kMaterialVk), 253.75L);
  EXPECT_EQ(UnitPrice(1), 278.75L);
  // The list ends with one empty node after the filled ones.
  ASSERT_EQ(Position(1).materials.size(), 7u);
  // The calculated quantity is stored in the position's list, not just shown in the table.
  EXPECT_EQ(Position(1).materials[0].quantity.value(), 20);
  EXPECT_EQ(Position(1).materials[5].name.str(), "*c");
  EXPECT_TRUE(Position(1).materials[6].name.empty());
}

// A price setting re-costs every list it walks as the factor costing does:
// its formula lines read their formulas from the articles, its labour lines
// their purchase prices, while the other lines need only their numbers,
// factors and prices.
TEST_F(FactorCostingTest, APriceSettingRecostsFormulaAndLabourLines) {
  FormulaAndLabourList();
  // A differing price makes the setting visible: at 9 the A2 line would cost 13.50 in place of 3,
  // and the material 213.50.
  Position(1).materials[3].price = Real48(9.0L);
  SetArticlePriceInBoms("A2", 2);
  EXPECT_EQ(Position(1).materials[3].price.value(), 2);
  EXPECT_EQ(Vk(1, kTimeMinutes), 0.5L);
  EXPECT_EQ(Vk(1, kLabourVk), 25);
  EXPECT_EQ(Vk(1, kLabourEk), 15);
  EXPECT_EQ(Vk(1, kMaterialEk), 203);  // A1 2.5 x 2 x 4 at 10, A2 3 / 2 at 2
  EXPECT_EQ(Vk(1, kMaterialVk), 253.75L);
  EXPECT_EQ(UnitPrice(1), 278.75L);
}

TEST_F(FactorCostingTest, MaterialsCarryTheirMarkupToTheCent) {
  CostedPosition(1, 1, "S1", 1, {0, 12.5L, 0, 0}, {0, 10, 0, 0});
  Position(1).materials = {testing::Node("A1", 1.333L, 10.01L), testing::Node("g-1", 1, 4)};
  Cursor(1);
  KeepDialog();
  CostByMaterialFactors();
  const Extended ek = foundation::RoundCents(1.333L * 10.01L);
  EXPECT_EQ(Vk(1, kMaterialEk), ek);
  EXPECT_EQ(Vk(1, kMaterialVk), foundation::RoundCents(ek * 1.25L));
  // The prefix "g-" sends a line to equipment. The position has no equipment values to take a
  // markup from, so 4 is both cost and sales value.
  EXPECT_EQ(Vk(1, kEquipmentEk), 4);
  EXPECT_EQ(UnitPrice(1), Vk(1, kMaterialVk) + 4);
}

TEST_F(FactorCostingTest, TheDocumentSumsFollowTheNewPrice) {
  CostedPosition(1, 1, "S1", 2, {0, 12.5L, 0, 0}, {0, 10, 0, 0});
  Position(1).materials = {testing::Node("A1", 2, 10)};
  SetLine(3, documents::kSumLine, "");
  EXPECT_TRUE(documents::RecalculateAllSums());
  Cursor(1);
  KeepDialog();
  CostByMaterialFactors();
  // 2 x 10 = 20 with the ratio 12.5 / 10 gives 25 per unit, and the position quantity 2 makes 50
  // in the sum line.
  EXPECT_EQ(UnitPrice(1), 25);
  EXPECT_EQ(documents::GetLineTotal(3), 50) << "the sum line shows the recosted total at once";
}

TEST_F(FactorCostingTest, ArticlePositionsAndTheZeroingQuestion) {
  CostedPosition(1, 1, "A1", 1, {0, 15, 0, 0}, {0, 10, 0, 0});
  Position(1).kind = documents::kArticlePosition;
  CostedPosition(2, 2, "none", 1, {0, 15, 0, 0}, {0, 10, 0, 0});
  KeepDialog();
  Cursor(1);
  CostByMaterialFactors();
  // An article position has no list to cost, so the command ends before the dialog.
  EXPECT_EQ(shownMode_, -1);
  Cursor(2);
  // Position 2 has values but no material lines, so costing it would wipe them. Answering No keeps
  // the 10, although the dialog has been shown.
  boxes_.answerNext(plat::ModalResult::No);
  CostByMaterialFactors();
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "Achtung: Kalkulierte Werte ohne Faktoren werden auf Null gesetzt! Weiter?"});
  EXPECT_EQ(shownMode_, 1);
  EXPECT_EQ(Vk(2, kMaterialEk), 10);
  CostByMaterialFactors();  // yes
  EXPECT_EQ(Vk(2, kMaterialEk), 0);
  EXPECT_EQ(Vk(2, kMaterialVk), 0);
}

TEST_F(FactorCostingTest, At213LinesOneNotice) {
  CostedPosition(1, 1, "S1", 1, {0, 0, 0, 0});
  // One node more than the table holds. The surplus node is left out of the costing: 213 x 2 =
  // 426, where 214 nodes would give 428.
  for (int i = 0; i < 214; ++i) Position(1).materials.push_back(testing::Node("A2", 1, 2));
  Cursor(1);
  KeepDialog();
  CostByMaterialFactors();
  EXPECT_EQ(rowsShown_, 213);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Zuviele Artikel in Stueckliste (max.213)"});
  EXPECT_EQ(Vk(1, kMaterialEk), 426);
}

// Six positions cover the cases of one price setting: article positions with and without a
// purchase value, a list with the article, a list without it, a locked position and a list that
// holds just an empty node.
TEST_F(FactorCostingTest, ArticlePriceInBomsAndArticlePositions) {
  CostedPosition(1, 1, "A1", 1, {0, 15, 0, 0}, {0, 10, 0, 0});
  Position(1).kind = documents::kArticlePosition;
  CostedPosition(2, 2, "A1", 1, {0, 5, 0, 0}, {0, 0, 0, 0});
  Position(2).kind = documents::kArticlePosition;
  CostedPosition(3, 3, "S1", 1, {0, 30, 0, 0}, {0, 20, 0, 0});
  Position(3).materials = {testing::Node("A1", 2, 10)};
  CostedPosition(4, 4, "S2", 1, {0, 30, 0, 0}, {0, 20, 0, 0});
  Position(4).materials = {testing::Node("A2", 1, 1)};
  CostedPosition(5, 5, "S3", 1, {0, 30, 0, 0}, {0, 20, 0, 0});
  Position(5).materials = {testing::Node("A1", 2, 10)};
  Position(5).lock = 1;
  CostedPosition(6, 6, "S4", 1, {7, 30, 1, 0}, {5, 20, 1, 0});
  Position(6).materials = {testing::Node("", 0, 0)};
  SetArticlePriceInBoms("A1", 12);
  EXPECT_EQ(Vk(1, kMaterialEk), 12);
  // The old ratio of sales to purchase value is kept: 15 / 10 x 12 = 18. Position 2 has no
  // purchase value to form such a ratio from.
  EXPECT_EQ(Vk(1, kMaterialVk), 18);
  EXPECT_EQ(UnitPrice(1), 18);
  EXPECT_EQ(Vk(2, kMaterialVk), 12);  // EK 0: VK := the price
  // Two A1 at 12 make 24, and the position's own ratio 30 / 20 lifts that to 36.
  EXPECT_EQ(Vk(3, kMaterialEk), 24);
  EXPECT_EQ(Vk(3, kMaterialVk), 36);
  // The list's single A2 at 1 replaces the old purchase value 20, and the ratio 1.5 carries over
  // to the sales value.
  EXPECT_EQ(Vk(4, kMaterialEk), 1);  // re-costed although A1 is not in its list
  EXPECT_EQ(Vk(4, kMaterialVk), R(1.5L));
  EXPECT_EQ(Vk(5, kMaterialEk), 20);  // locked
  EXPECT_EQ(Vk(6, kLabourVk), 7);     // no article line: unchanged
  EXPECT_EQ(Vk(6, kMaterialEk), 20);
  // An empty number asks; cancel changes nothing.
  SetPriceParams asked;
  // The callback copies what it was handed before it cancels, which shows that the price 3 reaches
  // the dialog as its preset.
  dialogs().setPrice = [&](SetPriceParams& p) {
    asked = p;
    return false;
  };
  SetArticlePriceInBoms("", 3);
  EXPECT_EQ(asked.price, 3);
  EXPECT_EQ(Vk(1, kMaterialEk), 12);
}

TEST_F(FactorCostingTest, AServicePositionWithoutListGetsItsListFromTheService) {
  master_.Article("A1", 10, 15);
  master_.Article("l-1", 40, 50);
  // The position has no nodes of its own, so the two lines of service S1 are copied into it before
  // the new price is set: 2 x 12 = 24.
  master_.Service("S1", {{"A1", Real48(2.0L)}, {"l-1", Real48(1.0L)}});
  CostedPosition(1, 1, "S1", 1, {50, 30, 0, 0}, {40, 20, 0, 0});
  Position(1).kind = documents::kServicePosition;
  SetArticlePriceInBoms("A1", 12);
  ASSERT_EQ(Position(1).materials.size(), 2u);
  EXPECT_EQ(Position(1).materials[0].price.value(), 12);
  EXPECT_EQ(Position(1).materials[1].price.value(), 50) << "labour keeps its sales price";
  EXPECT_EQ(Vk(1, kMaterialEk), 24);
}

TEST_F(FactorCostingTest, ImportArticlesSkipsInvalidPricesAndCounts) {
  CostedPosition(1, 1, "A1", 1, {0, 15, 0, 0}, {0, 10, 0, 0});
  Position(1).kind = documents::kArticlePosition;
  CostedPosition(2, 2, "A2", 1, {0, 15, 0, 0}, {0, 10, 0, 0});
  Position(2).kind = documents::kArticlePosition;
  // Builds one line of the import file in fixed columns: 28 for the number, 10 for the purchase
  // price and 10 for a further price. That last 99.00 must not show up in the results.
  auto row = [](const ShortStr& number, const ShortStr& ek) {
    return foundation::PadRightBlanks(number, 28) + foundation::PadRightBlanks(ek, 10) + "     99.00";
  };
  plat::testkit::WriteFileBytes(
      foundation::config().pathTable[foundation::kMasterDataDirectory] + "artikel.tmp",
      row("A1", "12,00") + "\n" + row("A2", "zwoelf") + "\n" + row("", "1") + "\n");
  int asked = 0;
  // Counts the call and then yields false, which cancels the dialog.
  dialogs().setPrice = [&](SetPriceParams&) { return ++asked, false; };
  ImportArticles();
  EXPECT_EQ(Vk(1, kMaterialEk), 12);
  // The sales value follows the ratio 15 / 10 from 12 to 18, not the 99.00 in the file.
  EXPECT_EQ(Vk(1, kMaterialVk), 18);
  EXPECT_EQ(Vk(2, kMaterialEk), 10);
  // The row without a number goes through the same question as a direct call with an empty number.
  EXPECT_EQ(asked, 1);
  // The count of 3 takes in the invalid row and the cancelled one.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"3 Artikel gelesen",
                                               "Achtung: 1 Zeilen mit ungültigem Preis übergangen!"}));
  // Without the file: nothing, silently.
  plat::testkit::WriteFileBytes(
      foundation::config().pathTable[foundation::kMasterDataDirectory] + "artikel.tmp", "");
  // The emptied file adds no notice, so the two boxes of the first run are still the whole list.
  ImportArticles();
  EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(FactorCostingTest, CostOfABillOfMaterials) {
  master_.Article("l-9", 0.5L, 0.8L);
  master_.Article("M1", 4, 6).timeMinutes = 7;
  master_.Article("M2", 1, 2).timeMinutes = 5;
  master_.Article("g-1", 3, 4);
  master_.boms["B"] = {
      {"l-9", Real48(30.0L)}, {"M1", Real48(2.0L)}, {"M2", Real48(3.0L)}, {"g-1", Real48(1.0L)}};
  master_.boms["C"] = {{"M1", Real48(2.0L)}, {"M2", Real48(3.0L)}};
  // The prefix "s-" marks a service, and the rest of the number selects the bill of materials:
  // "s-B" reads "B".
  CostServiceFromBom("s-B", 1);
  // A reference to shared state, so the second call below overwrites the values seen through it.
  const auto& parts = costingState().bomCost;
  EXPECT_TRUE(parts.labourGiven);
  // With a labour line, its quantity alone gives the minutes; the 7 and 5 of the material articles
  // are left out. 30 x 0.5 = 15 and 30 x 0.8 = 24 are its two values.
  EXPECT_EQ(parts.values[kTimeMinutes].value(), 30);
  EXPECT_EQ(parts.values[kLabourEk].value(), 15);
  EXPECT_EQ(parts.values[kLabourVk].value(), 24);
  // Purchase 2 x 4 + 3 x 1 = 11, sales 2 x 6 + 3 x 2 = 18.
  EXPECT_EQ(parts.values[kMaterialEk].value(), 11);
  EXPECT_EQ(parts.values[kMaterialVk].value(), 18);
  EXPECT_EQ(parts.values[kEquipmentEk].value(), 3);
  CostServiceFromBom("s-C", 2);
  EXPECT_FALSE(parts.labourGiven);
  // Without labour lines the articles' own minutes are added once per line, 7 + 5, regardless of
  // the quantities and of the factor 2. The material does follow that factor: 2 x 11 = 22.
  EXPECT_EQ(parts.values[kTimeMinutes].value(), 12);
  EXPECT_EQ(parts.values[kMaterialEk].value(), 22);
}

}  // namespace
}  // namespace costing
