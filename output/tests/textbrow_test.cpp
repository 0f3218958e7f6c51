/*
 * Runs the text browser on temporary files, from the stripping of control codes and the choice of
 * font to searching, paging and painting. ShowTextFile runs modally, so the checks sit in
 * callbacks that a ModalScript holds ready for each expected form or message. These are used in
 * the order they were queued, and each one has to close its form for the run to go on. Line and
 * column positions in the viewer count from zero, while the labels shown to the user count from
 * one.
 */
#include "output/textbrow.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/image.h"
#include "platform/testsupport/harness.h"
#include "platform/testsupport/road.h"
#include "platform/io/testsupport/tempdir.h"
#include "platform/windowframe.h"

namespace output {
namespace {

namespace ui = plat::ui;
using plat::ModalResult;
using plat::ModalScript;
using plat::testkit::TempDir;
using plat::testkit::WriteFileBytes;

// A zero byte is removed together with the byte after it, and 0x02 together with the three after
// it. A code cut off by the line end takes only what is left, as in "ab", 0x02, "1", which gives
// "ab".
TEST(TextBrowser, QueueControlCodesAreRemoved) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {std::string("\0\x07Text", 6), "Text"},
      {std::string("ab\x02"
                   "123cd",
                   8),
       "abcd"},
      {std::string("ab\x02"
                   "1",
                   4),
       "ab"},  // cut at the line end
      {std::string("x\0", 2), "x"},
      {"plain", "plain"},
  };
  for (const auto& c : cases) {
    char buf[64] = {};
    std::copy(c.in.begin(), c.in.end(), buf);
    // The length is passed as a variable because the call shortens it along with the buffer; the
    // result is read with the new value.
    int len = static_cast<int>(c.in.size());
    StripQueueControlCodes(buf, len);
    EXPECT_EQ(std::string(buf, len), c.out);
  }
}

// The cases stand on both sides of each limit: at 96 pixels per inch, 80 characters still fit a
// width of 640 and 99 a width of 800. At 120 per inch a width of 1024 takes 102.
TEST(TextBrowser, FontThresholdsFollowTheScreen) {
  struct Case {
    int width, ppi, longest;
    bool oem;
  } cases[] = {{640, 96, 80, false}, {640, 96, 81, true},     {800, 96, 99, false},   {800, 96, 100, true},
               {800, 120, 81, true}, {1024, 120, 102, false}, {1024, 120, 103, true}, {1024, 96, 200, false}};
  for (const auto& c : cases) {
    plat::ScreenInfo s;
    s.width = c.width;
    s.pixelsPerInch = c.ppi;
    EXPECT_EQ(WantsCp437Font(c.longest, s), c.oem) << c.width << " " << c.ppi << " " << c.longest;
  }
}

TEST(TextBrowser, MissingFileIsReported) {
  ModalScript script;
  script.onMessage({.text = "Datei (/nirgends/x.txt) nicht gefunden"}, ModalResult::Ok);
  ShowTextFile("/nirgends/x.txt");
}

