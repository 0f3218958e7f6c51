#pragma once
// Shared inside the platform layer only.

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <type_traits>
#include <utility>

#include "platform/application.h"
#include "platform/control.h"
#include "platform/io/messagebox.h"

namespace plat {

struct Control::Bridge {
  QPointer<QWidget> widget;     // the control's window
  QPointer<QWidget> container;  // where child windows go (a form's client area)
  bool visible = true;
  bool enabled = true;
  bool focusable = true;
};

inline constexpr const char* kControlProperty = "platControl";

struct WindowFrame;
// The frame the window manager drew around a shown top-level window (none
// while it draws none; the one a test set, when it set one).
WindowFrame FrameOfWindow(const QWidget& w);

// Routes an event to our controls before (or instead of) Qt's own handling;
// true when the event is done with.
[[nodiscard]] bool RouteEvent(QObject* receiver, QEvent* e, bool& handled);

// Delivers our posted messages.
class MessageDispatcher : public QObject {
 public:
  [[nodiscard]] bool event(QEvent* e) override;
  int pending = 0;
};
MessageDispatcher& Dispatcher();

// The message box on the screen (a console program's goes to stderr).
ModalResult ShowMessageWindow(const MessageBoxRequest& request);
// Fills the services the plain-POSIX core asks of the window system.
void InstallWindowServices();

// A call into the program from a Qt signal: an exception ends at the
// program's boundary here instead of unwinding through Qt's own frames,
// which leaves Qt's objects behind.
template <class F>
auto Guarded(F f) {
  return [f = std::move(f)](auto&&... args) {
    try {
      if constexpr (std::is_invocable_v<F&, decltype(args)...>)
        f(std::forward<decltype(args)>(args)...);
      else
        f();  // a handler that ignores the signal's arguments
    } catch (const std::exception& e) {
      Application::instance().handleException(e);
    } catch (...) {
      Application::instance().handleUnknownException();
    }
  };
}

// The scroll code of a Qt slider action (a drag of the thumb: ThumbTrack).
ScrollCode ScrollCodeOfAction(int action);

// The test hooks of application.h as installed now.
struct WindowHooks {
  ModalHook modal;
  PopupHook popup;
  ExceptionHook exception;
  ModalWatchdog watchdog;
};
WindowHooks& InstalledWindowHooks();

// Focus for the widget of a control (a composite's proxy).
void FocusWidgetOf(Control& c);

}  // namespace plat
