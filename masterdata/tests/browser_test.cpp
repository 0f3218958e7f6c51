/*
 * Drives a scrolling list over an ISAM index, or over plain ordinals, by key codes and checks
 * page, cursor, search and result. The fixture creates the key file, Fill adds keys K01 upwards,
 * Open shows five rows, and Press returns true when the key ends the list. Ranges, hooks, marks
 * and results pass through browserGlobals(), so ranges and the resume flag have to be set before
 * Open, and results are read after the closing key.
 */
#include "masterdata/browser.h"

#include <gtest/gtest.h>

#include "foundation/daynumber.h"
#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "masterdata/tests/keylistfile.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/testsupport/harness.h"
#include "platform/io/testsupport/tempdir.h"

namespace masterdata {
namespace {

using foundation::IsamFileBlock;
using foundation::IsamRef;

class BrowserTest : public testing::MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    testing::CreateKeyList(fb_, Path("liste"));
    ASSERT_TRUE(foundation::IsamOK());
  }
  void TearDown() override {
    // Closed before the base class tears down the surroundings that the file was created in.
    foundation::IsamCloseFile(fb_);
    MasterFileTest::TearDown();
  }
  void Fill(int n) { testing::FillKeyList(fb_, n); }
  // Opens the list over rows 1..5.
  BrowserList& Open(int listNumber = 0, bool ranged = false) {
    list_.SetRows(1, 5);
    list_.OpenList(
        [](int index, const std::vector<BrowserEntry>& page) { return "Zeile " + page[index - 1].key; }, fb_,
        listNumber, ranged, 1);
    return list_;
  }
  std::vector<std::string> PageKeys() const {
    std::vector<std::string> keys;
    for (const auto& e : list_.page()) keys.push_back(e.key);
    return keys;
  }
  // Needs a page with entries; the cursor counts from 1.
  std::string CursorKey() const { return list_.page()[list_.cursor() - 1].key; }
  bool Press(output::CrtKeyCode code) { return list_.HandleCommand(true, code); }
  void Type(const std::string& text) {
    // Without the cast, a character above 0x7F would turn negative where char is signed and reach
    // the list as a different code.
    for (char c : text) Press(static_cast<uint8_t>(c));
  }

  IsamFileBlock* fb_ = nullptr;
  output::TCrt crt_;
  // Declared after crt_, which it refers to, so it is built later and destroyed earlier.
  BrowserList list_{crt_};
};

std::vector<std::string> KeyRange(int from, int to) {
  std::vector<std::string> keys;
  for (int i = from; i <= to; ++i) keys.push_back(testing::KeyListKey(i));
  return keys;
}

TEST(BrowserKeys, KeysTranslateToCommands) {
  // Special keys have their value in the high byte and a zero low byte; characters are their own
  // code. Letters, 0x84 and backspace share command 11, the search. Keys without a function give
  // 0.
  const std::vector<std::pair<output::CrtKeyCode, int>> table = {
      {0x4800, 1},  {0x5000, 2},  {0x4B00, 3},  {0x4D00, 4},  {0x4700, 5},  {0x4F00, 6},
      {0x4900, 7},  {0x5100, 8},  {13, 9},      {27, 10},     {'a', 11},    {0x84, 11},
      {8, 11},      {0x4200, 12}, {0xEF00, 13}, {0x5200, 15}, {0x3B00, 21}, {0x3C00, 22},
      {0x4100, 27}, {0x4300, 29}, {0xEE00, 10}, {0x4400, 0},  {0x5300, 0},  {9, 0},
  };
  for (const auto& [code, command] : table) EXPECT_EQ(BrowserCommandOfKey(code), command) << std::hex << code;
}

