/*
 * Drives the modal record list with simulated keys and clicks and checks what it leaves behind.
 * The fixture builds an indexed file, and Run shows it and hands the open form to the test's
 * steps, which must end the list because the modal call returns only then. Outcomes are read from
 * the global browserGlobals(): code 9 for a chosen line, 10 for Escape, 22 for the third button.
 * Later tests cover the long text and progress windows behind the master seams, picking from lines
 * in memory, and the mark lists, which need no form.
 */
#include "masterdata/browserform.h"

#include <gtest/gtest.h>

#include "foundation/isamretry.h"
#include "masterdata/masterseams.h"
#include "masterdata/tests/masterfixture.h"
#include "output/textforms.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

using foundation::IsamFileBlock;
using foundation::IsamRef;

// The list file lies under the base fixture's Path(), so it is created after the base SetUp and
// closed before the base TearDown.
class BrowserFormTest : public testing::MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    foundation::IsamKeyTable keys{};
    keys[0] = {18, 0};
    foundation::IsamCreateAndOpen(fb_, Path("liste"), 24, 1, keys);
    ASSERT_TRUE(foundation::IsamOK());
    foundation::IsamLockFile(fb_);
    for (int i = 1; i <= 30; ++i) {
      char record[24] = {};
      IsamRef ref = 0;
      foundation::IsamAddRecord(fb_, ref, record, sizeof record);
      // Keys run from E101 to E130 with equal length, so index order is counting order and row n
      // of the first page shows E(100 + n).
      foundation::IsamAddKey(fb_, 1, ref, "E" + std::to_string(100 + i));
    }
    foundation::IsamUnlockFile(fb_);
  }
  void TearDown() override {
    foundation::IsamCloseFile(fb_);
    MasterFileTest::TearDown();
  }
  // Returns the key the list filled in, which stays empty when a button ended it. The handler may
  // hold steps by reference because it runs inside ShowBrowserList, while steps is still alive.
  ShortStr Run(std::function<void(plat::Form&)> steps) {
    plat::ModalScript script;
    script.onForm("TBrowser", [&steps](plat::Form& f) {
      // Simulated keys go to the focused control, so the list view takes the focus and pending
      // messages are handled before the first step.
      static_cast<plat::Control*>(f.findComponent("Crt1"))->setFocus();
      plat::ui::pump();
      steps(f);
    });
    ShortStr key;
    // True is expected after Escape or a button as well; only resultCode tells how the list ended.
    // The line function counts rows from 1, hence index - 1.
    EXPECT_TRUE(ShowBrowserList(
        nullptr,
        [](int index, const std::vector<BrowserEntry>& page) { return "Eintrag " + page[index - 1].key; }, 1,
        5, 80, 20, ListColours{}, "Liste", key, fb_, 0, false, 1));
    return key;
  }

  IsamFileBlock* fb_ = nullptr;
};

TEST_F(BrowserFormTest, KeysMoveAndEnterChooses) {
  // The '!' parts the header into its sections.
  browserGlobals().headerText = "Nummer!Text";
  const ShortStr key = Run([](plat::Form& f) {
    auto* header = dynamic_cast<plat::HeaderControl*>(f.findComponent("Header1"));
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->sections().size(), 2u);
    EXPECT_EQ(header->sections()[1].text, "Text");
    const int charWidth = static_cast<TBrowser&>(f).Crt().CharWidth();
    // "Nummer" has 6 characters, so its section is 6 character widths plus 2 pixels wide.
    EXPECT_EQ(header->sections()[0].width, 6 * charWidth + 2);
    plat::ui::key(plat::VK_RIGHT);  // the header follows the list sideways
    EXPECT_EQ(header->offset(), 10 * charWidth);
    // Two steps down from row 1 reach row 3, which gives key E103 and savedRow 3.
    plat::ui::key(plat::VK_DOWN);
    plat::ui::key(plat::VK_DOWN);
    plat::ui::key(plat::VK_RETURN);
  });
  EXPECT_EQ(key, "E103");
  EXPECT_EQ(browserGlobals().resultCode, 9);
  EXPECT_EQ(browserGlobals().savedRow, 3);
  EXPECT_TRUE(browserGlobals().headerText.empty());  // every caller sets it anew
}

TEST_F(BrowserFormTest, ACaptionedButtonEndsWithItsCode) {
  // Captions count from 0 and buttons from 1, so entry 2 labels Button3. Button4 has no caption
  // and stays hidden.
  browserGlobals().buttonCaptions[2] = "Neu";
  const ShortStr key = Run([](plat::Form& f) {
    auto* button = static_cast<plat::Control*>(f.findComponent("Button3"));
    ASSERT_TRUE(button->visible());
    EXPECT_FALSE(static_cast<plat::Control*>(f.findComponent("Button4"))->visible());
    plat::ui::click(*button);
  });
  EXPECT_EQ(browserGlobals().resultCode, 22);
  EXPECT_EQ(key, "");
}