TEST(TextBrowser, ShowsConvertedLinesSearchesAndGoesToALine) {
  TempDir dir;
  // The leading zero byte and 0x07 must vanish from the first line, and 0x81 and 0xE1 must arrive
  // as 0xFC and 0xDF.
  WriteFileBytes(dir / "DRUCK1.TMP", std::string("\0\x07", 2) +
                                         "Gr\x81\xE1"
                                         "e\r\nzweite Zeile\r\ndritte ZEILE\r\n");
  ModalScript script;
  script.onForm("TTEXTBROW", [&](plat::Form& f) {
    auto& b = dynamic_cast<TTEXTBROW&>(f);
    EXPECT_FALSE(b.Viewer->Cp437Font);
    // Three lines are written, but the line end after the last one opens a fourth, empty line. The
    // range 1-4 in the line number dialog agrees with this.
    EXPECT_EQ(b.Viewer->LineCount(), 4);
    EXPECT_EQ(b.Viewer->LineText(0),
              "Gr\xFC\xDF"
              "e");
    ui::click(dynamic_cast<plat::Control&>(*f.findComponent("BtnSuchen")));
    // "zweite " is seven characters long, so the hit runs from column 7 to 12, and "zeile" finds
    // "Zeile" whatever the case.
    EXPECT_EQ(b.Viewer->SelStart(), (forms::ViewerPos{1, 7}));
    EXPECT_EQ(b.Viewer->SelEnd(), (forms::ViewerPos{1, 12}));
    // The second search keeps the typed text and goes on behind the first hit, so it reaches
    // "ZEILE" in the next line.
    ui::click(dynamic_cast<plat::Control&>(*f.findComponent("BtnSuchen")));
    EXPECT_EQ(b.Viewer->SelStart(), (forms::ViewerPos{2, 7}));
    ui::click(dynamic_cast<plat::Control&>(*f.findComponent("BtnSuchen")));
    ui::click(dynamic_cast<plat::Control&>(*f.findComponent("BtnGehezu")));
    EXPECT_EQ(b.Viewer->Caret().line, 2);
    // The word looked for next is in the first line, above the caret, so the caret goes back to
    // the start before the search.
    b.Viewer->SetCaretPosition(0, 0);
    ui::click(dynamic_cast<plat::Control&>(*f.findComponent("BtnSuchen")));
    EXPECT_EQ(b.Viewer->SelectedText(),
              "Gr\xFC\xDF"
              "e");
    ui::clickTag(f, 1);
  });
  script.onForm("TFFind", [](plat::Form& f) {
    ui::typeInto(f, 101, "zeile");
    ui::clickTag(f, 1);
  });
  script.onForm("TFFind", [](plat::Form& f) { ui::clickTag(f, 1); });  // the last text stays
  script.onForm("TFFind", [](plat::Form& f) {
    ui::typeInto(f, 101, "fehlt");
    ui::clickTag(f, 1);
  });
  script.onMessage({.text = "\"fehlt\" nicht gefunden!"}, ModalResult::Ok);
  script.onForm("TFGehezu", [](plat::Form& f) {
    auto* label = dynamic_cast<plat::Control*>(f.findComponent("Label1"));
    EXPECT_EQ(label->text(), "Zeilennummer (1-4)");
    ui::typeInto(f, 100, "3");
    ui::clickTag(f, 1);
  });
  script.onForm("TFFind", [](plat::Form& f) {
    ui::typeInto(f, 101,
                 "GR\xDC\xDF"
                 "E");  // umlauts typed, case ignored
    ui::clickTag(f, 1);
  });
  ShowTextFile(dir / "DRUCK1.TMP");
}

// A file of `count` lines, each the text and its number.
void WriteNumberedLines(const std::string& path, const std::string& text, int count) {
  std::string lines;
  for (int i = 1; i <= count; ++i) lines += text + std::to_string(i) + "\r\n";
  WriteFileBytes(path, lines);
}

// Opened, the browser pages at the first key: the viewer has the focus.
TEST(TextBrowser, PagesFromTheFirstKey) {
  TempDir dir;
  WriteNumberedLines(dir / "DRUCK1.TMP", "Zeile ", 200);
  ModalScript script;
  script.onForm("TTEXTBROW", [](plat::Form& f) {
    auto& b = dynamic_cast<TTEXTBROW&>(f);
    const int page = b.Viewer->VisibleLines() - 1;  // one line stays in view
    // With a very small window the paging checks would prove little, so the test stops here.
    ASSERT_GT(page, 5);
    ui::key(plat::VK_NEXT);
    EXPECT_EQ(b.Viewer->TopLine(), page);
    EXPECT_EQ(b.Viewer->Caret().line, page);
    ui::pump();
    EXPECT_EQ(b.LineLabel->text(), "Zeile   : " + std::to_string(page + 1));
    ui::key(plat::VK_PRIOR);
    EXPECT_EQ(b.Viewer->TopLine(), 0);
    ui::key(plat::VK_END, plat::kCtrl);
    // The last line is the empty one behind the final line end, as in the search test.
    EXPECT_EQ(b.Viewer->Caret().line, b.Viewer->LineCount() - 1);
    ui::clickTag(f, 1);
  });
  ShowTextFile(dir / "DRUCK1.TMP");
  // The checks live in the callback, so an empty queue shows that the browser did open and they
  // ran.
  EXPECT_EQ(script.pending(), 0u);
}

