#pragma once
// The entry form: the base of every mask and dialog. A form is built from a
// static declaration of its controls, binds program variables to its fields
// by Tag, runs modally with Execute, and gives buttons and keys their roles
// by Tag (1 OK, 2/3 Cancel, 10 Done, 11 Help, 12-20 F2-F10, 21/22 PageUp/
// PageDown, 100 and up data fields named Feld100, Feld101, ...).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "forms/widbase.h"
#include "forms/widentry.h"
#include "forms/widmeter.h"
#include "foundation/real48.h"
#include "foundation/shortstring.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/form.h"
#include "platform/timer.h"

namespace forms {

// The directions of TEntryForm::TransferFields: the bound variables into the
// form's controls before it shows, and the controls back into the variables
// once it has closed.
inline constexpr uint16_t kControlsToFields = 1;
inline constexpr uint16_t kFieldsToControls = 2;

class TEntryForm;

// ---- declarations ------------------------------------------------------------

struct FieldOptions {
  std::string mask;        // empty: the data type's default (strings: "X" x maxLength)
  uint16_t maxLength = 0;  // 0: the mask's length
  uint8_t decimals = 0;
  std::string rangeLo, rangeHi;
  // inputRequired: an empty field is an error; a required field of type
  // char .. comp also starts uninitialized (shown empty until edited).
  bool readOnly = false, disabled = false, hidden = false, inputRequired = false, uninitialized = false;
  bool softValidation = false;
  std::string unit;  // label right of the field
};

enum class CtlKind {
  Field,
  Check,
  Radio,
  RadioGroup,
  Combo,
  List,
  Label,
  Text,
  Button,
  Table,
  ArrayEditor,
  Notebook,
  Group,
  Image,
  Meter,
  Timer
};

struct WidgetDecl;  // tables, array editors, notebooks (widgetdecl.h)

struct CtlDecl {
  CtlKind kind = CtlKind::Text;
  int tag = 0;
  std::string caption;  // label of a field, caption of the others
  uint8_t dataType = 0;
  FieldOptions field;
  std::vector<std::string> items;
  bool isDefault = false;
  std::string name;     // empty: Feld<Tag> for data fields, else by kind and number
  plat::Rect bounds{};  // empty: laid out automatically
  int interval = 0;     // timers
  bool hidden = false;
  std::shared_ptr<const WidgetDecl> widget;  // tables, array editors, notebooks
  // Laid out on the row of the control before it, to its right (fields and
  // labels).
  bool besidePrevious = false;
};

struct FormDecl {
  std::string cls;
  std::string caption;
  int clientWidth = 0, clientHeight = 0;  // 0: from the layout
  plat::FormBorder border = plat::FormBorder::Dialog;
  std::vector<CtlDecl> controls;
};

// Declaration helpers.
namespace decl {
CtlDecl Field(int tag, std::string label, uint8_t dataType, FieldOptions opts = {});
CtlDecl Check(int tag, std::string caption);
CtlDecl Radio(int tag, std::string caption);
CtlDecl RadioGroup(int tag, std::string caption, std::vector<std::string> items);
CtlDecl Combo(int tag, std::string label, std::vector<std::string> items);
CtlDecl List(int tag, std::vector<std::string> items = {});
CtlDecl Label(std::string caption, int tag = 0, std::string name = {});
CtlDecl Text(std::string caption);
CtlDecl Button(int tag, std::string caption, bool isDefault = false, std::string name = {});
CtlDecl Meter(std::string name, plat::Rect bounds, bool hidden = false);
CtlDecl Timer(std::string name, int interval);
CtlDecl Group(std::string caption);
}  // namespace decl

// ---- the entry form's control subclasses ---------------------------------------

namespace entryform {

// Buttons dispatch by Tag to the form's actions after their own click.
class TButton : public plat::Button {
 public:
  using plat::Button::Button;
  void click() override;
  void onEnter(plat::Control* from) override;
  void onExit(plat::Control* to) override;
};

class TCheckBox : public plat::CheckBox {
 public:
  using plat::CheckBox::CheckBox;
  void onEnter(plat::Control* from) override;
  void onExit(plat::Control* to) override;
};

class TRadioButton : public plat::RadioButton {
 public:
  using plat::RadioButton::RadioButton;
  void onEnter(plat::Control* from) override;
  void onExit(plat::Control* to) override;
};

class TComboBox : public plat::ComboBox {
 public:
  using plat::ComboBox::ComboBox;
  void onEnter(plat::Control* from) override;
  void onExit(plat::Control* to) override;
};

class TRadiogroup : public plat::RadioGroup {
 public:
  using plat::RadioGroup::RadioGroup;
  void onEnter(plat::Control* from) override;
  void onExit(plat::Control* to) override;
};

class TWidPictureField : public forms::TWidPictureField {
 public:
  using forms::TWidPictureField::TWidPictureField;
  void onEnter(plat::Control* from) override;
  void onExit(plat::Control* to) override;
  void onMouseDown(plat::MouseEvent& e) override;
  // The whole text selected with the caret at its end, as a field entered
  // by Tab, Shift+Tab or a click shows it: what is typed replaces it.
  void SelectForEntry();
};

// The seams of the table grid and the array editor: their controls derive
// from these and report focus to the form (InTable / InArrayEditor).
class TableFocusSeam {
 public:
  static void Entered(plat::Control& table);
  static void Exited(plat::Control& table);
};
class ArrayEditorFocusSeam {
 public:
  static void Entered(plat::Control& editor);
  static void Exited(plat::Control& editor);
  // After the array editor's own check of its current element.
  static void Validated(plat::Control& editor);
};

// Controls holding an edit of their own (the array editor's current item)
// save it before the controls are transferred back, also when an
// accelerator closed the form without moving the focus.
class ClosingSaver {
 public:
  virtual ~ClosingSaver() = default;
  virtual void SaveBeforeClose() = 0;
};

}  // namespace entryform

// ---- bindings -------------------------------------------------------------------

enum class BindingKind : uint8_t {
  Real = 1,
  String = 2,
  Date = 3,
  Word = 4,
  Byte = 5,
  Char = 6,
  Chars = 7,
  BooleanField = 9,
  LongInt = 11,
  CheckBox = 12,
  RadioButton = 13,
  RadioGroup = 15,
  ComboBox = 20
};

// One variable bound to a tagged control: typed transfers that know the
// variable's capacity. Direction 1 leaves a variable alone while its field
// holds no valid value (a number out of range, an impossible date), so a
// cancelled form never writes a wrapped or made-up value.
struct FieldBinding {
  BindingKind kind;
  uint16_t tag;
  uint16_t length;                                   // bytes of the variable
  std::function<void(plat::Component&)> toControl;   // direction 2
  std::function<void(plat::Component&)> toVariable;  // direction 1
};

// What a binding error does: the run-time error path of the program (a
// rescue file when automatic backup is off, then the report). The program's
// start-up installs it; until then the report is shown and the program ends.
using BindingErrorHandler = std::function<void(const std::string& message)>;
// Returns the handler it replaces; empty: the default.
BindingErrorHandler SetBindingErrorHandler(BindingErrorHandler handler);
void ReportBindingError(const std::string& message);

// ---- the form -----------------------------------------------------------------

struct EntryFormGlobals {
  bool CenterOnExecute = true;
};
EntryFormGlobals& entryFormGlobals();

class TEntryForm : public plat::Form {
 public:
  TEntryForm(plat::Component* owner, const FormDecl& declaration);
  ~TEntryForm() override;

