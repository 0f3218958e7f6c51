#include "foundation/stationslots.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/stationsets.h"
#include "foundation/tests/waitclock.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/io/testsupport/tempdir.h"

namespace foundation {
namespace {

using plat::testkit::TempDir;
using testing::WaitClock;

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Another running station: its own open of the log, holding slot s.
plat::File HoldSlot(const std::string& log, int s) {
  plat::File f;
  EXPECT_TRUE(f.open(log, plat::OpenMode::ReadWrite));
  EXPECT_TRUE(plat::TryLockRegion(f, s - 1, 1, plat::LockKind::Exclusive));
  return f;
}

class StationSlotsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetStationState(); }
  void TearDown() override { ResetStationState(); }

  int Take(int slotCount = kStationSlots) { return TakeStationSlot(log_, slotCount, station_, holder_); }

  TempDir dir_;
  WaitClock clock_;
  plat::ScopedClock useClock_{clock_};
  std::string log_ = dir_ / kStationLogName;
  uint16_t station_ = 0;
  plat::File holder_;
};

TEST_F(StationSlotsTest, MissingLogIsCreatedAndTheFirstStationGetsOne) {
  ASSERT_EQ(Take(), 0);
  EXPECT_EQ(station_, 1);
  const auto bytes = ReadBytes(log_);
  ASSERT_EQ(bytes.size(), 250u);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 249);
  EXPECT_TRUE(holder_.isOpen());
}

TEST_F(StationSlotsTest, ShortLogIsExtendedKeepingItsBytes) {
  std::vector<uint8_t> bytes(100, 0);
  bytes[0] = bytes[1] = 1;
  WriteBytes(log_, bytes);
  plat::File one = HoldSlot(log_, 1), two = HoldSlot(log_, 2);
  ASSERT_EQ(Take(), 0);
  EXPECT_EQ(station_, 3);
  const auto after = ReadBytes(log_);
  ASSERT_EQ(after.size(), 250u);
  EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.begin() + 4), (std::vector<uint8_t>{1, 1, 1, 0}));
}

TEST_F(StationSlotsTest, FreedSlotIsTakenAgain) {
  plat::File one, two;
  uint16_t s1 = 0, s2 = 0;
  ASSERT_EQ(TakeStationSlot(log_, kStationSlots, s1, one), 0);
  ASSERT_EQ(TakeStationSlot(log_, kStationSlots, s2, two), 0);
  ASSERT_EQ(Take(), 0);
  EXPECT_EQ(std::vector<int>({s1, s2, station_}), std::vector<int>({1, 2, 3}));

  ASSERT_TRUE(two.close());
  ASSERT_EQ(FreeStationSlot(log_, kStationSlots, 2), 0);
  EXPECT_EQ(ReadBytes(log_)[1], 0);
  plat::File next;
  uint16_t s = 0;
  ASSERT_EQ(TakeStationSlot(log_, kStationSlots, s, next), 0);
  EXPECT_EQ(s, 2);
}

TEST_F(StationSlotsTest, TakenSlotWithoutRunningHolderIsReused) {
  std::vector<uint8_t> bytes(250, 0);
  bytes[0] = bytes[1] = bytes[2] = 1;  // 1 and 3 ended without freeing
  WriteBytes(log_, bytes);
  plat::File two = HoldSlot(log_, 2);
  ASSERT_EQ(Take(), 0);
  EXPECT_EQ(station_, 1);
  plat::File next;
  uint16_t s = 0;
  ASSERT_EQ(TakeStationSlot(log_, kStationSlots, s, next), 0);
  EXPECT_EQ(s, 3);
}

// A slot marked taken that no running station holds tells of a station
// that ended without freeing it (killed, or a power cut): the station taking
// its number tells the engine so while a set the dead station named in the
// register waits for its check. A dead station that named none (it changed
// nothing kill-safe) has its mark cleared; slots free or held by running
// stations tell nothing.
TEST_F(StationSlotsTest, ASlotLeftTakenTellsOfAnUncleanEndWhileASetItNamedWaits) {
  struct Case {
    const char* what;
    bool leftTaken;
    bool namedASet;
  } cases[] = {{"a station ended without freeing its slot, a set it named waiting", true, true},
               {"a station ended without freeing its slot, naming no set", true, false},
               {"every slot free or held", false, false}};
  for (const Case& c : cases) {
    ResetStationState();
    std::filesystem::remove(dir_ / kStationSetsName);
    std::vector<uint8_t> bytes(250, 0);
    bytes[1] = 1;  // held by station 2, running
    WriteBytes(log_, bytes);
    plat::File two = HoldSlot(log_, 2);
    if (c.leftTaken) {
      const pid_t child = plat::testkit::ForkChild([&] {
        ResetStationState();
        TakeStationNumber(log_);
        if (!IsamOK() || (c.namedASet && !EnterOpenSet(dir_ / "art.DAT"))) return 1;
        ::raise(SIGKILL);
        return 2;
      });
      ASSERT_EQ(plat::testkit::WaitChild(child), 128 + SIGKILL) << c.what;
    }
    isamSettings().checkAfterUncleanEnd = !c.namedASet;
    TakeStationNumber(log_);
    ASSERT_TRUE(IsamOK()) << c.what;
    EXPECT_EQ(isamSettings().checkAfterUncleanEnd, c.namedASet) << c.what;
  }
  ResetStationState();
  isamSettings() = IsamEngineSettings{};
}

