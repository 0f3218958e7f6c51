/*
 * Answers message boxes from a script and sets up the clock, beep counter and box hook around each
 * test. BoxScript takes over the hook while it lives and then puts the previous one back, so
 * nested scripts must end in reverse order. Each box is recorded, passed to the whileMessageShown
 * action, and then tried against standing answers, the front step and the fallback, in that order.
 */
#include "platform/io/testsupport/boxscript.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "platform/io/application_hooks.h"

namespace plat {
namespace {

bool ContainsText(const std::string& haystack, const std::string& needle, bool whole) {
  return whole ? haystack == needle : haystack.find(needle) != std::string::npos;
}

struct CoreState {
  // Every test's clock stays: a timer a test left behind still points at its own.
  std::vector<std::unique_ptr<ManualClock>> clocks;
  int beeps = 0;
};

// Built on first use, so it does not depend on the order of static initialisation.
CoreState& State() {
  static CoreState state;
  return state;
}

}  // namespace

// All the parts given must hold: caption and text as a whole, textContains anywhere in the text.
// An expectation with nothing set matches every box.
bool Matches(const MessageExpectation& e, const MessageBoxRequest& r) {
  if (e.caption && !ContainsText(r.caption, *e.caption, true)) return false;
  if (e.text && !ContainsText(r.text, *e.text, true)) return false;
  return ContainsText(r.text, e.textContains, false);
}

std::string Describe(const MessageBoxRequest& r) {
  return "caption \"" + r.caption + "\", text \"" + r.text + "\"";
}

namespace testkit {

// old_ is the last member declared, so the hook goes in only once everything handle uses is
// constructed. The hook holds this, so the script must stay where it is.
BoxScript::BoxScript(OtherMessages others)
    : others_(others), old_(setMessageBoxHook([this](const MessageBoxRequest& r) { return handle(r); })) {}

BoxScript::~BoxScript() {
  setMessageBoxHook(std::move(old_));
  // Only steps are reported; standing or queued answers left unused are not.
  for (const auto& step : steps_)
    ADD_FAILURE() << "expected message box containing \"" << step.first.textContains << "\" never came";
}

BoxScript& BoxScript::onMessage(MessageExpectation expected, ModalResult answer) {
  steps_.emplace_back(std::move(expected), answer);
  return *this;
}

// Standing answers are not used up, and the first match wins. They go before the steps, so a box
// matching both leaves its step pending.
BoxScript& BoxScript::alwaysAnswer(MessageExpectation expected, ModalResult answer) {
  standing_.emplace_back(std::move(expected), answer);
  return *this;
}

BoxScript& BoxScript::answerNext(ModalResult answer) {
  otherAnswers_.push_back(answer);
  return *this;
}

BoxScript& BoxScript::whileMessageShown(std::function<void(const MessageBoxRequest&)> action) {
  whileShown_ = std::move(action);
  return *this;
}

ModalResult BoxScript::handle(const MessageBoxRequest& r) {
  messages_.push_back(r);
  if (whileShown_) whileShown_(r);
  for (const auto& [expected, answer] : standing_)
    if (Matches(expected, r)) return answer;
  if (!steps_.empty() && Matches(steps_.front().first, r)) {
    const ModalResult answer = steps_.front().second;
    steps_.pop_front();
    return answer;
  }
  if (others_ == OtherMessages::Fail) {
    ADD_FAILURE() << "unexpected message box: " << Describe(r);
    return ModalResult::Cancel;
  }
  if (!otherAnswers_.empty()) {
    const ModalResult answer = otherAnswers_.front();
    otherAnswers_.pop_front();
    return answer;
  }
  const bool yesNo = r.buttons == MessageButtons::YesNo || r.buttons == MessageButtons::YesNoCancel;
  return yesNo ? ModalResult::Yes : ModalResult::Ok;
}

void CoreEnvironment::install() {
  // Back to the system clock first, else LocalNow would read a manual clock still installed.
  SetClockSource(nullptr);
  State().clocks.push_back(std::make_unique<ManualClock>(LocalNow()));
  SetClockSource(State().clocks.back().get());
  State().beeps = 0;
  setBeepHook([] { ++State().beeps; });
  setMessageBoxHook([](const MessageBoxRequest& r) {
    ADD_FAILURE() << "unexpected message box: " << Describe(r);
    return ModalResult::Cancel;
  });
}

void CoreEnvironment::uninstall() {
  setMessageBoxHook(nullptr);
  setBeepHook(nullptr);
  SetClockSource(nullptr);
}

// Valid only after install, which adds the first clock; it still works after uninstall.
ManualClock& CoreEnvironment::clock() {
  return *State().clocks.back();
}

int CoreEnvironment::beeps() {
  return State().beeps;
}

}  // namespace testkit
}  // namespace plat
