#pragma once
// Date and time arithmetic of the widget library: day numbers count days from
// 1600-01-01 (day 0), times count seconds since midnight. -1 is "no date" /
// "no time". Two-digit years are resolved against an epoch year.

#include <cstdint>

namespace forms {

using WidDate = int32_t;  // days since 1600-01-01
using WidTime = int32_t;  // seconds since midnight
inline constexpr WidDate BadDate = -1;
inline constexpr WidTime BadTime = -1;
inline constexpr WidDate kMinWidDate = 0;       // 1600-01-01
inline constexpr WidDate kMaxWidDate = 876581;  // 3999-12-31
inline constexpr WidTime kSecondsPerDay = 86400;

// The current year and month, set from the system date at program start.
struct DateGlobals {
  int currentYear = 0;
  int currentMonth = 0;
};
DateGlobals& dateGlobals();
// Fills dateGlobals() from the system date.
void InitDateGlobals();

[[nodiscard]] bool IsLeapYear(int year);
int ResolveEpoch(int year, int epoch);
int DaysInMonth(int month, int year, int epoch);
[[nodiscard]] bool ValidDate(int day, int month, int year, int epoch);
WidDate DMYToDate(int day, int month, int year, int epoch);
void DateToDMY(WidDate date, int& day, int& month, int& year);
WidDate IncDateMonthsYears(WidDate date, int32_t months, int32_t years);
int DayOfWeek(WidDate date);  // 0 Sunday .. 6 Saturday, 7 for a bad date
int DayOfWeekDMY(int day, int month, int year, int epoch);
WidDate CurrentDate();  // from the platform clock

void TimeToHMS(WidTime t, uint8_t& hours, uint8_t& minutes, uint8_t& seconds);
WidTime HMSToTime(int hours, int minutes, int seconds);
[[nodiscard]] bool ValidTime(int hours, int minutes, int seconds);
WidTime CurrentTime();
WidTime IncTimeOfDay(WidTime t, uint8_t hours, uint8_t minutes, uint8_t seconds);
WidTime DecTimeOfDay(WidTime t, uint8_t hours, uint8_t minutes, uint8_t seconds);

}  // namespace forms
