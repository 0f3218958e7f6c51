#pragma once
// The widget library's controller and its base control. One TWidController
// per form turns keys into commands, holds the form's insert mode, epoch and
// its one outstanding validation error, knows the buttons that skip
// validation, and delivers the fields' posted notifications.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "forms/widcmds.h"
#include "forms/widsupport.h"
#include "platform/control.h"
#include "platform/timer.h"

namespace forms {

// Private messages of the widget library.
enum : uint32_t {
  kMsgFieldError = 0x7F00,    // w: error code; to a field
  kMsgFocusControl = 0x7F01,  // lCtl: the control to focus; to the controller
  kMsgValueSize = 0x7F03,
  kMsgPreEdit = 0x7F06,   // wCtl: control that lost the focus, lCtl: field
  kMsgPostEdit = 0x7F07,  // wCtl: control that gains the focus, lCtl: field
  kMsgAfterEnter = 0x7F08,
  kMsgAfterExit = 0x7F09,
  kMsgDelayNotify = 0x7F0A,  // w: notify code, lCtl: sender
};

class TWidController : public plat::Component {
 public:
  explicit TWidController(plat::Component* owner);
  ~TWidController() override;

  TWidCommandProcessor EntryCommands;
  int32_t Epoch() const { return epoch_; }
  void SetEpoch(int32_t e) {
    if (e >= 1600 && e <= 3999) epoch_ = e;
  }
  bool ErrorPending = false;
  std::string ErrorText;  // the last reported error text
  bool InsertMode = true;
  plat::Ref<plat::Control> BtnCancel, BtnHelp, BtnRestore;

  std::function<void(TWidController& sender, uint16_t code, const std::string& message)> OnError;
  std::function<void(plat::Control& field, plat::Control* gaining)> OnPostEdit;
  std::function<void(plat::Control& field, plat::Control* losing)> OnPreEdit;
  std::function<void(plat::Component& sender, uint16_t code)> OnDelayNotify;
  TWidTimerPool::TTriggerEvent OnTimerTrigger;

  [[nodiscard]] bool IsSpecialButton(const plat::Control* c) const;
  // Posts a delayed notification: OnDelayNotify(sender, code) runs after
  // the current handler.
  void PostDelayNotify(plat::Component& sender, uint16_t code);
  // OnError, else an error box with the text and an OK button.
  void ReportError(plat::Control& control, uint16_t code, const std::string& text);
  // Error reports shown so far (the forms check it to report once).
  int ReportCount() const { return reportCount_; }
  // Counts a report that a field showed itself and keeps its text.
  void NoteReported(const std::string& text) {
    ++reportCount_;
    ErrorText = text;
  }
  void onMessage(plat::Message& m) override;

 private:
  int32_t epoch_ = 1970;
  TWidTimerPool timerPool_;
  std::unique_ptr<plat::Timer> poolTimer_;
  int reportCount_ = 0;
};

// The first controller among a form's components, or none.
TWidController* FindFormController(const plat::Control& control);

class TWidBase : public plat::CustomControl {
 public:
  explicit TWidBase(plat::Component* owner);

  TWidController* Controller() const;
  void SetController(TWidController* c) { controller_ = c; }
  // The controller, found on first use among the form's components;
  // ENoControllerAssigned when the form has none.
  TWidController& RequireController() const;

  plat::NotifyEvent AfterEnter, AfterExit;

  void onEnter(plat::Control* from) override;
  void onExit(plat::Control* to) override;
  void onMessage(plat::Message& m) override;

 private:
  mutable plat::Ref<TWidController> controller_;
};

}  // namespace forms
