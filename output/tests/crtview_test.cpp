// The character screen in a window: key codes from real key events, the
// mouse cell, OnTaste, and what the screen paints (offscreen).
#include "output/crtview.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/form.h"
#include "platform/image.h"
#include "platform/testsupport/harness.h"
#include "platform/io/testsupport/tempdir.h"

namespace output {
namespace {

using plat::ShiftState;
namespace ui = plat::ui;

// Puts a screen of ten lines into a real form and collects the key codes it reports. The screen
// and the graphic table are declared before the form, so they still exist when the form and its
// view go. The view is created with the form as its owner and is not deleted here.
class CrtViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<plat::Form>(nullptr);
    form->setClassName("TCrtTestForm");
    view = new CrtView(form.get(), crt, graphics);
    plat::Font font("FIXEDSYS", -16);
    crt.SetBaseFont(font);
    // The size follows from the cell, so the base font has to be set first.
    CrtSize size = crt.SetLineCount(10);
    form->setClientSize(size.width, size.height);
    graphics.SetCellSize(crt.CharWidth(), crt.CharHeight());
    // ReadKey also takes the code away, so with this handler no key is left pending after an
    // event.
    crt.OnTaste = [this](TCrt& c) { codes.push_back(c.ReadKey()); };
    form->show();
    view->setFocus();
    // Lets the events of showing and focusing run, so that the keys of the test reach the view.
    ui::pump();
  }
  void TearDown() override {
    form->hide();
    form.reset();
  }

  int cw() const { return crt.CharWidth(); }
  int ch() const { return crt.CharHeight(); }
  // The middle of the cell of a column and line.
  plat::Point Cell(int line, int column) const {
    return {(column - 1) * cw() + cw() / 2, (line - 1) * ch() + ch() / 2};
  }

  plat::testkit::TempDir dir;
  // An empty current directory, so that no Font.dat replaces the font of the test.
  plat::testkit::ScopedCurrentDirectory cwd{dir.path()};
  TCrt crt;
  DocumentGraphicTable graphics;
  std::unique_ptr<plat::Form> form;
  CrtView* view = nullptr;
  std::vector<CrtKeyCode> codes;
};

TEST_F(CrtViewTest, KeysGiveTheirCodes) {
  using namespace plat;
  struct Case {
    uint16_t vk;
    ShiftState shift;
    CrtKeyCode code;  // 0: nothing stored
  };
  // Shift wins over Ctrl for Insert, but Shift and Ctrl together silence F5. F10 gives the same
  // code with Shift or Ctrl as without. Shift+F12 and Alt+F10 share 0x7100, so a handler cannot
  // tell them apart by the code.
  const Case cases[] = {
      {'A', 0, 0x0061},
      {'A', kShift, 0x0041},
      {'A', kCtrl, 0x0001},
      {VK_RETURN, 0, 0x000D},
      {VK_BACK, 0, 0x0008},
      {VK_TAB, 0, 0x0009},
      {VK_ESCAPE, 0, 0x001B},
      {VK_PRIOR, 0, 0x4900},
      {VK_NEXT, 0, 0x5100},
      {VK_END, 0, 0x4F00},
      {VK_HOME, kCtrl, 0x4700},
      {VK_LEFT, 0, 0x4B00},
      {VK_UP, 0, 0x4800},
      {VK_RIGHT, 0, 0x4D00},
      {VK_DOWN, kShift, 0x5000},
      {VK_INSERT, 0, 0x5200},
      {VK_INSERT, kShift, 0xCA00},
      {VK_INSERT, kCtrl, 0xC900},
      {VK_INSERT, kShift | kCtrl, 0xCA00},
      {VK_DELETE, 0, 0x5300},
      {VK_DELETE, kCtrl, 0xCB00},
      {VK_DELETE, kShift, 0},
      {VK_F1, 0, 0x3B00},
      {VK_F9, 0, 0x4300},
      {VK_F10, 0, 0x4400},
      {VK_F11, 0, 0x5700},
      {VK_F12, 0, 0x5800},
      {VK_F1, kShift, 0x5400},
      {VK_F9, kShift, 0x5C00},
      {VK_F11, kShift, 0x7000},
      {VK_F12, kShift, 0x7100},
      {VK_F5, kCtrl, 0x6200},
      {VK_F1, kCtrl, 0x5E00},
      {VK_F12, kCtrl, 0x7B00},
      {VK_F5, kShift | kCtrl, 0},
      {VK_F10, kShift, 0x4400},
      {VK_F10, kCtrl, 0x4400},
      {VK_F1, kAlt, 0x6800},
      {VK_F10, kAlt, 0x7100},
  };
  for (const Case& c : cases) {
    codes.clear();
    ui::key(c.vk, c.shift);
    SCOPED_TRACE(::testing::Message() << "vk " << c.vk << " shift " << int(c.shift));
    if (c.code) {
      EXPECT_EQ(codes, std::vector<CrtKeyCode>{c.code});
    } else {
      EXPECT_TRUE(codes.empty());
    }
  }
  codes.clear();
  // ShiftHeld belongs to the latest key: the plain arrow key clears what the shifted one set.
  ui::key(VK_DOWN, kShift);
  EXPECT_TRUE(crt.ShiftHeld);
  ui::key(VK_DOWN);
  EXPECT_FALSE(crt.ShiftHeld);
}

