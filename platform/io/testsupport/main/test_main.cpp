// Test main of the test binaries without the window system (the plain-POSIX
// part and the record engine): no application object and no Qt; around every
// test a manual clock, counted beeps and message boxes that fail the test
// unless a script answers them.
#include <gtest/gtest.h>

#include "platform/io/filetap.h"
#include "platform/io/testsupport/boxscript.h"

namespace {

class CoreListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { plat::testkit::CoreEnvironment::install(); }
  void OnTestEnd(const ::testing::TestInfo&) override { plat::testkit::CoreEnvironment::uninstall(); }
};

}  // namespace

int main(int argc, char** argv) {
  // Test files are thrown away: their syncs need not reach the disk. The
  // tests of durability see the syncs through the file tap.
  plat::SetDiskSyncs(false);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new CoreListener);
  return RUN_ALL_TESTS();
}
