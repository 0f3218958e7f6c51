/*
 * Drives the record locks of one station inside the test process, against lock files written by
 * hand, and checks both the status reported and the records left on disk. The fixture takes a real
 * slot in the station log for the test itself; other stations are played by extra file handles
 * that hold their byte of that log. Such a held byte makes a station live, and a lock record whose
 * station is not live counts as stale. A test usually writes the lock file, brings the owners to
 * life with Run and then calls Open, because nothing is locked before network mode is on.
 */
#include "foundation/network.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/stationslots.h"
#include "foundation/tests/lockfiles.h"
#include "foundation/tests/waitclock.h"
#include "platform/io/testsupport/tempdir.h"

namespace foundation {
namespace {

using plat::testkit::TempDir;
using testing::Lock;
using testing::ReadLockFile;
using testing::WaitClock;
using testing::WriteLockFile;

class RecordLocksTest : public ::testing::Test {
 protected:
  // The slot is taken directly, without StartNetwork, so no Tambik file is needed and no old locks
  // are cleared behind a test's back. The resets come first because the state is global to the
  // process.
  void SetUp() override {
    ResetStationState();
    ResetNetworkState();
    auto& station = stationState();
    station.slotFileName = dir_ / kStationLogName;
    ASSERT_EQ(TakeStationSlot(dir_ / kStationLogName, kStationSlots, station.ownStation, station.slotFile),
              0);
    station.taken = true;
  }
  // Conflict handlers set by the tests refer to their local variables, so the network state must
  // not carry one over into the next test.
  void TearDown() override {
    ResetNetworkState();
    ResetStationState();
  }

  // Starts network mode on the lock file as it is (created when missing).
  void Open() {
    // A failed ASSERT in this helper, as in Run, only leaves the helper; the test itself goes on.
    ASSERT_TRUE(OpenLockFile(lockPath_));
    networkState().networkMode = true;
  }
  // Another running station: `s` becomes live by holding its slot.
  void Run(int s) {
    // Station numbers start at 1 and the bytes of the log at 0, so station 9 holds byte 8. Only
    // the lock is taken, the byte is not written. `s` must differ from Own(), whose slot this
    // process already has.
    others_.emplace_back();
    ASSERT_TRUE(others_.back().open(dir_ / kStationLogName, plat::OpenMode::ReadWrite));
    ASSERT_TRUE(plat::TryLockRegion(others_.back(), s - 1, 1, plat::LockKind::Exclusive));
  }
  int Own() const { return stationState().ownStation; }
  int Status() const { return networkState().lockStatus; }

  TempDir dir_;
  WaitClock clock_;
  // Declared after clock_ and so destroyed before it: the replaced clock is put aside while the
  // object it refers to still exists.
  plat::ScopedClock useClock_{clock_};
  std::string lockPath_ = dir_ / kLockFileName;
  // The open handles keep the other stations live. Clearing the vector closes them, which drops
  // their locks and ends all those stations at once.
  std::vector<plat::File> others_;
};

TEST_F(RecordLocksTest, NewLockFileHoldsOneFreeRecord) {
  Open();
  const auto records = ReadLockFile(lockPath_);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(static_cast<long long>(records[0].station), 0);
  EXPECT_TRUE(records[0].key.empty());
}

// Status 1 proves two things: the old record was kept, and station 9 counts as running. Without
// Run(9) the lock would be stale and the key would be obtained.
TEST_F(RecordLocksTest, ExistingLockFileIsOpenedAsItIs) {
  WriteLockFile(lockPath_, {Lock("", 0), Lock("rabuch", 9)});
  Run(9);
  Open();
  EXPECT_EQ(ReadLockFile(lockPath_).size(), 2u);
  LockRecordByKey("rabuch");
  EXPECT_EQ(Status(), 1);
}

// Locks are not counted: the second call succeeds without adding a record, so one unlock is enough
// however often the key was locked. The new record goes to index 1 although record 0 is free.
TEST_F(RecordLocksTest, LockWritesOneRecordAndALockHeldByThisStationCountsAsObtained) {
  Open();
  LockRecordByKey("QOVangebot1");
  EXPECT_EQ(Status(), 0);
  EXPECT_TRUE(networkState().attemptObtained);
  LockRecordByKey("QOVangebot1");
  EXPECT_EQ(Status(), 0);
  const auto records = ReadLockFile(lockPath_);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].key.str(), "QOVangebot1");
  EXPECT_EQ(static_cast<long long>(records[1].station), Own());
}

TEST_F(RecordLocksTest, OnlyTheFirst18CharactersCountAndCaseMatters) {
  WriteLockFile(lockPath_, {Lock("", 0), Lock("ARTIKELNUMMER-0001", 5)});
  Run(5);
  Open();
  const struct {
    const char* key;
    int status;
  } cases[] = {
      {"ARTIKELNUMMER-0001-blau", 1},  // same 18-character prefix
      {"ARTIKELNUMMER-0001", 1},
      {"artikelnummer-0001", 0},  // case differs: another lock
      {"ARTIKELNUMMER-000", 0},   // shorter key: another lock
  };
  for (const auto& c : cases) {
    LockRecordByKey(c.key);
    EXPECT_EQ(Status(), c.status) << c.key;
  }
  // The two refused keys add nothing and the two obtained ones add a record each: 2 + 2 = 4.
  const auto records = ReadLockFile(lockPath_);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[2].key.str(), "artikelnummer-0001");
  EXPECT_EQ(records[3].key.str(), "ARTIKELNUMMER-000");
}

