/*
 * Drives a TWidEditor in a shown form through simulated keys, editor commands and direct calls,
 * then checks the text, caret, selection and painted image. The fixture builds a focused editor
 * for each test, and SetText gives it known paragraphs with the caret at 1:1. The later tests
 * attach further editors to the same text and check that edits, undo and caret limits reach all of
 * them. Bookmark tests compare painted pixels with the glyph strip.
 */
#include "forms/editor.h"

#include <gtest/gtest.h>

#include "forms/markerglyphs.h"
#include "platform/clipboard.h"
#include "platform/form.h"
#include "platform/testsupport/harness.h"

namespace forms {
namespace {

namespace ui = plat::ui;

// The top rows at which bookmark glyph n stands whole at x = 1 of the image.
std::vector<int> GlyphRows(const plat::Image& img, int n) {
  const plat::Image& g = MarkerGlyphs();
  const int s = kMarkerGlyphSize;
  std::vector<int> rows;
  for (int y = 0; y + s <= img.height(); ++y) {
    bool same = true;
    // Glyph n begins at column n * s of the strip, so glyph 3 is compared from 3 * s on. Both
    // loops stop at the first differing pixel.
    for (int gy = 0; gy < s && same; ++gy)
      for (int gx = 0; gx < s && same; ++gx) same = img.pixel(1 + gx, y + gy) == g.pixel(n * s + gx, gy);
    if (same) rows.push_back(y);
  }
  return rows;
}

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<plat::Form>(nullptr);
    form_->setBounds(0, 0, 700, 500);
    new TWidController(form_.get());
    e_ = new TWidEditor(form_.get());
    e_->setParent(form_.get());
    e_->setBounds(0, 0, 600, 400);
    form_->show();
    // Simulated typing goes to the focused control, so the editor takes the focus once the form is
    // shown, and the pump lets pending messages run before the test body.
    e_->setFocus();
    ui::pump();
  }
  void SetText(std::initializer_list<const char*> paras) {
    // Clear leaves one empty paragraph, which the first appended text fills; the others follow as
    // paragraphs of their own.
    e_->Clear();
    for (const char* p : paras) e_->AppendText(p);
    e_->SetCaretPara(1, 1);
  }
  // A further editor below the first one.
  TWidEditor* NewEditor() {
    auto* e = new TWidEditor(form_.get());
    e->setParent(form_.get());
    e->setBounds(0, 400, 600, 90);
    return e;
  }
  std::unique_ptr<plat::Form> form_;
  TWidEditor* e_ = nullptr;
};

TEST_F(EditorTest, TypingBackspaceAndJoin) {
  ui::type("abc");
  EXPECT_EQ(e_->Text(), "abc");
  ui::key(plat::VK_RETURN);
  ui::type("de");
  EXPECT_EQ(e_->Text(), "abc\r\nde");
  e_->SetCaretPara(1, 1);
  e_->ProcessCommand(ccBack);  // nothing at 1:1
  EXPECT_EQ(e_->Text(), "abc\r\nde");
  e_->SetCaretPara(2, 1);
  e_->ProcessCommand(ccBack);
  EXPECT_EQ(e_->Text(), "abcde");
  // The caret stays at the seam: "abc" has three characters, so position 4 lies before the "d"
  // that came up from paragraph 2.
  EXPECT_EQ(e_->CaretPos(), (EditorPos{1, 4}));
  e_->ProcessCommand(ccUndo);
  EXPECT_EQ(e_->Text(), "abc\r\nde");
}

