/*
 * Answers questions about the machine and the process: time, user and host names, directories and
 * system release. Time is read through one replaceable clock pointer in shared state, which starts
 * at the system clock and is never null. For a manual clock, advance steps the time from one due
 * timer to the next and runs each at its own moment. User and host names are turned into code page
 * 1252 on the way out.
 */
#include "platform/io/system.h"

#include <limits.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/io/application_hooks.h"
#include "platform/io/paths.h"

namespace plat {

namespace {

class SystemClock : public ClockSource {
 public:
  LocalTime now() override {
    const auto t = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&secs, &tm);
    LocalTime lt;
    lt.year = tm.tm_year + 1900;
    lt.month = tm.tm_mon + 1;
    lt.day = tm.tm_mday;
    lt.hour = tm.tm_hour;
    lt.minute = tm.tm_min;
    lt.second = tm.tm_sec;
    lt.millisecond = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000);
    lt.dayOfWeek = tm.tm_wday;
    return lt;
  }
  uint32_t tickCount() override {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Keeps the low 32 bits, so the count wraps to 0 after about 49.7 days; the steady clock
    // ignores changes of the wall time.
    return static_cast<uint32_t>(ms.count());
  }
  void sleep(int ms) override {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

struct SystemState {
  SystemClock systemClock;
  ClockSource* clock = &systemClock;
  std::string programDirectory;  // override; empty: the real one
};

SystemState& state() {
  static SystemState s;
  return s;
}

// Days from 0001-01-01 style civil arithmetic, for advancing a manual clock
// across midnight, month and year ends.
int64_t DaysFromCivil(int y, int m, int d) {
  // Years run from March here, which puts the leap day last.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days; the offset makes 1970-01-01 day 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The terms take out the leap days before the division. On the era's last day, 146096, they
  // leave 145999, which gives year 399; without the last term it would be 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

ManualClock::ManualClock(LocalTime start, uint32_t tick) : now_(start), tick_(tick) {}

void ManualClock::advance(int64_t ms) {
  if (ms <= 0) return;
  const int64_t end = elapsed_ + ms;
  while (true) {
    // Searched anew each round, because a callback may add or remove timers. Of timers due
    // together, the one earlier in the list fires first.
    auto next = std::min_element(alarms_.begin(), alarms_.end(),
                                 [](const Alarm& a, const Alarm& b) { return a.due < b.due; });
    if (next == alarms_.end() || next->due > end) break;
    move(next->due - elapsed_);
    // Set before the call, after which the iterator may be invalid. Counting from the due time
    // keeps the rhythm: interval 400 and advance(1000) fire at 400 and 800.
    next->due += next->interval;
    auto fire = next->fire;  // the timer may remove itself
    fire();
    ProcessMessages();
  }
  move(end - elapsed_);
}

int ManualClock::addTimer(int intervalMs, std::function<void()> fire) {
  // With an interval of 0 a timer would stay due at the same moment and advance would never end.
  const int interval = std::max(1, intervalMs);
  alarms_.push_back(Alarm{nextId_, interval, elapsed_ + interval, std::move(fire)});
  return nextId_++;
}

void ManualClock::removeTimer(int id) {
  alarms_.erase(std::remove_if(alarms_.begin(), alarms_.end(), [id](const Alarm& a) { return a.id == id; }),
                alarms_.end());
}

void ManualClock::move(int64_t ms) {
  if (ms <= 0) return;
  elapsed_ += ms;
  tick_ += static_cast<uint32_t>(ms);
  const int64_t days = DaysFromCivil(now_.year, now_.month, now_.day);
  int64_t msOfDay = ((now_.hour * 60 + now_.minute) * 60 + now_.second) * 1000LL + now_.millisecond + ms;
  // 23:59:59.500 plus 1000 ms is 86400500 ms: one day on, and 500 ms remain.
  const int64_t newDays = days + msOfDay / 86400000;
  msOfDay %= 86400000;
  CivilFromDays(newDays, now_.year, now_.month, now_.day);
  now_.hour = static_cast<int>(msOfDay / 3600000);
  now_.minute = static_cast<int>(msOfDay / 60000 % 60);
  now_.second = static_cast<int>(msOfDay / 1000 % 60);
  now_.millisecond = static_cast<int>(msOfDay % 1000);
  // Sunday is 0, so day 0 gives 11 % 7 = 4. Adding 11 also keeps the sum positive for days before
  // 1970.
  now_.dayOfWeek = static_cast<int>(((newDays % 7) + 11) % 7);  // 1970-01-01 was a Thursday
}

ClockSource& CurrentClockSource() {
  return *state().clock;
}

// Null brings back the system clock. The source is not owned and must outlive its use here.
void SetClockSource(ClockSource* source) {
  state().clock = source ? source : &state().systemClock;
}

ScopedClock::ScopedClock(ClockSource& source) : previous_(state().clock) {
  SetClockSource(&source);
}
// Nested scopes must end in reverse order, or an outer clock is put back too early.
ScopedClock::~ScopedClock() {
  state().clock = previous_;
}

LocalTime LocalNow() {
  return state().clock->now();
}
uint32_t TickCount() {
  return state().clock->tickCount();
}
void SleepMs(int ms) {
  state().clock->sleep(ms);
}

AnsiString UserName() {
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) return Utf8ToCp1252(pw->pw_name);
  if (const char* user = std::getenv("USER")) return Utf8ToCp1252(user);
  return {};
}

AnsiString ComputerName() {
  char name[HOST_NAME_MAX + 1] = {};
  // The last byte stays zero, so even a cut-off name is terminated.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return Utf8ToCp1252(name);
}

AnsiString ClientName() {
  const char* client = std::getenv("CLIENTNAME");
  return client ? Utf8ToCp1252(client) : AnsiString();
}

std::string ProgramDirectory() {
  if (!state().programDirectory.empty()) return state().programDirectory;
  char buf[PATH_MAX + 1] = {};
  const ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
  if (n <= 0) return CurrentDirectory();
  // readlink writes no terminator, so the length comes from its result.
  std::string exe(buf, static_cast<std::size_t>(n));
  return exe.substr(0, exe.rfind('/') + 1);
}

void SetProgramDirectory(std::string dir) {
  // An empty directory stays empty and so lifts the override.
  state().programDirectory = WithTrailingSlash(std::move(dir));
}

std::string CurrentDirectory() {
  char buf[PATH_MAX + 1] = {};
  if (!getcwd(buf, PATH_MAX)) return "./";
  return WithTrailingSlash(buf);
}

bool SetCurrentDirectory(const std::string& dir) {
  return chdir(dir.c_str()) == 0;
}

OsVersion GetOsVersion() {
  OsVersion v;
  utsname u{};
  // Reading stops at the first part that does not fit: "6.1.0-18" gives 6, 1 and 0.
  if (uname(&u) == 0) std::sscanf(u.release, "%d.%d.%d", &v.major, &v.minor, &v.build);
  return v;
}

}  // namespace plat
