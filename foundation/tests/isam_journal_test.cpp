// A change under a write lock is all or nothing: a station that dies at any
// write of it leaves the set as it was for the other stations and for the
// next start, and a journal that is torn, damaged or foreign is handled
// without a rebuild where that is safe and with the rebuild offer where not.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <utility>

#include "foundation/isamdurable.h"
#include "foundation/isamrebuild.h"
#include "foundation/isamretry.h"
#include "foundation/tests/isamstations.h"
#include "foundation/tests/isamtesting.h"
#include "platform/io/codepage.h"
#include "platform/io/filetap.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/io/testsupport/boxscript.h"
#include "platform/io/testsupport/tempdir.h"

namespace foundation {
namespace {

using isamtest::IsamTest;
using isamtest::KeyOf;
using isamtest::KillAtWrite;
using isamtest::LockForWrite;
using isamtest::MakeRecord;
using isamtest::OpenRetried;
using isamtest::Retry;
using isamtest::StartStation;
using isamtest::TestRecord;
using plat::testkit::ReadFileBytes;
using plat::testkit::WaitChild;
using plat::testkit::WriteFileBytes;

constexpr int kRecords = 150;   // key 1 and key 2 with several leaves
constexpr int kNewId = 1000;    // added by the change
constexpr int kChangedId = 5;   // changed (moves in key 2)
constexpr int kDeletedId = 7;   // deleted
constexpr int kOtherId = 2000;  // added by the second station afterwards
constexpr std::size_t kJournalHeaderBytes = 112;

// The record's key 2 follows its version, so a change moves it in key 2.
TestRecord Versioned(int id, int version) {
  TestRecord r = MakeRecord(id, version);
  if (version > 0) {
    std::memset(r.key2, 0, sizeof r.key2);
    std::snprintf(r.key2, sizeof r.key2, "Z%d-%d", version, id);
  }
  return r;
}

IsamRef AddWithKeys(IsamFileBlock* fb, const TestRecord& r) {
  const IsamRef ref = isam::AddRecord(fb, r);
  isam::AddKey(fb, 1, ref, KeyOf(r, 1));
  isam::AddKey(fb, 2, ref, KeyOf(r, 2));
  return ref;
}

// One change that writes a new slot, an old slot and a freed slot, pages of
// both keys and every header; `beforeLastStep` runs before it frees the slot.
bool BigChange(IsamFileBlock* fb, const std::function<void()>& beforeLastStep = nullptr) {
  AddWithKeys(fb, Versioned(kNewId, 0));
  const TestRecord old = Versioned(kChangedId, 0), changed = Versioned(kChangedId, 1);
  isam::PutRecord(fb, kChangedId, changed);
  isam::DeleteKey(fb, 2, kChangedId, KeyOf(old, 2));
  isam::AddKey(fb, 2, kChangedId, KeyOf(changed, 2));
  const TestRecord gone = Versioned(kDeletedId, 0);
  isam::DeleteKey(fb, 1, kDeletedId, KeyOf(gone, 1));
  isam::DeleteKey(fb, 2, kDeletedId, KeyOf(gone, 2));
  if (beforeLastStep) beforeLastStep();
  isam::DeleteRecord(fb, kDeletedId);
  return IsamOK();
}

// Live records by id with their versions, before and after the change.
std::map<int, int> Before() {
  std::map<int, int> m;
  for (int id = 1; id <= kRecords; ++id) m[id] = 0;
  return m;
}
std::map<int, int> After() {
  std::map<int, int> m = Before();
  m.erase(kDeletedId);
  m[kChangedId] = 1;
  m[kNewId] = 0;
  return m;
}

class IsamJournal : public IsamTest {
 protected:
  void SetUp() override {
    IsamTest::SetUp();
    IsamFileBlock* fb = CreateOpen(Set());
    isam::WriteLock(fb);
    for (int id = 1; id <= kRecords; ++id) AddWithKeys(fb, Versioned(id, 0));
    isam::Unlock(fb);
    isam::CloseSet(fb);
    ASSERT_TRUE(IsamOK()) << IsamError();
    dat_ = ReadFileBytes(Set() + ".DAT");
    ix_ = ReadFileBytes(Set() + ".IX");
  }
  void TearDown() override {
    isamWriteHook() = nullptr;
    plat::SetFileTap(nullptr, nullptr);
    plat::ShiftDeviceNumbers(0);
    IsamTest::TearDown();
  }
  // The set as it was before any change, its journal and network file gone.
  void Reset() {
    WriteFileBytes(Set() + ".DAT", dat_);
    WriteFileBytes(Set() + ".IX", ix_);
    std::filesystem::remove(Set() + ".JNL");
    std::filesystem::remove(Set() + ".DIA");
  }
  // After a round whose changing station died at write `n` (or got through,
  // `died` 0) and the other station added its record: every key agrees with
  // the data, the other record is there, and the change wholly in or out.
  // True when the change got through: the last round.
  bool CheckRound(int died, int n) {
    EXPECT_TRUE(died == 0 || died == 128 + SIGKILL) << died;
    std::map<int, int> live = isamtest::LiveRecords(Set());
    EXPECT_EQ(live.erase(kOtherId), 1u) << "write " << n;
    if (died == 0) {
      EXPECT_EQ(live, After());
      return true;
    }
    EXPECT_TRUE(live == Before() || live == After()) << "write " << n;
    return false;
  }
  // A station that makes the big change and dies at its `n`th write; 0 when
  // it got through, else the signal's code. `durable` false: kill-safe only.
  int ChangingStationDyingAt(int n, int lockType = isam::kRegionLocks, bool durable = true) {
    const std::string set = Set();
    return WaitChild(StartStation(
        1,
        [n, set, durable] {
          isamDurable() = durable;
          IsamFileBlock* fb = OpenRetried(set);
          if (!fb || !LockForWrite(fb)) return 1;
          KillAtWrite(n);
          if (!BigChange(fb)) return 2;
          isam::Unlock(fb);
          isamWriteHook() = nullptr;
          if (!IsamOK()) return 3;
          isam::CloseSet(fb);
          return 0;
        },
        8, lockType));
  }