TEST_F(RecordLocksTest, ConflictRunsTheHandlerWhichRetriesUntilTheKeyIsFree) {
  WriteLockFile(lockPath_, {Lock("", 0), Lock("nummer", 4)});
  Run(4);
  Open();
  int retries = 0;
  // Each call of retry tries the lock again and tells whether it was obtained. Three calls fail,
  // the third failure frees the record, and the fourth call succeeds, so the counter stops at 3.
  networkState().conflictHandler = [&](const std::function<bool()>& retry) {
    while (!retry()) {
      if (++retries == 3) WriteLockFile(lockPath_, {Lock("", 0), Lock("", 0)});  // station 4 unlocks
    }
  };
  LockRecordByKey("nummer");
  EXPECT_EQ(retries, 3);
  EXPECT_EQ(Status(), 0);
  EXPECT_FALSE(NetworkLockRefused());
  const auto records = ReadLockFile(lockPath_);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(static_cast<long long>(records[1].station), Own());
}

TEST_F(RecordLocksTest, GivingUpLeavesTheKeyRefused) {
  WriteLockFile(lockPath_, {Lock("", 0), Lock("nummer", 4)});
  Run(4);
  Open();
  int shown = 0;
  // A handler that returns without calling retry gives up. LockRecordByKey then asks no second
  // time and leaves status 1.
  networkState().conflictHandler = [&](const std::function<bool()>&) { ++shown; };
  LockRecordByKey("nummer");
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(Status(), 1);
  EXPECT_TRUE(NetworkLockRefused());
  EXPECT_EQ(ReadLockFile(lockPath_).size(), 2u);
}

TEST_F(RecordLocksTest, LockUntilFreeRepeatsUntilObtained) {
  WriteLockFile(lockPath_, {Lock("", 0), Lock("reorg1", 4)});
  Run(4);
  Open();
  int shown = 0;
  // This handler never retries either, but LockRecordUntilFree tries again after each return. The
  // first two attempts meet a live station 4; the third finds its lock stale and takes the key.
  networkState().conflictHandler = [&](const std::function<bool()>&) {
    if (++shown == 2) others_.clear();  // station 4 ends; its lock is stale
  };
  EXPECT_TRUE(LockRecordUntilFree("reorg1"));
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(Status(), 0);
}

// Records 0, 1 and 3 are free. "x" takes 3, the last of them, and "y" takes 1; "z" does not get
// record 0 but is appended as record 5.
TEST_F(RecordLocksTest, NewLockTakesTheLastFreeRecordElseGrowsTheFile) {
  WriteLockFile(lockPath_, {Lock("", 0), Lock("", 0), Lock("a", 3), Lock("", 0), Lock("b", 3)});
  Run(3);
  Open();
  LockRecordByKey("x");
  auto records = ReadLockFile(lockPath_);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[3].key.str(), "x");
  LockRecordByKey("y");
  records = ReadLockFile(lockPath_);
  EXPECT_EQ(records[1].key.str(), "y");
  LockRecordByKey("z");
  records = ReadLockFile(lockPath_);
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[5].key.str(), "z");
  EXPECT_EQ(static_cast<long long>(records[5].station), Own());
}

// Record 2 has the same key but another station, and record 4 a key that is only longer; both must
// survive. Station 8 is not running, yet unlocking does not tidy up its stale lock.
TEST_F(RecordLocksTest, UnlockClearsEveryOwnRecordOfTheKeyAndNothingElse) {
  Open();
  WriteLockFile(lockPath_, {Lock("", 0), Lock("QOVbrief", Own()), Lock("QOVbrief", 8),
                            Lock("QOVbrief", Own()), Lock("QOVbriefe", Own())});
  UnlockRecordByKey("QOVbrief");
  const auto records = ReadLockFile(lockPath_);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(static_cast<long long>(records[1].station), 0);
  EXPECT_EQ(records[1].key.length, 0);
  EXPECT_EQ(static_cast<long long>(records[2].station), 8);
  EXPECT_EQ(static_cast<long long>(records[3].station), 0);
  EXPECT_EQ(static_cast<long long>(records[4].station), Own());
}

TEST_F(RecordLocksTest, UnlockOfAKeyNotHeldChangesNothing) {
  WriteLockFile(lockPath_, {Lock("", 0), Lock("rabuch", 8)});
  Open();
  UnlockRecordByKey("rabuch");
  const auto records = ReadLockFile(lockPath_);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(static_cast<long long>(records[1].station), 8);
}

