/*
 * Swaps program-wide hooks for test versions and puts the previous ones back on destruction, so
 * overlapping instances for the same hook must end in reverse order of creation.
 */
#include "platform/testsupport/hooks.h"

namespace plat::testkit {

TerminateTrap::TerminateTrap() : previous_(setTerminateHook([](int code) { throw Terminated{code}; })) {}
TerminateTrap::~TerminateTrap() {
  setTerminateHook(std::move(previous_));
}

MessageBoxRecorder::MessageBoxRecorder()
    : previous_(setMessageBoxHook([this](const MessageBoxRequest& r) { return handle(r); })) {}
MessageBoxRecorder::~MessageBoxRecorder() {
  setMessageBoxHook(std::move(previous_));
}

ModalResult MessageBoxRecorder::handle(const MessageBoxRequest& request) {
  requests_.push_back(request);
  if (!answers_.empty()) {
    const ModalResult r = answers_.front();
    answers_.pop_front();
    return r;
  }
  // Reached once the queued answers are used up: a YesNoCancel box gets Yes, and each kind without
  // a Yes button gets Ok.
  const bool yesNo =
      request.buttons == MessageButtons::YesNo || request.buttons == MessageButtons::YesNoCancel;
  return yesNo ? ModalResult::Yes : ModalResult::Ok;
}

BeepCounter::BeepCounter() : previous_(setBeepHook([this] { ++count_; })) {}
BeepCounter::~BeepCounter() {
  setBeepHook(std::move(previous_));
}

}  // namespace plat::testkit
