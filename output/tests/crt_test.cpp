// The character screen's model without a window: writes, conversions, runs,
// graphic objects, marks, fonts, heights, the cursor and the size, on the
// plain grid (a font of height -16 measures 8 × 16 per character).
#include "output/crt.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/io/testsupport/tempdir.h"

namespace output {
namespace {

using Runs = std::vector<CrtAttributeRun>;

// Records what the screen asks to repaint.
struct RecordingSurface : CrtSurface {
  // One pair per request, oldest first; the tests look at back() for the latest write.
  std::vector<std::pair<int, int>> invalidated;
  int all = 0;
  void InvalidateLines(int first, int last) override { invalidated.emplace_back(first, last); }
  void InvalidateAll() override { ++all; }
};

// Gives each test a screen of 25 lines with 8 × 16 cells. The surface is declared before the
// screen, so it is destroyed after the screen that was given a pointer to it.
class CrtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    crt.SetSurface(&surface);
    // Kept in a named font because SetBaseFont can write the font from Font.dat back into its
    // argument.
    base = plat::Font("FIXEDSYS", -16);
    crt.SetBaseFont(base);
    crt.SetLineCount(25);
    // Drops the requests caused by the set-up itself.
    surface.invalidated.clear();
  }
  // Text of columns a..b of a line.
  std::string Columns(int line, int a, int b) { return crt.Line(line).text.substr(a - 1, b - a + 1); }

  plat::testkit::TempDir dir;
  plat::testkit::ScopedCurrentDirectory cwd{dir.path()};  // no Font.dat here
  RecordingSurface surface;
  plat::Font base;
  TCrt crt;
};

}  // namespace

// Stands in namespace output, outside the unnamed one, so that GoogleTest finds it through the
// argument's type. The int casts keep the byte fields from being printed as characters.
void PrintTo(const CrtAttributeRun& r, std::ostream* os) {
  *os << "{" << int(r.start) << "," << int(r.length) << ",attr " << int(r.attribute) << ",w " << r.pixelWidth
      << (r.graphic ? ",graphic" : "") << "}";
}