// Station 6 was never started with Run, so its lock is stale. The key ends up in record 2 under
// the new owner while record 1 stays free: no second record for the same key arises.
TEST_F(RecordLocksTest, LockOfAnEndedStationIsTakenOver) {
  WriteLockFile(lockPath_, {Lock("", 0), Lock("", 0), Lock("rabuch", 6)});
  Open();
  LockRecordByKey("rabuch");
  EXPECT_EQ(Status(), 0);
  const auto records = ReadLockFile(lockPath_);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(static_cast<long long>(records[1].station), 0);
  EXPECT_EQ(static_cast<long long>(records[2].station), Own());
}

TEST_F(RecordLocksTest, ClearStationLocksRemovesAllLocksOfThatStation) {
  WriteLockFile(lockPath_, {Lock("", 0), Lock("a", 2), Lock("b", 3), Lock("c", 2)});
  Open();
  ASSERT_TRUE(ClearStationLocks(2));
  const auto records = ReadLockFile(lockPath_);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(static_cast<long long>(records[1].station), 0);
  EXPECT_EQ(static_cast<long long>(records[2].station), 3);
  EXPECT_EQ(static_cast<long long>(records[3].station), 0);
}

TEST_F(RecordLocksTest, OutsideNetworkModeNothingIsLocked) {
  ASSERT_TRUE(OpenLockFile(lockPath_));
  // A leftover refusal, to show that a lock call outside network mode resets the status to
  // obtained. The lock file is open here, so it is the mode flag alone that decides.
  networkState().lockStatus = 1;
  LockRecordByKey("QOVangebot1");
  EXPECT_EQ(Status(), 0);
  UnlockRecordByKey("QOVangebot1");
  EXPECT_EQ(ReadLockFile(lockPath_).size(), 1u);
}

TEST_F(RecordLocksTest, RegionHeldByAnotherStationIsWaitedFor) {
  Open();
  plat::File other;
  ASSERT_TRUE(other.open(lockPath_, plat::OpenMode::ReadWrite));
  ASSERT_TRUE(plat::TryLockRegion(other, 0, kLockFileRegionLength, plat::LockKind::Exclusive));
  // The wait runs on the test clock, so no real time passes. The pauses must add up to exactly 300
  // at some point, or the region is never released.
  clock_.onSleep = [&] {
    if (clock_.slept() == 300) {
      EXPECT_TRUE(plat::UnlockRegion(other, 0, kLockFileRegionLength));
    }
  };
  LockRecordByKey("nummer");
  EXPECT_EQ(clock_.slept(), 300);
  EXPECT_EQ(Status(), 0);
}

TEST_F(RecordLocksTest, DamagedLockFileIsReadWithoutHarm) {
  Open();
  std::vector<SemaphoreRecord> records = {Lock("", 0), Lock("abc", 9)};
  records[1].key.length = 200;  // a length beyond the field
  WriteLockFile(lockPath_, records);
  // The temporary stream is closed at the end of this statement, so the three bytes are in the
  // file before the lock call reads it.
  std::ofstream(lockPath_, std::ios::binary | std::ios::app) << "xyz";  // a torn record at the end
  LockRecordByKey("abc");
  EXPECT_EQ(Status(), 0);
  const auto after = ReadLockFile(lockPath_);
  // The record with the impossible length does not match "abc" and is left alone. The three torn
  // bytes count as no record, so the new one starts at index 2, where they stood.
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(static_cast<long long>(after[1].station), 9);
  EXPECT_EQ(after[2].key.str(), "abc");
}

TEST(TambikFileTest, ReadsTypeAndSlotSwitch) {
  TempDir dir;
  // The type is read from the first line and the slot switch from the third; the second is free
  // text. Text that is no number and missing lines give 0, and even an empty file counts as read.
  // Only a file that cannot be opened gives false, which lets the caller tell a missing file from
  // a wrong entry.
  const struct {
    const char* text;
    bool ok;
    int type, slotSwitch;
  } cases[] = {
      {"3\r\nMS-Net\r\n1\r\n", true, 3, 1},
      {"3\nirgendwas\n", true, 3, 0},
      {" 2\n", true, 2, 0},
      {"drei\n\nx\n", true, 0, 0},
      {"", true, 0, 0},
  };
  for (const auto& c : cases) {
    plat::testkit::WriteFileBytes(dir / kTambikName, c.text);
    TambikFile t;
    EXPECT_EQ(ReadTambikFile(dir / kTambikName, t), c.ok) << c.text;
    EXPECT_EQ(t.networkType, c.type) << c.text;
    EXPECT_EQ(t.slotSwitch, c.slotSwitch) << c.text;
  }
  TambikFile t;
  EXPECT_FALSE(ReadTambikFile(dir / "missing", t));
}

TEST(NetworkHelpersTest, FirstCharAndNames) {
  EXPECT_EQ(FirstChar(""), '\0');
  EXPECT_EQ(FirstChar("Abc"), 'A');
  EXPECT_FALSE(GetComputerNameStr().empty());
  // The variable is read afresh on each call, so setting and removing it shows at once. Removing
  // it also keeps it from reaching later tests in this process.
  setenv("CLIENTNAME", "TERMINAL7", 1);
  EXPECT_EQ(GetClientName(), "TERMINAL7");
  unsetenv("CLIENTNAME");
  EXPECT_EQ(GetClientName(), "");
}

}  // namespace
}  // namespace foundation
