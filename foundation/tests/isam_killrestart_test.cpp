// Eight stations, real processes on one set, each killed and started again
// at random while the others go on changing the set: the set stays whole
// (every key reaches every live record once, no index page twice), every
// acknowledged change is in and no station ever meets a damaged set. The
// long version of this run is bench/isam_killrun.

#include <gtest/gtest.h>

#include "foundation/tests/isamkillrun.h"

namespace foundation {
namespace {

TEST(IsamKillRestart, EightStationsKilledAndRestartedAtRandomLeaveTheSetWhole) {
  isamtest::KillRunOptions options;
  options.kills = 40;
  options.stations = 8;
  options.minGapMs = 20;
  options.maxGapMs = 250;
  options.seed = 7;
  options.quickLockTiming = true;
  options.freshCheckEvery = 5;  // fresh stations check the set under one read lock meanwhile
  options.walkers = 2;          // and two of the eight walk it all the time
  const isamtest::KillRunResult result = isamtest::RunKillRun(options);
  EXPECT_TRUE(result.clean()) << result.summary();
  EXPECT_EQ(result.kills, options.kills) << result.summary();
  EXPECT_GT(result.acknowledged, 0u) << result.summary();
  EXPECT_EQ(result.freshChecks, options.kills / options.freshCheckEvery) << result.summary();
}

}  // namespace
}  // namespace foundation
