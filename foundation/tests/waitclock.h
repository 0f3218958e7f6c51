#pragma once
// A manual clock for the lock loops: every sleep only advances the time, and
// a test can act (release a lock, end a station) while the code under test
// waits.

#include <functional>

#include "platform/io/system.h"

namespace foundation::testing {

class WaitClock : public plat::ManualClock {
 public:
  WaitClock() : plat::ManualClock(plat::LocalTime{2024, 5, 6, 8, 0, 0}, kStart) {}
  void sleep(int ms) override {
    plat::ManualClock::sleep(ms);
    if (onSleep) onSleep();
  }
  // Milliseconds slept so far.
  int slept() { return static_cast<int>(tickCount() - kStart); }

  std::function<void()> onSleep;

 private:
  static constexpr uint32_t kStart = 1000;
};

}  // namespace foundation::testing