TEST_F(EditorTest, RightAtTheEndAndScrollPastEnd) {
  SetText({"ab", "cd"});
  e_->SetCaretPara(1, 3);
  e_->ProcessCommand(ccRight);
  EXPECT_EQ(e_->CaretPos(), (EditorPos{2, 1}));
  // With scrolling past the end the caret no longer moves on to paragraph 2 but runs from position
  // 3 to 5. Typing there first fills the gap with two blanks, giving "ab  x".
  e_->SetScrollPastEnd(true);
  e_->SetCaretPara(1, 3);
  e_->ProcessCommand(ccRight);
  e_->ProcessCommand(ccRight);
  EXPECT_EQ(e_->CaretPos(), (EditorPos{1, 5}));
  ui::type("x");
  EXPECT_EQ(e_->GetParagraph(1), "ab  x");
}

TEST_F(EditorTest, TabTypes) {
  SetText({"ab", "one   two"});
  e_->TabType = TTabType::ttFixed;
  e_->SetCaretPara(1, 3);
  e_->ProcessCommand(ccTab);
  // With tab stops every 8 columns, the two characters are followed by six blanks and the caret
  // lands on column 9.
  EXPECT_EQ(e_->GetParagraph(1), "ab      ");
  EXPECT_EQ(e_->CaretColumn(), 9);
  e_->TabType = TTabType::ttReal;
  e_->ProcessCommand(ccTab);
  EXPECT_EQ(e_->GetParagraph(1), "ab      \t");
  // Smart: to the next word of the line below when the line above has none.
  SetText({"x", "one   two"});
  e_->TabType = TTabType::ttSmart;
  e_->SetCaretPara(1, 2);
  e_->ProcessCommand(ccTab);
  // In the line below, "two" starts at column 7, so the "x" in column 1 gets five blanks.
  EXPECT_EQ(e_->GetParagraph(1), "x     ");
}

TEST_F(EditorTest, LimitErrorsGoToOnErrorOrRaise) {
  SetText({"a"});
  e_->SetParaLimit(1);
  e_->SetCaretPara(1, 2);
  uint16_t seen = 0;
  // While a handler is set it receives the code and nothing is thrown; without one the same error
  // arrives as an EEditorError. In both cases the refused split leaves the text as it was.
  e_->OnError = [&](TWidCustomEditor&, uint16_t& code) { seen = code; };
  e_->ProcessCommand(ccNewLine);
  EXPECT_EQ(seen, 265);
  EXPECT_EQ(e_->ParagraphCount(), 1);
  e_->OnError = nullptr;
  try {
    e_->ProcessCommand(ccNewLine);
    FAIL();
  } catch (const EEditorError& err) {
    EXPECT_EQ(err.ErrorCode, 265);
  }
  EXPECT_THROW(e_->GetParagraph(2), EInvalidLineOrPara);
  EXPECT_THROW(e_->SetMarkerAt(0, 5, 1), EInvalidLineOrCol);
}

TEST_F(EditorTest, SearchOptions) {
  SetText({"Alpha beta", "alphabet alpha", "ALPHA"});
  struct Case {
    uint16_t options;
    EditorPos start;
    // The cases in order: case is ignored by default; matching case skips "Alpha"; a backward
    // search of the whole text starts from its end, not from the caret; whole words skip
    // "alphabet" and hit 2:10; from 2:11 only "ALPHA" is left, which fails on case.
    EditorPos hit;  // selection start; para 0: none
  } cases[] = {
      {0, {1, 1}, {1, 1}},
      {kSearchMatchCase, {1, 1}, {2, 1}},
      {kSearchWholeText | kSearchBackwards, {1, 1}, {3, 1}},
      {kSearchWholeWords, {2, 1}, {2, 10}},
      {kSearchMatchCase | kSearchWholeWords, {2, 11}, {0, 0}},
  };
  for (const auto& c : cases) {
    e_->SetCaretPara(c.start.para, c.start.pos);
    const int32_t n = e_->SearchText("alpha", c.options);
    EXPECT_EQ(n, c.hit.para ? 1 : 0) << c.options;
    if (c.hit.para) {
      EXPECT_EQ(e_->SelStart(), c.hit) << c.options;
    }
  }
  e_->SetSelection({2, 1}, {3, 6});
  // The selection leaves out paragraph 1, so "Alpha" there survives. The three replacements form
  // one undo step.
  EXPECT_EQ(e_->Replace("alpha", "x", kSearchReplaceAll | kSearchInSelection), 3);
  EXPECT_EQ(e_->Text(), "Alpha beta\r\nxbet x\r\nx");
  e_->ProcessCommand(ccUndo);
  EXPECT_EQ(e_->Text(), "Alpha beta\r\nalphabet alpha\r\nALPHA");
}

