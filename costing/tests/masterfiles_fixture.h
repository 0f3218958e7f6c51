/*
 * Builds an installation in a temporary directory and runs the record-file engine on it, with the
 * master-data globals reset at both ends. Start loads the paths, clears the state and then starts
 * the engine; Stop closes the files still open before it stops the engine. Call Stop after each
 * successful Start, as the class has no destructor that would do it.
 */
#pragma once
// The master files of a fresh installation in a temporary directory,
// written and read through the master-data layers; the record-file engine
// runs from Start to Stop.

#include <gtest/gtest.h>

#include <string>

#include "foundation/installation.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/startconfig.h"
#include "masterdata/articlefile.h"
#include "masterdata/browserstate.h"
#include "masterdata/servicefile.h"
#include "platform/io/testsupport/tempdir.h"

namespace costing::testing {

class InstalledMasterFiles {
 public:
  ::testing::AssertionResult Start() {
    if (!install_.build()) return ::testing::AssertionFailure() << install_.error();
    foundation::LoadPathConfig();
    ResetImages();
    foundation::isamSettings() = foundation::IsamEngineSettings{};
    foundation::isamSettings().stationNumber = 1;
    if (foundation::isam::StartEngine(foundation::isam::kRegionLocks, 30) != 30)
      return ::testing::AssertionFailure() << "the record-file engine did not start";
    return ::testing::AssertionSuccess();
  }
  void Stop() {
    for (auto& file : foundation::masterDataGlobals().files)
      if (file.fileBlock) foundation::IsamCloseFile(file.fileBlock);
    foundation::isam::StopEngine();
    foundation::isamSettings() = foundation::IsamEngineSettings{};
    ResetImages();
    masterdata::ResetBrowserGlobals();
  }

 private:
  static void ResetImages() {
    foundation::ResetMasterDataGlobals();
    masterdata::ResetArticleState();
    masterdata::ResetServiceState();
  }
  // The order of these members matters: the two below take their path from root_, so it comes
  // first, and the change of directory is undone before the temporary directory goes.
  plat::testkit::TempDir root_;
  foundation::InstallationBuilder install_{root_.path()};
  plat::testkit::ScopedCurrentDirectory cwd_{root_.path()};
};

}  // namespace costing::testing