namespace {

// Builds an expected run. Without a width it assumes cells of 8 pixels, so Span(5, 4, 1) covers
// columns 5 to 8 in font 1 and is 32 pixels wide.
CrtAttributeRun Span(int start, int length, int attribute = 0, int graphic = 0, int width = -1) {
  return CrtAttributeRun{
      static_cast<uint8_t>(start), static_cast<uint8_t>(length), static_cast<uint8_t>(attribute),
      static_cast<uint16_t>(width < 0 ? length * 8 : width), static_cast<uint8_t>(graphic)};
}

TEST_F(CrtTest, ANewScreenHoldsBlankLinesWithOneDefaultRun) {
  TCrt fresh;
  // The first line, one in the middle and the last one. A line stores 200 characters although its
  // run covers 80, and the run has width 0 until a font has been measured.
  for (int line : {1, 100, 175}) {
    EXPECT_EQ(fresh.Line(line).text, std::string(200, ' '));
    EXPECT_EQ(fresh.Line(line).runs, (Runs{Span(1, 80, 0, 0, 0)}));
    EXPECT_EQ(fresh.Line(line).height, 1);
  }
  EXPECT_EQ(fresh.VisibleLines(), 0);
  EXPECT_FALSE(fresh.CursorVisible());
}

TEST_F(CrtTest, SetBaseFontMeasuresTheCellAndMakesBoldAndUnderlinedForms) {
  EXPECT_EQ(crt.CharWidth(), 8);
  EXPECT_EQ(crt.CharHeight(), 16);
  EXPECT_EQ(crt.HighestFont, 2);
  EXPECT_EQ(crt.Fonts[0].color(), plat::clWindowText);
  EXPECT_EQ(crt.Fonts[1].style(), plat::fsBold);
  EXPECT_EQ(crt.Fonts[2].style(), plat::fsUnderline);
  EXPECT_TRUE(crt.FixedFontMode());
  // 25 lines of a 16 × 8 cell: 79 columns wide.
  EXPECT_EQ(crt.SetLineCount(25), (CrtSize{632, 400}));
  EXPECT_EQ(crt.SetPixelHeight(410), (CrtSize{632, 400}));
  EXPECT_EQ(crt.Line(3).runs.front().pixelWidth, 640);
}

TEST_F(CrtTest, WritesAreCutToTheScreenWidth) {
  struct Case {
    const char* what;
    std::string text;
    int column;
    int firstColumn, lastColumn;
    std::string expected;
  };
  // In the fourth case the text starts at column 75, so columns 75 to 80 take 012345 and the other
  // four characters are lost. The two blanks in front are columns 73 and 74.
  const Case cases[] = {
      {"ABC at column 5", "ABC", 5, 1, 10, "    ABC   "},
      {"column 81 writes nothing", "XYZ", 81, 76, 80, "     "},
      {"column 0 writes nothing", "XYZ", 0, 1, 5, "     "},
      {"a text passing column 80 is shortened", "0123456789", 75, 73, 80, "  012345"},
      {"an empty text writes nothing", "", 1, 1, 3, "   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    crt.ClearScreen();
    crt.WriteAt(c.text, 1, c.column);
    EXPECT_EQ(Columns(1, c.firstColumn, c.lastColumn), c.expected);
    EXPECT_EQ(crt.Line(1).text.size(), 200u);
    EXPECT_EQ(crt.Line(1).runs.size(), 1u);
  }
}

TEST_F(CrtTest, TextsAreConvertedForDisplay) {
  struct Case {
    bool showControl;
    std::string oem;
    std::string shown;
  };
  // The second text is split into two literals because the b would otherwise count as a hex digit
  // of \xE7.
  const Case cases[] = {
      {false, "\x84\x94\x81\xE1", "\xE4\xF6\xFC\xDF"},  // äöüß
      {false,
       "a\xE7"
       "b",
       "a b"},                   // the hidden mark is a blank
      {true, "\x01\x0D", "AM"},  // control characters as letters
      {true, "\xE7", "\x99"},
  };
  for (const Case& c : cases) {
    crt.ShowControlChars = c.showControl;
    crt.WriteAt(c.oem, 2, 1);
    // Compares only as many columns as the case wrote, since longer texts of earlier cases may
    // remain to the right.
    EXPECT_EQ(Columns(2, 1, static_cast<int>(c.shown.size())), c.shown) << c.oem;
  }
}

TEST_F(CrtTest, GraphicObjectsBecomeGraphicRunsAndKeepTheirBytes) {
  // Nine bytes: the opening 255, a number, a row, five blanks and the closing 254. After the six
  // characters of \"Summe \" they fill columns 7 to 15, which leaves 65 columns for the last run.
  const std::string rule = "\xFF\xFC\x01" + std::string(5, ' ') + "\xFE";
  crt.WriteAt("Summe " + rule + " x", 3, 1);
  // The width of the graphic run is taken from the result itself, so this comparison does not test
  // it.
  EXPECT_EQ(crt.Line(3).runs,
            (Runs{Span(1, 6), Span(7, 9, 0, 1, crt.Line(3).runs[1].pixelWidth), Span(16, 65)}));
  EXPECT_EQ(Columns(3, 7, 15), rule);

  // Bytes between the markers are never converted; the 254 is kept.
  crt.WriteAt("\xFF\x84\x02  \xFE\x84", 4, 1);
  // The 0x84 between the markers stays as it was, while the one after the 254 is converted to
  // 0xE4.
  EXPECT_EQ(Columns(4, 1, 7), "\xFF\x84\x02  \xFE\xE4");
}

TEST_F(CrtTest, EveryGraphicPairOfAnAttributeWriteIsMarked) {
  // Each object is 8 bytes long. Written from column 3 with two blanks between them, they fill
  // columns 3 to 10 and 13 to 20, and the plain stretches before, between and after bring the line
  // to five runs.
  const std::string one = "\xFF\x01\x01    \xFE", two = "\xFF\x02\x01    \xFE";
  crt.WriteTextAttr(one + "  " + two, 5, 3, 1);
  const Runs& runs = crt.Line(5).runs;
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[1].start, 3);
  EXPECT_EQ(runs[1].graphic, 1);
  EXPECT_EQ(runs[1].length, 8);
  EXPECT_EQ(runs[2].graphic, 0);
  EXPECT_EQ(runs[3].start, 13);
  EXPECT_EQ(runs[3].graphic, 1);

  // Here the objects touch and have the same attribute, yet they must stay two runs. The attribute
  // string needs one byte per character, hence 16.
  crt.WriteColumnText(one + two, 6, std::string(16, '\x01'), 1);
  int graphicRuns = 0;
  for (const auto& r : crt.Line(6).runs) graphicRuns += r.graphic;
  EXPECT_EQ(graphicRuns, 2);
}

TEST_F(CrtTest, UnterminatedObjectsAndMarkersAtTheEdgeAreDefined) {
  crt.WriteAt("abc\xFF\x01\x01  ", 7, 1);  // no 254: no graphic run, bytes kept as they are
  EXPECT_EQ(crt.Line(7).runs.size(), 1u);
  EXPECT_EQ(Columns(7, 4, 6), "\xFF\x01\x01");
  // No column is left for a closing 254, so the byte becomes an ordinary run in font 1.
  crt.WriteTextAttr("\xFF", 8, 80, 1);  // a 255 in column 80
  EXPECT_EQ(Columns(8, 80, 80), "\xFF");
  EXPECT_EQ(crt.Line(8).runs.back(), Span(80, 1, 1));
  crt.WriteAt("\xFE\xFE\xFF\xFE", 9, 1);  // a lone 254 first, then an empty object
  // Columns 1 and 2 form the plain run 0, since a 254 without an opening 255 starts nothing.
  // Columns 3 and 4 are the object.
  EXPECT_EQ(crt.Line(9).runs[1].graphic, 1);
}

TEST_F(CrtTest, AttributeWritesSetRunsAndAnEightyColumnTextStartsAfresh) {
  // The new run cuts the blank line in three: columns 1 to 4, 5 to 8 and 9 to 80.
  crt.WriteTextAttr("fett", 10, 5, 1);
  EXPECT_EQ(crt.Line(10).runs, (Runs{Span(1, 4), Span(5, 4, 1), Span(9, 72)}));
  crt.WriteTextAttr("x", 10, 6, 99);  // above the highest font: font 0
  EXPECT_EQ(crt.Line(10).runs, (Runs{Span(1, 4), Span(5, 1, 1), Span(6, 1), Span(7, 2, 1), Span(9, 72)}));
  crt.WriteTextAttr(std::string(80, 'z'), 10, 1, 2);
  EXPECT_EQ(crt.Line(10).runs, (Runs{Span(1, 80, 2)}));

  // The length 4 is given because the string begins with a zero byte. The attribute 5 is above the
  // highest font, 2, and falls back to font 0; its run is still kept apart from the blank rest of
  // the line.
  crt.WriteColumnText("abcd", 11, std::string("\x00\x01\x01\x05", 4), 1);
  EXPECT_EQ(crt.Line(11).runs, (Runs{Span(1, 1), Span(2, 2, 1), Span(4, 1), Span(5, 76)}));
  crt.WriteColumnText("abc", 12, "\x01", 1);  // lengths differ: nothing
  EXPECT_EQ(Columns(12, 1, 3), "   ");
}

TEST_F(CrtTest, MarkingSetsBitSevenAndUnmarkingLeavesOneRun) {
  crt.WriteTextAttr("fett", 13, 5, 1);
  // The arguments are length, line and first column, so this marks columns 3 to 12. The mark is
  // added to the font number: font 1 becomes 0x81, and the run boundaries at columns 5 and 9
  // remain.
  crt.MarkRange(10, 13, 3, true);
  EXPECT_EQ(crt.Line(13).runs,
            (Runs{Span(1, 2), Span(3, 2, 0x80), Span(5, 4, 0x81), Span(9, 4, 0x80), Span(13, 68)}));
  crt.WriteAt(std::string(80, 'a'), 14, 1);
  crt.MarkRange(80, 14, 1, true);
  crt.MarkRange(80, 14, 1, false);
  EXPECT_EQ(crt.Line(14).runs, (Runs{Span(1, 80)}));
  // The lists pass attributes: 31 normal, anything else inverse.
  crt.MarkRangeAttribute(80, 14, 1, 112);
  EXPECT_TRUE(crt.Line(14).runs.front().marked());
  crt.MarkRangeAttribute(80, 14, 1, 31);
  EXPECT_FALSE(crt.Line(14).runs.front().marked());
}

TEST_F(CrtTest, MarkingStepsOverGraphicRuns) {
  // ab takes columns 1 and 2, the object 3 to 8, and cd 9 and 10. The literal is split because c
  // is a hex digit and would join \xFE.
  crt.WriteAt(
      "ab\xFF\xFC\x01  \xFE"
      "cd",
      15, 1);
  crt.MarkRange(7, 15, 4, true);  // starts inside the rule: begins after it
  const Runs& runs = crt.Line(15).runs;
  EXPECT_EQ(runs[1].graphic, 1);
  EXPECT_FALSE(runs[1].marked());
  EXPECT_EQ(runs[2], Span(9, 2, 0x80));
  EXPECT_EQ(runs[3], Span(11, 70));
  // Asks for columns 1 to 4; only 1 and 2 lie before the object.
  crt.MarkRange(4, 15, 1, true);  // ends inside the rule: ends before it
  EXPECT_EQ(crt.Line(15).runs[0], Span(1, 2, 0x80));
}

TEST_F(CrtTest, AddFontFindsEqualFontsAndStopsAtAFullTable) {
  plat::Font big("Arial", -32);
  // The base font and its two forms hold the indexes 0 to 2, so the first added font gets 3.
  const int index = crt.AddFont(big, false);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(crt.AddFont(big, false), 3);
  // The flag is part of the comparison: the same font with the other value takes an entry of its
  // own.
  EXPECT_EQ(crt.AddFont(big, true), 4);
  // A different height each time keeps these fonts from being found as equal, so every call fills
  // one more entry until the table is full.
  for (int i = crt.HighestFont + 1; i < kCrtFonts; ++i) crt.AddFont(plat::Font("Helvetica", -i), false);
  EXPECT_EQ(crt.HighestFont, 127);
  // A new font finds no room and gets index 0, the base font.
  EXPECT_EQ(crt.AddFont(plat::Font("Times", -20), false), 0);
  // A font already in the full table is still found.
  EXPECT_EQ(crt.AddFont(big, false), 3);

  crt.ResetScreen();
  EXPECT_EQ(crt.HighestFont, 2);
  EXPECT_EQ(crt.Fonts[3], plat::Font());
}

TEST_F(CrtTest, ATallFontMakesATallLineThatCoversTheLineAbove) {
  crt.WriteAt("gross", 10, 1);
  const int index = crt.WriteFontText(5, 10, 1, plat::Font("FIXEDSYS", -32));
  EXPECT_EQ(index, 3);
  EXPECT_EQ(crt.Line(10).height, 2);
  EXPECT_EQ(crt.Line(9).covered, 1);
  EXPECT_EQ(crt.Line(11).covered, 0);
  // Both lines are repainted together, then a write to the covered line
  // repaints the tall one below it as well.
  EXPECT_EQ(surface.invalidated.back(), (std::pair<int, int>{9, 10}));
  crt.WriteAt("x", 9, 1);
  EXPECT_EQ(surface.invalidated.back(), (std::pair<int, int>{9, 10}));
  // Back to the base font: one row again.
  crt.WriteTextAttr("gross", 10, 1, 0);
  EXPECT_EQ(crt.Line(10).height, 1);
  EXPECT_EQ(crt.Line(9).covered, 0);
  // An ordinary write repaints its line only.
  crt.WriteAt("y", 20, 1);
  EXPECT_EQ(surface.invalidated.back(), (std::pair<int, int>{20, 20}));
}

TEST_F(CrtTest, CursorPositionsOffTheScreenAreNotTaken) {
  crt.GotoXY(5, 10, true);
  EXPECT_EQ(crt.CursorLine(), 5);
  EXPECT_EQ(crt.CursorColumn(), 10);
  for (auto [line, column] : std::vector<std::pair<int, int>>{{26, 10}, {5, 81}, {0, 3}, {3, 0}}) {
    crt.GotoXY(line, column, true);
    EXPECT_EQ(crt.CursorLine(), 5);
    EXPECT_EQ(crt.CursorColumn(), 10);
  }
  crt.ClearScreen();
  EXPECT_EQ(crt.CursorLine(), 1);
  EXPECT_FALSE(crt.CursorVisible());
}

TEST_F(CrtTest, ScrollingMovesLinesAndClearsTheLinesThatComeFree) {
  for (int i = 1; i <= 25; ++i) crt.WriteAt(std::to_string(i), i, 1);
  crt.ScrollUp(1);
  EXPECT_EQ(Columns(1, 1, 2), "2 ");
  EXPECT_EQ(Columns(24, 1, 2), "25");
  EXPECT_EQ(Columns(25, 1, 2), "  ");
  crt.ScrollDown(2);
  EXPECT_EQ(Columns(1, 1, 2), "  ");
  EXPECT_EQ(Columns(3, 1, 2), "2 ");
  crt.ScrollUp(100);  // more than the screen: everything clears
  EXPECT_EQ(Columns(3, 1, 2), "  ");
}

TEST_F(CrtTest, BadSetUpIsDefined) {
  TCrt early;
  // Sizes before the base font: nothing to divide by.
  EXPECT_EQ(early.SetPixelHeight(400), (CrtSize{0, 0}));
  EXPECT_EQ(early.VisibleLines(), 1);
  // Writing before a font is set must also work; the line keeps the height of one row.
  early.WriteTextAttr("abc", 1, 1, 0);
  EXPECT_EQ(early.Line(1).height, 1);
  // A base font without a height.
  plat::Font zero("Courier New", 0);
  early.SetBaseFont(zero);
  // With a base height of 0 there is no cell to count rows by, so even a font of 40 pixels leaves
  // the line at one row.
  early.WriteFontText(3, 1, 1, plat::Font("Arial", -40));
  EXPECT_EQ(early.Line(1).height, 1);
  // Line counts outside 1..175.
  EXPECT_EQ(crt.SetLineCount(0).height, 16);
  // 500 is cut to the largest count, 175, which gives 2800 pixels; the 0 before it is raised to 1.
  EXPECT_EQ(crt.SetLineCount(500).height, 175 * 16);
  crt.WriteAt("x", 176, 1);
  crt.WriteAt("x", 0, 1);
}

// ---- Font.dat ----

std::string FontRecord(int16_t height, int16_t weight, bool italic, const std::string& face,
                       bool terminated = true) {
  // The record has 50 bytes: height at 0 and weight at 8, both low byte first, the italic flag at
  // 10 and the face name from 18 to the end. A height of -20 is stored as EC FF. The zero fill
  // ends any name shorter than 32 characters.
  std::string r(50, '\0');
  r[0] = static_cast<char>(height & 0xFF);
  r[1] = static_cast<char>(height >> 8);
  r[8] = static_cast<char>(weight & 0xFF);
  r[9] = static_cast<char>(weight >> 8);
  r[10] = italic ? 1 : 0;
  std::string name = face.substr(0, 32);
  r.replace(18, name.size(), name);
  // Overwrites the whole name field, so no zero byte is left to end the name.
  if (!terminated) std::fill(r.begin() + 18, r.end(), 'X');
  return r;
}

TEST_F(CrtTest, FontDatSetsTheBaseFontAndBadRecordsChangeNothing) {
  struct Case {
    const char* what;
    std::string bytes;
    bool applies;
  };
  const Case cases[] = {
      {"a valid record", FontRecord(-20, 700, true, "Courier New"), true},
      {"one byte short", FontRecord(-20, 700, true, "Courier New").substr(0, 49), false},
      {"one byte long", FontRecord(-20, 700, true, "Courier New") + "x", false},
      {"no NUL in the face name", FontRecord(-20, 700, true, "Courier New", false), false},
      {"a zero height", FontRecord(0, 700, true, "Courier New"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture has made dir the current directory, which is where SetBaseFont finds the file.
    // Each case replaces the file of the one before.
    plat::testkit::WriteFileBytes(dir / "Font.dat", c.bytes);
    // A fresh font and screen per case, because a valid record overwrites the font that is passed
    // in.
    plat::Font font("FIXEDSYS", -16);
    TCrt screen;
    screen.SetBaseFont(font);
    if (c.applies) {
      EXPECT_EQ(font.name(), "Courier New");
      EXPECT_EQ(font.height(), -20);
      // The weight 700 comes back as the bold style, beside the italic flag.
      EXPECT_EQ(font.style(), plat::fsBold | plat::fsItalic);
      EXPECT_EQ(screen.CharHeight(), 20);
    } else {
      EXPECT_EQ(font.name(), "FIXEDSYS");
      EXPECT_EQ(font.height(), -16);
      EXPECT_EQ(font.style(), 0);
    }
  }
}

}  // namespace
}  // namespace output
