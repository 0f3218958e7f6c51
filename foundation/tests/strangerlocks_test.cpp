// Locks another local user can take on the shared lock files: a read lock
// needs only read access, so it must neither mark a station alive nor make a
// start wait without a word; and a lock file that cannot be written ends a
// lock request instead of repeating it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "foundation/helpers.h"
#include "foundation/network.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "foundation/stationslots.h"
#include "foundation/tests/lockfiles.h"
#include "foundation/tests/networkfixture.h"
#include "platform/io/testsupport/boxscript.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/io/testsupport/hooks.h"
#include "platform/io/testsupport/tempdir.h"

namespace foundation {
namespace {

using plat::testkit::TempDir;
using plat::testkit::Terminated;
using plat::testkit::WriteFileBytes;
using testing::Lock;
using testing::ReadLockFile;
using testing::WriteLockFile;

constexpr uid_t kNobody = 65534;

// Another local user (uid nobody) holding a read lock on bytes of a file it
// may read, in a process of its own, until the object goes.
class StrangersReadLock {
 public:
  StrangersReadLock(const std::string& path, int64_t offset, int64_t length) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = plat::testkit::ForkChild([&] {
      ::close(ready[0]);
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 77;
      const int fd = ::open(path.c_str(), O_RDONLY);
      if (fd < 0) return 2;
      struct flock lock {};
      lock.l_type = F_RDLCK;
      lock.l_whence = SEEK_SET;
      lock.l_start = offset;
      lock.l_len = length;
      if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) return 3;
      const char byte = 1;
      if (::write(ready[1], &byte, 1) != 1) return 4;
      for (;;) ::pause();
    });
    ::close(ready[1]);
    char byte = 0;
    held_ = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~StrangersReadLock() { Release(); }
  bool held() const { return held_; }
  void Release() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    plat::testkit::WaitChild(pid_);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

class StrangerLocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "a second user needs a process that may become one";
    testing::ResetNetworkStart();
    // An installation the others may read, as one made before the modes
    // were the office's alone, or shared by a group the stranger is in.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    config().pathTable[kSystemDirectory] = dir_.path();
    WriteFileBytes(dir_ / "Tambik", "3\r\n");
  }
  void TearDown() override { testing::ResetNetworkStart(); }
  std::string Log() const { return dir_ / kStationLogName; }
  // A station log with `taken` slots marked taken, readable by all.
  void WriteLog(int taken) {
    WriteFileBytes(Log(), std::string(taken, '\1') + std::string(kStationSlots - taken, '\0'));
    ASSERT_EQ(::chmod(Log().c_str(), 0644), 0);
  }

  TempDir dir_;
  plat::testkit::TerminateTrap trap_;
  plat::testkit::BoxScript boxes_{plat::testkit::BoxScript::OtherMessages::Answer};
};

// Station 1 runs (its write lock), station 2 ended without freeing its slot
// and a stranger reads-locks its byte: only station 1 is alive, so a lock
// station 2 left behind is taken over and the start gets a number at once.
TEST_F(StrangerLocksTest, AStrangersReadLockKeepsNoEndedStationAlive) {
  WriteLog(2);
  plat::File running;
  ASSERT_TRUE(running.open(Log(), plat::OpenMode::ReadWrite));
  ASSERT_TRUE(plat::TryLockRegion(running, 0, 1, plat::LockKind::Exclusive));
  StrangersReadLock stranger(Log(), 1, 1);
  ASSERT_TRUE(stranger.held());

  plat::File probe;
  ASSERT_TRUE(probe.open(Log(), plat::OpenMode::Read));
  EXPECT_TRUE(StationIsLive(probe, 1));
  EXPECT_FALSE(StationIsLive(probe, 2)) << "a read lock is no station's mark";

  WriteLockFile(dir_ / kLockFileName, {Lock("", 0), Lock("rabuch", 2)});
  StartNetwork();
  EXPECT_TRUE(boxes_.messages().empty());
  EXPECT_EQ(stationState().ownStation, 3) << "slot 2 stays out of reach while the stranger holds its byte";
  LockRecordByKey("rabuch");
  EXPECT_EQ(networkState().lockStatus, 0) << "the ended station's lock is taken over";
}

