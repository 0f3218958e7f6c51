#pragma once
// The desktop session around a program: the logout request, which the
// program may refuse, and suspend, which it keeps away while it runs.

#include <functional>
#include <string>

namespace plat {

// Called when the desktop asks to end the session; false refuses (the
// logout is cancelled). Empty: the session may end.
using CommitDataHandler = std::function<bool()>;
CommitDataHandler setCommitDataHandler(CommitDataHandler handler);
// Asks the handler as the session's logout request does (tests).
[[nodiscard]] bool askSessionMayEnd();

// SIGTERM and SIGHUP, by which a desktop without a session manager, a
// logout or a shutdown ends a program: `handler` runs from the event loop,
// never inside the signal handler (which only notes the signal), and is to
// end the program. Empty: the signals end the process at once again.
void setEndSignalHandler(std::function<void()> handler);

// The display's connection lost (the X server ended or went away): the
// window system ends the process right after it says so, so `handler` runs
// at that moment, once, and is to end the program its own way.
void setDisplayLostHandler(std::function<void()> handler);

// Blocks suspend and hibernation through logind for the object's lifetime
// ("block" mode: the desktop shows `why`). Without logind on the system bus
// nothing is blocked.
class SleepInhibitor {
 public:
  SleepInhibitor(const std::string& who, const std::string& why);
  ~SleepInhibitor();
  SleepInhibitor(const SleepInhibitor&) = delete;
  SleepInhibitor& operator=(const SleepInhibitor&) = delete;
  [[nodiscard]] bool active() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace plat
