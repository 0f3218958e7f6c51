/*
 * Builds a dialog form from a list of control declarations and runs it modally, moving values into
 * the controls before it shows and back out after it closes. The constructor creates the
 * controller and then lays the controls out in rows, on the form or on notebook pages. While the
 * form is open, button clicks and previewed keys are dispatched by numeric tag to action methods,
 * and a busy flag drops input that arrives inside such a dispatch. Control subclasses report focus
 * changes to the owning form, which remembers the last data field. Actions that accept the form
 * first check the active field and pending errors, while cancelling skips that check.
 */
#include "forms/entryform.h"

#include <algorithm>
#include <exception>
#include <map>
#include <utility>

#include "forms/formgeometry.h"
#include "forms/msgdlg.h"
#include "forms/widexcpt.h"
#include "forms/widgetdecl.h"
#include "foundation/helpers.h"
#include "foundation/shortstr.h"
#include "platform/application.h"
#include "platform/io/application_hooks.h"
#include "platform/graphics.h"
#include "platform/io/messagebox.h"

namespace forms {

// ---- declaration helpers --------------------------------------------------------

namespace decl {
CtlDecl Field(int tag, std::string label, uint8_t dataType, FieldOptions opts) {
  CtlDecl d{CtlKind::Field, tag, std::move(label), dataType};
  d.field = std::move(opts);
  return d;
}
CtlDecl Check(int tag, std::string caption) {
  return {CtlKind::Check, tag, std::move(caption)};
}
CtlDecl Radio(int tag, std::string caption) {
  return {CtlKind::Radio, tag, std::move(caption)};
}
CtlDecl RadioGroup(int tag, std::string caption, std::vector<std::string> items) {
  CtlDecl d{CtlKind::RadioGroup, tag, std::move(caption)};
  d.items = std::move(items);
  return d;
}
CtlDecl Combo(int tag, std::string label, std::vector<std::string> items) {
  CtlDecl d{CtlKind::Combo, tag, std::move(label)};
  d.items = std::move(items);
  return d;
}
CtlDecl List(int tag, std::vector<std::string> items) {
  CtlDecl d{CtlKind::List, tag};
  d.items = std::move(items);
  return d;
}
CtlDecl Label(std::string caption, int tag, std::string name) {
  CtlDecl d{CtlKind::Label, tag, std::move(caption)};
  d.name = std::move(name);
  return d;
}
CtlDecl Text(std::string caption) {
  return {CtlKind::Text, 0, std::move(caption)};
}
CtlDecl Button(int tag, std::string caption, bool isDefault, std::string name) {
  CtlDecl d{CtlKind::Button, tag, std::move(caption)};
  d.isDefault = isDefault;
  d.name = std::move(name);
  return d;
}
CtlDecl Meter(std::string name, plat::Rect bounds, bool hidden) {
  CtlDecl d{CtlKind::Meter};
  d.name = std::move(name);
  d.bounds = bounds;
  d.hidden = hidden;
  return d;
}
CtlDecl Timer(std::string name, int interval) {
  CtlDecl d{CtlKind::Timer};
  d.name = std::move(name);
  d.interval = interval;
  return d;
}
CtlDecl Group(std::string caption) {
  return {CtlKind::Group, 0, std::move(caption)};
}
}  // namespace decl

// ---- re-entry and closing guards ------------------------------------------------

// Busy for the length of a dispatch, whatever ends it.
class BusyScope {
 public:
  // The report count at the start is kept so that ValidateActiveField can tell whether an error
  // was reported during this dispatch.
  explicit BusyScope(TEntryForm& form) : form_(form) {
    form_.Busy = true;
    form_.reportsAtDispatch_ = form_.Controller().ReportCount();
  }
  // Back to -1, which turns off the report comparison in ValidateActiveField outside a dispatch.
  ~BusyScope() {
    form_.Busy = false;
    form_.reportsAtDispatch_ = -1;
  }

 private:
  TEntryForm& form_;
};

// Closing stays on once a closing action finished; an exception takes it back.
class ClosingScope {
 public:
  // The count of exceptions in flight is taken here and compared in the destructor. A plain test
  // for an exception in flight would give a wrong answer when the scope itself is opened during
  // unwinding.
  explicit ClosingScope(bool& flag) : flag_(flag), exceptions_(std::uncaught_exceptions()) { flag_ = true; }
  ~ClosingScope() {
    if (std::uncaught_exceptions() > exceptions_) flag_ = false;
  }

