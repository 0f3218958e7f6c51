// Test main of every test binary: one offscreen application for the whole
// run, and the harness environment around every test, so UI tests never
// need a display and never wait for a human.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/application.h"
#include "platform/io/filetap.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/testsupport/harness.h"
#include "platform/io/testsupport/tempdir.h"

namespace {

class HarnessListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { plat::TestEnvironment::install(); }
  void OnTestEnd(const ::testing::TestInfo&) override { plat::TestEnvironment::uninstall(); }
};

}  // namespace

int main(int argc, char** argv) {
  // A child process of a test that needs a real display (the clipboard
  // between two programs) is told so; everything else runs offscreen.
  const char* platform = std::getenv("TRELMOSKAR_TEST_QPA");
  setenv("QT_QPA_PLATFORM", platform && *platform ? platform : "offscreen", 1);
  // What a test saves lands in this run's own desktop data (the list of
  // recent documents), never in the user's. Printing talks only to a
  // scheduler of this run's own (a test may start one there), never to the
  // machine's. A spawned child keeps the run's: it ends without unwinding,
  // and a directory of its own would stay behind.
  std::optional<plat::testkit::TempDir> dataHome;
  if (!plat::testkit::IsSpawnedChild()) {
    dataHome.emplace();
    setenv("XDG_DATA_HOME", dataHome->path().c_str(), 1);
    setenv("CUPS_SERVER", (dataHome->path() + "cups.sock").c_str(), 1);
  }
  // Test files are thrown away: their syncs need not reach the disk. The
  // tests of durability see the syncs through the file tap.
  plat::SetDiskSyncs(false);
  plat::ApplicationHost app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new HarnessListener);
  return RUN_ALL_TESTS();
}