TEST_F(BrowserFormTest, DoubleClickChoosesTheLine) {
  int line = 0;
  Run([&line](plat::Form& f) {
    auto* view = static_cast<plat::Control*>(f.findComponent("Crt1"));
    auto& crt = static_cast<TBrowser&>(f).Crt();
    // Half a character height is added so that the click lands in the middle of a text row, not on
    // the border of two.
    plat::ui::doubleClick(*view, {5, crt.CharHeight() * 3 + crt.CharHeight() / 2});
    line = crt.MouseLine;
  });
  // The cursor starts on row 1, so only a higher line proves that the click, not the old cursor,
  // made the choice.
  EXPECT_GT(line, 1);
  EXPECT_EQ(browserGlobals().resultCode, 9);
  EXPECT_EQ(browserGlobals().resultKey, "E" + std::to_string(100 + line));
}

TEST_F(BrowserFormTest, LongTextWindowFollowsTheCursorUntilItCloses) {
  int opened = 0;
  std::vector<ShortStr> shown;
  masterSeams().openLongTextWindow = [&] { ++opened; };
  masterSeams().showLongTextLines = [&](const std::vector<ShortStr>& lines) { shown = lines; };
  browserGlobals().longTextAvailable = true;
  browserGlobals().longTextHook = [](std::vector<ShortStr>& lines, IsamRef, const BrowserEntry& e) {
    lines[0] = e.key;
  };
  Run([&](plat::Form& f) {
    plat::ui::key(plat::VK_F9);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(shown, std::vector<ShortStr>{"E101"});
    // The closing is reported by a posted message, so the list learns of it only when the queue is
    // pumped.
    plat::Application::instance().postMessage(f, plat::Message{kLongTextClosedMessage});
    plat::ui::pump();
    EXPECT_FALSE(static_cast<TBrowser&>(f).List().longTextOpen());
    plat::ui::key(plat::VK_ESCAPE);
  });
  EXPECT_EQ(browserGlobals().resultCode, 10);
}

TEST_F(BrowserFormTest, TheProgramsLongTextWindowShowsTheCursorEntryAndReportsItsClosing) {
  InstallMasterSeams();
  browserGlobals().longTextAvailable = true;
  browserGlobals().longTextHook = [](std::vector<ShortStr>& lines, IsamRef, const BrowserEntry& e) {
    // \x81 is ü in the DOS code page of the stored texts; the window must show it as \xFC, the
    // Windows code.
    lines[0] = "Schl\x81ssel " + e.key;
  };
  Run([&](plat::Form& f) {
    auto& browser = static_cast<TBrowser&>(f);
    // Looks among the browser form's components and skips hidden windows, so a closed one still
    // owned by the form does not count as open.
    const auto window = [&f]() -> output::TLangtext* {
      for (plat::Component* c : f.components())
        if (auto* w = dynamic_cast<output::TLangtext*>(c); w && w->visible()) return w;
      return nullptr;
    };
    plat::ui::key(plat::VK_F9);
    ASSERT_NE(window(), nullptr);
    // Moving the cursor while the window is open must refill it, from E101 to E102.
    plat::ui::key(plat::VK_DOWN);
    ASSERT_EQ(window()->ListBox1->count(), 1);
    EXPECT_EQ(window()->ListBox1->items()[0], "Schl\xFCssel E102");
    // Its own closing tells the browser, which opens a new one on F9.
    window()->close();
    plat::ui::pump();
    EXPECT_FALSE(browser.List().longTextOpen());
    plat::ui::key(plat::VK_F9);
    EXPECT_NE(window(), nullptr);
    // F9 toggles: with the window open it closes it.
    plat::ui::key(plat::VK_F9);
    EXPECT_EQ(window(), nullptr);
    plat::ui::key(plat::VK_ESCAPE);
  });
  EXPECT_EQ(browserGlobals().resultCode, 10);
}

TEST_F(BrowserFormTest, TheProgramsProgressWindowShowsTheMasterFilesTexts) {
  InstallMasterSeams();
  // The caption converts as well: DOS \x84 becomes Windows \xE4, both ä.
  StartProgressInfo("VOST-Eintr\x84ge umbenennen ...", 1);
  ASSERT_NE(output::fortState().window, nullptr);
  EXPECT_EQ(output::fortState().window->caption(), "VOST-Eintr\xE4ge umbenennen ...");
  ShowProgressText("Aktueller Schl\x81ssel: meier1");
  EXPECT_EQ(output::fortState().window->Label1->text(), "Aktueller Schl\xFCssel: meier1");
  // A step writes its count into the same label and so replaces the text shown before.
  StepProgressInfo(512);
  EXPECT_EQ(output::fortState().window->Label1->text(), "512");
  EndProgressInfo();
  EXPECT_EQ(output::fortState().window, nullptr);
}