TEST_F(CrtViewTest, TypedCharactersArriveInCodePage437) {
  ui::type("a\xE4,");  // a, ä, comma of the main block
  // The keypad comma gets a code of its own, 0x532E: the high byte of Delete with a full stop in
  // the low byte. A handler can thus tell it from the comma 0x002C.
  ui::keypadDecimal(',');
  EXPECT_EQ(codes, (std::vector<CrtKeyCode>{0x0061, 0x0084, 0x002C, 0x532E}));
  // The euro sign, which code page 437 lacks, is typed as its letters; other
  // characters without a form there are refused with a beep.
  codes.clear();
  // The counter runs on across tests, so only the difference is checked. Two of the three
  // characters are refused, and the one beyond 16 bits must beep once, not once per half.
  const int beeps = plat::TestEnvironment::beeps();
  ui::typeUnicode(U"\u20AC\u00A9\U0001F600");
  EXPECT_EQ(codes, (std::vector<CrtKeyCode>{'E', 'U', 'R'}));
  EXPECT_EQ(plat::TestEnvironment::beeps(), beeps + 2);
  EXPECT_FALSE(crt.KeyPressed());
}

TEST_F(CrtViewTest, CrossModeTurnsTheHashIntoTheMenuKey) {
  crt.Crossmode = true;
  ui::type("#");
  // Only the missing key code is checked here, not a menu.
  EXPECT_TRUE(codes.empty());
  crt.Crossmode = false;
  ui::type("#");
  EXPECT_EQ(codes, std::vector<CrtKeyCode>{'#'});
}

TEST_F(CrtViewTest, AltF4ClosesTheWindowUnlessTheOptionMakesItAKey) {
  crt.AltF4AsKey = true;
  ui::key(plat::VK_F4, plat::kAlt);
  // Continues the Alt row of the key table: F1 is 0x6800, so F4 is three steps further.
  EXPECT_EQ(codes, std::vector<CrtKeyCode>{0x6B00});
  EXPECT_TRUE(form->visible());
  // This half comes last because it closes the window that the first half needs.
  crt.AltF4AsKey = false;
  ui::key(plat::VK_F4, plat::kAlt);
  EXPECT_FALSE(form->visible());
}

TEST_F(CrtViewTest, WithoutAHandlerKeysWaitForReadKey) {
  // Without a handler the code stays stored until ReadKey fetches it, and fetching clears it.
  crt.OnTaste = nullptr;
  ui::key(plat::VK_F2);
  EXPECT_TRUE(crt.KeyPressed());
  EXPECT_EQ(crt.ReadKey(), 0x3C00);
  EXPECT_FALSE(crt.KeyPressed());
  // Stores a code without any input event; it is read like a key.
  crt.SetPendingKey(kCrtScrollTrack);
  EXPECT_TRUE(crt.KeyPressed());
  EXPECT_EQ(crt.ReadKey(), kCrtScrollTrack);
}

