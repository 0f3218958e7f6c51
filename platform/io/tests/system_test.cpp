/*
 * Checks the replaceable clock behind LocalNow, TickCount and SleepMs, and the names of user,
 * machine, client and program directory. A ManualClock counts only while a ScopedClock holds it.
 */
#include "platform/io/system.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace plat {
namespace {

TEST(ManualClock, AdvancesTimeAndTicksAcrossDayMonthAndYearEnds) {
  ManualClock clock({1999, 12, 31, 23, 59, 59, 500, 5}, 4000);
  ScopedClock use(clock);
  // 23:59:59.500 plus 600 ms is 00:00:00.100 on the next day, and the ticks go from 4000 to 4600.
  SleepMs(600);
  const LocalTime t = LocalNow();
  EXPECT_EQ(t.year, 2000);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.millisecond, 100);
  EXPECT_EQ(t.dayOfWeek, 6);  // a Saturday
  EXPECT_EQ(TickCount(), 4600u);

  // 31 days lead from 1 January to 1 February and 28 more to the 29th. The product, 5097600000 ms,
  // does not fit in 32 bits.
  clock.advance(int64_t{59} * 86400000);  // to the leap day
  EXPECT_EQ(LocalNow().month, 2);
  EXPECT_EQ(LocalNow().day, 29);
}

TEST(ManualClock, ScopedClockRestoresTheSystemClock) {
  {
    ManualClock clock({1989, 12, 31, 12, 0, 0, 0, 0});
    ScopedClock use(clock);
    EXPECT_EQ(LocalNow().year, 1989);
  }
  EXPECT_GE(LocalNow().year, 2024);
  const uint32_t t0 = TickCount();
  SleepMs(5);
  // The unsigned difference stays right when the tick count wraps.
  EXPECT_GE(TickCount() - t0, 4u);
}

TEST(SystemNames, UserComputerAndClient) {
  EXPECT_FALSE(UserName().empty());
  EXPECT_FALSE(ComputerName().empty());
  setenv("CLIENTNAME", "KASSE-2", 1);
  EXPECT_EQ(ClientName(), "KASSE-2");
  unsetenv("CLIENTNAME");
  EXPECT_EQ(ClientName(), "");
}

TEST(SystemNames, ProgramDirectoryEndsWithASlashAndCanBeSet) {
  const std::string real = ProgramDirectory();
  ASSERT_FALSE(real.empty());
  EXPECT_EQ(real.back(), '/');
  SetProgramDirectory("/opt/kelvo");
  EXPECT_EQ(ProgramDirectory(), "/opt/kelvo/");
  SetProgramDirectory("");
  EXPECT_EQ(ProgramDirectory(), real);
  EXPECT_GT(GetOsVersion().major, 0);
}

}  // namespace
}  // namespace plat
