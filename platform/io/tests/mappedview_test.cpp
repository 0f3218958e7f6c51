// Reads out of a map of the file: no system call while the bytes are there,
// the new bytes of a file another handle grows, a short read (never a
// crash) of a file another handle cuts, and every other SIGBUS still ends
// where the program's own action sends it.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/io/faultguard.h"
#include "platform/io/file.h"
#include "platform/io/filecalls.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/io/testsupport/tempdir.h"

namespace plat {
namespace {

using testkit::ChildRoleRegistration;

std::string Pattern(std::size_t n, char from) {
  std::string s(n, ' ');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(from + i % 23);
  return s;
}

class MappedReads : public testing::Test {
 protected:
  void SetUp() override {
    testkit::WriteFileBytes(path_, Pattern(kSize, 'a'));
    ASSERT_TRUE(reader_.open(path_, OpenMode::Read));
    if (!reader_.mapReads()) GTEST_SKIP() << "files here are not mapped (a file server?)";
    ASSERT_TRUE(other_.open(path_, OpenMode::ReadWrite));
  }
  std::string read(int64_t offset, std::size_t n) {
    std::string s(n, '\0');
    const int64_t got = reader_.readUpTo(offset, s.data(), n);
    s.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return s;
  }
  static constexpr std::size_t kSize = 3 * 4096 + 100;
  testkit::TempDir dir_;
  std::string path_ = dir_ / "artikel.dat";
  File reader_, other_;
};

TEST_F(MappedReads, ReadsComeOutOfTheMapAndAreCountedAsBytesWithoutCalls) {
  const FileCallCounts before = FileCalls();
  const uint64_t bytesBefore = FileBytesRead();
  EXPECT_EQ(read(4000, 200), Pattern(kSize, 'a').substr(4000, 200));
  char last[100];
  EXPECT_TRUE(reader_.readAt(kSize - 100, last, 100));
  EXPECT_EQ(std::string(last, 100), Pattern(kSize, 'a').substr(kSize - 100));
  EXPECT_EQ(FileCalls().reads, before.reads);
  EXPECT_EQ(FileBytesRead() - bytesBefore, 300u);
  // What another handle writes is what the map shows.
  ASSERT_TRUE(other_.writeAt(5000, "NEU", 3));
  EXPECT_EQ(read(4999, 5), Pattern(kSize, 'a').substr(4999, 1) + "NEU" + Pattern(kSize, 'a').substr(5003, 1));
}

// Grown within the room the map reserves and far past it: the new bytes are read.
TEST_F(MappedReads, AFileGrownPastTheMapIsReadWithItsNewBytes) {
  for (const int64_t at : {int64_t{kSize}, int64_t{64} << 20, int64_t{200} << 20}) {
    ASSERT_TRUE(other_.writeAt(at, "ANGEHAENGT", 10)) << at;
    EXPECT_EQ(read(at, 10), "ANGEHAENGT") << at;
    EXPECT_EQ(read(at + 5, 10), "AENGT") << "a short read at the new end, " << at;
  }
  EXPECT_EQ(read(100, 5), Pattern(kSize, 'a').substr(100, 5));
}

// Cut under the map by another handle (as a journal's rollback cuts a dead
// writer's appends): the read tells the short read, and once the file has
// grown again it reads the new bytes.
TEST_F(MappedReads, AFileCutUnderTheMapGivesAShortReadAndNoCrash) {
  EXPECT_EQ(read(2 * 4096 + 10, 50).size(), 50u);  // the page is in the map
  ASSERT_TRUE(other_.truncate(4096));
  char bytes[50];
  EXPECT_FALSE(reader_.readAt(2 * 4096 + 10, bytes, 50));
  EXPECT_EQ(reader_.error(), 0) << "a clean end of file";
  EXPECT_EQ(read(4096 - 20, 50), Pattern(kSize, 'a').substr(4096 - 20, 20));
  EXPECT_EQ(read(0, 10), Pattern(kSize, 'a').substr(0, 10));
  ASSERT_TRUE(other_.writeAt(2 * 4096, Pattern(4096, 'A').data(), 4096));
  EXPECT_EQ(read(2 * 4096 + 10, 50), Pattern(4096, 'A').substr(10, 50));
}

TEST_F(MappedReads, TheFilesOwnWritesAndCutsAreSeen) {
  File writer;
  ASSERT_TRUE(writer.open(path_, OpenMode::ReadWrite));
  ASSERT_TRUE(writer.mapReads());
  char byte = 0;
  ASSERT_TRUE(writer.writeAt(kSize + 10000, "X", 1));
  EXPECT_TRUE(writer.readAt(kSize + 10000, &byte, 1));
  EXPECT_EQ(byte, 'X');
  ASSERT_TRUE(writer.truncate(100));
  EXPECT_FALSE(writer.readAt(200, &byte, 1));
  EXPECT_EQ(writer.lastRead(), 0u);
  EXPECT_TRUE(writer.readAt(99, &byte, 1));
  ASSERT_TRUE(writer.truncate(8192));  // lengthened with zeros
  EXPECT_TRUE(writer.readAt(8000, &byte, 1));
  EXPECT_EQ(byte, 0);
  File moved = std::move(writer);
  EXPECT_TRUE(moved.readsMapped());
  EXPECT_TRUE(moved.readAt(99, &byte, 1));
  EXPECT_EQ(byte, Pattern(kSize, 'a')[99]);
  EXPECT_TRUE(moved.close());
  EXPECT_FALSE(moved.readsMapped());
}

TEST(GuardedCopy, ACopyOutOfPagesPastTheEndFails) {
  testkit::TempDir dir;
  const std::string path = dir / "kurz.dat";
  testkit::WriteFileBytes(path, Pattern(2 * 4096, 'a'));
  File file;
  ASSERT_TRUE(file.open(path, OpenMode::ReadWrite));
  const std::size_t size = 4 * 4096;
  auto* map = static_cast<const char*>(::mmap(nullptr, size, PROT_READ, MAP_SHARED, file.fd(), 0));
  ASSERT_NE(map, MAP_FAILED);
  std::vector<char> into(2 * 4096);
  EXPECT_TRUE(GuardedCopy(into.data(), map, into.size()));
  EXPECT_FALSE(GuardedCopy(into.data(), map + 4096, into.size()));
  ASSERT_TRUE(file.truncate(100));
  EXPECT_FALSE(GuardedCopy(into.data(), map + 4096, 10));
  EXPECT_TRUE(GuardedCopy(into.data(), map, 10)) << "and copies again after a failure";
  ::munmap(const_cast<char*>(map), size);
}

// A SIGBUS outside a guarded copy: touches a page past the end of a mapped
// file, after a guarded copy has failed on the same map.
void BusErrorOutsideACopy(const std::string& path) {
  File file;
  if (!file.create(path) || !file.writeAt(0, "x", 1)) ::_exit(2);
  auto* map =
      static_cast<const volatile char*>(::mmap(nullptr, 3 * 4096, PROT_READ, MAP_SHARED, file.fd(), 0));
  if (map == MAP_FAILED) ::_exit(3);
  char byte;
  if (GuardedCopy(&byte, const_cast<const char*>(map) + 2 * 4096, 1)) ::_exit(4);
  (void)map[2 * 4096];
  ::_exit(5);
}

void ExitWith43(int, siginfo_t* info, void*) {
  ::_exit(info != nullptr && info->si_code > 0 ? 43 : 44);
}

struct sigaction ExitingAction() {
  struct sigaction action {};
  action.sa_sigaction = ExitWith43;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  return action;
}

// args: file, how the program's action is installed ("before": by sigaction
// before the platform's handler, "after": through SetFatalSignalAction,
// "none": the default action).
const ChildRoleRegistration busErrorRole("bus-error", [](const std::vector<std::string>& args) {
  const struct sigaction action = ExitingAction();
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;  // also where a sanitizer has installed its own
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(SIGBUS, args[1] == "before" ? &action : &byDefault, nullptr);
  if (args[1] == "after" && !SetFatalSignalAction(SIGBUS, action)) return 6;
  BusErrorOutsideACopy(args[0]);
  return 7;
});

TEST(GuardedCopy, ASigbusOutsideACopyReachesTheProgramsAction) {
  testkit::TempDir dir;
  EXPECT_EQ(testkit::WaitChild(testkit::SpawnChild("bus-error", {dir / "a.dat", "before"})), 43);
  EXPECT_EQ(testkit::WaitChild(testkit::SpawnChild("bus-error", {dir / "b.dat", "after"})), 43);
  EXPECT_EQ(testkit::WaitChild(testkit::SpawnChild("bus-error", {dir / "c.dat", "none"})), 128 + SIGBUS);
  // A SIGBUS another process sends reaches the action as well.
  const pid_t sent = testkit::ForkChild([] {
    if (!SetFatalSignalAction(SIGBUS, ExitingAction())) return 1;
    ::raise(SIGBUS);
    return 7;
  });
  EXPECT_EQ(testkit::WaitChild(sent), 44);
}

}  // namespace
}  // namespace plat
