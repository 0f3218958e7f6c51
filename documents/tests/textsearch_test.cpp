/*
 * Checks the text search from the matching inside one line up to the dialog, the notices and the
 * mark on the screen. The search term and its options live in one shared settings object, which
 * the search and the dialog both use. RunSearch(false) starts at the top of the document whatever
 * the cursor line is, while RunSearch(true) and command 45 go on from the cursor. A hit moves the
 * cursor to its line; a miss leaves it where it was.
 */
#include "documents/textsearch.h"

#include <gtest/gtest.h>

#include <chrono>

#include "documents/doccommands.h"
#include "documents/tests/editor_fixture.h"

namespace documents::testing {
namespace {

class TextSearchTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ResetSearchSettings();
    RegisterDocumentCommandOperations();
  }
  // The settings outlive a test, so they are reset here as well as in SetUp; otherwise a term or
  // direction would carry over into other tests.
  void TearDown() override {
    ResetSearchSettings();
    EditorTest::TearDown();
  }
  // Leaves the direction and the last hit line alone, so a test that wants to search backward sets
  // forward itself.
  static void Search(const ShortStr& term, bool wholeWords = false, bool caseSensitive = false) {
    auto& s = searchSettings();
    s.term = term;
    s.wholeWords = wholeWords;
    s.caseSensitive = caseSensitive;
  }
};

TEST_F(TextSearchTest, AgainContinuesAfterTheCursorAndBackwardSkipsTheCursorLine) {
  SetLine(5, kTextLine, "                Kabel NYM");
  SetLine(9, kTextLine, "                Kabel rot");
  SetLine(12, kTextLine, "                Kabel blau");
  PlaceCursor(9, 16);
  Search("kabel");
  EXPECT_TRUE(RunSearch(false));  // from the start
  EXPECT_EQ(editor().CursorLine, 5);
  EXPECT_EQ(editor().CursorColumn, 16);
  EXPECT_EQ(searchSettings().lastHitLine, 5);
  RunCommandOperation(45);
  EXPECT_EQ(editor().CursorLine, 9);
  RunCommandOperation(45);
  EXPECT_EQ(editor().CursorLine, 12);

  searchSettings().forward = false;
  // Two hits in the cursor's own line show that a backward search goes on in the lines above and
  // does not stop at an earlier hit in the same line.
  SetLine(12, kTextLine, "Kabel Kabel");
  RunCommandOperation(45);
  EXPECT_EQ(editor().CursorLine, 9);
  PlaceCursor(5, 16);
  EXPECT_FALSE(RunSearch(true));
  EXPECT_EQ(editor().CursorLine, 5);
}

TEST_F(TextSearchTest, WholeWordsCaseAndUmlauts) {
  // The expected column counts from 0, unlike screen columns: in "Armatur (Bad) verchromt" the B
  // has offset 9, and the bracket before it counts as a word boundary.
  struct Case {
    const char* line;
    const char* term;
    bool wholeWords, caseSensitive;
    int column;  // -1: no hit
  } cases[] = {
      {"Armatur (Bad) verchromt", "Bad", true, false, 9},
      {"Badewanne 170 cm", "Bad", true, false, -1},
      {"Badewanne 170 cm", "Bad", false, false, 0},
      {"Bad", "bad", true, false, 0},
      {"Badewanne und Bad", "Bad", true, false, -1},  // only the first occurrence counts
      {"Kabel", "kabel", false, true, -1},
      {"\x8E"
       "nderung der T\x81r",
       "\x84nderung", false, false, 0},
      {"T\x9A"
       "R",
       "t\x81r", false, false, 0},
      {"Einbau: Sp\x81le", "sp\x81le", true, false, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    SearchSettings s;
    s.term = c.term;
    s.wholeWords = c.wholeWords;
    s.caseSensitive = c.caseSensitive;
    // An empty result is mapped to -1 because 0 is a valid hit at the start of the line.
    const auto hit = FindInLine(PadLine(c.line), s);
    EXPECT_EQ(hit ? *hit : -1, c.column);
  }
  SearchSettings s;
  // The term fills columns 41 to 80, so the end of the line has to count as a word boundary too.
  s.term = ShortStr(40, 'x');
  s.wholeWords = true;
  EXPECT_EQ(FindInLine(ShortStr(40, ' ') + ShortStr(40, 'x'), s), 40);
}

TEST_F(TextSearchTest, TheNoticesAreTheSystemsOwn) {
  RunCommandOperation(45);
  Search("\x99lwanne");
  SetLine(3, kTextLine, "Wanne");
  PlaceCursor(3, 16);
  RunSearch(false);
  // A search without a hit must not move the cursor.
  EXPECT_EQ(editor().CursorLine, 3);
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0], "Bitte zuerst Suchbegriff eingeben!");
  EXPECT_EQ(Boxes()[1], "Suchbegriff \"\xC3\x96lwanne\" nicht gefunden!");
}