TEST_F(BrowserTest, MovesThroughFortyKeysOnAFiveRowPage) {
  Fill(40);
  Open();
  EXPECT_EQ(PageKeys(), KeyRange(1, 5));
  EXPECT_EQ(list_.scrollMax(), 40);
  Press(0x4800);  // up at the first entry: nothing
  EXPECT_EQ(list_.cursor(), 1);
  // Four presses take the cursor to the fifth row, and the fifth shifts the page by one entry.
  for (int i = 0; i < 5; ++i) Press(0x5000);
  EXPECT_EQ(PageKeys(), KeyRange(2, 6));
  EXPECT_EQ(CursorKey(), "K06");
  EXPECT_EQ(list_.position(), 6);
  // Five steps down from K06, each shifting the page since the cursor is already at the bottom.
  Press(0x5100);
  EXPECT_EQ(PageKeys(), KeyRange(7, 11));
  EXPECT_EQ(list_.position(), 11);
  Press(0x4F00);
  EXPECT_EQ(PageKeys(), KeyRange(36, 40));
  EXPECT_EQ(CursorKey(), "K40");
  EXPECT_EQ(list_.position(), 40);
  Press(0x5000);  // down at the last entry: nothing
  EXPECT_EQ(CursorKey(), "K40");
  Press(0x4900);  // five steps: four within the page, one shift
  EXPECT_EQ(PageKeys(), KeyRange(35, 39));
  EXPECT_EQ(list_.cursor(), 1);
  Press(0x4700);
  EXPECT_EQ(PageKeys(), KeyRange(1, 5));
  EXPECT_EQ(list_.position(), 1);
  // The thumb dragged to 30.
  list_.SetScrollTarget(30);
  // False says that the second argument is a command and not a key code; the target has to be set
  // beforehand.
  list_.HandleCommand(false, kBrowserJump);
  EXPECT_EQ(CursorKey(), "K30");
  EXPECT_EQ(list_.scrollPosition(), 30);
  list_.SetScrollTarget(3);
  list_.HandleCommand(false, kBrowserJump);
  EXPECT_EQ(CursorKey(), "K03");
  // What is painted: the cursor line highlighted.
  EXPECT_EQ(crt_.Line(1).text.substr(0, 9), "Zeile K03");
  EXPECT_TRUE(crt_.Line(1).runs.front().marked());
  EXPECT_FALSE(crt_.Line(2).runs.front().marked());
}

// A key out of order in the second leaf: paging down stops there with the
// damaged-index error instead of ending the list short without a word.
TEST_F(BrowserTest, PagingIntoADamagedIndexStopsWithTheError) {
  Fill(100);
  // Closed while its bytes are changed, so that the reopened file is read with the damage in it.
  foundation::IsamCloseFile(fb_);
  const std::string ix = Path("liste") + ".IX";
  std::string bytes = plat::testkit::ReadFileBytes(ix);
  // A page is 62 items of 27 bytes plus 6, which makes 1680. The offset below is 3360 + 6 + 135 +
  // 9 = 3510, the first key character of item 5, counted from 0. 'A' sorts below 'K', which breaks
  // the ascending order.
  constexpr int kPage = (18 + 9) * 62 + 6, kItem = 18 + 9;
  bytes[2 * kPage + 6 + 5 * kItem + 9] = 'A';  // "K..." becomes "A..."
  plat::testkit::WriteFileBytes(ix, bytes);
  foundation::IsamOpenFile(fb_, Path("liste"));
  ASSERT_TRUE(foundation::IsamOK());
  // Outside the EXPECT_THROW, because the first page is still sound; the error has to come from
  // paging. 30 pages of five are more than the 100 keys.
  Open();
  EXPECT_THROW(
      {
        for (int i = 0; i < 30; ++i) Press(0x5100);
      },
      foundation::EIsam);
  EXPECT_EQ(foundation::IsamError(), foundation::kIsamDamaged);
}

TEST_F(BrowserTest, RangesBoundFirstLastAndSearchWraps) {
  Fill(40);
  // Both bounds work as prefixes: K1 to K1 covers K10 to K19.
  browserGlobals().startKey = "K1";
  browserGlobals().endKey = "K1";
  Open(0, true);
  EXPECT_EQ(PageKeys(), KeyRange(10, 14));
  Press(0x4F00);
  EXPECT_EQ(PageKeys(), KeyRange(15, 19));
  Type("K18");
  // After K19 the page goes on with K10, the start of the range, and does not run into K20.
  EXPECT_EQ(PageKeys(), (std::vector<std::string>{"K18", "K19", "K10", "K11", "K12"}));
  EXPECT_EQ(list_.searchText(), "K18");
  Press(8);  // backspace: "K1"
  EXPECT_EQ(PageKeys(), KeyRange(10, 14));
}

