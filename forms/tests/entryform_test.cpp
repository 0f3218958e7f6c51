/*
 * Runs entry forms as a user would: bindings tie variables to controls by tag, Execute shows the
 * form, and a script registered beforehand types and clicks inside the modal run until the form
 * closes. Afterwards the variables, the messages shown and the recorded actions are compared. The
 * fixture installs German settings and collects binding errors instead of letting them end the
 * program. Some tests skip Execute and look at a constructed form directly.
 */
#include "forms/entryform.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "forms/formgeometry.h"
#include "forms/tests/testmask.h"
#include "forms/widexcpt.h"
#include "foundation/helpers.h"
#include "platform/io/application_hooks.h"
#include "platform/clipboard.h"
#include "platform/testsupport/harness.h"
#include "platform/testsupport/road.h"

namespace forms {
namespace {

using plat::ModalResult;
using plat::ModalScript;
namespace ui = plat::ui;

// The script finds the message box by this text, so it has to match the wording the form shows for
// an empty required field.
const char* const kRequired = "Dieses Feld darf nicht leer sein";

// The form most tests run. It writes each post-edit step and function key action into trace, so
// their order can be checked. Its bindings are made in BeforeShow, hence a form that is only
// constructed has none.
class TTestMaske : public TEntryForm {
 public:
  static const FormDecl& Declaration() { return TestMaskDeclaration(); }
  // Keeps a reference to vars, which must outlive the form. The declaration can be replaced by a
  // changed copy, as the test with the two-digit year does.
  TTestMaske(plat::Component* owner, MaskVars& vars, const FormDecl& d = Declaration())
      : TEntryForm(owner, d), vars_(vars) {}

  void BeforeShow() override { BindEveryKind(*this, vars_); }
  void PostEdit(plat::Control& c) override {
    // Records the focus at the moment of the call, or -1 without an active control, which shows
    // whether the step ran before or after the focus moved.
    trace.push_back("PostEdit " + std::to_string(c.tag()) + " focus " +
                    std::to_string(activeControl() ? activeControl()->tag() : -1));
  }
  void F2Action() override {
    trace.push_back("F2");
    if (throwInF2) throw std::runtime_error("kaputt");
    // Sends F3 while the F2 action is still running, to see what the form does with a key in that
    // state.
    if (keyInF2) ui::key(plat::VK_F3);
  }
  void F3Action() override { trace.push_back("F3"); }

  std::vector<std::string> trace;
  bool throwInF2 = false;
  bool keyInF2 = false;

 private:
  MaskVars& vars_;
};

// Replaces the whole text of a field as a user does: select all, type.
void Retype(plat::Form& f, int tag, const std::string& text) {
  ui::focusTag(f, tag);
  ui::key(plat::VK_HOME);
  ui::key(plat::VK_END, plat::kShift);
  ui::type(text);
}

// Both casts are to references, so a tag that belongs to another kind of control throws at once
// instead of giving a null field.
TWidPictureField& FieldOf(plat::Form& f, int tag) {
  return dynamic_cast<TWidPictureField&>(ui::requireTag(f, tag));
}

class EntryFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultIntlSup(TWidIntlSup(GermanIntlProfile()));
    bindingErrors_.clear();
    SetBindingErrorHandler([this](const std::string& m) { bindingErrors_.push_back(m); });
  }
  // The handler captures the fixture and must be gone before the fixture is destroyed.
  void TearDown() override { SetBindingErrorHandler({}); }
  // Runs the mask; `handler` acts inside the modal run.
  bool Run(MaskVars& vars, std::function<void(TTestMaske&)> handler, ModalScript& script) {
    TTestMaske* seen = nullptr;
    // Registered before Execute, because the script calls it by the form's name from inside the
    // modal run. The handler has to close the form, by a button or a key, or Execute does not
    // return.
    script.onForm("TTestMaske", [&](plat::Form& f) {
      seen = &dynamic_cast<TTestMaske&>(f);
      handler(*seen);
    });
    auto form = std::make_unique<TTestMaske>(nullptr, vars);
    trace_ = &form->trace;
    bool ok = form->Execute();
    lastTrace_ = form->trace;
    return ok;
  }
  std::vector<std::string> bindingErrors_;
  std::vector<std::string> lastTrace_;
  std::vector<std::string>* trace_ = nullptr;
};

