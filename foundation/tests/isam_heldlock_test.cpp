// Reads under a held read lock: the records read around the one asked for
// are served until the lock ends, and never after another station (a real
// second process) or another fileblock of this process changed the set.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/tests/isamstations.h"
#include "foundation/tests/isamtesting.h"
#include "platform/io/filecalls.h"
#include "platform/io/testsupport/childprocess.h"

namespace foundation {
namespace {

using isamtest::IsamTest;
using isamtest::LockForWrite;
using isamtest::MakeRecord;
using isamtest::OpenRetried;
using isamtest::StartStation;
using isamtest::TestRecord;
using plat::testkit::WaitChild;

class IsamHeldLock : public IsamTest {
 protected:
  // Records 1..count with version 0.
  IsamFileBlock* SetOf(int count) {
    IsamFileBlock* fb = CreateOpen(Set());
    for (int id = 1; id <= count; ++id) AddWithKeys(fb, MakeRecord(id));
    return fb;
  }
  static TestRecord Read(IsamFileBlock* fb, IsamRef ref) {
    TestRecord r;
    isam::GetRecord(fb, ref, r);
    EXPECT_TRUE(IsamOK()) << IsamError();
    return r;
  }
};

// Another station changes a record beside one read under the last lock and
// adds one behind the last: the next lock reads both as they are now.
TEST_F(IsamHeldLock, TheNextLockSeesWhatAnotherStationChangedBetweenLocks) {
  IsamFileBlock* fb = SetOf(10);
  isam::ReadLock(fb);
  ASSERT_TRUE(IsamOK());
  EXPECT_EQ(Read(fb, 5).version, 0);
  isam::Unlock(fb);

  const pid_t other = StartStation(2, [&] {
    IsamFileBlock* own = OpenRetried(Set());
    if (!own || !LockForWrite(own)) return 1;
    isam::PutRecord(own, 6, MakeRecord(6, 7));
    const IsamRef added = isam::AddRecord(own, MakeRecord(11, 3));
    isam::Unlock(own);
    const bool ok = IsamOK() && added == 11;
    isam::CloseSet(own);
    return ok ? 0 : 2;
  });
  ASSERT_EQ(WaitChild(other), 0);

  isam::ReadLock(fb);
  ASSERT_TRUE(IsamOK());
  EXPECT_EQ(Read(fb, 5).version, 0);
  EXPECT_EQ(Read(fb, 6).version, 7);
  EXPECT_EQ(Read(fb, 11).version, 3);
  isam::Unlock(fb);
  isam::CloseSet(fb);
}

// While the lock is held, records read beside each other cost one read of
// the data file (where it is not mapped) and no test of their regions; a
// writer waiting for the lock changes nothing of what they read.
TEST_F(IsamHeldLock, RecordsBesideEachOtherUnderOneLockTakeOneRead) {
  isamtest::FileMapsOff mapsOff;
  IsamFileBlock* fb = SetOf(20);
  // The writer starts before the lock is taken: a child stops the engine it
  // inherits, which gives up the locks of the open file descriptions it
  // shares with this process.
  plat::testkit::Gate locked;
  const pid_t writer = StartStation(2, [&] {
    IsamFileBlock* own = OpenRetried(Set());
    if (!own) return 1;
    locked.wait();
    isam::WriteLock(own);  // with the short test limit: the read lock keeps it out
    const bool keptOut = isamStatus().code == kIsamWriteLockNotObtained;
    isam::CloseSet(own);
    return keptOut ? 0 : 2;
  });
  isam::ReadLock(fb);
  ASSERT_TRUE(IsamOK());
  const plat::FileCallCounts before = plat::FileCalls();
  for (IsamRef ref = 8; ref <= 12; ++ref) EXPECT_EQ(Read(fb, ref).id, ref);
  const plat::FileCallCounts after = plat::FileCalls();
  EXPECT_EQ(after.reads - before.reads, 1u);
  EXPECT_EQ(after.locks, before.locks);
  locked.open();
  EXPECT_EQ(WaitChild(writer), 0);
  EXPECT_EQ(Read(fb, 9).version, 0);
  isam::Unlock(fb);
  isam::CloseSet(fb);
}

// The keys of index 1 from the first, as a walk returns them.
std::vector<std::string> WalkKey1(IsamFileBlock* fb) {
  std::vector<std::string> keys;
  isam::ClearKey(fb, 1);
  for (;;) {
    IsamRef ref = 0;
    ShortStr key;
    isam::NextKey(fb, 1, ref, key);
    if (!IsamOK()) break;
    keys.push_back(key);
  }
  return keys;
}

// A walk reads the leaves it comes to next together where the index is not
// mapped (here they lie one after another in the file, as a set filled in
// key order has them). Pages
// read ahead are cached as any page: another station's change of the index
// between two locks reaches the walk that goes on under the next lock.
TEST_F(IsamHeldLock, AWalkReadsItsNextLeavesAheadAndSeesAnotherStationsChange) {
  isamtest::FileMapsOff mapsOff;  // the index is read, not mapped
  IsamFileBlock* fb = CreateOpen(Set());
  isam::WriteLock(fb);
  std::vector<std::string> expected;
  for (int id = 1; id <= 3000; ++id) {
    const TestRecord r = MakeRecord(id);
    const IsamRef ref = isam::AddRecord(fb, r);
    isam::AddKey(fb, 1, ref, isamtest::KeyOf(r, 1));
    isam::AddKey(fb, 2, ref, isamtest::KeyOf(r, 2));
    expected.push_back(isamtest::KeyOf(r, 1));
  }
  isam::Unlock(fb);
  ASSERT_TRUE(IsamOK()) << IsamError();
  isam::CloseSet(fb);
  // A cache of 30 pages, as the program has: a fresh one, nothing cached.
  Restart(isam::kRegionLocks);
  fb = isam::OpenSet(Set());
  ASSERT_TRUE(IsamOK());

  isam::ReadLock(fb);
  const uint64_t readsBefore = plat::FileCalls().reads;
  EXPECT_EQ(WalkKey1(fb), expected);
  const uint64_t reads = plat::FileCalls().reads - readsBefore;
  // 3,000 keys fill about 50 leaves; each read alone would be 50 reads.
  EXPECT_LT(reads, 20u);
  // The walk stands in the middle again, with the leaves after it read.
  isam::ClearKey(fb, 1);
  IsamRef ref = 0;
  ShortStr key;
  for (int i = 0; i < 1000; ++i) isam::NextKey(fb, 1, ref, key);
  ASSERT_EQ(key, expected[999]);
  isam::Unlock(fb);

  // Another station takes out a key further on and adds one.
  const pid_t other = StartStation(2, [&] {
    IsamFileBlock* own = OpenRetried(Set());
    if (!own || !LockForWrite(own)) return 1;
    const TestRecord gone = MakeRecord(1500), added = MakeRecord(4000);
    isam::DeleteKey(own, 1, 1500, isamtest::KeyOf(gone, 1));
    const IsamRef at = isam::AddRecord(own, added);
    isam::AddKey(own, 1, at, "A00001500X");
    isam::Unlock(own);
    const bool ok = IsamOK();
    isam::CloseSet(own);
    return ok ? 0 : 2;
  });
  ASSERT_EQ(WaitChild(other), 0);

  isam::ReadLock(fb);
  std::vector<std::string> rest;
  for (;;) {
    isam::NextKey(fb, 1, ref, key);
    if (!IsamOK()) break;
    rest.push_back(key);
  }
  isam::Unlock(fb);
  std::vector<std::string> expectedRest(expected.begin() + 1000, expected.end());
  expectedRest[499] = "A00001500X";  // in place of A00001500
  EXPECT_EQ(rest, expectedRest);
  isam::CloseSet(fb);
}

// The smallest cache a walk reads ahead in: every key comes, in order, also
// backwards.
TEST_F(IsamHeldLock, AWalkWithTheSmallestCacheReturnsEveryKey) {
  isamtest::FileMapsOff mapsOff;
  Restart(isam::kRegionLocks, kIsamMinPageBuffers);
  IsamFileBlock* fb = CreateOpen(Set());
  isam::WriteLock(fb);
  std::vector<std::string> expected;
  for (int id = 1; id <= 2000; ++id) {
    const TestRecord r = MakeRecord(id * 7919 % 2003);
    const IsamRef ref = isam::AddRecord(fb, r);
    isam::AddKey(fb, 1, ref, isamtest::KeyOf(r, 1));
    expected.push_back(isamtest::KeyOf(r, 1));
  }
  isam::Unlock(fb);
  std::sort(expected.begin(), expected.end());
  isam::ReadLock(fb);
  EXPECT_EQ(WalkKey1(fb), expected);
  std::vector<std::string> backwards;
  isam::ClearKey(fb, 1);
  for (;;) {
    IsamRef ref = 0;
    ShortStr key;
    isam::PrevKey(fb, 1, ref, key);
    if (!IsamOK()) break;
    backwards.push_back(key);
  }
  isam::Unlock(fb);
  std::reverse(backwards.begin(), backwards.end());
  EXPECT_EQ(backwards, expected);
  isam::CloseSet(fb);
}

// Without a lock method every lock succeeds at once: another fileblock of
// the set in this process may change it while this one holds its read
// lock, and its change reaches this one's next read.
TEST_F(IsamHeldLock, AnotherFileblockOfThisProcessIsSeenWithoutALockMethod) {
  Restart(isam::kNoLockMethod);
  IsamFileBlock* fb = SetOf(10);
  IsamFileBlock* sibling = isam::OpenSet(Set());
  ASSERT_TRUE(IsamOK());
  isam::ReadLock(fb);
  EXPECT_EQ(Read(fb, 4).version, 0);
  isam::WriteLock(sibling);
  isam::PutRecord(sibling, 5, MakeRecord(5, 9));
  isam::Unlock(sibling);
  ASSERT_TRUE(IsamOK());
  EXPECT_EQ(Read(fb, 5).version, 9);
  isam::Unlock(fb);
  isam::CloseSet(sibling);
  isam::CloseSet(fb);
}

}  // namespace
}  // namespace foundation