  // Fields of the base.
  uint8_t BoundLength = 0;
  bool HasDoneButton = false;
  bool InArrayEditor = false;
  bool InTable = false;
  bool OkPressed = false;
  bool EnterAsTab = true;
  bool ButtonsReportFocus = false;
  uint16_t LastDataTag = 0xFFFF;
  bool Busy = false;
  bool Closing = false;

  TWidController& Controller() { return *controller_; }
  const std::vector<FieldBinding>& Bindings() const { return bindings_; }

  // Runs the form modally between the two transfers; true for OK or Done.
  // The caller frees the form afterwards (see ExecuteForm).
  bool Execute();
  bool ExecuteKeep();

  // Hooks and actions.
  virtual void BeforeShow() {}
  virtual void AfterShow() {}
  // Moves the bound fields' values (kFieldsToControls or kControlsToFields).
  virtual void TransferFields(uint16_t direction);
  virtual void OkAction();
  virtual void CancelAction();
  virtual void DoneAction();
  virtual void EscapeKey();
  virtual void HelpAction();
  virtual void F1Key();
  virtual void F2Action() {}  // F2..F10 do nothing until a mask that serves the key overrides them
  virtual void F3Action() {}
  virtual void F4Action() {}
  virtual void F5Action() {}
  virtual void F6Action() {}
  virtual void F7Action() {}
  virtual void F8Action() {}
  virtual void F9Action() {}
  virtual void F10Action() {}
  void FKey(int n);  // F2..F10: FocusTag(n + 10), then the action
  void RunFAction(int n);
  virtual void PageUpAction() {}
  virtual void PageDownAction() {}
  virtual void PageUpKey() { PageUpAction(); }
  virtual void PageDownKey() { PageDownAction(); }
  virtual void FieldEntered(plat::Control& control);
  virtual void FieldExited(plat::Control& control) {}
  virtual void ArrayEditorValidated() {}
  // Runs after a control lost the focus with a valid value.
  virtual void PostEdit(plat::Control& control) {}