TEST_F(EntryFormTest, EveryBindingKindInBothDirections) {
  MaskVars v;
  // The count starts with 0 at 1 January 1900, and 1900 had 365 days, so day 365 is 1 January 1901
  // and day 366 the date shown.
  v.date = 1 + 365;  // 1901-01-02
  ModalScript script;
  bool ok = Run(
      v,
      [](TTestMaske& f) {
        EXPECT_EQ(FieldOf(f, 100).Text(), std::string("M\xFCller") + std::string(14, ' '));
        EXPECT_EQ(FieldOf(f, 101).Text(), "   12.50");
        EXPECT_EQ(FieldOf(f, 102).Text(), "02.01.1901");
        EXPECT_EQ(FieldOf(f, 105).Text(), "a");
        EXPECT_EQ(FieldOf(f, 106).Text(), "ab    ");
        EXPECT_EQ(FieldOf(f, 107).Text(), "Y");
        EXPECT_TRUE(dynamic_cast<plat::RadioButton&>(ui::requireTag(f, 110)).checked());
        EXPECT_EQ(dynamic_cast<plat::RadioGroup&>(ui::requireTag(f, 111)).itemIndex(), 1);
        EXPECT_EQ(dynamic_cast<plat::ComboBox&>(ui::requireTag(f, 112)).itemIndex(), 2);
        ui::typeInto(f, 100, "Schmidt");
        ui::typeInto(f, 101, "7,25");
        // Eight digits are enough, since the caret skips the points. The entries for 103, 104 and
        // 108 are limits of their variables' types, so a narrower conversion on the way back would
        // show.
        ui::typeInto(f, 102, "24122026");
        ui::typeInto(f, 103, "65535");
        ui::typeInto(f, 104, "255");
        ui::typeInto(f, 105, "z");
        ui::typeInto(f, 106, "xy");
        ui::typeInto(f, 107, "n");
        ui::typeInto(f, 108, "-2147483648");
        dynamic_cast<plat::CheckBox&>(ui::requireTag(f, 109)).setChecked(true);
        dynamic_cast<plat::RadioButton&>(ui::requireTag(f, 110)).setChecked(false);
        dynamic_cast<plat::RadioGroup&>(ui::requireTag(f, 111)).setItemIndex(2);
        dynamic_cast<plat::ComboBox&>(ui::requireTag(f, 112)).setItemIndex(0);
        ui::clickTag(f, 1);
      },
      script);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(bindingErrors_.empty());
  EXPECT_EQ(v.name.str(), "Schmidt");
  EXPECT_DOUBLE_EQ(static_cast<double>(v.price.value()), 7.25);
  EXPECT_EQ(v.date, ConvertFieldDateToDay(DMYToDate(24, 12, 2026, 0)));
  EXPECT_EQ(v.word, 65535);
  EXPECT_EQ(v.byte, 255);
  EXPECT_EQ(v.letter, 'z');
  EXPECT_EQ(std::string(v.chars, 6), "xy    ");  // blanks, never NULs
  EXPECT_FALSE(v.yes);
  EXPECT_EQ(v.number, INT32_MIN);
  EXPECT_TRUE(v.check);
  EXPECT_FALSE(v.radio);
  EXPECT_EQ(v.group, 2);
  EXPECT_EQ(v.combo, 0);
}

TEST_F(EntryFormTest, CancelKeepsTheControlsValuesAndReportsNothing) {
  MaskVars v;
  ModalScript script;
  bool ok = Run(
      v,
      [](TTestMaske& f) {
        ui::typeInto(f, 100, "Schmidt");
        ui::typeInto(f, 101, "7,25");
        ui::typeInto(f, 105, "z");
        dynamic_cast<plat::CheckBox&>(ui::requireTag(f, 109)).setChecked(true);
        dynamic_cast<plat::ComboBox&>(ui::requireTag(f, 112)).setItemIndex(0);
        // 99999 is above the word limit of 65535. Going to the Cancel button must not report it,
        // and the word variable keeps its 7.
        ui::typeInto(f, 103, "99999");  // out of range, then leave for Cancel
        ui::clickTag(f, 2);
      },
      script);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(script.messages().empty());
  // The controls' values went back to the variables, Cancel or not; the
  // field without a valid value left its variable alone.
  EXPECT_EQ(v.name.str(), "Schmidt");
  EXPECT_DOUBLE_EQ(static_cast<double>(v.price.value()), 7.25);
  EXPECT_EQ(v.letter, 'z');
  EXPECT_TRUE(v.check);
  EXPECT_EQ(v.combo, 0);
  EXPECT_EQ(v.word, 7);
  EXPECT_EQ(v.byte, 3);
  EXPECT_EQ(v.number, -5);
}

