#pragma once
// Network mode for the mask tests: this process holds a station slot, and a
// live station 9 holds the record locks the test names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/netz.h"
#include "foundation/isam.h"
#include "foundation/network.h"
#include "foundation/startconfig.h"
#include "foundation/stationslots.h"
#include "foundation/tests/lockfiles.h"
#include "platform/io/file.h"
#include "platform/io/testsupport/tempdir.h"

namespace masterdata::testing {

// This process as a station of the network in the directory: a station
// number of its own from the station log, the file manager's `isamStation`.
inline void JoinNetwork(const std::string& dir, int isamStation) {
  for (auto& path : foundation::config().pathTable) path = dir;
  foundation::ResetStationState();
  foundation::ResetNetworkState();
  auto& station = foundation::stationState();
  station.slotFileName = dir + foundation::kStationLogName;
  EXPECT_EQ(foundation::TakeStationSlot(station.slotFileName, foundation::kStationSlots, station.ownStation,
                                        station.slotFile),
            0);
  // As a station that took its number: its register of sets lies beside the log.
  station.taken = true;
  EXPECT_TRUE(foundation::OpenLockFile(dir + foundation::kLockFileName));
  foundation::networkState().networkMode = true;
  foundation::isamSettings().stationNumber = static_cast<uint16_t>(isamStation);
}

class MaskNetwork {
 public:
  explicit MaskNetwork(const std::vector<std::string>& keysOfStation9) {
    foundation::ResetStationState();
    foundation::ResetNetworkState();
    auto& station = foundation::stationState();
    station.slotFileName = dir_ / foundation::kStationLogName;
    EXPECT_EQ(foundation::TakeStationSlot(station.slotFileName, foundation::kStationSlots, station.ownStation,
                                          station.slotFile),
              0);
    station.taken = true;
    EXPECT_TRUE(other_.open(dir_ / foundation::kStationLogName, plat::OpenMode::ReadWrite));
    EXPECT_TRUE(plat::TryLockRegion(other_, 8, 1, plat::LockKind::Exclusive));
    std::vector<foundation::SemaphoreRecord> records{foundation::testing::Lock("", 0)};
    for (const auto& key : keysOfStation9) records.push_back(foundation::testing::Lock(key, 9));
    foundation::testing::WriteLockFile(LockPath(), records);
    EXPECT_TRUE(foundation::OpenLockFile(LockPath()));
    foundation::networkState().networkMode = true;
    forms::InstallLockConflictDialog();
  }
  ~MaskNetwork() {
    foundation::ResetNetworkState();
    foundation::ResetStationState();
  }
  std::string LockPath() const { return dir_ / foundation::kLockFileName; }
  // Whether this station holds a lock of the key.
  bool OwnLock(const std::string& key) const {
    for (const auto& r : foundation::testing::ReadLockFile(LockPath()))
      if (r.key == key && r.station == foundation::stationState().ownStation) return true;
    return false;
  }

 private:
  plat::testkit::TempDir dir_;
  plat::File other_;
};

}  // namespace masterdata::testing
