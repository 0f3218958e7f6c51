/*
 * Runs a small entry form modally and drives its picture fields with simulated keys, commands,
 * focus changes and the clipboard, then checks text, beeps and caret. Each test hands a handler to
 * RunForm, which registers it with the ModalScript and starts the form; the handler works inside
 * the modal run, and the cancel button ends it. The clipboard, the caret and the beep counter are
 * shared by the whole process, so tests read a starting value and compare against it.
 */
#include <gtest/gtest.h>

#include "forms/entryform.h"
#include "forms/widexcpt.h"
#include "platform/clipboard.h"
#include "platform/testsupport/harness.h"

namespace forms {
namespace {

using plat::ModalResult;
using plat::ModalScript;
namespace ui = plat::ui;

class TFeldTest : public TEntryForm {
 public:
  static const FormDecl& Declaration() {
    static const FormDecl d{
        "TFeldTest",
        "Felder",
        0,
        0,
        plat::FormBorder::Dialog,
        {decl::Field(100, "Text", pftString, {.maxLength = 10}), decl::Field(101, "Datum", pftDate),
         decl::Field(102, "Betrag", pftReal, {.mask = "####.##"}), decl::Button(1, "&Ok", true),
         decl::Button(2, "&Abbruch"), decl::Button(12, "F2")}};
    return d;
  }
  explicit TFeldTest(plat::Component* owner) : TEntryForm(owner, Declaration()) {}
  // Data type 16 is refused with an exception. The last test presses F2 to raise it while the form
  // is running.
  void F2Action() override { FieldByTag(100)->SetDataType(16); }
};

// The cast to a reference throws std::bad_cast when the tag belongs to another kind of control, so
// a wrong tag cannot go on as a null pointer.
TWidPictureField& Field(plat::Form& f, int tag) {
  return dynamic_cast<TWidPictureField&>(ui::requireTag(f, tag));
}

class PictureFieldTest : public ::testing::Test {
 protected:
  // The German profile has to be the default before a form is built: the tests type a decimal
  // comma and expect dates such as 31.01.2000.
  void SetUp() override { SetDefaultIntlSup(TWidIntlSup(GermanIntlProfile())); }
  // The script's lambda holds handler by reference. That works because ExecuteForm runs the form
  // to its end before this call returns.
  void RunForm(std::function<void(plat::Form&)> handler, ModalScript& script) {
    script.onForm("TFeldTest", [&](plat::Form& f) {
      handler(f);
      // A handler may have closed the form itself, so cancel is clicked only while the modal run
      // goes on. A failed ASSERT leaves just the handler, and the form is still closed here.
      if (f.inModalRun()) ui::clickTag(f, 2);
    });
    ExecuteForm(std::make_unique<TFeldTest>(nullptr));
  }
};

TEST_F(PictureFieldTest, EditingKeys) {
  ModalScript script;
  RunForm(
      [](plat::Form& f) {
        auto& t = Field(f, 100);
        ui::typeInto(f, 100, "Hallo");
        // Text() is padded with blanks to the maximum length: 5 letters and 5 blanks make 10.
        EXPECT_EQ(t.Text(), "Hallo     ");
        ui::key(plat::VK_BACK);
        EXPECT_EQ(t.Text(), "Hall      ");
        ui::key(plat::VK_HOME);
        ui::key(plat::VK_DELETE);
        EXPECT_EQ(t.Text(), "all       ");
        ui::key(plat::VK_END);
        ui::key(plat::VK_HOME, plat::kShift | 0);  // extend to the start
        ui::key('C', plat::kCtrl);
        // The copy holds the three letters without the padding blanks.
        EXPECT_EQ(plat::Clipboard::text().value_or(""), "all");
        // End drops the selection, so the paste appends a second "all" instead of replacing the
        // first.
        ui::key(plat::VK_END);
        ui::key('V', plat::kCtrl);
        EXPECT_EQ(t.Text(), "allall    ");
        ui::key('Z', plat::kCtrl);  // back to the text on entry
        EXPECT_EQ(t.Text(), "");
        plat::Clipboard::setText("eins\r\nzwei");
        ui::key('V', plat::kCtrl);
        EXPECT_EQ(t.Text(), "eins      ");  // the first line only
      },
      script);
}

TEST_F(PictureFieldTest, ReadOnlyAndForcedModes) {
  ModalScript script;
  RunForm(
      [](plat::Form& f) {
        auto& t = Field(f, 100);
        t.SetFieldText("abc");
        t.Model().ReadOnly = true;
        t.Model().BeepOnError = true;
        ui::focusTag(f, 100);
        // Counted after the focus change, so that the difference belongs to the refused Backspace
        // alone.
        int beeps = plat::TestEnvironment::beeps();
        ui::key(plat::VK_BACK);
        EXPECT_EQ(plat::TestEnvironment::beeps(), beeps + 1);
        EXPECT_EQ(t.Text(), "abc       ");
        ui::key(plat::VK_LEFT);  // moving still works
        t.Model().ReadOnly = false;
        t.Model().SetForceInsert(true);
        // The mode is compared with itself from before the key, whatever forcing has set it to:
        // Insert must not toggle it.
        bool before = t.Model().InsertMode();
        ui::key(plat::VK_INSERT);
        EXPECT_EQ(t.Model().InsertMode(), before);
      },
      script);
}

TEST_F(PictureFieldTest, InsertSwitchesBetweenTheTwoCarets) {
  ModalScript script;
  RunForm(
      [](plat::Form& f) {
        auto& t = Field(f, 100);
        ui::focusTag(f, 100);
        plat::Caret& caret = plat::Caret::instance();
        // The width read below says something about this field only if the field owns the one
        // shared caret.
        ASSERT_EQ(caret.owner(), &t);
        bool insert = t.Model().InsertMode();
        int width = caret.width();
        ui::key(plat::VK_INSERT);
        EXPECT_NE(t.Model().InsertMode(), insert);
        EXPECT_EQ(caret.owner(), &t);
        EXPECT_NE(caret.width(), width);  // a line for inserting, a block for overwriting
      },
      script);
}

TEST_F(PictureFieldTest, AFieldLendsItsCaretsBlinkTimeWhileFocused) {
  ModalScript script;
  RunForm(
      [](plat::Form& f) {
        plat::Caret& caret = plat::Caret::instance();
        int systemTime = caret.blinkTime();
        // Both looks get the time, because either can be the current one, depending on the insert
        // mode.
        Field(f, 100).CaretIns().SetBlinkTime(systemTime + 100);
        Field(f, 100).CaretOvr().SetBlinkTime(systemTime + 100);
        ui::focusTag(f, 100);
        EXPECT_EQ(caret.blinkTime(), systemTime + 100);
        ui::focusTag(f, 101);
        EXPECT_EQ(caret.owner(), &Field(f, 101));
        // Field 101 has no blink time of its own, so the time saved before field 100 took the
        // caret must be back.
        EXPECT_EQ(caret.blinkTime(), systemTime);
      },
      script);
}

TEST_F(PictureFieldTest, DateSteppingAndTypingUnderTheMask) {
  ModalScript script;
  RunForm(
      [](plat::Form& f) {
        auto& d = Field(f, 101);
        // Eight digits are enough; the mask supplies the dots.
        ui::typeInto(f, 101, "31012000");
        EXPECT_EQ(d.Text(), "31.01.2000");
        // Position 3 is the first digit of the month in "31.01.2000", counted from 0, so the
        // increment steps the month. 31.02. does not exist, and the day is cut to 29, the last of
        // February in the leap year 2000.
        d.Model().SetCaretPosition(3);
        d.PerformCommand(ccInc);
        EXPECT_EQ(d.Text(), "29.02.2000");
        EXPECT_TRUE(d.GetFieldModified());
      },
      script);
}

TEST_F(PictureFieldTest, AnAmountThatDoesNotFitIsRefusedAudibly) {
  ModalScript script;
  RunForm(
      [](plat::Form& f) {
        const int beeps = plat::TestEnvironment::beeps();
        ui::typeInto(f, 102, "12345,678");  // the 5 and the 8 find no place
        EXPECT_EQ(plat::TestEnvironment::beeps(), beeps + 2);
        ui::key(plat::VK_TAB);
        // The mask has four places before the point and two behind it. The refused 8 does not
        // round the amount either: 1234,678 would have become 1234.68.
        EXPECT_EQ(Field(f, 102).Text(), "1234.67");
      },
      script);
}

TEST_F(PictureFieldTest, CharactersOutsideTheCodePageAndBadDataTypes) {
  ModalScript script;
  std::vector<std::string> exceptions;
  // The hook collects what the form's run reports, and the list is compared after the form has
  // ended.
  plat::setExceptionHook([&](const std::string& what) { exceptions.push_back(what); });
  RunForm(
      [](plat::Form& f) {
        auto& t = Field(f, 100);
        ui::focusTag(f, 100);
        const int beeps = plat::TestEnvironment::beeps();
        // The text is kept in code page 437: the euro sign goes in as its
        // letters; the emoji has no window character and is refused.
        ui::typeUnicode(U"\u20ACx\U0001F600");
        // The blank in fifth place shows that the emoji left nothing behind.
        EXPECT_EQ(t.Text().substr(0, 5), "EURx ");
        ui::typeUnicode(U"\u00A9\u0153");  // no code page 437 form: refused too
        // One beep for the emoji and one for each of the two characters just typed.
        EXPECT_EQ(plat::TestEnvironment::beeps(), beeps + 3);
        // A pasted character the window code page lacks is refused, not
        // taken as a stand-in.
        plat::Clipboard::setText(std::string("a\0b", 3));
        ui::key('V', plat::kCtrl);
        EXPECT_EQ(plat::TestEnvironment::beeps(), beeps + 4);
        // The zero byte is refused by itself, while the a and the b around it go in.
        // GetFieldText() comes without the padding that Text() has.
        EXPECT_EQ(t.GetFieldText(), "EURxab");
        ui::typeInto(f, 102, "12,5");
        ui::key(plat::VK_F2);  // the action raises: one box, and the form goes on
        ui::key(plat::VK_TAB);
        // The exception left the typed 12,5 in place. Tab then formats it to the seven places of
        // the mask.
        EXPECT_EQ(Field(f, 102).Text(), "  12.50");
      },
      script);
  // Comparing the whole list also proves that the exception was reported once.
  EXPECT_EQ(exceptions, std::vector<std::string>{"Parameter value is invalid"});
}

}  // namespace
}  // namespace forms