TEST_F(EditorTest, ClipboardCutAndPasteAsOneStep) {
  SetText({"one two"});
  // The end of a selection is exclusive: 1:1 to 1:5 takes the four characters "one ".
  e_->SetSelection({1, 1}, {1, 5});
  e_->ProcessCommand(ccCut);
  EXPECT_EQ(e_->Text(), "two");
  EXPECT_EQ(plat::Clipboard::text().value_or(""), "one ");
  // The line end after "b" splits once more, which puts "two" into a third paragraph.
  plat::Clipboard::setText("a\r\nb\r\n");
  e_->ProcessCommand(ccPaste);
  EXPECT_EQ(e_->Text(), "a\r\nb\r\ntwo");
  e_->ProcessCommand(ccUndo);
  EXPECT_EQ(e_->Text(), "two");
}

// An editor of code page 437 text refuses, typed or pasted, a character
// that has no form there ("\xF1"), and takes the euro sign and the umlauts.
TEST_F(EditorTest, ACodePage437TextRefusesCharactersWithoutAForm) {
  e_->CodePage437Text = true;
  ui::type("a\xF1\x80\xFC");
  EXPECT_EQ(e_->Text(), "a\x80\xFC");
  // Only the refused character is dropped; the rest of the paste goes in at the caret.
  plat::Clipboard::setText("x\xF1\xDFy");
  e_->ProcessCommand(ccPaste);
  EXPECT_EQ(e_->Text(), "a\x80\xFCx\xDFy");
  // Left as it is, an editor takes every character.
  e_->CodePage437Text = false;
  ui::type("\xF1");
  EXPECT_EQ(e_->Text(), "a\x80\xFCx\xDFy\xF1");
}

TEST_F(EditorTest, WrapFollowsTheWindowAndLinesCanBeDrawnByTheOwner) {
  e_->SetWordWrap(true);
  e_->WrapToWindow = true;
  e_->Reformat();
  EXPECT_EQ(e_->WrapColumn(), e_->VisibleColumns() - 2);
  const int32_t wrap = e_->WrapColumn();
  SetText({std::string(static_cast<size_t>(wrap) + 5, 'x').c_str()});
  EXPECT_EQ(e_->LineCount(), 2);
  std::vector<std::string> drawn;
  e_->OnDrawLine = [&](TWidCustomEditor&, const TWidCustomEditor::DrawLineArgs& a, bool& wasDrawn) {
    drawn.emplace_back(a.text);
    wasDrawn = true;
  };
  e_->paintToImage();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[1], "xxxxx");
}

TEST_F(EditorTest, LineDeletionsKeepToTheirWrappedLine) {
  e_->SetWordWrap(true);
  e_->SetWrapColumn(10);
  SetText({"aaaa bbbb cccc dddd", "next"});
  e_->SetCaretPara(1, 3);
  e_->ProcessCommand(ccDelEol);
  // Column 10 wraps the text into "aaaa bbbb " and "cccc dddd". Deleting from position 3 to the
  // end of the first line also takes its trailing blank, and the second line closes up behind
  // "aa".
  EXPECT_EQ(e_->GetParagraph(1), "aacccc dddd");
  // The text now wraps after "aacccc ", seven characters, so position 8 is the start of a line and
  // nothing lies before it to delete.
  e_->SetCaretPara(1, 8);
  e_->ProcessCommand(ccDelBol);
  EXPECT_EQ(e_->GetParagraph(1), "aacccc dddd");  // the second line starts at "dddd"
  // Without word wrap the paragraph is a single line, so deleting the line removes the paragraph.
  e_->SetWordWrap(false);
  e_->SetCaretPara(1, 4);
  e_->ProcessCommand(ccDelLine);
  EXPECT_EQ(e_->Text(), "next");
}

