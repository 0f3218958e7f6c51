/*
 * Runs one modeless form whose text goes to the clipboard while a key code is posted to the
 * recorder. A shared state holds the window and a created flag: opening sets the flag, closing
 * only clears it, and the closed object stays until the next opening or an explicit free. The key
 * is chosen in a second form bound to the macro window's own key, so the code posted reflects what
 * was last stored there.
 */
#include "documents/macrowindow.h"

#include "forms/widvalues.h"
#include "platform/clipboard.h"
#include "platform/shell.h"

namespace documents {

namespace {

using namespace forms::decl;

constexpr int kTextLength = 18;
constexpr int kFollowUpTag = 12;
constexpr int kFirstFunctionKey = 112;  // F1

// The window belongs to its owner, the main window, which frees it at
// program end; the reference empties itself when that happens.
struct MacroWindowState {
  plat::Ref<TFMacrofenster> window;
  bool created = false;
};

MacroWindowState& macroState() {
  static MacroWindowState s;
  return s;
}

}  // namespace

intptr_t RecorderKeyParameter(const FollowUpKey& key) {
  // The modifiers are bits above the low 16, so they cannot collide with the key code: the default
  // key, F1 with Ctrl, gives 112 + 131072 = 131184.
  intptr_t parameter = kFirstFunctionKey + key.number - 1;
  if (key.shift) parameter += 65536;
  if (key.ctrl) parameter += 131072;
  if (key.alt) parameter += 262144;
  return parameter;
}

const forms::FormDecl& TFFolgemacro::Declaration() {
  static const forms::FormDecl d{
      "TFFolgemacro",
      "Folgemacro festlegen",
      0,
      0,
      plat::FormBorder::Dialog,
      {Field(101, "Funktionstaste:", forms::pftByte, {.mask = "##", .rangeLo = "1", .rangeHi = "12"}),
       Check(102, "&Strg-Taste"), Check(103, "&Umschalt-Taste"), Check(104, "&Alt-Taste"),
       Button(1, "&Ok", true)}};
  return d;
}

TFFolgemacro::TFFolgemacro(plat::Component* owner, FollowUpKey& key) : TEntryForm(owner, Declaration()) {
  BindByte(101, key.number);
  BindCheckBox(102, key.ctrl);
  BindCheckBox(103, key.shift);
  BindCheckBox(104, key.alt);
}

const forms::FormDecl& TFMacrofenster::Declaration() {
  static const forms::FormDecl d{
      "TFMacrofenster",
      "Macrofenster",
      0,
      0,
      plat::FormBorder::Dialog,
      {Group(""), Field(101, "Name", forms::pftString, {.maxLength = kTextLength}),
       Field(102, "Text", forms::pftString, {.maxLength = kTextLength}), Button(1, "&Weiter", true),
       Button(2, "&Abbruch"), Button(kFollowUpTag, "&Folge")}};
  return d;
}

TFMacrofenster::TFMacrofenster(plat::Component* owner) : TEntryForm(owner, Declaration()) {
  BindString(101, First, kTextLength);
  BindString(102, Second, kTextLength);
}

void TFMacrofenster::OkAction() {
  if (!ValidateActiveField()) return;
  // Second is filled from the controls here, so this must come before the clipboard call, which
  // would otherwise get the earlier text.
  TransferFields(forms::kControlsToFields);
  // No recorder listening: nothing is posted, the text still goes to the clipboard.
  (void)plat::PostToPartner(kRecorderService, kRecorderMessage, 0, RecorderKeyParameter(Key));
  plat::Clipboard::setText(Second);
  TEntryForm::OkAction();
}

void TFMacrofenster::F2Action() {
  auto form = std::make_unique<TFFolgemacro>(this, Key);
  forms::ExecuteForm(std::move(form));
  // The result of the dialog is not looked at, so this step follows however the dialog was left.
  HideTag(kFollowUpTag, true);
  FocusTag(102);
}

void TFMacrofenster::onClose() {
  TEntryForm::onClose();
  // The object is not deleted here because its own method is still running; OpenMacroWindow frees
  // it before making the next one.
  macroState().created = false;
}

void OpenMacroWindow() {
  auto& s = macroState();
  if (s.created) return;
  delete s.window.get();  // the closed window of the last run
  s.window = new TFMacrofenster(plat::Application::instance().mainForm());
  s.window->CenterOnOwner();
  s.window->TransferFields(forms::kFieldsToControls);
  s.window->show();
  s.created = true;
}

TFMacrofenster* macroWindow() {
  auto& s = macroState();
  return s.created ? s.window.get() : nullptr;
}

void FreeMacroWindow() {
  auto& s = macroState();
  delete s.window.get();
  s = MacroWindowState{};
}

}  // namespace documents
