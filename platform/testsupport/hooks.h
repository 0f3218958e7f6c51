#pragma once
// Test stand-ins for the program-wide hooks: message boxes answered and
// recorded without a window, a program end that throws instead of exiting,
// and counted beeps. Each installs itself for its lifetime.

#include <deque>
#include <string>
#include <vector>

#include "platform/application_hooks.h"
#include "platform/messagebox.h"

namespace plat::testkit {

// Thrown in place of ending the program.
struct Terminated {
  int code;
};

class TerminateTrap {
 public:
  TerminateTrap();
  ~TerminateTrap();
  TerminateTrap(const TerminateTrap&) = delete;
  TerminateTrap& operator=(const TerminateTrap&) = delete;

 private:
  TerminateHook previous_;
};

class MessageBoxRecorder {
 public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  // Answers for the next boxes, in order; without one a box gets its first
  // button (Ok or Yes).
  void answer(ModalResult result) { answers_.push_back(result); }
  const std::vector<MessageBoxRequest>& requests() const { return requests_; }
  std::size_t count() const { return requests_.size(); }
  const MessageBoxRequest& last() const { return requests_.back(); }
  void clear() { requests_.clear(); }

 private:
  ModalResult handle(const MessageBoxRequest& request);
  std::deque<ModalResult> answers_;
  std::vector<MessageBoxRequest> requests_;
  MessageBoxHook previous_;
};

class BeepCounter {
 public:
  BeepCounter();
  ~BeepCounter();
  int count() const { return count_; }

 private:
  int count_ = 0;
  BeepHook previous_;
};

}  // namespace plat::testkit
