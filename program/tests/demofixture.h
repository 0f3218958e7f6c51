#pragma once
// The demo installation as ./run.sh leaves it, written once for the suite,
// and each test in its directory with the settings qov reads at its start.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/isam.h"
#include "foundation/masterglobals.h"
#include "foundation/startconfig.h"
#include "foundation/tests/networkfixture.h"
#include "platform/io/system.h"
#include "platform/io/testsupport/tempdir.h"
#include "program/demoinstallation.h"

namespace documents::testing {

class DemoInstallationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new plat::testkit::TempDir;
    const std::string previous = plat::CurrentDirectory();
    written_ = WriteDemoInstallation(root_->path(), 0, error_);
    opened_ = foundation::IsamSetsOpened();
    EXPECT_TRUE(plat::SetCurrentDirectory(previous));
    foundation::testing::ResetNetworkStart();
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(written_) << error_;
    cwd_ = std::make_unique<plat::testkit::ScopedCurrentDirectory>(root_->path());
    // As qov starts.
    foundation::LoadPathConfig();
    foundation::LoadFlags();
    foundation::LoadUserFlags();
    foundation::InitMasterDataGlobals();
  }
  void TearDown() override {
    EndMasterDataAccess();
    foundation::testing::ResetNetworkStart();
    cwd_.reset();
  }

  static inline plat::testkit::TempDir* root_ = nullptr;
  static inline bool written_ = false;
  static inline std::string error_;
  // The data files of the sets the demo's writing opened.
  static inline std::vector<std::string> opened_;
  std::unique_ptr<plat::testkit::ScopedCurrentDirectory> cwd_;
};

}  // namespace documents::testing
