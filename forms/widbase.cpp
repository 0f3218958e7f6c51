/*
 * Delivers the widgets' deferred events and links a control to its form's controller. Controls
 * post private messages to the application queue; onMessage later unpacks them and calls the
 * matching event, so handlers run after the focus change that caused them. The controller also
 * drives its timer pool from a single platform timer and sends error texts to one event or a
 * message box.
 */
#include "forms/widbase.h"

#include "forms/widexcpt.h"
#include "platform/application.h"
#include "platform/form.h"
#include "platform/io/messagebox.h"
#include "platform/io/system.h"

namespace forms {

TWidController::TWidController(plat::Component* owner) : plat::Component(owner) {
  timerPool_.OnAllTriggers = [this](TWidTimerPool& pool, int handle, uint16_t interval, int32_t elapsed) {
    if (OnTimerTrigger) OnTimerTrigger(pool, handle, interval, elapsed);
  };
  // The pool calls this with the tick it needs; 0 destroys the platform timer, and the next
  // nonzero interval builds it again.
  timerPool_.SetSystemTimer = [this](int interval) {
    if (interval == 0) {
      poolTimer_.reset();
      return;
    }
    if (!poolTimer_) {
      poolTimer_ = std::make_unique<plat::Timer>(nullptr);
      poolTimer_->OnTimer = [this](plat::Timer&) {
        // Hands a trigger handler's exception to the application instead of letting it leave the
        // timer callback.
        try {
          timerPool_.Tick(plat::TickCount());
        } catch (const std::exception& e) {
          plat::Application::instance().handleException(e);
        }
      };
    }
    poolTimer_->setInterval(interval);
    poolTimer_->setEnabled(true);
  };
}

TWidController::~TWidController() = default;

bool TWidController::IsSpecialButton(const plat::Control* c) const {
  // Without the null test a null c would equal an unset button and pass as special.
  return c && (c == BtnCancel.get() || c == BtnHelp.get() || c == BtnRestore.get());
}

void TWidController::PostDelayNotify(plat::Component& sender, uint16_t code) {
  plat::Message m{kMsgDelayNotify, code};
  m.lCtl = &sender;
  plat::Application::instance().postMessage(*this, m);
}

void TWidController::ReportError(plat::Control& control, uint16_t code, const std::string& text) {
  // Counted before the handler or the box runs, so ReportCount and ErrorText are already current
  // there.
  NoteReported(text);
  if (OnError) {
    OnError(*this, code, text);
    return;
  }
  plat::MessageBox::show(&control, text, "Fehler", plat::MessageType::Error, plat::MessageButtons::Ok);
}

void TWidController::onMessage(plat::Message& m) {
  switch (m.id) {
    case kMsgFocusControl:
      if (auto* c = dynamic_cast<plat::Control*>(m.lCtl.get()); c && c->canFocus()) c->setFocus();
      break;
    case kMsgPreEdit:
      // The cast gives null for a missing lCtl or one that is no Control, which drops the message;
      // a null wCtl is handed on as null.
      if (auto* field = dynamic_cast<plat::Control*>(m.lCtl.get()); field && OnPreEdit)
        OnPreEdit(*field, dynamic_cast<plat::Control*>(m.wCtl.get()));
      break;
    case kMsgPostEdit:
      if (auto* field = dynamic_cast<plat::Control*>(m.lCtl.get()); field && OnPostEdit)
        OnPostEdit(*field, dynamic_cast<plat::Control*>(m.wCtl.get()));
      break;
    case kMsgDelayNotify:
      if (m.lCtl && OnDelayNotify) OnDelayNotify(*m.lCtl.get(), static_cast<uint16_t>(m.w & 0xFFFF));
      break;
    default:
      break;
  }
}

TWidController* FindFormController(const plat::Control& control) {
  plat::Form* form = control.form();
  if (!form) return nullptr;
  for (plat::Component* c : form->components())
    if (auto* ctl = dynamic_cast<TWidController*>(c)) return ctl;
  return nullptr;
}

TWidBase::TWidBase(plat::Component* owner) : plat::CustomControl(owner) {}

TWidController* TWidBase::Controller() const {
  // A failed search is not cached, so a controller added to the form later is still found.
  if (!controller_) controller_ = FindFormController(*this);
  return controller_.get();
}

TWidController& TWidBase::RequireController() const {
  TWidController* c = Controller();
  if (!c) throw ENoControllerAssigned();
  return *c;
}

void TWidBase::onEnter(plat::Control* from) {
  plat::Application::instance().postMessage(*this, plat::Message{kMsgAfterEnter});
}

void TWidBase::onExit(plat::Control* to) {
  plat::Application::instance().postMessage(*this, plat::Message{kMsgAfterExit});
}

void TWidBase::onMessage(plat::Message& m) {
  if (m.id == kMsgAfterEnter && AfterEnter) AfterEnter(*this);
  if (m.id == kMsgAfterExit && AfterExit) AfterExit(*this);
}

}  // namespace forms