// A list of the caller's lines: the chosen index, -1 when left, -2 for the
// extra button; an empty list opens nothing.
TEST_F(BrowserFormTest, ALineListAnswersTheIndexTheButtonOrNothing) {
  const std::vector<ShortStr> lines = {"Rohbau", "Ausbau", "Dach"};
  // Opens the list anew for each way of leaving it, with "Druck" as the extra button.
  const auto pick = [&lines](std::function<void(plat::Form&)> steps) {
    plat::ModalScript script;
    script.onForm("TBrowser", [&steps](plat::Form& f) {
      EXPECT_EQ(f.text(), "Gruppen");
      static_cast<plat::Control*>(f.findComponent("Crt1"))->setFocus();
      plat::ui::pump();
      steps(f);
    });
    return PickListLine(nullptr, "Gruppen", lines, "Druck");
  };
  // Rows count from 1 but the answer from 0: two steps down stand on row 3, "Dach", index 2.
  EXPECT_EQ(pick([](plat::Form&) {
              plat::ui::key(plat::VK_DOWN);
              plat::ui::key(plat::VK_DOWN);
              plat::ui::key(plat::VK_RETURN);
            }),
            2);
  EXPECT_EQ(pick([](plat::Form&) { plat::ui::key(plat::VK_ESCAPE); }), -1);
  EXPECT_EQ(pick([](plat::Form& f) {
              auto* button = static_cast<plat::Control*>(f.findComponent("Button3"));
              EXPECT_EQ(button->text(), "Druck");
              plat::ui::click(*button);
            }),
            -2);
  // A caption left in the globals would put the button on the next list as well.
  EXPECT_TRUE(browserGlobals().buttonCaptions[2].empty()) << "the button is the list's own";
  EXPECT_EQ(PickListLine(nullptr, "Gruppen", {}), -1);
}

TEST_F(BrowserFormTest, ALongLineListMakesOnlyTheLinesItShows) {
  std::size_t made = 0;
  // Counts its calls, so the test sees how many lines the list really asked for.
  const auto line = [&made](std::size_t i) {
    ++made;
    return ShortStr("Zeile ") + std::to_string(i);
  };
  plat::ModalScript script;
  script.onForm("TBrowser", [](plat::Form& f) {
    static_cast<plat::Control*>(f.findComponent("Crt1"))->setFocus();
    plat::ui::pump();
    plat::ui::key(plat::VK_NEXT);
    plat::ui::key(plat::VK_DOWN);
    plat::ui::key(plat::VK_RETURN);
  });
  // The row reached by Page Down and Down depends on the window's height, so the index is only
  // bounded, far below the million lines on offer.
  const int chosen = PickListLine(nullptr, "Buch", 1000000, line);
  EXPECT_GT(chosen, 0);
  EXPECT_LT(chosen, 100);
  EXPECT_GT(made, 0u);
  EXPECT_LT(made, 1000u) << "the list made lines no page showed";
}

// The mark lists are global, so they are reset before the test and again after it.
TEST(MarkListTest, TheFirstMarkIsTakenAndTheOthersMoveUp) {
  ResetBrowserGlobals();
  auto& marks = browserGlobals().markLists[2];
  marks.count = 3;
  marks.slots[0] = {"100", 1};
  marks.slots[1] = {"200", 2};
  marks.slots[2] = {"300", 3};
  EXPECT_EQ(TakeFirstMark(2), "100");
  EXPECT_EQ(marks.count, 2);
  EXPECT_EQ(marks.slots[0].key, "200");
  // After the move the slots hold 200, 300 and an empty one; the vacated slot must not keep a
  // second 300.
  EXPECT_EQ(marks.slots[2].key, "");
  EXPECT_EQ(TakeFirstMark(1), "") << "nothing marked";
  EXPECT_EQ(TakeFirstMark(0), "") << "list 0 keeps no marks for the callers";
  // The count is limited to kBrowserMarks before the mark is taken, so one less remains, not 98.
  marks.count = 99;  // a damaged count stops at the list's size
  EXPECT_EQ(TakeFirstMark(2), "200");
  EXPECT_EQ(marks.count, kBrowserMarks - 1);
  ResetBrowserGlobals();
}

}  // namespace
}  // namespace masterdata
