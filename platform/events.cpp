// Event routing: keys through the form's navigation and preview to the
// control, mouse to the control's handlers, focus changes as exit and
// enter notifications in the window system's order.
#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "platform/application.h"
#include "platform/io/application_hooks.h"
#include "platform/io/codepage.h"
#include "platform/controls.h"
#include "platform/drag.h"
#include "platform/form.h"
#include "platform/internal.h"
#include "platform/menu.h"
#include "platform/qtbridge.h"

namespace plat {
namespace {

// The control that lost the focus to another control of ours; the next
// focus-in reports it as where the focus came from.
Ref<Control>& LastExited() {
  static Ref<Control> last;
  return last;
}

bool IsNavigationKey(uint16_t vk) {
  return vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE || (vk >= VK_LEFT && vk <= VK_DOWN);
}

bool Wants(DialogCodes codes, uint16_t vk) {
  if (codes & kWantAllKeys) return true;
  if (vk == VK_TAB) return codes & kWantTab;
  if (vk >= VK_LEFT && vk <= VK_DOWN) return codes & kWantArrows;
  return false;
}

bool FormStillTakesInput(Form* f) {
  return !f || ((f->modalResult() == ModalResult::None || !f->inModalRun()) && f->visible());
}

// A key press: dialog keys, key preview, the control's key-down, then the
// characters it typed (accelerators for controls that do not want them).
bool RouteKeyPress(Control& control, QKeyEvent& qe) {
  Ref<Control> target(&control);
  Form* form = control.form();
  Ref<Form> formRef(form);
  KeyEvent ev = KeyEventFromQt(qe);
  const AnsiString chars = CharsFromQt(qe);
  // A character the window code page lacks cannot be typed; our own
  // controls say so as they do for any refused key.
  if (!control.nativeKeyHandling() && chars.empty() && !qe.text().isEmpty() &&
      !UnicodeToCp1252(qe.text().toUcs4().value(0)))
    Beep();
  if (ev.vk == 0 && chars.empty()) return false;

  if (form && IsNavigationKey(ev.vk) && !Wants(control.dialogCodes(), ev.vk) &&
      form->isDialogKey(ev, form->activeControl() ? form->activeControl() : &control))
    return true;

  bool keyDownDone = false;
  if (form && form->keyPreview()) {
    keyDownDone = form->onKeyPreview(ev) || ev.vk == 0;
    if (!target || !formRef) return true;
    // A key the form took whole (its key hook) leaves no character behind:
    // Alt+letter does not reach the accelerator of the same letter as well.
    if (keyDownDone && ev.handled) return true;
  }
  if (!keyDownDone && ev.vk != 0) {
    control.onKeyDown(ev);
    if (!target) return true;
    if (ev.handled) return true;
    // The default handling of Alt+F4: close the window.
    if (ev.vk == VK_F4 && ev.shift == kAlt && form) {
      form->close(ModalResult::Cancel);
      return true;
    }
  }
  if (!FormStillTakesInput(formRef.get())) return true;

  bool consumed = keyDownDone || ev.handled;
  for (char ch : chars) {
    if (!target || !FormStillTakesInput(formRef.get())) return true;
    if (ev.sysKey) {
      // Alt+character: accelerators of the form's controls and its menu.
      if (formRef) formRef->dialogChar(ch);
      consumed = true;
      continue;
    }
    if (formRef && !(control.dialogCodes() & (kWantChars | kWantAllKeys)) &&
        static_cast<unsigned char>(ch) >= 32 && formRef->dialogChar(ch)) {
      consumed = true;
      continue;
    }
    CharEvent ce{ch, static_cast<uint8_t>(ev.keypad && ev.vk == VK_DECIMAL ? 0x53 : 0), false};
    if (formRef && formRef->keyPreview() && formRef->onKeyPreviewChar(ce)) {
      consumed = true;
      continue;
    }
    if (!target) return true;
    control.onChar(ce);
    consumed = consumed || ce.handled;
  }
  // Standard controls do their own editing with what we left alone.
  return !(target && control.nativeKeyHandling() && !consumed);
}

bool RouteKeyRelease(Control& control, QKeyEvent& qe) {
  KeyEvent ev = KeyEventFromQt(qe);
  Form* form = control.form();
  if (form && form->keyPreview()) form->onKeyUpPreview(ev);
  control.onKeyUp(ev);
  return !control.nativeKeyHandling() || ev.handled;
}

MouseEvent MouseEventFromQt(const QMouseEvent& e) {
  MouseEvent m;
  m.button = e.button() == Qt::RightButton    ? MouseButton::Right
             : e.button() == Qt::MiddleButton ? MouseButton::Middle
                                              : MouseButton::Left;
  m.shift = ShiftFromQt(e.modifiers());
  m.pos = Point{int(e.position().x()), int(e.position().y())};
  m.leftDown = e.buttons() & Qt::LeftButton;
  m.rightDown = e.buttons() & Qt::RightButton;
  return m;
}

void ShowPopupMenu(Control& control, const QMouseEvent& qe) {
  if (PopupMenu* menu = control.popupMenu()) {
    QPoint global = qe.globalPosition().toPoint();
    menu->popup(global.x(), global.y());
  }
}

// Mouse events of a control's own window.
bool RouteMouse(Control& control, QObject* receiver, QEvent* e, bool& handled) {
  auto& qe = *static_cast<QMouseEvent*>(e);
  Ref<Control> target(&control);
  MouseEvent me = MouseEventFromQt(qe);
  const bool native = control.nativeKeyHandling();
  if (native) {
    // Standard controls act first (a click focuses them), then we hear of it.
    handled = static_cast<QApplication*>(QCoreApplication::instance())->QApplication::notify(receiver, e);
  }
  if (!target) return true;
  if ((e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonRelease) &&
      RouteDragMouse(e->type() == QEvent::MouseButtonRelease,
                     Point{int(qe.globalPosition().x()), int(qe.globalPosition().y())})) {
    handled = true;
    return true;
  }
  switch (e->type()) {
    case QEvent::MouseButtonPress:
      control.onMouseDown(me);
      break;
    case QEvent::MouseButtonDblClick:
      control.onDblClick(me);
      break;
    case QEvent::MouseMove:
      control.onMouseMove(me);
      break;
    case QEvent::MouseButtonRelease:
      control.onMouseUp(me);
      if (target && me.button == MouseButton::Right) ShowPopupMenu(control, qe);
      break;
    default:
      break;
  }
  if (!native) handled = true;
  return true;
}

// Exit notifications from the control that had the focus up to the first
// parent that holds the new one; enters from there down to the new one.
void OnFocusOut(Control& from) {
  QWidget* now = QApplication::focusWidget();
  Control* to = now ? Control::owningControl(now) : nullptr;
  if (to == &from) return;
  LastExited() = to ? Ref<Control>(&from) : Ref<Control>();
  std::vector<Ref<Control>> chain;
  for (Control* c = &from; c && !dynamic_cast<Form*>(c) && !(to && c->contains(to)); c = c->parent())
    chain.emplace_back(c);
  Ref<Control> toRef(to);
  for (auto& c : chain)
    if (c) c->onExit(toRef.get());
}

void OnFocusIn(Control& to) {
  Control* from = LastExited().get();
  LastExited() = Ref<Control>();
  if (from == &to) return;
  Ref<Control> fromRef(from);
  std::vector<Ref<Control>> chain;
  for (Control* c = &to; c && !dynamic_cast<Form*>(c) && !(from && c->contains(from)); c = c->parent())
    chain.emplace_back(c);
  if (Form* f = to.form()) f->noteFocus(&to);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (*it) (*it)->onEnter(fromRef.get());
}

}  // namespace

bool RouteEvent(QObject* receiver, QEvent* e, bool& handled) {
  if (!receiver->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(receiver);
  switch (e->type()) {
    case QEvent::ShortcutOverride:
      // Keys belong to our routing; Qt's shortcuts never take them first.
      if (Control::owningControl(w)) {
        e->accept();
        handled = true;
        return true;
      }
      return false;
    case QEvent::KeyPress:
      if (Control* c = Control::owningControl(w)) {
        handled = RouteKeyPress(*c, *static_cast<QKeyEvent*>(e));
        return handled;
      }
      return false;
    case QEvent::KeyRelease:
      if (Control* c = Control::owningControl(w)) {
        handled = RouteKeyRelease(*c, *static_cast<QKeyEvent*>(e));
        return handled;
      }
      return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      if (Control* c = Control::fromWidget(w)) return RouteMouse(*c, receiver, e, handled);
      return false;
    case QEvent::Wheel:
      if (Control* c = Control::fromWidget(w)) {
        auto* we = static_cast<QWheelEvent*>(e);
        bool done = false;
        c->onMouseWheel(we->angleDelta().y(), ShiftFromQt(we->modifiers()), done);
        if (done) {
          handled = true;
          return true;
        }
      }
      return false;
    case QEvent::InputMethod:
      // Characters composed with dead keys.
      if (Control* c = Control::owningControl(w); c && !c->nativeKeyHandling()) {
        Ref<Control> target(c);
        for (char32_t u : static_cast<QInputMethodEvent*>(e)->commitString().toUcs4()) {
          auto a = UnicodeToCp1252(u);
          if (!target) continue;
          if (!a) {
            Beep();  // not in the window code page: refused as when typed
            continue;
          }
          CharEvent ce{char(*a), 0, false};
          target->onChar(ce);
        }
        handled = true;
        return true;
      }
      return false;
    case QEvent::FocusOut:
      if (Control* c = Control::owningControl(w)) OnFocusOut(*c);
      return false;
    case QEvent::FocusIn:
      if (Control* c = Control::owningControl(w)) OnFocusIn(*c);
      return false;
    default:
      return false;
  }
}

}  // namespace plat
