/*
 * Drives the macro window and the on-screen keypad through numbered operations and checks what
 * comes out at the other end. A partner hook set up for each test catches the message meant for
 * the recorder, so the posted key can be compared without a recorder running, while the typed text
 * goes to the clipboard. The keypad test enters the same input twice, once by key and once by
 * button, and compares the resulting lines.
 */
#include "documents/macrowindow.h"

#include <gtest/gtest.h>

#include "documents/doccommands.h"
#include "documents/numblock.h"
#include "documents/tests/editor_fixture.h"
#include "output/crtview.h"
#include "platform/controls.h"
#include "platform/shell.h"

namespace documents::testing {
namespace {

struct Posted {
  std::string service;
  uint32_t message;
  uintptr_t w;
  intptr_t l;
};

class MacroWindowTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    RegisterDocumentCommandOperations();
    // The hook captures this, so TearDown has to put the old one back before the fixture goes
    // away. Returning false plays a partner that is not there, and nothing is added to posted_.
    oldPartner_ = plat::SetPartnerHook([this](const std::string& s, uint32_t m, uintptr_t w, intptr_t l) {
      if (!listening_) return false;
      posted_.push_back({s, m, w, l});
      return true;
    });
  }
  void TearDown() override {
    FreeMacroWindow();
    FreeKeypad();
    plat::SetPartnerHook(oldPartner_);
    EditorTest::TearDown();
  }
  plat::PartnerHook oldPartner_;
  bool listening_ = true;
  std::vector<Posted> posted_;
};

TEST_F(MacroWindowTest, TheRecorderGetsTheKeyAndTheClipboardTheText) {
  // The low word is 111 plus the function key's number, the high word holds the modifier bits. Key
  // 3 gives 114 + 6 * 65536 = 393330; the first and third flags together make the 6, the second
  // flag alone makes 1.
  EXPECT_EQ(RecorderKeyParameter({3, true, false, true}), 393330);
  EXPECT_EQ(RecorderKeyParameter({12, false, true, false}), 123 + 65536);

  RunSpecialFunctionOperation(40);
  TFMacrofenster* window = macroWindow();
  ASSERT_NE(window, nullptr);
  RunSpecialFunctionOperation(40);  // one window at most
  EXPECT_EQ(macroWindow(), window);
  EXPECT_EQ(window->caption(), "Macrofenster");
  {
    // The script must stand before the click on 12, because that click opens a modal form which
    // only the script can fill in and close.
    plat::ModalScript script;
    script.onForm("TFFolgemacro", [](plat::Form& f) {
      plat::ui::typeInto(f, 101, "3");
      plat::ui::clickTag(f, 104);
      plat::ui::clickTag(f, 1);
    });
    plat::ui::clickTag(*window, 12);
  }
  EXPECT_FALSE(plat::ui::requireTag(*window, 12).visible());  // "&Folge" once per window
  plat::ui::typeInto(*window, 102, "Hallo Welt");
  plat::ui::clickTag(*window, 1);
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0].service, "RECORDER");
  EXPECT_EQ(posted_[0].message, 1027u);
  EXPECT_EQ(posted_[0].w, 0u);
  EXPECT_EQ(posted_[0].l, 393330);
  EXPECT_EQ(plat::Clipboard::text(), "Hallo Welt");
  EXPECT_EQ(macroWindow(), nullptr);  // closing ends it

  listening_ = false;
  RunSpecialFunctionOperation(40);
  window = macroWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(plat::ui::requireTag(*window, 12).visible());
  plat::ui::typeInto(*window, 102, "ohne");
  plat::ui::clickTag(*window, 1);
  EXPECT_EQ(posted_.size(), 1u);
  EXPECT_EQ(plat::Clipboard::text(), "ohne");
}

TEST_F(MacroWindowTest, TheKeypadTypesIntoTheDocument) {
  // As in a Windows key message, the low word is a repeat count of 1 and the scan code starts at
  // bit 16: 28 for Enter, 11 for the digit 0.
  EXPECT_EQ(KeypadKeyParameter(13), 1u | (28u << 16));
  EXPECT_EQ(KeypadKeyParameter('0'), 1u | (11u << 16));
  EXPECT_EQ(KeypadKeyParameter(59), 1u | (59u << 16));
  HideKeypad();  // never shown: nothing
  EXPECT_EQ(keypad(), nullptr);

  output::TCrt crt;
  auto form = std::make_unique<plat::Form>(nullptr);
  form->setClassName("TMainTestForm");
  auto* view = new output::CrtView(form.get(), crt);
  plat::Font font("FIXEDSYS", -16);
  crt.SetBaseFont(font);
  const auto size = crt.SetLineCount(10);
  form->setClientSize(size.width, size.height);
  crt.OnTaste = [](output::TCrt& c) { HandleDocumentKey(c.ReadKey()); };
  plat::Application::instance().setMainForm(form.get());
  form->show();
  view->setFocus();
  plat::ui::pump();

  RunCommandOperation(1296);
  ASSERT_NE(keypad(), nullptr);
  EXPECT_TRUE(KeypadShown());
  EXPECT_EQ(keypad()->caption(), "Ziffernblock");
  // What the keys do typed on the document directly ...
  PlaceCursor(30, 16);
  Type("42\r");
  const int typedLine = editor().CursorLine;
  const ShortStr typedText = LineText(30);
  // ... the keypad's buttons do on the focused document screen.
  PlaceCursor(10, 16);
  // The buttons' tags are the character codes they type. int{} gives the list one element type,
  // which the loop needs to deduce it.
  for (int tag : {int{'4'}, int{'2'}, 13}) {
    plat::ui::clickTag(*keypad(), tag);
    plat::ui::pump();
  }
  EXPECT_EQ(Columns(10, 17, 18), "42");
  EXPECT_EQ(LineText(10), typedText);
  EXPECT_EQ(editor().CursorLine, typedLine - 20);  // "RT" is Enter
  EXPECT_TRUE(view->focused());
  RunCommandOperation(1296);
  EXPECT_FALSE(KeypadShown());
  EXPECT_FALSE(keypad()->visible());

  plat::Application::instance().setMainForm(nullptr);
  FreeKeypad();
  form->hide();
  form.reset();
}

}  // namespace
}  // namespace documents::testing
