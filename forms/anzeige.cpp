/*
 * Runs a single progress window that long operations share through free functions, either as up to
 * eight text lines or as a percentage meter. Opening creates the window or reuses the one still
 * held in progressState, sizes it and brings it to the front; later calls look it up again and do
 * nothing once it is gone. Setting a line or a percentage also processes waiting messages, so
 * other handlers can run inside these calls. Closing hides the controls, closes the window and
 * then frees it.
 */
#include "forms/anzeige.h"

#include "forms/formgeometry.h"
#include "platform/application.h"
#include "platform/io/application_hooks.h"

namespace forms {

namespace {

// The eight labels must be added first, because the next loop addresses them as controls[0] to
// controls[7]. Label i starts at 8 + 28 * i, so the last one covers 204 to 224 within the client
// height of 232.
FormDecl MakeDeclaration() {
  FormDecl d{"TAnzeige", "Fortschrittsanzeige", 330, 0, plat::FormBorder::Dialog, {}};
  for (int i = 0; i < 8; ++i) d.controls.push_back(decl::Label("", 0, "Label" + std::to_string(i + 1)));
  // One line every 28 pixels, as the window grows by 28 pixels a line.
  for (int i = 0; i < 8; ++i) d.controls[i].bounds = plat::Rect{17, 8 + 28 * i, 17 + 296, 8 + 28 * i + 20};
  d.controls.push_back(decl::Meter("WidMeter", plat::Rect{48, 24, 48 + 265, 24 + 24}, true));
  CtlDecl button = decl::Button(0, "&Abbruch", false, "Button1");
  button.hidden = true;
  button.bounds = plat::Rect{120, 200, 208, 225};
  d.controls.push_back(button);
  d.clientHeight = 8 * 28 + 8;
  return d;
}

// The progress window, or nothing once it is closed: updates after closing
// change nothing.
TAnzeige* Window() {
  return progressState().ProgressWindow.get();
}

// Sets the pointer and the open flag together; the closing functions test the flag and then rely
// on the pointer.
void CreateUnlessOpen() {
  ProgressState& s = progressState();
  if (s.ProgressWindow) return;
  s.ProgressWindow = std::make_unique<TAnzeige>(plat::Application::instance().mainForm());
  s.ProgressWindowOpen = true;
}

void BringToFront(TAnzeige& w) {
  w.show();
  w.bringToFront();
}

}  // namespace

const FormDecl& TAnzeige::Declaration() {
  static const FormDecl d = MakeDeclaration();
  return d;
}

TAnzeige::TAnzeige(plat::Component* owner) : TEntryForm(owner, Declaration()) {
  // The names Label1 to Label8 must match the declaration: a failed lookup leaves a null pointer,
  // which the functions below use without a check.
  for (int i = 0; i < 8; ++i)
    Lines[i] = dynamic_cast<plat::Label*>(findComponent("Label" + std::to_string(i + 1)));
  WidMeter = dynamic_cast<TWidMeter*>(findComponent("WidMeter"));
  Button1 = dynamic_cast<plat::Button*>(findComponent("Button1"));
}

ProgressState& progressState() {
  static ProgressState state;
  return state;
}

void OpenProgressWindowAt(bool centre, const std::string& caption, uint8_t lines) {
  CreateUnlessOpen();
  TAnzeige& w = *Window();
  // The height has to be set before the window is placed, since both ways of centring depend on
  // its size.
  w.setClientSize(w.clientWidth(),
                  ProgressClientHeight(lines, plat::Application::instance().screen().pixelsPerInch));
  if (centre) {
    w.CenterOnOwner();
  } else {
    // The screen's middle, its frame kept on the screen.
    plat::ScreenInfo s = plat::Application::instance().screen();
    // Passing the whole screen as the owner's rectangle makes the owner placement centre on the
    // screen.
    const FormPlacement p = CenterOnOwnerPlacement(0, 0, s.width, s.height, w.width(), w.height(), s.width,
                                                   s.height, plat::WindowManagerFrame());
    w.setPosition(p.left, p.top);
  }
  // An empty caption leaves the present one, which matters when an open window is reused.
  if (!caption.empty()) w.setCaption(caption);
  w.show();
  ShowProgressLines(lines);
}

void OpenProgressWindow(const std::string& caption, uint8_t lines) {
  OpenProgressWindowAt(true, caption, lines);
}

// Empties the first n lines and hides the others. More than 8 counts as 8, and zero or less hides
// them all.
void ShowProgressLines(int n) {
  TAnzeige* window = Window();
  if (!window) return;
  TAnzeige& w = *window;
  n = std::min(n, 8);
  for (int i = 0; i < 8; ++i) {
    if (i < n) w.Lines[i]->setText("");
    w.Lines[i]->setVisible(i < n);
  }
  BringToFront(w);
}

// Lines count from 1 here but from 0 in the array; a number outside 1 to 8 changes no text.
void SetProgressLineText(int n, const std::string& text) {
  TAnzeige* w = Window();
  if (!w) return;
  if (n >= 1 && n <= 8) w->Lines[n - 1]->setText(text);
  w->update();
}

void SetProgressLine(int n, const std::string& text) {
  SetProgressLineText(n, text);
  plat::ProcessMessages();
}

// The window object stays in progressState, so a later opening finds and reuses it;
// CloseProgressWindow is what frees it.
void HideProgressWindow() {
  TAnzeige* w = Window();
  if (!w) return;
  w->Button1->setVisible(false);
  for (plat::Label* l : w->Lines) l->setVisible(false);
  w->close(plat::ModalResult::Cancel);
}

void CloseProgressWindow() {
  ProgressState& s = progressState();
  if (!s.ProgressWindowOpen) return;
  HideProgressWindow();
  s.ProgressWindow.reset();
  s.ProgressWindowOpen = false;
}

void OpenProgressMeter(const std::string& caption) {
  CreateUnlessOpen();
  TAnzeige& w = *Window();
  // Shrinks the window to the meter plus 20 pixels each way, which leaves a margin of 10 around it
  // at its new place.
  w.setClientSize(w.WidMeter->width() + 20, w.WidMeter->height() + 20);
  w.WidMeter->setBounds(10, 10, w.WidMeter->width(), w.WidMeter->height());
  w.WidMeter->SetPercent(0);
  w.WidMeter->setVisible(true);
  w.CenterOnOwner();
  // The step count restarts, but ProgressTotal keeps its old value until SetProgressTotal is
  // called.
  w.ProgressStep = 0;
  if (!caption.empty()) w.setCaption(caption);
  BringToFront(w);
}

void SetProgressTotal(int32_t n) {
  if (TAnzeige* w = Window()) w->ProgressTotal = n;
}

void StepProgress() {
  if (TAnzeige* w = Window()) UpdateProgressFromStep(++w->ProgressStep);
}

void UpdateProgressFromStep(int32_t position) {
  TAnzeige* w = Window();
  if (!w) return;
  // When no percentage can be given for the step, the result is empty and the meter stays as it
  // is.
  if (auto p = ProgressPercentFromStep(position, w->ProgressTotal)) SetProgressPercent(*p);
}

void SetProgressPercent(int p) {
  TAnzeige* w = Window();
  if (!w) return;
  w->WidMeter->SetPercent(p);  // the meter keeps to 0..100
  // Draws the meter at once, then lets waiting messages through so that the program reacts during
  // a long run.
  w->WidMeter->update();
  plat::ProcessMessages();
}

void CloseProgressMeter() {
  ProgressState& s = progressState();
  if (!s.ProgressWindowOpen) return;
  Window()->WidMeter->setVisible(false);
  CloseProgressWindow();
}

}  // namespace forms