TEST_F(CrtViewTest, AKeyDuringAHandlerIsStoredButRaisesNoSecondEvent) {
  int events = 0;
  // This handler does not read the key, it only looks at what is pending. The b has taken the
  // place of the a, so there is room for one code, and the nested key must not call the handler
  // again.
  crt.OnTaste = [&](TCrt& c) {
    ++events;
    ui::type("b");  // arrives while the handler for "a" runs
    codes.push_back(c.PendingKey());
  };
  ui::type("a");
  EXPECT_EQ(events, 1);
  EXPECT_EQ(codes, std::vector<CrtKeyCode>{'b'});
}

TEST_F(CrtViewTest, MouseCodesCarryTheCell) {
  crt.WriteAt("Zeile drei", 3, 1);
  ui::mouseDown(*view, Cell(3, 4), plat::MouseButton::Left, plat::kShift);
  EXPECT_EQ(codes, std::vector<CrtKeyCode>{kCrtMouseDown});
  EXPECT_EQ(crt.MouseLine, 3);
  EXPECT_EQ(crt.MouseColumn, 4);
  EXPECT_TRUE(crt.ShiftHeld);
  EXPECT_TRUE(crt.LeftButtonDown());
  // Dragging within the cell gives nothing; into the next cell one code.
  codes.clear();
  // One pixel to the right of the middle is still the same cell.
  ui::mouseMove(*view, {Cell(3, 4).x + 1, Cell(3, 4).y});
  EXPECT_TRUE(codes.empty());
  ui::mouseMove(*view, Cell(3, 5));
  EXPECT_EQ(codes, std::vector<CrtKeyCode>{kCrtMouseDrag});
  EXPECT_EQ(crt.MouseColumn, 5);
  ui::mouseUp(*view, Cell(3, 5));
  EXPECT_FALSE(crt.LeftButtonDown());
  codes.clear();
  ui::mouseMove(*view, Cell(3, 9), false);  // no button: no drag
  EXPECT_TRUE(codes.empty());

  ui::doubleClick(*view, Cell(2, 7));
  // The first press is reported as an ordinary one, so a handler sees the down code before the
  // double click.
  EXPECT_EQ(codes, (std::vector<CrtKeyCode>{kCrtMouseDown, kCrtMouseDoubleClick}));
  codes.clear();
  ui::click(*view, Cell(6, 2), plat::MouseButton::Right);
  ui::doubleClick(*view, Cell(6, 2), plat::MouseButton::Right);
  // The single click gives one code and the double click two, which shows that releasing the
  // button adds none.
  EXPECT_EQ(codes, (std::vector<CrtKeyCode>{kCrtRightMouseDown, kCrtRightMouseDown, kCrtRightDoubleClick}));
}

TEST(CrtMouseTest, AClickRightOfTheLastRunGivesColumnEighty) {
  // A proportional surface: blanks are narrow, so the runs end early.
  struct Narrow : CrtSurface {
    // Blanks count 2 pixels and other characters 8, so a column can no longer be found by dividing
    // by a cell width.
    int TextWidth(const plat::Font&, std::string_view t) override {
      int w = 0;
      for (char c : t) w += c == ' ' ? 2 : 8;
      return w;
    }
    int TextHeight(const plat::Font&) override { return 16; }
    bool IsFixedPitch(const plat::Font&) override { return false; }
  } surface;
  TCrt crt;
  crt.SetSurface(&surface);
  plat::Font font("Arial", -16);
  crt.SetBaseFont(font);
  crt.SetLineCount(5);
  crt.WriteAt("abc", 2, 1);  // the run of 80 columns is 3 × 8 + 77 × 2 pixels wide
  // The run ends at 24 + 154 = 178 pixels, far left of x = 500. The y of 20 lies in the second
  // row, 16 to 31.
  crt.HandleMouse(TCrt::MouseAction::Down, plat::MouseButton::Left, {500, 20}, 0, true);
  EXPECT_EQ(crt.MouseColumn, 80);
  EXPECT_EQ(crt.MouseLine, 2);
  // The c of abc covers the pixels 16 to 23, so x = 17 is column 3.
  crt.HandleMouse(TCrt::MouseAction::Down, plat::MouseButton::Left, {17, 20}, 0, true);
  EXPECT_EQ(crt.MouseColumn, 3);
}

