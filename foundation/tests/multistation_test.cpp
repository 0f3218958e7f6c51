// Several stations as real processes on one directory: station numbers and
// record locks under concurrency, a killed station, a full disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "foundation/network.h"
#include "foundation/pathslots.h"
#include "foundation/stationslots.h"
#include "foundation/tests/lockfiles.h"
#include "foundation/tests/networkfixture.h"
#include "platform/io/testsupport/boxscript.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/io/testsupport/tempdir.h"

namespace foundation {
namespace {

using plat::testkit::ChildEnded;
using plat::testkit::ChildRoleRegistration;
using plat::testkit::Gate;
using plat::testkit::HasFileOpen;
using plat::testkit::SpawnChild;
using plat::testkit::TempDir;
using plat::testkit::WaitAtGate;
using plat::testkit::WaitChild;
using plat::testkit::WaitForChildTo;
using testing::ReadLockFile;
namespace fs = std::filesystem;

void WriteResult(const std::string& dir, const std::string& text) {
  const std::string path = dir + "/result." + std::to_string(::getpid());
  std::ofstream(path + ".tmp") << text;
  fs::rename(path + ".tmp", path);
}

// The results written so far.
std::vector<std::string> ReadResults(const std::string& dir) {
  std::vector<std::string> results;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const auto name = entry.path().filename().string();
    if (name.rfind("result.", 0) != 0 || entry.path().extension() == ".tmp") continue;
    std::ifstream in(entry.path());
    results.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return results;
}

// Waits until `count` results are written, or until one of `children` has
// ended without its result. No fixed deadline: a slow machine only makes the
// wait longer, and a child that hangs ends by its own life limit.
std::vector<std::string> CollectResults(const std::string& dir, std::size_t count,
                                        const std::vector<pid_t>& children) {
  for (;;) {
    const bool ended = std::any_of(children.begin(), children.end(), ChildEnded);
    std::vector<std::string> results = ReadResults(dir);
    if (results.size() >= count || ended) return results;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The network start of a station whose system directory is `dir` (with a
// Tambik of network type 3).
bool JoinNetwork(const std::string& dir) {
  config().pathTable[foundation::kSystemDirectory] = dir;
  StartNetwork();
  return networkState().networkMode && stationState().taken;
}

// args: directory, start gate, hold gate.
const ChildRoleRegistration takeStation("take-station", [](const std::vector<std::string>& args) {
  WaitAtGate(args[1]);
  if (!JoinNetwork(args[0])) return 2;
  WriteResult(args[0], std::to_string(stationState().ownStation));
  WaitAtGate(args[2]);
  return 0;
});

// args: directory, hold gate, a file to create once the log is held. Holds
// the station log exclusively, as a station does while it takes its number.
const ChildRoleRegistration holdStationLog("hold-station-log", [](const std::vector<std::string>& args) {
  plat::File log;
  if (!log.createOrOpenExisting(args[0] + "/" + kStationLogName)) return 2;
  if (!plat::TryLockRegion(log, kStationLogSentinel, 1, plat::LockKind::Exclusive)) return 3;
  std::ofstream(args[2]) << "held";
  WaitAtGate(args[1]);
  return 0;
});

// args: directory, key, hold gate.
const ChildRoleRegistration lockAndHold("lock-and-hold", [](const std::vector<std::string>& args) {
  if (!JoinNetwork(args[0])) return 2;
  LockRecordByKey(args[1]);
  WriteResult(args[0],
              std::to_string(stationState().ownStation) + " " + std::to_string(networkState().lockStatus));
  WaitAtGate(args[2]);
  return 0;
});

// args: directory, key, rounds, start gate. Each round locks the key, proves
// that no other station is inside, and unlocks it.
const ChildRoleRegistration contend("contend", [](const std::vector<std::string>& args) {
  if (!JoinNetwork(args[0])) return 2;
  networkState().conflictHandler = [](const std::function<bool()>& retry) {
    while (!retry()) std::this_thread::sleep_for(std::chrono::microseconds(500));
  };
  const std::string inside = args[0] + "/inside";
  WaitAtGate(args[3]);
  for (int round = 0; round < std::stoi(args[2]); ++round) {
    if (!LockRecordUntilFree(args[1])) return 4;
    const int fd = ::open(inside.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    if (fd < 0) return 3;  // another station holds the key as well
    ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ::unlink(inside.c_str());
    UnlockRecordByKey(args[1]);
  }
  return 0;
});

// args: directory, key, bytes the lock file may still grow by.
const ChildRoleRegistration lockOnFullDisk("lock-on-full-disk", [](const std::vector<std::string>& args) {
  if (!JoinNetwork(args[0])) return 2;
  ::signal(SIGXFSZ, SIG_IGN);
  const auto size = static_cast<rlim_t>(fs::file_size(args[0] + "/" + kLockFileName));
  const rlimit limit{size + std::stoul(args[2]), RLIM_INFINITY};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 4;
  plat::testkit::BoxScript boxes{plat::testkit::BoxScript::OtherMessages::Answer};
  LockRecordByKey(args[1]);
  const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  ::setrlimit(RLIMIT_FSIZE, &unlimited);
  std::string result =
      std::to_string(networkState().lockStatus) + " " + std::to_string(networkState().attemptObtained);
  for (const auto& box : boxes.messages()) result += "|" + box.caption + "|" + box.text;
  WriteResult(args[0], result);
  return 0;
});

class MultiStationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetNetworkStart();
    plat::testkit::WriteFileBytes(dir_ / kTambikName, "3\r\n\r\n");
  }
  void TearDown() override { testing::ResetNetworkStart(); }
  std::string Dir() const { return dir_.path(); }

  TempDir dir_;
};

TEST_F(MultiStationTest, TwentyStationsStartingAtOnceGetTwentyDistinctNumbers) {
  Gate start, hold;
  std::vector<pid_t> children;
  for (int i = 0; i < 20; ++i)
    children.push_back(SpawnChild("take-station", {Dir(), start.token(), hold.token()}));
  start.open();
  const auto results = CollectResults(Dir(), 20, children);
  const std::string slots = plat::testkit::ReadFileBytes(dir_ / kStationLogName);
  hold.open();
  for (pid_t pid : children) EXPECT_EQ(WaitChild(pid), 0);

  std::set<std::string> numbers(results.begin(), results.end());
  std::set<std::string> expected;
  for (int s = 1; s <= 20; ++s) expected.insert(std::to_string(s));
  EXPECT_EQ(numbers, expected);
  EXPECT_EQ(slots, std::string(20, '\1') + std::string(230, '\0'));
}

// The wait for the station log is one of real time: a station that finds the
// log held for a moment waits for it instead of giving up.
TEST_F(MultiStationTest, StationLogHeldForAMomentIsWaitedFor) {
  Gate start, hold, holdLog;
  const pid_t taker = SpawnChild("take-station", {Dir(), start.token(), hold.token()});
  const std::string held = dir_ / "held";
  const pid_t holder = SpawnChild("hold-station-log", {Dir(), holdLog.token(), held});
  ASSERT_TRUE(WaitForChildTo(holder, [&] { return fs::exists(held); }))
      << "holder ended with " << WaitChild(holder);
  start.open();
  // The log is let go once the taker has it open, i.e. is at its lock, and
  // a moment of its wait has passed; however slow the machine, the taker
  // has got there and not yet given up.
  ASSERT_TRUE(WaitForChildTo(taker, [&] { return HasFileOpen(taker, dir_ / kStationLogName); }))
      << "taker ended with " << WaitChild(taker);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  holdLog.open();
  EXPECT_EQ(WaitChild(holder), 0);
  EXPECT_EQ(CollectResults(Dir(), 1, {taker}), std::vector<std::string>{"1"});
  hold.open();
  EXPECT_EQ(WaitChild(taker), 0);
}

TEST_F(MultiStationTest, LocksOfAKilledStationAreReclaimed) {
  Gate hold;
  const pid_t holder = SpawnChild("lock-and-hold", {Dir(), "rabuch", hold.token()});
  ASSERT_EQ(CollectResults(Dir(), 1, {holder}), std::vector<std::string>{"1 0"});

  ASSERT_TRUE(JoinNetwork(Dir()));
  EXPECT_EQ(stationState().ownStation, 2);
  LockRecordByKey("rabuch");
  EXPECT_EQ(networkState().lockStatus, 1);

  ::kill(holder, SIGKILL);
  EXPECT_EQ(WaitChild(holder), 128 + SIGKILL);
  LockRecordByKey("rabuch");
  EXPECT_EQ(networkState().lockStatus, 0);

  // The killed station's number is free for the next start, which clears
  // whatever locks that number still had.
  uint16_t station = 0;
  plat::File next;
  ASSERT_EQ(TakeStationSlot(dir_ / kStationLogName, kStationSlots, station, next), 0);
  EXPECT_EQ(station, 1);
}

TEST_F(MultiStationTest, StaleLocksOfARetakenNumberAreClearedAtStart) {
  Gate hold;
  const pid_t holder = SpawnChild("lock-and-hold", {Dir(), "QOVangebot", hold.token()});
  ASSERT_EQ(CollectResults(Dir(), 1, {holder}), std::vector<std::string>{"1 0"});
  ::kill(holder, SIGKILL);
  WaitChild(holder);

  ASSERT_TRUE(JoinNetwork(Dir()));
  EXPECT_EQ(stationState().ownStation, 1);
  for (const auto& record : ReadLockFile(dir_ / kLockFileName))
    EXPECT_EQ(static_cast<int>(record.station), 0);
}

TEST_F(MultiStationTest, StationsContendingForOneKeyHoldItOneAtATime) {
  Gate start;
  std::vector<pid_t> children;
  for (int i = 0; i < 4; ++i)
    children.push_back(SpawnChild("contend", {Dir(), "nummer", "15", start.token()}));
  start.open();
  for (pid_t pid : children) EXPECT_EQ(WaitChild(pid), 0);
  for (const auto& record : ReadLockFile(dir_ / kLockFileName))
    EXPECT_EQ(static_cast<int>(record.station), 0);
}

TEST_F(MultiStationTest, FailedWriteOfTheLockGivesStatus1AndLeavesTheFileAsItWas) {
  for (const char* room : {"0", "10"}) {  // no byte, or a torn record
    ASSERT_TRUE(JoinNetwork(Dir()));
    testing::ResetNetworkStart();
    const auto before = fs::file_size(dir_ / kLockFileName);
    const pid_t child = SpawnChild("lock-on-full-disk", {Dir(), "rabuch", room});
    EXPECT_EQ(WaitChild(child), 0);
    const auto results = ReadResults(Dir());
    ASSERT_EQ(results.size(), 1u);
    // Status 1, not obtained, and the I/O error box naming the lock file.
    EXPECT_EQ(results[0].substr(0, 4), "1 0|") << room;
    EXPECT_NE(results[0].find("Datei-Fehler"), std::string::npos) << results[0];
    EXPECT_NE(results[0].find("SEMAPHOR.LOG"), std::string::npos) << results[0];
    EXPECT_EQ(fs::file_size(dir_ / kLockFileName), before) << room;
    for (const auto& entry : fs::directory_iterator(Dir())) {
      if (entry.path().filename().string().rfind("result.", 0) == 0) fs::remove(entry.path());
    }
  }
}

}  // namespace
}  // namespace foundation