TEST_F(EntryFormTest, ExitValidationReportsOnceAndTakesTheFocusBack) {
  MaskVars v;
  v.name = "";
  ModalScript script;
  script.alwaysAnswer({.textContains = kRequired}, ModalResult::Ok);
  Run(
      v,
      [](TTestMaske& f) {
        ui::focusTag(f, 100);
        // Several moves before the posted report is handled.
        f.selectNext(f.activeControl(), true, true);
        f.selectNext(f.activeControl(), true, true);
        ui::pump();
        EXPECT_EQ(f.activeControl()->tag(), 100);
        ui::typeInto(f, 100, "A");
        ui::clickTag(f, 2);
      },
      script);
  EXPECT_EQ(script.messages().size(), 1u);
}

TEST_F(EntryFormTest, PostEditFollowsAValidExitOnlyAfterTheFocusMoved) {
  MaskVars v;
  ModalScript script;
  script.alwaysAnswer({.textContains = "Der Wert ist nicht im zugelassenen Bereich"}, ModalResult::Ok);
  Run(
      v,
      [](TTestMaske& f) {
        ui::typeInto(f, 101, "3");
        // Drops what earlier focus changes recorded, so the single entry comes from the Tab. Its
        // focus 102 shows that the new field was already active when the step for 101 ran.
        f.trace.clear();
        ui::key(plat::VK_TAB);
        ASSERT_EQ(f.trace.size(), 1u);
        EXPECT_EQ(f.trace[0], "PostEdit 101 focus 102");
        ui::typeInto(f, 103, "99999");
        f.trace.clear();
        ui::key(plat::VK_TAB);  // invalid: no PostEdit, the report, focus back
        // The message part is evaluated only when the check fails, and then trace has a first
        // element.
        EXPECT_TRUE(f.trace.empty()) << f.trace[0];
        EXPECT_EQ(f.activeControl()->tag(), 103);
        ui::clickTag(f, 2);
      },
      script);
}

// A field entered by Tab, Shift+Tab or a click shows its whole text
// selected: what is typed replaces it.
TEST_F(EntryFormTest, AFieldEnteredShowsItsTextSelectedAndTypingReplacesIt) {
  MaskVars v;
  ModalScript script;
  Run(
      v,
      [](TTestMaske& f) {
        ui::focusTag(f, 100);
        ui::key(plat::VK_TAB);
        ui::type("12");
        // Leaves the field so that the typed text is completed before the value is read; a digit
        // appended to the old text would give another number.
        ui::key(plat::VK_TAB);
        EXPECT_EQ(FieldOf(f, 101).GetFieldAsExtended(), 12) << "entered by Tab";
        ui::key(plat::VK_TAB, plat::kShift);
        ui::type("7");
        ui::key(plat::VK_TAB);
        EXPECT_EQ(FieldOf(f, 101).GetFieldAsExtended(), 7) << "entered by Shift+Tab";
        // From a check box: no post-edit step follows the entry.
        ui::focusTag(f, 109);
        auto& price = FieldOf(f, 101);
        // The click lands in the middle of the field, where it would normally only place the
        // caret, and the whole text must be selected all the same.
        ui::click(price, plat::Point{price.width() / 2, price.height() / 2});
        ui::type("3");
        ui::key(plat::VK_TAB);
        EXPECT_EQ(FieldOf(f, 101).GetFieldAsExtended(), 3) << "entered by a click";
        ui::clickTag(f, 2);
      },
      script);
}

// A mask whose post-edit step computes the second field from the first.
class TDoubler : public TEntryForm {
 public:
  static const FormDecl& Declaration() {
    static const FormDecl d{
        "TDoubler",
        "Doppelt",
        0,
        0,
        plat::FormBorder::Dialog,
        {decl::Field(100, "Wert", pftReal, {.mask = "#####.##"}),
         decl::Field(101, "Doppelt", pftReal, {.mask = "#####.##"}), decl::Button(1, "&Ok", true)}};
    return d;
  }
  TDoubler() : TEntryForm(nullptr, Declaration()) {}
  void BeforeShow() override {
    BindReal(100, value);
    BindReal(101, twice);
  }
  // The controls are read first, or the step would compute from the old value. Writing back then
  // fills every bound control, which is why the field now being typed in needs protection.
  void PostEdit(plat::Control& c) override {
    // Only field 100 starts the computation. Without this line, leaving 101 would replace the
    // typed 9 by the computed 8 again.
    if (c.tag() != 100) return;
    TransferFields(forms::kControlsToFields);
    twice = value.value() * 2;
    TransferFields(forms::kFieldsToControls);
  }
  foundation::Real48 value = 1.0L, twice = 2.0L;
};