TEST_F(TextSearchTest, TheDialogTakesTheSettingsOverOnlyOnOk) {
  SetLine(40, kTextLine, "                Sp\x81lbecken");
  SetLine(60, kTextLine, "                Sp\x81le");
  PlaceCursor(50, 16);
  {
    plat::ModalScript script;
    script.onForm("TFTextsuche", [](plat::Form& f) {
      plat::ui::typeInto(f, 101, "SP\xDCLE");
      plat::ui::clickTag(f, 103);
      plat::ui::clickTag(f, 2);
    });
    RunCommandOperation(44);
  }
  EXPECT_EQ(searchSettings().term, "");
  EXPECT_FALSE(searchSettings().wholeWords);
  {
    plat::ModalScript script;
    script.onForm("TFTextsuche", [](plat::Form& f) {
      plat::ui::typeInto(f, 101, "SP\xDC");
      plat::ui::clickTag(f, 1);
    });
    RunCommandOperation(44);
  }
  EXPECT_EQ(searchSettings().term, "SP\x9A");
  EXPECT_EQ(editor().CursorLine, 40);
  EXPECT_EQ(editor().CursorColumn, 16);
}

TEST_F(TextSearchTest, TheHitIsMarkedOnTheScreenUntilTheNextSearch) {
  output::TCrt crt;
  crt.SetLineCount(25);
  SetDocumentScreen(&crt);
  auto marked = [&crt](int row, int column) {
    for (const auto& run : crt.Line(row).runs)
      if (column >= run.start && column <= run.end()) return run.marked();
    return false;
  };
  SetLine(5, kTextLine, "                Kabel rot");
  SetLine(9, kTextLine, "                Kabel blau");
  PlaceCursor(1, 16);
  Search("KABEL");
  RunSearch(false);
  EXPECT_TRUE(marked(5, 17));
  EXPECT_TRUE(marked(5, 21));
  // After 16 blanks the five letters of the hit fill columns 17 to 21, so 16 and 22 check that the
  // mark does not spill over.
  EXPECT_FALSE(marked(5, 16));
  EXPECT_FALSE(marked(5, 22));
  RunCommandOperation(45);
  EXPECT_FALSE(marked(5, 17));
  EXPECT_TRUE(marked(9, 17));
  // The screen is a local object, so it must be detached before the test ends and the pointer goes
  // stale.
  SetDocumentScreen(nullptr);
}

TEST_F(TextSearchTest, AFullDocumentIsSearchedQuickly) {
  AllocateLineStore(30002, 100);
  for (int line = 1; line <= 30000; ++line) SetLine(line, kTextLine, "                Leitung verlegen");
  // The only hit is in the last filled line, which forces the search through all 30000 lines,
  // ignoring case and checking word boundaries.
  SetLine(30000, kTextLine, "                Verteiler setzen");
  PlaceCursor(1, 16);
  Search("VERTEILER", true);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(RunSearch(false));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(editor().CursorLine, 30000);
  EXPECT_LT(elapsed, std::chrono::milliseconds(500));
}

}  // namespace
}  // namespace documents::testing
