/*
 * Converts calendar dates to day numbers and back, and clock times to seconds and back, with
 * stepping in both. A date goes through ResolveEpoch and ValidDate before DMYToDate computes its
 * number; DateToDMY reverses that, and month steps and weekdays build on the pair. The formulas
 * use years that begin in March, so the leap day comes last. Invalid dates yield BadDate, while
 * clock arithmetic wraps at midnight.
 */
#include "forms/widdates.h"

#include <algorithm>

#include "platform/io/system.h"

namespace forms {

DateGlobals& dateGlobals() {
  // Built on the first call; both fields stay 0 until InitDateGlobals runs.
  static DateGlobals globals;
  return globals;
}

void InitDateGlobals() {
  plat::LocalTime now = plat::LocalNow();
  dateGlobals().currentYear = now.year;
  dateGlobals().currentMonth = now.month;
}

bool IsLeapYear(int year) {
  return year % 4 == 0 && year % 4000 != 0 && (year % 100 != 0 || year % 400 == 0);
}

int ResolveEpoch(int year, int epoch) {
  // A year below 100 falls in the hundred years starting at the epoch: with epoch 1950, 50 gives
  // 1950 and 49 gives 2049. Epoch 0 leaves the year as it is.
  if (year >= 100) return year;
  int century = epoch / 100 * 100;
  return year >= epoch % 100 ? year + century : year + century + 100;
}

int DaysInMonth(int month, int year, int epoch) {
  year = ResolveEpoch(year, epoch);
  if (year < 1600 || year > 3999 || month < 1 || month > 12) return 0;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool ValidDate(int day, int month, int year, int epoch) {
  if (day < 1 || month < 1 || month > 12) return false;
  year = ResolveEpoch(year, epoch);
  if (year < 1600 || year > 3999) return false;
  return day <= DaysInMonth(month, year, epoch);
}

WidDate DMYToDate(int day, int month, int year, int epoch) {
  year = ResolveEpoch(year, epoch);
  if (!ValidDate(day, month, year, epoch)) return BadDate;
  // These two months would belong to the March-based year 1599, before the formula starts, so they
  // are numbered directly: 1 February is day 31.
  if (year == 1600 && month < 3) return month == 1 ? day - 1 : day + 30;
  int m;
  if (month <= 2) {
    m = month + 9;
    --year;
  } else {
    m = month - 3;
  }
  int y = year - 1600;
  // 400 years have 146097 days and four years 1461; (153 * m + 2) / 5 is the days before month m,
  // counted from March. 1 March 1600 gives 0 + 0 + 0 + 1 + 59 = 60.
  return (y / 100) * 146097 / 4 + (y % 100) * 1461 / 4 + (153 * m + 2) / 5 + day + 59;
}

void DateToDMY(WidDate date, int& day, int& month, int& year) {
  if (date < 0) {
    day = month = year = 0;
    return;
  }
  if (date <= 59) {
    year = 1600;
    if (date > 30) {
      month = 2;
      day = date - 30;
    } else {
      month = 1;
      day = date + 1;
    }
    return;
  }
  // Undoes the formula of DMYToDate: day 60 gives t = 3, then d = 1 and month 0, which is 1 March
  // 1600.
  int t = (date - 59) * 4 - 1;
  year = (t / 146097) * 100;
  int d = (t % 146097) / 4;
  year += (d * 4 + 3) / 1461;
  d = ((d * 4 + 3) % 1461 + 4) / 4;
  month = (d * 5 - 3) / 153;
  day = ((d * 5 - 3) % 153 + 5) / 5;
  if (month < 10) {
    month += 3;
  } else {
    month -= 9;
    ++year;
  }
  year += 1600;
}

WidDate IncDateMonthsYears(WidDate date, int32_t months, int32_t years) {
  int day, month, year;
  DateToDMY(date, day, month, year);
  if (date < 0) return BadDate;
  // Days past 28 are set aside and given back as far as the target month has room: 31 January plus
  // one month ends on 28 February, or on the 29th in a leap year.
  int excess = std::max(day - 28, 0);
  day = std::min(day, 28);
  // 64-bit so that huge steps give a bad date instead of overflowing.
  int64_t y = int64_t{year} + years + months / 12;
  // The remainder keeps the sign of months: -13 takes off one year and one month, so January
  // becomes month 0 and then December of the year before that.
  int64_t m = int64_t{month} + months % 12;
  if (m < 1) {
    m += 12;
    --y;
  } else if (m > 12) {
    m -= 12;
    ++y;
  }
  if (y < 1600 || y > 3999) return BadDate;
  WidDate result = DMYToDate(day, static_cast<int>(m), static_cast<int>(y), 0);
  if (result == BadDate) return BadDate;
  int room = DaysInMonth(static_cast<int>(m), static_cast<int>(y), 0) - day;
  return result + std::min(excess, room);
}

int DayOfWeek(WidDate date) {
  if (date < 0) return 7;
  // Day 0 is a Saturday, hence the offset of 6.
  return (date + 6) % 7;
}

int DayOfWeekDMY(int day, int month, int year, int epoch) {
  return DayOfWeek(DMYToDate(day, month, year, epoch));
}

WidDate CurrentDate() {
  plat::LocalTime now = plat::LocalNow();
  return DMYToDate(now.day, now.month, now.year, 0);
}

void TimeToHMS(WidTime t, uint8_t& hours, uint8_t& minutes, uint8_t& seconds) {
  if (t < 0) {
    hours = minutes = seconds = 0;
    return;
  }
  hours = static_cast<uint8_t>(t / 3600);
  minutes = static_cast<uint8_t>(t % 3600 / 60);
  seconds = static_cast<uint8_t>(t % 60);
}

WidTime HMSToTime(int hours, int minutes, int seconds) {
  // Surplus minutes and seconds carry over, and the sum wraps: 23:59:60 gives 0.
  return ((hours % 24) * 3600 + minutes * 60 + seconds) % kSecondsPerDay;
}

bool ValidTime(int hours, int minutes, int seconds) {
  return hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 59 && seconds >= 0 && seconds <= 59;
}

WidTime CurrentTime() {
  plat::LocalTime now = plat::LocalNow();
  return now.hour * 3600 + now.minute * 60 + now.second;
}

WidTime IncTimeOfDay(WidTime t, uint8_t hours, uint8_t minutes, uint8_t seconds) {
  return (t + HMSToTime(hours, minutes, seconds)) % kSecondsPerDay;
}

WidTime DecTimeOfDay(WidTime t, uint8_t hours, uint8_t minutes, uint8_t seconds) {
  WidTime r = t - HMSToTime(hours % 24, minutes, seconds);
  // 00:30 less one hour is -1800, which wraps to 84600, or 23:30.
  return r < 0 ? r + kSecondsPerDay : r;
}

}  // namespace forms