TEST_F(BrowserTest, TheNineteenthSearchCharacterClearsTheSearch) {
  Fill(40);
  Open();
  Type("K3");
  EXPECT_EQ(CursorKey(), "K30");
  EXPECT_EQ(PageKeys(), KeyRange(30, 34));
  // '9' sorts below 'A', so K39 is less than "K3A" and the next key upwards is K40. Two and
  // sixteen characters fill the search text to its 18.
  Type(std::string(16, 'A'));  // "K3AAA..." still finds K40
  EXPECT_EQ(list_.searchText().size(), 18u);
  EXPECT_EQ(CursorKey(), "K40");
  // The character that no longer fits is dropped together with the text before it.
  Type("A");
  EXPECT_EQ(list_.searchText(), "");
  Type("Z");  // nothing at or above: cleared
  EXPECT_EQ(list_.searchText(), "");
  EXPECT_EQ(CursorKey(), "K40");
}

TEST_F(BrowserTest, DateSearchCompletesFromToday) {
  const std::string today = foundation::TodayAsText("dd.mm.yy");
  // Typed digits replace the front of today's date, here the day, while month and year stay. Day
  // 12 exists in every month, so the test does not depend on when it runs.
  EXPECT_EQ(DateSearchKey("12"),
            foundation::WordToChars(foundation::MaskStrToDate("dd.mm.yy", "12" + today.substr(2))));
  // Commas count as dots, and a complete date takes nothing from today.
  EXPECT_EQ(DateSearchKey("01,02,99"),
            foundation::WordToChars(foundation::MaskStrToDate("dd.mm.yy", "01.02.99")));
}

TEST_F(BrowserTest, EnterChoosesOrMarksByListNumber) {
  Fill(30);
  Open(0);
  Press(0x5000);
  EXPECT_TRUE(Press(13));
  // The result code is the command number of the key, 9 for Enter.
  EXPECT_EQ(browserGlobals().resultCode, 9);
  EXPECT_EQ(browserGlobals().resultKey, "K02");
  // The first key of the page and the cursor's row are kept as the place to resume at.
  EXPECT_EQ(browserGlobals().savedKey, "K01");
  EXPECT_EQ(browserGlobals().savedRow, 2);

  Open(1);
  // In list 1 Enter marks the entry, moves down and leaves the list open. The last press marks
  // nothing but still moves the cursor, from K21 to K22.
  for (int i = 0; i < 21; ++i) EXPECT_FALSE(Press(13));
  const auto& marks = browserGlobals().markLists[1];
  EXPECT_EQ(marks.count, 20);  // the 21st is ignored
  EXPECT_EQ(marks.slots[19].key, "K20");
  EXPECT_EQ(CursorKey(), "K22");
  Press(0x4800);
  Press(0x4800);
  Press(13);  // K20 again: unmarked
  EXPECT_EQ(marks.count, 19);
  // Slot 0 is still K01, and the records were added one after another, so 19 further on is K20.
  EXPECT_FALSE(IsMarked(1, marks.slots[0].ref + 19));
  EXPECT_TRUE(Press(0x3C00));  // F2
  EXPECT_EQ(browserGlobals().resultCode, 22);
  // Leaving with F2 chooses no single entry, so there is no reference to return.
  EXPECT_EQ(browserGlobals().resultRef, -1);
}

