/*
 * Checks the conversion between DM and euro, from the choice of direction to the amounts in
 * position records, material nodes, text lines and costing groups. The expected values rest on
 * 1.95583 DM to the euro and rounding to cents, with amounts chosen to fall on half cents.
 * Quantities, times and factors must come through unchanged.
 */
#include "documents/currencyconv.h"

#include <gtest/gtest.h>

#include "documents/docrecords.h"
#include "documents/tests/doc_fixture.h"

namespace documents {
namespace {

class CurrencyConvTest : public testing::DocumentTest {};

TEST_F(CurrencyConvTest, StateFollowsTheFileAndTheMode) {
  DocumentFileHeader national;
  DocumentFileHeader euro;
  euro.extensionMark[0] = '9';
  euro.extensionMark[1] = '0';
  euro.euroCurrency = 1;
  DocumentFileHeader unmarkedEuro = euro;
  // Clearing one character of the mark is enough: euroCurrency is still 1 but no longer counts.
  unmarkedEuro.extensionMark[0] = 0;
  EXPECT_EQ(ConversionStateFor(national), kNoConversion);
  EXPECT_EQ(ConversionStateFor(euro), kEuroToNational);
  EXPECT_EQ(ConversionStateFor(unmarkedEuro), kNoConversion) << "without the mark a file is national";
  foundation::config().options.euroMode = true;
  // A file is converted only when its currency differs from the program's mode, so in euro mode
  // the expected results swap.
  EXPECT_EQ(ConversionStateFor(national), kNationalToEuro);
  EXPECT_EQ(ConversionStateFor(euro), kNoConversion);
  EXPECT_EQ(ConversionStateFor(unmarkedEuro), kNationalToEuro);
}

TEST_F(CurrencyConvTest, EuroAmountsBecomeNational) {
  PositionRecord record;
  record.setValue(kTimeMinutes, 30);
  record.setValue(kMaterialEk, 51.13L);
  // 51.13 x 1.95583 is 100.0016, rounded to 100.00; the 30 minutes are no money and stay.
  ASSERT_TRUE(ConvertPositionMoney(record, kEuroToNational));
  EXPECT_EQ(record.value(kTimeMinutes), 30);
  EXPECT_EQ(record.value(kMaterialEk), Real48(100.0L).value());

  MaterialNode node{ShortString<18>("x"), Real48(3.0L), Real48(51.13L)};
  ASSERT_TRUE(ConvertArticleRecordMoney(node, kEuroToNational));
  EXPECT_EQ(node.quantity.value(), 3);
  EXPECT_EQ(node.price.value(), Real48(100.0L).value());

  // 67 blanks and ten characters put the amount in columns 68 to 77, where it is read back below.
  ShortStr line = PadLine(ShortStr(67, ' ') + "     51.13");
  EXPECT_TRUE(ConvertLineMoney(line, kSurchargeLine, kEuroToNational, false, false));
  EXPECT_EQ(ColumnText(line, 68, 77), "    100.00");
  EXPECT_EQ(ColumnText(line, 60, 62), "DM ");
  line = PadLine("");
  EXPECT_TRUE(ConvertLineMoney(line, kForeignSumLine, kEuroToNational, false, false));
  // On a foreign-sum line the label names the other currency, hence EUR although the document
  // becomes national.
  EXPECT_EQ(ColumnText(line, 60, 62), "EUR");
}

TEST_F(CurrencyConvTest, OnlyLabourAndCopperGroupsAreAmounts) {
  CostingGroupEntry labour{ShortString<8>("/LO"), 0, Real48(100.0L)};
  CostingGroupEntry copper{ShortString<8>("/CU"), 0, Real48(100.0L)};
  CostingGroupEntry factor{ShortString<8>("MAT"), 0, Real48(1.5L)};
  for (auto* entry : {&labour, &copper, &factor})
    ASSERT_TRUE(ConvertCostingGroupMoney(*entry, kNationalToEuro));
  // 100 / 1.95583 is 51.129, rounded to 51.13.
  EXPECT_EQ(labour.value.value(), Real48(51.13L).value());
  EXPECT_EQ(copper.value.value(), Real48(51.13L).value());
  EXPECT_EQ(factor.value.value(), Real48(1.5L).value());
}

TEST_F(CurrencyConvTest, ConvertedPricesAndTotalsAreExactAtHalfCents) {
  // 500.00 euro are 977.915 DM; 661.50 x 220.41 is 145801.215.
  ShortStr line = PadLine("");
  WriteQuantity(line, 2, 661.50L, false);
  WriteUnitPrice(line, 500, false);
  EXPECT_TRUE(ConvertLineMoney(line, kShortPosition, kEuroToNational, false, false));
  EXPECT_EQ(ColumnText(line, 60, 67), "  977.92");
  // The total is formed from the rounded price; the unrounded 977.915 would give 646890.77.
  EXPECT_EQ(ColumnText(line, 69, 77), "646894.08");  // 661.50 x 977.92

  PositionRecord record;
  // A negative half cent rounds away from zero: -977.915 becomes -977.92.
  record.setValue(kLabourVk, -500);
  record.setValue(kMaterialVk, Real48(1955.83977915L).value());  // 1000.005 euro
  ASSERT_TRUE(ConvertPositionMoney(record, kEuroToNational));
  EXPECT_EQ(record.value(kLabourVk), Real48(-977.92L).value());
  // The first conversion has already changed this field, so it is set again for the way back.
  record.setValue(kMaterialVk, Real48(1955.83977915L).value());
  ASSERT_TRUE(ConvertPositionMoney(record, kNationalToEuro));
  EXPECT_EQ(record.value(kMaterialVk), Real48(1000.01L).value());
}

TEST_F(CurrencyConvTest, AnAmountBeyondTheSixByteRealStaysAndIsReported) {
  PositionRecord record;
  // The largest positive value the six bytes can hold, so multiplying by 1.95583 must overflow.
  record.values[kLabourVk] = Real48::fromBytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
  const Real48 before = record.values[kLabourVk];
  EXPECT_FALSE(ConvertPositionMoney(record, kEuroToNational));
  EXPECT_EQ(record.values[kLabourVk].bytes(), before.bytes());
}

}  // namespace
}  // namespace documents
