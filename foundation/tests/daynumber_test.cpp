/*
 * Checks the conversions between calendar dates, day numbers and masked texts, partly against the
 * calendar of std::chrono and partly against fixed values. Day numbers run from 0 for 1 January
 * 1900 to 65378 for 31 December 2078, and kNoDate stands for whatever is no date in that range.
 * The date settings are shared by the whole process, so tests that change them either use the
 * DateTest fixture or save and restore them themselves.
 */
#include "foundation/daynumber.h"

#include <gtest/gtest.h>

#include <chrono>

namespace foundation {
namespace {

using namespace std::chrono;

// Days since 1900-01-01 by the proleptic Gregorian calendar of the standard library.
long ReferenceDayNumber(int y, int m, int d) {
  // Both dates become day counts, so their difference needs no leap year handling here: 1 March
  // 1900 gives 31 + 28 = 59.
  return (sys_days{year{y} / m / d} - sys_days{year{1900} / January / 1}).count();
}

// Fixes the process-wide date settings for a test and restores them after.
class DateTest : public ::testing::Test {
 protected:
  // Masks without a month or year take them from these settings, so July 2001 is what the expected
  // values below build on.
  void SetUp() override {
    // The whole structure is saved, so a pivot or separator changed inside a test is undone as
    // well.
    saved_ = dateSettings();
    dateSettings().currentYear = 2001;
    dateSettings().currentMonth = 7;
  }
  void TearDown() override { dateSettings() = saved_; }

