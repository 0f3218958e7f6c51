/*
 * Drives the document editor through key codes and checks cursor, stored lines and screen for
 * moving, Enter, typing and word wrap. A test prepares lines, places the cursor with PlaceCursor,
 * which also loads the line buffer, and then sends keys. Typed text gathers in
 * lineStore().CurrentLine and may reach the stored line later, so tests read the buffer or call
 * BeforeCommand before they look at LineText. CursorColumn counts the columns left of the cursor:
 * at 16 the next character goes into column 17. Settings, hooks and header fields are shared state
 * that a test changes before the key that depends on them.
 */
#include <gtest/gtest.h>

#include "documents/tests/editor_fixture.h"
#include "documents/wordwrap.h"
#include "foundation/money.h"

namespace documents::testing {
namespace {

class CursorTest : public EditorTest {};

// On a position the cursor runs from 8 to 8 + 58 = 66 before it wraps, while a text line ends at
// 58. Both wraps land on column 16 of the next line, and Left from there returns to column 58 of
// the text line.
TEST_F(CursorTest, RightRunsThroughThePositionFieldsButWrapsTextAtTheTextEnd) {
  SetPosition(30, "1", 2, "Kabel", 10);
  PlaceCursor(30, 8);
  for (int k = 0; k < 58; ++k) Key(Ext(kRight));
  EXPECT_EQ(editor().CursorLine, 30);
  EXPECT_EQ(editor().CursorColumn, 66);
  Key(Ext(kRight));
  EXPECT_EQ(editor().CursorLine, 31);
  EXPECT_EQ(editor().CursorColumn, 16);

  SetLine(40, kTextLine, "");
  PlaceCursor(40, 57);
  Key(Ext(kRight));
  EXPECT_EQ(editor().CursorColumn, 58);
  Key(Ext(kRight));
  EXPECT_EQ(editor().CursorLine, 41);
  EXPECT_EQ(editor().CursorColumn, 16);
  EXPECT_EQ(editor().CursorRow, 23) << "the screen scrolled at the last row";

  Key(Ext(kLeft));
  EXPECT_EQ(editor().CursorLine, 40);
  EXPECT_EQ(editor().CursorColumn, 58);
}

TEST_F(CursorTest, LeftStopsAtTheFieldStartOfEachLineType) {
  SetPosition(30, "1", 2, "Kabel", 10);
  PlaceCursor(30, 9);
  Key(Ext(kLeft));
  EXPECT_EQ(editor().CursorColumn, 8);
  Key(Ext(kLeft));
  EXPECT_EQ(editor().CursorLine, 29);
  EXPECT_EQ(editor().CursorColumn, 58);

  PlaceCursor(1, 16);
  Key(Ext(kLeft));
  EXPECT_EQ(editor().CursorLine, 1) << "nothing above line 1";
  EXPECT_EQ(editor().CursorColumn, 16);
}

TEST_F(CursorTest, UpAndDownLeaveTheQuantityColumnOnOtherLines) {
  SetPosition(30, "1", 2, "Kabel", 10);
  SetPosition(31, "2", 2, "Rohr", 10);
  PlaceCursor(30, 8);
  Key(Ext(kDown));
  EXPECT_EQ(editor().CursorColumn, 8);
  Key(Ext(kDown));
  EXPECT_EQ(editor().CursorLine, 32);
  EXPECT_EQ(editor().CursorColumn, 9);
  PlaceCursor(1, 16);
  Key(Ext(kUp));
  EXPECT_EQ(editor().CursorLine, 1);
}

TEST_F(CursorTest, PagesMoveByTheScreenAndStopNearTheEnd) {
  PlaceCursor(1, 16);
  Key(Ext(kPgDn));
  EXPECT_EQ(editor().CursorLine, 24);
  EXPECT_EQ(editor().CursorRow, 1);
  Key(Ext(kPgUp));
  EXPECT_EQ(editor().CursorLine, 1);
  // A full page from here would give 160 + 23 = 183, which is still a line of the document, yet
  // the cursor has to stay.
  PlaceCursor(160, 16);
  Key(Ext(kPgDn));
  EXPECT_EQ(editor().CursorLine, 160) << "page down near the end does nothing";
}

TEST_F(CursorTest, TheCursorRowFollowsTheLinesShownWhenTheFirstLineIsLowered) {
  auto& ed = editor();
  ed.CursorLine = 195;
  ed.CursorRow = 3;
  ShowLinesFrom(193, false);  // lowered to 200 - 23 - 1 = 176
  EXPECT_EQ(ed.CursorRow, 195 - 176 + 1);
  Type("x");
  EXPECT_EQ(LineText(195)[ed.CursorColumn - 1], 'x') << "the key edits the line shown under the cursor";

  int bar = 190;
  editorHooks().scrollBarPosition = [&] { return bar; };
  // This code makes the editor read the scroll bar hook. The position 190 is lowered to 176 as
  // well, and the cursor goes to that line in the top row.
  Key(65535);
  EXPECT_EQ(ed.CursorLine, 176);
  EXPECT_EQ(ed.CursorRow, 1);
}

TEST_F(CursorTest, GoToLineShowsTheLineInTheFifthRow) {
  GoToLine(100);
  EXPECT_EQ(editor().CursorLine, 100);
  EXPECT_EQ(editor().CursorRow, 5);
  GoToLine(3);
  EXPECT_EQ(editor().CursorRow, 3);
}

TEST_F(CursorTest, TextEndGoesToTheLastOccupiedLineKeepingTheRow) {
  SetLine(120, kTextLine, "Ende");
  PlaceCursor(5, 16);
  Key(Ext(79));
  EXPECT_EQ(editor().CursorLine, 120);
  EXPECT_EQ(editor().CursorRow, 5);
}

TEST_F(CursorTest, WideTextAndTheMaskHeadWidenRunningText) {
  headerFields()[kPositionHeadField] = {10, 1};
  SetLine(5, kTextLine, "Kopf");
  PlaceCursor(5, 75);
  Key(Ext(kRight));
  EXPECT_EQ(editor().CursorColumn, 76);
  Key(Ext(kRight));
  EXPECT_EQ(editor().CursorLine, 6);
  EXPECT_EQ(editor().CursorColumn, 9);
  Key(Ext(kLeft));
  EXPECT_EQ(editor().CursorLine, 5);
  EXPECT_EQ(editor().CursorColumn, 76);

  auto& ed = editor();
  ed.WideText = true;
  ed.RightMargin = 76;
  SetLine(40, kTextLine, "lang");
  PlaceCursor(40, 70);
  Key(Ext(kRight));
  EXPECT_EQ(ed.CursorColumn, 71);
  PlaceCursor(40, 10);
  Key(Ext(kLeft));
  EXPECT_EQ(ed.CursorColumn, 9);
  EXPECT_EQ(HomeColumnForLine(40), 9);
  lineStore().ExtendedLayout = true;
  SetPosition(41, "1", 2, "Kabel", 10);
  EXPECT_EQ(HomeColumnForLine(41), 20);
  SetLine(42, kTitleHead, "Titel");
  EXPECT_EQ(HomeColumnForLine(42), 25);
}

TEST_F(CursorTest, TheScreenShowsTheLinesAndFollowsScrolling) {
  output::TCrt crt;
  crt.SetLineCount(editor().ScreenRows);
  SetDocumentScreen(&crt);
  SetLine(2, kTextLine, "zweite Zeile");
  SetLine(24, kTextLine, "unter dem Schirm");
  RedrawDocumentScreen();
  EXPECT_EQ(crt.Line(2).text.substr(0, 12), "zweite Zeile");
  PlaceCursor(23, 16);
  Key(Ext(kDown));
  EXPECT_EQ(editor().CursorRow, 23);
  EXPECT_EQ(crt.Line(23).text.substr(0, 16), "unter dem Schirm");
  EXPECT_EQ(crt.Line(1).text.substr(0, 12), "zweite Zeile") << "scrolled up by one row";
  EXPECT_EQ(crt.CursorLine(), 23);
  EXPECT_EQ(crt.CursorColumn(), 17);
}

class EnterTest : public EditorTest {};

TEST_F(EnterTest, FollowsTheTabStopsThenTheLineType) {
  auto& stops = tabStops();
  stops.count = 2;
  stops.entries[0] = {5, 20};
  stops.entries[1] = {8, 0};
  headerFields()[kPositionHeadField] = {10, 1};
  PlaceCursor(5, 10);
  Key(13);
  EXPECT_EQ(editor().CursorLine, 5);
  EXPECT_EQ(editor().CursorColumn, 20);
  Key(13);
  EXPECT_EQ(editor().CursorLine, 8);
  EXPECT_EQ(editor().CursorColumn, 9) << "the home column of a line in the mask head";
  PlaceCursor(10, 9);
  Key(13);
  EXPECT_EQ(editor().CursorLine, 11);
  EXPECT_EQ(editor().CursorColumn, 16) << "the first line after the head in its home column";
}

TEST_F(EnterTest, MovesByTheTypeOfTheLineAfterTheLastTabStop) {
  SetLine(50, kTitleHead, "Titel");
  SetPosition(60, "1", 2, "Kabel", 10);
  SetLine(70, kTextLine, "eins");
  SetLine(71, kTextLine, "zwei");
  SetLine(80, kRuleLine, "----");
  const struct {
    int line, column;
    int expectedLine, expectedColumn;
  } cases[] = {{50, 25, 52, 16}, {60, 8, 62, 16}, {70, 16, 73, 16}, {80, 16, 81, 16}, {150, 30, 151, 16}};
  for (const auto& c : cases) {
    PlaceCursor(c.line, c.column);
    Key(13);
    EXPECT_EQ(editor().CursorLine, c.expectedLine) << "from line " << c.line;
    EXPECT_EQ(editor().CursorColumn, c.expectedColumn) << "from line " << c.line;
  }
  PlaceCursor(200, 30);
  Key(13);
  EXPECT_EQ(editor().CursorLine, 200);
  EXPECT_EQ(editor().CursorLine, 200);
  EXPECT_EQ(editor().CursorColumn, 16) << "the last line only sets the column";
}

TEST_F(EnterTest, TheColumnRequestAndTheNextLinePresetShortenTheWay) {
  SetPosition(60, "1", 2, "Kabel", 10);
  SetLine(70, kTextLine, "eins");
  SetLine(71, kTextLine, "zwei");
  editor().Column32Request = true;
  PlaceCursor(60, 8);
  Key(13);
  EXPECT_EQ(editor().CursorLine, 61);
  EXPECT_EQ(editor().CursorColumn, 32);
  EXPECT_FALSE(editor().Column32Request) << "one shot";
  // With this setting Enter takes the very next line, although the text run would otherwise lead
  // from 70 to 73.
  settings().ReturnKeyNextLine = true;
  PlaceCursor(70, 16);
  Key(13);
  EXPECT_EQ(editor().CursorLine, 71);
}

TEST_F(EnterTest, RewritesTheQuantityAndUnitPriceOfAPosition) {
  SetPosition(60, "1", 2, "Kabel", 10);
  ShortStr text = LineText(60);
  // Both values are padded to eight characters so that they cover the whole field, columns 9 to 16
  // and 60 to 67. Shorter strings would leave old digits behind the new ones.
  PutColumns(text, 9, "2.5     ");
  PutColumns(text, 60, "7       ");
  StoreLineText(60, text);
  PlaceCursor(60, 8);
  Key(13);
  EXPECT_EQ(Trimmed(Columns(60, 9, 16)), "2.50");
  EXPECT_EQ(Trimmed(Columns(60, 60, 67)), "7.00");
}

TEST_F(EnterTest, KeepsAUnitPriceBeyondItsColumnAtItsParts) {
  SetPosition(60, "1", 2, "Anlage", 150000);
  // The parts add up to 100000.5 + 49999.5 = 150000. Written as 150000.00 that needs nine
  // characters in an eight-character column, so the line shows asterisks. Enter must not read
  // those back as a price; the total 2 * 150000 = 300000 proves that the record kept its parts.
  PositionRecord& record = lineStore().positions[PositionIndexOfLine(60)];
  record.setValue(kLabourVk, 100000.5L);
  record.setValue(kMaterialVk, 49999.5L);
  ASSERT_EQ(Columns(60, 60, 67), "*****.**");
  PlaceCursor(60, 8);
  Key(13);
  EXPECT_EQ(Columns(60, 60, 67), "*****.**") << "never 0.00";
  bool overflow = false;
  EXPECT_EQ(foundation::Decimal::OfStored(PositionLineTotal(60, overflow)), foundation::Decimal(300000));
}

class TypingTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    headerFields()[kPositionHeadField] = {10, 1};
    SetPosition(30, "1", 2, "Kabel", 10);
  }
};

