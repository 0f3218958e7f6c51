/*
 * Joins a marked run of position lines into one position, the jumbo, and checks what is left in
 * the editor's lines and in the position records behind them. A test lays out lines and records by
 * hand, marks the first line with 'v' and the last with 'b', and the second mark does the joining
 * at once. The marks live in jumboState(), which the fixture clears before and after a test.
 * Further tests cover the material lists a join draws on, the directory of the parts lists and the
 * option switch.
 */
#include "program/jumbo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "costing/tests/costing_fixture.h"
#include "costing/tests/position_fixture.h"
#include "documents/materiallist.h"
#include "documents/presetforms.h"
#include "documents/tests/editor_fixture.h"
#include "foundation/money.h"
#include "foundation/pathslots.h"
#include "platform/io/system.h"

namespace documents::testing {
namespace {

using costing::testing::Node;

class JumboTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // A start mark left by an earlier test would let a lone 'b' join lines, so the state is
    // cleared before anything else happens.
    ResetJumboState();
    RegisterJumboOperations();
    master_.Install();
  }
  void TearDown() override {
    ResetJumboState();
    // master_ is a member and dies with the fixture, so the lookup that SetUp() pointed at it is
    // reset while it still exists.
    ResetMasterLookup();
    EditorTest::TearDown();
  }
  static PositionRecord& Record(int k) { return lineStore().positions[k]; }
  // A position line with a text line below and its record: the time and
  // material EK per unit, a material list.
  static void Position(int line, int k, const ShortStr& number, Extended quantity, Extended price,
                       Extended minutes, std::vector<MaterialNode> materials = {}) {
    SetPosition(line, number, quantity, "Position " + number, price);
    SetLine(line + 1, kTextLine, ShortStr(16, ' ') + "Text " + number);
    PositionRecord& r = Record(k);
    // The record's number differs from the printed one, "L02" against "02", so a test can tell a
    // renumbered line from a record that has moved.
    r.number.assign("L" + number);
    r.setValue(kTimeMinutes, minutes);
    // The material EK follows from the minutes: 10 minutes give 1, 5 minutes give 0.5.
    r.setValue(kMaterialEk, minutes / 10);
    r.materials = std::move(materials);
  }
  // Sets both marks the way a user does, by moving the cursor to each line first. The 'b' call
  // already carries out the join, so the lines and records must be complete before this is called,
  // and the cursor ends on the last line.
  static void Mark(int first, int last) {
    PlaceCursor(first, 8);
    JumboPositions('v');
    PlaceCursor(last, 8);
    JumboPositions('b');
  }
  // Leaves the prices out and keeps the order of the list, so a comparison also proves that the
  // lists were appended in the order of their positions.
  static std::vector<std::pair<ShortStr, Extended>> Materials(int k) {
    std::vector<std::pair<ShortStr, Extended>> list;
    for (const MaterialNode& node : Record(k).materials)
      list.emplace_back(node.name.str(), node.quantity.value());
    return list;
  }
  static ShortStr Price(int line) { return Trimmed(FormatAmount(GetLineUnitPrice(line))); }

  costing::testing::MemoryMasterFiles master_;
};

