#pragma once
// A started file manager, the master-data directories in a temporary
// directory, and the master files' program-wide state as at program start.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "foundation/isamdurable.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/startconfig.h"
#include "foundation/stationslots.h"
#include "masterdata/addressfile.h"
#include "masterdata/articlefile.h"
#include "masterdata/browserstate.h"
#include "masterdata/contentsfile.h"
#include "masterdata/longtextfile.h"
#include "masterdata/masterseams.h"
#include "masterdata/masterstates.h"
#include "masterdata/serialfile.h"
#include "masterdata/servicefile.h"
#include "masterdata/storefile.h"
#include "masterdata/wordindex.h"
#include "masterdata/wordsearch.h"
#include "platform/io/testsupport/tempdir.h"

namespace masterdata::testing {

class MasterFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::ResetConfig();
    auto& config = foundation::config();
    for (auto& path : config.pathTable) path = dir_.path();
    ResetMasterFileStates();
    masterSeams() = MasterSeams{};
    foundation::isamSettings() = foundation::IsamEngineSettings{};
    foundation::isamSettings().stationNumber = 1;
    foundation::isamSettings().timing = {1, 12, 48};
    ASSERT_EQ(foundation::isam::StartEngine(foundation::isam::kRegionLocks, 30), 30);
  }
  void TearDown() override {
    foundation::isamDurable() = true;
    CloseAllMasterFiles();
    foundation::isam::StopEngine();
    foundation::isamSettings() = foundation::IsamEngineSettings{};
    foundation::ResetStationState();
    ResetMasterFileStates();
    masterSeams() = MasterSeams{};
    foundation::ResetConfig();
  }
  // Closes every master file: a later open opens it afresh.
  static void CloseMasterFiles() { CloseAllMasterFiles(); }
  // Opens the set as a kill-safe station that found an unclean end at its
  // start: the set is checked first. The engine status tells why it was
  // refused.
  static foundation::IsamFileBlock* OpenSetChecked(const foundation::ShortStr& name) {
    foundation::isam::StopEngine();
    foundation::isamSettings().checkAfterUncleanEnd = true;
    foundation::isamDurable() = false;
    EXPECT_EQ(foundation::isam::StartEngine(foundation::isam::kRegionLocks, 30), 30);
    return foundation::isam::OpenSet(name);
  }
  std::string Path(const std::string& name) const { return dir_ / name; }

  plat::testkit::TempDir dir_;
};

// Calls visit(ref, key) for every key of the key number, in order.
template <typename Visit>
void ForEachKey(foundation::IsamFileBlock* fb, int keyNr, Visit visit) {
  foundation::IsamRewindKey(fb, keyNr);
  for (;;) {
    foundation::IsamRef ref = 0;
    foundation::ShortStr key;
    foundation::IsamNextKey(fb, keyNr, ref, key);
    if (!foundation::IsamOK()) break;
    visit(ref, key);
  }
  foundation::isamStatus().reset();
}

// Lets at most `bytes` more bytes be written to any file of the process
// (beyond its largest file now) while it lives: the full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    const rlimit full{limit, saved_.rlim_max};
    active_ = ::setrlimit(RLIMIT_FSIZE, &full) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, SIG_DFL);
  }
  bool active() const { return active_; }

 private:
  rlimit saved_{};
  bool active_ = false;
};

}  // namespace masterdata::testing
