// Several real processes on one directory: stations that add, change and
// delete records of one set at once, readers of one record, a station killed
// in the middle of a write, and exclusive access across processes.

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "foundation/isamrebuild.h"
#include "foundation/tests/isamstations.h"
#include "foundation/tests/isamtesting.h"
#include "platform/io/filetap.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/io/testsupport/tempdir.h"

namespace foundation {
namespace {

using isamtest::IsamTest;
using isamtest::KeyOf;
using isamtest::LockForWrite;
using isamtest::OpenRetried;
using isamtest::Retry;
using isamtest::StartStation;
using isamtest::TestRecord;
using isamtest::TwoKeys;
using plat::testkit::Gate;
using plat::testkit::WaitChild;

// Key 2 follows the record's version, so a change moves the record in key 2.
TestRecord Versioned(int id, int version) {
  TestRecord r = isamtest::MakeRecord(id, version);
  std::memset(r.key2, 0, sizeof r.key2);
  std::snprintf(r.key2, sizeof r.key2, "V%d-%d", version % 5, id % 13);
  return r;
}

class IsamMultiStation : public IsamTest {
 protected:
  std::map<int, int> LiveRecords() { return isamtest::LiveRecords(Set()); }
};

// Station s adds records s*100000 + i, changes some of them (a new version
// moves them in key 2) and deletes others, each step under its own write
// lock, and reads its records back in between. It leaves the ids it expects
// to live, with their versions, in a file.
int ChangingStation(const std::string& set, const std::string& expectFile, int station, int steps,
                    Gate& gate) {
  gate.wait();
  IsamFileBlock* fb = OpenRetried(set);
  if (!fb) return 2;
  std::mt19937 rng(station);
  std::map<int, std::pair<IsamRef, int>> mine;  // id -> (reference, version)
  for (int step = 0; step < steps; ++step) {
    const int action = mine.empty() ? 0 : static_cast<int>(rng() % 6);
    if (!LockForWrite(fb)) return 3;
    if (action <= 2) {  // add
      const int id = station * 100000 + step;
      const TestRecord r = Versioned(id, 0);
      const IsamRef ref = isam::AddRecord(fb, r);
      isam::AddKey(fb, 1, ref, KeyOf(r, 1));
      isam::AddKey(fb, 2, ref, KeyOf(r, 2));
      mine[id] = {ref, 0};
    } else {
      auto it = std::next(mine.begin(), static_cast<long>(rng() % mine.size()));
      const auto [id, at] = *it;
      const auto [ref, version] = at;
      const TestRecord old = Versioned(id, version);
      if (action <= 4) {  // change
        const TestRecord r = Versioned(id, version + 1);
        isam::PutRecord(fb, ref, r);
        isam::DeleteKey(fb, 2, ref, KeyOf(old, 2));
        isam::AddKey(fb, 2, ref, KeyOf(r, 2));
        it->second.second = version + 1;
      } else {  // delete
        isam::DeleteKey(fb, 1, ref, KeyOf(old, 1));
        isam::DeleteKey(fb, 2, ref, KeyOf(old, 2));
        isam::DeleteRecord(fb, ref);
        mine.erase(it);
      }
    }
    if (!IsamOK()) return 4;
    isam::Unlock(fb);
    if (!IsamOK()) return 5;
    // Read one of the own records back, as any station would between writes.
    if (!mine.empty()) {
      const auto& [id, at] = *std::next(mine.begin(), static_cast<long>(rng() % mine.size()));
      IsamRef found = 0;
      if (!Retry([&] { found = isam::FindKey(fb, 1, isamtest::Key1(id)); }, kIsamReadLockNotObtained))
        return 6;
      TestRecord r;
      if (!Retry([&] { isam::GetRecord(fb, found, r); }, kIsamReadLockNotObtained)) return 7;
      if (found != at.first || r.id != id || r.version != at.second) return 8;
    }
  }
  isam::CloseSet(fb);
  std::ofstream out(expectFile);
  for (const auto& [id, at] : mine) out << id << ' ' << at.second << '\n';
  return IsamOK() ? 0 : 9;
}

TEST_F(IsamMultiStation, StationsChangingOneSetAtOnceKeepItConsistent) {
  for (const int stations : {2, 8}) {
    isam::CreateSet(Set(), sizeof(TestRecord), 2, TwoKeys());
    ASSERT_TRUE(IsamOK());
    Gate gate;
    std::vector<pid_t> pids;
    for (int s = 1; s <= stations; ++s) {
      const std::string expect = dir_ / ("expect" + std::to_string(s));
      pids.push_back(StartStation(static_cast<uint16_t>(s),
                                  [&, s, expect] { return ChangingStation(Set(), expect, s, 400, gate); }));
    }
    gate.open();
    for (pid_t pid : pids) EXPECT_EQ(WaitChild(pid), 0) << stations << " stations";

    std::map<int, int> expected;
    for (int s = 1; s <= stations; ++s) {
      std::ifstream in(dir_ / ("expect" + std::to_string(s)));
      int id = 0, version = 0;
      while (in >> id >> version) expected[id] = version;
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(LiveRecords(), expected) << stations << " stations";
  }
}

TEST_F(IsamMultiStation, StationsReadingOneRecordAtOnceNeverFail) {
  IsamFileBlock* fb = CreateOpen(Set());
  AddWithKeys(fb, isamtest::MakeRecord(1));
  isam::CloseSet(fb);
  Gate gate;
  std::vector<pid_t> pids;
  for (int s = 1; s <= 4; ++s) {
    pids.push_back(StartStation(static_cast<uint16_t>(s), [&] {
      gate.wait();
      IsamFileBlock* own = OpenRetried(Set());
      for (int i = 0; i < 3000; ++i) {
        TestRecord r;
        isam::GetRecord(own, 1, r);
        if (!IsamOK() || r.id != 1) return 1;
      }
      isam::CloseSet(own);
      return 0;
    }));
  }
  gate.open();
  for (pid_t pid : pids) EXPECT_EQ(WaitChild(pid), 0);
}

// A slot whose first four bytes another holder keeps exclusively is not
// read; the read itself leaves no lock behind on the slot.
TEST_F(IsamMultiStation, ARecordHeldExclusivelyElsewhereIsNotRead) {
  IsamFileBlock* fb = CreateOpen(Set());
  const IsamRef ref = AddWithKeys(fb, isamtest::MakeRecord(1));
  const int64_t slot = int64_t{ref} * static_cast<int64_t>(sizeof(TestRecord));
  plat::File other;
  ASSERT_TRUE(other.open(Set() + ".DAT", plat::OpenMode::ReadWrite));
  TestRecord r;
  isam::GetRecord(fb, ref, r);
  ASSERT_TRUE(IsamOK()) << IsamError();
  EXPECT_EQ(r.id, 1);
  EXPECT_TRUE(plat::TryLockRegion(other, slot, 4, plat::LockKind::Exclusive));
  isam::GetRecord(fb, ref, r);
  EXPECT_EQ(isamStatus().code, kIsamOsFailureShared);
  ASSERT_TRUE(plat::UnlockRegion(other, slot, 4));
  isam::GetRecord(fb, ref, r);
  EXPECT_TRUE(IsamOK()) << IsamError();
  isam::CloseSet(fb);
}

TEST_F(IsamMultiStation, NoStationCreatesOrDeletesASetAnotherHasOpen) {
  IsamFileBlock* fb = CreateOpen(Set());
  AddWithKeys(fb, isamtest::MakeRecord(1));
  isam::CloseSet(fb);
  int toChild[2], fromChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(fromChild), 0);
  // The child holds the set open until told to close it.
  const pid_t pid = StartStation(2, [&] {
    IsamFileBlock* own = isam::OpenSet(Set());
    char c = own ? 'o' : 'x';
    if (::write(fromChild[1], &c, 1) != 1) return 1;
    if (::read(toChild[0], &c, 1) != 1) return 2;
    isam::CloseSet(own);
    c = 'c';
    return ::write(fromChild[1], &c, 1) == 1 ? 0 : 3;
  });
  char c = 0;
  ASSERT_EQ(::read(fromChild[0], &c, 1), 1);
  ASSERT_EQ(c, 'o');
  isam::CreateSet(Set(), sizeof(TestRecord), 2, TwoKeys());
  EXPECT_EQ(IsamError(), kIsamLockedByOther);
  isam::DeleteSet(Set());
  EXPECT_EQ(IsamError(), kIsamLockedByOther);
  EXPECT_TRUE(plat::testkit::ReadFileBytes(Set() + ".DAT").size() > sizeof(TestRecord));
  ASSERT_EQ(::write(toChild[1], "x", 1), 1);
  ASSERT_EQ(::read(fromChild[0], &c, 1), 1);
  EXPECT_EQ(WaitChild(pid), 0);

  // While this station holds the set exclusively, another cannot open it.
  {
    IsamExclusiveClaim claim;
    ASSERT_TRUE(claim.acquire(Set()));
    const pid_t opener = StartStation(
        2, [&] { return isam::OpenSet(Set()) == nullptr && IsamError() == kIsamLockedByOther ? 0 : 1; });
    EXPECT_EQ(WaitChild(opener), 0);
  }
  isam::DeleteSet(Set());
  EXPECT_TRUE(IsamOK()) << IsamError();
  for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
}

// A station killed while it writes leaves the set consistent, never
// flagged for rebuild, with every record whose write lock it let go of.
TEST_F(IsamMultiStation, AStationKilledWhileWritingLosesNoCommittedRecord) {
  std::mt19937 rng(5);
  int flagged = 0;
  for (int round = 0; round < 8; ++round) {
    isam::CreateSet(Set(), sizeof(TestRecord), 2, TwoKeys());
    ASSERT_TRUE(IsamOK());
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t pid = StartStation(
        3,
        [&] {
          IsamFileBlock* fb = isam::OpenSet(Set());
          for (int id = 1;; id += 20) {
            if (!LockForWrite(fb)) return 1;
            for (int i = id; i < id + 20; ++i) {
              const TestRecord r = Versioned(i, 0);
              const IsamRef ref = isam::AddRecord(fb, r);
              isam::AddKey(fb, 1, ref, KeyOf(r, 1));
              isam::AddKey(fb, 2, ref, KeyOf(r, 2));
            }
            isam::Unlock(fb);
            if (!IsamOK()) return 2;
            const int committed = id + 19;
            if (::write(report[1], &committed, sizeof committed) != sizeof committed) return 3;
          }
        },
        8);
    ::close(report[1]);
    int committed = 0, last = 0;
    const int wanted = 1 + static_cast<int>(rng() % 10);
    for (int n = 0; n < wanted && ::read(report[0], &last, sizeof last) == sizeof last; ++n) committed = last;
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
    ::kill(pid, SIGKILL);
    EXPECT_EQ(WaitChild(pid), 128 + SIGKILL);
    while (::read(report[0], &last, sizeof last) == sizeof last) committed = last;
    ::close(report[0]);
    ASSERT_GT(committed, 0);

    IsamFileBlock* fb = isam::OpenSet(Set());
    if (!fb) {
      ++flagged;
      continue;
    }
    isam::CloseSet(fb);
    // Whole batches of 20 only: the one the kill met is wholly out.
    const std::map<int, int> live = LiveRecords();
    for (int id = 1; id <= committed; ++id) EXPECT_TRUE(live.count(id)) << id;
    EXPECT_EQ(live.size() % 20, 0u);
  }
  EXPECT_EQ(flagged, 0);
}

// Eight stations adding with a pause of 1 ms between records, with the real
// wait limits: no station waits out a limit (the write lock is had at the
// first call), and the p99 of the adds (wait included) is reported.
TEST_F(IsamMultiStation, EightStationsAddingWithPausesNeverWaitOutTheLimit) {
  constexpr int kStations = 8, kAdds = 120;
  isam::CreateSet(Set(), sizeof(TestRecord), 2, TwoKeys());
  ASSERT_TRUE(IsamOK());
  Gate gate;
  std::vector<pid_t> pids;
  for (int s = 1; s <= kStations; ++s) {
    const std::string out = dir_ / ("waits" + std::to_string(s));
    pids.push_back(StartStation(static_cast<uint16_t>(s), [&, s, out] {
      isamSettings().timing = IsamLockTiming{};
      gate.wait();
      IsamFileBlock* fb = OpenRetried(Set());
      if (!fb) return 1;
      std::ofstream waits(out);
      for (int i = 0; i < kAdds; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto start = std::chrono::steady_clock::now();
        isam::WriteLock(fb);
        if (!IsamOK()) return 2;  // the limit ran out
        const TestRecord r = Versioned(s * 100000 + i, 0);
        const IsamRef ref = isam::AddRecord(fb, r);
        isam::AddKey(fb, 1, ref, KeyOf(r, 1));
        isam::AddKey(fb, 2, ref, KeyOf(r, 2));
        isam::Unlock(fb);
        if (!IsamOK()) return 3;
        waits << std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count()
              << '\n';
      }
      isam::CloseSet(fb);
      return 0;
    }));
  }
  gate.open();
  for (pid_t pid : pids) EXPECT_EQ(WaitChild(pid), 0);
  std::vector<double> micros;
  for (int s = 1; s <= kStations; ++s) {
    std::ifstream in(dir_ / ("waits" + std::to_string(s)));
    for (double us = 0; in >> us;) micros.push_back(us);
  }
  ASSERT_EQ(micros.size(), static_cast<std::size_t>(kStations * kAdds));
  std::sort(micros.begin(), micros.end());
  const double p99 = micros[micros.size() * 99 / 100];
  RecordProperty("p99_add_us", static_cast<int>(p99));
  RecordProperty("max_add_us", static_cast<int>(micros.back()));
  std::printf("8 stations with 1 ms pauses: add p99 %.0f us, max %.0f us\n", p99, micros.back());
  EXPECT_EQ(LiveRecords().size(), static_cast<std::size_t>(kStations * kAdds));
}

// A disk that takes no more bytes: the record that did not fit is taken back.
// Appended under the write lock, it is held back to go out with the rest of
// its change at the unlock: the write fails there, the unlock says so, and
// the journal rolls the whole change back (the keys added with the record
// too), so that every station finds the set as it was.
TEST_F(IsamMultiStation, ARecordThatDoesNotFitIsTakenBack) {
  // The add itself fails, as the disk refuses it: its change may gather
  // records for later, but never one without room for it.
  IsamFileBlock* fb = CreateOpen(Set());
  for (int id = 1; id <= 3; ++id) AddWithKeys(fb, isamtest::MakeRecord(id));
  isam::CloseSet(fb);
  const std::string dataFile = Set() + ".DAT";
  const auto size = std::filesystem::file_size(dataFile);
  const pid_t pid = StartStation(1, [&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{size + 10, size + 10};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
    IsamFileBlock* own = isam::OpenSet(Set());
    isam::WriteLock(own);
    const TestRecord r = isamtest::MakeRecord(4);
    if (isam::AddRecord(own, r) != 0 || IsamError() != kIsamShortWrite) return 2;
    if (isam::FileLength(own) != 4) return 3;
    isam::Unlock(own);
    isam::CloseSet(own);
    return IsamOK() ? 0 : 4;
  });
  EXPECT_EQ(WaitChild(pid), 0);
  EXPECT_EQ(std::filesystem::file_size(dataFile), size);
  EXPECT_EQ(LiveRecords().size(), 3u);
}

// Every entry of each key names a live record that holds the key.
void ExpectKeysNameTheirRecords(IsamFileBlock* fb, const std::string& round) {
  for (int k = 1; k <= 2; ++k) {
    isam::ClearKey(fb, k);
    for (;;) {
      IsamRef ref = 0;
      ShortStr key;
      isam::NextKey(fb, k, ref, key);
      if (!IsamOK()) break;
      TestRecord r;
      isam::GetRecord(fb, ref, r);
      EXPECT_TRUE(IsamOK() && r.chain == 0 && KeyOf(r, k) == key)
          << round << ": key " << k << " '" << key << "' names slot " << ref << " holding id " << r.id;
    }
    EXPECT_EQ(IsamError(), kIsamNoNextKey) << round;
    isamStatus().reset();
  }
}

// A station deletes a record (its slot first, then its keys), writes the
// change back under its write lock and dies before each of its writes, the
// last time between that write-back and its unlock. Another station, which
// read the keys before, then adds a record into the slot freed (when the
// change reached the disk): its change never writes back key pages as
// they were before the dead station's.
TEST_F(IsamMultiStation, AChangeWrittenBackByAStationThatDiesBeforeItsUnlockReachesTheOthers) {
  const std::string flushed = dir_ / "flushed";
  for (int n = 1; !std::filesystem::exists(flushed) && n < 100; ++n) {
    const std::string round = "killed before write " + std::to_string(n);
    IsamFileBlock* fb = CreateOpen(Set());
    ASSERT_NE(fb, nullptr);
    for (int id = 1; id <= 3; ++id) AddWithKeys(fb, isamtest::MakeRecord(id));
    // This station has the pages of both keys read.
    ASSERT_NE(isam::FindKey(fb, 1, isamtest::Key1(2)), 0);
    ASSERT_NE(isam::FindKey(fb, 2, isamtest::Key2(2)), 0);
    const pid_t pid = StartStation(2, [&] {
      IsamFileBlock* other = isam::OpenSet(Set());
      if (!other || !LockForWrite(other)) return 1;
      const TestRecord r = isamtest::MakeRecord(2);
      const IsamRef ref = isam::FindKey(other, 1, KeyOf(r, 1));
      static int left = 0;
      left = n;
      isamWriteHook() = [](const std::string&) {};  // one write at a time
      plat::SetFileTap(
          [](const plat::FileEvent& event, void*) {
            if (event.kind != plat::FileEvent::Kind::Sync && --left == 0) ::raise(SIGKILL);
            return 0;
          },
          nullptr);
      isam::DeleteRecord(other, ref);
      isam::DeleteKey(other, 1, ref, KeyOf(r, 1));
      isam::DeleteKey(other, 2, ref, KeyOf(r, 2));
      isam::Flush(other);
      plat::SetFileTap(nullptr, nullptr);
      if (!IsamOK()) return 2;
      std::ofstream(flushed) << "flushed";
      ::raise(SIGKILL);
      return 3;
    });
    ASSERT_EQ(WaitChild(pid), 128 + SIGKILL) << round;
    AddWithKeys(fb, isamtest::MakeRecord(4));
    ExpectKeysNameTheirRecords(fb, round);
    isam::CloseSet(fb);
    isam::DeleteSet(Set());
    ASSERT_TRUE(IsamOK()) << round;
    if (HasFailure()) break;
  }
  EXPECT_TRUE(std::filesystem::exists(flushed));
}

}  // namespace
}  // namespace foundation
