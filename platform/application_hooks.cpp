/*
 * Sends program end, beeps, user waits, quit requests and help through one table of replaceable
 * hooks. An empty slot falls back to Qt or the C runtime, or does nothing for a user wait. Each
 * setter swaps its slot and hands back the old hook, so replacements are undone in reverse order.
 */
#include "platform/application_hooks.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMetaObject>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/internal.h"
#include "platform/messagebox.h"
#include "platform/paths.h"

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

// Pages lie in a folder named like the help file without its extension: "docs/manual.hlp" with
// context 12 gives "docs/manual/12.html", and a negative context gives "index.html".
void OpenHelpPage(const std::string& helpFile, int context) {
  std::string base = HostPath(helpFile);
  // Only a dot in the last path part counts as an extension, so "docs.v2/manual" stays whole.
  if (const auto dot = base.rfind('.'); dot != std::string::npos && base.find('/', dot) == std::string::npos)
    base.erase(dot);
  const std::string page =
      base + "/" + (context < 0 ? std::string("index") : std::to_string(context)) + ".html";
  const std::string resolved = ResolvePath(page);
  if (FileExists(resolved) &&
      QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(resolved))))
    return;
  MessageBox::show(nullptr, "Zu diesem Thema ist keine Hilfe installiert.", "Hilfe", MessageType::Info,
                   MessageButtons::Ok);
}

}  // namespace

void Terminate(int code) {
  // The hook runs on a copy, so it may replace itself; if it returns, the process still exits.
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
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QApplication::beep();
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
  if (!QCoreApplication::instance()) return;
  // Messages posted while others are handled are handled too, as the window
  // system's peek loop does.
  for (int pass = 0; pass < 1000; ++pass) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Stops as soon as no message is pending; the pass limit ends the loop even if handlers keep
    // posting new ones.
    if (Dispatcher().pending <= 0) break;
  }
}

void RequestQuit() {
  // Set before the hook runs, so QuitRequested() is already true inside it, and it stays true
  // until ClearQuitRequest.
  hooks().quitRequested = true;
  if (hooks().quit) {
    hooks().quit();
  } else if (auto* app = QCoreApplication::instance()) {
    // Queued, so that a loop that is not running yet still ends once it runs.
    QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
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
