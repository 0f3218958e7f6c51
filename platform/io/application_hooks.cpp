/*
 * Sends process-wide actions such as exit, beep, quit and help through replaceable functions. One
 * function-local static keeps the hooks that callers install, another the services that a window
 * layer supplies. For beep, quit and help an installed hook takes the call and the service is only
 * the fallback. The hook setters swap the new function in and hand back the old one, so a caller
 * can restore it afterwards.
 */
#include "platform/io/application_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/io/messagebox.h"
#include "platform/io/paths.h"
#include "platform/io/windowservices.h"

namespace plat {

namespace {

struct Hooks {
  TerminateHook terminate;
  BeepHook beep;
  QuitHook quit;
  HelpHook help;
  UserWaitHook userWait;
  bool quitRequested = false;
};

Hooks& hooks() {
  static Hooks h;
  return h;
}

void OpenHelpPage(const std::string& helpFile, int context) {
  std::string base = HostPath(helpFile);
  // A dot counts as the start of an extension only when no slash follows it: "docs/prog.hlp"
  // becomes "docs/prog", and context 12 then gives "docs/prog/12.html", but "v1.2/prog" stays
  // whole.
  if (const auto dot = base.rfind('.'); dot != std::string::npos && base.find('/', dot) == std::string::npos)
    base.erase(dot);
  const std::string page =
      base + "/" + (context < 0 ? std::string("index") : std::to_string(context)) + ".html";
  const std::string resolved = ResolvePath(page);
  // The message below appears when no opener is set, the page does not exist or the opener returns
  // false.
  if (const auto& open = windowServices().openLocalFile; open && FileExists(resolved) && open(resolved))
    return;
  MessageBox::show(nullptr, "Zu diesem Thema ist keine Hilfe installiert.", "Hilfe", MessageType::Info,
                   MessageButtons::Ok);
}

}  // namespace

WindowServices& windowServices() {
  static WindowServices services;
  return services;
}

void Terminate(int code) {
  // Calls a copy, so the hook may replace the installed one while it runs. A hook that throws
  // leaves before the flush and the exit.
  if (auto hook = hooks().terminate) hook(code);
  std::fflush(nullptr);
  std::exit(code);
}

TerminateHook setTerminateHook(TerminateHook hook) {
  return std::exchange(hooks().terminate, std::move(hook));
}

void Beep() {
  if (hooks().beep) {
    hooks().beep();
  } else if (const auto& beep = windowServices().beep) {
    beep();
  }
}

BeepHook setBeepHook(BeepHook hook) {
  return std::exchange(hooks().beep, std::move(hook));
}

void BeforeUserWait() {
  if (hooks().userWait) hooks().userWait();
}

UserWaitHook setUserWaitHook(UserWaitHook hook) {
  return std::exchange(hooks().userWait, std::move(hook));
}

void ProcessMessages() {
  if (const auto& process = windowServices().processMessages) process();
}

void RequestQuit() {
  // Set before the hook or service runs, so that either already sees QuitRequested() as true; it
  // stays set until ClearQuitRequest().
  hooks().quitRequested = true;
  if (hooks().quit) {
    hooks().quit();
  } else if (const auto& quit = windowServices().quit) {
    quit();
  }
}

bool QuitRequested() {
  return hooks().quitRequested;
}
void ClearQuitRequest() {
  hooks().quitRequested = false;
}
QuitHook setQuitHook(QuitHook hook) {
  return std::exchange(hooks().quit, std::move(hook));
}

void ShowHelpContents(const std::string& helpFile) {
  if (hooks().help) return hooks().help(helpFile, -1);
  OpenHelpPage(helpFile, -1);
}

void ShowHelpContext(const std::string& helpFile, int context) {
  if (hooks().help) return hooks().help(helpFile, context);
  OpenHelpPage(helpFile, context);
}

HelpHook setHelpHook(HelpHook hook) {
  return std::exchange(hooks().help, std::move(hook));
}

}  // namespace plat
