/*
 * Checks the commands that give a document its structure: heads, group sums, brackets,
 * renumbering, the composition of titles and the outline. Most tests build lines by type, run a
 * command at a chosen line and read back texts, line types and amounts. The line types carry the
 * structure: heads and opening brackets start a group, and the sum commands look upward from the
 * cursor for the group they close. Numbering settings and command services are shared state, so
 * they are reset around each test.
 */
#include "documents/titles.h"

#include <gtest/gtest.h>

#include "documents/doccmdservices.h"
#include "documents/doccommands.h"
#include "documents/docsums.h"
#include "documents/tests/editor_fixture.h"

namespace documents::testing {
namespace {

class TitlesTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ResetNumberingSettings();
    ResetCommandServices();
    RegisterDocumentCommandOperations();
  }
  // The outline test installs callbacks that refer to its own local variables, so the services
  // have to be reset before another test could call them.
  void TearDown() override {
    ResetNumberingSettings();
    ResetCommandServices();
    EditorTest::TearDown();
  }
  // 16 blanks, 53 dashes and 11 blanks make the full 80 columns, with the rule in columns 17 to
  // 69.
  static ShortStr Rule() { return ShortStr(16, ' ') + ShortStr(53, '-') + ShortStr(11, ' '); }
  // The currency label ends in column 62, so the 15 columns from 63 to 77 hold only the amount.
  static ShortStr Sum(int line) { return Trimmed(Columns(line, 63, 77)); }
  static void Run(int command, int line) {
    PlaceCursor(line, 16);
    RunCommandOperation(command);
  }
};

TEST_F(TitlesTest, TitleHeadsAreNumberedWithinTheirLos) {
  // The heads have no text, so the new number 3 can only come from counting the title heads above
  // by their line type.
  SetLine(10, kTitleHead, "");
  SetLine(20, kTitleHead, "");
  Run(51, 30);
  EXPECT_EQ(LineText(30), PadLine(ShortStr(15, ' ') + " Titel 3"));
  EXPECT_EQ(LineTypeOf(30), kTitleHead);
  EXPECT_EQ(LineText(31), Rule());
  EXPECT_EQ(LineTypeOf(31), kRuleLine);
  EXPECT_EQ(editor().CursorColumn, 25);

  Run(55, 40);
  EXPECT_EQ(LineText(40), PadLine(ShortStr(15, ' ') + " LOS 1"));
  EXPECT_EQ(LineTypeOf(41), kRuleLine);
  Run(51, 50);
  EXPECT_EQ(Trimmed(LineText(50)), "Titel 1");
  Run(55, 60);
  EXPECT_EQ(Trimmed(LineText(60)), "LOS 2");
}

TEST_F(TitlesTest, HeadsNeedTwoFreeLinesAndCarryTheTransferText) {
  SetLine(30, kTextLine, "belegt");
  Run(51, 30);
  EXPECT_TRUE(ShowedError(kErrLineOccupied));
  EXPECT_EQ(Trimmed(LineText(30)), "belegt");
  Run(55, 29);
  EXPECT_TRUE(ShowedError(kErrNextLineOccupied));
  EXPECT_EQ(LineTypeOf(29), kFreeLine);
  Run(51, 198);  // within the last three lines
  EXPECT_EQ(LineTypeOf(198), kFreeLine);

  settings().AutomaticMode = true;
  PlaceCursor(40, 16);
  // In automatic mode the transferred text takes the place of the generated title number and
  // starts in column 17.
  InsertTitleHead("Rohbau");
  EXPECT_EQ(LineText(40), PadLine(ShortStr(16, ' ') + "Rohbau"));
}