// The caret moved down past the window's end leaves no mark on the rows it
// passed: column 1 of the blank-started lines shows the background.
TEST(TextBrowser, TheCaretLeavesNoMarksWhereItPassed) {
  TempDir dir;
  WriteNumberedLines(dir / "DRUCK1.TMP", "    Zeile ", 100);
  ModalScript script;
  script.onForm("TTEXTBROW", [](plat::Form& f) {
    auto& v = *dynamic_cast<TTEXTBROW&>(f).Viewer;
    // Ten steps more than the window has lines make the view scroll while the caret moves, and 100
    // lines leave room for that.
    const int passed = v.VisibleLines() + 10;
    for (int i = 0; i < passed; ++i) {
      ui::key(plat::VK_DOWN);
      ui::pump();
    }
    ASSERT_EQ(v.Caret().line, passed);
    const plat::Image shown = plat::road::OnScreen(v);
    ASSERT_FALSE(shown.empty());
    const int caretRow = v.Caret().line - v.TopLine();
    // Each line starts with four blanks, so in a clean row the pixel at the left margin and the
    // one just over half a character to its right both show background. A caret mark left behind
    // would make them differ.
    const int x = forms::TWidBaseViewer::kMargin;
    for (int row = 0; row < v.VisibleLines(); ++row) {
      // The row that holds the caret is skipped, since the caret may rightly be drawn there.
      if (row == caretRow) continue;
      const int y = row * v.LineHeight() + v.LineHeight() / 2;
      EXPECT_EQ(shown.pixel(x, y), shown.pixel(x + v.CharWidth() / 2 + 1, y)) << "row " << row;
    }
    ui::clickTag(f, 1);
  });
  ShowTextFile(dir / "DRUCK1.TMP");
  EXPECT_EQ(script.pending(), 0u);
}

TEST(TextBrowser, LongLinesTakeTheOemFontUnlessSwitchedOff) {
  TempDir dir;
  // 120 characters lie above the 99 that a screen 800 wide takes, so the font switches unless
  // noFontSwitch forbids it.
  WriteFileBytes(dir / "q.war", std::string(120, '\xC4') + "\r\n");
  plat::Application::instance().setScreenOverride(plat::ScreenInfo{.width = 800, .height = 600});
  for (bool noSwitch : {false, true}) {
    textBrowState().noFontSwitch = noSwitch;
    ModalScript script;
    script.onForm("TTEXTBROW", [&](plat::Form& f) {
      auto& b = dynamic_cast<TTEXTBROW&>(f);
      EXPECT_EQ(b.Viewer->Cp437Font, !noSwitch);
      const plat::WindowFrame frame = plat::WindowManagerFrame();
      EXPECT_EQ(frame.left + f.width() + frame.right, 800) << "as wide as the screen, its frame included";
      if (!noSwitch) {
        // With the code page 437 font the bytes need no conversion, so 0xC4 has to stay 0xC4.
        EXPECT_EQ(b.Viewer->LineText(0)[0], '\xC4');  // shown as it is
      }
      ui::clickTag(f, 1);
    });
    ShowTextFile(dir / "q.war");
  }
  // The switch and the screen override are global and would otherwise carry over into later tests
  // in the same process.
  textBrowState().noFontSwitch = false;
  plat::Application::instance().setScreenOverride(std::nullopt);
}

}  // namespace
}  // namespace output
