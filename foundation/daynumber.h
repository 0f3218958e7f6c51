#pragma once
// Day-number dates: 16-bit day counts from 1900-01-01, their triples and
// their texts under picture masks.

#include <cstdint>
#include <string>

namespace foundation {

using DayNumber = uint16_t;
inline constexpr DayNumber kNoDate = 0xFFFF;

struct DateSettings {
  uint16_t yearPivot = 1970;
  int currentYear = 0;  // set by StoreCurrentYearMonth
  int currentMonth = 0;
  char separator = '/';
};
DateSettings& dateSettings();

[[nodiscard]] bool CheckLeapYear(int year);
// 0 for a month outside 1..12.
int GetMonthLength(int month, int year);
[[nodiscard]] bool IsValidDate(int day, int month, int year);
DayNumber DMYToDayNumber(int day, int month, int year);
void DayNumberToDMY(DayNumber n, int& day, int& month, int& year);
// Reads a date under a picture mask (both cut to 20 characters). Fields
// missing from the mask, and an empty text, give the current month and year
// and day 1; a non-empty text of another length than the mask is no date.
[[nodiscard]] bool MaskStrToDMY(std::string mask, std::string text, int& day, int& month, int& year);
DayNumber MaskStrToDate(std::string mask, std::string text);
std::string DMYToMaskStr(std::string mask, int day, int month, int year);
std::string DateToMaskStr(std::string mask, DayNumber n);
DayNumber GetToday();
std::string TodayAsText(const std::string& mask);
long HmsToSeconds(int hours, int minutes, int seconds);
long GetTimeOfDaySeconds();
std::string WordToChars(uint16_t w);
void StoreCurrentYearMonth();

}  // namespace foundation
