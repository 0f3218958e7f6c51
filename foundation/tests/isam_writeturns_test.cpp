// Stations taking turns at the write lock of one set, as real processes with
// the real limits: stations adding without pause hand the lock on in turns,
// none waiting out the limit; a station that writes now and then is not kept
// waiting for another's run; a read-only handle, which can hold no place in
// line, waits for the lock all the same; and a station of a program that
// knows nothing of the waiting line still gets the lock.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/isamintern.h"
#include "foundation/tests/isamstations.h"
#include "foundation/tests/isamtesting.h"
#include "platform/io/testsupport/childprocess.h"

namespace foundation {
namespace {

using isamtest::KeyOf;
using isamtest::OpenRetried;
using isamtest::StartStation;
using isamtest::TestRecord;
using plat::testkit::Gate;
using plat::testkit::WaitChild;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// One write lock of a station, in steady-clock nanoseconds (one clock for
// every process of the machine).
struct Turn {
  int station = 0;
  int64_t asked = 0, got = 0, released = 0;
  int64_t waitUs() const { return (got - asked) / 1000; }
};

int64_t Now() {
  return Clock::now().time_since_epoch().count();
}

class IsamWriteTurns : public isamtest::IsamTest {
 protected:
  void SetUp() override {
    IsamTest::SetUp();
    isam::CreateSet(Set(), sizeof(TestRecord), 2, isamtest::TwoKeys());
    ASSERT_TRUE(IsamOK());
  }

  std::string TurnsFile(int station) const { return dir_ / ("turns" + std::to_string(station)); }
  std::string StopFile() const { return dir_ / "stop"; }

  // A station adding up to `adds` records `pause` apart, each under a write
  // lock of its own, until the stop file shows; it logs every turn.
  pid_t StartAdding(int station, int adds, std::chrono::microseconds pause, Gate& gate) {
    return StartStation(static_cast<uint16_t>(station), [=, this, &gate] {
      isamSettings().timing = IsamLockTiming{};
      gate.wait();
      IsamFileBlock* fb = OpenRetried(Set());
      if (!fb) return 1;
      std::vector<Turn> turns;
      for (int i = 0; i < adds && (i % 64 != 0 || !fs::exists(StopFile())); ++i) {
        if (pause.count() > 0) std::this_thread::sleep_for(pause);
        Turn turn{station, Now()};
        isam::WriteLock(fb);
        if (!IsamOK()) return 2;  // the limit ran out
        turn.got = Now();
        const TestRecord r = isamtest::MakeRecord(station * 1000000 + i);
        const IsamRef ref = isam::AddRecord(fb, r);
        isam::AddKey(fb, 1, ref, KeyOf(r, 1));
        isam::AddKey(fb, 2, ref, KeyOf(r, 2));
        isam::Unlock(fb);
        if (!IsamOK()) return 3;
        turn.released = Now();
        turns.push_back(turn);
      }
      isam::CloseSet(fb);
      std::ofstream out(TurnsFile(station));
      for (const Turn& t : turns) out << t.asked << ' ' << t.got << ' ' << t.released << '\n';
      return IsamOK() ? 0 : 4;
    });
  }

