#pragma once
// Message boxes answered by script, without a window system: what the tests
// of the plain-POSIX core and of the record engine use, and what a child
// process of a test answers its boxes with. The full UI harness (harness.h)
// adds forms, popup menus and file dialogs on top of the same expectations.
//
//   plat::testkit::BoxScript boxes(plat::testkit::BoxScript::OtherMessages::Answer);
//   boxes.answerNext(plat::ModalResult::No);
//   RunTheCommand();
//   EXPECT_EQ(boxes.lastMessage().text, "...");

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/io/messagebox.h"
#include "platform/io/system.h"

namespace plat {

// What a message box must say (UTF-8); a missing caption matches any.
struct MessageExpectation {
  std::optional<std::string> caption;
  std::string textContains;
  std::optional<std::string> text;
};

bool Matches(const MessageExpectation& e, const MessageBoxRequest& r);
// "caption "...", text "..."" for a test's failure message.
std::string Describe(const MessageBoxRequest& r);

namespace testkit {

class BoxScript {
 public:
  // What becomes of a box that neither the next step nor a standing answer expects.
  enum class OtherMessages {
    Fail,    // the test fails; the box is answered Cancel
    Answer,  // the next answer queued by answerNext, else the first button (Ok or Yes)
  };
  explicit BoxScript(OtherMessages others = OtherMessages::Fail);
  // Fails the test for every expected box that never came.
  ~BoxScript();
  BoxScript(const BoxScript&) = delete;
  BoxScript& operator=(const BoxScript&) = delete;

  // The next message box must match; it is answered so.
  BoxScript& onMessage(MessageExpectation expected, ModalResult answer);
  // Every box matching `expected`, whenever it comes, gets `answer`.
  BoxScript& alwaysAnswer(MessageExpectation expected, ModalResult answer);
  // The answer for the next box no step expects (with OtherMessages::Answer).
  BoxScript& answerNext(ModalResult answer);
  // Runs for every box once it is recorded and before it is answered.
  BoxScript& whileMessageShown(std::function<void(const MessageBoxRequest&)> action);

  const std::vector<MessageBoxRequest>& messages() const { return messages_; }
  const MessageBoxRequest& lastMessage() const { return messages_.back(); }
  void clearMessages() { messages_.clear(); }
  size_t pending() const { return steps_.size(); }

 private:
  ModalResult handle(const MessageBoxRequest& r);

  OtherMessages others_;
  std::deque<std::pair<MessageExpectation, ModalResult>> steps_;
  std::vector<std::pair<MessageExpectation, ModalResult>> standing_;
  std::deque<ModalResult> otherAnswers_;
  std::function<void(const MessageBoxRequest&)> whileShown_;
  std::vector<MessageBoxRequest> messages_;
  MessageBoxHook old_;
};

// The per-test environment of a test binary without the window system
// (installed around every test by its test main): a manual clock standing at
// the time the test starts, counted beeps, and a message box no script
// expects fails the test.
struct CoreEnvironment {
  static void install();
  static void uninstall();
  static ManualClock& clock();
  static int beeps();
};

}  // namespace testkit
}  // namespace plat