// A stranger's read lock on the station log's sentinel: the start waits a
// bounded time, then asks; "no" stops it with the start's failure, "yes"
// waits on and takes a number once the lock is gone.
TEST_F(StrangerLocksTest, AStartTheStationLogKeepsWaitingAsksWhetherToWaitOn) {
  WriteLog(0);
  {
    StrangersReadLock stranger(Log(), kStationLogSentinel, 1);
    ASSERT_TRUE(stranger.held());
    boxes_.onMessage({std::nullopt, "USERNR.LOG wird von einem anderen Prozess gesperrt", std::nullopt},
                     plat::ModalResult::No);
    try {
      StartNetwork();
      ADD_FAILURE() << "the start went on";
    } catch (const EIsam& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Datenbankfehler: 10305 ", 0), 0u) << e.what();
    } catch (const Terminated&) {
    }
    EXPECT_EQ(boxes_.messages().front().text, kStationLogHeldQuestion);
  }
  testing::ResetNetworkStart();
  config().pathTable[kSystemDirectory] = dir_.path();
  boxes_.clearMessages();
  StrangersReadLock stranger(Log(), kStationLogSentinel, 1);
  ASSERT_TRUE(stranger.held());
  boxes_.whileMessageShown([&](const plat::MessageBoxRequest&) { stranger.Release(); });
  StartNetwork();
  ASSERT_EQ(boxes_.messages().size(), 1u);
  EXPECT_EQ(boxes_.messages()[0].text, kStationLogHeldQuestion);
  EXPECT_EQ(stationState().ownStation, 1);
}

// The same for the region of semaphor.log that every lock scan takes: a
// start asks, and "no" ends it; a lock asked for later fails once, without
// the conflict dialog.
TEST_F(StrangerLocksTest, ARegionOfTheLockFileHeldByAStrangerIsAskedAbout) {
  WriteLog(0);
  WriteLockFile(dir_ / kLockFileName, {Lock("", 0)});
  ASSERT_EQ(::chmod((dir_ / kLockFileName).c_str(), 0644), 0);
  {
    StrangersReadLock stranger(dir_ / kLockFileName, 0, kLockFileRegionLength);
    ASSERT_TRUE(stranger.held());
    boxes_.onMessage({std::nullopt, "SEMAPHOR.LOG wird von einem anderen Prozess gesperrt", std::nullopt},
                     plat::ModalResult::No);
    EXPECT_THROW(StartNetwork(), Terminated);
    EXPECT_EQ(boxes_.messages().front().text, kLockFileHeldQuestion);
  }
  testing::ResetNetworkStart();
  config().pathTable[kSystemDirectory] = dir_.path();
  StartNetwork();
  boxes_.clearMessages();
  int conflictDialogs = 0;
  networkState().conflictHandler = [&](const std::function<bool()>&) { ++conflictDialogs; };
  StrangersReadLock stranger(dir_ / kLockFileName, 0, kLockFileRegionLength);
  ASSERT_TRUE(stranger.held());
  boxes_.answerNext(plat::ModalResult::No);
  EXPECT_FALSE(LockRecordUntilFree("nummer"));
  EXPECT_EQ(conflictDialogs, 0);
  ASSERT_EQ(boxes_.messages().size(), 1u) << "the question alone";
  EXPECT_EQ(boxes_.messages()[0].text, kLockFileHeldQuestion);
}

// A lock file that takes no more bytes (a full share): the lock request
// fails with one error box and is not repeated.
TEST_F(StrangerLocksTest, ALockFileThatCannotBeWrittenEndsTheRequestWithOneBox) {
  WriteLog(0);
  StartNetwork();
  const pid_t child = plat::testkit::ForkChild([&] {
    boxes_.clearMessages();
    networkState().conflictHandler = [](const std::function<bool()>& retry) {
      for (int i = 0; i < 5 && !retry(); ++i) {
      }
    };
    // The file holds record 0 alone: the lock's record would grow it.
    plat::testkit::LimitFileSize(sizeof(SemaphoreRecord));
    if (LockRecordUntilFree("article1")) return 1;
    if (boxes_.messages().size() != 1) return 2;
    return ReadLockFile(dir_ / kLockFileName).size() == 1 ? 0 : 3;
  });
  EXPECT_EQ(plat::testkit::WaitChild(child), 0) << "1: it claims the lock; 2: not one box; 3: a record left";
}

}  // namespace
}  // namespace foundation
