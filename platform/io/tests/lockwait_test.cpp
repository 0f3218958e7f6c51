#include "platform/io/lockwait.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/io/testsupport/childprocess.h"
#include "platform/io/testsupport/tempdir.h"

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Whether a sleep of `ms` runs its full time, no signal ending it early.
bool SleepsUndisturbed(int ms) {
  const timespec span{0, ms * 1000000L};
  return ::nanosleep(&span, nullptr) == 0;
}

// A region held through another open file description of the same file,
// as another station holds it.
struct HeldRegion {
  testkit::TempDir dir;
  File holder, waiter;
  HeldRegion() {
    EXPECT_TRUE(holder.create(dir / "material.dia"));
    EXPECT_TRUE(waiter.open(dir / "material.dia", OpenMode::ReadWrite));
    EXPECT_TRUE(TryLockRegion(holder, 3, 10, LockKind::Exclusive));
  }
};

// Waits one after the other: each that meets the held region gives up after
// its bound with EAGAIN, one whose holder lets go in time gets the region at
// once, and no wait leaves a wake signal behind to end a later call early.
TEST(LockRegionWaitFor, EachWaitEndsAtItsBoundOrWhenTheHolderLetsGo) {
  HeldRegion held;
  for (int round = 0; round < 3; ++round) {
    const Clock::time_point start = Clock::now();
    int err = 0;
    EXPECT_FALSE(LockRegionWaitFor(held.waiter, 5, 1, LockKind::Shared, 40, &err)) << round;
    EXPECT_EQ(err, EAGAIN) << round;
    // Not a speed bar: a wake signal left by an earlier wait would end this
    // one before its bound; load only lengthens a wait.
    EXPECT_GE(MsSince(start), 40) << round;
    EXPECT_TRUE(SleepsUndisturbed(30)) << "after the wait given up, round " << round;
  }

  std::thread letGo([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(UnlockRegion(held.holder, 3, 10));
  });
  int err = -1;
  EXPECT_TRUE(LockRegionWaitFor(held.waiter, 3, 10, LockKind::Exclusive, 60000, &err));
  EXPECT_EQ(err, 0);
  letGo.join();
  EXPECT_TRUE(SleepsUndisturbed(30)) << "after the wait that got the region";
  EXPECT_FALSE(TryLockRegion(held.holder, 3, 1, LockKind::Shared)) << "the waiter holds the region";
}

// A process forked from a thread that has waited before bounds its own
// waits: it has none of the forking process's timers, though timers of its
// own may have the same ids.
TEST(LockRegionWaitFor, AForkedProcessBoundsItsWaits) {
  HeldRegion held;
  int err = 0;
  ASSERT_FALSE(LockRegionWaitFor(held.waiter, 3, 1, LockKind::Exclusive, 10, &err));
  const pid_t child = testkit::ForkChild([&] {
    std::vector<timer_t> own(64);
    for (timer_t& t : own) {
      sigevent quiet{};
      quiet.sigev_notify = SIGEV_NONE;
      if (::timer_create(CLOCK_MONOTONIC, &quiet, &t) != 0) return 2;
    }
    const Clock::time_point start = Clock::now();
    int e = 0;
    if (LockRegionWaitFor(held.waiter, 3, 1, LockKind::Exclusive, 40, &e) || e != EAGAIN) return 3;
    return MsSince(start) < 20000 ? 0 : 4;
  });
  // The region stays held until the child has ended, however it ends.
  EXPECT_EQ(testkit::WaitChild(child), 0);
}

}  // namespace
}  // namespace plat