 private:
  DateSettings saved_;
};

// Walks through all 65379 day numbers in both directions. The assertions stop at the first
// mismatch, which keeps one error from producing thousands of messages.
TEST(DayNumber, EveryDayOfTheRangeRoundTripsAndMatchesTheCalendar) {
  const sys_days first = sys_days{year{1900} / January / 1};
  for (long n = 0; n <= 65378; ++n) {
    const year_month_day expected{first + days{n}};
    int d = 0, m = 0, y = 0;
    DayNumberToDMY(static_cast<DayNumber>(n), d, m, y);
    ASSERT_EQ(y, static_cast<int>(expected.year())) << n;
    ASSERT_EQ(m, static_cast<int>(static_cast<unsigned>(expected.month()))) << n;
    ASSERT_EQ(d, static_cast<int>(static_cast<unsigned>(expected.day()))) << n;
    ASSERT_TRUE(IsValidDate(d, m, y)) << n;
    ASSERT_EQ(DMYToDayNumber(d, m, y), n);
  }
}

// The loops go past the limits on purpose: month 0 and 13, day 0 and 32, and years on both sides
// of 1900 to 2078.
TEST(DayNumber, ValidityFollowsTheCalendarWithinTheRange) {
  for (int y = 1899; y <= 2080; ++y) {
    for (int m = 0; m <= 13; ++m) {
      for (int d = 0; d <= 32; ++d) {
        // ok() only tests the stored fields, so impossible combinations such as 31 April can be
        // built here without harm.
        const bool inCalendar =
            year_month_day{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}}.ok();
        const bool valid = inCalendar && y >= 1900 && y <= 2078;
        ASSERT_EQ(IsValidDate(d, m, y), valid) << d << "." << m << "." << y;
        // The reference is computed for valid dates only; all others must give kNoDate rather than
        // a number rolled over into the next month.
        ASSERT_EQ(DMYToDayNumber(d, m, y), valid ? ReferenceDayNumber(y, m, d) : kNoDate)
            << d << "." << m << "." << y;
      }
    }
  }
}

// The values can be checked by hand: 1990 starts after 90 * 365 days plus 22 leap days, which is
// 32872. 1900 is no leap year, so 28 February is 58 and 1 March follows directly as 59.
TEST(DayNumber, Anchors) {
  EXPECT_EQ(DMYToDayNumber(1, 1, 1900), 0);
  EXPECT_EQ(DMYToDayNumber(1, 3, 1900), 59);
  EXPECT_EQ(DMYToDayNumber(1, 1, 1990), 32872);
  EXPECT_EQ(DMYToDayNumber(1, 1, 2000), 36524);
  EXPECT_EQ(DMYToDayNumber(29, 2, 2000), 36583);
  EXPECT_EQ(DMYToDayNumber(31, 12, 2078), 65378);
  EXPECT_EQ(DMYToDayNumber(29, 2, 1900), kNoDate);
  EXPECT_EQ(DMYToDayNumber(1, 1, 2079), kNoDate);
  EXPECT_EQ(DMYToDayNumber(31, 12, 1899), kNoDate);

  // Starting from -1 shows that the zeros expected for kNoDate are really written by the call.
  int d = -1, m = -1, y = -1;
  DayNumberToDMY(58, d, m, y);
  EXPECT_EQ(std::tie(d, m, y), std::make_tuple(28, 2, 1900));
  DayNumberToDMY(59, d, m, y);
  EXPECT_EQ(std::tie(d, m, y), std::make_tuple(1, 3, 1900));
  DayNumberToDMY(kNoDate, d, m, y);
  EXPECT_EQ(std::tie(d, m, y), std::make_tuple(0, 0, 0));
}

TEST(DayNumber, LeapYearsAndMonthLengths) {
  for (int y : {1904, 1996, 2000, 2004, 2400}) EXPECT_TRUE(CheckLeapYear(y)) << y;
  // 1900 and 2100 fall under the century rule. Multiples of 4000 are expected as ordinary years
  // too, although they are divisible by 400 like 2000 and 2400.
  for (int y : {1900, 1901, 2100, 4000, 8000}) EXPECT_FALSE(CheckLeapYear(y)) << y;

  // A month outside 1 to 12 has length 0, not an error.
  EXPECT_EQ(GetMonthLength(0, 2000), 0);
  EXPECT_EQ(GetMonthLength(-1, 2000), 0);
  EXPECT_EQ(GetMonthLength(13, 2000), 0);
  EXPECT_EQ(GetMonthLength(1, 2001), 31);
  EXPECT_EQ(GetMonthLength(4, 2001), 30);
  EXPECT_EQ(GetMonthLength(2, 2001), 28);
  EXPECT_EQ(GetMonthLength(2, 1900), 28);
  EXPECT_EQ(GetMonthLength(2, 0), 29);   // 2000
  EXPECT_EQ(GetMonthLength(2, 96), 29);  // 1996
  EXPECT_EQ(GetMonthLength(2, 70), 28);  // 1970
}

// A two-digit year lands in the hundred years that begin with the pivot. The first checks expect
// 70 as 1970 and 69 as 2069; with the pivot at 1980, 75 becomes 2075 and 80 stays 1980.
TEST_F(DateTest, TwoDigitYearsAreCompletedAroundThePivot) {
  EXPECT_EQ(DMYToDayNumber(1, 1, 69), DMYToDayNumber(1, 1, 2069));
  EXPECT_EQ(DMYToDayNumber(1, 1, 70), DMYToDayNumber(1, 1, 1970));
  EXPECT_EQ(DMYToDayNumber(1, 1, 0), DMYToDayNumber(1, 1, 2000));
  EXPECT_EQ(DMYToDayNumber(31, 12, 99), DMYToDayNumber(31, 12, 1999));
  EXPECT_TRUE(IsValidDate(29, 2, 0));
  EXPECT_EQ(DMYToMaskStr("dd.mm.yyyy", 5, 6, 69), "05.06.2069");

  dateSettings().yearPivot = 1980;
  EXPECT_EQ(DMYToDayNumber(1, 1, 75), DMYToDayNumber(1, 1, 2075));
  EXPECT_EQ(DMYToDayNumber(1, 1, 80), DMYToDayNumber(1, 1, 1980));
}

// The mask says at which positions day, month and year stand; blanks in place of leading zeros are
// accepted under upper and lower case letters alike.
TEST_F(DateTest, ReadsTextsUnderMasks) {
  const struct {
    const char* mask;
    const char* text;
    DayNumber expected;
  } cases[] = {
      {"dd.mm.yy", "24.12.98", DMYToDayNumber(24, 12, 1998)},
      {"dd.mm.yyyy", "24.12.1998", DMYToDayNumber(24, 12, 1998)},
      {"dd.mm.yy", "01.01.05", DMYToDayNumber(1, 1, 2005)},
      {"DD.MM.YY", " 1. 2.98", DMYToDayNumber(1, 2, 1998)},
      {"dd.mm.yy", " 1. 2.98", DMYToDayNumber(1, 2, 1998)},
      {"yyyy-mm-dd", "2003-04-05", DMYToDayNumber(5, 4, 2003)},
      {"mm/dd/yy", "02/29/00", DMYToDayNumber(29, 2, 2000)},
      {"Tag: dd.mm.yy", "Tag: 24.12.98", DMYToDayNumber(24, 12, 1998)},
      // Fields missing from the mask take the current month and year, day 1.
      {"dd.mm", "24.12", DMYToDayNumber(24, 12, 2001)},
      {"mm.yy", "03.99", DMYToDayNumber(1, 3, 1999)},
      {"yyyy", "1999", DMYToDayNumber(1, 7, 1999)},
      // An empty text is the first of the current month.
      {"dd.mm.yy", "", DMYToDayNumber(1, 7, 2001)},
      // A typed date of another length than the mask is no date.
      {"dd.mm.yy", "1.1.98", kNoDate},
      {"dd.mm.yy", "24.12.1998", kNoDate},
      {"dd.mm.yyyy", "24.12.98", kNoDate},
      {"dd.mm.yy", "  .  .  ", kNoDate},
      {"dd.mm.yy", "ab.12.98", kNoDate},
      {"dd.mm.yy", "-1.12.98", kNoDate},
      {"dd.mm.yy", "31.02.98", kNoDate},
      {"dd.mm.yy", "29.02.99", kNoDate},
      {"dd.mm.yyyy", "01.01.2079", kNoDate},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MaskStrToDate(c.mask, c.text), c.expected) << c.mask << " <" << c.text << ">";
    int d = 0, m = 0, y = 0;
    // The return value must agree with MaskStrToDate: false exactly where that gives kNoDate.
    EXPECT_EQ(MaskStrToDMY(c.mask, c.text, d, m, y), c.expected != kNoDate)
        << c.mask << " <" << c.text << ">";
  }
  int d = 0, m = 0, y = 0;
  ASSERT_TRUE(MaskStrToDMY("dd.mm.yy", "24.12.98", d, m, y));
  EXPECT_EQ(std::tie(d, m, y), std::make_tuple(24, 12, 1998));
}