// ---- painting ----

class CrtPaintTest : public CrtViewTest {
 protected:
  plat::Color At(const plat::Image& image, int x, int y) { return image.pixel(x, y); }
  // System colours are resolved to real ones first, since the pixels of the image are compared
  // with them.
  plat::Color window = plat::ResolveColor(plat::clWindow);
  plat::Color highlight = plat::ResolveColor(plat::clHighlight);
  plat::Color text = plat::ResolveColor(plat::clWindowText);
};

TEST_F(CrtPaintTest, ABlankScreenIsTheWindowColour) {
  plat::Image image = view->paintToImage();
  // Every seventh pixel in both directions is enough of a sample and keeps the test short.
  for (int y = 0; y < image.height(); y += 7)
    for (int x = 0; x < image.width(); x += 7) ASSERT_EQ(At(image, x, y), window) << x << "," << y;
}

TEST_F(CrtPaintTest, MarkedRunsAreDrawnInTheHighlightColour) {
  crt.WriteAt("Position", 2, 1);
  // Marks 20 columns from column 11, so 30 is the last. The samples at columns 15 and 31 lie
  // behind the end of the word, where no letter can disturb the colour.
  crt.MarkRange(20, 2, 11, true);
  plat::Image image = view->paintToImage();
  EXPECT_EQ(At(image, Cell(2, 15).x, Cell(2, 15).y), highlight);
  EXPECT_EQ(At(image, Cell(2, 31).x, Cell(2, 31).y), window);
  EXPECT_EQ(At(image, Cell(1, 15).x, Cell(1, 15).y), window);
  // Text is drawn: some pixel of the word differs from the background.
  bool ink = false;
  for (int x = 0; x < 8 * cw(); ++x)
    for (int y = ch(); y < 2 * ch(); ++y) ink = ink || At(image, x, y) != window;
  EXPECT_TRUE(ink);
}

// A list writes its marked entries in font 1, a red copy of the base font:
// such a row stands in the same columns as the rows in the base font.
TEST_F(CrtPaintTest, RowsInTheRedListFontStandInTheColumnsOfTheOthers) {
  plat::Font red = crt.Fonts[0];
  red.setColor(plat::Color(255));
  // Replaces the bold form that SetBaseFont put at index 1.
  crt.Fonts[1] = red;
  // 74 blanks, the X in column 75 and five more blanks make a full line of 80.
  const std::string text = std::string(74, ' ') + "X" + std::string(5, ' ');
  crt.WriteTextAttr(text, 1, 1, 0);
  crt.WriteTextAttr(text, 2, 1, 1);
  const plat::Image image = view->paintToImage();
  // Returns the first and last pixel column with ink in a line. A blank line gives -1 for both,
  // which the check on the first value below would catch.
  auto inkColumns = [&](int line) {
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
      for (int y = (line - 1) * ch(); y < line * ch(); ++y)
        if (At(image, x, y) != window) {
          if (first < 0) first = x;
          last = x;
        }
    return std::make_pair(first, last);
  };
  const auto normal = inkColumns(1);
  ASSERT_GE(normal.first, 74 * cw()) << "the X in its cell, column 75";
  EXPECT_LT(normal.second, 75 * cw());
  // Both ends must agree, so neither a shift nor a different width of the X goes unnoticed.
  EXPECT_EQ(inkColumns(2), normal);
}

