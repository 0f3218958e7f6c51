/*
 * Fills the shared material table by single articles, by exploding bills of material and by
 * document positions, then checks the entries that result. The fixture's master_ supplies the
 * articles, bills and services that the calls look up, and Boxes() collects the messages they
 * raise. The table is global state, so the fixture clears it after registering its articles, and
 * tests that need a fresh table midway clear it again. Settings such as the filter and the merge
 * flag live in the same table object and must be set before the adds they are to affect.
 */
#include "costing/materialtable.h"

#include <gtest/gtest.h>

#include "costing/tests/costing_fixture.h"

namespace costing {
namespace {

class MaterialTableTest : public testing::CostingTest {
 protected:
  // The two prices differ on purpose, 10 for purchase and 20 for sales, so a test can tell from an
  // entry's value which one was taken.
  void SetUp() override {
    CostingTest::SetUp();
    for (const char* n : {"A1", "A2", "l-1", "L-2", "g-1", "G-2", "f-1", "#t", "s-X"})
      master_.Article(n, 10, 20);
    ClearMaterialTable();
  }
  // Entries are numbered from 1, so valid indexes run from 1 to Count().
  static const MaterialEntry& Entry(int i) { return materialTable().entries[i]; }
  static int Count() { return materialTable().count; }
};

TEST_F(MaterialTableTest, MergingSumsQuantitiesAndWeighsValues) {
  AddArticleToMaterialTable("  A1 ", false, 1, 10);
  AddArticleToMaterialTable("A1", false, 3, 30);
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(Entry(1).number.str(), "A1");
  EXPECT_EQ(Entry(1).quantity.value(), 4);
  // The merged value is the mean weighted by quantity: (1 * 10 + 3 * 30) / 4 = 25.
  EXPECT_EQ(Entry(1).value.value(), 25);
  AddArticleToMaterialTable("A2", false, 2, 5);
  AddArticleToMaterialTable("A2", false, -2, 7);
  // The quantities 2 and -2 cancel out, which leaves nothing to divide by in the weighted mean.
  // The entry stays in the table with both numbers at 0.
  EXPECT_EQ(Entry(2).quantity.value(), 0);
  EXPECT_EQ(Entry(2).value.value(), 0);
  materialTable().MergeEqualArticles = false;
  AddArticleToMaterialTable("A1", false, 1, 1);
  // A1 gets a second entry because merging is off, and the A2 entry with quantity 0 still counts,
  // which makes three.
  EXPECT_EQ(Count(), 3);
  // An unknown number is left out silently.
  AddArticleToMaterialTable("missing", false, 1, 1);
  EXPECT_EQ(Count(), 3);
  EXPECT_TRUE(Boxes().empty());
}

// Upper and lower case matter in the prefixes: "g-1" is equipment while "G-2" counts as material,
// yet labour accepts both "l-" and "L-". The text article "#t" is offered in every round and
// expected in none.
TEST_F(MaterialTableTest, FiltersAndTextArticles) {
  const std::pair<int, std::vector<ShortStr>> cases[] = {
      {kAllArticles, {"A1", "l-1", "L-2", "g-1", "G-2", "f-1"}},
      {kOnlyLabour, {"l-1", "L-2"}},
      {kOnlyMaterial, {"A1", "G-2"}},
      {kOnlyEquipment, {"g-1"}},
      {kOnlySubcontract, {"f-1"}},
  };
  for (const auto& [filter, expected] : cases) {
    ClearMaterialTable();
    materialTable().MaterialListFilter = static_cast<int16_t>(filter);
    for (const char* n : {"A1", "l-1", "L-2", "g-1", "G-2", "f-1", "#t"})
      AddArticleToMaterialTable(n, false, 1, 0);
    std::vector<ShortStr> got;
    for (int i = 1; i <= Count(); ++i) got.push_back(Entry(i).number.str());
    EXPECT_EQ(got, expected) << "filter " << filter;
  }
  materialTable().MaterialListFilter = kAllArticles;
  materialTable().MergeEqualArticles = false;
  // Clearing has to leave the merge flag alone: "#t" becomes an entry here only because merging is
  // still off.
  ClearMaterialTable();
  AddArticleToMaterialTable("#t", false, 1, 0);
  EXPECT_EQ(Count(), 1);
}

// With true as the second argument the price passed in, 99, is ignored and the master's price is
// used.
TEST_F(MaterialTableTest, ArticlePricesTakenFromTheFile) {
  AddArticleToMaterialTable("A1", true, 1, 99);
  AddArticleToMaterialTable("l-1", true, 1, 99);
  AddArticleToMaterialTable("L-2", true, 1, 99);
  EXPECT_EQ(Entry(1).value.value(), 10);  // purchase price
  EXPECT_EQ(Entry(2).value.value(), 20);  // "l-" as written: sales price
  // The upper-case prefix does not select the sales price, so "L-2" is valued at its purchase
  // price like a material.
  EXPECT_EQ(Entry(3).value.value(), 10);
}

// An "s-" number stands for the bill named after the prefix. Quantities multiply down the levels
// and equal articles merge across them: two of X need 2 * 2 = 4 of A1 directly and 2 * 3 * 1 = 6
// through Y, so 10 in one entry.
TEST_F(MaterialTableTest, NestedBillsMultiplyThrough) {
  master_.boms["X"] = {{"A1", Real48(2.0L)}, {"s-Y", Real48(3.0L)}};
  master_.boms["Y"] = {{"A2", Real48(0.5L)}, {"A1", Real48(1.0L)}};
  AddArticleToMaterialTable("s-X", true, 2, 0);
  ASSERT_EQ(Count(), 2);
  EXPECT_EQ(Entry(1).number.str(), "A1");
  EXPECT_EQ(Entry(1).quantity.value(), 2 * 2 + 2 * 3 * 1);
  EXPECT_EQ(Entry(2).number.str(), "A2");
  EXPECT_EQ(Entry(2).quantity.value(), 2 * 3 * 0.5L);
  // A missing bill adds nothing.
  AddArticleToMaterialTable("s-none", true, 1, 0);
  EXPECT_EQ(Count(), 2);
}

TEST_F(MaterialTableTest, OneLevelKeepsBillsAndStarComponents) {
  master_.boms["X"] = {{"A1", Real48(2.0L)}, {"s-Y", Real48(3.0L)}, {"*note", Real48(1.0L)}};
  master_.boms["Y"] = {{"A2", Real48(1.0L)}};
  ExpandBomIntoMaterialTable("X", 1, BomDepth::kOneLevel);
  // Neither "s-Y" nor "*note" was registered as an article, but both become entries: at one level
  // a component is kept as written, with reference 0 for the unexpanded bill, instead of being
  // dropped as an unknown number.
  ASSERT_EQ(Count(), 3);
  EXPECT_EQ(Entry(2).number.str(), "s-Y");
  EXPECT_EQ(Entry(2).reference, 0);
  EXPECT_EQ(Entry(2).quantity.value(), 3);
  EXPECT_EQ(Entry(3).number.str(), "*note");
}

TEST_F(MaterialTableTest, DepthsOfNestedBills) {
  master_.boms["X"] = {{"A1", Real48(2.0L)}, {"s-Y", Real48(3.0L)}, {"*A2", Real48(1.0L)}};
  master_.boms["Y"] = {{"A1", Real48(1.0L)}, {"*A2", Real48(4.0L)}};
  master_.Article("*A2", 1, 2);  // the master's look-up drops a leading '*'
  using Entries = std::vector<std::pair<ShortStr, Extended>>;
  // Over all levels A1 comes to 2 + 3 * 1 = 5 and *A2 to 1 + 3 * 4 = 13. One level leaves the
  // three quantities of X as they stand.
  const std::pair<BomDepth, Entries> cases[] = {
      {BomDepth::kAllLevels, {{"A1", 5}, {"*A2", 13}}},
      {BomDepth::kOneLevel, {{"A1", 2}, {"s-Y", 3}, {"*A2", 1}}},
      {BomDepth::kAllLevelsKeepingAlternatives, {{"A1", 5}, {"*A2", 13}}},
  };
  for (const auto& [depth, expected] : cases) {
    ClearMaterialTable();
    ExpandBomIntoMaterialTable("X", 1, depth);
    Entries got;
    for (int i = 1; i <= Count(); ++i) got.emplace_back(Entry(i).number.str(), Entry(i).quantity.value());
    EXPECT_EQ(got, expected) << static_cast<int>(depth);
    // Kept components are entries of their own, not the article's.
    if (depth == BomDepth::kAllLevelsKeepingAlternatives) {
      EXPECT_EQ(Entry(2).reference, 0);
    }
  }
  // A nested bill reached through an article position expands all levels again.
  ClearMaterialTable();
  AddArticleToMaterialTable("s-X", true, 1, 0);
  EXPECT_EQ(Count(), 2);
  // Here *A2 is tied to its master article, unlike the kept component above, whose reference is 0.
  EXPECT_NE(Entry(2).reference, 0);
}

TEST_F(MaterialTableTest, ABillContainingItselfIsSkippedWithOneNotice) {
  master_.boms["X"] = {{"A1", Real48(1.0L)}, {"s-Z", Real48(1.0L)}};
  master_.boms["Z"] = {{"s-X", Real48(1.0L)}, {"A2", Real48(1.0L)}};
  {
    // The scope spans both expansions, and the notice is expected once for the two of them.
    MaterialCommandScope command;
    ExpandBomIntoMaterialTable("X", 1);
    ExpandBomIntoMaterialTable("X", 1);
  }
  // Only the step back into X is skipped. The rest of Z is still read, so A2 is there as well, and
  // A1 counts once for each expansion.
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(Entry(1).quantity.value(), 2);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Stueckliste X enthaelt sich selbst!"});
  // A chain deeper than 16 bills is cut at the 17th.
  for (int i = 0; i < 20; ++i)
    master_.boms["D" + std::to_string(i)] = {{"s-D" + std::to_string(i + 1), Real48(1.0L)},
                                             {"A1", Real48(1.0L)}};
  ClearMaterialTable();
  ExpandBomIntoMaterialTable("D0", 1);
  // D0 to D15 are 16 open bills that each add one A1. D16 would be the 17th, so it adds nothing
  // and is reported with the same text as a real cycle.
  EXPECT_EQ(Entry(1).quantity.value(), 16);
  EXPECT_EQ(Boxes().back(), "Stueckliste D16 enthaelt sich selbst!");
}

// N0 to N999 fill the table, and N1000 and N1001 are both refused under one command scope, which
// gives a single message.
TEST_F(MaterialTableTest, The1001stEntryIsRefusedOnce) {
  for (int i = 0; i < 1002; ++i) master_.Article("N" + std::to_string(i), 1, 2);
  MaterialCommandScope command;
  for (int i = 0; i < 1002; ++i) AddArticleToMaterialTable("N" + std::to_string(i), false, 1, 0);
  EXPECT_EQ(Count(), 1000);
  AddArticleToMaterialTable("N5", false, 1, 0);  // merging still works when full
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Materialtabelle voll (max. 1000 Artikel)!"});
}

TEST_F(MaterialTableTest, PositionsAddTheirListServiceOrArticle) {
  auto& p1 = Position(1);
  p1.kind = documents::kServicePosition;
  p1.materials = {testing::Node("A1", 2, 4), testing::Node("A2", 1, 3)};
  master_.Service("S1", {{"A2", Real48(5.0L)}, {"", Real48(1.0L)}});
  auto& p2 = Position(2);
  p2.kind = documents::kServicePosition;
  p2.number = "S1";
  auto& p3 = Position(3);
  p3.kind = documents::kArticlePosition;
  p3.number = "g-1";
  p3.setValue(documents::kEquipmentEk, 7);
  auto& p4 = Position(4);
  p4.kind = documents::kPercentPosition;
  // The second argument multiplies the position's own materials: 3 * 2 = 6 of A1 and 3 * 1 = 3 of
  // A2.
  AddPositionMaterialList(1, 3);
  AddPositionMaterialList(2, 2);
  AddPositionMaterialList(3, 1);
  AddPositionMaterialList(4, 1);
  ASSERT_EQ(Count(), 3);
  EXPECT_EQ(Entry(1).quantity.value(), 6);
  EXPECT_EQ(Entry(2).quantity.value(), 1 * 3 + 5 * 2);
  // A2 arrives as 3 at the list price 3 and as 10 at the master's price 10, so its value is (9 +
  // 100) / 13, about 8.38.
  EXPECT_EQ(Entry(2).value.value(), Real48((3.0L * 3 + 10 * 10) / 13).value());
  EXPECT_EQ(Entry(3).number.str(), "g-1");
  // An article position brings its own equipment cost of 7, not the master's purchase price of 10.
  EXPECT_EQ(Entry(3).value.value(), 7);
}

TEST_F(MaterialTableTest, SortByNumberBytewise) {
  for (const char* n : {"g-1", "A2", "\x8E", "A1"}) {
    master_.Article(n, 1, 1);
    AddArticleToMaterialTable(n, false, 1, 0);
  }
  SortMaterialTable();
  std::vector<ShortStr> got;
  for (int i = 1; i <= Count(); ++i) got.push_back(Entry(i).number.str());
  // Bytes compare as unsigned: 0x8E lies above every ASCII letter and goes last. With signed
  // characters it would be negative and come first.
  EXPECT_EQ(got, (std::vector<ShortStr>{"A1", "A2", "g-1", "\x8E"}));
}

}  // namespace
}  // namespace costing

namespace costing {
namespace {

TEST_F(MaterialTableTest, OneCommandReadsEachArticleOnce) {
  master_.articleReads = 0;
  {
    documents::MasterReadCache cache;
    for (int i = 0; i < 5; ++i) AddArticleToMaterialTable("A1", true, 1, 0);
    AddArticleToMaterialTable("missing", true, 1, 0);
    AddArticleToMaterialTable("missing", true, 1, 0);
  }
  // One read is for A1 and one for "missing", so a failed look-up is remembered too. Once the
  // cache object is gone, the next add reads the master again.
  EXPECT_EQ(master_.articleReads, 2);
  AddArticleToMaterialTable("A1", true, 1, 0);
  EXPECT_EQ(master_.articleReads, 3);
  EXPECT_EQ(Entry(1).quantity.value(), 6);
}

}  // namespace
}  // namespace costing