// All three quantities are 2, so the jumbo keeps 2 and its unit price is 10 + 20 + 30 = 60, which
// makes the total 120. Times add up the same way, and material quantities stay per unit.
TEST_F(JumboTest, EqualQuantitiesKeepTheQuantityAndSumThePrices) {
  master_.Service("L03", {{"A3", Real48(2.0L)}});
  master_.Article("A3", 4, 6);
  Position(10, 1, "01", 2, 10, 10, {Node("A1", 1, 2)});
  Position(12, 2, "02", 2, 20, 20, {Node("A2", 3, 1)});
  Position(14, 3, "03", 2, 30, 30);  // no list yet: built from its service
  Position(20, 4, "04", 1, 5, 5);
  Mark(10, 14);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Erste Jumboposition wurde markiert! Weiter mit Leertaste!"});
  EXPECT_EQ(LineTypeOf(10), kShortPosition);
  EXPECT_EQ(Trimmed(Columns(10, 9, 16)), "2.00");
  EXPECT_EQ(Price(10), "60.00");
  EXPECT_EQ(Trimmed(FormatAmount(GetLineTotal(10))), "120.00");
  for (const auto& [line, text] : {std::pair{12, "Position 02"}, std::pair{14, "Position 03"}}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(LineTypeOf(line), kTextLine);
    EXPECT_EQ(Trimmed(Columns(line, 1, 16)), "") << "no number and no quantity";
    EXPECT_EQ(Trimmed(Columns(line, 60, 80)), "");
    EXPECT_EQ(Trimmed(Columns(line, 17, 59)), text);
  }
  const PositionRecord& jumbo = Record(1);
  EXPECT_EQ(jumbo.kind, kServicePosition);
  EXPECT_EQ(jumbo.number.str(), "1");
  EXPECT_EQ(jumbo.value(kTimeMinutes), 60);
  // A3 was never given to record 3: it comes from service L03 in the master data, whose list is
  // built during the join.
  EXPECT_EQ(Materials(1), (std::vector<std::pair<ShortStr, Extended>>{{"A1", 1}, {"A2", 3}, {"A3", 2}}));
  // Records 1 to 3 shrink to one, so L04 moves from index 4 to index 2 and index 3 is left empty.
  EXPECT_EQ(Record(2).number.str(), "L04") << "the later records close the gap";
  EXPECT_EQ(Record(3).number.str(), "");
  EXPECT_TRUE(PositionsOwnRecords({"1", "L04"}));
  EXPECT_EQ(Trimmed(GetPositionNumber(20)), "02") << "automatic numbering renumbers";
  EXPECT_EQ(editor().CursorLine, 14);
  EXPECT_EQ(jumboState().start, 0);
}

// With quantities 2 and 3 no common quantity exists, so the jumbo gets quantity 1 and each value
// is multiplied by its own quantity first: the price is 2 * 10 + 3 * 20 = 80.
TEST_F(JumboTest, DifferentQuantitiesCarryEachCostingTimesItsQuantity) {
  Position(10, 1, "01", 2, 10, 10, {Node("A1", 1, 2)});
  Position(12, 2, "02", 3, 20, 5, {Node("A2", 2, 1)});
  SetLine(16, kSumLine, "         Summe");
  SetNumberingMode(1);
  Mark(10, 12);
  EXPECT_EQ(Trimmed(Columns(16, 68, 77)), "80.00") << "the sums follow";
  EXPECT_EQ(Trimmed(Columns(10, 9, 16)), "1");
  EXPECT_EQ(Price(10), "80.00");
  EXPECT_EQ(Trimmed(FormatAmount(GetLineTotal(10))), "80.00");
  EXPECT_EQ(Trimmed(Columns(12, 9, 16)), "3.00") << "the quantities stay readable in the text";
  EXPECT_EQ(Record(1).value(kTimeMinutes), 2 * 10 + 3 * 5);
  // 2 * 1 + 3 * 0.5 = 3.5, passed through Real48 so that both sides have the precision of the
  // stored value.
  EXPECT_EQ(Record(1).value(kMaterialEk), Real48(2 * 1.0L + 3 * 0.5L).value());
  // Material is scaled like the costs: A1 is 2 * 1 = 2 and A2 is 3 * 2 = 6.
  EXPECT_EQ(Materials(1), (std::vector<std::pair<ShortStr, Extended>>{{"A1", 2}, {"A2", 6}}));
  EXPECT_EQ(Trimmed(GetPositionNumber(10)), "01") << "manual numbering keeps the numbers";
  EXPECT_TRUE(PositionsOwnRecords({"1"}));
}