TEST_F(TitlesTest, SumsAddTheirGroupAndMoveTheLinesBelow) {
  SetLine(10, kTitleHead, "               Titel 1");
  SetPosition(12, "1.01", 2, "Kabel", 10);
  SetPosition(13, "1.02", 1, "Dose", 5.5);
  SetPosition(14, "A1.03", 1, "Alternative", 99, kAltShortPosition);
  SetLine(16, kTextLine, "bleibt");
  Run(52, 15);
  EXPECT_EQ(LineText(15), Rule());
  EXPECT_EQ(LineText(16), PadLine(ShortStr(16, ' ') + "Titelsumme" + ShortStr(33, ' ') + "DM " +
                                  ShortStr(10, ' ') + "25.50"));
  EXPECT_EQ(LineTypeOf(16), kTitleSum);
  EXPECT_EQ(LineTypeOf(17), kRuleLine);
  EXPECT_EQ(Trimmed(LineText(19)), "bleibt");
  EXPECT_EQ(editor().CursorLine, 18);
  EXPECT_EQ(editor().CursorColumn, 16);

  // The same group summed for its alternatives alone gives 99.00. The normal title sum inserted
  // just above does not end the group for this command.
  Run(57, 18);
  EXPECT_EQ(ColumnText(LineText(19), 17, 31), "Alternativsumme");
  EXPECT_EQ(LineTypeOf(19), kAltTitleSum);
  EXPECT_EQ(Sum(19), "99.00");

  SetLine(30, kTitleHead, "               Titel 2");
  Run(52, 31);
  EXPECT_EQ(Sum(32), "0.00");

  Run(52, 60);  // in the last screen row: the screen scrolls so that the new rows show
  const auto& ed = editor();
  EXPECT_EQ(ed.CursorLine, 63);
  EXPECT_EQ(ed.CursorRow, ed.ScreenRows);
  // The cursor line minus its row plus 1 is the line at the top of the screen; it must not lie
  // beyond 60, or the first new row would be out of sight.
  EXPECT_LE(ed.CursorLine - ed.CursorRow + 1, 60);
}

TEST_F(TitlesTest, ALosSumAddsEveryTitleOfItsLos) {
  SetLine(5, kLosHead, "");
  SetLine(6, kTitleHead, "");
  SetPosition(7, "1", 1, "a", 100);
  SetLine(8, kTitleHead, "");
  SetPosition(9, "2", 1, "b", 23.45);
  SetLine(10, kSurchargeLine, "");
  SetLineAmount(10, -3.45);
  Run(56, 12);
  EXPECT_EQ(ColumnText(LineText(13), 17, 26), "LOS-Summe ");
  EXPECT_EQ(LineTypeOf(13), kLosSum);
  EXPECT_EQ(Sum(13), "120.00");
}

TEST_F(TitlesTest, ARefusedInsertLeavesEveryLineAlone) {
  SetLine(10, kTitleHead, "");
  SetPosition(12, "1", 1, "Kabel", 10);
  SetPosition(13, "2", 1, "Dose", 10);
  // The sum needs three more lines, which would push this line from 199 to 202, past the end. The
  // room has to be checked before anything moves, or the positions would be left half shifted.
  SetLine(199, kTextLine, "Ende");
  Run(52, 13);
  EXPECT_TRUE(ShowedError(kErrLineCapacity));
  EXPECT_EQ(LineTypeOf(13), kShortPosition);
  EXPECT_EQ(Trimmed(GetLineText(13)), "Dose");
  EXPECT_EQ(LineTypeOf(14), kFreeLine);

  SetLine(20, kTextLine, "belegt");
  PlaceCursor(20, 16);
  RunSpecialFunctionOperation(59);
  EXPECT_EQ(Trimmed(LineText(20)), "belegt");
}

// A closing bracket sums back to the opening bracket that belongs to it, counting nested pairs.
// The position with 1000 stands before the first opening and shows whether a sum reaches too far
// up.
TEST_F(TitlesTest, BracketsSumNestedAndUpToLineOneWithoutAnOpening) {
  SetPosition(3, "1", 1, "vorher", 1000);
  PlaceCursor(5, 16);
  RunSpecialFunctionOperation(58);
  EXPECT_EQ(LineText(5), PadLine(ShortStr(16, ' ') + "( "));
  EXPECT_EQ(LineTypeOf(5), kOpenBracketLine);
  SetPosition(6, "2", 1, "a", 10);
  SetLine(7, kOpenBracketLine, "");
  SetPosition(8, "3", 1, "b", 20);
  PlaceCursor(9, 16);
  RunSpecialFunctionOperation(59);
  EXPECT_EQ(LineText(9),
            PadLine(ShortStr(16, ' ') + ")" + ShortStr(42, ' ') + "DM " + ShortStr(10, ' ') + "20.00"));
  EXPECT_EQ(LineTypeOf(9), kCloseBracketLine);
  EXPECT_EQ(editor().CursorLine, 10);
  SetLine(10, kTextLine, "belegt");
  RunSpecialFunctionOperation(59);  // an occupied line moves down
  // The outer bracket adds 10 + 20. The inner closing line also shows 20.00 but is not added
  // again, which would give 50.
  EXPECT_EQ(Sum(10), "30.00");
  EXPECT_EQ(Trimmed(LineText(11)), "belegt");
  PlaceCursor(6, 16);
  RunSpecialFunctionOperation(58);
  EXPECT_TRUE(ShowedError(kErrLineOccupied));

  SetLine(5, kFreeLine, "");
  SetLine(7, kFreeLine, "");
  SetLine(9, kFreeLine, "");
  SetLine(10, kFreeLine, "");
  PlaceCursor(20, 16);
  RunSpecialFunctionOperation(59);
  EXPECT_EQ(Sum(20), "1030.00");
}

