// Closing lines whose amount does not fit columns 68-77 (-999,999.99 ..
// 9,999,999.99): a surcharge, the VAT, the cash-discount sum and the sum in
// the other currency beyond their column in each direction. They show ten
// asterisks, and the document's own lines, the invoice book, the overview
// and the lists count each at its value, as an oracle of exact decimals
// computes it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "costing/customerhistory.h"
#include "costing/overview.h"
#include "costing/surcharges.h"
#include "costing/tests/invoice_fixture.h"
#include "documents/docsums.h"
#include "documents/linecolumns.h"
#include "documents/titles.h"
#include "documents/totals.h"
#include "foundation/helpers.h"
#include "foundation/money.h"

namespace costing {
namespace {

using foundation::Decimal;

// The invoice of the fixture (positions of 154.00) with one more position
// and, below it, a percent surcharge (on everything above, or on the last
// position), the VAT, the cash-discount sum, the sum in the other currency
// and the sum.
struct ClosingCase {
  const char* name;
  Extended quantity;
  Extended price;
  const char* percent;
  bool onLastPosition = false;
};

void PrintTo(const ClosingCase& c, std::ostream* os) {
  *os << c.name;
}

// An amount as its decimal text with at least two decimals, so that a
// failure shows it and equal amounts of other scales compare equal.
std::string Cents(const Decimal& x) {
  return (x + Decimal::FromUnits(0, 2)).text();
}
std::string Cents(const Real48& x) {
  return Cents(Decimal::Of(x));
}

constexpr int kPositionAt = 14;
constexpr int kSurchargeAt = 16;
constexpr int kVatAt = 17;
constexpr int kCashDiscountAt = 18;
constexpr int kForeignSumAt = 19;
constexpr int kSumAt = 20;

// What the lines stand for, computed here from the decimals the document
// was given, each money result rounded once to the cent.
struct Expected {
  Decimal positions, surcharge, net, vat, gross, cashDiscountSum, foreignSum;
};

Expected Oracle(const ClosingCase& c) {
  Expected e;
  const Decimal added = foundation::ProductCents(Decimal::OfStored(c.quantity), Decimal::OfStored(c.price));
  e.positions = Decimal(154) + added;
  const Decimal percent = *Decimal::Parse(c.percent);
  e.surcharge = foundation::PercentCents(c.onLastPosition ? added : e.positions, percent);
  e.net = e.positions + e.surcharge;
  e.vat = foundation::PercentCents(e.net, Decimal(16));
  e.gross = e.net + e.vat;
  e.cashDiscountSum = e.gross - foundation::PerMilleCents(e.gross, 20);
  e.foreignSum = foundation::DmToEuro(e.gross);
  return e;
}

class ClosingLinesTest : public testing::InvoiceTest {
 protected:
  void SetUp() override {
    InvoiceTest::SetUp();
    documents::settings().AccountingSplitSetting = '0';
  }

  // The document of the case, its closing lines written by their commands
  // and then recomputed with every sum.
  static void Build(const ClosingCase& c) {
    SetLine(15, documents::kFreeLine, "");  // the fixture's VAT line goes below the surcharge
    CostedPosition(kPositionAt, 5, "300.01", c.quantity, {0, c.price, 0, 0});
    if (c.onLastPosition) {
      SetLine(kSurchargeAt, documents::kSurchargeLine,
              ShortStr("      1 ") + foundation::PadLeftBlanks(c.percent, 6) + "  Zuschlag");
    } else {
      PlaceCursor(kSurchargeAt);
      InsertPercentSurcharge(ShortStr(c.percent));
    }
    PlaceCursor(kVatAt);
    documents::InsertVatLine();
    documents::InsertCashDiscountSum();
    documents::InsertSumLine(true);
    documents::InsertSumLine(false);
    EXPECT_FALSE(documents::RecalculateAllSums());
  }