  // Tags.
  plat::Component* FindTag(int tag) const { return findTag(tag); }
  bool FocusTag(int tag);
  bool PostFocusTag(int tag);
  void HideTag(int tag, bool hide);
  void DisableTag(int tag, bool disable);
  void SetTagCaption(int tag, const std::string& text);
  void SetTagUninitialized(int tag, bool value);
  TWidPictureField* FieldByTag(int tag) const;
  void CenterOnOwner();
  [[nodiscard]] bool ConfirmDiscardChanges();
  [[nodiscard]] static bool StubFalse() { return false; }

  // Bindings.
  void BindReal(uint16_t tag, foundation::Real48& variable);
  template <std::size_t N>
  void BindString(uint16_t tag, foundation::ShortString<N>& variable) {
    BindStringAccess(
        tag, static_cast<uint16_t>(N), [&variable] { return variable.str(); },
        [&variable](const std::string& s) { variable.assign(s); });
  }
  void BindString(uint16_t tag, std::string& variable, uint16_t maxLength);
  void BindDate(uint16_t tag, uint16_t& variable);
  void BindWord(uint16_t tag, uint16_t& variable);
  // A field of a packed record is read and written by value through these,
  // never bound by reference.
  void BindDate(uint16_t tag, std::function<uint16_t()> get, std::function<void(uint16_t)> set);
  void BindWord(uint16_t tag, std::function<uint16_t()> get, std::function<void(uint16_t)> set);
  void BindByte(uint16_t tag, uint8_t& variable);
  void BindChar(uint16_t tag, char& variable);
  void BindChars(uint16_t tag, std::span<char> variable);
  void BindBoolean(uint16_t tag, bool& variable);
  void BindLongInt(uint16_t tag, int32_t& variable);
  void BindCheckBox(uint16_t tag, bool& variable) { BindBoolean(tag, variable); }
  void BindRadioButton(uint16_t tag, bool& variable) { BindBoolean(tag, variable); }
  void BindRadioGroup(uint16_t tag, int16_t& variable);
  void BindComboBox(uint16_t tag, int16_t& variable);

  // Key routing of the platform.
  [[nodiscard]] bool onKeyPreview(plat::KeyEvent& e) override;
  [[nodiscard]] bool isDialogKey(const plat::KeyEvent& e, plat::Control* active) override;

  // Dispatch of a button by its Tag (the button's own click ran before).
  void ButtonClicked(plat::Button& button);

 protected:
  // Validates the active entry field before a closing action; false when
  // the form must stay open (the error was reported once).
  [[nodiscard]] bool ValidateActiveField();
  void Build(const FormDecl& declaration);

 private:
  friend class BusyScope;
  uint16_t CheckBoundField(uint16_t tag, int expectedType);
  void BindStringAccess(uint16_t tag, uint16_t maxLength, std::function<std::string()> get,
                        std::function<void(const std::string&)> set);
  void AddBinding(FieldBinding b) { bindings_.push_back(std::move(b)); }
  void SaveOpenEdits();
  void Close(bool ok);
  void RunPostEdit(plat::Control& field);

  TWidController* controller_ = nullptr;
  std::vector<FieldBinding> bindings_;
  // The field the focus moved into while a post-edit step runs: what the
  // user typed there since is not written over.
  plat::Ref<plat::Control> typedInto_;
  int reportsAtDispatch_ = -1;
};

// Runs the form and frees it: the result of Execute.
bool ExecuteForm(std::unique_ptr<TEntryForm> form);

// Creates a form of class F with the main window as owner, centres it, runs
// it and returns whether it ended with OK.
template <class F>
bool ShowFormCentered() {
  auto form = std::make_unique<F>(plat::Application::instance().mainForm());
  form->CenterOnOwner();
  return ExecuteForm(std::move(form));
}

// The one-field input dialog: the text bound to Tag 100.
[[nodiscard]] bool InputStringDialog(std::unique_ptr<TEntryForm> form, std::string& text, uint16_t maxLength);
template <class F>
[[nodiscard]] bool InputStringDialogFor(plat::Component* owner, std::string& text, uint16_t maxLength) {
  return InputStringDialog(std::make_unique<F>(owner), text, maxLength);
}
template <class F>
[[nodiscard]] bool InputStringDialogMain(std::string& text, uint16_t maxLength) {
  return InputStringDialogFor<F>(plat::Application::instance().mainForm(), text, maxLength);
}

}  // namespace forms
