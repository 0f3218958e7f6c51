/*
 * Loads small files into the text viewer on a shown form and checks lines, caret, selection,
 * scrolling, bookmarks and painting through commands and simulated mouse and scroll bar events.
 * Load writes the file, opens it and fits the viewer to an exact number of rows, because the
 * expected top lines follow from that number. Positions are line and column, both from 0, and the
 * line count includes an empty last line. The last test checks the fixed font by itself.
 */
#include "forms/viewer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "forms/markerglyphs.h"
#include "platform/application.h"
#include "platform/clipboard.h"
#include "platform/form.h"
#include "platform/testsupport/harness.h"
#include "platform/io/testsupport/tempdir.h"

namespace forms {
namespace {

namespace ui = plat::ui;
using plat::testkit::TempDir;
using plat::testkit::WriteFileBytes;

class ViewerTest : public ::testing::Test {
 protected:
  // The controller is created on the form before the viewer, and the form is shown before a test
  // loads a file.
  void SetUp() override {
    form_ = std::make_unique<plat::Form>(nullptr);
    form_->setBounds(0, 0, 700, 600);
    new TWidController(form_.get());
    v_ = new TWidTextFileViewer(form_.get());
    v_->setParent(form_.get());
    form_->show();
  }
  // Loads the text and sizes the viewer to exactly `rows` visible lines.
  void Load(const std::string& bytes, int rows = 20) {
    WriteFileBytes(dir_ / "f.txt", bytes);
    v_->SetFileName(dir_ / "f.txt");
    v_->SetIsOpen(true);
    // Sized twice: the first call gives the viewer a workable size, from which the second takes
    // the real difference between outer and client height. Without that the frame would cost part
    // of a row.
    v_->setBounds(0, 0, 600, rows * v_->LineHeight() + 40);
    v_->setBounds(0, 0, 600, rows * v_->LineHeight() + (v_->height() - v_->clientRect().height()));
    // In a helper a failed ASSERT leaves only the helper; the test itself goes on.
    ASSERT_EQ(v_->VisibleLines(), rows);
  }
  // Gives n lines, which the viewer counts as n + 1 because of the empty last one.
  static std::string Numbered(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "line " + std::to_string(i) + "\r\n";
    return s;
  }
  // Declared before form_ and so destroyed after it: the viewer is gone before its directory is.
  TempDir dir_;
  std::unique_ptr<plat::Form> form_;
  TWidTextFileViewer* v_ = nullptr;
};

// All three line ends count alike, and the empty last line is added whether or not the text ends
// with one. The rest of an overlong line is dropped after 1023 characters rather than carried into
// a new line, and a zero byte ends the text of its line.
TEST_F(ViewerTest, LoadingKeepsLinesCutAndAddsTheEmptyLast) {
  struct Case {
    std::string bytes;
    int32_t lines;
    std::string first;
  } cases[] = {
      {"", 1, ""},
      {"a\nb\nc", 4, "a"},
      {"a\r\nb\r\nc\r\n", 4, "a"},
      {"a\rb\rc", 4, "a"},
      {std::string(2000, 'x') + "\n", 2, std::string(1023, 'x')},
      {std::string("ab\0cd\n", 6), 2, "ab"},
  };
  for (const auto& c : cases) {
    // Closed first, so that opening in Load reads the new file. On the first pass the viewer is
    // not open yet, which must do no harm.
    v_->SetIsOpen(false);
    Load(c.bytes);
    EXPECT_EQ(v_->LineCount(), c.lines) << c.bytes.size();
    EXPECT_EQ(v_->LineText(0), c.first);
    EXPECT_EQ(v_->LineText(c.lines - 1), "");
  }
}

TEST_F(ViewerTest, OpenFailuresRaiseTheViewerErrorsAndKeepNoLines) {
  v_->SetFileName(dir_ / "missing.txt");
  try {
    v_->SetIsOpen(true);
    FAIL();
  } catch (const EViewerIoError& e) {
    EXPECT_STREQ(e.what(), "Viewer: file not found");
  }
  EXPECT_FALSE(v_->IsOpen());
  EXPECT_EQ(v_->LineCount(), 0);
  v_->SetFileName(dir_ / "nodir/x.txt");
  EXPECT_THROW(v_->SetIsOpen(true), EViewerIoError);
  // Codes with a text of their own are built directly, without a file. Any code such as 21 falls
  // back to the general text with its number.
  EXPECT_EQ(EViewerIoError(3).what(), std::string("Viewer: path not found or invalid file name"));
  EXPECT_EQ(EViewerIoError(4).what(), std::string("Viewer: too many open files"));
  EXPECT_EQ(EViewerIoError(5).what(), std::string("Viewer: file access denied"));
  EXPECT_EQ(EViewerIoError(21).what(), std::string("Viewer triggered I/O error 21"));
}

TEST_F(ViewerTest, PagingKeepsTheScreenRowAndStopsAtTheLastPage) {
  Load(Numbered(100));
  v_->SetCaretPosition(3, 2);
  ASSERT_TRUE(v_->ProcessCommand(ccNextPage));
  // A page is one line less than the 20 rows: the caret goes from 3 to 22 and the top from 0 to
  // 19, so the caret keeps its screen row.
  EXPECT_EQ(v_->Caret().line, 22);
  EXPECT_EQ(v_->TopLine(), 19);
  for (int i = 0; i < 10; ++i) v_->ProcessCommand(ccNextPage);
  EXPECT_EQ(v_->TopLine(), 101 - 20);
  EXPECT_EQ(v_->Caret().line, 100);
  v_->ProcessCommand(ccPrevPage);
  // Back by 19 again: 100 to 81 for the caret, 81 to 62 for the top.
  EXPECT_EQ(v_->Caret().line, 81);
  EXPECT_EQ(v_->TopLine(), 62);
}

TEST_F(ViewerTest, VerticalMovesKeepTheColumnAndWordMovesOnlyExtend) {
  Load("0123456789ab\nabc\n0123456789xyz\none two  three\n");
  v_->SetCaretPosition(0, 10);
  v_->ProcessCommand(ccDown);
  EXPECT_EQ(v_->Caret().col, 3);
  v_->ProcessCommand(ccDown);
  EXPECT_EQ(v_->Caret().col, 3);  // stays at 3 on longer lines below
  v_->SetCaretPosition(3, 0);
  // The plain word command leaves the caret alone; only the extending one moves it.
  v_->ProcessCommand(ccWordRight);
  EXPECT_EQ(v_->Caret().col, 0);
  v_->ProcessCommand(ccExtWordRight);
  EXPECT_EQ(v_->Caret().col, 4);
  EXPECT_EQ(v_->SelectedText(), "one ");
  v_->ProcessCommand(ccExtWordRight);
  // Both blanks after "two" are skipped, so the caret stands at the start of "three".
  EXPECT_EQ(v_->Caret().col, 9);
  v_->ProcessCommand(ccExtWordLeft);
  EXPECT_EQ(v_->Caret().col, 4);
  v_->ProcessCommand(ccRight);
  v_->ProcessCommand(ccEnd);
  v_->ProcessCommand(ccRight);
  EXPECT_EQ(v_->Caret(), (ViewerPos{4, 0}));
}

TEST_F(ViewerTest, CopyJoinsLinesAndRefusesRegionsOver64K) {
  Load("abc\ndef\nghi\n");
  v_->SetSelection(0, 1, 2, 2, false);
  v_->CopyToClipboard();
  EXPECT_EQ(plat::Clipboard::text().value_or(""), "bc\r\ndef\r\ngh");
  std::string big;
  // 100 lines of 700 characters are 70000, over 65536 even before line ends are counted.
  for (int i = 0; i < 100; ++i) big += std::string(700, 'x') + "\n";
  v_->SetIsOpen(false);
  Load(big);
  v_->SelectAll();
  EXPECT_THROW(v_->CopyToClipboard(), ERegionTooLarge);
}

TEST_F(ViewerTest, ThumbMovesTheViewOnlyOnRelease) {
  Load(Numbered(200));
  v_->vertScrollBar().simulate(plat::ScrollCode::ThumbTrack, 50);
  EXPECT_EQ(v_->TopLine(), 0);
  v_->vertScrollBar().simulate(plat::ScrollCode::ThumbPosition, 50);
  EXPECT_EQ(v_->TopLine(), 50);
  v_->vertScrollBar().simulate(plat::ScrollCode::ThumbPosition, v_->vertScrollBar().max());
  // The end of the scroll bar stands for the last full page, 201 lines less 20 rows, not for the
  // last line.
  EXPECT_EQ(v_->TopLine(), 201 - 20);
}

TEST_F(ViewerTest, MarginClicksSelectWholeLines) {
  Load(Numbered(30));
  v_->SetCaretPosition(10, 3);
  const int y = 4 * v_->LineHeight() + 2;
  ui::click(*v_, plat::Point{4, y}, plat::MouseButton::Left, plat::kShift);
  EXPECT_EQ(v_->SelStart(), (ViewerPos{4, 0}));
  EXPECT_EQ(v_->SelEnd(), (ViewerPos{10, 7}));
  EXPECT_EQ(v_->Caret(), (ViewerPos{4, 0}));
}

TEST_F(ViewerTest, DraggingAboveTheWindowScrollsOneLinePerMove) {
  Load(Numbered(100));
  v_->SetTopLine(5);
  ui::mouseDown(*v_, plat::Point{40, 3 * v_->LineHeight() + 2});
  EXPECT_EQ(v_->Caret().line, 8);
  // The pointer does not change place, yet each move event scrolls one line: 5 to 1 after four,
  // then only one more line is left.
  for (int i = 0; i < 4; ++i) ui::mouseMove(*v_, plat::Point{40, -10});
  EXPECT_EQ(v_->TopLine(), 1);
  EXPECT_EQ(v_->SelStart().line, 1);
  for (int i = 0; i < 4; ++i) ui::mouseMove(*v_, plat::Point{40, -10});
  EXPECT_EQ(v_->TopLine(), 0);
  ui::mouseUp(*v_, plat::Point{40, -10});
  EXPECT_EQ(v_->SelEnd().line, 8);
}

TEST_F(ViewerTest, BookmarksToggleAndStatusIsPosted) {
  Load("a\tb\nxyz\n");
  int32_t line = -1, col = -1;
  v_->OnShowStatus = [&](TWidBaseViewer&, int32_t l, int32_t c) { line = l, col = c; };
  v_->SetCaretPosition(0, 2);
  // The status is posted, so it arrives when messages are pumped.
  ui::pump();
  EXPECT_EQ(line, 0);
  EXPECT_EQ(col, 8);  // the display column behind the tab
  // Marker commands are numbered from ccSetMarker0, so adding 3 addresses bookmark 3.
  v_->ProcessCommand(ccSetMarker0 + 3);
  {
    // Glyph 3 of the bookmark bitmap stands at x = 2 of the first line.
    const plat::Image img = v_->paintToImage();
    const plat::Image& g = MarkerGlyphs();
    // The glyph is centred in the line from a line height of 14 on and sits at the top of lower
    // lines. In the source bitmap the glyphs stand side by side, so number 3 begins at 3 * s.
    const int s = kMarkerGlyphSize, y0 = v_->LineHeight() >= 14 ? (v_->LineHeight() - s) / 2 : 0;
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x) ASSERT_EQ(img.pixel(2 + x, y0 + y), g.pixel(3 * s + x, y)) << x << "," << y;
  }
  v_->SetCaretPosition(1, 0);
  v_->ProcessCommand(ccGotoMarker0 + 3);
  EXPECT_EQ(v_->Caret(), (ViewerPos{0, 2}));
  // Setting the marker again where it already stands removes it; line -1 means not set.
  v_->ProcessCommand(ccSetMarker0 + 3);
  EXPECT_EQ(v_->Bookmark(3).line, -1);
}

// By name a proportional font is ignored and the old one stays; assigning a whole font of that
// kind raises instead.
TEST(FixedFont, OnlyFixedFamiliesAreTaken) {
  TWidFixedFont f;
  const std::string before = f.Name();
  f.SetName("Arial");
  EXPECT_EQ(f.Name(), before);
  f.SetName("Courier New");
  EXPECT_EQ(f.Name(), "Courier New");
  EXPECT_THROW(f.Assign(plat::Font("Times New Roman", -12)), EInvalidFixedFont);
}

}  // namespace
}  // namespace forms