TEST_F(TypingTest, PositionFieldsTakeNumbersOnly) {
  PlaceCursor(30, 8);
  Type("x");
  EXPECT_EQ(editor().CursorColumn, 8) << "a letter in the quantity field is dropped";
  Type("3,");
  EXPECT_EQ(Columns(30, 9, 10), "3.") << "a comma is stored as a point";
  EXPECT_EQ(editor().CursorColumn, 10);
  PlaceCursor(30, 59);
  Type("-");
  EXPECT_EQ(Columns(30, 60, 60), LineText(30).substr(59, 1));
  EXPECT_EQ(editor().CursorColumn, 59) << "no minus in the unit price";
  // Column 10 is left of the text field, which starts at 16. On a line that is no position the
  // digit is dropped and the line stays free.
  PlaceCursor(40, 10);
  Type("5");
  EXPECT_EQ(LineTypeOf(40), kFreeLine) << "the quantity field takes nothing on other lines";
}

TEST_F(TypingTest, TextFieldTypingOccupiesAFreeLineAndWrapsAtTheEnd) {
  PlaceCursor(40, 57);
  Type("ab");
  EXPECT_EQ(LineTypeOf(40), kTextLine);
  EXPECT_EQ(Columns(40, 58, 59), "ab");
  EXPECT_EQ(editor().CursorLine, 41) << "past the text end the cursor goes to the next line";
  EXPECT_EQ(editor().CursorColumn, 16);
}

