// A station holding a read lock over many reads lets a waiting writer go
// first: real processes with the real limits, the reader on station 1 and
// the writer on station 2.

#include <chrono>
#include <thread>

#include "foundation/tests/isamstations.h"
#include "foundation/tests/isamtesting.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/io/testsupport/tempdir.h"

namespace foundation {
namespace {

using isamtest::KeyOf;
using isamtest::OpenRetried;
using isamtest::StartStation;
using isamtest::TestRecord;
using plat::testkit::WaitChild;

class IsamYieldRead : public isamtest::IsamTest {};

TEST_F(IsamYieldRead, AReaderKeepsItsLockUntilAWriterWaitsThenLetsItInAndSeesItsChange) {
  isamSettings().timing = IsamLockTiming{};
  IsamFileBlock* fb = CreateOpen(Set());
  ASSERT_NE(fb, nullptr);
  AddWithKeys(fb, isamtest::MakeRecord(1));
  const TestRecord added = isamtest::MakeRecord(2);
  const std::string go = dir_ / "go";
  // The writer's one attempt, with the real limit, once the reader holds
  // its lock: it gets the lock only when the reader lets it in. (Forked
  // before the reader locks: a child ending its copy of the engine would
  // give back locks it shares.)
  const pid_t writer = StartStation(2, [&] {
    isamSettings().timing = IsamLockTiming{};
    IsamFileBlock* own = OpenRetried(Set());
    if (!own) return 1;
    while (!plat::FileExists(go)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    isam::WriteLock(own);
    if (!IsamOK()) return 2;
    const IsamRef ref = isam::AddRecord(own, added);
    isam::AddKey(own, 1, ref, KeyOf(added, 1));
    isam::AddKey(own, 2, ref, KeyOf(added, 2));
    isam::Unlock(own);
    isam::CloseSet(own);
    return IsamOK() ? 0 : 3;
  });
  isam::ReadLock(fb);
  ASSERT_TRUE(isam::HoldsLock(fb));
  // No one waits: the lock stays.
  EXPECT_FALSE(isam::YieldReadLock(fb));
  EXPECT_TRUE(isam::HoldsLock(fb));
  plat::testkit::WriteFileBytes(go, "");
  // The reader goes on reading, looking between its reads.
  bool yielded = false;
  for (int read = 0; read < 20000 && !yielded && !plat::testkit::ChildEnded(writer); ++read) {
    isam::FindKey(fb, 1, KeyOf(isamtest::MakeRecord(1), 1));
    ASSERT_TRUE(IsamOK()) << IsamError();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    yielded = isam::YieldReadLock(fb);
  }
  EXPECT_TRUE(yielded);
  EXPECT_TRUE(isam::HoldsLock(fb));
  // The lock taken again sees the change.
  EXPECT_GT(isam::FindKey(fb, 1, KeyOf(added, 1)), 0);
  EXPECT_TRUE(IsamOK()) << IsamError();
  EXPECT_EQ(WaitChild(writer), 0) << "the writer waited past its limit";
  isam::Unlock(fb);
  isam::CloseSet(fb);
}

}  // namespace
}  // namespace foundation
