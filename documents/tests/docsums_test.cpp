/*
 * Checks the recalculation of whole documents: titles, brackets, surcharges, VAT, discounts,
 * currency and percent positions. Build or the single setters fill the line store,
 * RecalculateAllSums rewrites the amounts in the lines, and the tests compare fixed columns with
 * values worked out by hand. Position records pass through the one shared CurrentPositionRecord,
 * so a test reads a record, edits it and writes it back before it turns to the next. The bracket
 * test brings its own second calculation of the expected sums. An overflowing amount makes
 * RecalculateAllSums return false.
 */
#include "documents/docsums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "documents/tests/doc_fixture.h"
#include "foundation/money.h"
#include "foundation/shortstr.h"

namespace documents {
namespace {

// One line of a test document: a position of quantity 1 at `price`, or a
// line of the given type with its text.
struct Row {
  // Positions use the price and ignore the text, other types the reverse; hence the 0 in rows such
  // as {kTextLine, 0, "Text"}.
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
  // Puts the count into columns 5 to 7 and the percentage into columns 9 to 14. The count must be
  // three characters wide, or the percentage leaves its columns; three blanks select the running
  // total.
  return "    " + count + " " + foundation::PadLeftBlanks(percent, 6) + "  Zuschlag";
}

class SumsTest : public testing::DocumentTest {
 protected:
  // Row k goes to line k + 1. Lines beyond the rows are left alone, so a test that builds several
  // documents allocates the store anew before each one.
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
  // An extended-layout position line of quantity 1 whose unit price was
  // reduced by a position discount of `percent`, in a document that
  // recalculates its positions.
  static void DiscountedLine(int line, Extended price, Extended percent) {
    // The layout is set before the values, because it decides which columns they are written to.
    // `price` is what remains after the discount: 90 with 10 % stands for 100 before it.
    lineStore().ExtendedLayout = true;
    lineStore().PositionRecalcFlag = true;
    SetLine(line, kShortPosition, "z");
    SetLineQuantity(line, 2, 1);
    SetLineUnitPrice(line, price);
    SetLineDiscountPercent(line, percent);
    RecalcPositionTotal(line);
  }
};

TEST_F(SumsTest, DocumentsAndTheirComputedLines) {
  lineStore().header.cashDiscountPerMille = 20;
  // By hand: 150.00 at 16 % is 24.00. A surcharge with count 1 takes 10 % of the last position,
  // 200.00, and not of 300.00. An alternative position enters the alternative title sum but not
  // the normal one, and a sum line below a bracket does not count the bracket's total a second
  // time. 1000.00 less 20 per mille is 980.00.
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

TEST_F(SumsTest, TotalsVatAndSumsAreExactAtHalfCents) {
  foundation::config().vatRate = Real48(7.0L);
  lineStore().header.cashDiscountPerMille = 20;
  // The product ends on half a cent, where binary arithmetic could land just below and round down.
  // VAT is taken from the rounded totals: 145801.22 + 0.28 gives 10206.11, whereas the unrounded
  // 145801.495 would give 10206.10. The cash discount then leaves 98 % of 156007.61, 152887.4578.
  SetPosition(1, "1", 661.50L, "Fliesen", 220.41L);  // 145801.215
  SetPosition(2, "2", 1, "Kleber", 0.28L);
  SetLine(3, kVatLine, "");  // 7 % of 145801.50 = 10206.105
  SetLine(4, kSumLine, "");
  SetLine(5, kCashDiscountSumLine, "");
  SetLine(6, kForeignSumLine, "");
  SetLine(7, kSurchargeLine, PercentText("10", "  1"));  // 10 % of 0.28
  SetPosition(8, "3", 1, "Abdichtung", 1234.45L);
  SetLine(9, kSurchargeLine, PercentText("10", "  1"));  // 123.445

  EXPECT_TRUE(RecalculateAllSums());
  EXPECT_EQ(ColumnText(LineText(1), 69, 77), "145801.22");
  const std::pair<int, ShortStr> amounts[] = {{3, "  10206.11"}, {4, " 156007.61"}, {5, " 152887.46"},
                                              {6, "  79765.42"}, {7, "      0.03"}, {9, "    123.45"}};
  for (const auto& [line, amount] : amounts) EXPECT_EQ(Amount(line), amount) << "line " << line;
}

// A shown amount ("   1234.56", blanks before) in cents.
int64_t CentsOf(const ShortStr& amount) {
  // Collects the digits and passes over the point, so the text must have two decimals: "12.3"
  // would give 123. A column of asterisks has no digits and gives 0.
  int64_t cents = 0;
  bool negative = false;
  for (const char c : std::string(amount)) {
    if (c == '-') negative = true;
    if (c >= '0' && c <= '9') cents = cents * 10 + (c - '0');
  }
  return negative ? -cents : cents;
}

// What each closing bracket line of `rows` must show, worked out from the
// rows alone in one pass forward: every position (the test's prices are
// whole cents) and surcharge (at the amount its line shows) counts towards
// every bracket open around it; a closing line takes the sum of the bracket
// it closes, or, with none open, of every line before it.
std::map<int, int64_t> ExpectedBracketSums(const std::vector<Row>& rows) {
  // Reads the surcharge amounts from the document, so it has to run after RecalculateAllSums. For
  // open, 1, open, 2, close, close it gives 2.00 and then 3.00, because the 2 was added to both
  // open sums.
  std::map<int, int64_t> expected;
  std::vector<int64_t> open;
  int64_t all = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const int line = static_cast<int>(k) + 1;
    const int type = rows[k].type;
    if (type == kOpenBracketLine) {
      open.push_back(0);
    } else if (type == kCloseBracketLine) {
      // The closing line's own amount is added to no sum, since it repeats lines that were already
      // counted.
      expected[line] = open.empty() ? all : open.back();
      if (!open.empty()) open.pop_back();
    } else if (type == kShortPosition || type == kSurchargeLine) {
      const int64_t cents = type == kShortPosition ? std::llround(rows[k].price * 100)
                                                   : CentsOf(ColumnText(LineText(line), 68, 77));
      all += cents;
      for (int64_t& sum : open) sum += cents;
    }
  }
  return expected;
}

TEST_F(SumsTest, BracketSumsAreTheSumsOfTheLinesInsideTheirBrackets) {
  constexpr int O = kOpenBracketLine, C = kCloseBracketLine, P = kShortPosition;
  // In "closing after balanced pairs" the closing lines show 1, 3, 4 and 7: the second and the
  // fourth find no bracket open and take everything before them.
  const struct {
    const char* name;
    std::vector<Row> rows;
  } cases[] = {
      {"pair", {{O}, {P, 10}, {P, 5}, {C}, {kSumLine}}},
      {"nested", {{O}, {P, 1}, {O}, {P, 2}, {C}, {C}}},
      {"surcharges inside", {{P, 100}, {O}, {P, 200}, {kSurchargeLine, 0, PercentText("10")}, {C}}},
      {"empty", {{P, 7}, {O}, {C}, {O}, {kTextLine, 0, "Text"}, {C}}},
      {"unmatched closing", {{P, 3}, {C}, {P, 4}, {C}, {C}}},
      {"unmatched opening", {{O}, {P, 3}, {O}, {P, 4}, {C}, {P, 5}}},
      {"closing after balanced pairs", {{O}, {P, 1}, {C}, {P, 2}, {C}, {O}, {P, 4}, {C}, {C}}},
      {"alternatives and VAT do not count", {{O}, {kAltShortPosition, 40}, {P, 1}, {kVatLine}, {C}}},
      {"deep", {{O}, {O}, {O}, {P, 1}, {C}, {P, 2}, {C}, {P, 4}, {C}, {P, 8}, {C}}},
  };
  std::vector<std::pair<const char*, std::vector<Row>>> documents;
  for (const auto& c : cases) documents.emplace_back(c.name, c.rows);
  // A long generated document of positions, surcharges and bracket lines.
  std::vector<Row> generated;
  // A fixed seed gives the same document on each run, and unsigned overflow wraps in a defined
  // way. Of ten picks two open a bracket, two close one, one is a surcharge and five are
  // positions, with prices in whole cents up to 999.99.
  unsigned seed = 12345;
  for (int k = 0; k < 1500; ++k) {
    seed = seed * 1103515245u + 12345u;
    const unsigned pick = (seed >> 16) % 10;
    if (pick < 2)
      generated.push_back({O});
    else if (pick < 4)
      generated.push_back({C});
    else if (pick == 4)
      generated.push_back({kSurchargeLine, 0, PercentText("3")});
    else
      generated.push_back({P, static_cast<Extended>((seed >> 8) % 100000) / 100});
  }
  documents.emplace_back("generated", generated);

  foundation::config().vatRate = Real48(16.0L);
  for (const auto& [name, rows] : documents) {
    AllocateLineStore(2000, 1500);
    Build(rows);
    EXPECT_TRUE(RecalculateAllSums());
    const std::map<int, int64_t> expected = ExpectedBracketSums(rows);
    for (const auto& [line, cents] : expected)
      EXPECT_EQ(CentsOf(Amount(line)), cents) << name << " line " << line;
    // Guards against a document without closing lines, for which the loop above would check
    // nothing.
    EXPECT_GT(expected.size(), 0u) << name;
  }
}

TEST_F(SumsTest, MoreCompositionLinesThanTitleSumsIsError13) {
  Build({{kTitleHead}, {kShortPosition, 10}, {kTitleSum}, {kTextLine, 0, "t 1"}, {kTextLine, 0, "t 2"}});
  EXPECT_TRUE(RecalculateAllSums());
  EXPECT_EQ(Amount(4), "     10.00");
  // The second composition line finds no title sum left and shows 0.00. The first still gets its
  // 10.00, and the run returns true in spite of the message.
  EXPECT_EQ(Amount(5), "      0.00");
  ASSERT_EQ(boxes_.messages().size(), 1u);
  EXPECT_EQ(boxes_.lastMessage().text, "Fehler:  Titelzusammenstellung neu ausführen !");
}

TEST_F(SumsTest, SumsOfTenMillionOrMoreAreReportedAsOverflow) {
  lineStore().ExtendedLayout = true;
  Build({{kShortPosition, 5000000}, {kShortPosition, 5000000}, {kSumLine}});
  EXPECT_FALSE(RecalculateAllSums());
  // 10000000.00 needs eleven characters and the column has ten. The asterisks fill just the
  // column, so the line keeps its 80 characters.
  EXPECT_EQ(Amount(3), "*******.**");
  EXPECT_EQ(LineText(3).size(), 80u);
  ASSERT_EQ(boxes_.messages().size(), 1u);
  EXPECT_EQ(boxes_.lastMessage().text, "Achtung: Ueberlauf - zu grosse EP/GP-Werte!");
  // The flag is down again once the overflow has been reported, so it does not carry over into the
  // next run.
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
  // ZL takes labour, here 10 % over a count of 2. The positions above give 2 x 2 x 50.00 = 200.00,
  // hence 20.00. Their material of 30 does not enter, and the material of the percent position
  // ends at 0.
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

// The count stands in characters 3-5 and the percentage from character 6 on,
// so a six-character percentage touches the count; the program writes its
// numbers with a blank more, and older ones were written word by word.
TEST_F(SumsTest, PercentPositionsAreReadByColumnWhateverTouches) {
  // The labour above is 200.00, so -16.98 % gives -33.96 and 116.98 % gives 233.96. A count of 100
  // takes the two positions there are. With a 1 behind the percentage, count 2 at 10 % gives 10.00
  // instead of the 20.00 of "Z 2 10".
  struct Case {
    const char* number;
    const char* amount;  // of 2 x 2 x labour 50.00 above, or of the first alone
  } cases[] = {
      {"ZL  2-16.98   0", "    -33.96"}, {"ZL  2116.98", "    233.96"},    {"ZL  1-16.98   1", "    -16.98"},
      {"ZL100-16.98", "    -33.96"},     {"ZL  2  10.00 1", "     10.00"}, {"Z 2 10", "     20.00"},
      {"ZL  2 -0.005", "     -0.01"},
  };
  auto& store = lineStore();
  store.PositionRecalcFlag = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    for (int line : {1, 2}) {
      SetPosition(line, std::to_string(line), 2, "Leistung", 50, kLongPosition);
      ReadPositionRecord(line);
      // The cases share one store, so each record is emptied first; values from the case before
      // would otherwise stay in it.
      store.CurrentPositionRecord = PositionRecord{};
      store.CurrentPositionRecord.setValue(kLabourVk, 50);
      WritePositionRecord(line);
    }
    SetPosition(3, "3", 1, "Zuschlag Lohn", 0, kLongPosition);
    ReadPositionRecord(3);
    store.CurrentPositionRecord = PositionRecord{};
    store.CurrentPositionRecord.kind = kPercentPosition;
    store.CurrentPositionRecord.number = c.number;
    WritePositionRecord(3);
    EXPECT_TRUE(RecalculateAllSums());
    EXPECT_EQ(Amount(3), c.amount);
  }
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
  // Asks for 100 % of the material of five positions, of which three exist. The alternative with
  // 1000 does not count, so the result is 30 + 70 = 100; a line paired with the wrong record would
  // change it.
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
  DiscountedLine(1, 90, 10);
  EXPECT_TRUE(RecalculateAllSums());
  EXPECT_EQ(ColumnText(LineText(1), 37, 46), "    100.00");
}

// A surcharge (a negative discount) took the price beyond its column: the
// price before it comes from what the position stands for, its parts.
TEST_F(SumsTest, APriceBeyondItsColumnGetsItsPriceBeforeDiscountFromItsParts) {
  DiscountedLine(1, 10800000, -20);
  ReadPositionRecord(1);
  // The line shows asterisks because 10800000.00 has eleven characters, so the price has to come
  // from the labour in the record. 10800000 / 1.20 = 9000000, which fits the column again.
  lineStore().CurrentPositionRecord.setValue(kLabourVk, 10800000);
  WritePositionRecord(1);
  RecalcPositionTotal(1);
  ASSERT_EQ(ColumnText(LineText(1), ColumnsFor(true).unitPrice), "*******.**");
  EXPECT_FALSE(RecalculateAllSums());
  EXPECT_EQ(ColumnText(LineText(1), 37, 46),
            foundation::BeforeDiscountCents(foundation::Decimal(10800000), foundation::Decimal(-20)).text());
}

TEST_F(SumsTest, PercentPositionsAndPricesBeforeDiscountAreExactAtHalfCents) {
  auto& store = lineStore();
  // 12345.66 / 0.80 is exactly 15432.075 and must show as 15432.08; a binary value slightly below
  // would show 15432.07.
  DiscountedLine(1, 12345.66L, 20);  // 20 % off 15432.075
  ReadPositionRecord(1);
  store.CurrentPositionRecord.setValue(kLabourVk, 50.05L);
  WritePositionRecord(1);
  SetLine(2, kShortPosition, "");
  SetLineQuantity(2, 0, 1);
  ReadPositionRecord(2);
  store.CurrentPositionRecord.kind = kPercentPosition;
  store.CurrentPositionRecord.number = "ZL  1    10   0";  // 10 % of 50.05 labour
  WritePositionRecord(2);

  EXPECT_TRUE(RecalculateAllSums());
  EXPECT_EQ(ColumnText(LineText(1), 37, 46), "  15432.08");
  EXPECT_EQ(ColumnText(LineText(2), 56, 65), "      5.01");
  EXPECT_EQ(Amount(2), "      5.01");
  ReadPositionRecord(2);
  // The record holds 5.005 while the line shows 5.01. Passing the expected value through Real48
  // gives it the same precision as the stored one.
  EXPECT_EQ(store.CurrentPositionRecord.value(kLabourVk), Real48(5.005L).value()) << "kept unrounded";
}

TEST_F(SumsTest, RedrawsFromTheTopRowUnlessSuppressed) {
  editor().CursorLine = 30;
  editor().CursorRow = 5;
  EXPECT_TRUE(RecalculateAllSums());
  ASSERT_FALSE(view_->drawn.empty());
  EXPECT_EQ(view_->drawn.front(), std::make_pair(1, 26));
  view_->drawn.clear();
  editor().NoRedraw = true;
  EXPECT_TRUE(RecalculateAllSums());
  EXPECT_TRUE(view_->drawn.empty());
}

}  // namespace
}  // namespace documents
