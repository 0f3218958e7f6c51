#include <gtest/gtest.h>

#include <random>

#include "documents/tests/editor_fixture.h"

namespace documents::testing {
namespace {

// Enter, Down and Tab on the last lines of a full document: each key returns,
// moves as far as the document goes and never carries the cursor upwards.
class DocumentEndTest : public EditorTest {
 protected:
  static constexpr int kCapacity = 200;
  static constexpr uint16_t kEnter = 13, kTab = 9;

  // The cursor on a line near the end, shown in the last row as the editor
  // leaves it after walking down there.
  static void PlaceAtEnd(int line, int column) {
    auto& ed = editor();
    ed.CursorLine = line;
    ed.CursorRow = ed.ScreenRows;
    ed.CursorColumn = column;
    ShowLinesFrom(line - ed.ScreenRows + 1, false);
  }
  static void ExpectScreenHoldsTheCursor() {
    const auto& ed = editor();
    EXPECT_GE(ed.CursorLine, 1);
    EXPECT_LE(ed.CursorLine, kCapacity);
    EXPECT_GE(ed.CursorRow, 1);
    EXPECT_LE(ed.CursorRow, ed.ScreenRows);
    EXPECT_GE(ed.CursorLine - ed.CursorRow + 1, 1) << "the top row shows a line of the document";
  }
};

TEST_F(DocumentEndTest, EnterDownAndTabOnTheLastLinesMoveDownAndStop) {
  const struct {
    const char* name;
    int type;
  } fillings[] = {
      {"free", kFreeLine}, {"text", kTextLine}, {"position", kShortPosition}, {"title", kTitleHead}};
  for (const auto& filling : fillings) {
    for (int line = kCapacity - 25; line <= kCapacity; ++line) {
      // The filled lines are 175 to 200, so the position numbers run from 175 - 200 + 26 = 1 up to
      // 26.
      if (filling.type == kShortPosition) {
        SetPosition(line, std::to_string(line - kCapacity + 26), 1, "Kabel", 10);
      } else {
        SetLine(line, filling.type, filling.type == kFreeLine ? "" : "Zeile");
      }
    }
    for (const uint16_t key : {Ext(kDown), kEnter, kTab}) {
      for (int start = kCapacity - 2; start <= kCapacity; ++start) {
        SCOPED_TRACE(::testing::Message() << filling.name << " lines, key " << key << " from line " << start);
        PlaceAtEnd(start, 16);
        Key(key);
        ExpectScreenHoldsTheCursor();
        EXPECT_GE(editor().CursorLine, start) << "no key here moves the cursor up";
        if (key == Ext(kDown)) {
          EXPECT_EQ(editor().CursorLine, std::min(start + 1, kCapacity));
        }
        if (key == kEnter && start < kCapacity) {
          EXPECT_GT(editor().CursorLine, start);
        }
        // The line under the cursor is the line the next key edits.
        EXPECT_EQ(lineStore().CurrentLine, LineText(editor().CursorLine));
      }
    }
  }
}

TEST_F(DocumentEndTest, RandomDocumentsNeverTrapTheCursor) {
  // The fixed seed gives the same documents and keys on each run, so a failure can be repeated
  // from the numbers in the trace.
  std::mt19937 random(27);
  const int types[] = {kFreeLine,  kTextLine, kTextLine, kShortPosition,
                       kTitleHead, kTitleSum, kRuleLine, kSumLine};
  const uint16_t keys[] = {kEnter, kEnter, kTab, Ext(kDown), Ext(kDown), Ext(kRight), Ext(kUp), Ext(79)};
  for (int document = 0; document < 60; ++document) {
    ClearAllLines();
    int position = 0;
    for (int line = kCapacity - 40; line <= kCapacity; ++line) {
      const int type = types[random() % std::size(types)];
      // Once 40 positions are placed, a further draw of that type leaves the line free, as a drawn
      // kFreeLine does.
      if (type == kShortPosition && position < 40) {
        SetPosition(line, std::to_string(++position), 1, "Rohr", 5);
      } else if (type != kFreeLine && type != kShortPosition) {
        SetLine(line, type, "Text");
      }
    }
    PlaceAtEnd(kCapacity - static_cast<int>(random() % 30), 16);
    for (int step = 0; step < 80; ++step) {
      const uint16_t key = keys[random() % std::size(keys)];
      const int before = editor().CursorLine;
      SCOPED_TRACE(::testing::Message()
                   << "document " << document << ", key " << key << " on line " << before);
      Key(key);
      ExpectScreenHoldsTheCursor();
      // Up, Right and scan code 79 have no expected direction here, so they are held to the screen
      // bounds alone. The ASSERT ends the test at the first wrong step, since later steps build on
      // it.
      if (key == Ext(kDown)) {
        ASSERT_EQ(editor().CursorLine, std::min(before + 1, kCapacity));
      }
      if (key == kEnter || key == kTab) {
        ASSERT_GE(editor().CursorLine, before);
      }
    }
  }
}

}  // namespace
}  // namespace documents::testing