TEST_F(TypingTest, AltFunctionKeysTypeLineDrawingCharactersAndGraphicMarksBecomeBlanks) {
  PlaceCursor(40, 16);
  Key(Ext(108));
  // The cast is needed because char may be signed, and 204 would then compare as a negative
  // number.
  EXPECT_EQ(static_cast<uint8_t>(LineText(40)[16]), 204);
  // These two codes enclose graphic sequences in a line, so typing them must not create one. Each
  // still takes a column, which moves the cursor from 17 to 19.
  Type("\xFE\xFF");
  EXPECT_EQ(Columns(40, 18, 19), "  ");
  EXPECT_EQ(editor().CursorColumn, 19);
}

TEST_F(TypingTest, BackspaceDeletesUnlessTheOptionKeepsIt) {
  SetLine(40, kTextLine, ShortStr(16, ' ') + "abcdef");
  // The text fills columns 17 to 22, so Backspace at 20 removes the "d" in column 20 and closes
  // the gap even without insert mode. The result is read from the line buffer.
  PlaceCursor(40, 20);
  Key(8);
  EXPECT_EQ(editor().CursorColumn, 19);
  EXPECT_EQ(Trimmed(lineStore().CurrentLine), "abcef");
  settings().BackspaceOnlyMoves = true;
  Key(8);
  EXPECT_EQ(editor().CursorColumn, 18);
  EXPECT_EQ(Trimmed(lineStore().CurrentLine), "abcef");
}

