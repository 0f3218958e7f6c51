/*
 * Shows the dialogs that decide where a print job goes and writes the choices into the shared
 * printJob(). InstallPrintDialogs hands the functions to the print engine, which calls them
 * through its hooks. Each modal function builds its form, BeforeShow fills the list and presets
 * the job, click handlers change slot or form while the dialog is up, and the result is read after
 * Execute. A cancelled dialog has therefore changed the job too, and callers must go by the return
 * value. The abort window stands apart: it stays open beside the running job, and its button marks
 * that job as aborted.
 */
#include "output/printdialogs.h"

#include "foundation/helpers.h"
#include "foundation/shortstr.h"
#include "output/preview.h"
#include "output/printengine.h"
#include "output/printparams.h"
#include "platform/application.h"
#include "platform/printer.h"

namespace output {

namespace {

using namespace forms::decl;

// Names from the printer tables pass through here before a control shows them.
ShortStr Ansi(const ShortStr& oem) {
  return foundation::ConvertOemToAnsi(oem);
}

// Gives null when no child has the name or the child is of another class, so the constructors and
// handlers test the pointer before using it.
template <class T>
T* Child(const plat::Form& form, const char* name) {
  return dynamic_cast<T*>(form.findComponent(name));
}

// Sets the name under which Child later finds the control; the declaration is taken by value and
// handed back changed.
forms::CtlDecl Named(forms::CtlDecl d, const char* name) {
  d.name = name;
  return d;
}

// A port made of blanks counts as none.
bool SlotHasPort(int slot) {
  return !foundation::TrimBlanks(printTables().slot(slot).port).empty();
}
bool SlotHasFile(int slot) {
  return !foundation::TrimBlanks(printTables().slot(slot).fileName).empty();
}

// "Einrichtung": the printer set-up of the slot's Windows printer.
void RunSlotSetup(int slot) {
  // Slots 1 to 7 are printers and need a port for the set-up. Slot 3 without a port ends in error
  // 1, a slot above 7 in error 2.
  if (slot >= 1 && slot <= 7 && SlotHasPort(slot)) {
    plat::Printer printer;
    const PrinterSlot& s = printTables().slot(slot);
    // A slot whose device is "PDF", in either case and with blanks around it, writes to a file, so
    // there is no queue to select.
    if (foundation::UpperStr(foundation::TrimBlanks(s.device)) == "PDF")
      printer.selectPdfFile(PdfFileOfSlot(s));
    else if (!printer.selectQueue(foundation::TrimBlanks(s.device)))
      return foundation::ShowNotice("Das Setzen des Druckers war nicht erfolgreich!");
    printer.runSetupDialog(slot);
  } else {
    ShowPrintSetupError(slot <= 7 ? 1 : 2);
  }
}

// The tags tie these controls to the bindings and to the hiding and disabling in TDWAHLLIS. Label
// 106 belongs to field 107, so the two are hidden together.
forms::FormDecl MakeListDeclaration() {
  return {"TDWAHLLIS",
          "Ausgabe auf ...",
          0,
          0,
          plat::FormBorder::Dialog,
          {Radio(101, "&Bildschirm"), Radio(102, "&Drucker"), Named(Combo(103, "Drucker", {}), "LB"),
           Check(104, "&Warteschlange"), Button(105, "&Einrichtung"), Label("Druckanzahl", 106),
           Named(Field(107, "", forms::pftWord, {.mask = "###"}), "WidPictureField1"), Button(1, "&Ok", true),
           Button(2, "&Abbruch")}};
}

// Tags count within one form: 104 is the printer button here but the queue box in TDWAHLLIS.
forms::FormDecl MakeFormDeclaration() {
  return {"TDWAHL",
          "Ausgabe auf ...",
          0,
          0,
          plat::FormBorder::Dialog,
          {Label("Formular"), Named(List(0), "ListBox1"),
           Field(102, "Ger\xE4t", forms::pftString, {.maxLength = 20, .readOnly = true}),
           Radio(103, "&Bildschirm"), Radio(104, "&Drucker"), Radio(105, "&Vorschau"), Radio(106, "D&atei"),
           Button(107, "&Parameter"), Check(108, "&Warteschlange"), Button(1, "&Ok", true),
           Button(2, "&Abbruch")}};
}

// Serves both TFEINFACH and TWARTEWAH, which differ only in class name, caption and label. The
// list has tag 0 and is found by its name.
forms::FormDecl MakeChooserDeclaration(const char* cls, const char* caption, const char* label) {
  return {cls,
          caption,
          0,
          0,
          plat::FormBorder::Dialog,
          {Label(label), Named(List(0), "ListBox1"), Button(1, "&Ok", true), Button(2, "&Abbruch")}};
}

// Form 1 is the list form and is left out, so row 0 is form 2, and code reading the list adds 2 to
// the row.
std::vector<std::string> FormNames() {
  std::vector<std::string> names;
  for (int f = 2; f <= kFormLayouts; ++f) names.push_back(Ansi(GetFormName(f)));
  return names;
}

// The one abort window, shared by OpenAbortWindow, CloseAbortWindow and the window's own button;
// empty while none is open.
std::unique_ptr<TABBRUCHF>& abortWindow() {
  static std::unique_ptr<TABBRUCHF> window;
  return window;
}

}  // namespace

// ---- TDWAHLLIS ------------------------------------------------------------------

const forms::FormDecl& TDWAHLLIS::Declaration() {
  static const forms::FormDecl d = MakeListDeclaration();
  return d;
}

TDWAHLLIS::TDWAHLLIS(plat::Component* owner) : TEntryForm(owner, Declaration()) {
  Memo1 = new plat::Memo(this);
  Memo1->setName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setParent(this);
  // Stays hidden until SetTitle gets a title that is not empty.
  Memo1->setVisible(false);
  LB = Child<plat::ComboBox>(*this, "LB");
  BindBoolean(101, Bildschirm);
  BindBoolean(102, Drucker);
  BindBoolean(104, Warteschlange);
  BindWord(107, Copies);
  if (auto* b = dynamic_cast<plat::RadioButton*>(FindTag(101)))
    b->OnClick = [this](plat::Control&) { ScreenChosen(); };
  if (auto* b = dynamic_cast<plat::RadioButton*>(FindTag(102)))
    b->OnClick = [this](plat::Control&) { PrinterChosen(); };
  if (LB) LB->OnChange = [this](plat::Control&) { SlotChosen(); };
  // The slot is read at the click, so the set-up follows the printer chosen last.
  if (auto* b = dynamic_cast<plat::Button*>(FindTag(105)))
    b->OnClick = [](plat::Control&) { RunSlotSetup(printJob().slot); };
}

// Call it once for each form: every call with a title pushes the controls down by another 56 + 8 =
// 64 and makes the form taller by as much.
void TDWAHLLIS::SetTitle(const ShortStr& title) {
  // The title stands above the controls, which move down to make room; without
  // one the memo stays hidden and takes no room.
  Memo1->setVisible(!title.empty());
  if (title.empty()) return;
  constexpr int kMemoHeight = 56, kMargin = 8;
  for (plat::Control* c : controls()) {
    if (c == Memo1) continue;
    const plat::Rect r = c->bounds();
    c->setBounds(r.left, r.top + kMemoHeight + kMargin, r.width(), r.height());
  }
  setClientSize(clientWidth(), clientHeight() + kMemoHeight + kMargin);
  Memo1->setBounds(kMargin, kMargin, clientWidth() - 2 * kMargin, kMemoHeight);
  Memo1->setLines({Ansi(title)});
}

void TDWAHLLIS::BeforeShow() {
  std::vector<std::string> names;
  for (int s = 1; s <= kFileSlot; ++s) names.push_back(Ansi(GetPrinterSlotName(s)));
  // A list form without a printer has slot 0. The clamp makes it 1, so that slot - 1 is a valid
  // row.
  const int slot = std::clamp<int>(printTables().form(1).printerSlot, 1, kFileSlot);
  if (LB) {
    // While the flag is up SlotChosen returns at once, so filling the list can neither raise a
    // notice nor change the job's slot.
    settingUp_ = true;
    LB->setItems(names);
    LB->setItemIndex(slot - 1);
    settingUp_ = false;
  }
  // Must come before Setup, which reads the slot from the job.
  printJob().slot = slot;
  Setup();
}

// Sets the controls for the first display. Bildschirm and CopiesOffered must be set before
// Execute, as SetupListOutput does.
void TDWAHLLIS::Setup() {
  const bool preset = Bildschirm;
  const int slot = printJob().slot;
  if (LB) LB->setEnabled(!preset);
  DisableTag(105, IsDirectPrintMode() || preset || slot == kFileSlot);
  // The queue box appears only in direct print mode with a printer chosen. The file slot has no
  // queue, and screen output needs none.
  HideTag(104, !(IsDirectPrintMode() && slot != kFileSlot && !preset));
  HideTag(106, !CopiesOffered);
  HideTag(107, !CopiesOffered);
  DisableTag(107, preset);
  if (!preset) FocusTag(102);
}

// Keeps both members in step with the click and locks what matters only to a printer;
// PrinterChosen undoes this.
void TDWAHLLIS::ScreenChosen() {
  Bildschirm = true;
  Drucker = false;
  if (LB) LB->setEnabled(false);
  DisableTag(105, true);
  DisableTag(107, true);
  HideTag(104, true);
}

void TDWAHLLIS::PrinterChosen() {
  Bildschirm = false;
  Drucker = true;
  if (LB) LB->setEnabled(true);
  DisableTag(107, false);
  UpdateForSlot();
}

// The rules of Setup for the case that the printer is chosen. It runs after each change of slot
// and on the return from screen to printer.
void TDWAHLLIS::UpdateForSlot() {
  const int slot = printJob().slot;
  HideTag(104, !(IsDirectPrintMode() && slot != kFileSlot));
  DisableTag(105, IsDirectPrintMode() || slot == kFileSlot);
}

void TDWAHLLIS::SlotChosen() {
  // A negative index means that no row is selected.
  if (settingUp_ || !LB || LB->itemIndex() < 0) return;
  const int slot = LB->itemIndex() + 1;
  printJob().slot = slot;
  // Slots up to 7 need a port, the file slot needs a file name. A slot without one is refused
  // below.
  const bool noPort = slot <= 7 && !SlotHasPort(slot);
  const bool noFile = slot == kFileSlot && !SlotHasFile(slot);
  if (noPort || noFile) {
    foundation::ShowNotice(noPort ? "Diesem Drucker ist keine Ausgabeschnittstelle zugeordnet"
                                  : "Diesem Drucker ist keine Ausgabedatei zugeordnet");
    // Falls back to the slot of the list form, clamped as in BeforeShow. The list and the job are
    // both set, so that they name the same slot.
    const int listSlot = std::clamp<int>(printTables().form(1).printerSlot, 1, kFileSlot);
    settingUp_ = true;
    LB->setItemIndex(listSlot - 1);
    settingUp_ = false;
    printJob().slot = listSlot;
  }
  // Runs after a fallback too, since the slot that counts may differ from the row the user picked.
  UpdateForSlot();
}

// ---- TDWAHL ----------------------------------------------------------------------

const forms::FormDecl& TDWAHL::Declaration() {
  static const forms::FormDecl d = MakeFormDeclaration();
  return d;
}

TDWAHL::TDWAHL(plat::Component* owner) : TEntryForm(owner, Declaration()) {
  EnterAsTab = false;
  ListBox1 = Child<plat::ListBox>(*this, "ListBox1");
  BindString(102, Feld102, 20);
  BindBoolean(103, Bildschirm);
  BindBoolean(104, Drucker);
  BindBoolean(105, Vorschau);
  BindBoolean(106, Datei);
  BindBoolean(108, Warteschlange);
  if (ListBox1) {
    ListBox1->OnClick = [this](plat::Control&) { FormChosen(); };
    // The form is taken over before OkAction, so the dialog is confirmed with the row that was
    // double-clicked.
    ListBox1->OnDblClick = [this](plat::Control&) {
      FormChosen();
      OkAction();
    };
  }
  // Waiting in a queue makes sense for the printer in direct print mode; the other three targets
  // hide the box. The handlers keep a copy of this lambda, as the local one ends with the
  // constructor.
  auto showQueue = [this](bool show) { HideTag(108, !show); };
  if (auto* b = dynamic_cast<plat::RadioButton*>(FindTag(104)))
    b->OnClick = [showQueue](plat::Control&) { showQueue(IsDirectPrintMode()); };
  for (int tag : {103, 105, 106})
    if (auto* b = dynamic_cast<plat::RadioButton*>(FindTag(tag)))
      b->OnClick = [showQueue](plat::Control&) { showQueue(false); };
  if (auto* b = dynamic_cast<plat::Button*>(FindTag(107)))
    b->OnClick = [](plat::Control&) {
      if (printEngineOptions().parameterHook) printEngineOptions().parameterHook();
    };
}

// Row 0, form 2 and the printer slot of form 2 are set together, so OK without a click yields a
// matching job.
void TDWAHL::BeforeShow() {
  if (ListBox1) {
    ListBox1->setItems(FormNames());
    ListBox1->setItemIndex(0);
  }
  printJob().form = 2;
  printJob().slot = printTables().form(2).printerSlot;
  // File output is offered only when the file slot has a file name.
  HideTag(106, !SlotHasFile(kFileSlot));
  HideTag(108, Bildschirm || !IsDirectPrintMode());
  HideTag(107, !printEngineOptions().parameterHook);
}

// Row 3 is form 5. The form's own printer slot goes into the job with it, so form and slot change
// together.
void TDWAHL::FormChosen() {
  if (!ListBox1 || ListBox1->itemIndex() < 0) return;
  printJob().form = ListBox1->itemIndex() + 2;
  printJob().slot = printTables().form(printJob().form).printerSlot;
  Feld102 = GetPrinterSlotName(printJob().slot);
  // The field shows its own text, not the control's caption.
  if (auto* f = FieldByTag(102)) f->SetFieldText(Ansi(Feld102));
}

// ---- TFEINFACH, TWARTEWAH -------------------------------------------------------------

const forms::FormDecl& TFEINFACH::Declaration() {
  static const forms::FormDecl d = MakeChooserDeclaration("TFEINFACH", "Formular ausw\xE4hlen", "Formulare");
  return d;
}

TFEINFACH::TFEINFACH(plat::Component* owner) : TEntryForm(owner, Declaration()) {
  ListBox1 = Child<plat::ListBox>(*this, "ListBox1");
  if (!ListBox1) return;
  ListBox1->OnClick = [this](plat::Control&) { printJob().form = ListBox1->itemIndex() + 2; };
  ListBox1->OnDblClick = [this](plat::Control&) {
    printJob().form = ListBox1->itemIndex() + 2;
    OkAction();
  };
}

void TFEINFACH::BeforeShow() {
  if (ListBox1) {
    ListBox1->setItems(FormNames());
    ListBox1->setItemIndex(0);
  }
  // Matches row 0, for the case that the user confirms without a click.
  printJob().form = 2;
}

const forms::FormDecl& TWARTEWAH::Declaration() {
  static const forms::FormDecl d =
      MakeChooserDeclaration("TWARTEWAH", "Warteschlange ausw\xE4hlen", "Kelvo-Drucker");
  return d;
}

TWARTEWAH::TWARTEWAH(plat::Component* owner) : TEntryForm(owner, Declaration()) {
  ListBox1 = Child<plat::ListBox>(*this, "ListBox1");
  if (!ListBox1) return;
  // Rows here are printer slots from 1 on, so 1 is added and not 2 as for the forms.
  ListBox1->OnClick = [this](plat::Control&) { printJob().slot = ListBox1->itemIndex() + 1; };
  ListBox1->OnDblClick = [this](plat::Control&) {
    printJob().slot = ListBox1->itemIndex() + 1;
    OkAction();
  };
}

void TWARTEWAH::BeforeShow() {
  std::vector<std::string> names;
  // Only the seven printer slots are listed; the file slot is not offered as a queue.
  for (int s = 1; s <= 7; ++s) names.push_back(Ansi(GetPrinterSlotName(s)));
  if (ListBox1) {
    ListBox1->setItems(names);
    ListBox1->setItemIndex(0);
  }
  printJob().slot = 1;
}

// Leaves form 0 in the job, a number below the first layout, before the base class handles the
// cancel.
void TWARTEWAH::CancelAction() {
  printJob().form = 0;
  TEntryForm::CancelAction();
}

// ---- TABBRUCHF ------------------------------------------------------------------------

const forms::FormDecl& TABBRUCHF::Declaration() {
  static const forms::FormDecl d{"TABBRUCHF",
                                 "Drucken ...",
                                 0,
                                 0,
                                 plat::FormBorder::Dialog,
                                 {Text("Sie k\xF6nnen den Ausdruck mit dem Knopf abbrechen ..."),
                                  Button(0, "&Abbruch", true, "Abbruch")}};
  return d;
}

TABBRUCHF::TABBRUCHF(plat::Component* owner) : TEntryForm(owner, Declaration()) {
  Abbruch = Child<plat::Button>(*this, "Abbruch");
  if (!Abbruch) return;
  // The window is hidden but not destroyed, because its own button's handler is still running.
  // CloseAbortWindow destroys it later.
  Abbruch->OnClick = [](plat::Control&) {
    AbortPrintJob();
    if (abortWindow()) abortWindow()->hide();
  };
}

// ---- the engine's dialogs ---------------------------------------------------------------

bool SetupListOutput(const ShortStr& title, bool withCopies) {
  PrintJob& j = printJob();
  j.form = 1;
  const int slot = printTables().form(1).printerSlot;
  // Slot 0 brings a notice but does not end the set-up: the screen can still be chosen, and
  // BeforeShow starts the list at slot 1.
  if (slot == 0) foundation::ShowNotice("Dem Listenformular ist kein Drucker zugeordnet");
  if (slot >= 1 && slot <= 7 && !SlotHasPort(slot)) {
    foundation::ShowNotice("Dem Listenformular-Drucker ist keine Ausgabeschnittstelle zugeordnet");
    return false;
  }
  if (slot == kFileSlot && !SlotHasFile(slot)) {
    foundation::ShowNotice("Der Listenformular-Datei ist keine Ausgabedatei zugeordnet");
    return false;
  }
  auto form = std::make_unique<TDWAHLLIS>(plat::Application::instance().mainForm());
  form->CenterOnOwner();
  // The members are set before Execute, because Setup works from them when the dialog opens.
  form->Bildschirm = printEngineOptions().screenOutputDefault;
  form->Drucker = !form->Bildschirm;
  form->Warteschlange = false;
  form->Copies = static_cast<uint16_t>(std::max(1, j.copies));
  // The number of copies is offered only outside direct print mode, and only if the caller wants
  // it.
  form->CopiesOffered = !IsDirectPrintMode() && withCopies;
  form->SetTitle(title);
  const bool ok = form->Execute();
  // A printer's device number is its slot number, so the slot is the starting value. Screen
  // replaces it, and the queue box counts only when the screen is not chosen.
  j.device = j.slot;
  if (form->Bildschirm) j.device = kDeviceScreen;
  if (form->Warteschlange && !form->Bildschirm) j.device = kDeviceQueue;
  if (form->CopiesOffered) j.copies = form->Copies;
  // A default set to false by SetScreenOutputDefault thus holds for one dialog only.
  printEngineOptions().screenOutputDefault = true;
  return ok;
}

bool SetupFormOutput() {
  PrintJob& j = printJob();
  auto form = std::make_unique<TDWAHL>(plat::Application::instance().mainForm());
  form->CenterOnOwner();
  form->Bildschirm = printEngineOptions().screenOutputDefault;
  form->Drucker = !form->Bildschirm;
  form->Feld102 = GetPrinterSlotName(printTables().form(2).printerSlot);
  const bool ok = form->Execute();
  j.device = j.slot;
  // The file target also moves the slot to the file slot, so that job and device agree.
  if (form->Datei) {
    j.device = kDeviceFile;
    j.slot = kFileSlot;
  }
  if (form->Bildschirm) j.device = kDeviceScreen;
  if (form->Warteschlange && form->Drucker) j.device = kDeviceQueue;
  if (form->Vorschau) j.device = kDevicePreview;
  // Leaves before the checks below, so a cancelled dialog keeps the screen default as it was.
  if (!ok) return false;
  if (j.slot == 0) {
    foundation::ShowNotice("Dem Formular ist kein Drucker zugeordnet");
  } else if (j.slot <= 7 && !SlotHasPort(j.slot)) {
    foundation::ShowNotice("Dem Formular-Drucker ist keine Ausgabeschnittstelle zugeordnet");
    j.device = 0;
  } else {
    printEngineOptions().screenOutputDefault = true;
  }
  return true;
}

bool ChooseFormDialog(int& form) {
  auto dialog = std::make_unique<TFEINFACH>(plat::Application::instance().mainForm());
  const bool ok = dialog->Execute();
  // Filled in even after a cancel, so the caller may use form only when the result is true.
  form = printJob().form;
  return ok;
}

bool ChooseQueueDialog() {
  auto dialog = std::make_unique<TWARTEWAH>(plat::Application::instance().mainForm());
  dialog->CenterOnOwner();
  return dialog->Execute();
}

void OpenAbortWindow() {
  abortWindow() = std::make_unique<TABBRUCHF>(plat::Application::instance().mainForm());
  abortWindow()->show();
  // Gives the new window a chance to appear before the job goes on.
  foundation::PumpMessages();
}

void CloseAbortWindow() {
  // Does nothing when no window is open, so it can be called at the end of any job.
  if (abortWindow()) abortWindow()->hide();
  abortWindow().reset();
}

// Null while no abort window is open. The window stays owned here.
TABBRUCHF* AbortWindow() {
  return abortWindow().get();
}

void InstallPrintDialogs() {
  PrintDialogHooks& h = printDialogHooks();
  h.setupListOutput = SetupListOutput;
  h.setupFormOutput = SetupFormOutput;
  h.choosePrintForm = ChooseFormDialog;
  h.choosePrintQueue = ChooseQueueDialog;
  h.openAbortWindow = OpenAbortWindow;
  h.closeAbortWindow = CloseAbortWindow;
}

}  // namespace output
