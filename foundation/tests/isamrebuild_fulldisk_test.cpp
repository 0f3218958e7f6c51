// A rebuild on a disk that ran full: it stops for lack of room, is tried
// again while the disk is still full, and completes once room is freed.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/isamrebuild.h"
#include "foundation/tests/isamtesting.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/io/testsupport/tempdir.h"

namespace foundation {
namespace {

using plat::testkit::ReadFileBytes;
using plat::testkit::WriteFileBytes;
namespace fs = std::filesystem;

// The test record with a long text behind it, so that the copy of the data
// file needs more room than the old index gives back.
#pragma pack(push, 1)
struct LongRecord {
  isamtest::TestRecord head;
  char text[336] = {};
};
#pragma pack(pop)
static_assert(sizeof(LongRecord) == 400);

IsamKeyTable OneKey() {
  IsamKeyTable keys{};
  keys[0] = isamtest::TwoKeys()[0];
  return keys;
}

// Writes beyond `bytes` of a file fail (with SIGXFSZ ignored).
void LimitFileSize(rlim_t bytes) {
  rlimit now{};
  ::getrlimit(RLIMIT_FSIZE, &now);
  now.rlim_cur = std::min(bytes, now.rlim_max);
  ::setrlimit(RLIMIT_FSIZE, &now);
}

// A disk of a few hundred KB in three stages: filled by the set, then with a
// little room, then with room to spare. A tmpfs where this process may mount
// one, in a mount namespace of its own, so that the mount ends with the
// process whatever becomes of the test; elsewhere (or when asked) a limit of
// the file size stands in for the room left.
class SmallDisk {
 public:
  SmallDisk(const fs::path& dir, bool mayMount) : dir_(dir) {
    fs::create_directories(dir_);
    mounted_ = mayMount && ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=512k") == 0;
    if (mounted_) {
      // What the set leaves free is taken by two files, freed one by one.
      WriteFileBytes(dir_ / "ballast1", std::string(16 * 1024, 'x'));
      WriteFileBytes(dir_ / "ballast2", std::string(300 * 1024, 'x'));
    } else {
      ::signal(SIGXFSZ, SIG_IGN);
      LimitFileSize(160 * 1024);
    }
  }
  const fs::path& dir() const { return dir_; }
  bool mounted() const { return mounted_; }

  // Room for part of a copy of the set, never the whole.
  void leaveLittleRoom() {
    if (mounted_) {
      fs::remove(dir_ / "ballast1");
    } else {
      LimitFileSize(32 * 1024);
    }
  }
  void freeRoom() {
    if (mounted_) {
      fs::remove(dir_ / "ballast2");
    } else {
      LimitFileSize(RLIM_INFINITY);
    }
  }

