/*
 * Routes a message box to the first of three that can answer it: the installed hook, the window
 * services' box, or stderr with a fixed reply. The overloads that take code-page bytes only
 * convert them to UTF-8 and build a request, so every box passes through the request form of show.
 * The hook is one slot shared by the whole process.
 */
#include "platform/io/messagebox.h"

#include <cstdio>
#include <utility>

#include "platform/io/application_hooks.h"
#include "platform/io/windowservices.h"

namespace plat {

namespace {

// Built on first use, so a hook can be set even while other statics are still being initialized.
MessageBoxHook& Hook() {
  static MessageBoxHook hook;
  return hook;
}

}  // namespace

ModalResult ShowMessageOnConsole(const MessageBoxRequest& r) {
  std::fprintf(stderr, "%s: %s\n", r.caption.c_str(), r.text.c_str());
  switch (r.buttons) {
    case MessageButtons::Ok:
      return ModalResult::Ok;
    case MessageButtons::OkCancel:
      return ModalResult::Cancel;
    case MessageButtons::YesNo:
      return ModalResult::No;
    case MessageButtons::YesNoCancel:
      return ModalResult::Cancel;
  }
  return ModalResult::Cancel;
}

MessageBoxHook setMessageBoxHook(MessageBoxHook hook) {
  return std::exchange(Hook(), std::move(hook));
}

ModalResult MessageBox::show(const MessageBoxRequest& request) {
  // Comes before the choice, so it also runs for boxes that a hook or the console answers.
  BeforeUserWait();
  if (Hook()) return Hook()(request);
  if (const auto& show = windowServices().showMessageBox) return show(request);
  return ShowMessageOnConsole(request);
}

ModalResult MessageBox::show(const Control* owner, const AnsiString& text, const AnsiString& caption,
                             MessageType type, MessageButtons buttons, int helpContext) {
  return show(MessageBoxRequest{owner, Cp1252ToUtf8(caption), Cp1252ToUtf8(text), type, buttons, helpContext,
                                std::nullopt});
}

ModalResult MessageBox::showOem(const Control* owner, const std::string& oemText, const AnsiString& caption,
                                MessageType type, MessageButtons buttons) {
  return show(
      MessageBoxRequest{owner, Cp1252ToUtf8(caption), Cp437ToUtf8(oemText), type, buttons, 0, std::nullopt});
}

}  // namespace plat