// A price too wide for its column joins the jumbo at what its position
// stands for, the sum of its parts.
TEST_F(JumboTest, APriceBeyondItsColumnJoinsAtItsParts) {
  Position(10, 1, "01", 0.5L, 150000, 10, {Node("A1", 1, 2)});
  Position(12, 2, "02", 1, 10, 5, {Node("A2", 2, 1)});
  // The labour and material parts add up to the 150000 that the price column cannot show.
  Record(1).setValue(kLabourVk, 100000.5L);
  Record(1).setValue(kMaterialVk, 49999.5L);
  Record(2).setValue(kLabourVk, 10);
  // 150000.00 needs nine characters and the column has eight, so the price can't be read back from
  // the line's text.
  ASSERT_EQ(Trimmed(Columns(10, 60, 67)), "*****.**");
  Mark(10, 12);
  using foundation::Decimal;
  // 0.5 * 150000 + 1 * 10 = 75010.00, which fits the column again.
  const Decimal expected = foundation::ProductCents(Decimal::OfStored(0.5L), Decimal(150000)) + Decimal(10);
  EXPECT_EQ(Price(10), expected.text());
  EXPECT_EQ(LineUnitPriceValue(10), expected);
  EXPECT_EQ(Trimmed(FormatAmount(GetLineTotal(10))), expected.text());
}

TEST_F(JumboTest, WrongMarksChangeNothing) {
  Position(10, 1, "01", 2, 10, 10);
  Position(12, 2, "02", 2, 20, 20);
  Position(14, 3, "03", 2, 30, 30);
  // Turns position 03 into an alternative by changing the type alone; its text stays as it was.
  SetLine(14, kAltShortPosition, LineText(14));
  const auto before = [] {
    std::vector<ShortStr> lines;
    // The type is appended to the text so that a changed line type is noticed even where the text
    // is the same.
    for (int line = 1; line <= 20; ++line) lines.push_back(LineText(line) + char(LineTypeOf(line)));
    return lines;
  };
  const auto original = before();
  const char* const kFirst = "Fehler: Erst Anfangsposition markieren! Weiter mit Leertaste!";
  const char* const kNoPosition = "Fehler: Keine Positionszeile! Weiter mit Leertaste!";
  const char* const kBad = "Fehler: Unkorrekte Markierung! Weiter mit Leertaste!";
  struct Case {
    int start;  // 0: not marked
    int end;
    const char* notice;
  };
  // In order: no start mark, an end before the start, an end on the start, an end on a text line,
  // an end on an alternative, and a start on a text line.
  for (const Case c : {Case{0, 12, kFirst}, Case{12, 10, kFirst}, Case{12, 12, kFirst},
                       Case{10, 13, kNoPosition}, Case{10, 14, kNoPosition}, Case{11, 12, kFirst}}) {
    SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.end));
    ResetJumboState();
    // The start is set directly because 'v' refuses a line such as 11, and the check made by 'b'
    // has to be reached with it.
    if (c.start != 0) jumboState().start = jumboState().end = c.start;
    const std::size_t shown = Boxes().size();
    PlaceCursor(c.end, 8);
    JumboPositions('b');
    ASSERT_EQ(Boxes().size(), shown + 1);
    EXPECT_EQ(Boxes().back(), c.notice);
    EXPECT_EQ(before(), original);
  }
  // A run holding an alternative would add its price to the jumbo.
  Position(16, 4, "04", 2, 40, 40);
  Mark(10, 16);
  EXPECT_EQ(Boxes().back(), kBad);
  EXPECT_EQ(LineTypeOf(12), kShortPosition);
  EXPECT_EQ(Record(2).number.str(), "L02");
  // Marking a line that is no position clears the marks.
  PlaceCursor(11, 16);
  JumboPositions('v');
  EXPECT_EQ(Boxes().back(), kNoPosition);
  EXPECT_EQ(jumboState().start, 0);
}