 private:
  fs::path dir_;
  bool mounted_ = false;
};

class IsamRebuildFullDiskTest : public isamtest::IsamRebuildTestBase {};

// The set's adds until the disk is full, at most `most`; the number of
// records added.
int FillWithRecords(const std::string& set, int most = 10000) {
  isam::CreateSet(set, sizeof(LongRecord), 1, OneKey());
  EXPECT_TRUE(IsamOK()) << IsamError();
  IsamFileBlock* fb = isam::OpenSet(set);
  if (fb == nullptr) return 0;
  int added = 0;
  for (int id = 1; id <= most; ++id) {
    LongRecord r;
    r.head = isamtest::MakeRecord(id);
    std::memset(r.text, 'a' + id % 26, sizeof r.text);
    isam::WriteLock(fb);
    const IsamRef ref = isam::AddRecord(fb, r);
    if (IsamOK()) isam::AddKey(fb, 1, ref, isamtest::Key1(id));
    const bool stored = IsamOK();
    isam::Unlock(fb);
    if (!stored || !IsamOK()) break;
    added = id;
  }
  isam::CloseSet(fb);
  return added;
}

// Every record added before the disk ran full, each under its key. The add
// the full disk stopped may be there as well: its record and key can have
// reached the disk before the write-back that failed.
void ExpectRecords(const std::string& set, int count) {
  IsamFileBlock* fb = isam::OpenSet(set);
  ASSERT_TRUE(IsamOK()) << IsamError();
  const int32_t keys = isam::UsedKeys(fb, 1);
  EXPECT_TRUE(keys == count || keys == count + 1) << keys << " keys, " << count << " records added";
  for (int id = 1; id <= count; ++id) {
    const IsamRef ref = isam::FindKey(fb, 1, isamtest::Key1(id));
    LongRecord r;
    if (IsamOK()) isam::GetRecord(fb, ref, r);
    ASSERT_TRUE(IsamOK() && r.head.id == id && r.text[0] == 'a' + id % 26) << id << ": " << IsamError();
  }
  isam::CloseSet(fb);
}

// The number of failed checks of the running test so far.
int FailedChecks() {
  const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int failed = 0;
  for (int i = 0; i < result->total_part_count(); ++i)
    failed += result->GetTestPartResult(i).failed() ? 1 : 0;
  return failed;
}

// The whole story on one disk; false when any of it failed.
bool RebuildOnAFullDisk(SmallDisk& disk) {
  const int failedBefore = FailedChecks();
  const std::string set = disk.dir() / "serien";
  const std::string data = set + ".DAT", backup = set + ".SAV";
  const int added = FillWithRecords(set);
  EXPECT_GT(added, 100);
  const std::string original = ReadFileBytes(data);
  auto rebuild = [&] { RebuildFileSet(set, sizeof(LongRecord), 1, OneKey(), isamtest::RecordKey, false); };

  disk.leaveLittleRoom();
  rebuild();
  EXPECT_EQ(IsamError(), kIsamShortWrite);
  EXPECT_EQ(ReadFileBytes(backup), original);
  EXPECT_EQ(ReadFileBytes(data)[20], kIsamMarkerRebuilding);
  EXPECT_EQ(isam::OpenSet(set), nullptr);  // no station takes the partial copy
  EXPECT_EQ(IsamError(), kIsamDamaged);

  rebuild();  // the disk is still full: the same stop, nothing lost
  EXPECT_EQ(IsamError(), kIsamShortWrite);
  EXPECT_EQ(ReadFileBytes(backup), original);

  disk.freeRoom();
  rebuild();
  EXPECT_TRUE(IsamOK()) << IsamError();
  EXPECT_FALSE(fs::exists(backup));
  ExpectRecords(set, added);
  return FailedChecks() == failedBefore;
}

// Each disk in a child process of its own, which ends its mount.
TEST_F(IsamRebuildFullDiskTest, RebuildStoppedByAFullDiskCompletesOnceRoomIsFreed) {
  for (const bool mayMount : {true, false}) {
    const pid_t child = plat::testkit::ForkChild([&] {
      SmallDisk disk(dir_ / (mayMount ? "tmpfs" : "limited"), mayMount);
      SCOPED_TRACE(disk.mounted() ? "tmpfs" : "file-size limit");
      return RebuildOnAFullDisk(disk) ? 0 : 1;
    });
    EXPECT_EQ(plat::testkit::WaitChild(child), 0) << mayMount;
  }
}

// With no room even for the new file's header the old data file goes back to
// its name: a missing data file would be created empty by its program.
TEST_F(IsamRebuildFullDiskTest, RebuildWithNoRoomForANewFilePutsTheOldOneBack) {
  const std::string set = dir_ / "serien";
  const pid_t child = plat::testkit::ForkChild([&] {
    const int failedBefore = FailedChecks();
    ::signal(SIGXFSZ, SIG_IGN);
    EXPECT_GT(FillWithRecords(set, 200), 100);
    const std::string original = ReadFileBytes(set + ".DAT");
    LimitFileSize(100);  // below one slot
    RebuildFileSet(set, sizeof(LongRecord), 1, OneKey(), isamtest::RecordKey, false);
    EXPECT_EQ(IsamError(), kIsamShortWrite);
    EXPECT_EQ(ReadFileBytes(set + ".DAT"), original);
    EXPECT_FALSE(fs::exists(set + ".SAV"));
    LimitFileSize(RLIM_INFINITY);
    RebuildFileSet(set, sizeof(LongRecord), 1, OneKey(), isamtest::RecordKey, false);
    EXPECT_TRUE(IsamOK()) << IsamError();
    return FailedChecks() == failedBefore ? 0 : 1;
  });
  EXPECT_EQ(plat::testkit::WaitChild(child), 0);
}

}  // namespace
}  // namespace foundation
