#pragma once
// Message boxes. Every box goes through the message-box hook first: tests
// install one that answers and records the boxes, so no window opens. The
// texts of a request are what the user reads (UTF-8); the show functions take
// the system's bytes and convert them.

#include <functional>
#include <optional>
#include <string>

#include "platform/io/codepage.h"
#include "platform/io/modalresult.h"
#include "platform/io/types.h"

namespace plat {

class Control;

enum class MessageType { None, Info, Confirm, Warning, Error };  // the icon; Error is the stop sign
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };

struct MessageBoxRequest {
  const Control* owner = nullptr;  // nullptr: the active window of the program
  std::string caption;             // UTF-8
  std::string text;                // UTF-8
  MessageType type = MessageType::None;
  MessageButtons buttons = MessageButtons::Ok;
  int helpContext = 0;
  std::optional<Point> position;  // top-left on the screen; none: centred over the owner's window
  // The button Return presses; None: the first (Yes, OK).
  ModalResult defaultButton = ModalResult::None;
};

using MessageBoxHook = std::function<ModalResult(const MessageBoxRequest&)>;
// An empty hook restores the real boxes. Returns the previous hook.
MessageBoxHook setMessageBoxHook(MessageBoxHook hook);

class MessageBox {
 public:
  // Shows the box (or asks the hook) and returns the button pressed. A
  // blank caption shows the program's title.
  static ModalResult show(const MessageBoxRequest& request);
  // Texts in the window code page (Windows-1252).
  static ModalResult show(const Control* owner, const AnsiString& text, const AnsiString& caption,
                          MessageType type, MessageButtons buttons, int helpContext = 0);
  // A text in code page 437, converted as the window system converted OEM
  // texts (the full code page); the caption is in the window code page.
  static ModalResult showOem(const Control* owner, const std::string& oemText, const AnsiString& caption,
                             MessageType type, MessageButtons buttons);
};

// Without a window system (a console program) the box goes to stderr and
// takes the answer that changes nothing.
ModalResult ShowMessageOnConsole(const MessageBoxRequest& request);

}  // namespace plat