// A quick typist's digits in the next field come before the post-edit step
// of the field left: the step leaves them; a slower typist finds the new
// value selected and types over it.
TEST_F(EntryFormTest, APostEditStepLeavesTheFieldMovedIntoAlone) {
  ModalScript script;
  script.onForm("TDoubler", [](plat::Form& f) {
    ui::focusTag(f, 100);
    ui::type("5");
    // Tab and digit are sent together and handled by one pump, so the 3 is already on its way when
    // the post-edit step of field 100 comes to run.
    plat::road::Key(plat::VK_TAB);
    plat::road::Type("3");
    ui::pump();
    EXPECT_EQ(FieldOf(f, 101).GetFieldAsExtended(), 3) << "typed before the step ran";
    ui::key(plat::VK_TAB, plat::kShift);
    ui::type("4");
    ui::key(plat::VK_TAB);
    EXPECT_EQ(FieldOf(f, 101).GetFieldAsExtended(), 8) << "the step's value";
    // 8 is selected after the step, so the 9 replaces it and does not make 89; this 9 is what ends
    // up in the variable.
    ui::type("9");
    ui::clickTag(f, 1);
  });
  auto form = std::make_unique<TDoubler>();
  TDoubler& d = *form;
  EXPECT_TRUE(form->Execute());
  EXPECT_EQ(d.twice.value(), 9);
}

TEST_F(EntryFormTest, SoftValidationLetsTheFieldBeLeft) {
  MaskVars v;
  ModalScript script;
  Run(
      v,
      [](TTestMaske& f) {
        // With the flag set, the value outside the range no longer holds the focus: the field is
        // only marked, and no message appears.
        FieldOf(f, 103).Model().SoftValidation = true;
        ui::typeInto(f, 103, "99999");
        ui::key(plat::VK_TAB);
        EXPECT_EQ(f.activeControl()->tag(), 104);
        EXPECT_TRUE(FieldOf(f, 103).Model().State() & efMarkedInvalid);
        ui::clickTag(f, 2);
      },
      script);
  EXPECT_TRUE(script.messages().empty());
}

TEST_F(EntryFormTest, OkValidatesTheActiveFieldOnEveryPath) {
  // Both ways press OK without a mouse click that would first move the focus off the field, so the
  // form itself has to validate the active field before it ends.
  struct Path {
    const char* name;
    std::function<void(TTestMaske&)> close;
  } paths[] = {
      {"Ctrl+Enter", [](TTestMaske&) { ui::key(plat::VK_RETURN, plat::kCtrl); }},
      {"accelerator", [](TTestMaske& f) { ui::activate(dynamic_cast<plat::Button&>(ui::requireTag(f, 1))); }},
  };
  for (const auto& p : paths) {
    MaskVars v;
    ModalScript script;
    script.alwaysAnswer({.textContains = "Der Wert ist nicht im zugelassenen Bereich"}, ModalResult::Ok);
    bool ok = Run(
        v,
        [&](TTestMaske& f) {
          ui::typeInto(f, 103, "99999");
          p.close(f);
          // The first attempt is refused: the form is still running and the focus is back on 103.
          // After the correction the same key or accelerator closes it, so just one message is
          // counted.
          EXPECT_TRUE(f.inModalRun()) << p.name;
          EXPECT_EQ(f.activeControl()->tag(), 103) << p.name;
          Retype(f, 103, "9");
          p.close(f);
        },
        script);
    EXPECT_TRUE(ok) << p.name;
    EXPECT_EQ(v.word, 9) << p.name;
    EXPECT_EQ(script.messages().size(), 1u) << p.name;
  }
}

TEST_F(EntryFormTest, EnterMovesLikeTabAndCtrlEnterPressesTheDefaultButton) {
  MaskVars v;
  ModalScript script;
  bool ok = Run(
      v,
      [](TTestMaske& f) {
        ui::focusTag(f, 101);
        ui::key(plat::VK_RETURN);
        EXPECT_EQ(f.activeControl()->tag(), 102);
        ui::key(plat::VK_DOWN);  // fields of an entry form advance with the arrows
        EXPECT_EQ(f.activeControl()->tag(), 103);
        ui::key(plat::VK_UP);
        EXPECT_EQ(f.activeControl()->tag(), 102);
        // The focus is on field 102, not on a button; Ctrl+Enter still presses the default one,
        // while Enter alone would move on.
        ui::key(plat::VK_RETURN, plat::kCtrl);
      },
      script);
  EXPECT_TRUE(ok);
}