TEST_F(TypingTest, GraphicSequencesAndTheProtectedNumberRefuseTyping) {
  // The literal is split because a hex escape takes all hex digits that follow, and "abc" would be
  // read as part of it. The sequence covers columns 21 to 25; at cursor 22 the "x" would hit the
  // "b".
  SetLine(40, kTextLine,
          ShortStr(20, ' ') +
              "\xFF"
              "abc"
              "\xFE");
  PlaceCursor(40, 22);
  Type("x");
  EXPECT_EQ(Columns(40, 22, 24), "abc");
  settings().NumberFieldProtection = true;
  headerFields()[kDocumentNumberField] = {4, 50};
  PlaceCursor(4, 52);
  Type("9");
  EXPECT_EQ(LineTypeOf(4), kFreeLine);
}

TEST_F(TypingTest, ColumnOneFunctionsLeaveFixedPriceLinesAlone) {
  std::vector<char> printed;
  editorHooks().testPrint = [&](char letter) { printed.push_back(letter); };
  SetLine(40, kTextLine, "F  text");
  PlaceCursor(40, 16);
  Key(19);
  EXPECT_EQ(LineText(40)[0], 'F');
  EXPECT_TRUE(printed.empty());
  SetLine(41, kTextLine, "   text");
  PlaceCursor(41, 16);
  Key(16);
  EXPECT_EQ(LineText(41)[0], 'p');
  Key(19);
  EXPECT_EQ(LineText(41)[0], 'v');
  EXPECT_EQ(printed, std::vector<char>{'t'});
}