// The differing ends "xx" and "yy" lie at positions 21 and 22, so they can neither spoil the
// reading nor appear in the written text, which keeps its ten trailing blanks.
TEST_F(DateTest, MaskAndTextAreCutTo20Characters) {
  const std::string mask = "dd.mm.yyyy          xx";  // 22 characters
  const std::string text = "24.12.1998          yy";
  EXPECT_EQ(MaskStrToDate(mask, text), DMYToDayNumber(24, 12, 1998));
  EXPECT_EQ(DateToMaskStr(mask, DMYToDayNumber(24, 12, 1998)), "24.12.1998          ");
}

// Lower case letters fill with zeros and upper case ones with blanks. Other characters of the mask
// are copied, except that a slash gives way to the configured separator.
TEST_F(DateTest, WritesDatesUnderMasks) {
  const DayNumber feb1 = DMYToDayNumber(1, 2, 2003);
  EXPECT_EQ(DateToMaskStr("dd.mm.yy", feb1), "01.02.03");
  EXPECT_EQ(DateToMaskStr("dd.mm.yyyy", feb1), "01.02.2003");
  EXPECT_EQ(DateToMaskStr("DD.MM.YYYY", feb1), " 1. 2.2003");
  EXPECT_EQ(DateToMaskStr("Dd.mM.yy", feb1), " 1.02.03");  // case decides per place
  EXPECT_EQ(DateToMaskStr("yyyy-mm-dd", feb1), "2003-02-01");
  EXPECT_EQ(DateToMaskStr("Tag dd.mm.", feb1), "Tag 01.02.");
  // A field of one place keeps the last digit, so 24 December becomes 4 and 2.
  EXPECT_EQ(DateToMaskStr("d.m.yy", DMYToDayNumber(24, 12, 1998)), "4.2.98");  // last digits only
  EXPECT_EQ(DateToMaskStr("dd/mm/yyyy", feb1), "01/02/2003");
  // No date leaves the fields blank but keeps the separators, so the text still fits its mask.
  EXPECT_EQ(DateToMaskStr("dd.mm.yyyy", kNoDate), "  .  .    ");
  EXPECT_EQ(DateToMaskStr("dd/mm/yy", kNoDate), "  /  /  ");

  dateSettings().separator = '-';
  EXPECT_EQ(DateToMaskStr("dd/mm/yyyy", feb1), "01-02-2003");
  EXPECT_EQ(DMYToMaskStr("mm/yy", 1, 12, 98), "12-98");
}