TEST_F(EntryFormTest, EscapeWithoutDoneButtonCancels) {
  MaskVars v;
  ModalScript script;
  // This form has no button with tag 10. Where there is one, Escape works as that button and the
  // run ends with true.
  EXPECT_FALSE(Run(
      v, [](TTestMaske&) { ui::key(plat::VK_ESCAPE); }, script));
}

TEST_F(EntryFormTest, FunctionKeyFocusesItsButtonBeforeTheAction) {
  MaskVars v;
  ModalScript script;
  Run(
      v,
      [](TTestMaske& f) {
        ui::typeInto(f, 101, "4");
        f.trace.clear();
        ui::key(plat::VK_F2);
        ASSERT_EQ(f.trace.size(), 2u);
        // Focusing button 12 first makes field 101 lose the focus, so its post-edit step has run
        // by the time the action starts.
        EXPECT_EQ(f.trace[0], "PostEdit 101 focus 12");
        EXPECT_EQ(f.trace[1], "F2");
        ui::key(plat::VK_F2, plat::kShift);  // with a modifier nothing runs
        EXPECT_EQ(f.trace.size(), 2u) << f.trace.back();
        ui::clickTag(f, 2);
      },
      script);
}

TEST_F(EntryFormTest, BusyDropsAKeyDuringAnAction) {
  MaskVars v;
  ModalScript script;
  Run(
      v,
      [](TTestMaske& f) {
        f.keyInF2 = true;
        ui::key(plat::VK_F2);
        // F3 arrived while F2 was busy and must be dropped, not kept for later, so F2 is still the
        // last entry. The second F3 shows that the form takes keys again.
        EXPECT_EQ(f.trace.back(), "F2");
        EXPECT_FALSE(f.Busy);
        ui::key(plat::VK_F3);
        EXPECT_EQ(f.trace.back(), "F3");
        ui::clickTag(f, 2);
      },
      script);
}

TEST_F(EntryFormTest, AnExceptionInAnActionLeavesTheFormWorking) {
  MaskVars v;
  ModalScript script;
  std::vector<std::string> exceptions;
  plat::setExceptionHook([&](const std::string& what) { exceptions.push_back(what); });
  Run(
      v,
      [](TTestMaske& f) {
        f.throwInF2 = true;
        ui::key(plat::VK_F2);
        // The flag has to be cleared on the way out of a throwing action too; left set, it would
        // make the form drop the F3 that follows.
        EXPECT_FALSE(f.Busy);
        ui::key(plat::VK_F3);
        EXPECT_EQ(f.trace.back(), "F3");
        ui::clickTag(f, 2);
      },
      script);
  EXPECT_EQ(exceptions, std::vector<std::string>{"kaputt"});
}

TEST_F(EntryFormTest, DatesOutsideTheDayCountAreRefused) {
  MaskVars v;
  v.date = 100;
  ModalScript script;
  script.alwaysAnswer({.textContains = "Der Wert ist nicht im zugelassenen Bereich"}, ModalResult::Ok);
  bool ok = Run(
      v,
      [](TTestMaske& f) {
        // 5 June 2079 is day 65534, the highest the date field accepts. The day after would be
        // 65535; it still fits a 16-bit variable but is refused, and the focus stays.
        ui::typeInto(f, 102, "06062079");
        ui::key(plat::VK_TAB);
        EXPECT_EQ(f.activeControl()->tag(), 102);
        Retype(f, 102, "05062079");
        ui::clickTag(f, 1);
      },
      script);
  EXPECT_TRUE(ok);
  EXPECT_EQ(v.date, 0xFFFE);
}

TEST_F(EntryFormTest, AnUntouchedDateKeepsItsValue) {
  FormDecl d = TTestMaske::Declaration();
  // Changes a copy, because the declaration is shared by the other tests. Index 2 is the date
  // field with tag 102, so the position in the list matters here.
  d.controls[2].field.mask = "dd/mm/yy";
  MaskVars v;
  v.date = 10;  // 1900-01-11: outside the two-digit window of 1970, shown empty
  ModalScript script;
  script.onForm("TTestMaske", [](plat::Form& f) {
    EXPECT_EQ(FieldOf(f, 102).Text(), "  .  .  ");
    ui::clickTag(f, 1);
  });
  auto form = std::make_unique<TTestMaske>(nullptr, v, d);
  EXPECT_TRUE(form->Execute());
  // An empty date normally gives 0 back. Since nobody edited the field, the 10 it could not show
  // must survive instead.
  EXPECT_EQ(v.date, 10);
}