TEST_F(CrtPaintTest, RuleObjectsDrawSingleAndDoubleLines) {
  // The object is 14 bytes long and fills columns 5 to 18. The second byte picks the form: 0xFC
  // draws one line through the middle of the row, 0xFD draws two with a gap of one pixel between
  // them.
  crt.WriteAt("\xFF\xFC\x01" + std::string(10, ' ') + "\xFE", 3, 5);
  crt.WriteAt("\xFF\xFD\x01" + std::string(10, ' ') + "\xFE", 5, 5);
  plat::Image image = view->paintToImage();
  const int middle = ch() / 2;
  // Stays inside the object, clear of its first and last columns.
  for (int column = 6; column <= 16; ++column) {
    int x = (column - 1) * cw() + 1;
    EXPECT_EQ(At(image, x, 2 * ch() + middle), text) << column;
    EXPECT_EQ(At(image, x, 2 * ch() + middle - 2), window);
    EXPECT_EQ(At(image, x, 4 * ch() + middle - 1), text);
    EXPECT_EQ(At(image, x, 4 * ch() + middle + 1), text);
    EXPECT_EQ(At(image, x, 4 * ch() + middle), window);
  }
  // The marker bytes are not drawn as text: the row is clean above the line.
  for (int x = 4 * cw(); x < 17 * cw(); ++x) EXPECT_EQ(At(image, x, 2 * ch() + 2), window);
}

TEST_F(CrtPaintTest, PictureStripsComeFromTheirSlotAndBadReferencesDrawNothing) {
  // A picture of 8 cells by 3 rows, red on top, blue below: placed in a slot.
  plat::Image picture(8 * cw(), 3 * ch(), plat::clRed);
  // Only the first row stays red, so the colour tells which row of the picture a strip came from.
  for (int y = ch(); y < 3 * ch(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, plat::clBlue);
  plat::testkit::TempDir files;
  ASSERT_TRUE(plat::WriteJpegFile(files / "bild.jpg", picture, 100));
  std::vector<std::string> lines;
  // Called once per row of the picture, here three times, with the text that shows this row when
  // written to the screen.
  graphics.PictureLineCallback = [&](int, const std::string& line, int) { lines.push_back(line); };
  graphics.LoadGraphicIntoSlot(78, files / "bild.jpg", 0);
  ASSERT_EQ(lines.size(), 3u);
  crt.WriteAt(lines[0], 1, 1);
  crt.WriteAt(lines[1], 2, 1);
  // References the table cannot serve: a slot not in use, row 0, a row
  // beyond the picture, a slot number above 251.
  crt.WriteAt("\xFF\x07\x01     \xFE", 4, 1);
  // The length 9 is given because the row byte is zero and would end the string early.
  crt.WriteAt(std::string("\xFF\x01\x00     \xFE", 9), 5, 1);
  crt.WriteAt("\xFF\x01\x09     \xFE", 6, 1);
  crt.WriteAt("\xFF\xFA\x01     \xFE", 7, 1);
  plat::Image image = view->paintToImage();
  // JPEG does not keep colours exactly, so each channel may be off by up to 39.
  auto near = [](plat::Color a, plat::Color b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
  };
  // Sampled in the middle of each row, away from the border between red and blue.
  EXPECT_TRUE(near(At(image, 2 * cw(), ch() / 2), plat::clRed));
  EXPECT_TRUE(near(At(image, 2 * cw(), ch() + ch() / 2), plat::clBlue));
  for (int line = 4; line <= 7; ++line)
    for (int x = 0; x < 8 * cw(); x += 3)
      ASSERT_EQ(At(image, x, (line - 1) * ch() + ch() / 2), window) << line;
}

TEST_F(CrtPaintTest, TheVisibleCursorIsInverted) {
  crt.GotoXY(4, 10, true);
  plat::Image image = view->paintToImage();
  EXPECT_NE(At(image, Cell(4, 10).x, Cell(4, 10).y), window);
  // The neighbouring cell keeps the window colour, so the inversion covers one column only.
  EXPECT_EQ(At(image, Cell(4, 11).x, Cell(4, 11).y), window);
  // Same position, now hidden: a new painting must show the plain cell again.
  crt.GotoXY(4, 10, false);
  EXPECT_EQ(At(view->paintToImage(), Cell(4, 10).x, Cell(4, 10).y), window);
}

}  // namespace
}  // namespace output
