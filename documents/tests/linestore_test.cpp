#include "documents/linestore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "documents/linecolumns.h"
#include "documents/positionslots.h"
#include "documents/tests/doc_fixture.h"
#include "foundation/shortstr.h"

namespace documents {
namespace {

using testing::DocumentTest;

TEST(LineColumns, FieldsAndTheirOverflowForms) {
  // A value that does not fit gives asterisks in the width of the field, with the point kept. The
  // minus sign takes a place, so a unit price of eight characters holds 99999.99 but stops at
  // -9999.99. The true flag selects the wider fields of the extended layout. A normal quantity
  // leaves the place of a third decimal blank, as after 2.00, and gives that place up for
  // 12345.50.
  const struct {
    ShortStr actual;
    ShortStr expected;
  } cases[] = {
      {UnitPriceField(99999.99L, false), "99999.99"},
      {UnitPriceField(100000, false), "*****.**"},
      {UnitPriceField(-9999.99L, false), "-9999.99"},
      {UnitPriceField(-10000, false), "*****.**"},
      {UnitPriceField(9999999.99L, true), "9999999.99"},
      {UnitPriceField(1e7L, true), "*******.**"},
      {TotalField(999999.99L, false), "999999.99"},
      {TotalField(1e6L, false), "******.**"},
      {TotalField(-99999.99L, false), "-99999.99"},
      {TotalField(-100000, false), "******.**"},
      {TotalField(-1e7L, true), "*******.**"},
      {TotalField(kNoTotalMarker, false), "      NEP"},
      {TotalField(kNoTotalMarker, true), "       NEP"},
      {AmountField(9999999.99L), "9999999.99"},
      {AmountField(1e7L), "*******.**"},
      {AmountField(-999999.99L), "-999999.99"},
      {AmountField(-1e6L), "*******.**"},
      {GrossPriceField(12.5L), "     12.50"},
      {DiscountPercentField(999.99L), "999.99"},
      {DiscountPercentField(1000), "***.**"},
      {DiscountPercentField(-100), "***.**"},
      {QuantityField(2, 2, false), "   2.00 "},
      {QuantityField(2, 0, false), "      2 "},
      {QuantityField(12345.5L, 2, false), "12345.50"},
      {QuantityField(123456.5L, 2, false), "*****.**"},
      {QuantityField(2, 3, true), "     2.000"},
      {QuantityField(12345678.5L, 2, true), "*******.**"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// A line written over one that differs only in its last byte, in its
// padding, or not at all ends up holding exactly the new text, padded.
TEST(LineArray, PaddedItemsReplaceLinesThatDifferAnywhere) {
  const std::string whole(kLineWidth, 'x');
  const std::string lastChanged = whole.substr(0, kLineWidth - 1) + 'y';
  const struct {
    std::string before;
    std::string text;
  } cases[] = {
      {whole, whole},
      {whole, lastChanged},
      {lastChanged, whole},
      {"kurz", "kurz"},
      {"kurz und mehr", "kurz"},
      {"kurz", "kurz und mehr"},
      {whole, ""},
      {"", whole},
  };
  for (const auto& c : cases) {
    LineArray lines;
    lines.AllocLineArray(2);
    lines.PutPaddedItem(1, c.before);
    lines.PutPaddedItem(1, c.text);
    std::string expected = c.text;
    expected.resize(kLineWidth, ' ');
    EXPECT_EQ(lines.ItemView(1), expected) << c.before << " / " << c.text;
  }
}

TEST(LineColumns, ExactAmountsWriteTheFieldTheirStoredValueWrites) {
  for (const char* amount : {"0", "-0.05", "0.5", "123.4", "145801.22", "9999999.99", "10000000",
                             "-999999.99", "-1000000.00", "0.005", "-0.004", "99999999999"}) {
    const auto exact = *foundation::Decimal::Parse(amount);
    EXPECT_EQ(AmountField(exact), AmountField(exact.stored())) << amount;
    EXPECT_EQ(AmountFits(exact), AmountFits(exact.stored())) << amount;
  }
  EXPECT_EQ(AmountField(foundation::Decimal::Overflow(true)), "*******.**");
  // The largest values stored as six-byte reals still show (the stored
  // 9999999.99, 99999.99 and 999.99 lie above their extended values).
  const auto stored = [](Extended x) { return foundation::Real48(x).value(); };
  EXPECT_EQ(AmountField(stored(9999999.99L)), "9999999.99");
  EXPECT_TRUE(AmountFits(stored(9999999.99L)));
  EXPECT_EQ(TotalField(stored(9999999.99L), true), "9999999.99");
  EXPECT_EQ(UnitPriceField(stored(99999.99L), false), "99999.99");
  EXPECT_EQ(DiscountPercentField(stored(999.99L)), "999.99");
  // 0.001 above the limit is more than the storage rounding explains, so it overflows although two
  // decimals would show it as 9999999.99.
  EXPECT_EQ(AmountField(9999999.991L), "*******.**");
}

class LineStoreTest : public DocumentTest {};

TEST_F(LineStoreTest, PositionLineColumnsInTheNormalLayout) {
  SetPosition(20, "12", 2, "Kabel verlegen", 10.5L);
  const ShortStr line = LineText(20);
  // Columns count from 1 and include both ends. The total is 2 x 10.50 = 21.00, right-aligned up
  // to column 77.
  EXPECT_EQ(ColumnText(line, 2, 7), "    12");
  EXPECT_EQ(ColumnText(line, 9, 16), "   2.00 ");
  EXPECT_EQ(ColumnText(line, 17, 59), PadLine("Kabel verlegen").substr(0, 43));
  EXPECT_EQ(ColumnText(line, 60, 67), "   10.50");
  EXPECT_EQ(ColumnText(line, 68, 77), "     21.00");
  EXPECT_EQ(line.size(), 80u);
  EXPECT_EQ(GetLineQuantity(20), 2);
  EXPECT_EQ(QuantityDecimals(20), 2);
  EXPECT_EQ(GetLineTotal(20), 21);
  EXPECT_FALSE(lineStore().AmountOverflow);
}

TEST_F(LineStoreTest, PositionLineColumnsInTheExtendedLayout) {
  lineStore().ExtendedLayout = true;
  SetLine(20, kShortPosition, "");
  SetPositionNumber(20, "1.2.3");
  SetLineQuantity(20, 3, 1.5L);
  SetLineGrossPrice(20, 100);
  SetLineDiscountPercent(20, 10);
  SetLineUnitPrice(20, 90);
  // The total is written by this call, so it comes last: 1.5 x 90.00 = 135.00. The unit price is
  // set apart from gross price and discount, which here agree with it: 100.00 less 10 percent.
  RecalcPositionTotal(20);
  const ShortStr line = LineText(20);
  EXPECT_EQ(ColumnText(line, 2, 13), "       1.2.3");
  EXPECT_EQ(ColumnText(line, 21, 30), "     1.500");
  EXPECT_EQ(ColumnText(line, 37, 46), "    100.00");
  EXPECT_EQ(ColumnText(line, 48, 53), " 10.00");
  EXPECT_EQ(ColumnText(line, 56, 65), "     90.00");
  EXPECT_EQ(ColumnText(line, 68, 77), "    135.00");
}

TEST_F(LineStoreTest, GrossPriceAndDiscountChangeNothingInTheNormalLayout) {
  SetPosition(20, "1", 1, "x", 5);
  const ShortStr before = LineText(20);
  SetLineGrossPrice(20, 100);
  SetLineDiscountPercent(20, 10);
  EXPECT_EQ(LineText(20), before);
}

TEST_F(LineStoreTest, AsterisksReadBackAsZeroAndMarkTheOverflow) {
  // 100000 does not fit the eight columns of the unit price, so the digits are lost: the getter
  // gives 0, and AmountOverflow tells that this 0 is not a real price.
  SetPosition(20, "1", 1, "x", 100000);
  EXPECT_EQ(ColumnText(LineText(20), 60, 67), "*****.**");
  EXPECT_EQ(GetLineUnitPrice(20), 0);
  EXPECT_TRUE(lineStore().AmountOverflow);

  lineStore().AmountOverflow = false;
  SetLine(21, kShortPosition, "");
  SetLineQuantity(21, 2, 1234567);
  EXPECT_EQ(ColumnText(LineText(21), 9, 16), "*****.**");
  EXPECT_EQ(GetLineQuantity(21), 0);
  EXPECT_TRUE(lineStore().AmountOverflow) << "a quantity too large for its field is reported, not taken as 0";
}

TEST_F(LineStoreTest, QuantityDecimalsFollowTheField) {
  // One decimal counts as two, since 2.5 gives 2, while a blank field and a whole number give 0.
  // The eight blanks put in front start the field at column 9, where the quantity begins.
  const struct {
    const char* field;
    int decimals;
  } cases[] = {{"       2", 0}, {"    2.5 ", 2}, {"   2.50 ", 2}, {"  2.125 ", 3}, {"        ", 0}};
  for (const auto& c : cases) {
    SetLine(30, kShortPosition, ShortStr(8, ' ') + c.field);
    EXPECT_EQ(QuantityDecimals(30), c.decimals) << c.field;
  }
}

TEST_F(LineStoreTest, AlternativePositionShowsNepOnlyWithUnitPriceOnly) {
  SetPosition(20, "1", 2, "Alternative", 20, kAltShortPosition);
  EXPECT_EQ(ColumnText(LineText(20), 69, 77), "    40.00");
  lineStore().UnitPriceOnly = true;
  RecalcPositionTotal(20);
  EXPECT_EQ(ColumnText(LineText(20), 69, 77), "      NEP");
  SetPosition(21, "2", 2, "Normal", 20);
  EXPECT_EQ(ColumnText(LineText(21), 69, 77), "    40.00");
}

TEST_F(LineStoreTest, CurrentLineAccessorsChainOnLineZero) {
  SetLine(20, kShortPosition, "");
  ReadLine(20);
  SetLineQuantity(0, 0, 3);
  SetLineUnitPrice(0, 1.25L);
  EXPECT_EQ(ColumnText(LineText(20), 9, 16), ShortStr(8, ' ')) << "line 0 changes only the buffer";
  editor().CursorLine = 20;
  editor().CursorRow = 4;
  RecalcCurrentPositionTotal(true);
  EXPECT_EQ(lineStore().LastPositionTotal, 3.75L);
  EXPECT_EQ(ColumnText(LineText(20), 68, 77), "      3.75");
  ASSERT_FALSE(view_->drawn.empty());
  EXPECT_EQ(view_->drawn.back(), std::make_pair(4, 20));
}

TEST_F(LineStoreTest, FindPositionByNumberTrimsBothTexts) {
  SetPosition(20, "7", 1, "a", 1);
  SetLine(21, kTextLine, "Text");
  SetPosition(22, "12", 1, "b", 1);
  const PositionLookup found = FindPositionByNumber(" 12\t ");
  EXPECT_EQ(found.positionIndex, 2);
  EXPECT_EQ(found.line, 22);
  EXPECT_EQ(found.positionLine, 0);
  EXPECT_EQ(FindPositionByNumber("13").positionIndex, 0);
  EXPECT_EQ(FindPositionByNumber("13").line, 0);
}

TEST_F(LineStoreTest, FindPositionByNumberUsesHeadsInTheExtendedLayout) {
  lineStore().ExtendedLayout = true;
  SetLine(20, kPositionHead, "");
  SetPositionNumber(20, "01.001");
  SetLine(21, kTextLine, "long text");
  SetLine(22, kLongPosition, "");
  const PositionLookup found = FindPositionByNumber("01.001");
  EXPECT_EQ(found.positionIndex, 1);
  EXPECT_EQ(found.line, 20);
  EXPECT_EQ(found.positionLine, 22);
  EXPECT_TRUE(IsInPositionBlock(21));
  EXPECT_FALSE(IsInPositionBlock(19));
}

TEST_F(LineStoreTest, InsertLinesMovesTextsTypesAndAttachedData) {
  for (int i = 1; i <= 10; ++i) SetLine(i, kTextLine, "line " + std::to_string(i));
  lineStore().AttachedLineData[5] = "attr";
  ASSERT_TRUE(InsertLines(5, 2));
  EXPECT_TRUE(lineStore().InsertLinesOk);
  EXPECT_EQ(foundation::TrimBlanks(LineText(4)), "line 4");
  EXPECT_EQ(LineText(5), ShortStr(80, ' '));
  EXPECT_EQ(LineTypeOf(6), kFreeLine);
  EXPECT_EQ(foundation::TrimBlanks(LineText(7)), "line 5");
  EXPECT_EQ(lineStore().AttachedLineData[7], "attr");
  EXPECT_FALSE(lineStore().AttachedLineData[5]);
  EXPECT_EQ(foundation::TrimBlanks(LineText(12)), "line 10");
}

TEST_F(LineStoreTest, InsertLinesNeedsOneFreeLineMoreThanInserted) {
  const int capacity = lineStore().LineCapacity;
  // Text at capacity - 3 leaves three free lines after it. Inserting 3 would need a fourth and is
  // refused with the lines left in place; inserting 2 shifts the text to capacity - 1 and leaves
  // the last line free.
  SetLine(capacity - 3, kTextLine, "occupied");
  SetLine(10, kTextLine, "ten");
  EXPECT_FALSE(InsertLines(10, 3));
  EXPECT_FALSE(lineStore().InsertLinesOk);
  EXPECT_EQ(foundation::TrimBlanks(LineText(10)), "ten");
  EXPECT_EQ(LineTypeOf(capacity - 3), kTextLine);
  EXPECT_TRUE(InsertLines(10, 2));
  EXPECT_EQ(LineTypeOf(capacity - 1), kTextLine);
}

TEST_F(LineStoreTest, DeleteLinesPullsTheRestUpAndFreesTheEnd) {
  const int capacity = lineStore().LineCapacity;
  for (int i = 1; i <= capacity; ++i) SetLine(i, kTextLine, "line " + std::to_string(i));
  lineStore().AttachedLineData[8] = "attr";
  DeleteLines(5, 3);
  EXPECT_EQ(foundation::TrimBlanks(LineText(4)), "line 4");
  EXPECT_EQ(foundation::TrimBlanks(LineText(5)), "line 8");
  EXPECT_EQ(lineStore().AttachedLineData[5], "attr");
  EXPECT_EQ(foundation::TrimBlanks(LineText(capacity - 3)), "line " + std::to_string(capacity));
  for (int i = capacity - 2; i <= capacity; ++i) {
    EXPECT_EQ(LineText(i), ShortStr(80, ' '));
    EXPECT_EQ(LineTypeOf(i), kFreeLine);
  }
  EXPECT_EQ(lineStore().CurrentLine, ShortStr(80, ' '));
}

TEST_F(LineStoreTest, DeletingTooManyLinesOnlyShowsTheNotice) {
  SetLine(5, kTextLine, "five");
  DeleteLines(5, 15001);
  EXPECT_EQ(foundation::TrimBlanks(LineText(5)), "five");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "Zu viele Zeilen zum Loeschen!");
}

TEST_F(LineStoreTest, TheLargestCapacitiesHoldEveryLine) {
  AllocateLineStore(kMaxLineCapacity, kMaxPositionCapacity);
  EXPECT_EQ(lineStore().LineCapacity, 30002);
  EXPECT_EQ(lineStore().PositionCapacity, 10001);
  SetLine(30002, kTextLine, "last");
  SetLine(30001, kTextLine, "before last");
  EXPECT_EQ(foundation::TrimBlanks(LineText(30002)), "last");
  EXPECT_FALSE(InsertLines(30000, 1));
  DeleteLines(30001, 1);
  EXPECT_EQ(foundation::TrimBlanks(LineText(30001)), "last");
  lineStore().CurrentPositionRecord.number = "P";
  WritePositionRecord(10001);
  // Reading record 1 replaces the current record, so the P found afterwards must come from slot
  // 10001.
  ReadPositionRecord(1);
  ReadPositionRecord(10001);
  EXPECT_EQ(lineStore().CurrentPositionRecord.number, "P");
}

// A store of ten thousand positions takes memory only for the records a
// document writes; every other record reads as the initial one.
TEST_F(LineStoreTest, PositionRecordsAreMadeOnlyAsTheyAreWritten) {
  AllocateLineStore(kDefaultLineCapacity, kMaxPositionCapacity);
  auto& store = lineStore();
  // Slot 0 exists besides the numbered positions, hence the one extra. mark() tells how far
  // records have been made: reading record 9000 leaves it at 0, and writing 1 to 3 brings it to 4,
  // one past the highest index written.
  ASSERT_EQ(store.positions.size(), std::size_t{kMaxPositionCapacity} + 1);
  EXPECT_EQ(store.positions.mark(), 0u);
  const auto& records = store.positions;
  EXPECT_EQ(records[9000].kind, kServicePosition);
  ReadPositionRecord(9000);
  EXPECT_EQ(store.positions.mark(), 0u);
  for (int k = 1; k <= 3; ++k) {
    store.CurrentPositionRecord.number = std::string(1, static_cast<char>('a' + k - 1));
    WritePositionRecord(k);
  }
  EXPECT_EQ(store.positions.mark(), 4u);
  ClosePositionSlot(1);
  EXPECT_EQ(records[1].number, "b");
  EXPECT_EQ(records[2].number, "c");
  EXPECT_EQ(records[3].number, "");
  EXPECT_EQ(records[kMaxPositionCapacity].number, "");
  ResetPositionRecordsFrom(2);
  EXPECT_EQ(records[1].number, "b");
  EXPECT_EQ(records[2].number, "");
  EXPECT_LE(store.positions.mark(), 2u);
}

TEST_F(LineStoreTest, CapacitiesBelowTheWorkableOnesAreRaised) {
  AllocateLineStore(10, 0);
  EXPECT_EQ(lineStore().LineCapacity, kMinLineCapacity);
  EXPECT_EQ(lineStore().PositionCapacity, kMinPositionCapacity);
}

TEST_F(LineStoreTest, OutOfRangeIndexesAreIgnored) {
  lineStore().CurrentLine = "x";
  // Index 0 and those outside the store are dropped without an error. The two reads differ beyond
  // the range: ReadLine gives a blank line, while ReadPositionRecord leaves the current record as
  // it was.
  WriteLine(0);
  WriteLine(-3);
  WriteLine(5000);
  ReadLine(5000);
  EXPECT_EQ(lineStore().CurrentLine, ShortStr(80, ' '));
  lineStore().CurrentPositionRecord.number = "Q";
  WritePositionRecord(0);
  WritePositionRecord(51);
  ReadPositionRecord(51);
  EXPECT_EQ(lineStore().CurrentPositionRecord.number, "Q");
  EXPECT_EQ(LineTypeOf(-1), kFreeLine);
}

TEST_F(LineStoreTest, PositionRecordsCarryTheirOwnMaterialLists) {
  auto& store = lineStore();
  store.CurrentPositionRecord.materials.push_back(
      MaterialNode{ShortString<18>("NYM 3x1,5"), Real48(10.0L), Real48(0.5L)});
  WritePositionRecord(3);
  // Clearing the working copy after the write must not empty the list stored in slot 3. The later
  // assignment from 3 to 4 has to copy the list as well, or clearing 3 would take the material
  // from 4.
  store.CurrentPositionRecord.materials.clear();
  WritePositionRecord(4);
  ReadPositionRecord(3);
  ASSERT_EQ(store.CurrentPositionRecord.materials.size(), 1u);
  store.positions[4] = store.positions[3];
  store.positions[3].materials.clear();
  EXPECT_EQ(store.positions[4].materials.size(), 1u) << "a moved record keeps its own list";
  FreeMaterialLists();
  EXPECT_TRUE(store.positions[4].materials.empty());
}

TEST_F(LineStoreTest, PositionIndexCountsPositionLines) {
  SetPosition(20, "1", 1, "a", 1);
  SetLine(21, kTextLine, "t");
  SetPosition(22, "2", 1, "b", 1, kAltLongPosition);
  EXPECT_EQ(PositionIndexOfLine(0), 0);
  EXPECT_EQ(PositionIndexOfLine(20), 1);
  EXPECT_EQ(PositionIndexOfLine(21), 1);
  EXPECT_EQ(PositionIndexOfLine(22), 2);
  EXPECT_TRUE(IsAlternativePositionLine(22));
  EXPECT_FALSE(IsAlternativePositionLine(20));
}

}  // namespace
}  // namespace documents

namespace documents {
namespace {

// The items of a line array as read, 0..count, blanks shown as "_" runs.
std::vector<std::string> ItemsOf(const LineArray& lines) {
  std::vector<std::string> items;
  for (int i = 0; i <= lines.count(); ++i) {
    const std::string_view item = lines.ItemView(i);
    items.push_back(
        item == std::string(kLineWidth, ' ') ? "_" : std::string(foundation::TrimBlanks(ShortStr(item))));
  }
  return items;
}

// An array grown, cleared and reused reads blank (after a fill) or empty
// (fresh) everywhere beyond what was written since, whatever its memory
// held before.
TEST(LineArray, ItemsBeyondWhatWasWrittenReadAsTheFill) {
  using Items = std::vector<std::string>;
  LineArray lines;
  lines.AllocLineArray(6);
  EXPECT_EQ(ItemsOf(lines), (Items{"", "", "", "", "", "", ""}));
  lines.FillLineArray(ShortStr(kLineWidth, ' '));
  lines.PutPaddedItem(4, "vier");
  lines.PutLineArrayItem(6, "sechs");
  EXPECT_EQ(ItemsOf(lines), (Items{"", "_", "_", "_", "vier", "_", "sechs"}));
  // The copy is taken before the next fill and must keep vier and sechs, so a change to one array
  // may not show in the other.
  const LineArray copy = lines;
  lines.FillLineArray(ShortStr(kLineWidth, ' '));
  lines.WritePaddedItem(2, "zwei");
  EXPECT_EQ(ItemsOf(lines), (Items{"", "_", "zwei", "_", "_", "_", "_"}));
  EXPECT_EQ(ItemsOf(copy), (Items{"", "_", "_", "_", "vier", "_", "sechs"}));
  lines.AllocLineArray(6);
  EXPECT_EQ(ItemsOf(lines), (Items{"", "", "", "", "", "", ""}));
  lines.FillLineArray(ShortStr(kLineWidth, ' '));
  // Writes slot 3 by hand: raw[1] holds the length 4 and the text starts at raw[2]. MakeWholeLine
  // answers false for this short text, and the item reads as drei.
  unsigned char* raw = lines.RawSlots(3, 1);
  ASSERT_NE(raw, nullptr);
  raw[1] = 4;
  std::memcpy(raw + 2, "drei", 4);
  EXPECT_FALSE(LineArray::MakeWholeLine(raw));
  EXPECT_EQ(ItemsOf(lines), (Items{"", "_", "_", "drei", "_", "_", "_"}));
  // Item 3 held drei in the smaller array; after growth and a new fill it has to read blank.
  lines.AllocLineArray(9);
  lines.FillLineArray(ShortStr(kLineWidth, ' '));
  lines.PutPaddedItem(8, "acht");
  EXPECT_EQ(ItemsOf(lines), (Items{"", "_", "_", "_", "_", "_", "_", "_", "acht", "_"}));
}

class LineStoreReuseTest : public DocumentTest {};

// What the store shows after each step: lines 1..12 and the last line, "-"
// a blank free line without attached text.
std::vector<std::string> StoreLines() {
  const auto& store = lineStore();
  std::vector<std::string> shown;
  for (int line : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, store.LineCapacity}) {
    const ShortStr text = LineText(line);
    // Text, type and attached data must all agree before a line counts as blank and free. One with
    // blank text that keeps a type or attached data shows as an empty string instead of -, which
    // makes such leftovers fail the comparison.
    const bool blankFree = text == ShortStr(kLineWidth, ' ') && LineTypeOf(line) == kFreeLine &&
                           !std::as_const(store).AttachedLineData[static_cast<std::size_t>(line)];
    shown.push_back(blankFree ? "-" : std::string(foundation::TrimBlanks(text)));
  }
  return shown;
}

// Reads that swap the staging block in, and a store grown and cleared, show
// blank free lines everywhere beyond what was written.
TEST_F(LineStoreReuseTest, LinesBeyondWhatWasWrittenAreBlankAndFree) {
  using Lines = std::vector<std::string>;
  const auto stageAndSwap = [](const std::vector<std::string>& texts) {
    LineStaging& staging = PrepareLineStaging();
    for (std::size_t k = 0; k < texts.size(); ++k) {
      staging.lines.WritePaddedItem(static_cast<int>(k) + 1, texts[k]);
      staging.types[k + 1] = kTextLine;
    }
    SwapInStagedLines(static_cast<int>(texts.size()), 0);
  };
  AllocateLineStore(200, 10);
  for (int line = 1; line <= 10; ++line) StoreLineText(line, "alt " + std::to_string(line));
  SetLineType(10, kTextLine);
  StoreLineText(200, "ende");
  lineStore().AttachedLineData[9] = "attr";
  stageAndSwap({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"});
  EXPECT_EQ(StoreLines(), (Lines{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "-", "-"}));
  stageAndSwap({"x", "y"});
  EXPECT_EQ(StoreLines(), (Lines{"x", "y", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-"}));
  stageAndSwap({"p", "q", "r"});
  EXPECT_EQ(StoreLines(), (Lines{"p", "q", "r", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-"}));
  ClearLinesFrom(2);
  StoreLineText(5, "fuenf");
  EXPECT_EQ(StoreLines(), (Lines{"p", "-", "-", "-", "fuenf", "-", "-", "-", "-", "-", "-", "-", "-"}));
  AllocateLineStore(400, 10);
  StoreLineText(7, "sieben");
  EXPECT_EQ(StoreLines(), (Lines{"-", "-", "-", "-", "-", "-", "sieben", "-", "-", "-", "-", "-", "-"}));
  // The staging block has to follow the new capacity, or the swap would bring back a store of 200
  // lines.
  stageAndSwap({"neu"});
  EXPECT_EQ(StoreLines(), (Lines{"neu", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-"}));
  EXPECT_EQ(lineStore().LineCapacity, 400);
}

}  // namespace
}  // namespace documents
