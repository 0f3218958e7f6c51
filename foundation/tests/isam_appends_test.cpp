// Records appended in one change are written together, later than they are
// added: a record still gathered reads back, changes and goes as any other,
// and a write of them that fails undoes the whole change, on a set for
// several stations (at the unlock) and on one for a single station (at the
// close), whether the write came at the unlock or close or when enough had
// gathered.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "foundation/tests/isamstations.h"
#include "foundation/tests/isamtesting.h"
#include "platform/io/filetap.h"
#include "platform/io/testsupport/childprocess.h"

namespace foundation {
namespace {

using namespace isamtest;

class IsamAppends : public IsamTest {
 protected:
  // Adds records `from`..`to` with both keys, in the change under way.
  static bool AddRange(IsamFileBlock* fb, int from, int to) {
    for (int id = from; id <= to; ++id) {
      const TestRecord r = MakeRecord(id);
      const IsamRef ref = isam::AddRecord(fb, r);
      if (!IsamOK()) return false;
      isam::AddKey(fb, 1, ref, KeyOf(r, 1));
      isam::AddKey(fb, 2, ref, KeyOf(r, 2));
      if (!IsamOK()) return false;
    }
    return true;
  }
  static std::map<int, int> Ids(int from, int to) {
    std::map<int, int> m;
    for (int id = from; id <= to; ++id) m[id] = 0;
    return m;
  }
};

TEST_F(IsamAppends, RecordsStillGatheredAreReadChangedAndDeletedAsAnyOther) {
  IsamFileBlock* fb = CreateOpen(Set());
  isam::WriteLock(fb);
  ASSERT_TRUE(AddRange(fb, 1, 3000));
  // The last ones added are not written yet.
  TestRecord r;
  isam::GetRecord(fb, 2999, r);
  ASSERT_TRUE(IsamOK()) << IsamError();
  EXPECT_EQ(r.id, 2999);
  ASSERT_TRUE(AddRange(fb, 3001, 3002));
  isam::PutRecord(fb, 3001, MakeRecord(3001, 7));
  ASSERT_TRUE(AddRange(fb, 3003, 3004));
  isam::DeleteKey(fb, 1, 3003, Key1(3003));
  isam::DeleteKey(fb, 2, 3003, Key2(3003));
  isam::DeleteRecord(fb, 3003);
  ASSERT_TRUE(AddRange(fb, 3005, 3005));  // into the slot just freed
  isam::Unlock(fb);
  ASSERT_TRUE(IsamOK()) << IsamError();
  isam::CloseSet(fb);
  std::map<int, int> expected = Ids(1, 3005);
  expected.erase(3003);
  expected[3001] = 7;
  EXPECT_EQ(LiveRecords(Set()), expected);
}

// Fails every write into the data file beyond its size before the change:
// the records gathered.
int FailAppends(const plat::FileEvent& e, void* context) {
  const auto before = *static_cast<const int64_t*>(context);
  const bool data = e.path.size() > 4 && e.path.compare(e.path.size() - 4, 4, ".DAT") == 0;
  return e.kind == plat::FileEvent::Kind::Write && data && e.offset >= before ? ENOSPC : 0;
}

TEST_F(IsamAppends, AWriteOfGatheredRecordsThatFailsUndoesTheWholeChange) {
  for (const bool stations : {true, false}) {
    // Written at the end of the change, and when enough have gathered.
    for (const int added : {20, 3000}) {
      SCOPED_TRACE(std::string(stations ? "stations, " : "single station, ") + std::to_string(added));
      Restart(stations ? isam::kRegionLocks : isam::kNoLockMethod);
      const std::string set = Set("a" + std::to_string(added) + (stations ? "s" : ""));
      IsamFileBlock* fb = CreateOpen(set);
      isam::CloseSet(fb);
      fb = isam::OpenSet(set, isam::OpenOptions{.network = stations});
      ASSERT_TRUE(fb != nullptr) << IsamError();
      isam::WriteLock(fb);
      ASSERT_TRUE(AddRange(fb, 1, 50));
      isam::Unlock(fb);
      isam::Flush(fb);  // a single station's change ends here
      ASSERT_TRUE(IsamOK()) << IsamError();
      int64_t before = isam::FileLength(fb) * static_cast<int64_t>(sizeof(TestRecord));
      plat::SetFileTap(FailAppends, &before);
      isam::WriteLock(fb);
      const bool accepted = AddRange(fb, 51, 50 + added);
      isam::Unlock(fb);
      const bool unlocked = IsamOK();
      isam::CloseSet(fb);
      const bool closed = IsamOK();
      plat::SetFileTap(nullptr, nullptr);
      EXPECT_FALSE(accepted && unlocked && closed) << "the failed write went unreported";
      EXPECT_EQ(LiveRecords(set), Ids(1, 50));
    }
  }
}

// A station killed at any write of a change that appends many records, or
// one record as the program adds them (held back to the unlock), leaves the
// set as it was before the change, or, killed once the change is whole on
// disk, with all of them.
TEST_F(IsamAppends, AStationKilledAtAnyWriteOfAChangeThatAppendsLeavesTheSetWhole) {
  for (const int added : {300, 1}) {
    SCOPED_TRACE(added);
    const std::string set = Set(added == 1 ? "one" : "many");
    IsamFileBlock* fb = CreateOpen(set);
    isam::WriteLock(fb);
    ASSERT_TRUE(AddRange(fb, 1, 50));
    isam::Unlock(fb);
    isam::CloseSet(fb);
    const int last = 50 + added;
    for (int n = 1;; ++n) {
      ASSERT_LT(n, 100);
      const int code = plat::testkit::WaitChild(StartStation(1, [set, n, last] {
        IsamFileBlock* fb = OpenRetried(set);
        if (!fb || !LockForWrite(fb)) return 1;
        isamWriteHook() = [n, count = 0](const std::string&) mutable {
          if (++count == n) ::kill(::getpid(), SIGKILL);
        };
        if (!AddRange(fb, 51, last)) return 2;
        isam::Unlock(fb);
        isamWriteHook() = nullptr;
        if (!IsamOK()) return 3;
        isam::CloseSet(fb);
        return 0;
      }));
      ASSERT_TRUE(code == 0 || code == 128 + SIGKILL) << code;
      const std::map<int, int> live = LiveRecords(set);
      if (live == Ids(1, last)) break;  // the change whole: the later writes only end it
      ASSERT_NE(code, 0);
      EXPECT_EQ(live, Ids(1, 50)) << "killed at write " << n;
    }
  }
}

}  // namespace
}  // namespace foundation