TEST_F(TypingTest, DueBackupRunsBeforeTheKey) {
  std::vector<std::string> order;
  editorHooks().backupDue = [] { return true; };
  // The hook notes the stored line at the moment of the backup. A first character is stored at
  // once, so a backup after the key would record "backup:a" instead of the empty line.
  editorHooks().autoBackup = [&] { order.push_back("backup:" + Trimmed(LineText(40))); };
  PlaceCursor(40, 16);
  Type("a");
  ASSERT_EQ(order.size(), 1u);
  EXPECT_EQ(order[0], "backup:");
  EXPECT_EQ(Trimmed(LineText(40)), "a");
}

TEST_F(TypingTest, TabJumpsBetweenThePositionFieldsAndToMarks) {
  PlaceCursor(30, 8);
  // The stops on a position are quantity 8, text 16 and unit price 59; after the last one Tab
  // leaves the line. On a text line it goes to the mark character, here in column 31, which is
  // cursor column 30.
  Key(9);
  EXPECT_EQ(editor().CursorColumn, 16);
  Key(9);
  EXPECT_EQ(editor().CursorColumn, 59);
  Key(9);
  EXPECT_EQ(editor().CursorLine, 31) << "down to the free line below";
  EXPECT_EQ(editor().CursorColumn, 16);
  SetLine(40, kTextLine, ShortStr(30, ' ') + "\xAF");
  PlaceCursor(40, 16);
  Key(9);
  EXPECT_EQ(editor().CursorLine, 40);
  EXPECT_EQ(editor().CursorColumn, 30);
}

TEST_F(TypingTest, CtrlZMultipliesTheQuantityByTheTimeFactor) {
  settings().TimeFactor = 1.5L;
  PlaceCursor(30, 20);
  // The quantity becomes 2 * 1.5 = 3 and the total follows with 3 * 10 = 30. On a text line the
  // key changes nothing.
  Key(26);
  EXPECT_EQ(GetLineQuantity(30), 3);
  EXPECT_EQ(GetLineTotal(30), 30);
  SetLine(40, kTextLine, "text");
  PlaceCursor(40, 20);
  Key(26);
  EXPECT_EQ(Trimmed(LineText(40)), "text");
}

TEST_F(TypingTest, AMouseClickMovesTheCursorToTheClickedPlace) {
  output::TCrt crt;
  SetDocumentScreen(&crt);
  PlaceCursor(30, 8);
  crt.MouseLine = 5;
  crt.MouseColumn = 21;
  Key(61184);
  EXPECT_EQ(editor().CursorLine, 30 - 23 + 5);
  EXPECT_EQ(editor().CursorRow, 5);
  EXPECT_EQ(editor().CursorColumn, 20);
  EXPECT_EQ(markState().count, 0);
  crt.ShiftHeld = true;
  crt.MouseLine = 7;
  crt.MouseColumn = 31;
  Key(61184);
  ASSERT_EQ(markState().count, 1);
  EXPECT_EQ(markState().marks[0].block, 1);
  EXPECT_EQ(NormalizedMark().startLine, 12);
  EXPECT_EQ(NormalizedMark().endLine, 14);
}