TEST_F(DateTest, TextsRoundTripUnderTheUsualMasks) {
  // Steps of 37 days sample the range while hitting changing days and months.
  for (long n = 0; n <= 65378; n += 37) {
    const auto day = static_cast<DayNumber>(n);
    EXPECT_EQ(MaskStrToDate("dd.mm.yyyy", DateToMaskStr("dd.mm.yyyy", day)), day);
    EXPECT_EQ(MaskStrToDate("DD.MM.YYYY", DateToMaskStr("DD.MM.YYYY", day)), day);
    int d = 0, m = 0, y = 0;
    DayNumberToDMY(day, d, m, y);
    // Only years from 1970 to 2069 survive two digits; 1969 would come back as 2069.
    if (y >= 1970 && y <= 2069) {
      EXPECT_EQ(MaskStrToDate("dd.mm.yy", DateToMaskStr("dd.mm.yy", day)), day);
    }
  }
  EXPECT_EQ(MaskStrToDate("dd.mm.yyyy", DateToMaskStr("dd.mm.yyyy", kNoDate)), kNoDate);
}

TEST(DayNumber, TodayAndTimeOfDay) {
  const DayNumber today = GetToday();
  EXPECT_GE(today, DMYToDayNumber(1, 1, 2024));
  EXPECT_NE(today, kNoDate);
  EXPECT_EQ(TodayAsText("dd.mm.yyyy").size(), 10u);

  const DateSettings saved = dateSettings();
  // An impossible year first, so that the check below passes only if StoreCurrentYearMonth really
  // sets it.
  dateSettings().currentYear = 0;
  StoreCurrentYearMonth();
  int d = 0, m = 0, y = 0;
  DayNumberToDMY(GetToday(), d, m, y);
  EXPECT_EQ(dateSettings().currentYear, y);
  EXPECT_EQ(dateSettings().currentMonth, m);
  dateSettings() = saved;

  EXPECT_EQ(HmsToSeconds(0, 0, 0), 0);
  EXPECT_EQ(HmsToSeconds(23, 59, 59), 86399);
  EXPECT_EQ(HmsToSeconds(25, 0, 1), 3601);
  EXPECT_EQ(HmsToSeconds(0, 1440, 5), 5);
  const long now = GetTimeOfDaySeconds();
  EXPECT_GE(now, 0);
  EXPECT_LT(now, 86400);

  EXPECT_EQ(WordToChars(0x4142), "AB");
  // The high byte comes first. The explicit length 2 is needed because the text starts with a zero
  // byte, which would otherwise end it.
  EXPECT_EQ(WordToChars(0x00FF), std::string("\0\xFF", 2));
}

}  // namespace
}  // namespace foundation
