/*
 * Checks the lines that total a document: sums, VAT, the VAT composition of a gross amount and the
 * sum after cash discount. The insert functions write a text with a fixed column layout and give
 * the line a type, and later totals use that type to decide which amounts to add. The tests
 * therefore compare whole lines column by column as well as the amounts. The last tests compare
 * LineAmount and GetDocumentAmount with separately built values.
 */
#include "documents/totals.h"

#include <gtest/gtest.h>

#include "documents/tests/doc_fixture.h"
#include "foundation/shortstr.h"
#include "output/graphicseq.h"

namespace documents {
namespace {

using documents::ColumnText;
using documents::LineText;
using documents::LineTypeOf;
using documents::ShortStr;

class TotalsTest : public documents::testing::DocumentTest {
 protected:
  void PlaceCursor(int line) {
    documents::editor().CursorLine = line;
    documents::editor().CursorRow = line;
    documents::ReadLine(line);
  }
  // The ten columns are returned with their blanks, so a comparison also checks that the amount is
  // right-aligned.
  static ShortStr Amount(int line) { return ColumnText(LineText(line), 68, 77); }
};

TEST_F(TotalsTest, SumLineOnAnEmptyDocument) {
  PlaceCursor(1);
  InsertSumLine(false);
  // 16 + 5 + 38 characters put the currency into column 60, its 8 columns lead to the amount in 68
  // to 77, and 3 blanks fill the line to 80.
  EXPECT_EQ(LineText(1), ShortStr(16, ' ') + "Summe" + ShortStr(38, ' ') + "DM      " + "      0.00   ");
  EXPECT_EQ(LineTypeOf(1), documents::kSumLine);
  EXPECT_EQ(documents::editor().CursorLine, 2);
  EXPECT_EQ(documents::editor().EditorLastAction, 16);
  ASSERT_FALSE(view_->drawn.empty());
  EXPECT_EQ(view_->drawn.front(), std::make_pair(1, 1));
}

TEST_F(TotalsTest, SumAddsPositionsSurchargesAndVatButNoEarlierSums) {
  SetPosition(1, "1", 1, "a", 100);
  PlaceCursor(2);
  InsertSumLine(false);
  PlaceCursor(3);
  InsertVatLine();
  SetLine(4, documents::kSurchargeLine, ShortStr(67, ' ') + "     10.00");
  SetPosition(5, "2", 1, "alt", 50, documents::kAltShortPosition);
  PlaceCursor(6);
  // The second sum is 100 + 16 VAT + 10 surcharge = 126. The alternative position and the earlier
  // sum of 100 are skipped; adding that sum would count the first position twice.
  InsertSumLine(false);
  EXPECT_EQ(Amount(2), "    100.00");
  EXPECT_EQ(Amount(3), "     16.00");
  EXPECT_EQ(Amount(6), "    126.00");
}

TEST_F(TotalsTest, VatLineTextAndItsRefusals) {
  SetPosition(1, "1", 1, "a", 100);
  PlaceCursor(2);
  InsertVatLine();
  EXPECT_EQ(LineText(2), foundation::PadRightBlanks(ShortStr(16, ' ') + "Mehrwertsteuer 16.00%", 59) +
                             "DM      " + "     16.00   ");
  PlaceCursor(4);
  InsertVatLine();
  EXPECT_EQ(boxes_.lastMessage().text, "Fehler: Mehrwertsteuer-Kennung falsch!") << "a second VAT line";
  EXPECT_EQ(LineTypeOf(4), documents::kFreeLine);

  // The existing VAT line goes first, so that the next refusal can only come from the VAT flag
  // being 0.
  documents::DeleteLines(2, 1);
  documents::lineStore().header.vatFlag = 0;
  PlaceCursor(4);
  InsertVatLine();
  EXPECT_EQ(LineTypeOf(4), documents::kFreeLine);
  EXPECT_EQ(boxes_.messages().size(), 2u);
}

TEST_F(TotalsTest, OccupiedCursorLineIsError1) {
  SetLine(3, documents::kTextLine, "Text");
  PlaceCursor(3);
  InsertSumLine(false);
  InsertCashDiscountSum();
  EXPECT_EQ(foundation::TrimBlanks(LineText(3)), "Text");
  ASSERT_EQ(boxes_.messages().size(), 2u);
  EXPECT_EQ(boxes_.lastMessage().text, "Fehler:  Zeile ist belegt - erst löschen!  ");
  EXPECT_EQ(plat::TestEnvironment::beeps(), 2);
}

TEST_F(TotalsTest, SumInTheSecondCurrency) {
  SetPosition(1, "1", 1, "a", 100);
  PlaceCursor(2);
  InsertSumLine(true);
  // At 1.95583 DM to the euro, 100 DM are 51.129, rounded to 51.13; the currency label changes
  // along with the amount.
  EXPECT_EQ(LineText(2), foundation::PadRightBlanks(ShortStr(16, ' ') + "Summe in Fremdw\x84hrung", 59) +
                             "EUR     " + "     51.13   ");
  EXPECT_EQ(LineTypeOf(2), documents::kForeignSumLine);
}

TEST_F(TotalsTest, VatCompositionOfAGrossAmount) {
  // The net amount is the gross divided by 1.16 and rounded, and the VAT is what remains: 100 /
  // 1.16 = 86.2069 gives 86.21 and 13.79. The columns must add up to the gross to the cent.
  const struct {
    Extended gross;
    const char* net;
    const char* vat;
    const char* total;
  } cases[] = {{116, "    100.00", "     16.00", "    116.00"},
               {100, "     86.21", "     13.79", "    100.00"},
               {99999.99L, "  86206.89", "  13793.10", "  99999.99"}};
  for (const auto& c : cases) {
    documents::AllocateLineStore(200, 50);
    SetPosition(1, "1", 1, "a", c.gross);
    PlaceCursor(2);
    InsertVatBreakdown(2, false);
    EXPECT_EQ(LineText(2), documents::PadLine(ShortStr(16, ' ') + "Dieser Betrag enth\x84lt 16.00 % Mwst.:"));
    EXPECT_EQ(LineTypeOf(2), documents::kVatBreakdownLine);
    EXPECT_EQ(LineText(4), documents::PadLine(ShortStr(20, ' ') + c.net + " DM  Netto"));
    EXPECT_EQ(LineText(5), documents::PadLine(ShortStr(20, ' ') + c.vat + " DM  Mwst."));
    EXPECT_EQ(LineText(6), documents::PadLine(ShortStr(20, ' ') + ShortStr(21, '-')));
    EXPECT_EQ(LineText(7), documents::PadLine(ShortStr(20, ' ') + c.total + " DM  Brutto"));
    EXPECT_EQ(LineText(8), documents::PadLine(ShortStr(20, ' ') + ShortStr(21, '=')));
    // Only the heading line carries the composition's own type; the six lines below it are plain
    // text and do not enter later totals.
    for (int line = 3; line <= 8; ++line) EXPECT_EQ(LineTypeOf(line), documents::kTextLine);
    EXPECT_EQ(documents::editor().CursorLine, 2) << "the composition leaves the cursor";
  }
}

TEST_F(TotalsTest, CompositionRulesFollowTheRuleStyle) {
  const struct {
    char style;
    ShortStr single;
    ShortStr doubled;
  } cases[] = {
      {'1', ShortStr(21, '\xC4'), ShortStr(21, '\xCD')},
      {'4', output::MakeSingleRuleLine(21), output::MakeDoubleRuleLine(21)},
  };
  for (const auto& c : cases) {
    documents::settings().RuleStyle = c.style;
    InsertVatBreakdown(10, true);
    EXPECT_EQ(ColumnText(LineText(14), 21, 41), c.single);
    EXPECT_EQ(ColumnText(LineText(16), 21, 41), c.doubled);
  }
}

TEST_F(TotalsTest, CompositionRefusals) {
  documents::lineStore().header.vatFlag = 0;
  InsertVatBreakdown(2, false);
  EXPECT_EQ(boxes_.lastMessage().text, "Fehler: Mehrwertsteuer-Kennung falsch!");
  // The flag is set back so that the following refusal is about the occupied line and not about
  // the VAT flag.
  documents::lineStore().header.vatFlag = 1;
  SetLine(2, documents::kTextLine, "x");
  InsertVatBreakdown(2, false);
  EXPECT_EQ(boxes_.lastMessage().text, "Fehler:  Zeile ist belegt - erst löschen!  ");
  const int capacity = documents::lineStore().LineCapacity;
  // Four lines are left from here to the end, capacity - 3 to capacity, but the composition takes
  // seven. Nothing may be written before that is known.
  InsertVatBreakdown(capacity - 3, true);
  EXPECT_EQ(boxes_.lastMessage().text, "Fehler: Zeilenanzahl reicht nicht aus!")
      << "seven lines must fit the document";
  EXPECT_EQ(LineTypeOf(capacity - 3), documents::kFreeLine);
}

TEST_F(TotalsTest, CashDiscountSum) {
  // The rate counts in thousandths: 20 means 2 %, so 1000 becomes 1000 - 20 = 980.
  documents::lineStore().header.cashDiscountPerMille = 20;
  SetPosition(1, "1", 1, "a", 1000);
  PlaceCursor(2);
  InsertCashDiscountSum();
  EXPECT_EQ(LineText(2), foundation::PadRightBlanks(ShortStr(16, ' ') + "Summe bei Zahlung mit Skonto", 59) +
                             "DM      " + "    980.00   ");
}

// The amounts are chosen to fall on exact half cents, which a binary real cannot hold: a value
// stored slightly too low would round down and lose a cent in the totals that build on it.
TEST_F(TotalsTest, CommandLinesAreExactAtHalfCents) {
  foundation::config().vatRate = foundation::Real48(7.0L);
  documents::lineStore().header.cashDiscountPerMille = 20;
  SetPosition(1, "1", 661.50L, "a", 220.41L);  // 145801.215
  SetPosition(2, "2", 1, "b", 0.28L);
  PlaceCursor(3);
  InsertVatLine();  // 7 % of 145801.50 = 10206.105
  PlaceCursor(4);
  // The gross amount is 145801.50 + 10206.11 = 156007.61, and 98 % of it is 152887.4578, shown as
  // 152887.46. The VAT enters with its rounded amount.
  InsertCashDiscountSum();
  PlaceCursor(5);
  InsertSumLine(true);
  EXPECT_EQ(ColumnText(LineText(1), 69, 77), "145801.22");
  EXPECT_EQ(Amount(3), "  10206.11");
  EXPECT_EQ(Amount(4), " 152887.46");
  EXPECT_EQ(Amount(5), "  79765.42");
  // The result is compared with what a Real48 keeps of 156007.61, since the literal itself has
  // more precision.
  EXPECT_EQ(GetDocumentAmount(true), foundation::Real48(156007.61L).value());
}

TEST_F(TotalsTest, DocumentAmountGrossAndNet) {
  SetPosition(1, "1", 1, "a", 100);
  SetPosition(2, "2", 1, "b", 50, documents::kAltShortPosition);
  PlaceCursor(3);
  InsertVatLine();
  EXPECT_EQ(GetDocumentAmount(true), 116);
  EXPECT_EQ(GetDocumentAmount(false), 100);
  // The composition repeats net, VAT and gross as text, so inserting it must leave both document
  // amounts unchanged.
  InsertVatBreakdown(10, false);
  EXPECT_EQ(GetDocumentAmount(true), 116);
  EXPECT_EQ(GetDocumentAmount(false), 100) << "net derived from the gross";
}

// The amount column as typed or damaged: every text gives the value the
// stored real makes of it, plain amounts and others alike.
TEST_F(TotalsTest, LineAmountOfEveryKindOfColumnText) {
  const char* texts[] = {"   1234.56", "     -0.50", "         7", "  99999.99", "-9999999.9",
                         "        1.", "        .5", "       1,5", "      +2.5", "       abc",
                         "          ", "     1e3  ", "  0.000001", "123456789."};
  for (const char* text : texts) {
    // Each text is ten characters wide, so 67 blanks before and 3 after put it exactly into
    // columns 68 to 77 of an 80-column line.
    const ShortStr line = ShortStr(67, ' ') + text + "   ";
    documents::StoreLineText(1, line);
    // The expected value takes the detour through the stored real, so a shorter way of reading
    // plain amounts must give the same result as the general one, also for texts that are no
    // numbers.
    const auto expected = foundation::Decimal::OfStored(foundation::TextToReal(ShortStr(text)));
    EXPECT_EQ(LineAmount(1), expected) << text;
    EXPECT_EQ(LineAmount(1).stored(), expected.stored()) << text;
  }
}

// The document's amount is the exact sum of its lines' amounts, whatever
// their columns hold: whole numbers, one or two decimals, more decimals and
// texts that only the stored real makes an amount of.
TEST_F(TotalsTest, DocumentAmountIsTheSumOfTheLineAmounts) {
  // Each inner list is one document. The local name does not hide the namespace, because a name
  // before :: is looked up only among namespaces and types.
  const std::vector<std::vector<const char*>> documents = {
      {"         7", "        12"},
      {"      12.5", "         3", "     -0.50"},
      {"   1234.56", "  99999.99", "-9999999.9", "         1"},
      {"  0.000001", "      1.25", "        .5", "       1,5", "     1e3  "},
      {"        1.", "      +2.5", "       abc", "          ", "123456789."},
      {"\t    12.5\x01", "  -0.05\x1f  ", "     - 5  ", "     5.5.5", "       -.5", "    -7    "},
  };
  for (const auto& amounts : documents) {
    // The lists differ in length, so lines left over from a longer document would otherwise be
    // added to a shorter one.
    documents::ClearAllLines();
    foundation::Decimal gross = 0, net = 0;
    int line = 1;
    for (const char* text : amounts) {
      documents::StoreLineText(line, ShortStr(67, ' ') + text + "   ");
      documents::SetLineType(line, documents::kShortPosition);
      gross += LineAmount(line);
      net += LineAmount(line);
      ++line;
    }
    // 16.05 bears no relation to the positions above, so the gross amount matches only if the VAT
    // is read from its line and not worked out from the rate. It counts for the gross but not for
    // the net.
    documents::StoreLineText(line, ShortStr(67, ' ') + "     16.05   ");
    documents::SetLineType(line, documents::kVatLine);
    gross += LineAmount(line);
    EXPECT_EQ(GetDocumentAmount(true), gross.stored()) << amounts[0];
    EXPECT_EQ(GetDocumentAmount(false), net.stored()) << amounts[0];
  }
}

}  // namespace
}  // namespace documents
