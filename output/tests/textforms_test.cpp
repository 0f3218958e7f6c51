/*
 * Drives the text editor and the small text windows through their controls and checks what they
 * leave behind. The editor works on a block of length-prefixed records: EditTextModal loads it, a
 * scripted callback types and presses a button, and the test then reads the records from the
 * block. The smaller windows report through their return values, global state or a message to
 * another component.
 */
#include "output/textforms.h"

#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/testsupport/harness.h"

namespace output {
namespace {

namespace ui = plat::ui;
using plat::ModalResult;
using plat::ModalScript;

// A record takes l + 1 bytes, its length byte first, so with l = 40 record 1 starts at byte 41.
std::string Record(const std::vector<uint8_t>& block, int l, int i) {
  const uint8_t* r = block.data() + i * (l + 1);
  return std::string(reinterpret_cast<const char*>(r + 1), r[0]);
}

void ClickNamed(plat::Form& f, const char* name) {
  ui::click(dynamic_cast<plat::Control&>(*f.findComponent(name)));
}

// Replaces the editor's text by typing.
void TypeText(plat::Form& f, const std::string& text) {
  auto& ed = *dynamic_cast<TFTextEditor&>(f).Editor;
  ed.setFocus();
  // Paragraphs and columns count from one here, and the end column is one past the last character.
  // The selection thus covers the whole text, and the first typed key replaces it.
  ed.SetSelection(
      {1, 1}, {ed.ParagraphCount(), static_cast<int32_t>(ed.GetParagraph(ed.ParagraphCount()).size()) + 1});
  ui::type(text);
}

TEST(TextEditorForm, WritesBackAtWordBoundariesOnEndAndEscape) {
  for (bool escape : {false, true}) {
    // Five records of 40 characters and a length byte each, all empty but the first. The editor
    // shows them as five paragraphs, so four line ends follow "alt".
    std::vector<uint8_t> block(5 * 41, 0);
    block[0] = 3;
    std::copy_n("alt", 3, block.begin() + 1);
    ModalScript script;
    script.onForm("TFTextEditor", [&](plat::Form& f) {
      EXPECT_EQ(dynamic_cast<TFTextEditor&>(f).Editor->Text(), "alt\r\n\r\n\r\n\r\n");
      TypeText(f, "aaaa bbbb cccc dddd eeee ffff");
      // Escape has to save just as the end button does, so both ways share the same expectations.
      if (escape)
        ui::key(plat::VK_ESCAPE);
      else
        ClickNamed(f, "BtnEnde");
    });
    ASSERT_TRUE(EditTextModal(block, 5, 40, 20));
    // The 28 characters exceed the width of 20 and break after "dddd". The 19 characters kept are
    // padded with 21 blanks to the record length of 40.
    EXPECT_EQ(Record(block, 40, 0), "aaaa bbbb cccc dddd" + std::string(21, ' '));
    EXPECT_EQ(Record(block, 40, 1), "eeee ffff" + std::string(31, ' '));
    // Record 2 starts at byte 82. Its length byte stays zero, because records behind the text are
    // not padded with blanks.
    EXPECT_EQ(block[2 * 41], 0);
  }
}

TEST(TextEditorForm, TooLongTextIsCutOnlyWhenTheUserAgrees) {
  std::vector<uint8_t> block(2 * 11, 0);
  ModalScript script;
  script.onForm("TFTextEditor", [&](plat::Form& f) {
    TypeText(f, "one two three four five six");
    ClickNamed(f, "BtnEnde");
    // The first answer is No, so the form must still be running. The second click asks again and
    // gets Yes.
    EXPECT_TRUE(f.inModalRun());  // No: back to editing
    ClickNamed(f, "BtnEnde");
  });
  script.onMessage({.text = "Der Text ist zu lang und wird gekürzt. Trotzdem übernehmen?"}, ModalResult::No);
  script.onMessage({.textContains = "zu lang"}, ModalResult::Yes);
  ASSERT_TRUE(EditTextModal(block, 2, 10, 10));
  EXPECT_EQ(Record(block, 10, 0), "one two   ");
  // "three four" would be 10 characters, but a broken piece holds at most 9, so "three" stands
  // alone and the rest is dropped.
  EXPECT_EQ(Record(block, 10, 1), "three     ");
}

TEST(TextEditorForm, EnterStartsAParagraphInTheEditor) {
  std::vector<uint8_t> block(3 * 11, 0);
  ModalScript script;
  script.onForm("TFTextEditor", [&](plat::Form& f) {
    TypeText(f, "eins");
    ui::key(plat::VK_RETURN);
    ui::type("zwei");
    // Typing over the full selection also removed the empty paragraphs, leaving just the two that
    // were typed.
    EXPECT_EQ(dynamic_cast<TFTextEditor&>(f).Editor->Text(), "eins\r\nzwei");
    ClickNamed(f, "BtnEnde");
  });
  ASSERT_TRUE(EditTextModal(block, 3, 10, 10));
  EXPECT_EQ(Record(block, 10, 0), "eins      ");
  EXPECT_EQ(Record(block, 10, 1), "zwei      ");
}

// Opened, the editor takes the keys at once: nothing to click first.
TEST(TextEditorForm, TheTextHasTheFocusWhenTheEditorOpens) {
  std::vector<uint8_t> block(2 * 11, 0);
  ModalScript script;
  script.onForm("TFTextEditor", [&](plat::Form& f) {
    ui::type("sofort");
    ClickNamed(f, "BtnEnde");
  });
  ASSERT_TRUE(EditTextModal(block, 2, 10, 10));
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(Record(block, 10, 0), "sofort    ");
}

TEST(TextEditorForm, ABlockSmallerThanItsRecordsIsRefused) {
  std::vector<uint8_t> block(100);
  // 150 records of 44 bytes need 6600 bytes, far more than the 100 given. The call returns false,
  // and no form is scripted for it.
  EXPECT_FALSE(EditTextModal(block, 150, 43, 40));
}

TEST(SmallTextWindows, AppendOrReplace) {
  for (const char* button : {"BtnAnhaengen", "BtnErsetzen"}) {
    ModalScript script;
    script.onForm("TDATEIVOR", [&](plat::Form& f) { ClickNamed(f, button); });
    EXPECT_TRUE(AskAppendOrReplaceFile());
    // Both buttons return true; which one was pressed is told only by the replace flag in the
    // global state.
    EXPECT_EQ(dateivorState().replace, std::string(button) == "BtnErsetzen");
  }
  ModalScript script;
  script.onForm("TDATEIVOR", [](plat::Form& f) { ui::clickTag(f, 2); });
  EXPECT_FALSE(AskAppendOrReplaceFile());
}

TEST(SmallTextWindows, ProgressInfoShowsEveryNthStep) {
  StartProgressInfo("Reorganisation", 10);
  TFortInfo& w = *fortState().window;
  EXPECT_EQ(w.caption(), "Reorganisation");
  for (int i = 1; i <= 25; ++i) {
    StepProgressInfo(std::to_string(i));
    if (i >= 10 && i % 5 == 0) {
      // The label changes at each tenth step and keeps its text between, so step 15 still shows 10
      // and step 25 shows 20.
      EXPECT_EQ(w.Label1->text(), std::to_string(i - i % 10)) << i;
    }
  }
  StepProgressInfo("\x84");  // code page 437 text
  EXPECT_FALSE(ProgressInfoCancelled());
  w.setFocus();
  ui::key(plat::VK_ESCAPE);
  EXPECT_TRUE(ProgressInfoCancelled());
  // Escape only marks the run as cancelled. The window stays until EndProgressInfo, so the running
  // work has to ask for the flag.
  EXPECT_TRUE(w.visible());
  EndProgressInfo();
  StepProgressInfo("after the end changes nothing");
}

class Receiver : public plat::Component {
 public:
  int closed = 0;
  void onMessage(plat::Message& m) override {
    if (m.id == kMsgLangtextClosed) ++closed;
  }
};

TEST(SmallTextWindows, LongTextListTellsItsBrowser) {
  // The receiver is declared before the window that keeps a pointer to it, so it is destroyed
  // after the window.
  Receiver browser;
  auto w = std::make_unique<TLangtext>(nullptr);
  w->SetBrowser(&browser);
  w->ListBox1->setItems({"Zeile 1", "Zeile 2"});
  w->show();
  w->ListBox1->setFocus();
  ui::key(plat::VK_ESCAPE);
  // The message queue is run before the count is read, so that a notice still waiting in it is
  // counted.
  ui::pump();
  EXPECT_EQ(browser.closed, 1);
  w->show();
  w->close();
  ui::pump();
  // Closing by code has to send the notice too, and once only: the count goes from 1 to 2.
  EXPECT_EQ(browser.closed, 2);
}

}  // namespace
}  // namespace output