  // A round of the big change for every write it makes, the station
  // dying at that write, a second station working on after it.
  void StationDyingAtEveryWrite(bool durable);

  std::string dat_, ix_;
};

// The second station opened the set and read both keys before the first
// one died; then it writes a record of its own and finds it by every key.
// Durable or kill-safe (which ends its change without a finished mark).
TEST_F(IsamJournal, AStationDyingAtAnyWriteOfAChangeLeavesTheSetWholeForTheOthers) {
  for (const bool durable : {true, false}) {
    SCOPED_TRACE(durable ? "durable" : "kill-safe");
    StationDyingAtEveryWrite(durable);
  }
}

void IsamJournal::StationDyingAtEveryWrite(bool durable) {
  int n = 1;
  for (;; ++n) {
    Reset();
    int toOther[2];
    ASSERT_EQ(::pipe(toOther), 0);
    const pid_t other = StartStation(2, [&] {
      IsamFileBlock* fb = OpenRetried(Set());
      if (!fb) return 1;
      for (int k = 1; k <= 2; ++k) {
        IsamRef ref = 0;
        ShortStr key;
        isam::ClearKey(fb, k);
        do isam::NextKey(fb, k, ref, key);
        while (IsamOK());
      }
      char c = 0;
      if (::read(toOther[0], &c, 1) != 1) return 2;
      if (!LockForWrite(fb)) return 3;
      const TestRecord mine = Versioned(kOtherId, 0);
      const IsamRef ref = AddWithKeys(fb, mine);
      isam::Unlock(fb);
      if (!IsamOK()) return 4;
      bool found = true;
      for (int k = 1; k <= 2; ++k) {
        bool exists = false;
        Retry([&] { exists = isam::KeyExists(fb, k, KeyOf(mine, k), ref); }, kIsamReadLockNotObtained);
        found = found && exists;
      }
      isam::CloseSet(fb);
      return found ? 0 : 5;
    });
    const int died = ChangingStationDyingAt(n, isam::kRegionLocks, durable);
    ASSERT_EQ(::write(toOther[1], "g", 1), 1);
    EXPECT_EQ(WaitChild(other), 0) << "write " << n;
    ::close(toOther[0]);
    ::close(toOther[1]);
    if (CheckRound(died, n)) break;
    ASSERT_LT(n, 200);
  }
  EXPECT_GT(n, 10) << "the change wrote too little to test";
}

// A station that only reads, its pages of both keys read before the writer
// began, finds the change wholly in or out under its next read lock: the
// writer marks its parts changed in the other stations' rows before its
// first overwrite.
TEST_F(IsamJournal, AStationThatOnlyReadsFindsADeadWritersChangeWholeOrGone) {
  const auto readLocked = [](IsamFileBlock* fb) {
    Retry([&] { isam::ReadLock(fb); }, kIsamReadLockNotObtained);
    std::map<int, int> live = isamtest::LiveRecordsOf(fb);
    isam::Unlock(fb);
    return live;
  };
  int n = 1;
  for (;; ++n) {
    Reset();
    int toReader[2], fromReader[2];
    ASSERT_EQ(::pipe(toReader), 0);
    ASSERT_EQ(::pipe(fromReader), 0);
    const pid_t reader = StartStation(2, [&] {
      IsamFileBlock* fb = OpenRetried(Set());
      if (!fb) return 1;
      const bool before = readLocked(fb) == Before();
      char died = 0;
      if (::write(fromReader[1], "r", 1) != 1 || ::read(toReader[0], &died, 1) != 1) return 2;
      const std::map<int, int> now = readLocked(fb);
      isam::CloseSet(fb);
      if (::testing::Test::HasFailure() || !before) return 3;
      return now == After() || (died == 'd' && now == Before()) ? 0 : 4;
    });
    char ready = 0;
    ASSERT_EQ(::read(fromReader[0], &ready, 1), 1);
    const int died = ChangingStationDyingAt(n);
    ASSERT_EQ(::write(toReader[1], died ? "d" : "w", 1), 1);
    EXPECT_EQ(WaitChild(reader), 0) << "write " << n;
    for (int fd : {toReader[0], toReader[1], fromReader[0], fromReader[1]}) ::close(fd);
    if (died == 0) break;
    ASSERT_LT(n, 200);
  }
  EXPECT_GT(n, 10);
}

// A marker set without the journal (kept for a rebuild, or by a change to a
// set held exclusively that a kill cut short) is never taken for that of a
// dead writer: the journal that the last whole change left under way is not
// applied, and the set is offered for rebuild as it stands.
TEST_F(IsamJournal, AMarkerSetWithoutTheJournalNeverUndoesTheLastWholeChange) {
  const std::string set = Set();
  const auto changed = [set](IsamFileBlock*& fb) {
    fb = OpenRetried(set);
    return fb && LockForWrite(fb) && BigChange(fb);
  };
  std::map<int, int> added = Before();
  added[kNewId] = 0;
  added[kOtherId] = 0;
  const struct {
    const char* name;
    std::function<int()> station;
    std::map<int, int> live;
  } cases[] = {
      {"kept in a later lock",
       [&] {
         IsamFileBlock* fb = nullptr;
         if (!changed(fb)) return 1;
         isam::Unlock(fb);
         isam::WriteLock(fb);
         isam::MarkDamaged(fb);
         isam::Unlock(fb);
         isam::CloseSet(fb);
         return IsamOK() ? 0 : 2;
       },
       After()},
      {"kept in the same lock",
       [&] {
         IsamFileBlock* fb = nullptr;
         if (!changed(fb)) return 1;
         isam::MarkDamaged(fb);
         isam::Unlock(fb);
         isam::CloseSet(fb);
         return IsamOK() ? 0 : 2;
       },
       After()},
      {"held exclusively, killed in a change",
       [&] {
         IsamFileBlock* fb = nullptr;
         if (!changed(fb)) return 1;
         isam::Unlock(fb);
         isam::CloseSet(fb);
         IsamExclusiveClaim claim;
         if (!claim.acquire(set) || !(fb = isam::OpenSet(set)) || !LockForWrite(fb)) return 2;
         isam::PutRecord(fb, 1, Versioned(1, 0));
         ::kill(::getpid(), SIGKILL);
         return 3;
       },
       After()},
      {"with the journal switched off, killed in a change",
       [&] {
         IsamFileBlock* fb = nullptr;
         if (!changed(fb)) return 1;
         isam::Unlock(fb);
         isam::CloseSet(fb);
         isamSettings().journal = false;
         if (!(fb = isam::OpenSet(set)) || !LockForWrite(fb)) return 2;
         isam::PutRecord(fb, 1, Versioned(1, 0));
         ::kill(::getpid(), SIGKILL);
         return 3;
       },
       After()},
      // The journal of an insert names the data header it ends with; the
      // exclusive change after it writes another before the kill.
      {"held exclusively after an insert, killed in its second change",
       [&] {
         IsamFileBlock* fb = OpenRetried(set);
         if (!fb || !LockForWrite(fb)) return 1;
         AddWithKeys(fb, Versioned(kNewId, 0));
         isam::Unlock(fb);
         isam::CloseSet(fb);
         IsamExclusiveClaim claim;
         if (!claim.acquire(set) || !(fb = isam::OpenSet(set)) || !LockForWrite(fb)) return 2;
         AddWithKeys(fb, Versioned(kOtherId, 0));
         isam::Unlock(fb);
         if (!LockForWrite(fb)) return 3;
         isam::PutRecord(fb, 1, Versioned(1, 0));
         ::kill(::getpid(), SIGKILL);
         return 4;
       },
       added},
  };
  // Kill-safe, the whole change is told by the stamp its data header
  // carries, not by a finished mark.
  for (const bool durable : {true, false}) {
    SCOPED_TRACE(durable ? "durable" : "kill-safe");
    for (const auto& c : cases) {
      Reset();
      const int code = WaitChild(StartStation(1, [&] {
        isamDurable() = durable;
        return c.station();
      }));
      EXPECT_TRUE(code == 0 || code == 128 + SIGKILL) << c.name << ": " << code;
      EXPECT_EQ(isam::OpenSet(set), nullptr) << c.name;
      EXPECT_EQ(IsamError(), kIsamDamaged) << c.name;
      IsamFileBlock* fb = isam::OpenSet(set, {.acceptUpdateMarker = true});
      ASSERT_TRUE(fb != nullptr) << c.name << ": " << IsamError();
      EXPECT_EQ(isamtest::LiveRecordsOf(fb), c.live) << c.name;
      isam::CloseSet(fb);
      EXPECT_TRUE(isam::TakeSetAsideJournals().empty()) << c.name << ": the journal is the set's";
    }
  }
}

// A change made without the journal after a whole journalled one (under an
// exclusive claim, or by a station with the journal switched off that
// changed the set before too) moves the set's stamp: the journal of the
// change before it, finished, is no journal of another set, and the next
// station opens the set without a word.
TEST_F(IsamJournal, AChangeWithoutTheJournalAfterAWholeOneLeavesNoJournalToSetAside) {
  const std::string set = Set();
  std::map<int, int> live = After();
  live[1] = 3;
  // Record 1 rewritten at version `version`.
  const auto rewrite = [](IsamFileBlock* fb, int version) {
    if (!fb || !LockForWrite(fb)) return false;
    TestRecord r = Versioned(1, 0);
    r.version = version;
    isam::PutRecord(fb, 1, r);
    isam::Unlock(fb);
    return IsamOK();
  };
  for (const bool durable : {true, false}) {
    for (const bool exclusive : {true, false}) {
      SCOPED_TRACE(std::string(durable ? "durable" : "kill-safe") +
                   (exclusive ? ", held exclusively" : ", journal switched off"));
      Reset();
      // The station without the journal: its first change before the
      // journalled one, its second after it.
      int between[2], after[2];
      ASSERT_EQ(::pipe(between), 0);
      ASSERT_EQ(::pipe(after), 0);
      const pid_t without = StartStation(2, [&] {
        char c = 0;
        if (exclusive) {
          IsamExclusiveClaim claim;
          if (::read(after[0], &c, 1) != 1 || !claim.acquire(set)) return 1;
          IsamFileBlock* fb = isam::OpenSet(set);
          if (!rewrite(fb, 3)) return 2;
          isam::CloseSet(fb);
          return IsamOK() ? 0 : 3;
        }
        isamSettings().journal = false;
        IsamFileBlock* fb = OpenRetried(set);
        if (!rewrite(fb, 2) || ::write(between[1], "g", 1) != 1) return 4;
        if (::read(after[0], &c, 1) != 1 || !rewrite(fb, 3)) return 5;
        isam::CloseSet(fb);
        return IsamOK() ? 0 : 6;
      });
      char c = 0;
      if (!exclusive) {
        ASSERT_EQ(::read(between[0], &c, 1), 1);
      }
      EXPECT_EQ(WaitChild(StartStation(1,
                                       [set, durable] {
                                         isamDurable() = durable;
                                         IsamFileBlock* fb = OpenRetried(set);
                                         if (!fb || !LockForWrite(fb) || !BigChange(fb)) return 1;
                                         isam::Unlock(fb);
                                         isam::CloseSet(fb);
                                         return IsamOK() ? 0 : 2;
                                       })),
                0);
      ASSERT_EQ(::write(after[1], "g", 1), 1);
      EXPECT_EQ(WaitChild(without), 0);
      for (int fd : {between[0], between[1], after[0], after[1]}) ::close(fd);
      IsamFileBlock* fb = isam::OpenSet(set);
      ASSERT_TRUE(fb != nullptr) << IsamError();
      EXPECT_EQ(isamtest::LiveRecordsOf(fb), live);
      isam::CloseSet(fb);
      EXPECT_TRUE(isam::TakeSetAsideJournals().empty());
    }
  }
}

// A backup taken before whole changes and put back later is the set as it
// was: the journal beside it is finished at the last change's close, kill-safe
// (whose change ends told by the set's stamp) as durable. A station killed
// after its change, before the close, leaves the kill-safe journal under
// way: beside the backup it is set aside and told, never applied.
TEST_F(IsamJournal, ABackupPutBackAfterAWholeChangeFindsItsJournalFinished) {
  const std::string set = Set();
  for (const bool durable : {true, false}) {
    for (const bool killedBeforeClose : {false, true}) {
      SCOPED_TRACE(std::string(durable ? "durable" : "kill-safe") +
                   (killedBeforeClose ? ", killed before the close" : ", closed"));
      Reset();
      const int ended = WaitChild(StartStation(1, [set, durable, killedBeforeClose] {
        isamDurable() = durable;
        IsamFileBlock* fb = OpenRetried(set);
        // Two changes, so that the backup is no state the last one began at.
        if (!fb || !LockForWrite(fb)) return 1;
        TestRecord r = Versioned(1, 0);
        r.version = 5;
        isam::PutRecord(fb, 1, r);
        isam::Unlock(fb);
        if (!LockForWrite(fb) || !BigChange(fb)) return 1;
        isam::Unlock(fb);
        if (killedBeforeClose) ::raise(SIGKILL);
        isam::CloseSet(fb);
        return IsamOK() ? 0 : 2;
      }));
      EXPECT_EQ(ended, killedBeforeClose ? 128 + SIGKILL : 0);
      // No station opens the set before the backup is put back.
      WriteFileBytes(set + ".DAT", dat_);
      WriteFileBytes(set + ".IX", ix_);
      IsamFileBlock* fb = isam::OpenSet(set);
      ASSERT_TRUE(fb != nullptr) << IsamError();
      EXPECT_EQ(isamtest::LiveRecordsOf(fb), Before());
      isam::CloseSet(fb);
      const bool toldAside = !isam::TakeSetAsideJournals().empty();
      EXPECT_EQ(toldAside, killedBeforeClose && !durable);
    }
  }
}

// With no lock method the next open undoes what the dead station began.
TEST_F(IsamJournal, WithoutNetworkTheNextOpenUndoesAChangeLeftHalfWritten) {
  Restart(isam::kNoLockMethod);
  int n = 1;
  for (;; ++n) {
    Reset();
    const int died = ChangingStationDyingAt(n, isam::kNoLockMethod);
    IsamFileBlock* fb = isam::OpenSet(Set());
    ASSERT_TRUE(fb != nullptr) << "write " << n << " refused with " << IsamError();
    isam::WriteLock(fb);
    AddWithKeys(fb, Versioned(kOtherId, 0));
    isam::Unlock(fb);
    isam::CloseSet(fb);
    ASSERT_TRUE(IsamOK()) << IsamError();
    if (CheckRound(died, n)) break;
    ASSERT_LT(n, 200);
  }
  EXPECT_GT(n, 10);
}

// A change that overwrites many slots journals each of them once, however
// many there are: killed late in it, the set comes back whole as before.
TEST_F(IsamJournal, AChangeOfManySlotsKilledLateIsUndoneWhole) {
  Restart(isam::kNoLockMethod);
  const std::string set = Set();
  const int died = WaitChild(StartStation(
      1,
      [set] {
        IsamFileBlock* fb = OpenRetried(set);
        if (!fb || !LockForWrite(fb)) return 1;
        for (int round = 0; round < 2; ++round) {
          for (int id = 1; id <= 100; ++id) {
            if (round == 1 && id == 90) KillAtWrite(1);
            isam::PutRecord(fb, id, MakeRecord(id, 1 + round));
            if (!IsamOK()) return 2;
          }
        }
        return 3;
      },
      8, isam::kNoLockMethod));
  EXPECT_EQ(died, 128 + SIGKILL);
  IsamFileBlock* fb = isam::OpenSet(Set());
  ASSERT_TRUE(fb != nullptr) << IsamError();
  isam::CloseSet(fb);
  EXPECT_EQ(isamtest::LiveRecords(Set()), Before());
}

// The writer dies in its unlock just before it clears the update marker,
// every slot and page of the change overwritten; the station that opens next
// restores the change and dies at its `r`th write; a third station opens: the
// set is whole and as before the change, durable or kill-safe.
TEST_F(IsamJournal, ARestorerKilledAtAnyWriteLeavesTheJournalToBeAppliedAgain) {
  const std::string set = Set();
  // The writer's result: the writes of its unlock when it got through.
  const auto writer = [set](bool durable, int killAt) {
    return WaitChild(StartStation(1, [set, durable, killAt] {
      isamDurable() = durable;
      IsamFileBlock* fb = OpenRetried(set);
      if (!fb || !LockForWrite(fb) || !BigChange(fb)) return 201;
      static int writes = 0;
      isamWriteHook() = [killAt](const std::string&) {
        if (++writes == killAt) ::kill(::getpid(), SIGKILL);
      };
      isam::Unlock(fb);
      return IsamOK() ? std::min(writes, 200) : 202;
    }));
  };
  for (const bool durable : {true, false}) {
    Reset();
    const int unlockWrites = writer(durable, 0);
    ASSERT_GT(unlockWrites, 4);
    ASSERT_LT(unlockWrites, 200);
    int r = 1;
    for (;; ++r) {
      Reset();
      ASSERT_EQ(writer(durable, unlockWrites - 2), 128 + SIGKILL);
      const int restorer = WaitChild(StartStation(2, [set, durable, r] {
        isamDurable() = durable;
        KillAtWrite(r);
        IsamFileBlock* fb = OpenRetried(set);
        isamWriteHook() = nullptr;
        if (!fb) return 1;
        isam::CloseSet(fb);
        return 0;
      }));
      ASSERT_TRUE(restorer == 0 || restorer == 128 + SIGKILL) << restorer;
      EXPECT_EQ(isamtest::LiveRecords(set), Before())
          << "durable " << durable << ", restorer killed at " << r;
      if (restorer == 0) break;
      ASSERT_LT(r, 200);
    }
    EXPECT_GT(r, 5) << "the restore wrote too little to test";
  }
}

// Stations that reach the set through a file server see other device
// numbers than the station that wrote the journal: it is the set's all the
// same, and the change of a writer that died is rolled back, not refused.
TEST_F(IsamJournal, AStationSeeingOtherDeviceNumbersRollsADeadWritersChangeBack) {
  int n = 1;
  for (;; n += 3) {
    Reset();
    const int died = ChangingStationDyingAt(n);
    plat::ShiftDeviceNumbers(1);
    IsamFileBlock* fb = isam::OpenSet(Set());
    ASSERT_TRUE(fb != nullptr) << "write " << n << " refused with " << IsamError();
    const std::map<int, int> live = isamtest::LiveRecordsOf(fb);
    isam::CloseSet(fb);
    plat::ShiftDeviceNumbers(0);
    if (died == 0) {
      EXPECT_EQ(live, After());
      break;
    }
    EXPECT_TRUE(live == Before() || live == After()) << "write " << n;
    ASSERT_LT(n, 200);
  }
  EXPECT_GT(n, 10);
}

// A write or sync of a change that fails (a full disk, a broken one): the
// unlock rolls the change back and reports the error; no station sees any
// of it, and the set stays open for the next change.
TEST_F(IsamJournal, AChangeThatMetAWriteErrorIsRolledBackAtItsUnlock) {
  // Fails the `at`th write (or, with EIO, the `at`th write or sync).
  struct Fault {
    int at = 0, seen = 0, error = 0;
    bool hit = false;
    std::string what;
  };
  const auto inject = [](const plat::FileEvent& e, void* context) {
    auto& f = *static_cast<Fault*>(context);
    if (e.kind == plat::FileEvent::Kind::Truncate || e.kind == plat::FileEvent::Kind::Create ||
        (e.kind == plat::FileEvent::Kind::Sync && f.error != EIO))
      return 0;
    if (++f.seen != f.at) return 0;
    f.hit = true;
    f.what = (e.kind == plat::FileEvent::Kind::Sync ? "sync of " : "write into ") + e.path;
    return f.error;
  };
  const std::string set = Set();
  for (const int error : {ENOSPC, EIO}) {
    int at = 1;
    for (;; ++at) {
      Reset();
      IsamFileBlock* fb = OpenRetried(set);
      ASSERT_TRUE(fb && LockForWrite(fb));
      Fault fault{at, 0, error, false, {}};
      plat::SetFileTap(inject, &fault);
      const bool changed = BigChange(fb);
      isam::Unlock(fb);
      const bool unlocked = IsamOK();
      plat::SetFileTap(nullptr, nullptr);
      const bool hit = fault.hit;
      EXPECT_EQ(changed && unlocked, !hit) << "fault at " << at;
      const int other = WaitChild(StartStation(2, [set] {
        IsamFileBlock* other = OpenRetried(set);
        if (!other) return 1;
        Retry([&] { isam::ReadLock(other); }, kIsamReadLockNotObtained);
        const std::map<int, int> live = isamtest::LiveRecordsOf(other);
        isam::Unlock(other);
        isam::CloseSet(other);
        return ::testing::Test::HasFailure() ? 2 : live == Before() ? 0 : live == After() ? 3 : 4;
      }));
      EXPECT_EQ(other, hit ? 0 : 3) << "error " << error << " at " << at << ", " << fault.what;
      // The fileblock goes on: the change again, without a fault.
      ASSERT_TRUE(LockForWrite(fb)) << IsamError();
      EXPECT_TRUE(BigChange(fb)) << "error " << error << " at " << at << ": " << IsamError();
      isam::Unlock(fb);
      EXPECT_TRUE(IsamOK()) << IsamError();
      isam::CloseSet(fb);
      if (!hit) break;
      EXPECT_EQ(isamtest::LiveRecords(set), After());
      ASSERT_LT(at, 300);
    }
    EXPECT_GT(at, 10);
  }
}

// A station killed just after it appended a slot, before anything else of
// its change: the slot is cut away again (the journal holds the sizes from
// before the first write of any kind), and a rebuild, which copies by file
// size, does not bring the record back.
TEST_F(IsamJournal, AnAppendOfAStationThatDiedIsCutAwayAndNeverRebuiltBack) {
  const std::string set = Set();
  for (const bool durable : {true, false}) {
    Reset();
    const int died = WaitChild(StartStation(1, [set, durable] {
      isamDurable() = durable;
      IsamFileBlock* fb = OpenRetried(set);
      if (!fb || !LockForWrite(fb)) return 1;
      if (isam::AddRecord(fb, Versioned(kNewId, 0)) == 0) return 2;
      ::kill(::getpid(), SIGKILL);
      return 3;
    }));
    ASSERT_EQ(died, 128 + SIGKILL);
    EXPECT_EQ(isamtest::LiveRecords(set), Before()) << "durable " << durable;
    EXPECT_EQ(std::filesystem::file_size(set + ".DAT"), (kRecords + 1) * sizeof(TestRecord)) << durable;
    RebuildFileSet(set, sizeof(TestRecord), 2, isamtest::TwoKeys(), isamtest::RecordKey, false);
    ASSERT_TRUE(IsamOK()) << IsamError();
    EXPECT_EQ(isamtest::LiveRecords(set), Before()) << "durable " << durable;
  }
}

// A station with a read-only handle cannot undo the change of a writer that
// died: opening, or locking a set it holds open, it waits as for a set
// another station holds, never reports it damaged; once a station that can
// write has opened the set, it reads it whole.
TEST_F(IsamJournal, AReadOnlyStationWaitsForADeadWritersChangeToBeUndone) {
  const isam::OpenOptions readOnly{.readOnly = true};
  IsamFileBlock* holding = nullptr;
  for (int n = 1;; ++n) {
    Reset();
    IsamFileBlock* writable = isam::OpenSet(Set());  // the network file made anew
    isam::CloseSet(writable);
    holding = isam::OpenSet(Set(), readOnly);
    ASSERT_TRUE(holding != nullptr) << IsamError();
    ASSERT_EQ(ChangingStationDyingAt(n), 128 + SIGKILL);
    if (ReadFileBytes(Set() + ".DAT")[offsetof(IsamDataHeader, updateMarker)] != 0) break;
    isam::CloseSet(holding);
    ASSERT_LT(n, 100);
  }
  EXPECT_EQ(isam::OpenSet(Set(), readOnly), nullptr);
  EXPECT_EQ(IsamError(), kIsamLockedByOther);
  isam::ReadLock(holding);
  EXPECT_EQ(IsamError(), kIsamReadLockNotObtained);
  ASSERT_EQ(WaitChild(StartStation(2,
                                   [set = Set()] {
                                     IsamFileBlock* fb = OpenRetried(set);
                                     if (!fb) return 1;
                                     isam::CloseSet(fb);
                                     return 0;
                                   })),
            0);
  ASSERT_TRUE(Retry([&] { isam::ReadLock(holding); }, kIsamReadLockNotObtained)) << IsamError();
  EXPECT_EQ(isamtest::LiveRecordsOf(holding), Before());
  isam::Unlock(holding);
  isam::CloseSet(holding);
  IsamFileBlock* fb = isam::OpenSet(Set(), readOnly);
  ASSERT_TRUE(fb != nullptr) << IsamError();
  EXPECT_EQ(isamtest::LiveRecordsOf(fb), Before());
  isam::CloseSet(fb);
}

class IsamJournalLeft : public IsamJournal {
 protected:
  // A station that dies just after it journalled the old bytes of the slot
  // it frees last, before it overwrites them: slots and pages written so
  // far, the journal whole up to its last entry.
  void DieAfterTheLastJournalEntry(const std::string& set) {
    const pid_t pid = StartStation(1, [set] {
      IsamFileBlock* fb = OpenRetried(set);
      if (!fb || !LockForWrite(fb)) return 1;
      BigChange(fb, [] {
        isamWriteHook() = [](const std::string& path) {
          if (path.size() > 4 && path.compare(path.size() - 4, 4, ".JNL") == 0) ::kill(::getpid(), SIGKILL);
        };
      });
      return 3;
    });
    ASSERT_EQ(WaitChild(pid), 128 + SIGKILL);
  }
  // Where the entries of the journal's change end: entries of an earlier
  // change (another salt) may follow in the file.
  static std::size_t JournalEnd(const std::string& journal) {
    uint32_t salt = 0;
    std::memcpy(&salt, journal.data() + 12, 4);
    std::size_t at = kJournalHeaderBytes;
    for (;;) {
      uint32_t length = 0, entrySalt = 0;
      if (at + 32 > journal.size()) return at;
      std::memcpy(&length, journal.data() + at + 4, 4);
      std::memcpy(&entrySalt, journal.data() + at + 16, 4);
      if (entrySalt != salt) return at;
      at += 24 + length + 8;
    }
  }
};

TEST_F(IsamJournalLeft, AJournalCutInsideItsLastEntryIsUndoneWithoutIt) {
  DieAfterTheLastJournalEntry(Set());
  const std::string dat = ReadFileBytes(Set() + ".DAT"), ix = ReadFileBytes(Set() + ".IX");
  const std::string journal = ReadFileBytes(Set() + ".JNL");
  ASSERT_NE(dat, dat_);
  // The last entry is the freed slot's: 24 bytes ahead, 64 bytes, a checksum of 8.
  const std::size_t end = JournalEnd(journal);
  for (const std::size_t cut : {1, 8, 30, 60, 95}) {
    WriteFileBytes(Set() + ".DAT", dat);
    WriteFileBytes(Set() + ".IX", ix);
    WriteFileBytes(Set() + ".JNL", journal.substr(0, end - cut));
    EXPECT_EQ(isamtest::LiveRecords(Set()), Before()) << "cut " << cut;
    EXPECT_EQ(ReadFileBytes(Set() + ".DAT"), dat_) << "cut " << cut;
  }
}

TEST_F(IsamJournalLeft, ADamagedOrForeignJournalIsNeverAppliedAndTheSetIsOfferedForRebuild) {
  // A copy of the set that has grown since: its journal's sizes reach
  // beyond the set's files. (A journal that fits the set beside it is its
  // journal, whatever device and inode numbers its files show.)
  const std::string other = Set("other");
  std::filesystem::copy_file(Set() + ".DAT", other + ".DAT");
  std::filesystem::copy_file(Set() + ".IX", other + ".IX");
  IsamFileBlock* grown = isam::OpenSet(other);
  ASSERT_TRUE(grown != nullptr) << IsamError();
  for (int id = 1; id <= 20; ++id) AddWithKeys(grown, Versioned(kOtherId + id, 0));
  isam::CloseSet(grown);
  DieAfterTheLastJournalEntry(other);
  DieAfterTheLastJournalEntry(Set());
  const std::string dat = ReadFileBytes(Set() + ".DAT"), ix = ReadFileBytes(Set() + ".IX");
  const std::string journal = ReadFileBytes(Set() + ".JNL");
  std::string flipped = journal;
  flipped[kJournalHeaderBytes + 24 + 3] ^= 0x10;  // inside the first entry's old bytes
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {{"a flipped byte", flipped}, {"the journal of a grown copy", ReadFileBytes(other + ".JNL")}};
  for (const auto& c : cases) {
    WriteFileBytes(Set() + ".DAT", dat);
    WriteFileBytes(Set() + ".IX", ix);
    WriteFileBytes(Set() + ".JNL", c.bytes);
    for (const int lockType : {isam::kRegionLocks, isam::kNoLockMethod}) {
      Restart(lockType);
      EXPECT_EQ(isam::OpenSet(Set()), nullptr) << c.what;
      EXPECT_EQ(IsamError(), kIsamDamaged) << c.what;
      EXPECT_EQ(ReadFileBytes(Set() + ".DAT"), dat) << c.what;
      EXPECT_EQ(ReadFileBytes(Set() + ".IX"), ix) << c.what;
    }
    // The rebuild the refusal offers makes the set whole again.
    RebuildFileSet(Set(), sizeof(TestRecord), 2, isamtest::TwoKeys(), isamtest::RecordKey, false);
    ASSERT_TRUE(IsamOK()) << IsamError();
    EXPECT_FALSE(std::filesystem::exists(Set() + ".JNL"));
    EXPECT_FALSE(isamtest::LiveRecords(Set()).empty());
  }
}

// A station dies in a change; before the next start the set's files are
// replaced by an older copy of the set (as large as the set the change
// began with) or by another set of the same layout, and the journal stays.
// The journal is never applied: the files open as they are, its bytes are
// kept under a name of their own, and the user is told.
TEST_F(IsamJournal, AJournalBesideAnOlderCopyOrAnotherSetIsSetAsideAndNeverApplied) {
  const std::string set = Set(), other = Set("other");
  // Another set of the same layout, larger.
  IsamFileBlock* fb = CreateOpen(other);
  isam::WriteLock(fb);
  for (int id = 1; id <= 2 * kRecords; ++id) AddWithKeys(fb, Versioned(5000 + id, 0));
  isam::Unlock(fb);
  isam::CloseSet(fb);
  ASSERT_TRUE(IsamOK()) << IsamError();
  const std::string otherDat = ReadFileBytes(other + ".DAT"), otherIx = ReadFileBytes(other + ".IX");
  std::map<int, int> otherLive;
  for (int id = 1; id <= 2 * kRecords; ++id) otherLive[5000 + id] = 0;

  std::map<int, int> older = Before();  // the copy the test keeps of the set
  for (const int killAt : {3, 7}) {
    for (const bool another : {false, true}) {
      SCOPED_TRACE(std::string(another ? "another set" : "an older copy") + ", killed at write " +
                   std::to_string(killAt));
      Reset();
      // A change of the set that overwrites records in place: the older copy
      // is as large as the set the next change begins with.
      ASSERT_EQ(WaitChild(StartStation(2,
                                       [set] {
                                         IsamFileBlock* fb = OpenRetried(set);
                                         if (!fb || !LockForWrite(fb)) return 1;
                                         for (int id = 1; id <= 10; ++id) {
                                           TestRecord r = Versioned(id, 0);
                                           r.version = 3;
                                           isam::PutRecord(fb, id, r);
                                         }
                                         isam::Unlock(fb);
                                         isam::CloseSet(fb);
                                         return IsamOK() ? 0 : 2;
                                       })),
                0);
      ASSERT_EQ(WaitChild(StartStation(3,
                                       [set, killAt] {
                                         IsamFileBlock* fb = OpenRetried(set);
                                         if (!fb || !LockForWrite(fb)) return 1;
                                         KillAtWrite(killAt);
                                         BigChange(fb);
                                         return 2;
                                       })),
                128 + SIGKILL);
      const std::string journal = ReadFileBytes(set + ".JNL");
      uint32_t state = 0;
      std::memcpy(&state, journal.data() + 8, 4);
      ASSERT_NE(state, 0u) << "the change is under way in its journal";
      const std::string dat = another ? otherDat : dat_, ix = another ? otherIx : ix_;
      WriteFileBytes(set + ".DAT", dat);
      WriteFileBytes(set + ".IX", ix);

      const int opened = WaitChild(StartStation(4, [set] {
        IsamFileBlock* fb = OpenRetried(set);
        if (!fb) return 1;
        isam::CloseSet(fb);
        const std::vector<IsamSetAsideJournal> told = isam::TakeSetAsideJournals();
        return told.size() == 1 && told[0].journal == set + ".JNL" && told[0].keptAs == set + ".JNL.bad" ? 0
                                                                                                         : 2;
      }));
      EXPECT_EQ(opened, 0) << "opened and told";
      EXPECT_TRUE(ReadFileBytes(set + ".DAT") == dat) << "the data file as copied";
      EXPECT_TRUE(ReadFileBytes(set + ".IX") == ix) << "the index as copied";
      ASSERT_TRUE(std::filesystem::exists(set + ".JNL.bad"));
      EXPECT_TRUE(ReadFileBytes(set + ".JNL.bad") == journal) << "the journal kept as it was";
      std::filesystem::remove(set + ".JNL.bad");
      EXPECT_EQ(isamtest::LiveRecords(set), another ? otherLive : older);
    }
  }
}

// The program's open tells the user of a journal it set aside, by name and
// by the name it is kept under.
TEST_F(IsamJournal, TheProgramsOpenTellsOfAJournalSetAside) {
  const std::string set = Set();
  ASSERT_EQ(WaitChild(StartStation(3,
                                   [set] {
                                     IsamFileBlock* fb = OpenRetried(set);
                                     if (!fb || !LockForWrite(fb)) return 1;
                                     KillAtWrite(5);
                                     BigChange(fb);
                                     return 2;
                                   })),
            128 + SIGKILL);
  // Another set of the same layout in its place.
  const std::string other = Set("other");
  IsamFileBlock* fb = CreateOpen(other);
  isam::CloseSet(fb);
  std::filesystem::copy_file(other + ".DAT", set + ".DAT", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(other + ".IX", set + ".IX", std::filesystem::copy_options::overwrite_existing);
  plat::testkit::BoxScript boxes{plat::testkit::BoxScript::OtherMessages::Answer};
  IsamOpenFile(fb, set);
  ASSERT_TRUE(fb != nullptr) << IsamError();
  EXPECT_TRUE(IsamOK());
  isam::CloseSet(fb);
  ASSERT_EQ(boxes.messages().size(), 1u);
  EXPECT_EQ(
      boxes.lastMessage().text,
      plat::Cp437ToUtf8("Das Journal " + set + ".JNL geh\x94rt nicht zu diesem Stand der Datei und wurde " +
                        "nicht angewandt, es liegt jetzt unter " + set + ".JNL.bad"));
  EXPECT_TRUE(isam::TakeSetAsideJournals().empty());
}

}  // namespace
}  // namespace foundation
