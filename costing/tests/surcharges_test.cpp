/*
 * Checks how surcharge lines and surcharge positions get their text, percent and amount. A test
 * builds costed positions, puts the cursor on a line, installs a scripted dialog answer and calls
 * the insert function, then compares the stored line, number or price with literals. The cursor
 * and the answer must be set before the call, because the insert functions take both from shared
 * state. Refusals are seen from an unchanged line, and in some tests also from the message boxes
 * that were recorded.
 */
#include "costing/surcharges.h"

#include <gtest/gtest.h>

#include "costing/tests/costing_fixture.h"
#include "documents/docsums.h"
#include "foundation/shortstr.h"

namespace costing {
namespace {

using documents::LineText;

class SurchargesTest : public testing::CostingTest {
 protected:
  // The insert functions take no line argument, so this decides where they write. A refused insert
  // leaves the cursor where it was, which is why some tests insert again without calling this.
  static void Cursor(int line) {
    documents::editor().CursorLine = line;
    documents::editor().CursorRow = line;
    documents::ReadLine(line);
  }
  // The expected closing line: text to 59, "DM ", five blanks, amount.
  static ShortStr Closing(const ShortStr& text, const ShortStr& amount) {
    // The parts add up to the full line of 80 columns: 59 of text, 8 of currency and blanks, 10 of
    // amount and 3 blanks. The amount therefore stands right-aligned in columns 68 to 77.
    return foundation::PadRightBlanks(text, 59) + "DM      " + foundation::PadLeftBlanks(amount, 10) + "   ";
  }
  void Answer(const ShortStr& text) {
    // The text is captured by value because the callback runs later, when an insert function opens
    // the dialog and the argument of this method may be gone.
    dialogs().percentSurcharge = [text](TextEntryParams& p) {
      p.text = text;
      return true;
    };
    // Both text dialogs give the same answer, so a case table can switch between insert functions
    // without setting up a dialog for each.
    dialogs().absoluteSurcharge = dialogs().percentSurcharge;
  }
  // One answer serves the range line and the range position alike. A field left at its default
  // reaches the code under test as empty text or cost kind 0, and a later call replaces the
  // earlier answer.
  void AnswerRange(const ShortStr& percent, const ShortStr& count, const ShortStr& from = "",
                   const ShortStr& to = "", int kind = 0) {
    dialogs().rangeSurcharge = [=](RangeSurchargeParams& p) {
      p.percent = percent;
      p.count = count;
      p.fromPosition = from;
      p.toPosition = to;
      p.costKind = kind;
      return true;
    };
    dialogs().rangePosition = dialogs().rangeSurcharge;
  }
};

TEST_F(SurchargesTest, PercentLinesOfTheSumAbove) {
  CostedPosition(1, 1, "1", 1, {1000, 0, 0, 0});
  const struct {
    const char* typed;
    const char* text;
    const char* amount;
  } cases[] = {
      {"10", "         10.00  Zuschlag  10.00%", "100.00"},
      {"-3", "         -3.00  Abschlag  -3.00%", "-30.00"},
      {"", "         -5.00  Abschlag  -5.00%", "-50.00"},
      {"1000", "        1000.00  Zuschlag 1000.00%", "10000.00"},
      {"1000,5", "          0.00  Zuschlag   0.00%", "0.00"},
      {"12,25", "         12.25  Zuschlag  12.25%", "122.50"},
  };
  // The header holds the discount as a positive 5, and the empty entry in the table turns it into
  // a deduction: -5 % of 1000 gives -50.00.
  documents::lineStore().header.defaultDiscountPercent = Real48(5.0L);
  for (const auto& c : cases) {
    // The line is freed for each case, since an occupied line is refused. It also keeps the result
    // of the case before out of the sum, so the percentages apply to 1000 throughout.
    SetLine(2, documents::kFreeLine, "");
    Cursor(2);
    Answer(c.typed);
    InsertPercentSurcharge();
    EXPECT_EQ(LineText(2), Closing(c.text, c.amount)) << c.typed;
    EXPECT_EQ(documents::LineTypeOf(2), documents::kSurchargeLine);
  }
  EXPECT_EQ(documents::editor().CursorLine, 3);
  // The automatic transfer passes its text; an occupied line is refused.
  Cursor(1);
  const ShortStr position = LineText(1);
  InsertAbsoluteSurcharge(ShortStr("-12,5"));
  EXPECT_EQ(LineText(1), position);
  Cursor(4);
  InsertAbsoluteSurcharge(ShortStr("-12,5"));
  EXPECT_EQ(LineText(4), Closing(ShortStr(16, ' ') + "Abschlag ", "-12.50"));
}

TEST_F(SurchargesTest, RangeLineOverTheLastPositions) {
  CostedPosition(1, 1, "1", 1, {100, 0, 0, 0});
  CostedPosition(2, 2, "2", 1, {200, 0, 0, 0});
  CostedPosition(3, 3, "3", 1, {999, 0, 0, 0});
  documents::SetLineType(3, documents::kAltShortPosition);
  CostedPosition(4, 4, "4", 1, {300, 0, 0, 0});
  Cursor(5);
  AnswerRange("10", "3");
  InsertRangeSurcharge();
  EXPECT_EQ(LineText(5), Closing("      3  10.00  Zuschlag  10.00% auf Pos. 1-4", "60.00"));
  Cursor(6);
  AnswerRange("-10", "4");
  InsertRangeSurcharge();
  EXPECT_EQ(documents::LineTypeOf(6), documents::kFreeLine);
  AnswerRange("-10", "1");
  InsertRangeSurcharge();
  EXPECT_EQ(LineText(6), Closing("      1 -10.00  Abschlag -10.00% auf Pos. 4", "-30.00"));
}

TEST_F(SurchargesTest, MaterialSurchargeTakesDeliveredArticlesOnly) {
  const struct {
    const char* number;
    int kind;
    int type;
  } positions[] = {{"A1", 2, 10},  {"S1", 1, 10},  {"A2", 2, 11},  {"f-1", 2, 10},
                   {"g-1", 2, 10}, {"l-1", 2, 10}, {"L-2", 2, 10}, {"A3", 2, 10}};
  int line = 1;
  // Each position carries 100 of material. The 5.00 expected below is 2.5 % of 200, so just two of
  // the eight may count; kind, line type and the prefix of the number decide which.
  for (const auto& p : positions) {
    CostedPosition(line, line, p.number, 1, {0, 100, 0, 0});
    Position(line).kind = static_cast<uint8_t>(p.kind);
    documents::SetLineType(line, p.type);
    ++line;
  }
  Cursor(9);
  Answer("2.5");
  InsertMaterialSurcharge();
  EXPECT_EQ(LineText(9), Closing("                Zuschlag   2.50% auf geliefertes Material", "5.00"));
  SetLine(10, documents::kVatLine, "");
  Cursor(11);
  Answer("2,5");  // read without the comma rule: not a number, 0
  InsertMaterialSurcharge();
  EXPECT_EQ(LineText(11), Closing("                Zuschlag   0.00% auf geliefertes Material", "0.00"));
  SetLine(11, documents::kFreeLine, "");
  Cursor(11);
  Answer("2");
  InsertMaterialSurcharge();
  // 4.64 is 2 % of 232, which is the 200 of delivered material plus 16 %: below the VAT line the
  // base includes the tax.
  EXPECT_EQ(LineText(11), Closing("                Zuschlag   2.00% auf geliefertes Material", "4.64"));
}

// A line that keeps the amount it was given, typed or taken of the
// material, computes nothing from the lines above: beyond its column its
// value could not be told, so it is refused with the overflow notice.
TEST_F(SurchargesTest, ALineThatKeepsItsAmountIsRefusedBeyondItsColumn) {
  // Quantity 100 at 10000 makes 1000000 of material. So 999.99 % gives 9999900.00 and still fits,
  // while 1000 % gives 10000000.00 and needs an eleventh character. A minus sign takes one of the
  // ten places, hence the lower limit for negative amounts.
  CostedPosition(1, 1, "A1", 100, {0, 10000, 0, 0});
  Position(1).kind = documents::kArticlePosition;
  const struct {
    bool material;
    const char* typed;
    const char* amount;  // nullptr: refused
  } cases[] = {
      {false, "9999999,99", "9999999.99"}, {false, "10000000", nullptr},
      {false, "-999999,99", "-999999.99"}, {false, "-1000000", nullptr},
      {true, "999.99", "9999900.00"},      {true, "1000", nullptr},
      {true, "-1", "-10000.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    SetLine(2, documents::kFreeLine, "");
    Cursor(2);
    Answer(c.typed);
    // The recorded boxes pile up over the cases, so each case compares with the count before its
    // own insert.
    const std::size_t shown = Boxes().size();
    if (c.material)
      InsertMaterialSurcharge();
    else
      InsertAbsoluteSurcharge();
    if (c.amount == nullptr) {
      EXPECT_EQ(documents::LineTypeOf(2), documents::kFreeLine);
      EXPECT_EQ(foundation::TrimBlanks(LineText(2)), "");
      ASSERT_EQ(Boxes().size(), shown + 1);
      EXPECT_EQ(Boxes().back(), documents::kAmountOverflowNotice);
      continue;
    }
    EXPECT_EQ(Boxes().size(), shown);
    EXPECT_EQ(documents::LineTypeOf(2), documents::kSurchargeLine);
    // Columns 68 to 80 are compared alone, because the wording before them differs between the
    // material and the absolute surcharge.
    EXPECT_EQ(documents::ColumnText(LineText(2), 68, 80), foundation::PadLeftBlanks(c.amount, 10) + "   ");
  }
}

TEST_F(SurchargesTest, RangePositionCountsBeforeItChangesAnything) {
  CostedPosition(1, 1, "1", 2, {50, 0, 0, 0});
  CostedPosition(2, 2, "2", 1, {200, 0, 0, 0});
  CostedPosition(3, 3, "3", 1, {7, 0, 0, 0});
  Position(3).number = "own";
  Cursor(3);
  AnswerRange("12,25", "3");
  MakeRangeSurchargePosition();
  EXPECT_EQ(Position(3).kind, documents::kServicePosition);
  EXPECT_EQ(Position(3).number.str(), "own");
  EXPECT_EQ(UnitPrice(3), 7);
  AnswerRange("12,25", "2");
  MakeRangeSurchargePosition();
  EXPECT_EQ(Position(3).kind, documents::kPercentPosition);
  // The number itself stores the count and the percent: 2 positions at 12.25. The base is 2 x 50 +
  // 200 = 300.
  EXPECT_EQ(Position(3).number.str(), "Z   2  12.25");
  EXPECT_EQ(documents::GetLineText(3), foundation::PadRightBlanks("Zuschlag  12.25% auf Pos. 1-2", 43));
  // 12.25 % of 300.00, not 12.2 %.
  EXPECT_EQ(UnitPrice(3), 36.75L);
  EXPECT_EQ(Total(3), 36.75L);
}

TEST_F(SurchargesTest, NumberedPositionWithPositionsBetween) {
  for (int i = 1; i <= 5; ++i) CostedPosition(i, i, std::to_string(i), 1, {100.0L * i, 10.0L * i, 0, 0});
  CostedPosition(6, 6, "6", 1, {0, 0, 0, 0});
  Cursor(6);
  AnswerRange("10", "", "5", "3");
  MakeNumberedSurchargePosition();
  AnswerRange("10", "", "1", "7");
  MakeNumberedSurchargePosition();
  Cursor(2);
  AnswerRange("10", "", "1", "3");
  MakeNumberedSurchargePosition();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Position nicht vorhanden oder von/bis falsch",
                                               "Position nicht vorhanden oder von/bis falsch",
                                               "Zuschlag nur NACH Positonen möglich!"}));
  Cursor(6);
  AnswerRange("-150", "", "2", "3", 1);
  MakeNumberedSurchargePosition();
  EXPECT_EQ(Position(6).number.str(), "ZL  2 -150.00 2");
  EXPECT_EQ(documents::GetLineText(6), foundation::PadRightBlanks("Abschlag -150.00% auf Pos. 2-3", 43));
  // Labour of positions 2 and 3, skipping 4 and 5: -150 % of 500.
  EXPECT_EQ(UnitPrice(6), -750);
  // An alternative inside a named range is refused with a notice, unlike the range line, which
  // passes over it when counting.
  documents::SetLineType(2, documents::kAltShortPosition);
  AnswerRange("10", "", "2", "3");
  MakeNumberedSurchargePosition();
  EXPECT_EQ(Boxes().back(), "Alternative Position gewählt");
}

TEST_F(SurchargesTest, AnUnreadablePercentNumberPricesZero) {
  CostedPosition(1, 1, "1", 1, {100, 0, 0, 0});
  CostedPosition(2, 2, "Zx", 1, {5, 0, 0, 0});
  Position(2).kind = documents::kPercentPosition;
  // Letters stand where the count and the percent belong. The position starts with a price of 5,
  // so the zeros below show that the recalculation really replaced it.
  Position(2).number = "Z  a  bc";
  documents::lineStore().PositionRecalcFlag = true;
  EXPECT_TRUE(documents::RecalculateAllSums());
  EXPECT_EQ(UnitPrice(2), 0);
  EXPECT_EQ(Total(2), 0);
}

}  // namespace
}  // namespace costing
