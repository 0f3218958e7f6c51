#include "documents/docsums.h"

#include <gtest/gtest.h>

#include "documents/tests/doc_fixture.h"
#include "foundation/shortstr.h"

namespace documents {
namespace {

// One line of a test document: a position of quantity 1 at `price`, or a
// line of the given type with its text.
struct Row {
  int type;
  Extended price = 0;
  ShortStr text = {};
};

struct SumsCase {
  const char* name;
  std::vector<Row> rows;
  std::vector<std::pair<int, ShortStr>> amounts;  // line, columns 68-77
};

// A surcharge line taking `percent` of the running total, or of the last
// `count` positions.
ShortStr PercentText(const ShortStr& percent, const ShortStr& count = "   ") {
  return "    " + count + " " + foundation::PadLeftBlanks(percent, 6) + "  Zuschlag";
}

class SumsTest : public testing::DocumentTest {
 protected:
  void Build(const std::vector<Row>& rows) {
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const int line = static_cast<int>(k) + 1;
      if (IsPositionType(rows[k].type))
        SetPosition(line, std::to_string(line), 1, "Position", rows[k].price, rows[k].type);
      else
        SetLine(line, rows[k].type, rows[k].text);
    }
  }
  static ShortStr Amount(int line) { return ColumnText(LineText(line), 68, 77); }
};

TEST_F(SumsTest, DocumentsAndTheirComputedLines) {
  lineStore().header.cashDiscountPerMille = 20;
  const SumsCase cases[] = {
      {"vat and sum",
       {{kShortPosition, 100}, {kShortPosition, 50}, {kVatLine}, {kSumLine}},
       {{3, "     24.00"}, {4, "    174.00"}}},
      {"titles and composition",
       {{kTitleHead},
        {kShortPosition, 10},
        {kShortPosition, 20},
        {kTitleSum},
        {kTitleHead},
        {kShortPosition, 5},
        {kTitleSum},
        {kTextLine, 0, "t Titel 1"},
        {kTextLine, 0, "t Titel 2"}},
       {{4, "     30.00"}, {7, "      5.00"}, {8, "     30.00"}, {9, "      5.00"}}},
      {"surcharge on the running total",
       {{kShortPosition, 200}, {kSurchargeLine, 0, PercentText("10")}, {kSumLine}},
       {{2, "     20.00"}, {3, "    220.00"}}},
      {"surcharge on the last position",
       {{kShortPosition, 100}, {kShortPosition, 200}, {kSurchargeLine, 0, PercentText("10", "  1")}},
       {{3, "     20.00"}}},
      {"absolute surcharge keeps its amount",
       {{kShortPosition, 100}, {kSurchargeLine, 0, PadLine("").substr(0, 67) + "     12.34"}, {kSumLine}},
       {{2, "     12.34"}, {3, "    112.34"}}},
      {"alternative positions",
       {{kTitleHead}, {kShortPosition, 10}, {kAltShortPosition, 40}, {kAltTitleSum}, {kTitleSum}},
       {{4, "     40.00"}, {5, "     10.00"}}},
      {"brackets",
       {{kOpenBracketLine}, {kShortPosition, 10}, {kShortPosition, 5}, {kCloseBracketLine}, {kSumLine}},
       {{4, "     15.00"}, {5, "     15.00"}}},
      {"nested brackets",
       {{kOpenBracketLine},
        {kShortPosition, 1},
        {kOpenBracketLine},
        {kShortPosition, 2},
        {kCloseBracketLine},
        {kCloseBracketLine}},
       {{5, "      2.00"}, {6, "      3.00"}}},
      {"los", {{kShortPosition, 3}, {kLosHead}, {kShortPosition, 7}, {kLosSum}}, {{4, "      7.00"}}},
      {"cash discount", {{kShortPosition, 1000}, {kCashDiscountSumLine}}, {{2, "    980.00"}}},
      {"foreign currency", {{kShortPosition, 100}, {kForeignSumLine}}, {{2, "     51.13"}}},
  };
  for (const auto& c : cases) {
    AllocateLineStore(200, 50);
    lineStore().header.cashDiscountPerMille = 20;
    Build(c.rows);
    EXPECT_TRUE(RecalculateAllSums()) << c.name;
    for (const auto& [line, amount] : c.amounts)
      EXPECT_EQ(Amount(line), amount) << c.name << " line " << line;
  }
  EXPECT_EQ(boxes_.messages().size(), 0u);
}

TEST_F(SumsTest, MoreCompositionLinesThanTitleSumsIsError13) {
  Build({{kTitleHead}, {kShortPosition, 10}, {kTitleSum}, {kTextLine, 0, "t 1"}, {kTextLine, 0, "t 2"}});
  RecalculateAllSums();
  EXPECT_EQ(Amount(4), "     10.00");
  EXPECT_EQ(Amount(5), "      0.00");
  ASSERT_EQ(boxes_.messages().size(), 1u);
  EXPECT_EQ(boxes_.lastMessage().text, "Fehler:  Titelzusammenstellung neu ausführen !");
}

TEST_F(SumsTest, SumsOfTenMillionOrMoreAreReportedAsOverflow) {
  lineStore().ExtendedLayout = true;
  Build({{kShortPosition, 5000000}, {kShortPosition, 5000000}, {kSumLine}});
  EXPECT_FALSE(RecalculateAllSums());
  EXPECT_EQ(Amount(3), "*******.**");
  EXPECT_EQ(LineText(3).size(), 80u);
  ASSERT_EQ(boxes_.messages().size(), 1u);
  EXPECT_EQ(boxes_.lastMessage().text, "Achtung: Ueberlauf - zu grosse EP/GP-Werte!");
  EXPECT_FALSE(lineStore().AmountOverflow);
}

TEST_F(SumsTest, AnOverflowedQuantityIsReported) {
  Build({{kShortPosition, 10}, {kSumLine}});
  SetLineQuantity(1, 2, 1e9L);
  RecalcPositionTotal(1);
  EXPECT_FALSE(RecalculateAllSums());
  EXPECT_EQ(boxes_.lastMessage().text, "Achtung: Ueberlauf - zu grosse EP/GP-Werte!");
}

TEST_F(SumsTest, PercentPositionSumsTheLabourOfThePositionsAbove) {
  auto& store = lineStore();
  store.PositionRecalcFlag = true;
  for (int line : {1, 2}) {
    SetPosition(line, std::to_string(line), 2, "Leistung", 50, kLongPosition);
    ReadPositionRecord(line);
    store.CurrentPositionRecord.setValue(kLabourVk, 50);
    store.CurrentPositionRecord.setValue(kMaterialVk, 30);
    WritePositionRecord(line);
  }
  SetPosition(3, "3", 1, "Zuschlag Lohn", 0, kLongPosition);
  ReadPositionRecord(3);
  store.CurrentPositionRecord.kind = kPercentPosition;
  store.CurrentPositionRecord.number = "ZL  2    10   0";
  WritePositionRecord(3);

  EXPECT_TRUE(RecalculateAllSums());
  ReadPositionRecord(3);
  EXPECT_EQ(store.CurrentPositionRecord.value(kLabourVk), 20);
  EXPECT_EQ(store.CurrentPositionRecord.value(kMaterialVk), 0);
  EXPECT_EQ(ColumnText(LineText(3), 9, 16), "      1 ");
  EXPECT_EQ(ColumnText(LineText(3), 60, 67), "   20.00");
  EXPECT_EQ(Amount(3), "     20.00");
}

// Alternative positions and text lines above a percent position: each line
// must be paired with its own record while the whole document is walked.
TEST_F(SumsTest, PercentPositionFindsTheRecordsOfItsLinesBelowOtherLines) {
  auto& store = lineStore();
  store.PositionRecalcFlag = true;
  const struct {
    int line, type;
    Extended material;
  } positions[] = {{2, kAltShortPosition, 1000}, {4, kLongPosition, 30}, {6, kShortPosition, 70}};
  for (int k = 0; k < 3; ++k) {
    SetLine(positions[k].line - 1, kTextLine, "Text");
    SetPosition(positions[k].line, std::to_string(k + 1), 1, "Leistung", 10, positions[k].type);
    ReadPositionRecord(k + 1);
    store.CurrentPositionRecord.setValue(kMaterialVk, positions[k].material);
    WritePositionRecord(k + 1);
  }
  SetPosition(8, "4", 1, "Zuschlag Material", 0, kLongPosition);
  ReadPositionRecord(4);
  store.CurrentPositionRecord.kind = kPercentPosition;
  store.CurrentPositionRecord.number = "ZM  5   100   0";
  WritePositionRecord(4);
  SetLine(9, kSumLine, "");

  EXPECT_TRUE(RecalculateAllSums());
  ReadPositionRecord(4);
  EXPECT_EQ(store.CurrentPositionRecord.value(kMaterialVk), 100);
  EXPECT_EQ(Amount(8), "    100.00");
  EXPECT_EQ(Amount(9), "    120.00") << "two positions of 10 and the surcharge";
}

TEST_F(SumsTest, DiscountedPricesGetTheirPriceBeforeDiscountBack) {
  auto& store = lineStore();
  store.ExtendedLayout = true;
  store.PositionRecalcFlag = true;
  SetLine(1, kShortPosition, "z");
  SetLineQuantity(1, 2, 1);
  SetLineUnitPrice(1, 90);
  SetLineDiscountPercent(1, 10);
  RecalcPositionTotal(1);
  RecalculateAllSums();
  EXPECT_EQ(ColumnText(LineText(1), 37, 46), "    100.00");
}

TEST_F(SumsTest, RedrawsFromTheTopRowUnlessSuppressed) {
  editor().CursorLine = 30;
  editor().CursorRow = 5;
  RecalculateAllSums();
  ASSERT_FALSE(view_->drawn.empty());
  EXPECT_EQ(view_->drawn.front(), std::make_pair(1, 26));
  view_->drawn.clear();
  editor().NoRedraw = true;
  RecalculateAllSums();
  EXPECT_TRUE(view_->drawn.empty());
}

}  // namespace
}  // namespace documents