TEST_F(EditorTest, StatusReportsLineAndDisplayColumn) {
  // The tab fills display columns 1 to 8, so position 2 is shown as column 9.
  SetText({"\tx"});
  int32_t line = 0, col = 0;
  e_->OnShowStatus = [&](TWidCustomEditor&, int32_t l, int32_t c) { line = l, col = c; };
  e_->SetCaretPara(1, 2);
  ui::pump();
  EXPECT_EQ(line, 1);
  EXPECT_EQ(col, 9);
}

TEST_F(EditorTest, AttachedEditorsShareOneText) {
  SetText({"one", "two"});
  TWidEditor* b = NewEditor();
  b->AppendText("own text");
  // A weak pointer does not keep the text alive, so its expiry shows that attaching released the
  // editor's former text.
  const std::weak_ptr<const TParaList> own = b->TextHandle();
  b->SetCaretPara(1, 5);
  b->AttachTo(*e_);
  EXPECT_TRUE(own.expired());
  EXPECT_TRUE(b->SharesTextWith(*e_));
  EXPECT_EQ(b->Text(), "one\r\ntwo");
  EXPECT_EQ(b->CaretPos(), (EditorPos{1, 1}));
  // Typing in either editor shows in the other, the layout follows.
  e_->SetCaretPara(2, 4);
  ui::key(plat::VK_RETURN);
  ui::type("x");
  EXPECT_EQ(b->Text(), "one\r\ntwo\r\nx");
  EXPECT_EQ(b->LineCount(), 3);
  b->setFocus();
  ui::pump();
  ui::type("y");
  EXPECT_EQ(e_->Text(), "yone\r\ntwo\r\nx");
  // One undo buffer: the other editor takes back the typing.
  e_->ProcessCommand(ccUndo);
  EXPECT_EQ(b->Text(), "one\r\ntwo\r\nx");
  // Emptying the text empties it for the ring, which stays together.
  b->SetCaretPara(3, 2);
  e_->Clear();
  EXPECT_EQ(b->Text(), "");
  EXPECT_EQ(b->CaretPos(), (EditorPos{1, 1}));
  EXPECT_TRUE(b->SharesTextWith(*e_));
  // Attaching again to the same text changes nothing.
  e_->AppendText("z");
  // A real attachment would put the caret back to 1:1, so position 2 shows that the call did
  // nothing.
  b->SetCaretPara(1, 2);
  b->AttachTo(*e_);
  EXPECT_EQ(b->CaretPos(), (EditorPos{1, 2}));
}

TEST_F(EditorTest, DestroyedEditorsLeaveTheRingAndTheLastFreesTheText) {
  SetText({"abc"});
  TWidEditor* b = NewEditor();
  TWidEditor* c = NewEditor();
  b->AttachTo(*e_);
  // c joins through b, so deleting b checks that c and the first editor stay linked without it.
  c->AttachTo(*b);
  const std::weak_ptr<const TParaList> text = e_->TextHandle();
  delete b;
  c->SetCaretPara(1, 4);
  c->InsertString("d");
  EXPECT_EQ(e_->Text(), "abcd");
  delete e_;
  // The fixture's pointer would otherwise dangle. The focus went with the editor, so c needs it
  // before typing can reach it.
  e_ = nullptr;
  c->setFocus();
  ui::pump();
  ui::type("e");
  EXPECT_EQ(c->Text(), "abcde");
  EXPECT_FALSE(text.expired());
  delete c;
  EXPECT_TRUE(text.expired());
}

