// A child process that a test keeps for its whole length lives as long as
// the test binary may run, never a fixed minute less: on a slow, loaded
// machine a station that works through a long test must not end by its own
// alarm while the test still needs it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/io/testsupport/childprocess.h"
#include "platform/testsupport/ddepartner.h"

namespace plat::testkit {
namespace {

// In the child: 0 when its alarm is due in `minutes` (rounded up), else
// the minutes it is due in (1 when none is set).
int AlarmDueIn(int minutes) {
  const unsigned seconds = ::alarm(0);
  const int due = static_cast<int>((seconds + 59) / 60);
  return due == minutes ? 0 : seconds == 0 ? 1 : due;
}

const ChildRoleRegistration kAlarmRole("alarm-due-in", [](const std::vector<std::string>& args) {
  return AlarmDueIn(std::stoi(args.at(0)));
});

TEST(ChildLifeLimit, AChildLivesAsLongAsTheTestBinaryMayRun) {
  struct Case {
    const char* limit;  // the test run's time limit in seconds; nullptr: none given
    int minutes;
  };
  const Case cases[] = {
      {"7200", 120},  // a sanitizer run's two hours
      {"900", 15},    // the ordinary run's limit
      {nullptr, 15},  // a binary started by hand: the build's default
      {"soon", 15},   // not a number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit ? c.limit : "(none)");
    ScopedEnvironment limit("TRELMOSKAR_TEST_TIMEOUT", c.limit);
    EXPECT_EQ(WaitChild(SpawnChild("alarm-due-in", {std::to_string(c.minutes)})), 0) << "spawned";
    EXPECT_EQ(WaitChild(ForkChild([&] { return AlarmDueIn(c.minutes); })), 0) << "forked";
  }
}

}  // namespace
}  // namespace plat::testkit
