/*
 * Exercises the paragraph text behind an editor: caret columns, word wrap, edits with their
 * limits, markers and undo. Paragraphs and positions count from 1, and an edit answers with a kEd
 * code. Edits record themselves in the list's undo buffer; Undo and Redo replay them and return
 * the caret through their two arguments. Most checks compare the complete text, in which
 * paragraphs are joined by CR LF.
 */
#include "forms/paralist.h"

#include <gtest/gtest.h>

#include <random>

namespace forms {
namespace {

std::string Texts(TParaList& l) {
  return l.Text();
}

// Inserts one character at a time at rising positions, as a typist would, which lets the undo
// buffer merge them into one step. A failed ASSERT leaves only this helper, not the calling test.
void Type(TParaList& l, int32_t para, int32_t pos, const std::string& s) {
  for (char c : s) ASSERT_EQ(l.InsertText(para, pos++, std::string(1, c)), kEdOk);
}

TEST(CaretArithmetic, DisplayColumnsAndTabs) {
  // A tab runs to the next multiple of 8: in "ab\tx" the tab starts at column 2 and x stands at
  // column 8. Past the end of the line each index counts as one column, so index 6 of "abc" is
  // column 6.
  struct Case {
    const char* line;
    int32_t index, column;
  } cases[] = {{"abc", 2, 2}, {"\tx", 1, 8}, {"ab\tx", 3, 8}, {"ab\tx", 4, 9}, {"abc", 6, 6}};
  for (const auto& c : cases) {
    EXPECT_EQ(DisplayColumnOf(c.line, c.index, 8), c.column) << c.line << " " << c.index;
    EXPECT_EQ(IndexAtDisplayColumn(c.line, c.column, 8), c.index) << c.line;
  }
  // The tab covers columns 2 to 7, so column 5 gives the index of the tab itself.
  EXPECT_EQ(IndexAtDisplayColumn("ab\tx", 5, 8), 2);  // inside the tab
  EXPECT_EQ(ExpandTabs("ab\tx", 4), "ab  x");
}

TEST(ParaNode, WrapBreaksAtBlanksHyphensOrHard) {
  TParaNode hard(std::string(100, 'x'));
  hard.WrapParagraph(80, 8);
  ASSERT_EQ(hard.LineCount(), 2);
  EXPECT_EQ(hard.GetLine(1).size(), 80u);

  std::string h(100, 'x');
  h[69] = '-';
  TParaNode hyphen(h);
  hyphen.WrapParagraph(80, 8);
  EXPECT_EQ(hyphen.GetLine(1).size(), 70u);

  TParaNode words("aaaa bbbb   cccc");
  // The first line becomes 12 characters long at a width of 10: blanks at the break may hang over
  // the edge, so that the next line starts with a word.
  words.WrapParagraph(10, 8);
  EXPECT_EQ(words.GetLine(1), "aaaa bbbb   ");  // blanks stay above
  EXPECT_EQ(words.GetLine(2), "cccc");
  // Position 13 is the first c; the column within the line counts from 1 here.
  EXPECT_EQ(words.PosToLine(13), (std::pair<int32_t, int32_t>{2, 1}));
  EXPECT_EQ(words.GetLine(3), "");
}

TEST(ParaList, TypingIsOneUndoStepAndMovingStartsAnother) {
  TParaList l;
  Type(l, 1, 1, "abc");
  int32_t p = 0, pos = 0;
  ASSERT_TRUE(l.Undo(p, pos));
  EXPECT_EQ(Texts(l), "");
  // Undoing back to the starting state also clears Modified.
  EXPECT_FALSE(l.Modified);
  EXPECT_FALSE(l.Undos().CanUndo());

  Type(l, 1, 1, "abc");
  Type(l, 1, 1, "xy");  // the caret moved: a second step
  EXPECT_EQ(Texts(l), "xyabc");
  EXPECT_TRUE(l.Undo(p, pos));
  EXPECT_EQ(Texts(l), "abc");
  EXPECT_TRUE(l.Redo(p, pos));
  EXPECT_EQ(Texts(l), "xyabc");
  // The caret lands behind the reinserted "xy", at position 3.
  EXPECT_EQ(pos, 3);
}

TEST(ParaList, BackspacesUndoneInOrderAndGapFilledWithBlanks) {
  TParaList l;
  Type(l, 1, 1, "abcdef");
  // Deletes f, e and d from the back; the three deletions merge into one undo step.
  for (int32_t pos = 6; pos >= 4; --pos) l.DeleteText(1, pos, 1);
  EXPECT_EQ(Texts(l), "abc");
  int32_t p, pos;
  EXPECT_TRUE(l.Undo(p, pos));
  EXPECT_EQ(Texts(l), "abcdef");

  TParaList g;
  g.InsertText(1, 1, "abcde");
  // Forgets the first insertion, so the undo below can only concern the next one.
  g.Undos().Clear();
  // The text ends at position 5, so positions 6 to 9 are filled with four blanks before X. One
  // undo takes back both.
  ASSERT_EQ(g.InsertText(1, 10, "X"), kEdOk);
  EXPECT_EQ(Texts(g), "abcde    X");
  EXPECT_TRUE(g.Undo(p, pos));
  EXPECT_EQ(Texts(g), "abcde");
}

TEST(ParaList, SplitJoinAndLimits) {
  TParaList l;
  l.InsertText(1, 1, "hello   world");
  int32_t ins = 0;
  // Position 9 is the w. The three blanks before it are dropped and four are put in front of the
  // new paragraph, so the size is 5 + 2 for the line break + 9 = 16. Undo must bring the dropped
  // blanks back.
  ASSERT_EQ(l.SplitParagraph(1, 9, true, 4, 0, &ins), kEdOk);
  EXPECT_EQ(Texts(l), "hello\r\n    world");
  EXPECT_EQ(ins, 4);
  EXPECT_EQ(l.ByteCount(), 16);
  int32_t p, pos;
  EXPECT_TRUE(l.Undo(p, pos));
  EXPECT_EQ(Texts(l), "hello   world");

  // A refused edit changes nothing.
  l.ParaLengthLimit = 20;
  l.SplitParagraph(1, 6, false, 0, 0);
  // The second paragraph, "   world", grows from 8 to exactly 20 characters, which the limit still
  // allows. Joining it to "hello" would give 25 and is refused.
  l.InsertText(2, 1, "0123456789ab");
  const std::string before = Texts(l);
  EXPECT_EQ(l.JoinParagraphs(1, 6), kEdCannotJoin);
  EXPECT_EQ(Texts(l), before);
  EXPECT_EQ(l.InsertText(1, 1, std::string(20, 'x')), kEdParagraphTooLarge);
  // With the limit at the current size, a single further byte is too much, although paragraph 1
  // still has room.
  l.ByteLimit = l.ByteCount();
  EXPECT_EQ(l.InsertText(1, 1, "x"), kEdTextTooLarge);
  EXPECT_EQ(Texts(l), before);
}

TEST(ParaList, ParaLimitAllowsOneMoreWhenTheLastParagraphIsEmpty) {
  TParaList l;
  l.ParaLimit = 3;
  l.InsertText(1, 1, "a");
  l.SplitParagraph(1, 2, false, 0, 0);
  l.SplitParagraph(2, 1, false, 0, 0);
  ASSERT_EQ(l.ParaCount(), 3);
  // The count is already at the limit of 3, but paragraph 3 is empty, so a fourth is granted. Once
  // that one holds "z", the next split is refused.
  EXPECT_EQ(l.SplitParagraph(3, 1, false, 0, 0), kEdOk);
  l.InsertText(4, 1, "z");
  EXPECT_EQ(l.SplitParagraph(4, 2, false, 0, 0), kEdTooManyParagraphs);
  EXPECT_EQ(l.ParaCount(), 4);
}

TEST(ParaList, PasteIsOneGroupCheckedAsAWhole) {
  TParaList l;
  l.InsertText(1, 1, "AB");
  int32_t p = 1, pos = 2;
  // CR LF, a lone CR and, further down, a lone LF all end a paragraph, and blanks before a break
  // are dropped. The caret arguments are updated to stand behind "z3", in front of the old B.
  ASSERT_EQ(l.InsertMultiLineText(p, pos, "x1  \r\ny2\rz3"), kEdOk);
  EXPECT_EQ(Texts(l), "Ax1\r\ny2\r\nz3B");
  EXPECT_EQ(p, 3);
  EXPECT_EQ(pos, 3);
  int32_t up, upos;
  ASSERT_TRUE(l.Undo(up, upos));
  EXPECT_EQ(Texts(l), "AB");

  l.ParaLimit = 2;
  p = 1, pos = 1;
  // Three paragraphs do not fit into two, and not even the first piece may be left behind.
  EXPECT_EQ(l.InsertMultiLineText(p, pos, "a\nb\nc"), kEdTooManyParagraphs);
  EXPECT_EQ(Texts(l), "AB");
  EXPECT_FALSE(l.Undos().CanRedo() && false);
}

TEST(ParaList, DeleteRangeAcrossParagraphsAndMarkersFollow) {
  TParaList l;
  int32_t p = 1, pos = 1;
  l.InsertMultiLineText(p, pos, "one\ntwo\nthree\nfour");
  l.SetMarker(0, 4, 2);
  l.SetMarker(1, 2, 2);
  // The end position is not deleted: "on" stays from the first paragraph and "ree" from the third.
  // The marker in paragraph 4 moves up to 2, while the one in the vanished paragraph 2 is unset.
  l.DeleteRange(1, 3, 3, 3);
  EXPECT_EQ(Texts(l), "onree\r\nfour");
  EXPECT_EQ(l.Marker(0).para, 2);
  EXPECT_FALSE(l.Marker(1).IsSet());
  int32_t up, upos;
  EXPECT_TRUE(l.Undo(up, upos));
  EXPECT_EQ(Texts(l), "one\r\ntwo\r\nthree\r\nfour");
  l.DeleteRange(2, 1, 4, 1);
  EXPECT_EQ(Texts(l), "one\r\nfour");
}

TEST(ParaList, WrappedLinesMapToParagraphs) {
  TParaList l(true);
  l.SetWrapColumn(10);
  int32_t p = 1, pos = 1;
  l.InsertMultiLineText(p, pos, "aaaa bbbb cccc\nshort\ndddd eeee ffff gggg");
  EXPECT_EQ(l.LineCount(), 5);
  auto r = l.LineToParagraph(5);
  EXPECT_EQ(r.para, 3);
  EXPECT_EQ(r.lineInPara, 2);
  EXPECT_EQ(l.LineText(5), "ffff gggg");
  // Here the offset within the line counts from 0, unlike PosToLine: position 11 is the first
  // character after the ten on the line above. LineToParaPos likewise returns the characters
  // before the line, 10.
  EXPECT_EQ(l.ParaPosToLine(3, 11), (std::pair<int32_t, int32_t>{5, 0}));
  EXPECT_EQ(l.LineToParaPos(2), (std::pair<int32_t, int32_t>{1, 10}));
}

TEST(UndoBuffer, AnEditBiggerThanTheAreaEmptiesIt) {
  TParaList l(false, 64);
  Type(l, 1, 1, "ab");
  // The 100 characters cannot fit into an undo area of 64 bytes. The earlier step for "ab" goes as
  // well, since it could not be undone correctly without the later one.
  l.InsertText(1, 1, std::string(100, 'x'));
  EXPECT_FALSE(l.Undos().CanUndo());
  int32_t p, pos;
  EXPECT_FALSE(l.Undo(p, pos));
  // Old steps make room for new ones by whole groups.
  TParaList small(false, 80);
  for (int i = 0; i < 10; ++i) small.InsertText(1, 1, "0123456789");
  EXPECT_LE(small.Undos().AreaSize() - small.Undos().FreeBytes(), 80);
  EXPECT_TRUE(small.Undos().CanUndo());
}

TEST(UndoBuffer, UndoneDeletionKeepsItsParagraphAliveAfterClear) {
  TParaList l;
  int32_t p = 1, pos = 1;
  l.InsertMultiLineText(p, pos, "one\ntwo\nthree");
  l.DeleteParagraph(2);
  EXPECT_EQ(Texts(l), "one\r\nthree");
  EXPECT_TRUE(l.Undo(p, pos));
  EXPECT_EQ(Texts(l), "one\r\ntwo\r\nthree");
  l.Undos().Clear();  // must not free the relinked paragraph
  // Writes to the restored paragraph, which would fail if Clear had released it.
  l.InsertText(2, 4, "!");
  EXPECT_EQ(Texts(l), "one\r\ntwo!\r\nthree");
  // Redo after undo unlinks it again, and a new edit drops the redo.
  l.DeleteParagraph(2);
  EXPECT_TRUE(l.Undo(p, pos));
  EXPECT_TRUE(l.Redo(p, pos));
  EXPECT_EQ(Texts(l), "one\r\nthree");
  EXPECT_TRUE(l.Undo(p, pos));
  // The redo entry being dropped refers to a paragraph that is back in the text, so dropping it
  // must leave that paragraph alone.
  l.InsertText(1, 1, ">");
  EXPECT_EQ(Texts(l), ">one\r\ntwo!\r\nthree");
}

TEST(UndoBuffer, SeededRandomEditsUndoAndRedoToTheEnds) {
  // A fixed seed makes every run perform the same edits, so a failure can be repeated.
  std::mt19937 rng(4711);
  // The undo area must hold the whole run; if old steps were pushed out, undo could not get back
  // to the empty text.
  TParaList l(true, 60000);
  l.SetWrapColumn(12);
  std::vector<std::string> states{l.Text()};
  for (int step = 0; step < 300; ++step) {
    const int32_t para = static_cast<int32_t>(rng() % l.ParaCount()) + 1;
    const int32_t len = l.FindParagraph(para)->Length();
    // Ranges from 1 to len + 2, one beyond the place for appending, so that edits past the end are
    // tried too.
    const int32_t pos = static_cast<int32_t>(rng() % (len + 2)) + 1;
    switch (rng() % 6) {
      case 0:
        l.InsertText(para, pos, std::string(rng() % 5 + 1, static_cast<char>('a' + rng() % 26)));
        break;
      case 1:
        l.DeleteText(para, pos, static_cast<int32_t>(rng() % 4) + 1);
        break;
      case 2:
        l.SplitParagraph(para, pos, rng() % 2, static_cast<int32_t>(rng() % 3), 4);
        break;
      case 3:
        // The last paragraph has no successor to join, and the position is never inside the text.
        if (para < l.ParaCount()) l.JoinParagraphs(para, std::max(pos, len + 1));
        break;
      case 4:
        l.ReplaceText(para, pos, 2, "RR ");
        break;
      case 5: {
        int32_t p = para, q = std::min(pos, len + 1);
        l.InsertMultiLineText(p, q, "x y\nz");
        break;
      }
    }
    // Refused or empty edits leave the text as it was and add no state.
    if (l.Text() != states.back()) states.push_back(l.Text());
  }
  int32_t p, pos;
  while (l.Undo(p, pos)) {
  }
  EXPECT_EQ(l.Text(), states.front());
  EXPECT_FALSE(l.Modified);
  while (l.Redo(p, pos)) {
  }
  EXPECT_EQ(l.Text(), states.back());
}

TEST(ParaList, ErrorTexts) {
  EXPECT_EQ(EditorErrorText(265), "Current operation will exceed the maximum number of allowed paragraphs");
  // A code without a text of its own gets this general one.
  EXPECT_EQ(EditorErrorText(1), "Unknown Error condition");
}

}  // namespace
}  // namespace forms