TEST_F(TypingTest, CommandsSeeTheTypedLineAndEditOnWithTheirResult) {
  PlaceCursor(40, 16);
  Type("neuer");
  EXPECT_EQ(LineTypeOf(40), kTextLine) << "the first character occupies the line";
  EXPECT_EQ(Trimmed(LineText(40)), "n") << "the rest waits in the line buffer";
  BeforeCommand();
  EXPECT_EQ(Trimmed(LineText(40)), "neuer");
  StoreLineText(40, ShortStr(16, ' ') + "vom Befehl");
  // The command wrote to the stored line behind the buffer's back. AfterCommand loads the buffer
  // again; otherwise the next key would go on editing the old "neuer".
  AfterCommand();
  EXPECT_EQ(Trimmed(lineStore().CurrentLine), "vom Befehl");
}

class WrapTest : public EditorTest {
 protected:
  // Words from column 17 to exactly the margin (59).
  static ShortStr FullText() {
    ShortStr words = "eins zwei drei vier fuenf sechs sieben ende";  // 43 characters
    return ShortStr(16, ' ') + words;
  }
};

// The "X" makes 44 characters, which end in column 60, one past the margin. The last word moves in
// front of the text below, and the cursor stays because its own word did not move.
TEST_F(WrapTest, InsertingIntoAFullLineMovesTheLastWordDown) {
  SetLine(30, kTextLine, FullText());
  SetLine(31, kTextLine, ShortStr(16, ' ') + "naechste");
  editor().InsertMode = true;
  PlaceCursor(30, 16);
  Type("X");
  BeforeCommand();
  EXPECT_EQ(Trimmed(LineText(30)), "Xeins zwei drei vier fuenf sechs sieben");
  EXPECT_EQ(Trimmed(LineText(31)), "ende naechste");
  EXPECT_EQ(editor().CursorLine, 30);
  EXPECT_EQ(editor().CursorColumn, 17);
}

// Words never flow into a position, so a new line is inserted at 31 and the position shifts to 32.
TEST_F(WrapTest, APositionLineBelowGetsAFreeLineInFront) {
  SetLine(30, kTextLine, FullText());
  SetPosition(31, "1", 2, "Kabel", 10);
  editor().InsertMode = true;
  PlaceCursor(30, 20);
  Type("X");
  EXPECT_EQ(Trimmed(LineText(31)), "ende");
  EXPECT_EQ(LineTypeOf(31), kTextLine);
  EXPECT_EQ(LineTypeOf(32), kShortPosition);
}

TEST_F(WrapTest, TheTypedCharacterFollowsTheWordItWasTypedInto) {
  SetLine(30, kTextLine, FullText());
  editor().InsertMode = true;
  // Cursor 56 types into column 57. The word moves as "eXnde" to column 17 of the next line, and
  // the cursor goes with it to 18, right behind the "X".
  PlaceCursor(30, 56);  // on the "n" of "ende"
  Type("X");
  BeforeCommand();
  EXPECT_EQ(Trimmed(LineText(30)), "eins zwei drei vier fuenf sechs sieben");
  EXPECT_EQ(Trimmed(LineText(31)), "eXnde");
  EXPECT_EQ(editor().CursorLine, 31);
  EXPECT_EQ(editor().CursorColumn, 18);
}

TEST_F(WrapTest, TypingAtTheMarginWrapsTheWordToTheNextLine) {
  // This text ends in column 58. The "e" just fits into column 59, but reaching the margin already
  // moves the word, and the cursor lands behind it at 16 + 4 = 20.
  SetLine(30, kTextLine, ShortStr(16, ' ') + "eins zwei drei vier fuenf sechs sieben end");
  editor().InsertMode = true;
  PlaceCursor(30, 58);
  Type("e");
  EXPECT_EQ(Trimmed(LineText(30)), "eins zwei drei vier fuenf sechs sieben");
  EXPECT_EQ(Trimmed(LineText(31)), "ende");
  EXPECT_EQ(editor().CursorLine, 31);
  EXPECT_EQ(editor().CursorColumn, 20);
}

