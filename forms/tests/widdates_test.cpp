/*
 * Checks date and time arithmetic on plain numbers: a date is a count of days from 1 January 1600,
 * a time a count of seconds from midnight. Dates outside 1600 to 3999 give BadDate, which further
 * arithmetic passes on, whereas times of day wrap around midnight.
 */
#include "forms/widdates.h"

#include <gtest/gtest.h>

namespace forms {
namespace {

// 1600 is a leap year, so 29 February is day 31 + 28 = 59. Up to 1900 there are 300 * 365 = 109500
// days plus 73 leap days, as 1700 and 1800 have none.
TEST(WidDates, DayNumbersOfKnownDates) {
  struct Case {
    int d, m, y;
    WidDate n;
  } cases[] = {
      {1, 1, 1600, 0},
      {29, 2, 1600, 59},
      {1, 3, 1600, 60},
      {1, 1, 1900, 109573},
      {2, 1, 1900, 109574},
      {31, 12, 3999, kMaxWidDate},
      {5, 6, 2079, 109573 + 65534},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DMYToDate(c.d, c.m, c.y, 1970), c.n) << c.d << "." << c.m << "." << c.y;
    int d, m, y;
    DateToDMY(c.n, d, m, y);
    EXPECT_EQ(d, c.d);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(y, c.y);
  }
}

TEST(WidDates, RoundTripOverWholeRange) {
  for (WidDate n = 0; n <= kMaxWidDate; n += 37) {
    int d, m, y;
    DateToDMY(n, d, m, y);
    ASSERT_EQ(DMYToDate(d, m, y, 0), n);
  }
}

TEST(WidDates, ValidityAndLeapYears) {
  EXPECT_TRUE(ValidDate(31, 12, 3999, 0));
  EXPECT_FALSE(ValidDate(1, 1, 4000, 0));
  EXPECT_FALSE(ValidDate(31, 12, 1599, 0));
  EXPECT_FALSE(ValidDate(29, 2, 1900, 0));
  EXPECT_TRUE(ValidDate(29, 2, 2000, 0));
  EXPECT_FALSE(ValidDate(0, 1, 2000, 0));
  EXPECT_FALSE(ValidDate(1, 13, 2000, 0));
  EXPECT_EQ(DMYToDate(30, 2, 2000, 0), BadDate);
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(4000));
  EXPECT_EQ(DaysInMonth(2, 1500, 0), 0);
  EXPECT_EQ(DaysInMonth(13, 2000, 0), 0);
}

TEST(WidDates, Epoch) {
  // An epoch of 1970 opens the window 1970 to 2069: 69 would be 1969, before the window, and moves
  // on a century.
  EXPECT_EQ(ResolveEpoch(69, 1970), 2069);
  EXPECT_EQ(ResolveEpoch(70, 1970), 1970);
  EXPECT_EQ(ResolveEpoch(0, 1970), 2000);
  EXPECT_EQ(ResolveEpoch(150, 1970), 150);
  EXPECT_EQ(DMYToDate(1, 1, 0, 1970), DMYToDate(1, 1, 2000, 0));
}

TEST(WidDates, MonthArithmeticCutsToMonthEnd) {
  WidDate jan31 = DMYToDate(31, 1, 2000, 0);
  EXPECT_EQ(IncDateMonthsYears(jan31, 1, 0), DMYToDate(29, 2, 2000, 0));
  EXPECT_EQ(IncDateMonthsYears(DMYToDate(31, 1, 2001, 0), 1, 0), DMYToDate(28, 2, 2001, 0));
  EXPECT_EQ(IncDateMonthsYears(jan31, -1, 0), DMYToDate(31, 12, 1999, 0));
  // 13 months and a year are 25 months, which lead to February 2002; the day is then cut from 31
  // to 28.
  EXPECT_EQ(IncDateMonthsYears(jan31, 13, 1), DMYToDate(28, 2, 2002, 0));
  EXPECT_EQ(IncDateMonthsYears(DMYToDate(15, 3, 2000, 0), -15, 0), DMYToDate(15, 12, 1998, 0));
  EXPECT_EQ(IncDateMonthsYears(DMYToDate(1, 12, 3999, 0), 1, 0), BadDate);
  EXPECT_EQ(IncDateMonthsYears(BadDate, 1, 0), BadDate);
}

TEST(WidDates, DayOfWeek) {
  EXPECT_EQ(DayOfWeek(0), 6);  // 1600-01-01 was a Saturday
  EXPECT_EQ(DayOfWeekDMY(12, 12, 2026, 0), 6);
  EXPECT_EQ(DayOfWeekDMY(1, 1, 2024, 0), 1);
  // 0 is Sunday and 6 Saturday, so 7 can't be mistaken for a weekday.
  EXPECT_EQ(DayOfWeek(BadDate), 7);
}

TEST(WidDates, TimeArithmetic) {
  EXPECT_EQ(HMSToTime(25, 0, 0), 3600);
  EXPECT_EQ(HMSToTime(23, 59, 59), 86399);
  EXPECT_TRUE(ValidTime(23, 59, 59));
  EXPECT_FALSE(ValidTime(24, 0, 0));
  EXPECT_FALSE(ValidTime(0, 60, 0));
  EXPECT_EQ(IncTimeOfDay(HMSToTime(23, 30, 0), 1, 0, 0), HMSToTime(0, 30, 0));
  EXPECT_EQ(DecTimeOfDay(HMSToTime(0, 30, 0), 1, 0, 0), HMSToTime(23, 30, 0));
  // 36000 - 90000 is -54000 seconds; a day of 86400 added gives 32400, which is 9:00.
  EXPECT_EQ(DecTimeOfDay(HMSToTime(10, 0, 0), 25, 0, 0), HMSToTime(9, 0, 0));
  uint8_t h, m, s;
  TimeToHMS(HMSToTime(13, 4, 5), h, m, s);
  EXPECT_EQ(h, 13);
  EXPECT_EQ(m, 4);
  EXPECT_EQ(s, 5);
  // The outputs still hold 13, 4 and 5 here, so the zero sum shows that BadTime overwrites them.
  TimeToHMS(BadTime, h, m, s);
  EXPECT_EQ(h + m + s, 0);
}

}  // namespace
}  // namespace forms