  // Every logged turn of the stations 1..count, in the order they were had.
  std::vector<Turn> Turns(int count) const {
    std::vector<Turn> turns;
    for (int s = 1; s <= count; ++s) {
      std::ifstream in(TurnsFile(s));
      for (Turn t{s}; in >> t.asked >> t.got >> t.released;) turns.push_back(t);
    }
    std::sort(turns.begin(), turns.end(), [](const Turn& a, const Turn& b) { return a.got < b.got; });
    return turns;
  }
};

int Handovers(const std::vector<Turn>& turns) {
  int count = 0;
  for (std::size_t i = 1; i < turns.size(); ++i) count += turns[i].station != turns[i - 1].station;
  return count;
}

// Eight stations adding without pause hand the lock on in turns: each gets
// its turns, none waits out the limit, and nothing is lost. How often the
// lock changes hands is a rate, measured by multistation_bench, not here.
TEST_F(IsamWriteTurns, StationsAddingWithoutPauseHandTheLockOnInTurns) {
  constexpr int kStations = 8, kAdds = 250;
  Gate gate;
  std::vector<pid_t> pids;
  for (int s = 1; s <= kStations; ++s) pids.push_back(StartAdding(s, kAdds, {}, gate));
  gate.open();
  // 0: every add had its turn; 2 would be a station that waited past the limit.
  for (pid_t pid : pids) EXPECT_EQ(WaitChild(pid), 0);
  const std::vector<Turn> turns = Turns(kStations);
  ASSERT_EQ(turns.size(), static_cast<std::size_t>(kStations * kAdds));
  const int64_t limitUs = int64_t{IsamLockTiming{}.fileLimitMs} * 1000;
  std::vector<int> perStation(kStations + 1, 0);
  for (const Turn& t : turns) {
    ++perStation[t.station];
    EXPECT_LT(t.waitUs(), limitUs) << "station " << t.station;
  }
  for (int s = 1; s <= kStations; ++s) EXPECT_EQ(perStation[s], kAdds) << "station " << s;
  // The lock went round: every station had it, so it changed hands at least
  // once for each station after the first.
  EXPECT_GE(Handovers(turns), kStations - 1);
  EXPECT_EQ(isamtest::LiveRecords(Set()).size(), turns.size());
}

// A station that writes now and then, beside one adding without pause, gets
// the lock after the change under way, not after the other's run: while it
// waits, the busy station begins hardly a change (counted, not timed, so a
// slow machine does not matter). The busy station may finish the change
// under way and slip a few more in while the waiter makes the calls that
// claim the rows (more where a sanitizer slows those calls or the machine is
// loaded, a change with its writes gathered being short: on a machine busy
// with other builds the median came to 5-12, under the sanitizers on an idle
// one 1-38); waiting for its run would count a hundred and more, so the bar
// sits between the two.
TEST_F(IsamWriteTurns, AnOccasionalWriterWaitsOnlyForTheChangeUnderWay) {
  constexpr int kOccasionalAdds = 41;
  Gate gate;
  const pid_t busy = StartAdding(1, 1000000, {}, gate);
  const pid_t occasional = StartAdding(2, kOccasionalAdds, std::chrono::milliseconds(2), gate);
  gate.open();
  EXPECT_EQ(WaitChild(occasional), 0);
  std::ofstream(StopFile()).put('x');
  EXPECT_EQ(WaitChild(busy), 0);
  const std::vector<Turn> turns = Turns(2);
  std::vector<int> busyTurnsWhileWaiting;
  std::vector<int64_t> waits;
  for (const Turn& t : turns) {
    if (t.station != 2) continue;
    waits.push_back(t.waitUs());
    busyTurnsWhileWaiting.push_back(
        static_cast<int>(std::count_if(turns.begin(), turns.end(), [&](const Turn& b) {
          return b.station == 1 && b.got > t.asked && b.got < t.got;
        })));
  }
  ASSERT_EQ(waits.size(), static_cast<std::size_t>(kOccasionalAdds));
  std::sort(waits.begin(), waits.end());
  std::sort(busyTurnsWhileWaiting.begin(), busyTurnsWhileWaiting.end());
  std::printf(
      "occasional writer beside a busy one: median wait %lld us (%d changes of the other), max %lld us\n",
      static_cast<long long>(waits[waits.size() / 2]), busyTurnsWhileWaiting[waits.size() / 2],
      static_cast<long long>(waits.back()));
  EXPECT_LE(busyTurnsWhileWaiting[busyTurnsWhileWaiting.size() / 2], 64);
}

// A read-only handle holds the write lock as a shared lock on the rows and
// can hold no exclusive lock: it waits for a writer elsewhere to finish
// without a place in line, and gets the lock within the limit.
TEST_F(IsamWriteTurns, AReadOnlyHandleWaitsForTheWriteLockHeldElsewhere) {
  Gate gate;
  const std::string held = dir_ / "held";
  const std::string asking = dir_ / "asking";
  const std::string released = dir_ / "released";
  const pid_t writer = StartStation(2, [&] {
    gate.wait();
    IsamFileBlock* fb = OpenRetried(Set());
    if (!fb || !isamtest::LockForWrite(fb)) return 1;
    std::ofstream(held).put('x');
    // The lock stays until the reader has asked for it, and a while after,
    // so that the reader meets it.
    while (!fs::exists(asking)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::ofstream(released).put('x');
    isam::Unlock(fb);
    isam::CloseSet(fb);
    return IsamOK() ? 0 : 2;
  });
  isamSettings().timing = IsamLockTiming{};
  IsamFileBlock* first = isam::OpenSet(Set());  // a first open writes the network file
  isam::CloseSet(first);
  IsamFileBlock* fb = isam::OpenSet(Set(), isam::OpenOptions{.readOnly = true});
  ASSERT_NE(fb, nullptr) << IsamError();
  gate.open();
  while (!fs::exists(held)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::ofstream(asking).put('x');
  isam::WriteLock(fb);
  EXPECT_TRUE(IsamOK()) << IsamError();
  // The lock came only once the writer had let it go.
  EXPECT_TRUE(fs::exists(released));
  isam::Unlock(fb);
  isam::CloseSet(fb);
  EXPECT_EQ(WaitChild(writer), 0);
}

// A station that only tries the rows now and then, as a program without the
// waiting line does, still gets them between the runs of two busy stations.
TEST_F(IsamWriteTurns, AStationWithoutTheLineStillGetsTheLock) {
  Gate gate;
  const pid_t first = StartAdding(1, 1000000, {}, gate);
  const pid_t second = StartAdding(2, 1000000, {}, gate);
  const std::string network = IsamSetFileNames(Set()).network;
  const pid_t plain = plat::testkit::ForkChild([&] {
    gate.wait();
    plat::File file;
    if (!file.open(network, plat::OpenMode::ReadWrite)) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the busy stations are under way
    using isam::detail::kAllRowsLength;
    using isam::detail::kRowsOffset;
    for (int lock = 0; lock < 3; ++lock) {
      int attempts = 0;
      while (!plat::TryLockRegion(file, kRowsOffset, kAllRowsLength, plat::LockKind::Exclusive)) {
        if (++attempts == 3072) return 2;  // a limit's worth of attempts 1 ms apart
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!plat::UnlockRegion(file, kRowsOffset, kAllRowsLength)) return 3;
    }
    return 0;
  });
  gate.open();
  EXPECT_EQ(WaitChild(plain), 0);
  std::ofstream(StopFile()).put('x');
  EXPECT_EQ(WaitChild(first), 0);
  EXPECT_EQ(WaitChild(second), 0);
  EXPECT_GT(Turns(2).size(), 0u);
}

}  // namespace
}  // namespace foundation