TEST_F(EntryFormTest, BindingErrorsNameTheTag) {
  MaskVars v;
  // Not executed, so BeforeShow adds no bindings of its own. Each of the three calls then fails
  // for another reason: a length that differs from the field's, a word bound to a real field, and
  // a tag without a control.
  TTestMaske f(nullptr, v);
  foundation::ShortString<30> s;
  f.BindString(100, s);
  uint16_t w = 0;
  f.BindWord(101, w);
  f.BindWord(150, w);
  EXPECT_EQ(bindingErrors_,
            (std::vector<std::string>{"Feldl\xE4nge falsch! 100", "Feld falsch! 101", "Feld fehlt! 150"}));
  // A failed binding is reported and not kept, so a later transfer cannot reach a variable of the
  // wrong kind.
  EXPECT_TRUE(f.Bindings().empty());
}

TEST_F(EntryFormTest, CenterOnOwnerAndHelpers) {
  MaskVars v;
  plat::Form owner(nullptr);
  owner.setBounds(100, 100, 600, 400);
  TTestMaske f(&owner, v);
  f.setBounds(0, 0, 200, 100);
  f.CenterOnOwner();
  // Half the spare room is added to the owner's corner: 100 + (600 - 200) / 2 is 300 across and
  // 100 + (400 - 100) / 2 is 250 down.
  EXPECT_EQ(f.left(), 300);
  EXPECT_EQ(f.top(), 250);
  f.HideTag(103, true);
  EXPECT_FALSE(FieldOf(f, 103).visible());
  f.DisableTag(999, true);           // nothing happens
  EXPECT_TRUE(f.PostFocusTag(103));  // hidden but enabled
  EXPECT_FALSE(f.FocusTag(999));
}

}  // namespace
}  // namespace forms

namespace forms {
namespace {

// A form with a Done button, tag 10, in place of OK and with Cancel on tag 3. It binds in its
// constructor, so word and date must outlive it, and the same field feeds two variables.
class TDoneMaske : public TEntryForm {
 public:
  static const FormDecl& Declaration() {
    static const FormDecl d{
        "TDoneMaske",
        "Fertig",
        0,
        0,
        plat::FormBorder::Dialog,
        {decl::Field(100, "Menge", pftWord), decl::Field(101, "Datum", pftDate), decl::Button(10, "&Fertig"),
         decl::Button(3, "&Abbruch"), decl::Button(11, "&Hilfe")}};
    return d;
  }
  TDoneMaske(plat::Component* owner, uint16_t& word, uint16_t& date) : TEntryForm(owner, Declaration()) {
    BindWord(100, word);
    BindWord(100, second);  // two bindings of one tag: both transferred
    BindDate(101, date);
  }
  void F10Action() override { ++f10; }
  bool onKeyPreview(plat::KeyEvent& e) override {
    bool r = TEntryForm::onKeyPreview(e);
    // The base class runs first. A key that it handled and whose code it set to 0 is counted as
    // used up.
    if (r && e.vk == 0) ++clearedKeys;
    return r;
  }
  uint16_t second = 0;
  int f10 = 0, clearedKeys = 0;
};

TEST_F(EntryFormTest, EscapeWithDoneButtonValidatesThenEndsWithTrue) {
  uint16_t word = 1, date = 0;
  ModalScript script;
  script.alwaysAnswer({.textContains = "Der Wert ist nicht im zugelassenen Bereich"}, ModalResult::Ok);
  TDoneMaske* seen = nullptr;
  script.onForm("TDoneMaske", [&](plat::Form& f) {
    seen = &dynamic_cast<TDoneMaske&>(f);
    EXPECT_EQ(FieldOf(f, 101).Text(), "  .  .    ");  // day count 0: no date
    Retype(f, 100, "70000");
    // Escape acts as the Done button, so 70000 is validated and refused like with OK: the form
    // stays open and the focus returns to 100.
    ui::key(plat::VK_ESCAPE);
    EXPECT_TRUE(f.inModalRun());
    EXPECT_EQ(f.activeControl()->tag(), 100);
    ui::key(plat::VK_F10);
    // F10 reaches its action although field 100 still holds the refused value, and it adds no
    // second message.
    EXPECT_EQ(seen->f10, 1);
    EXPECT_EQ(seen->clearedKeys, 1);
    Retype(f, 100, "12");
    ui::key(plat::VK_ESCAPE);
  });
  auto form = std::make_unique<TDoneMaske>(nullptr, word, date);
  TDoneMaske* raw = form.get();
  EXPECT_TRUE(form->Execute());
  EXPECT_EQ(script.messages().size(), 1u);
  EXPECT_EQ(word, 12);
  EXPECT_EQ(raw->second, 12);
  EXPECT_EQ(date, 0);  // an empty date gives 0 back
}

TEST_F(EntryFormTest, TagThreeCancelsAndHelpOpensTheContext) {
  uint16_t word = 1, date = 0;
  std::vector<int> contexts;
  auto old = plat::setHelpHook([&](const std::string&, int context) { contexts.push_back(context); });
  foundation::helperState().helpContext = 4711;
  ModalScript script;
  // F1 opens help with the context set above, once, and the focus returns to the field, so typing
  // can go on.
  script.onForm("TDoneMaske", [&](plat::Form& f) {
    Retype(f, 100, "5");
    ui::key(plat::VK_F1);
    EXPECT_EQ(f.activeControl()->tag(), 100);  // back to the last data field
    Retype(f, 100, "99999");
    ui::clickTag(f, 3);  // Cancel: nothing reported
  });
  EXPECT_FALSE(ExecuteForm(std::make_unique<TDoneMaske>(nullptr, word, date)));
  EXPECT_EQ(contexts, std::vector<int>{4711});
  EXPECT_TRUE(script.messages().empty());
  // The hook captures a local vector, so the old one has to be put back before the test ends.
  plat::setHelpHook(old);
}

class TEingabe : public TEntryForm {
 public:
  static const FormDecl& Declaration() {
    static const FormDecl d{"TEingabe",
                            "Eingabe",
                            0,
                            0,
                            plat::FormBorder::Dialog,
                            {decl::Field(100, "Name", pftString, {.maxLength = 12}), decl::Button(1, "&Ok"),
                             decl::Button(2, "&Abbruch")}};
    return d;
  }
  // The dialog helper takes the form as a template argument and creates it itself, so this form
  // has to be constructible from an owner alone.
  explicit TEingabe(plat::Component* owner) : TEntryForm(owner, Declaration()) {}
};

TEST_F(EntryFormTest, InputStringDialogTrimsAndEnterPressesOk) {
  std::string text = "  alt  ";
  ModalScript script;
  script.onForm("TEingabe", [](plat::Form& f) {
    // Seven characters padded to the length of 12. The leading blanks are still shown; trimming
    // happens only to the result, where " neu" becomes "neu".
    EXPECT_EQ(FieldOf(f, 100).Text(), "  alt       ");
    Retype(f, 100, " neu");
    ui::key(plat::VK_RETURN);  // Enter-as-Tab is off: the default button
  });
  EXPECT_TRUE(InputStringDialogFor<TEingabe>(nullptr, text, 12));
  EXPECT_EQ(text, "neu");
}

}  // namespace
}  // namespace forms