TEST_F(WrapTest, AWrapThatCouldNotInsertItsLineChangesNothing) {
  SetLine(30, kTextLine, FullText());
  SetPosition(31, "1", 2, "Kabel", 10);
  SetLine(199, kTextLine, "voll");
  SetLine(200, kTextLine, "voll");
  editor().InsertMode = true;
  PlaceCursor(30, 20);
  Type("X");
  EXPECT_TRUE(ShowedError(kErrLineCapacity));
  EXPECT_EQ(LineText(30), FullText() + ShortStr(80 - 59, ' '));
  EXPECT_EQ(LineTypeOf(31), kShortPosition);
}

TEST_F(WrapTest, DeletingInInsertModePullsWordsUp) {
  SetLine(30, kTextLine, ShortStr(16, ' ') + "eins  ");
  SetLine(31, kTextLine, ShortStr(16, ' ') + "drei vier");
  SetLine(32, kTextLine, ShortStr(16, ' ') + "fuenf");
  editor().InsertMode = true;
  PlaceCursor(30, 21);
  Key(Ext(kDel));
  EXPECT_EQ(Trimmed(LineText(30)), "eins drei vier fuenf");
  EXPECT_EQ(Trimmed(LineText(31)), "");
  EXPECT_EQ(editor().CursorColumn, 21);
}

TEST_F(WrapTest, EveryKeystrokeMayPullUpAgain) {
  editor().InsertMode = true;
  for (int k = 0; k < 30; ++k) {
    SetLine(30, kTextLine, ShortStr(16, ' ') + "eins  ");
    SetLine(31, kTextLine, ShortStr(16, ' ') + "zwei");
    PlaceCursor(30, 21);
    Key(Ext(kDel));
    ASSERT_EQ(Trimmed(LineText(30)), "eins zwei") << "keystroke " << k;
  }
}

TEST_F(WrapTest, AWrappedWordGoesInFrontOfTheTextOfAPositionHead) {
  SetLine(30, kTextLine, FullText());
  SetLine(31, kPositionHead, "K" + ShortStr(15, ' ') + "Kopftext");
  editor().InsertMode = true;
  PlaceCursor(30, 16);
  Type("X");
  // The letter in column 1 and the 15 blanks stay in place; the word and one blank go in at column
  // 17, where the text starts.
  EXPECT_EQ(LineText(31).substr(0, 30), "K" + ShortStr(15, ' ') + "ende Kopftext ");
  EXPECT_EQ(LineTypeOf(31), kPositionHead);
}

TEST_F(WrapTest, PullUpTakesOnlyAWordThatFits) {
  SetLine(31, kTextLine, ShortStr(16, ' ') + "zusammen rest");
  // The function is called directly here, not through a key, so the test resets the budget itself.
  // "zusammen" needs 8 columns: with 5 the line stays untouched, with 8 the word is taken out.
  ResetPullUpBudget();
  EXPECT_EQ(PullUpNextWord(31, 5), "");
  EXPECT_EQ(PullUpNextWord(31, 8), "zusammen");
  EXPECT_EQ(Trimmed(LineText(31)), "rest");
  SetPosition(40, "1", 2, "Kabel", 10);
  EXPECT_EQ(PullUpNextWord(40, 40), "") << "only free and text lines give words";
}

TEST_F(WrapTest, InsertModeShowsInTheStatusLine) {
  ShortStr status;
  foundation::helperState().statusProc = [&](const ShortStr& s) { status = s; };
  PlaceCursor(42, 16);
  Key(Ext(kIns));
  // The escape ends after 81 because "g" is no hex digit. A second press of the key turns insert
  // mode off and the addition disappears.
  EXPECT_EQ(status, "Zeile:    42    Einf\x81ge-Modus");
  Key(Ext(kIns));
  EXPECT_EQ(status, "Zeile:    42");
}

}  // namespace
}  // namespace documents::testing
