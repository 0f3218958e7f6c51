// The conflict dialog on real record locks: another live station holds the
// key, TNETZ retries every 500 ms of the manual clock until the key is free.
#include "forms/netz.h"

#include <gtest/gtest.h>

#include "foundation/network.h"
#include "foundation/stationslots.h"
#include "foundation/tests/lockfiles.h"
#include "platform/testsupport/harness.h"
#include "platform/io/testsupport/tempdir.h"

namespace forms {
namespace {

using foundation::networkState;
using foundation::testing::Lock;
using foundation::testing::ReadLockFile;
using foundation::testing::WriteLockFile;

class NetzTest : public ::testing::Test {
 protected:
  // Both global states are reset first, so that nothing from an earlier test remains when this
  // station takes its slot. The lock file is opened only after it has been written with the other
  // station's record.
  void SetUp() override {
    foundation::ResetStationState();
    foundation::ResetNetworkState();
    auto& station = foundation::stationState();
    station.slotFileName = dir_ / foundation::kStationLogName;
    ASSERT_EQ(foundation::TakeStationSlot(dir_ / foundation::kStationLogName, foundation::kStationSlots,
                                          station.ownStation, station.slotFile),
              0);
    station.taken = true;
    // Station 9 runs and holds "ART-4711".
    ASSERT_TRUE(other_.open(dir_ / foundation::kStationLogName, plat::OpenMode::ReadWrite));
    // A live station is one whose byte in the slot file is locked, at its number less one: station
    // 9 locks the byte at offset 8. The lock lasts while other_ stays open.
    ASSERT_TRUE(plat::TryLockRegion(other_, 8, 1, plat::LockKind::Exclusive));
    WriteLockFile(lockPath_, {Lock("", 0), Lock("ART-4711", 9)});
    ASSERT_TRUE(foundation::OpenLockFile(lockPath_));
    networkState().networkMode = true;
    InstallLockConflictDialog();
  }
  void TearDown() override {
    foundation::ResetNetworkState();
    foundation::ResetStationState();
  }
  // Empties the record only; station 9 keeps its slot byte and still counts as running.
  void FreeTheOthersLock() { WriteLockFile(lockPath_, {Lock("", 0), Lock("", 0)}); }

  // Declared first because lockPath_ is built from it, and destroyed last, after other_ has closed
  // its file in the directory.
  plat::testkit::TempDir dir_;
  std::string lockPath_ = dir_ / foundation::kLockFileName;
  plat::File other_;
};

TEST_F(NetzTest, RetriesUntilTheOtherStationReleasesTheKey) {
  plat::ModalScript script;
  // The handler runs inside LockRecordByKey while the dialog is modal, so it must be registered
  // before that call. Advancing the clock by hand triggers the retries without real waiting.
  script.onForm("TNETZ", [&](plat::Form& f) {
    EXPECT_EQ(f.caption(), "Netzwerk-Konflikt");
    plat::TestEnvironment::clock().advance(500);
    EXPECT_TRUE(f.inModalRun());  // still held
    FreeTheOthersLock();
    plat::TestEnvironment::clock().advance(500);  // obtained: the dialog closes itself
  });
  foundation::LockRecordByKey("ART-4711");
  EXPECT_EQ(networkState().lockStatus, 0);
  const auto records = ReadLockFile(lockPath_);
  ASSERT_GE(records.size(), 2u);
  bool ownLock = false;
  // Either record may hold the key now, so the search goes by key and station, not by position.
  for (const auto& r : records)
    ownLock |= r.key == "ART-4711" && r.station == foundation::stationState().ownStation;
  EXPECT_TRUE(ownLock);
}

TEST_F(NetzTest, TheUserCanGiveUp) {
  plat::ModalScript script;
  // The clock is not advanced, so the button alone ends the dialog; status 1 then tells the caller
  // that the lock was not obtained.
  script.onForm("TNETZ", [](plat::Form& f) { plat::ui::clickTag(f, 1); });
  foundation::LockRecordByKey("ART-4711");
  EXPECT_EQ(networkState().lockStatus, 1);
}

}  // namespace
}  // namespace forms
