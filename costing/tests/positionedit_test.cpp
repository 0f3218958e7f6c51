/*
 * Checks the commands that delete, renumber, toggle and convert positions already in a document,
 * above all that records and material lists stay with their lines. Positions are written from
 * master records or set directly, a command is run at the cursor or over the document, and then
 * line types, texts, numbers or records are compared. A command that asks first runs inside
 * AskAnswered. Because commands insert and remove lines, positions are often looked up again by
 * number afterwards.
 */
#include "documents/positionedit.h"

#include <gtest/gtest.h>

#include "costing/tests/position_fixture.h"

namespace documents::testing {
namespace {

class PositionEditTest : public PositionTest {
 protected:
  void SetUp() override {
    PositionTest::SetUp();
    AddService({"L1", "Heizkoerper", {"Heizkoerper lang", "zweite Zeile", "dritte Zeile"}, {}, 74});
    AddService({"L2", "Rohr verlegen", {"Rohr lang"}, {}, 12});
    AddArticle({"A-1", "Kupferrohr 15", "hart", "m", 10, 15});
  }
  // Writes the positions one below the other (a free line between them);
  // their position lines.
  std::vector<int> WriteAll(const std::vector<std::pair<char, std::string>>& positions) {
    std::vector<int> lines;
    for (const auto& [kind, number] : positions) {
      At(HighestUsedLine() == 0 ? 1 : HighestUsedLine() + 2);
      EXPECT_TRUE(Write(kind, number));
      // After a write the cursor stands on the position line. The line number holds only until a
      // later command moves lines.
      lines.push_back(editor().CursorLine);
    }
    return lines;
  }
  static void GiveMaterial(int k, const char* name) {
    MaterialNode node;
    node.name = name;
    node.quantity = foundation::Real48(1);
    lineStore().positions[k].materials = {node};
  }
  static std::string MaterialOf(int k) {
    const auto& m = lineStore().positions[k].materials;
    return m.empty() ? "" : m.front().name.str();
  }
  // Runs a command that asks before it acts. The first question gets the given answer, and the
  // boxes are kept for Shown.
  void AskAnswered(bool yes, void (*command)()) {
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    script.answerNext(yes ? plat::ModalResult::Yes : plat::ModalResult::No);
    command();
    for (const auto& m : script.messages()) shown_.push_back(m.text);
  }
};

TEST_F(PositionEditTest, RecordsAndMaterialListsFollowTheirLines) {
  const auto lines = WriteAll({{'k', "L1"}, {'k', "L2"}, {'m', "A-1"}});
  // The materials mark the records: after the next write two of them are numbered L2, and only the
  // lists tell them apart.
  GiveMaterial(2, "X");
  GiveMaterial(3, "Y");
  At(1);
  ASSERT_TRUE(Write('k', "L2"));  // a new first position
  EXPECT_TRUE(PositionsOwnRecords({"L2", "L1", "L2", "A-1"}));
  EXPECT_EQ(MaterialOf(3), "X");
  EXPECT_EQ(MaterialOf(4), "Y");

  // Deletes L1, which the new first position pushed from 01 to 02.
  At(FindPositionByNumber("02").line);
  DeletePosition(false);
  EXPECT_TRUE(PositionsOwnRecords({"L2", "L2", "A-1"}));
  EXPECT_EQ(MaterialOf(2), "X");
  EXPECT_EQ(MaterialOf(3), "Y");
  EXPECT_EQ(FindPositionByNumber("03").positionIndex, 3);

  // Delete of an alternative only on an alternative.
  At(FindPositionByNumber("03").line);
  DeletePosition(true);
  EXPECT_TRUE(PositionsOwnRecords({"L2", "L2", "A-1"}));
  (void)lines;
}

TEST_F(PositionEditTest, DeletingALongTextPositionTakesItsTextLines) {
  const auto lines = WriteAll({{'s', "L1"}, {'k', "L2"}});
  ASSERT_EQ(lines[0], 1);
  At(1);
  DeletePosition(false);
  EXPECT_EQ(Text(1), "");
  EXPECT_EQ(LineTypeOf(1), kFreeLine);
  EXPECT_EQ(Text(2), "Rohr verlegen");
  EXPECT_EQ(Number(2), "01");
  EXPECT_TRUE(PositionsOwnRecords({"L2"}));
}

TEST_F(PositionEditTest, TogglingAlternativesRenumbersAndRecomputes) {
  const auto lines = WriteAll({{'k', "L1"}, {'k', "L2"}, {'k', "L1"}});
  for (int line : lines) SetLineQuantity(line, 0, 2);
  for (int line : lines) RecalcPositionTotal(line);
  At(lines[1]);
  TogglePositionAlternative();
  EXPECT_EQ(LineTypeOf(lines[1]), kAltShortPosition);
  EXPECT_EQ(Number(lines[1]), "ALTER.");
  // An alternative takes no number here, so the position after it moves up to 02 and gets 03 back
  // below.
  EXPECT_EQ(Number(lines[2]), "02");
  AlternativeToPosition();
  EXPECT_EQ(LineTypeOf(lines[1]), kShortPosition);
  EXPECT_EQ(Number(lines[1]), "02");
  EXPECT_EQ(Number(lines[2]), "03");
  EXPECT_TRUE(PositionsOwnRecords({"L1", "L2", "L1"}));
}

TEST_F(PositionEditTest, RenumberingStopsAtTheNextTitleBelowTheCursor) {
  SetLine(1, kTitleHead, "Titel 1");
  SetPosition(3, "77", 1, "a", 1);
  SetPosition(5, "77", 1, "b", 1);
  SetLine(7, kTitleHead, "Titel 2");
  SetPosition(9, "77", 1, "c", 1);
  At(3);
  RenumberPositions();
  EXPECT_EQ(Number(3), "1.01");
  EXPECT_EQ(Number(5), "1.02");
  // Below Titel 2, so the old number stays.
  EXPECT_EQ(Number(9), "77");
}

TEST_F(PositionEditTest, APositionInsideARangeSurchargeGetsTheNotice) {
  const auto lines = WriteAll({{'k', "L1"}, {'k', "L2"}});
  SetLine(HighestUsedLine() + 2, kSurchargeLine, "      1  10.00");  // covers the last position
  At(lines[0]);
  // The check without a notice has to come first, as Shown searches all boxes so far.
  CheckSurchargeRange(lines[0]);
  EXPECT_FALSE(Shown("Bereich eines Ab-/Zuschlags"));
  CheckSurchargeRange(lines[1]);
  EXPECT_TRUE(Shown("Bereich eines Ab-/Zuschlags"));
}

TEST_F(PositionEditTest, LongAndShortTextConvertBothWays) {
  const auto lines = WriteAll({{'s', "L1"}, {'m', "A-1"}});
  AskAnswered(true, ConvertLongToShortText);
  EXPECT_EQ(LineTypeOf(1), kShortPosition);
  EXPECT_EQ(Text(1), "Heizkoerper");
  EXPECT_EQ(LineTypeOf(2), kFreeLine);
  // Looked up anew, since the shorter text above has moved the article.
  const int article = FindPositionByNumber("02").line;
  EXPECT_EQ(Text(article), "m Kupferrohr 15");
  EXPECT_EQ(Text(article + 1), "hart");
  EXPECT_TRUE(PositionsOwnRecords({"L1", "A-1"}));

  AskAnswered(true, ConvertShortToLongText);
  EXPECT_EQ(LineTypeOf(1), kLongPosition);
  // The long text comes from the service file again; the document no longer held it.
  EXPECT_EQ(Text(1), "Heizkoerper lang");
  EXPECT_EQ(Text(2), "zweite Zeile");
  EXPECT_EQ(Text(3), "dritte Zeile");
  EXPECT_EQ(LineTypeOf(3), kTextLine);
  EXPECT_EQ(Text(FindPositionByNumber("02").line), "m Kupferrohr 15");
  EXPECT_TRUE(PositionsOwnRecords({"L1", "A-1"}));
  (void)lines;
}

TEST_F(PositionEditTest, ExtendedBlocksConvertBetweenHeadAndPositionLine) {
  lineStore().ExtendedLayout = true;
  At(1);
  ASSERT_TRUE(Write('k', "L1"));  // head 1, gap 2, position 3
  AskAnswered(true, ConvertShortToLongText);
  EXPECT_EQ(Text(1), "Heizkoerper lang");
  EXPECT_EQ(Text(2), "zweite Zeile");
  EXPECT_EQ(Text(3), "dritte Zeile");
  // Three text lines and the gap put the position line on 5; the way back returns it to 3.
  EXPECT_EQ(LineTypeOf(4), kTextLine);
  EXPECT_EQ(LineTypeOf(5), kLongPosition);
  AskAnswered(true, ConvertLongToShortText);
  EXPECT_EQ(Text(1), "Heizkoerper");
  EXPECT_EQ(LineTypeOf(2), kTextLine);
  EXPECT_EQ(LineTypeOf(3), kShortPosition);
  EXPECT_TRUE(PositionsOwnRecords({"L1"}));
}

TEST_F(PositionEditTest, AConversionWithoutRoomStopsAndKeepsWhatItDid) {
  AllocateLineStore(100, 10);
  WriteAll({{'k', "L1"}, {'k', "L2"}, {'k', "L1"}});
  // Fill the document so that only the first long text finds room.
  for (int line = HighestUsedLine() + 2; line <= 96; ++line) SetLine(line, kTextLine, "Fuellung");
  const ShortStr third = LineText(FindPositionByNumber("03").line);
  AskAnswered(true, ConvertShortToLongText);
  // The first L1 finds the lines it needs, L2's long text has only one line, and the second L1
  // fails.
  EXPECT_EQ(LineTypeOf(1), kLongPosition);
  EXPECT_EQ(Text(3), "dritte Zeile");
  const int last = FindPositionByNumber("03").line;
  EXPECT_EQ(LineText(last), third);
  EXPECT_EQ(LineTypeOf(last), kShortPosition);
  EXPECT_TRUE(Shown("Zeilenanzahl reicht nicht aus"));
  EXPECT_TRUE(PositionsOwnRecords({"L1", "L2", "L1"}));
  int filled = 0;
  for (int line = 1; line <= 100; ++line) filled += LineText(line).substr(0, 8) == "Fuellung";
  // All 90 filling lines, 7 to 96, are still there.
  EXPECT_EQ(filled, 96 - 7 + 1);
}

}  // namespace
}  // namespace documents::testing