TEST_F(TitlesTest, SumsTooLargeShowAsterisksAndTheOverflowNotice) {
  SetLine(10, kTitleHead, "");
  // Eleven lines of 1000 x 999.99 add up to 10999890.00, one digit more than the seven places
  // before the decimal point. Ten lines would give 9999900.00 and still fit.
  for (int line = 11; line <= 21; ++line) SetPosition(line, "1", 1000, "gross", 999.99);
  Run(52, 22);
  EXPECT_EQ(Sum(23), "*******.**");
  EXPECT_EQ(Boxes().back(), "Achtung: Ueberlauf - zu grosse EP/GP-Werte!");
}

// An empty entry in expected means that the position keeps its old number; the test then looks for
// A9.
struct RenumberCase {
  const char* name;
  NumberingSettings numbering;
  std::vector<std::string> expected;  // the position numbers in line order
  const char* firstTitle;
};

TEST_F(TitlesTest, RenumberingTable) {
  // The start values are the last numbers already used, not the first new ones: startTitle 4 makes
  // the first title 5 and startPosition 6 makes the first position 07. Position numbers begin
  // again under each title, and alternatives take a number only when numberAlternatives is set.
  const RenumberCase cases[] = {
      {"defaults", {}, {"01", "02", "1.01", "1.02", "", "2.01"}, " Titel 1 "},
      {"step ten with alternatives",
       {.positionStep = 10, .numberAlternatives = true},
       {"10", "20", "1.10", "1.20", "A1.30", "2.10"},
       " Titel 1 "},
      {"start values",
       {.startTitle = 4, .startPosition = 6},
       {"07", "08", "5.07", "5.08", "", "6.01"},
       " Titel 5 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearAllLines();
    numberingSettings() = c.numbering;
    SetPosition(2, "x", 1, "a", 1);
    SetPosition(3, "x", 1, "b", 1);
    SetLine(5, kTitleHead, "                Titel 9");
    SetPosition(6, "x", 1, "c", 1);
    SetPosition(7, "x", 1, "d", 1);
    SetPosition(8, "A9", 1, "e", 1, kAltShortPosition);
    SetLine(10, kTitleHead, "                Titel 12");
    SetPosition(11, "x", 1, "f", 1);
    RunCommandOperation(54);
    const int lines[] = {2, 3, 6, 7, 8, 11};
    for (int k = 0; k < 6; ++k) {
      const std::string expected = c.expected[k].empty() ? "A9" : c.expected[k];
      EXPECT_EQ(Trimmed(GetPositionNumber(lines[k])), expected) << "line " << lines[k];
    }
    EXPECT_EQ(ColumnText(LineText(5), 16, 24), c.firstTitle);
    // The old title number 12 has two digits, so the new one must also blank the second; otherwise
    // 2 would read as 22.
    EXPECT_EQ(Trimmed(ColumnText(LineText(10), 23, 24)),
              c.firstTitle == std::string(" Titel 1 ") ? "2" : "6");
  }
}

TEST_F(TitlesTest, RenumberingTheExtendedLayoutPrefixesTheLos) {
  lineStore().ExtendedLayout = true;
  SetLine(2, kLosHead, ShortStr(15, ' ') + " LOS 17");
  SetLine(3, kTitleHead, "");
  SetLine(4, kPositionHead, "");
  SetLine(5, kTitleHead, "");
  for (int line = 6; line <= 10; ++line) SetLine(line, kPositionHead, "");
  SetLine(11, kLosHead, ShortStr(15, ' ') + " LOS ");
  SetLine(12, kTitleHead, "");
  SetLine(13, kPositionHead, "");
  RenumberDocument();
  EXPECT_EQ(Trimmed(GetPositionNumber(4)), "1.1.01");
  EXPECT_EQ(Trimmed(GetPositionNumber(10)), "1.2.05");
  EXPECT_EQ(Trimmed(GetPositionNumber(13)), "2.1.01");
  EXPECT_EQ(ColumnText(LineText(2), 16, 21), " LOS 1");
  EXPECT_EQ(ColumnText(LineText(11), 16, 21), " LOS 2");
}

TEST_F(TitlesTest, TheCompositionListsTheTitlesAndTheSumsFillIt) {
  SetLine(2, kTitleHead, ShortStr(15, ' ') + " Titel 1 Rohbau");
  SetPosition(3, "1.01", 1, "a", 10);
  SetLine(4, kTitleSum, "");
  SetLine(5, kTitleHead, ShortStr(15, ' ') + " Titel 2 Ausbau");
  SetPosition(6, "2.01", 2, "b", 7.5);
  SetLine(7, kTitleSum, "");
  SetLine(8, kLosSum, "");
  Run(53, 10);
  EXPECT_EQ(LineText(10), PadLine(ShortStr(16, ' ') + "Titel 1 Rohbau"));
  EXPECT_EQ(LineTypeOf(10), kTextLine);
  // The mark in the first two columns reserves this line for the title's sum; the amount is still
  // missing and is filled in by RecalculateAllSums.
  EXPECT_EQ(ColumnText(LineText(11), 1, 2), "t ");
  EXPECT_EQ(Trimmed(LineText(12)), "Titel 2 Ausbau");
  EXPECT_EQ(LineTypeOf(14), kFreeLine);  // the Los sum leaves a free line
  EXPECT_EQ(editor().CursorLine, 15);

  EXPECT_TRUE(RecalculateAllSums());
  EXPECT_EQ(Sum(11), "10.00");
  // The second title holds 2 x 7.50, and its sum goes to the second marked line, so marks and
  // titles are matched in order.
  EXPECT_EQ(Sum(13), "15.00");

  SetLine(30, kTextLine, "belegt");
  Run(53, 29);  // stops at the occupied line
  EXPECT_EQ(Trimmed(LineText(30)), "belegt");
}

TEST_F(TitlesTest, TheOutlineOpensTheCostingOverviewOfAClosedGroup) {
  SetLine(2, kTitleSum, "");  // closes nothing
  SetLine(3, kTitleHead, ShortStr(16, ' ') + "Rohbau");
  SetPosition(4, "1", 1, "a", 10);
  // The bracket lies inside the title, so the outline has to keep both groups open at once and
  // close the inner one first.
  SetLine(5, kOpenBracketLine, ShortStr(16, ' ') + "( ");
  SetPosition(6, "2", 1, "b", 5);
  SetLine(7, kCloseBracketLine, "");
  SetLineAmount(7, 5);
  SetLine(8, kTitleSum, "");
  SetLineAmount(8, 15);
  SetLine(9, kTitleHead, ShortStr(16, ' ') + "offen");
  std::vector<ShortStr> shown;
  std::vector<OverviewRange> ranges;
  int answer = 0;
  auto& svc = commandServices();
  // The returned value is the index, from 0, of the chosen outline row. The callback refers to
  // answer, so later assignments steer the next run of the command.
  svc.showBrowserList = [&](const ShortStr& caption, const std::vector<ShortStr>& lines) {
    EXPECT_EQ(caption, "Gliederung");
    shown = lines;
    return answer;
  };
  svc.costingOverviewForRange = [&](const OverviewRange& r) { ranges.push_back(r); };
  RunCommandOperation(58);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], foundation::PadRightBlanks("Rohbau", 43) + "     15.00");
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].firstPosition, 1);
  EXPECT_EQ(ranges[0].lastPosition, 2);
  EXPECT_EQ(ranges[0].headLine, 3);
  EXPECT_EQ(ranges[0].closingLine, 8);
  answer = 1;
  RunCommandOperation(58);
  EXPECT_EQ(ranges.back().firstPosition, 2);
  EXPECT_EQ(ranges.back().closingLine, 7);
  answer = 2;  // not closed: nothing
  RunCommandOperation(58);
  EXPECT_EQ(ranges.size(), 2u);

  ClearAllLines();
  RunCommandOperation(58);
  EXPECT_EQ(ranges.size(), 2u);
  EXPECT_EQ(Boxes().back(), "Das Dokument hat keine Titel, LOS oder Klammern.");
}

TEST_F(TitlesTest, AnOutlineOfTenThousandGroups) {
  AllocateLineStore(30002, 100);
  for (int k = 0; k < 10000; ++k) {
    SetLine(3 * k + 1, kOpenBracketLine, "");
    SetLine(3 * k + 2, kCloseBracketLine, "");
  }
  const auto groups = CollectOutline();
  ASSERT_EQ(groups.size(), 10000u);
  EXPECT_TRUE(groups.back().closed);
  EXPECT_EQ(groups.back().headLine, 29998);
}

}  // namespace
}  // namespace documents::testing