TEST_F(EditorTest, CaretsOfTheRingStayWithinAShortenedText) {
  SetText({"abcdef", "ghi", "jkl"});
  TWidEditor* b = NewEditor();
  b->AttachTo(*e_);
  b->SetSelection({2, 2}, {3, 4});
  b->SetTopLine(3);
  e_->SetSelection({1, 4}, {3, 4});
  e_->ProcessCommand(ccDel);
  EXPECT_EQ(b->Text(), "abc");
  EXPECT_EQ(b->CaretPos(), (EditorPos{1, 4}));
  EXPECT_EQ(b->SelStart(), (EditorPos{1, 4}));
  EXPECT_EQ(b->TopLine(), 1);
  b->InsertString("z");
  EXPECT_EQ(e_->Text(), "abcz");
  // Also when the shortening edit ends in an error.
  uint16_t error = kEdOk;
  e_->OnError = [&](TWidCustomEditor&, uint16_t& code) { error = code; };
  e_->SetParaLimit(1);
  b->SetCaretPara(1, 5);
  // Enter first deletes the selected "bcz", then the paragraph limit refuses the split. The
  // deletion stands, so b's caret must still move from 1:5 to 1:2.
  e_->SetSelection({1, 2}, {1, 5});
  e_->ProcessCommand(ccNewLine);
  EXPECT_EQ(error, kEdTooManyParagraphs);
  EXPECT_EQ(b->Text(), "a");
  EXPECT_EQ(b->CaretPos(), (EditorPos{1, 2}));
}

TEST(MarkerGlyphsTest, TenDistinctGlyphsSideBySide) {
  const plat::Image& g = MarkerGlyphs();
  ASSERT_EQ(g.width(), 10 * kMarkerGlyphSize);
  ASSERT_EQ(g.height(), kMarkerGlyphSize);
  // Each pair is compared once, up to its first differing pixel. GlyphRows relies on this
  // difference to tell the numbers apart.
  for (int a = 0; a < 10; ++a)
    for (int b = a + 1; b < 10; ++b) {
      bool differ = false;
      for (int y = 0; y < kMarkerGlyphSize && !differ; ++y)
        for (int x = 0; x < kMarkerGlyphSize && !differ; ++x)
          differ = g.pixel(a * kMarkerGlyphSize + x, y) != g.pixel(b * kMarkerGlyphSize + x, y);
      EXPECT_TRUE(differ) << a << " and " << b;
    }
}

TEST_F(EditorTest, TheLowestBookmarkOfALineShowsItsNumberedGlyphInTheMargin) {
  SetText({"one", "two", "three", "four"});
  e_->SetMarkerAt(5, 2, 1);
  // Bookmark 3 is set after 5 and further right on the same line, so it is the lower number that
  // wins, not the order or the position.
  e_->SetMarkerAt(3, 2, 2);
  e_->SetMarkerAt(7, 4, 1);
  const plat::Image img = e_->paintToImage();
  const std::vector<int> three = GlyphRows(img, 3), seven = GlyphRows(img, 7);
  ASSERT_EQ(three.size(), 1u);
  ASSERT_EQ(seven.size(), 1u);
  EXPECT_TRUE(GlyphRows(img, 5).empty());  // 3 stands on the same line
  EXPECT_TRUE(GlyphRows(img, 0).empty());
  // Line 2 and line 4: two line heights apart, and both below line 1.
  const int lineHeight = (seven[0] - three[0]) / 2;
  EXPECT_GT(lineHeight, 0);
  EXPECT_GE(three[0], lineHeight);

  e_->ShowBookmarks = false;
  EXPECT_TRUE(GlyphRows(e_->paintToImage(), 3).empty());
  e_->ShowBookmarks = true;
  // One pixel less than the glyph's width is enough to suppress it.
  e_->LeftMargin = kMarkerGlyphSize - 1;  // too narrow for a glyph
  EXPECT_TRUE(GlyphRows(e_->paintToImage(), 3).empty());
}

}  // namespace
}  // namespace forms