  // Columns 68-80 of a line: the amount, or its ten asterisks, and blanks.
  static std::string Shown(int line) { return documents::ColumnText(documents::LineText(line), 68, 80); }
  static std::string ShownFor(const Decimal& amount) { return documents::AmountField(amount) + "   "; }
};

const ClosingCase kCases[] = {
    {"a discount below its column", 100, 50000, "-27.14"},
    {"a surcharge above its column, and every line after it", 1000, 80000, "25"},
    {"every line below its column", -1000, 80000, "10"},
    {"a surcharge on the last position beyond its column", 1000, 80000, "-5", true},
};

class ClosingLinesTable : public ClosingLinesTest, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(ClosingLinesTable, EveryReaderCountsAClosingLineBeyondItsColumnAtItsValue) {
  const ClosingCase& c = GetParam();
  SCOPED_TRACE(c.name);
  Build(c);
  const Expected e = Oracle(c);

  // The document's own lines: shown, read and summed.
  const std::pair<int, Decimal> lines[] = {{kSurchargeAt, e.surcharge},
                                           {kVatAt, e.vat},
                                           {kCashDiscountAt, e.cashDiscountSum},
                                           {kForeignSumAt, e.foreignSum},
                                           {kSumAt, e.gross}};
  for (const auto& [line, amount] : lines) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Shown(line), ShownFor(amount));
    EXPECT_EQ(Cents(documents::LineAmount(line)), Cents(amount));
    EXPECT_EQ(Cents(Decimal::OfStored(documents::GetLineTotal(line))), Cents(amount));
  }
  EXPECT_EQ(Cents(documents::SumAbove(kSumAt, true)), Cents(e.gross));
  EXPECT_EQ(Cents(Decimal::OfStored(documents::GetDocumentAmount(true))), Cents(e.gross));
  EXPECT_EQ(Cents(Decimal::OfStored(documents::GetDocumentAmount(false))), Cents(e.net));

  // The lists: the customer's history takes the document's gross amount.
  EXPECT_EQ(Cents(BuildHistoryEntry().gross), Cents(e.gross));

  // The overview.
  CostingOverview('x');
  const CostingTotals& t = costingState().totals;
  EXPECT_EQ(Cents(t.positionsTotal), Cents(e.positions));
  EXPECT_EQ(Cents(t.surchargeTotal), Cents(e.surcharge));
  EXPECT_EQ(Cents(t.grandTotal), Cents(e.net));