 private:
  bool& flag_;
  int exceptions_;
};

// ---- binding errors ---------------------------------------------------------------

namespace {

// A function-local static is constructed on first use, so a handler can be installed from another
// static initializer without depending on the order of initialization.
BindingErrorHandler& bindingErrorHandler() {
  static BindingErrorHandler handler;
  return handler;
}

// Null when the owner is missing or is not an entry form; callers test for it, so these controls
// also work on other forms.
TEntryForm* OwnerForm(plat::Control& c) {
  return dynamic_cast<TEntryForm*>(c.owner());
}

}  // namespace

// Hands back the handler that was installed before, so a caller can put it back later.
BindingErrorHandler SetBindingErrorHandler(BindingErrorHandler handler) {
  return std::exchange(bindingErrorHandler(), std::move(handler));
}

// With a handler installed, control returns to the caller after the handler ran. Without one the
// message is shown and termination is requested with exit code 1.
void ReportBindingError(const std::string& message) {
  if (bindingErrorHandler()) {
    bindingErrorHandler()(message);
    return;
  }
  plat::MessageBox::show(nullptr, message, "", plat::MessageType::None, plat::MessageButtons::Ok);
  plat::Terminate(1);
}

EntryFormGlobals& entryFormGlobals() {
  static EntryFormGlobals globals;
  return globals;
}

// ---- control subclasses -------------------------------------------------------------

namespace entryform {

void TButton::click() {
  plat::Button::click();
  if (TEntryForm* f = OwnerForm(*this)) f->ButtonClicked(*this);
}
// Buttons report focus only when the form asks for it through ButtonsReportFocus, unlike the data
// controls below, which report unconditionally.
void TButton::onEnter(plat::Control* from) {
  plat::Button::onEnter(from);
  if (TEntryForm* f = OwnerForm(*this); f && f->ButtonsReportFocus) f->FieldEntered(*this);
}
void TButton::onExit(plat::Control* to) {
  plat::Button::onExit(to);
  if (TEntryForm* f = OwnerForm(*this); f && f->ButtonsReportFocus) f->FieldExited(*this);
}

// The base class handles the focus change first, so the form is told when the control has already
// done its own work.
#define REPORTS_FOCUS(Class, Base)                                \
  void Class::onEnter(plat::Control* from) {                      \
    Base::onEnter(from);                                          \
    if (TEntryForm* f = OwnerForm(*this)) f->FieldEntered(*this); \
  }                                                               \
  void Class::onExit(plat::Control* to) {                         \
    Base::onExit(to);                                             \
    if (TEntryForm* f = OwnerForm(*this)) f->FieldExited(*this);  \
  }
REPORTS_FOCUS(TCheckBox, plat::CheckBox)
REPORTS_FOCUS(TRadioButton, plat::RadioButton)
REPORTS_FOCUS(TComboBox, plat::ComboBox)
REPORTS_FOCUS(TRadiogroup, plat::RadioGroup)
#undef REPORTS_FOCUS

void TWidPictureField::onEnter(plat::Control* from) {
  forms::TWidPictureField::onEnter(from);
  if (TEntryForm* f = OwnerForm(*this)) f->FieldEntered(*this);
  // Set again on each entry, after the form was told, so a value set by FieldEntered or between
  // two visits does not last.
  Model().SetAutoAdvanceUpDown(true);
}
void TWidPictureField::onExit(plat::Control* to) {
  forms::TWidPictureField::onExit(to);
  if (TEntryForm* f = OwnerForm(*this)) f->FieldExited(*this);
}
void TWidPictureField::onMouseDown(plat::MouseEvent& e) {
  // Read before the base call, because that call can itself give the field the focus. Both tests
  // together single out the click that brought the focus in; a later click in the focused field
  // keeps the caret where the mouse put it.
  const bool entering = !focused();
  forms::TWidPictureField::onMouseDown(e);
  if (entering && focused() && e.button == plat::MouseButton::Left) SelectForEntry();
}
void TWidPictureField::SelectForEntry() {
  if (Model().AutoSelect) SelectWholeText();
}

// The flag changes before the form is told, so FieldEntered and FieldExited see the new state.
// isDialogKey reads it to leave key handling to the base form while a table has the focus.
void TableFocusSeam::Entered(plat::Control& table) {
  if (TEntryForm* f = OwnerForm(table)) {
    f->InTable = true;
    f->FieldEntered(table);
  }
}
void TableFocusSeam::Exited(plat::Control& table) {
  if (TEntryForm* f = OwnerForm(table)) {
    f->InTable = false;
    f->FieldExited(table);
  }
}
// Works as the table seam does, but with a flag of its own, because isDialogKey treats Tab
// differently inside an array editor.
void ArrayEditorFocusSeam::Entered(plat::Control& editor) {
  if (TEntryForm* f = OwnerForm(editor)) {
    f->InArrayEditor = true;
    f->FieldEntered(editor);
  }
}
void ArrayEditorFocusSeam::Exited(plat::Control& editor) {
  if (TEntryForm* f = OwnerForm(editor)) {
    f->InArrayEditor = false;
    f->FieldExited(editor);
  }
}
void ArrayEditorFocusSeam::Validated(plat::Control& editor) {
  if (TEntryForm* f = OwnerForm(editor)) f->ArrayEditorValidated();
}

}  // namespace entryform

// ---- building ---------------------------------------------------------------------

namespace {

constexpr int kMargin = 8, kRowHeight = 28, kLabelWidth = 160, kCharWidth = 8, kButtonWidth = 88,
              kButtonHeight = 25;
// The widest client area a form may have: a 1024-pixel screen less the
// window's frame.
constexpr int kMaxClientWidth = 1008;
// The character height of a title bar's font, as window managers set it.
constexpr int kTitleFontHeight = -14;

// A control owned by the form and placed on it.
template <class T>
T* NewChild(plat::Form& form) {
  auto* c = new T(&form);
  c->setParent(&form);
  return c;
}

// Where a control beside the row's last one starts: in a second column
// when the row leaves room for it, else right after the row.
int BesideLeft(int rowRight) {
  // The second column starts at 8 + 160 + 280 = 448. A row ending at 300 therefore continues at
  // 448, and one ending at 500 continues at 512.
  return std::max(rowRight + 12, kMargin + kLabelWidth + 280);
}

int FieldWidth(uint16_t maxLength) {
  // A length of 1 gives 16 and is raised to 40, 15 gives 128, and 255 gives 2048 and is cut to
  // 420. Longer texts have to scroll inside the field.
  return std::clamp(maxLength * kCharWidth + 8, 40, 420);
}

}  // namespace

// The controller must exist before Build, which stores the cancel and help buttons in it. Key
// preview is what lets onKeyPreview see keys ahead of the focused control.
TEntryForm::TEntryForm(plat::Component* owner, const FormDecl& declaration) : plat::Form(owner) {
  setKeyPreview(true);
  setClassName(declaration.cls);
  controller_ = new TWidController(this);
  controller_->setName("WidController1");
  controller_->OnPostEdit = [this](plat::Control& field, plat::Control*) { RunPostEdit(field); };
  Build(declaration);
}

TEntryForm::~TEntryForm() = default;

void TEntryForm::RunPostEdit(plat::Control& field) {
  // The step runs once the focus has moved on: the field it moved into
  // keeps what was typed there, else shows its new value selected whole.
  plat::Ref<entryform::TWidPictureField> entered(
      dynamic_cast<entryform::TWidPictureField*>(plat::Application::instance().focusedControl()));
  // Nothing was entered for this purpose if the focus is still in the edited field or went to a
  // control of another owner.
  if (entered && (entered.get() == &field || OwnerForm(*entered) != this)) entered = {};
  typedInto_ = entered && entered->GetFieldModified() ? plat::Ref<plat::Control>(entered.get())
                                                      : plat::Ref<plat::Control>();
  // Clears typedInto_ on leaving the function, also when PostEdit throws, so the mark holds just
  // for the length of this step.
  struct Reset {
    plat::Ref<plat::Control>& ref;
    ~Reset() { ref = {}; }
  } reset{typedInto_};
  PostEdit(field);
  // Focus and modified state are read again because PostEdit may have moved the focus or written
  // to the field. Selecting a text the user has begun would let the next key replace it.
  if (entered && entered->focused() && !entered->GetFieldModified()) entered->SelectForEntry();
}

// Works in two passes. The declared controls are placed row by row first, while buttons for the
// bottom rows are merely collected; their place depends on the form's width and height, which are
// known only after the last row.
void TEntryForm::Build(const FormDecl& d) {
  setCaption(d.caption);
  setBorderStyle(d.border);
  // The rows of the form, and of each notebook page apart: a control a page
  // holds is laid out on that page, with its label.
  entryform::LayoutFlow form{kMargin, 240};
  std::vector<entryform::LayoutFlow> pages;
  const std::map<std::string, int> pageOf = entryform::PageFlowsOf(d, pages);
  entryform::LayoutFlow* flow = &form;
  // These two are bound to the form's own flow, not to the current one. Rows laid out on a
  // notebook page through `flow` leave them alone, so the bottom buttons and the form size follow
  // the form's rows.
  int& y = form.y;
  int& maxRight = form.right;
  int labelCount = 0, buttonCount = 0, checkCount = 0, radioCount = 0, comboCount = 0, otherCount = 0;
  std::vector<plat::Button*> buttons;
  // Bounds given in the declaration win over the computed place. In both cases the right edge is
  // recorded, for the flow's width and for a control that follows beside this one. The vertical
  // position is left to the caller, since row heights differ by kind.
  auto place = [&](plat::Control& c, const CtlDecl& cd, int x, int w, int h) {
    if (cd.bounds.empty()) {
      c.setBounds(x, flow->y, w, h);
    } else {
      c.setBounds(cd.bounds);
    }
    flow->right = std::max(flow->right, c.left() + c.width());
    flow->rowRight = c.left() + c.width();
  };
  // A declared name comes first, then the tag, then a running number. Tag 105 gives "Feld105", and
  // the first unnamed check box with a tag below 100 gives "CheckBox1". The counter advances only
  // when its number is used.
  auto named = [&](plat::Component& c, const CtlDecl& cd, const std::string& kind, int& counter) {
    c.setTag(cd.tag);
    c.setName(!cd.name.empty() ? cd.name
              : cd.tag >= 100  ? "Feld" + std::to_string(cd.tag)
                               : kind + std::to_string(++counter));
  };
  // A field's label left of it; beside the control before it, as wide as
  // its text. Returns where the field goes.
  auto addLabel = [&](const CtlDecl& cd) {
    // In the first column the field starts at 8 + 160 = 168 whether or not it has a label, which
    // keeps the fields aligned. Beside another control, a label 50 wide starting at 448 puts the
    // field at 502, and without a label the field starts at 448 itself.
    const int left = cd.besidePrevious ? BesideLeft(flow->rowRight) : kMargin;
    const int width = cd.caption.empty()  ? 0
                      : cd.besidePrevious ? plat::TextWidth(font(), cd.caption) + 8
                                          : kLabelWidth - 4;
    if (!cd.caption.empty()) {
      auto* l = NewChild<plat::Label>(*this);
      l->setName("Label" + std::to_string(++labelCount));
      l->setText(cd.caption);
      // A field placed by the declaration has its label left of it.
      if (!cd.bounds.empty())
        l->setBounds(kMargin, cd.bounds.top + 4, std::max(0, cd.bounds.left - 4 - kMargin), 20);
      else
        l->setBounds(left, flow->y + 4, width, 20);
      flow->labels.push_back(l);
    }
    return cd.besidePrevious ? left + width + (width ? 4 : 0) : kMargin + kLabelWidth;
  };
  for (const CtlDecl& cd : d.controls) {
    const auto onPage = pageOf.find(entryform::DeclaredName(cd));
    flow = onPage == pageOf.end() ? &form : &pages[onPage->second];
    // A control beside the one before it shares that control's row.
    if (cd.besidePrevious) flow->y = flow->rowTop;
    // Kept so that a following control with besidePrevious can return to this row. A field
    // starting at 100 moves y on to 128, and its neighbour sets y back to 100 before it is placed.
    flow->rowTop = flow->y;
    switch (cd.kind) {
      case CtlKind::Field: {
        const int fieldLeft = addLabel(cd);
        auto* f = NewChild<entryform::TWidPictureField>(*this);
        named(*f, cd, "WidPictureField", otherCount);
        // The type comes first, then the mask, then the length, because the model ignores a length
        // below that of its mask.
        f->SetDataType(cd.dataType);
        // A string field declared with just a length gets a mask of that many X characters; a
        // length of 5 gives "XXXXX". Other types without a mask keep the one the control already
        // has.
        std::string mask = cd.field.mask;
        if (mask.empty() && cd.dataType == pftString && cd.field.maxLength)
          mask.assign(cd.field.maxLength, 'X');
        if (!mask.empty()) f->SetPictureMask(mask);
        // Without a declared length the mask decides it, so this has to be read after the mask was
        // set.
        uint16_t maxLength =
            cd.field.maxLength ? cd.field.maxLength : static_cast<uint16_t>(f->PictureMask().size());
        f->SetMaxLength(maxLength);
        // The declaration gives mask and length together, as a resource
        // does: the moment between the two setters, with places beyond a
        // short mask, must not leave a string field untrimmed for good.
        if (cd.dataType == pftString && f->Model().AllEditable()) f->Model().SetTrimBlanks(true);
        f->Model().DecimalPlaces = cd.field.decimals;
        // Range texts are converted now that type, mask and decimals are in place. A text that
        // does not convert raises EInvalidRangeValue, which passes out through the form's
        // constructor.
        if (!cd.field.rangeLo.empty()) f->Model().SetRangeLoText(cd.field.rangeLo);
        if (!cd.field.rangeHi.empty()) f->Model().SetRangeHiText(cd.field.rangeHi);
        f->Model().ReadOnly = cd.field.readOnly;
        f->Model().InputRequired = cd.field.inputRequired;
        // A required field of a single-value type starts uninitialized: it
        // shows empty until the user enters it.
        f->Model().Uninitialized =
            cd.field.uninitialized ||
            (cd.field.inputRequired && cd.dataType >= pftChar && cd.dataType <= pftComp);
        f->Model().SoftValidation = cd.field.softValidation;
        if (cd.field.disabled) f->setEnabled(false);
        if (cd.field.hidden || cd.hidden) f->setVisible(false);
        // The width comes from the length the field reports, not from the local value, because the
        // setter ignores lengths outside its limits.
        place(*f, cd, fieldLeft, FieldWidth(f->MaxLength()), 24);
        if (!cd.field.unit.empty()) {
          auto* u = NewChild<plat::Label>(*this);
          u->setName("Label" + std::to_string(++labelCount));
          u->setText(cd.field.unit);
          // Placed from the field's final bounds, so it also follows a field with declared bounds.
          // It does not go through `place`, hence the two lines below that record its right edge;
          // a control beside this row then starts past the unit.
          u->setBounds(f->left() + f->width() + 6, flow->y + 4, 60, 20);
          flow->labels.push_back(u);
          flow->right = std::max(flow->right, u->left() + 60);
          flow->rowRight = u->left() + 60;
        }
        flow->y += kRowHeight;
        break;
      }
      case CtlKind::Check: {
        auto* c = NewChild<entryform::TCheckBox>(*this);
        named(*c, cd, "CheckBox", checkCount);
        c->setText(cd.caption);
        place(*c, cd, kMargin + kLabelWidth, 260, 22);
        flow->y += kRowHeight;
        break;
      }
      case CtlKind::Radio: {
        auto* r = NewChild<entryform::TRadioButton>(*this);
        named(*r, cd, "RadioButton", radioCount);
        r->setText(cd.caption);
        place(*r, cd, kMargin + kLabelWidth, 260, 22);
        flow->y += kRowHeight;
        break;
      }
      case CtlKind::RadioGroup: {
        auto* g = NewChild<entryform::TRadiogroup>(*this);
        named(*g, cd, "RadioGroup", otherCount);
        g->setText(cd.caption);
        g->setItems(cd.items);
        // A heading of 24 pixels plus 22 for each item; three items give 90.
        int h = 24 + 22 * static_cast<int>(cd.items.size());
        place(*g, cd, kMargin, kLabelWidth + 260, h);
        flow->y += h + 6;
        break;
      }
      case CtlKind::Combo: {
        addLabel(cd);
        auto* c = NewChild<entryform::TComboBox>(*this);
        named(*c, cd, "ComboBox", comboCount);
        c->setStyle(plat::ComboStyle::DropDownList);
        c->setItems(cd.items);
        place(*c, cd, kMargin + kLabelWidth, 260, 24);
        flow->y += kRowHeight;
        break;
      }
      case CtlKind::List: {
        auto* l = NewChild<plat::ListBox>(*this);
        named(*l, cd, "ListBox", otherCount);
        l->setItems(cd.items);
        place(*l, cd, kMargin, kLabelWidth + 260, 120);
        flow->y += 126;
        break;
      }
      case CtlKind::Label:
      case CtlKind::Text: {
        auto* l = NewChild<plat::Label>(*this);
        l->setTag(cd.tag);
        l->setName(!cd.name.empty() ? cd.name : "Label" + std::to_string(++labelCount));
        l->setText(cd.caption);
        l->setWordWrap(true);
        if (cd.besidePrevious && cd.bounds.empty()) {
          l->setBounds(BesideLeft(flow->rowRight), flow->y + 4, 150, 20);
          flow->rowRight = l->left() + l->width();
          flow->right = std::max(flow->right, flow->rowRight);
          if (cd.hidden) l->setVisible(false);
          break;
        }
        place(*l, cd, kMargin, kLabelWidth + 260, 20);
        if (cd.hidden) l->setVisible(false);
        // A text of several lines takes their height.
        if (cd.bounds.empty()) {
          // The wrapped height depends on the width, so it is measured after the bounds are set. A
          // text wrapping to 60 pixels moves the rows down by 64, a single line by at least 24.
          l->setHeight(std::max(20, l->wrappedHeight(l->width())));
          flow->y += std::max(24, l->height() + 4);
        }
        break;
      }
      case CtlKind::Button: {
        auto* b = NewChild<entryform::TButton>(*this);
        named(*b, cd, "Button", buttonCount);
        b->setText(cd.caption);
        b->setTabStop(true);
        if (cd.isDefault) setDefaultButton(b);
        if (!cd.bounds.empty()) {
          b->setBounds(cd.bounds);
        } else if (flow != &form) {
          // A page's button stands in the page's rows.
          place(*b, cd, kMargin + kLabelWidth, kButtonWidth, kButtonHeight);
          flow->y += kRowHeight;
        } else {
          // Held back for the bottom rows, in the order of declaration.
          buttons.push_back(b);
        }
        if (cd.hidden) b->setVisible(false);
        // Tags 2 and 3 both cancel, matching ButtonClicked. The first such button declared becomes
        // the controller's cancel button and later ones leave it in place; tag 11 does the same
        // for help.
        if ((cd.tag == 2 || cd.tag == 3) && !controller_->BtnCancel) controller_->BtnCancel = b;
        if (cd.tag == 11 && !controller_->BtnHelp) controller_->BtnHelp = b;
        break;
      }
      case CtlKind::Meter: {
        auto* m = NewChild<TWidMeter>(*this);
        m->setName(cd.name.empty() ? "WidMeter" : cd.name);
        place(*m, cd, kMargin, 265, 24);
        if (cd.hidden) m->setVisible(false);
        if (cd.bounds.empty()) flow->y += kRowHeight;
        break;
      }
      case CtlKind::Timer: {
        // A timer is a component without a window, so it gets an owner but no parent and takes no
        // space in the rows.
        auto* t = new plat::Timer(this);
        t->setName(cd.name.empty() ? "Timer1" : cd.name);
        // An interval of 0 counts as not declared and becomes 1000.
        t->setInterval(cd.interval ? cd.interval : 1000);
        break;
      }
      case CtlKind::Group: {
        auto* g = NewChild<plat::GroupBox>(*this);
        g->setName(cd.name.empty() ? "GroupBox" + std::to_string(++otherCount) : cd.name);
        g->setText(cd.caption);
        // The box is laid out as a heading 20 pixels high, and the controls declared after it
        // follow below it in the same flow.
        place(*g, cd, kMargin, kLabelWidth + 260, 20);
        flow->y += 24;
        break;
      }
      case CtlKind::Table:
      case CtlKind::ArrayEditor:
      case CtlKind::Notebook: {
        entryform::BuildWidget(*this, cd, kMargin, flow->y);
        // The builder returns nothing, so the widget is looked up under its declared name. If no
        // control is found under it, there is nothing to measure and the flow stays as it was.
        auto* c = dynamic_cast<plat::Control*>(findComponent(cd.name));
        if (!c) break;
        if (cd.kind == CtlKind::Notebook) entryform::FitNotebookToPages(*c, d, cd, pages);
        flow->right = std::max(flow->right, c->left() + c->width());
        // What follows in the rows goes below it, wherever it was placed.
        flow->y = std::max(flow->y, c->top() + c->height() + 6);
        break;
      }
      default:
        // Pictures come with their own widgets.
        break;
    }
  }
  // Buttons right-aligned in bottom rows, as many to a row as a form as wide
  // as the screen allows.
  const int perRow = std::max(1, (kMaxClientWidth - 2 * kMargin + 6) / (kButtonWidth + 6));
  const int firstRow = std::min(static_cast<int>(buttons.size()), perRow);
  // Wide enough for the caption beside the title bar's icon and buttons; a
  // window manager sets it larger than the form's font, and bold.
  plat::Font titleFont = font();
  titleFont.setHeight(kTitleFontHeight);
  titleFont.setStyle(plat::fsBold);
  const int captionWidth = plat::TextWidth(titleFont, d.caption) + 120;
  // The widest of three needs wins: the rows, the caption and the first button row, which is the
  // fullest. Three buttons need 3 * 94 + 16 = 298. The caption's share is capped so that a long
  // title cannot push the form past the screen.
  const int width = std::max({maxRight + kMargin, std::min(kMaxClientWidth, captionWidth),
                              firstRow * (kButtonWidth + 6) + 2 * kMargin});
  y += 6;
  for (std::size_t i = 0; i < buttons.size(); i += perRow) {
    const int inRow = std::min(perRow, static_cast<int>(buttons.size() - i));
    // The trailing 6 takes back the gap after the last button. With a width of 500 and two
    // buttons, x is 310; they cover 310 to 398 and 404 to 492, which leaves the margin of 8 on the
    // right.
    int x = width - kMargin - inRow * (kButtonWidth + 6) + 6;
    for (int k = 0; k < inRow; ++k) {
      buttons[i + k]->setBounds(x, y, kButtonWidth, kButtonHeight);
      x += kButtonWidth + 6;
    }
    y += kButtonHeight + 6;
  }
  // The loop left a gap of 6 below the last row; this brings it to the margin of 8, and the client
  // height adds another margin to it.
  if (!buttons.empty()) y += kMargin - 6;
  setClientSize(d.clientWidth ? d.clientWidth : width, d.clientHeight ? d.clientHeight : y + kMargin);
  entryform::FinishWidgets(*this, d, pages);
}

// ---- running ----------------------------------------------------------------------

bool TEntryForm::Execute() {
  // Reset first, so a form that ends without passing through Close reports false.
  OkPressed = false;
  // Decides in onKeyPreview whether Escape finishes the form or cancels it.
  HasDoneButton = FindTag(10) != nullptr;
  BeforeShow();
  TransferFields(forms::kFieldsToControls);
  if (entryFormGlobals().CenterOnExecute) CenterOnOwner();
  showModal();
  // Must come before the transfer, so that values still held in an open editor reach the fields.
  // Both steps run after a cancel too; the caller has to go by the result.
  SaveOpenEdits();
  TransferFields(forms::kControlsToFields);
  AfterShow();
  return OkPressed;
}

void TEntryForm::SaveOpenEdits() {
  // Walks the whole tree of owned components, because a saver may be owned by another widget. A
  // component saves before the ones it owns. The lambda is held in a std::function so that it can
  // call itself.
  std::function<void(plat::Component&)> visit = [&](plat::Component& c) {
    for (plat::Component* child : c.components()) {
      if (auto* saver = dynamic_cast<entryform::ClosingSaver*>(child)) saver->SaveBeforeClose();
      visit(*child);
    }
  };
  visit(*this);
}

// Differs from Execute in what it leaves alone: OkPressed keeps its earlier value until Close sets
// it, the form is not centered, and AfterShow is not called.
bool TEntryForm::ExecuteKeep() {
  HasDoneButton = FindTag(10) != nullptr;
  BeforeShow();
  TransferFields(forms::kFieldsToControls);
  showModal();
  SaveOpenEdits();
  TransferFields(forms::kControlsToFields);
  return OkPressed;
}

// Takes over the form, which is destroyed once the result has been read. Callers must not keep
// pointers to it or its controls.
bool ExecuteForm(std::unique_ptr<TEntryForm> form) {
  return form->Execute();
}

void TEntryForm::Close(bool ok) {
  ClosingScope closing(Closing);
  // Set before the form is closed, since Execute reads it as soon as showModal returns.
  OkPressed = ok;
  close(ok ? plat::ModalResult::Ok : plat::ModalResult::Cancel);
}

bool TEntryForm::ValidateActiveField() {
  TWidController& ctl = Controller();
  // An error of a field just left is on its way: the form stays open.
  if (ctl.ErrorPending) return false;
  // Catches an error that was already reported and is no longer pending. If the count was 4 when
  // the dispatch began and moving the focus reported one more, 5 differs from 4 and the form stays
  // open. Outside a dispatch the stored count is -1 and the test is skipped.
  if (reportsAtDispatch_ >= 0 && ctl.ReportCount() != reportsAtDispatch_) return false;
  auto* field = dynamic_cast<TWidBaseEntryField*>(activeControl());
  // The field with the focus has not been left yet, so its exit check has not run; it is made here
  // instead.
  if (field && field->form() == this && !field->ValidateBeforeClose()) return false;
  return true;
}

void TEntryForm::OkAction() {
  if (!ValidateActiveField()) return;
  Close(true);
}

void TEntryForm::CancelAction() {
  Close(false);
}

void TEntryForm::DoneAction() {
  if (!ValidateActiveField()) return;
  Close(true);
}

void TEntryForm::EscapeKey() {
  // Moving the focus to the done button makes the field being left run its exit handling before
  // DoneAction validates. The result is not needed: without such a button the active field is
  // still checked there.
  FocusTag(10);
  DoneAction();
}

void TEntryForm::HelpAction() {
  const auto& h = foundation::helperState();
  plat::ShowHelpContext(h.helpFile, h.helpContext);
  // F1 has moved the focus to the help button, so the last data field entered is looked up by its
  // remembered tag.
  FocusTag(LastDataTag);
}

void TEntryForm::F1Key() {
  FocusTag(11);
  HelpAction();
}

void TEntryForm::RunFAction(int n) {
  switch (n) {
    case 2:
      F2Action();
      break;
    case 3:
      F3Action();
      break;
    case 4:
      F4Action();
      break;
    case 5:
      F5Action();
      break;
    case 6:
      F6Action();
      break;
    case 7:
      F7Action();
      break;
    case 8:
      F8Action();
      break;
    case 9:
      F9Action();
      break;
    case 10:
      F10Action();
      break;
    default:
      break;
  }
}

void TEntryForm::FKey(int n) {
  // Function keys and buttons share one numbering: F2 belongs to tag 12 and F10 to tag 20, and
  // ButtonClicked subtracts the same 10. The action runs even if there is no such button or it is
  // disabled.
  FocusTag(n + 10);
  RunFAction(n);
}

void TEntryForm::FieldEntered(plat::Control& control) {
  // Tags from 100 up mark data fields, so entering a button does not overwrite the remembered
  // field. The tag is cut to 16 bits: 65637 would be stored as 101, which FocusTag could not match
  // to that control.
  if (control.tag() >= 100) LastDataTag = static_cast<uint16_t>(control.tag() & 0xFFFF);
}

void TEntryForm::ButtonClicked(plat::Button& button) {
  // FocusTag processes messages in the middle of an action, so a second click can arrive here
  // before the first has finished. It is dropped, not queued.
  if (Busy) return;
  BusyScope busy(*this);
  int tag = button.tag();
  if (tag == 1)
    OkAction();
  else if (tag == 2 || tag == 3)
    CancelAction();
  else if (tag == 10)
    DoneAction();
  else if (tag == 11)
    HelpAction();
  else if (tag >= 12 && tag <= 20)
    RunFAction(tag - 10);
  else if (tag == 21)
    PageUpAction();
  else if (tag == 22)
    PageDownAction();
}

// Returning true consumes the key, and returning false passes it on to the control after the
// form's action has run.
bool TEntryForm::onKeyPreview(plat::KeyEvent& e) {
  if (Busy) return true;  // dropped: neither the form nor the control sees it
  BusyScope busy(*this);
  // Keys with Shift, Ctrl or Alt held belong to the focused control.
  if (e.shift != 0) return false;
  switch (e.vk) {
    case plat::VK_F1:
      F1Key();
      break;
    case plat::VK_F2:
    case plat::VK_F3:
    case plat::VK_F4:
    case plat::VK_F5:
    case plat::VK_F6:
    case plat::VK_F7:
    case plat::VK_F8:
    case plat::VK_F9:
      // The virtual key codes of the function keys are consecutive, so VK_F2 gives 2 and VK_F9
      // gives 9.
      FKey(e.vk - plat::VK_F1 + 1);
      break;
    case plat::VK_F10:
      FKey(10);
      // Cleared as well as consumed, so code that still looks at this event finds no key in it.
      e.vk = 0;
      return true;
    case plat::VK_ESCAPE:
      if (HasDoneButton)
        EscapeKey();
      else
        CancelAction();
      return true;  // handled here; the platform's Escape must not close again
    case plat::VK_PRIOR:
      PageUpKey();
      break;
    case plat::VK_NEXT:
      PageDownKey();
      break;
    default:
      break;
  }
  return false;
}

// Decides which keys move around the dialog instead of reaching the control. The table test comes
// first, so inside a table EnterAsTab has no effect.
bool TEntryForm::isDialogKey(const plat::KeyEvent& e, plat::Control* active) {
  if (InTable) return plat::Form::isDialogKey(e, active);
  // False leaves Tab to the array editor, which would otherwise lose the focus to the next
  // control.
  if (e.vk == plat::VK_TAB && InArrayEditor) return false;
  if (e.vk == plat::VK_RETURN && EnterAsTab) {
    if (InArrayEditor) return plat::Form::isDialogKey(e, active);
    bool entryLike = dynamic_cast<TWidBaseEntryField*>(active) || dynamic_cast<plat::ComboBox*>(active) ||
                     dynamic_cast<plat::CheckBox*>(active);
    // Ctrl+Enter is excepted and gets the base form's treatment. Controls outside the three kinds
    // above, such as buttons and lists, keep their usual Enter as well.
    if (entryLike && !(e.shift & plat::kCtrl)) {
      selectNext(active, true, true);
      return true;
    }
  }
  return plat::Form::isDialogKey(e, active);
}

// ---- tags -------------------------------------------------------------------------

bool TEntryForm::PostFocusTag(int tag) {
  auto* c = dynamic_cast<plat::Control*>(FindTag(tag));
  // A missing or disabled control is refused here, before a focus change is posted.
  if (!c || !c->enabled()) return false;
  postNextDlgCtl(c);
  return true;
}

bool TEntryForm::FocusTag(int tag) {
  if (!PostFocusTag(tag)) return false;
  // The focus change was only posted, so the messages are processed to carry it out before
  // returning. Exit and entry handlers, and other waiting input, can run inside this call; callers
  // must be ready for the form's state to change across it.
  plat::ProcessMessages();
  return true;
}

void TEntryForm::HideTag(int tag, bool hide) {
  // A tag without a control is ignored, so callers need not know whether a form declares it.
  if (auto* c = dynamic_cast<plat::Control*>(FindTag(tag))) c->setVisible(!hide);
}

void TEntryForm::DisableTag(int tag, bool disable) {
  if (auto* c = dynamic_cast<plat::Control*>(FindTag(tag))) c->setEnabled(!disable);
}

void TEntryForm::SetTagCaption(int tag, const std::string& text) {
  plat::Component* c = FindTag(tag);
  // The kinds are tried in turn, and a null from FindTag fails each cast. A component of none of
  // these three kinds keeps its text.
  if (auto* l = dynamic_cast<plat::Label*>(c))
    l->setText(text);
  else if (auto* r = dynamic_cast<entryform::TRadioButton*>(c))
    r->setText(text);
  else if (auto* b = dynamic_cast<plat::Button*>(c))
    b->setText(text);
}

void TEntryForm::SetTagUninitialized(int tag, bool value) {
  if (auto* f = dynamic_cast<entryform::TWidPictureField*>(FindTag(tag))) {
    f->Model().Uninitialized = value;
    // The model has no window and cannot redraw, so the changed display has to be requested from
    // the control.
    f->invalidate();
  }
}

TWidPictureField* TEntryForm::FieldByTag(int tag) const {
  return dynamic_cast<entryform::TWidPictureField*>(FindTag(tag));
}

void TEntryForm::CenterOnOwner() {
  auto* owner = dynamic_cast<plat::Control*>(this->owner());
  // Without an owner that is a control there is nothing to center on, and the form keeps its
  // position.
  if (!owner) return;
  plat::ScreenInfo screen = plat::Application::instance().screen();
  FormPlacement p =
      CenterOnOwnerPlacement(owner->left(), owner->top(), owner->width(), owner->height(), width(), height(),
                             screen.width, screen.height, plat::WindowManagerFrame());
  setPosition(p.left, p.top);
}

bool TEntryForm::ConfirmDiscardChanges() {
  // The escape is the capital A umlaut in the single-byte Windows code page. It ends before the n,
  // which is not a hexadecimal digit, so the literal needs no split.
  return ConfirmCentered(this, "Wollen Sie wirklich die \xC4nderungen verwerfen?");
}

}  // namespace forms