TEST_F(StationSlotsTest, FreeByteHeldByARunningProgramIsSkipped) {
  WriteBytes(log_, std::vector<uint8_t>(250, 0));
  plat::File one = HoldSlot(log_, 1);
  ASSERT_EQ(Take(), 0);
  EXPECT_EQ(station_, 2);
}

TEST_F(StationSlotsTest, EveryRunningSlotTakenGives10303) {
  plat::File a, b;
  uint16_t s = 0;
  ASSERT_EQ(TakeStationSlot(log_, 2, s, a), 0);
  ASSERT_EQ(TakeStationSlot(log_, 2, s, b), 0);
  EXPECT_EQ(Take(2), kNoFreeStationSlot);
  EXPECT_EQ(station_, 0);
  EXPECT_FALSE(holder_.isOpen());
}

TEST_F(StationSlotsTest, HeldLogIsRetriedForTwoSecondsThen10305) {
  WriteBytes(log_, std::vector<uint8_t>(250, 0));
  plat::File other;
  ASSERT_TRUE(other.open(log_, plat::OpenMode::ReadWrite));
  ASSERT_TRUE(plat::TryLockRegion(other, kStationLogSentinel, 1, plat::LockKind::Exclusive));
  EXPECT_EQ(Take(), kStationLogNotOpened);
  EXPECT_EQ(clock_.slept(), 2000);
  EXPECT_EQ(ReadBytes(log_), std::vector<uint8_t>(250, 0));
}

TEST_F(StationSlotsTest, LogReleasedDuringTheWaitIsTaken) {
  plat::File other;
  ASSERT_TRUE(other.createOrOpenExisting(log_));
  ASSERT_TRUE(plat::TryLockRegion(other, kStationLogSentinel, 1, plat::LockKind::Exclusive));
  clock_.onSleep = [&] {
    if (clock_.slept() == 50) {
      EXPECT_TRUE(plat::UnlockRegion(other, kStationLogSentinel, 1));
    }
  };
  ASSERT_EQ(Take(), 0);
  EXPECT_EQ(station_, 1);
  EXPECT_EQ(clock_.slept(), 50);
}

TEST_F(StationSlotsTest, RunningStationsDoNotBlockTheExclusiveOpen) {
  plat::File a;
  uint16_t s = 0;
  ASSERT_EQ(TakeStationSlot(log_, kStationSlots, s, a), 0);
  ASSERT_EQ(Take(), 0);
  EXPECT_EQ(clock_.slept(), 0);
  EXPECT_EQ(station_, 2);
}

TEST_F(StationSlotsTest, LogThatCannotBeOpenedGives10305AtOnce) {
  log_ = dir_ / "missing-directory/usernr.log";
  EXPECT_EQ(Take(), kStationLogNotOpened);
  EXPECT_EQ(clock_.slept(), 0);
  EXPECT_EQ(FreeStationSlot(dir_ / "usernr.none", kStationSlots, 1), kStationLogNotOpened);
}

TEST_F(StationSlotsTest, FreeingClearsOnlyItsOwnByte) {
  WriteBytes(log_, std::vector<uint8_t>{1, 1, 1});
  ASSERT_EQ(FreeStationSlot(log_, 3, 2), 0);
  EXPECT_EQ(ReadBytes(log_), (std::vector<uint8_t>{1, 0, 1}));
}

TEST_F(StationSlotsTest, LivenessFollowsTheHolder) {
  ASSERT_EQ(Take(), 0);
  plat::File observer;
  ASSERT_TRUE(observer.open(log_, plat::OpenMode::Read));
  EXPECT_TRUE(StationIsLive(observer, station_));
  EXPECT_FALSE(StationIsLive(observer, station_ + 1));
  EXPECT_FALSE(StationIsLive(observer, 0));
  ASSERT_TRUE(holder_.close());
  EXPECT_FALSE(StationIsLive(observer, station_));
}

}  // namespace
}  // namespace foundation