  // The invoice book, read back from its file.
  const InvoiceSums sums = ComputeInvoiceSums('0');
  EXPECT_EQ(Cents(sums.gross), Cents(e.gross));
  EXPECT_EQ(Cents(sums.vat), Cents(e.vat));
  ASSERT_TRUE(BookInvoice(""));
  const auto book = Book();
  ASSERT_EQ(book.size(), 1u);
  EXPECT_EQ(Cents(book[0].amount), Cents(e.gross));
  EXPECT_EQ(Cents(book[0].vat), Cents(e.vat));
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosingLinesTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// The amounts of the example that first showed the fault, written out.
TEST_F(ClosingLinesTest, ADiscountBelowItsColumnLowersTheVatAndTheInvoiceBook) {
  Build(kCases[0]);
  EXPECT_EQ(Shown(kSurchargeAt), "*******.**   ");
  EXPECT_EQ(Cents(documents::LineAmount(kSurchargeAt)), "-1357041.80");
  EXPECT_EQ(Shown(kVatAt), " 582897.95   ");
  ASSERT_TRUE(BookInvoice(""));
  EXPECT_EQ(Cents(Book()[0].amount), "4226010.15");
  CostingOverview('x');
  EXPECT_EQ(Cents(costingState().totals.surchargeTotal), "-1357041.80");
  EXPECT_EQ(Cents(costingState().totals.grandTotal), "3643112.20");
}

// The group sums beyond their column: one more position, normal or
// alternative, inside a Los, a title and a bracket; below them the bracket,
// title, alternative-title and Los sums, the VAT, the sum and a title
// composition line. Each line computed beyond its column counts at what it
// computes from the lines above.
struct GroupCase {
  const char* name;
  Extended quantity;
  Extended price;
  bool alternative;
};

void PrintTo(const GroupCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr int kLosHeadAt = 7, kTitleHeadAt = 8, kOpenBracketAt = 9, kGroupPositionAt = 14;
constexpr int kCloseBracketAt = 15, kTitleSumAt = 16, kAltTitleSumAt = 17, kLosSumAt = 18;
constexpr int kGroupVatAt = 19, kGroupSumAt = 20, kCompositionAt = 21;

class GroupSumsTable : public ClosingLinesTest, public ::testing::WithParamInterface<GroupCase> {
 protected:
  static void Build(const GroupCase& c) {
    SetLine(15, documents::kFreeLine, "");
    SetLine(kLosHeadAt, documents::kLosHead, "                LOS 1");
    SetLine(kTitleHeadAt, documents::kTitleHead, "                Titel 1");
    SetLine(kOpenBracketAt, documents::kOpenBracketLine, "                ( ");
    CostedPosition(kGroupPositionAt, 5, "300.01", c.quantity, {0, c.price, 0, 0});
    if (c.alternative) documents::SetLineType(kGroupPositionAt, documents::kAltShortPosition);
    const std::pair<int, int> lines[] = {{kCloseBracketAt, documents::kCloseBracketLine},
                                         {kTitleSumAt, documents::kTitleSum},
                                         {kAltTitleSumAt, documents::kAltTitleSum},
                                         {kLosSumAt, documents::kLosSum},
                                         {kGroupVatAt, documents::kVatLine},
                                         {kGroupSumAt, documents::kSumLine}};
    for (const auto& [line, type] : lines) SetLine(line, type, ShortStr(16, ' ') + "Summe");
    SetLine(kCompositionAt, documents::kTextLine, "t" + ShortStr(66, ' ') + "      0.00");
    EXPECT_FALSE(documents::RecalculateAllSums());
  }
};

const GroupCase kGroupCases[] = {
    {"group sums above their column", 1000, 80000, false},
    {"group sums below their column", -1000, 80000, false},
    {"an alternative-title sum above its column", 1000, 80000, true},
    {"an alternative-title sum below its column", -1000, 80000, true},
};

TEST_P(GroupSumsTable, AGroupSumBeyondItsColumnCountsAtItsValue) {
  const GroupCase& c = GetParam();
  SCOPED_TRACE(c.name);
  Build(c);
  // The oracle: the fixture's positions of 154.00 and its alternative of
  // 99.00, the added position to the cent.
  const Decimal added = foundation::ProductCents(Decimal::OfStored(c.quantity), Decimal::OfStored(c.price));
  const Decimal group = Decimal(154) + (c.alternative ? Decimal(0) : added);
  const Decimal alternatives = Decimal(99) + (c.alternative ? added : Decimal(0));
  const Decimal vat = foundation::PercentCents(group, Decimal(16));
  const std::pair<int, Decimal> lines[] = {
      {kCloseBracketAt, group}, {kTitleSumAt, group}, {kAltTitleSumAt, alternatives},
      {kLosSumAt, group},       {kGroupVatAt, vat},   {kGroupSumAt, group + vat},
      {kCompositionAt, group}};
  for (const auto& [line, amount] : lines) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Shown(line), ShownFor(amount));
    EXPECT_EQ(Cents(documents::LineAmount(line)), Cents(amount));
    EXPECT_EQ(Cents(Decimal::OfStored(documents::GetLineTotal(line))), Cents(amount));
  }
  EXPECT_EQ(Cents(documents::SumAbove(kGroupSumAt, true)), Cents(group + vat));
  EXPECT_EQ(Cents(Decimal::OfStored(documents::GetDocumentAmount(true))), Cents(group + vat));
  EXPECT_EQ(Cents(Decimal::OfStored(documents::GetDocumentAmount(false))), Cents(group));
  // The outline of the groups takes each group's sum.
  for (const documents::OutlineGroup& g : documents::CollectOutline()) {
    SCOPED_TRACE(g.headLine);
    EXPECT_EQ(Cents(Decimal::OfStored(g.sum)), Cents(group));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GroupSumsTable, ::testing::ValuesIn(kGroupCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace costing
