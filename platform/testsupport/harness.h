#pragma once
// The UI test harness: every test runs offscreen on a manual clock with an
// in-memory clipboard and a fixed screen; modal forms, message boxes and
// popup menus are answered by script, and anything unexpected fails the
// test instead of waiting for a human.
//
//   plat::ModalScript script;
//   script.onForm("TK_SETZEPREIS", [](plat::Form& f) {
//     plat::ui::typeInto(f, 100, "4711");
//     plat::ui::key(plat::VK_TAB);
//     plat::ui::clickTag(f, 1);
//   });
//   script.onMessage({.caption = "Hinweis", .textContains = "Summe"}, plat::ModalResult::Ok);
//   script.onFileDialog([](const plat::FileDialogRequest& r) { return
//   std::optional<std::string>("/tmp/a.qov"); }); RunTheCommand();
//   // the script's destructor fails the test for every step not reached
//
// Where a test only looks at the message boxes afterwards, a script made with
// OtherMessages::Answer lets every box through and records it:
//
//   plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
//   boxes.answerNext(plat::ModalResult::No);
//   RunTheCommand();
//   EXPECT_EQ(boxes.lastMessage().text, "...");

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/control.h"
#include "platform/filedialog.h"
#include "platform/form.h"
#include "platform/io/messagebox.h"
#include "platform/io/system.h"
#include "platform/io/testsupport/boxscript.h"

namespace plat {

class Button;

// The per-test environment (installed before every test by the test main).
struct TestEnvironment {
  // A manual clock standing at the time the test starts (timers fire only
  // when it is advanced), memory clipboard, 1024 × 768 screen at 96 ppi,
  // counted beeps (no sound), failing default hooks for forms, message boxes
  // and popup menus, and the watchdog.
  static void install();
  // Hides forms a test left open and removes the hooks.
  static void uninstall();
  static ManualClock& clock();
  // Beeps since the test began.
  static int beeps();
};

class ModalScript {
 public:
  // What becomes of a message box that neither the next step nor a standing
  // answer expects.
  enum class OtherMessages {
    Fail,    // the test fails; the box is answered Cancel
    Answer,  // the next answer queued by answerNext, else the first button (Ok or Yes)
  };
  explicit ModalScript(OtherMessages others = OtherMessages::Fail);
  ~ModalScript();
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;

  // The next modal form must have this class name (or name); the handler
  // runs inside its modal run.
  ModalScript& onForm(std::string className, std::function<void(Form&)> handler);
  // The next message box must match; it is answered without a window.
  ModalScript& onMessage(MessageExpectation expected, ModalResult answer);
  // Every message box matching `expected`, whenever it comes, gets `answer`
  // (not counted as a step).
  ModalScript& alwaysAnswer(MessageExpectation expected, ModalResult answer);
  // The next file dialog is answered by the handler (nullopt: cancelled).
  ModalScript& onFileDialog(std::function<FileDialogResult(const FileDialogRequest&)> handler);
  // The next popup menu chooses the item with this caption ("" chooses none).
  ModalScript& onPopup(std::string caption);
  // Queues the answer for the next message box no step expects (with
  // OtherMessages::Answer).
  ModalScript& answerNext(ModalResult answer);
  // Runs for every message box while it is up, once it is recorded and
  // before it is answered (what happens while the user reads it).
  ModalScript& whileMessageShown(std::function<void(const MessageBoxRequest&)> action);

  // Message boxes seen so far, in order.
  const std::vector<MessageBoxRequest>& messages() const { return messages_; }
  const MessageBoxRequest& lastMessage() const { return messages_.back(); }
  void clearMessages() { messages_.clear(); }
  // Class names of the modal forms seen so far.
  const std::vector<std::string>& forms() const { return forms_; }
  // Steps not reached yet.
  size_t pending() const { return steps_.size(); }

 private:
  struct Step {
    enum Kind { Form, Message, Popup, FileDialog } kind;
    std::string className;
    std::function<void(plat::Form&)> handler;
    MessageExpectation expected;
    ModalResult answer = ModalResult::Ok;
    std::string popupCaption;
    std::function<FileDialogResult(const FileDialogRequest&)> fileDialog;
  };
  void handleForm(plat::Form& f);
  ModalResult handleMessage(const MessageBoxRequest& r);
  MenuItem* handlePopup(PopupMenu& menu);
  FileDialogResult handleFileDialog(const FileDialogRequest& r);

  OtherMessages others_;
  std::deque<Step> steps_;
  std::vector<std::pair<MessageExpectation, ModalResult>> standing_;
  std::deque<ModalResult> otherAnswers_;
  std::function<void(const MessageBoxRequest&)> whileShown_;
  std::vector<MessageBoxRequest> messages_;
  std::vector<std::string> forms_;
  ModalHook oldModal_;
  MessageBoxHook oldMessage_;
  PopupHook oldPopup_;
  FileDialogHook oldFileDialog_;
};

// Input as a user makes it, each step followed by handling the messages it
// caused. Keys go to the focused control.
namespace ui {

void pump();
// The control with this tag: owned by the form, else anywhere inside it.
Control* byTag(Form& form, int tag);
Control& requireTag(Form& form, int tag);
void focusTag(Form& form, int tag);
// Types window code page (1252) bytes, one key press per character.
void type(const AnsiString& text);
void typeInto(Form& form, int tag, const AnsiString& text);
// Types Unicode characters, such as those outside the window code page.
void typeUnicode(const std::u32string& text);
void key(uint16_t vk, ShiftState shift = 0);
// The decimal key of the numeric keypad typing `typed`.
void keypadDecimal(char typed = ',');
// Mouse path: press (the focus moves), pump, release, pump.
void clickTag(Form& form, int tag);
void click(Control& c);
void click(Control& c, Point at, MouseButton button = MouseButton::Left, ShiftState shift = 0);
void doubleClick(Control& c, Point at, MouseButton button = MouseButton::Left);
void mouseDown(Control& c, Point at, MouseButton button = MouseButton::Left, ShiftState shift = 0);
void mouseUp(Control& c, Point at, MouseButton button = MouseButton::Left, ShiftState shift = 0);
// Moves the pointer with the left button held when `leftDown`.
void mouseMove(Control& c, Point at, bool leftDown = true);
// Presses a button by its accelerator without moving the focus.
void activate(Button& b);

}  // namespace ui
}  // namespace plat
