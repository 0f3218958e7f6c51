#pragma once
// System services: local time, the tick count and sleeping (through one
// replaceable clock, so tests run on a manual one), the user, computer and
// terminal-client names, the program's directory and the OS version.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/io/codepage.h"

namespace plat {

struct LocalTime {
  int year = 0, month = 0, day = 0;  // month 1..12
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int dayOfWeek = 0;  // 0 Sunday .. 6 Saturday
};

// The source of time. The system clock is used unless a test installs another.
class ClockSource {
 public:
  virtual ~ClockSource() = default;
  virtual LocalTime now() = 0;
  virtual uint32_t tickCount() = 0;  // milliseconds, wraps like the Windows tick count
  virtual void sleep(int ms) = 0;
};

// A clock that stands still until told: sleeping and advance() move the local
// time and the tick count together. Timers run on it: advance() stops at
// every timer that falls due, in time order, fires it and handles the window
// messages it caused.
class ManualClock : public ClockSource {
 public:
  explicit ManualClock(LocalTime start, uint32_t tick = 1000);
  LocalTime now() override { return now_; }
  uint32_t tickCount() override { return tick_; }
  void sleep(int ms) override { advance(ms); }
  void set(LocalTime t) { now_ = t; }
  void advance(int64_t ms);

  // A repeating timer, first due intervalMs from now; returns its id.
  int addTimer(int intervalMs, std::function<void()> fire);
  void removeTimer(int id);

 private:
  void move(int64_t ms);
  struct Alarm {
    int id;
    int interval;
    int64_t due;  // in elapsed milliseconds
    std::function<void()> fire;
  };
  LocalTime now_;
  uint32_t tick_;
  int64_t elapsed_ = 0;
  int nextId_ = 1;
  std::vector<Alarm> alarms_;
};

// Installs a clock (nullptr: the system clock again). The caller keeps it alive.
void SetClockSource(ClockSource* source);
ClockSource& CurrentClockSource();
// Installs a clock for the lifetime of the guard.
class ScopedClock {
 public:
  explicit ScopedClock(ClockSource& source);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  ClockSource* previous_;
};

LocalTime LocalNow();
uint32_t TickCount();
void SleepMs(int ms);

// Names, in the window code page as the system received them.
AnsiString UserName();      // the login name
AnsiString ComputerName();  // the host name
AnsiString ClientName();    // the environment variable CLIENTNAME, empty when unset

// The directory of the running program, with a trailing '/'. Tests may set
// another one (empty restores the real one).
std::string ProgramDirectory();
void SetProgramDirectory(std::string dir);
std::string CurrentDirectory();
// False when the directory cannot be entered.
[[nodiscard]] bool SetCurrentDirectory(const std::string& dir);

struct OsVersion {
  bool ntPlatform = true;  // the only platform here
  int major = 0, minor = 0, build = 0;
  std::string servicePack;
};
OsVersion GetOsVersion();

}  // namespace plat