TEST_F(BrowserTest, HooksKeepTheListOpenAndResumeReturnsToThePlace) {
  Fill(30);
  std::vector<std::string> chosen;
  // With a hook set, Enter calls it and moves on to the next entry instead of closing the list.
  browserGlobals().chooseHook = [&chosen] { chosen.push_back(browserGlobals().resultKey); };
  Open(0);
  EXPECT_FALSE(Press(13));
  EXPECT_FALSE(Press(13));
  EXPECT_EQ(chosen, (std::vector<std::string>{"K01", "K02"}));
  // Enter would close the list again from here, and the hook no longer refers to the local vector.
  browserGlobals().chooseHook = nullptr;
  Press(0x5100);
  EXPECT_TRUE(Press(27));
  EXPECT_EQ(browserGlobals().resultCode, 10);
  const std::string first = browserGlobals().savedKey;
  const int row = browserGlobals().savedRow;
  browserGlobals().resumePosition = true;
  const std::string cursorBefore = CursorKey();
  // With the resume flag set, opening goes back to the saved first key and row instead of the top.
  Open(0);
  EXPECT_EQ(list_.page().front().key, first);
  EXPECT_EQ(list_.cursor(), row);
  EXPECT_EQ(CursorKey(), cursorBefore);
}

TEST_F(BrowserTest, AnEmptyListEndsAtTheFirstKey) {
  Open();
  // Without entries even a cursor key ends the list, with code 10 as for Escape.
  EXPECT_TRUE(Press(0x5000));
  EXPECT_EQ(browserGlobals().resultCode, 10);
  EXPECT_EQ(browserGlobals().resultKey, "");
  EXPECT_EQ(browserGlobals().resultRef, -1);
}

TEST_F(BrowserTest, HelpAndLongTextNeverClose) {
  Fill(10);
  int opened = 0, closed = 0;
  std::vector<std::string> shown;
  // Counters stand in for the real window, so opening and closing can be checked without one.
  masterSeams().openLongTextWindow = [&] { ++opened; };
  masterSeams().closeLongTextWindow = [&] { ++closed; };
  masterSeams().showLongTextLines = [&](const std::vector<ShortStr>& lines) { shown = lines; };
  browserGlobals().longTextAvailable = true;
  browserGlobals().longTextHook = [](std::vector<ShortStr>& lines, IsamRef, const BrowserEntry& e) {
    lines[0] = "Text " + e.key;
  };
  Open();
  EXPECT_FALSE(Press(0x4300));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"Text K01"}));
  // While the window is open, moving the cursor calls the hook again for the new entry.
  Press(0x5000);
  EXPECT_EQ(shown, (std::vector<std::string>{"Text K02"}));
  // The same key that opened the window closes it.
  EXPECT_FALSE(Press(0x4300));
  EXPECT_EQ(closed, 1);
  plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
  EXPECT_FALSE(Press(0x3B00));
  EXPECT_EQ(browserGlobals().resultCode, 0);
}

TEST_F(BrowserTest, HorizontalScrollStopsAtZeroOnly) {
  Fill(3);
  Open();
  Press(0x4B00);
  EXPECT_EQ(list_.horizontalOffset(), 0);
  for (int i = 0; i < 30; ++i) Press(0x4D00);
  // 30 presses of 10 each; there is no stop on the right.
  EXPECT_EQ(list_.horizontalOffset(), 300);
}

TEST_F(BrowserTest, ArrayModePagesThroughOrdinals) {
  list_.SetRows(1, 5);
  // No file is involved: an entry carries its ordinal, 1 to 12, in ref, and the painter uses that
  // instead of a key.
  list_.OpenArray(
      [](int index, const std::vector<BrowserEntry>& page) {
        return "Nr " + std::to_string(page[index - 1].ref);
      },
      12, 0);
  // The entries on the page, not the 12 of the array.
  EXPECT_EQ(list_.count(), 5);
  // Four presses reach the bottom row and two shift the page, so it starts at 3.
  for (int i = 0; i < 6; ++i) Press(0x5000);
  EXPECT_EQ(list_.page().front().ref, 3);
  EXPECT_EQ(list_.cursor(), 5);
  Press(0x4F00);
  EXPECT_EQ(list_.page().front().ref, 8);
  EXPECT_EQ(list_.position(), 12);
  Press(0x4700);
  EXPECT_EQ(list_.page().back().ref, 5);
  Press(0x5000);
  EXPECT_TRUE(Press(13));
  // The chosen ordinal comes back in arrayResult; the cursor went from 1 to 2 after Home.
  EXPECT_EQ(browserGlobals().arrayResult, 2);
  EXPECT_EQ(crt_.Line(2).text.substr(0, 4), "Nr 2");
}

}  // namespace
}  // namespace masterdata
