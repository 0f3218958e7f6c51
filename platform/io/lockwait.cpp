#include "platform/io/lockwait.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/io/filecalls.h"

namespace plat {

namespace {

// The signal that ends a bounded wait for a lock: a timer sends it to the
// waiting thread, whose blocked lock call then returns with EINTR.
int WakeSignal() {
  return SIGRTMIN + 7;
}

void Wake(int) {}

timespec Span(std::chrono::nanoseconds ns) {
  return timespec{static_cast<time_t>(ns.count() / 1000000000), static_cast<long>(ns.count() % 1000000000)};
}

// The calling thread's wake timer, made at its first bounded wait and kept
// for the next ones: a wait only arms it and disarms it again, two calls
// where making and deleting a timer for every wait took four. Deleted when
// the thread ends; a process forked from the thread has no timers, so its
// copy is forgotten there and made afresh.
class WakeTimer {
 public:
  WakeTimer() = default;
  WakeTimer(const WakeTimer&) = delete;
  WakeTimer& operator=(const WakeTimer&) = delete;
  ~WakeTimer() {
    if (made_) ::timer_delete(timer_);
    made_ = false;  // a wait from a later destructor of the thread makes one anew
  }

  // Once at timeoutMs from now, then every 5 ms: a signal that came just
  // before the lock call blocked is followed by another. False when no
  // timer can be had.
  bool arm(int timeoutMs) {
    const itimerspec when{Span(std::chrono::milliseconds(5)), Span(std::chrono::milliseconds(timeoutMs))};
    if (made_ && ::timer_settime(timer_, 0, &when, nullptr) == 0) return true;
    // Not made yet, or lost (EINVAL): made anew, once.
    if (made_) ::timer_delete(timer_);
    made_ = make();
    return made_ && ::timer_settime(timer_, 0, &when, nullptr) == 0;
  }

  // A signal the timer sent just before is taken on the return from this
  // call, so none interrupts a later call of the thread.
  void disarm() {
    const itimerspec off{};
    ::timer_settime(timer_, 0, &off, nullptr);
  }

  void forget() { made_ = false; }

 private:
  bool make() {
    sigevent sev{};
    sev.sigev_notify = SIGEV_THREAD_ID;
    sev.sigev_signo = WakeSignal();
    sev._sigev_un._tid = ::gettid();
    return ::timer_create(CLOCK_MONOTONIC, &sev, &timer_) == 0;
  }

  timer_t timer_{};
  bool made_ = false;
};

WakeTimer& ThreadWakeTimer() {
  thread_local WakeTimer timer;
  return timer;
}

// The handler of the wake signal, and a forked process forgetting the
// forking thread's timer; true when this thread takes the signal.
bool WakeSignalReady() {
  static const bool installed = [] {
    struct sigaction sa {};
    sa.sa_handler = Wake;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: the lock call is to return
    return ::sigaction(WakeSignal(), &sa, nullptr) == 0 &&
           ::pthread_atfork(nullptr, nullptr, [] { ThreadWakeTimer().forget(); }) == 0;
  }();
  if (!installed) return false;
  sigset_t blocked;
  return ::pthread_sigmask(SIG_SETMASK, nullptr, &blocked) == 0 && !sigismember(&blocked, WakeSignal());
}

// One blocking lock call, which a signal ends with EINTR.
bool BlockingLock(const File& f, LockKind kind, int64_t offset, int64_t length, int& err) {
  struct flock fl {};
  fl.l_type = kind == LockKind::Shared ? F_RDLCK : F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  CountLockCall();
  err = ::fcntl(f.fd(), F_OFD_SETLKW, &fl) == 0 ? 0 : errno;
  return err == 0;
}

}  // namespace

bool LockRegionWaitFor(const File& f, int64_t offset, int64_t length, LockKind kind, int timeoutMs,
                       int* err) {
  using Clock = std::chrono::steady_clock;
  int e = 0;
  if (TryLockRegion(f, offset, length, kind, &e)) {
    if (err) *err = 0;
    return true;
  }
  if (e != EAGAIN) {
    if (err) *err = e;
    return false;
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
  WakeTimer* timer = timeoutMs > 0 && WakeSignalReady() ? &ThreadWakeTimer() : nullptr;
  if (timer && !timer->arm(timeoutMs)) timer = nullptr;
  const bool timed = timer != nullptr;
  bool ok = false;
  auto step = std::chrono::microseconds(100);
  for (;;) {
    if (timed) {
      ok = BlockingLock(f, kind, offset, length, e);
      if (ok || e != EINTR) break;
    } else {
      // No timer to be had: attempts 100 us apart, growing to 2 ms.
      ok = TryLockRegion(f, offset, length, kind, &e);
      if (ok || e != EAGAIN) break;
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      e = EAGAIN;
      break;
    }
    if (!timed) {
      std::this_thread::sleep_for(std::min<Clock::duration>(step, deadline - now));
      step = std::min(step * 2, std::chrono::microseconds(2000));
    }
  }
  if (timed) timer->disarm();
  if (err) *err = ok ? 0 : e;
  return ok;
}

}  // namespace plat