namespace forms {
namespace {

// Thrown by the terminate hook so that control leaves BindWord and returns to the test with the
// exit code, while the process goes on.
struct Ended {
  int code;
};

TEST_F(EntryFormTest, ABindingErrorShowsTheTagAndEndsTheProgram) {
  SetBindingErrorHandler({});  // the path the program has before its start-up installs its own
  auto oldEnd = plat::setTerminateHook([](int code) { throw Ended{code}; });
  ModalScript script;
  // Has to be registered before the failing call, because the message box appears inside BindWord.
  script.onMessage({.text = "Feld fehlt! 150"}, ModalResult::Ok);
  MaskVars v;
  TTestMaske f(nullptr, v);
  uint16_t w = 0;
  try {
    f.BindWord(150, w);
    // Reached only if BindWord returned, which a missing tag must not allow without a handler.
    ADD_FAILURE() << "the program went on";
  } catch (const Ended& e) {
    EXPECT_EQ(e.code, 1);
  }
  // Restored after both outcomes, or a later test that ends the program would throw Ended with
  // nobody to catch it.
  plat::setTerminateHook(oldEnd);
}

TEST_F(EntryFormTest, FieldsPaintInEveryState) {
  MaskVars v;
  TTestMaske f(nullptr, v);
  auto& field = FieldOf(f, 101);
  field.SetFieldAsFloat(3.5);
  EXPECT_FALSE(field.paintToImage().empty());
  // The three images cover a plain field, one marked invalid with a selection, and a disabled one.
  // Only the presence of an image is checked, not its pixels.
  field.Model().SetStateBits(efMarkedInvalid, true);
  field.Model().SetSelection(0, 3);
  EXPECT_FALSE(field.paintToImage().empty());
  field.setEnabled(false);
  EXPECT_FALSE(field.paintToImage().empty());
}

}  // namespace
}  // namespace forms