TEST_F(JumboTest, ExtendedLayoutPutsTheJumboOnTheLastPositionLine) {
  lineStore().ExtendedLayout = true;
  SetNumberingMode(1);
  for (int first : {10, 13}) {
    SetLine(first, kPositionHead, " " + ShortStr(first == 10 ? "          01" : "          02") + "    Kopf");
    SetLine(first + 1, kTextLine, ShortStr(16, ' ') + "Text");
    SetPosition(first + 2, "", 2, "", first == 10 ? 10 : 5);
  }
  Record(1).setValue(kTimeMinutes, 7);
  Record(2).setValue(kTimeMinutes, 8);
  Mark(12, 15);
  EXPECT_EQ(LineTypeOf(12), kTextLine);
  EXPECT_EQ(Trimmed(LineText(12)), "");
  EXPECT_EQ(LineTypeOf(13), kTextLine);
  EXPECT_EQ(Trimmed(Columns(13, 2, 13)), "");
  EXPECT_EQ(Trimmed(LineText(13)), "Kopf");
  EXPECT_EQ(LineTypeOf(10), kPositionHead);
  EXPECT_EQ(LineTypeOf(15), kShortPosition);
  // Both quantities are 2, so the prices are simply added: 10 + 5 = 15.
  EXPECT_EQ(Price(15), "15.00");
  EXPECT_EQ(Record(1).value(kTimeMinutes), 15);
  EXPECT_TRUE(PositionsOwnRecords({"1"}));
}

TEST_F(JumboTest, MaterialListsFromTheMasterData) {
  master_.Service("L1", {{"A1", Real48(2.0L)}, {"l-1", Real48(3.0L)}, {"fehlt", Real48(1.0L)}});
  master_.Article("A1", 4, 6);
  master_.Article("l-1", 40, 50);
  Record(1).number.assign("L1");
  Record(2).kind = kArticlePosition;
  Record(2).number.assign("A1");
  // Differs from the master's purchase price of 4 on purpose: an article position becomes a single
  // node priced from its own record.
  Record(2).setValue(kMaterialEk, 4.5L);
  Record(3).number.assign("nichtda");
  // The old entry must disappear, since a rebuild replaces the list even when the service can't be
  // read.
  Record(3).materials = {Node("alt", 1, 1)};
  for (int k = 1; k <= 3; ++k) BuildPositionMaterialList(k);
  ASSERT_EQ(Record(1).materials.size(), 3u);
  EXPECT_EQ(Record(1).materials[0].price.value(), 4) << "material at the purchase price";
  EXPECT_EQ(Record(1).materials[1].price.value(), 50) << "labour at the sales price";
  EXPECT_EQ(Record(1).materials[1].quantity.value(), 3);
  // "fehlt" has no article in the master data; its node is kept with price 0 and not dropped.
  EXPECT_EQ(Record(1).materials[2].price.value(), 0);
  ASSERT_EQ(Record(2).materials.size(), 1u);
  EXPECT_EQ(Record(2).materials[0].name.str(), "A1");
  EXPECT_EQ(Record(2).materials[0].quantity.value(), 1);
  EXPECT_EQ(Record(2).materials[0].price.value(), Real48(4.5L).value());
  EXPECT_TRUE(Record(3).materials.empty()) << "an unreadable service gives an empty list";
  // At most 213 nodes.
  std::vector<ServiceArticleLine> many(300, {"A1", Real48(1.0L)});
  master_.Service("L1", many);
  BuildPositionMaterialList(1);
  EXPECT_EQ(Record(1).materials.size(), 213u);
}

// A system directory with a drive letter puts the lists in ugs at the root of that drive; one
// without a drive falls back to the program directory.
TEST_F(JumboTest, PartsListsLieInUgsOfTheDriveOrTheProgramDirectory) {
  foundation::config().pathTable[foundation::kSystemDirectory] = "K:\\KELVO\\";
  EXPECT_EQ(PartsListDirectory(), "K:\\ugs\\");
  foundation::config().pathTable[foundation::kSystemDirectory] = "/srv/kelvo/";
  plat::SetProgramDirectory(dir_.path());
  EXPECT_EQ(PartsListDirectory(), dir_.path() + "ugs/");
  plat::SetProgramDirectory("");
}

// The option is off after ResetJumboState(), so the first call turns it on and the second turns it
// off again.
TEST_F(JumboTest, SpecialFunction26FlipsTheOption) {
  RunSpecialFunctionOperation(26);
  EXPECT_TRUE(jumboState().option);
  RunSpecialFunctionOperation(26);
  EXPECT_FALSE(jumboState().option);
}

}  // namespace
}  // namespace documents::testing
