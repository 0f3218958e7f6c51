#pragma once
// The application: the message loop, posted and sent messages, the screen,
// the exception boundary and the hooks through which tests drive modal
// runs. Beep, program end, message boxes and the clock are the program-wide
// services of application_hooks.h, messagebox.h and system.h.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/io/types.h"

namespace plat {

class Control;
class Form;
class PopupMenu;
class MenuItem;

struct ScreenInfo {
  int width = 1024, height = 768;
  Rect workArea{0, 0, 1024, 768};
  int pixelsPerInch = 96;
  // The window system's metrics that control sizes follow: the height of a
  // thin window border, the character height of the system font, and
  // whether controls are drawn with a 3-D look.
  int borderHeight = 1;
  int systemFontHeight = 16;
  bool controls3d = true;
};

// The screen's size and the part of it that windows may take: what
// screen() tells without the system font's metrics, whose first measuring
// loads the font.
struct ScreenGeometry {
  int width = 1024, height = 768;
  Rect workArea{0, 0, 1024, 768};
};

// The hourglass while a long action runs.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

class Application {
 public:
  static Application& instance();

  const AnsiString& title() const { return title_; }
  void setTitle(AnsiString t) { title_ = std::move(t); }

  // Runs the message loop until the main form closes; returns the exit code.
  int run(Form& mainForm);
  Form* mainForm() const { return mainForm_; }
  void setMainForm(Form* f) { mainForm_ = f; }
  Form* activeForm() const;
  Control* focusedControl() const;

  // Delivered after the current handler, in posting order; dropped when the
  // target is gone by then. ProcessMessages handles them.
  void postMessage(Component& target, Message m);
  intptr_t sendMessage(Component& target, Message m);
  // Destroys the component after the events being delivered now: a window
  // that an event handler lets go of may be the one Qt is delivering to.
  void disposeLater(std::unique_ptr<Component> c);

  // Runs `work` once the message loop has handled what is pending now (the
  // windows shown and painted), unless `owner` is gone by then: work that
  // the first screen does not need.
  void runWhenIdle(Component& owner, std::function<void()> work);

  ScreenInfo screen() const;
  ScreenGeometry screenGeometry() const;
  void setScreenOverride(std::optional<ScreenInfo> s) { screenOverride_ = s; }

  // The exception boundary: an exception escaping an event handler ends
  // here, shown in the default message box (or passed to the hook).
  void handleException(const std::exception& e);
  void handleUnknownException();

  // Forms currently in a modal run, innermost last.
  const std::vector<Form*>& modalForms() const { return modalForms_; }
  // Every form that exists, oldest first (the screen's list of forms).
  const std::vector<Form*>& forms() const { return forms_; }

 private:
  friend class Form;
  Application() = default;

  AnsiString title_;
  Form* mainForm_ = nullptr;
  std::optional<ScreenInfo> screenOverride_;
  std::vector<Form*> modalForms_;
  std::vector<Form*> forms_;
};

// ---- hooks for tests ----
// Like the program-wide hooks of application_hooks.h, each setter installs
// its hook and returns the one it replaces, so a test restores it with a
// second call; an empty hook restores the real behaviour.

// Runs inside each modal run, once the form is shown and focused.
using ModalHook = std::function<void(Form&)>;
ModalHook setModalHook(ModalHook hook);
// Chooses the item of a popup menu instead of showing it.
using PopupHook = std::function<MenuItem*(PopupMenu&)>;
PopupHook setPopupHook(PopupHook hook);
// Receives the text of an exception that reached the exception boundary
// instead of the message box.
using ExceptionHook = std::function<void(const std::string& what)>;
ExceptionHook setExceptionHook(ExceptionHook hook);
// With a modal hook: a form still in its modal run `ms` milliseconds (real
// time) after the hook returned is passed to the handler and closed with
// Cancel; ms 0 never.
struct ModalWatchdog {
  int ms = 0;
  std::function<void(Form&)> handler;
};
ModalWatchdog setModalWatchdog(ModalWatchdog watchdog);

// Creates the process's Qt application (with our event routing and
// exception boundary); one per process, before any window.
class ApplicationHost {
 public:
  ApplicationHost(int& argc, char** argv);
  ~ApplicationHost();
  ApplicationHost(const ApplicationHost&) = delete;
  ApplicationHost& operator=(const ApplicationHost&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
