// The master files of the demo installation, as ./run.sh leaves them: their
// data and index headers damaged bit by bit and their data files cut short,
// each opened as qov opens it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/isam.h"
#include "foundation/masterglobals.h"
#include "foundation/startconfig.h"
#include "foundation/tests/networkfixture.h"
#include "masterdata/tests/headerdamage.h"
#include "platform/io/system.h"
#include "platform/io/testsupport/tempdir.h"
#include "program/demoinstallation.h"

namespace documents {
namespace {

class DemoDamageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new plat::testkit::TempDir;
    const std::string previous = plat::CurrentDirectory();
    written_ = WriteDemoInstallation(root_->path(), 0, error_);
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

  static plat::testkit::TempDir* root_;
  static bool written_;
  static std::string error_;
  std::unique_ptr<plat::testkit::ScopedCurrentDirectory> cwd_;
};

plat::testkit::TempDir* DemoDamageTest::root_ = nullptr;
bool DemoDamageTest::written_ = false;
std::string DemoDamageTest::error_;

TEST_F(DemoDamageTest, EveryRecordIsListedOrTheRepairBringsBackEveryWholeOne) {
  ASSERT_TRUE(foundation::isamSettings().euroNames);
  for (const masterdata::testing::MasterKind& kind : masterdata::testing::Kinds()) {
    if (kind.list) continue;  // listed by the test's own customers
    SCOPED_TRACE(kind.what);
    masterdata::testing::headerdamage::ExpectListedOrRepaired(kind);
  }
}

}  // namespace
}  // namespace documents