namespace forms {
namespace {

TEST_F(EntryFormTest, CancelLeavesVariablesOfInvalidFieldsAlone) {
  MaskVars v;
  ModalScript script;
  bool ok = Run(
      v,
      [](TTestMaske& f) {
        // Written straight into the model, so these two fields are never entered or left and no
        // exit check sees them. The transfer at the end has to notice the bad values itself.
        FieldOf(f, 103).Model().SetText("99999");  // word out of range
        FieldOf(f, 104).Model().SetText("300");    // byte out of range
        Retype(f, 102, "31022026");                // impossible date
        ui::key(plat::VK_ESCAPE);
      },
      script);
  EXPECT_FALSE(ok);
  EXPECT_EQ(v.word, 7);
  EXPECT_EQ(v.byte, 3);
  EXPECT_EQ(v.date, 0);
}

TEST_F(EntryFormTest, AltBackspaceRestoresAndClearSelectionLeavesTheClipboard) {
  MaskVars v;
  ModalScript script;
  Run(
      v,
      [](TTestMaske& f) {
        auto& name = FieldOf(f, 100);
        ui::focusTag(f, 100);
        ui::type("X");  // replaces the selected text
        EXPECT_EQ(name.Text().substr(0, 1), "X");
        // Brings back the text the field had when it was entered, although the first key had
        // replaced all of it.
        ui::key(plat::VK_BACK, plat::kAlt);
        EXPECT_EQ(name.Text().substr(0, 6), "M\xFCller");
        plat::Clipboard::setText("bleibt");
        name.SetSelection(0, 3);
        // The three cleared places become blanks and "ler" stays where it was. Unlike a cut, this
        // leaves the clipboard as it is.
        name.ClearSelection();
        EXPECT_EQ(name.Text().substr(0, 6), "   ler");
        EXPECT_EQ(plat::Clipboard::text(), "bleibt");
        name.SetTextByPaste("Neu");
        EXPECT_EQ(name.Text().substr(0, 4), "Neu ");
        ui::clickTag(f, 2);
      },
      script);
}

}  // namespace
}  // namespace forms

namespace forms {
namespace {

TEST_F(EntryFormTest, AFieldsOwnErrorEventTakesTheReport) {
  MaskVars v;
  ModalScript script;
  std::vector<uint16_t> codes;
  bool ok = Run(
      v,
      [&](TTestMaske& f) {
        // With this event set the field hands its error code over here, and no message box
        // appears. The captured vector outlives the form, which is gone when Run returns.
        FieldOf(f, 103).OnError = [&](TWidBaseEntryField&, uint16_t code, const std::string&) {
          codes.push_back(code);
        };
        Retype(f, 103, "99999");
        ui::key(plat::VK_RETURN, plat::kCtrl);  // OK is refused once
        // The same unchanged value is reported again for each attempt to close, which makes two
        // codes; only the corrected 5 lets the form end.
        ui::key(plat::VK_RETURN, plat::kCtrl);  // and again, reported again
        Retype(f, 103, "5");
        ui::key(plat::VK_RETURN, plat::kCtrl);
      },
      script);
  EXPECT_TRUE(ok);
  EXPECT_EQ(codes, (std::vector<uint16_t>{kErrRange, kErrRange}));
  EXPECT_TRUE(script.messages().empty());
  EXPECT_EQ(v.word, 5);
}

}  // namespace
}  // namespace forms

namespace forms {
namespace {

TEST_F(EntryFormTest, ARequiredNumberStartsUninitialized) {
  FormDecl d{"TPflicht",
             "Pflicht",
             0,
             0,
             plat::FormBorder::Dialog,
             {decl::Field(100, "Menge", pftWord, {.inputRequired = true}),
              decl::Field(101, "Name", pftString, {.maxLength = 5, .inputRequired = true})}};
  TEntryForm f(nullptr, d);
  auto& number = FieldOf(f, 100);
  // A number cannot be seen to be missing, since 0 is a value too, so a required one starts with
  // this flag. A required string needs none, because blank text is enough.
  EXPECT_TRUE(number.Model().Uninitialized);
  EXPECT_FALSE(FieldOf(f, 101).Model().Uninitialized);
  number.SetFieldAsInteger(5);
  // A value set by the program does not count as input: the field still shows its five places
  // blank and fails as required.
  EXPECT_EQ(number.Model().DisplayText(false), "     ");
  EXPECT_EQ(number.Model().ValidateField(false, false), kErrRequired);
}

}  // namespace
}  // namespace forms
