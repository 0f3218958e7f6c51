#include "foundation/daynumber.h"

#include <algorithm>

#include "platform/io/system.h"

namespace foundation {

namespace {

constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2078;
constexpr std::size_t kMaskMax = 20;
// What a date field that does not hold a number reads as; no valid date has it.
constexpr int kBadField = 0xFFFF;

// The current month and year through the platform's clock, which tests may
// replace.
void TakeCurrentYearMonth(DateSettings& settings) {
  const plat::LocalTime now = plat::LocalNow();
  settings.currentYear = now.year;
  settings.currentMonth = now.month;
}

// Two-digit years: 1900 + year, or 2000 + year when that lies below the pivot.
int CompleteYear(int year) {
  if (year < 0 || year >= 100) return year;
  year += 1900;
  if (year < dateSettings().yearPivot) year += 100;
  return year;
}

bool IsFieldLetter(char c, char letter) {
  return c == letter || c == letter - 'a' + 'A';
}

// A field of the mask: the run of its letter (either case) from the letter's
// first appearance on.
struct MaskField {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool exists() const { return end > begin; }
};

MaskField FindField(const std::string& mask, char letter) {
  MaskField field;
  const auto first =
      std::find_if(mask.begin(), mask.end(), [letter](char c) { return IsFieldLetter(c, letter); });
  field.begin = field.end = first - mask.begin();
  while (field.end < mask.size() && IsFieldLetter(mask[field.end], letter)) ++field.end;
  return field;
}

// The digits of the text under a field, blanks left out; kBadField when
// anything else is there or nothing is.
int ReadField(const std::string& text, const MaskField& field) {
  int value = 0;
  int digits = 0;
  for (std::size_t i = field.begin; i < field.end; ++i) {
    const char c = text[i];
    if (c == ' ') continue;
    if (c < '0' || c > '9') return kBadField;
    value = std::min(value * 10 + (c - '0'), kBadField);
    ++digits;
  }
  return digits > 0 ? value : kBadField;
}

// Writes value right-aligned into the field; blanks in front of it become
// '0' where the mask's letter is lower case. A blank value clears the field.
void WriteField(std::string& out, const std::string& mask, const MaskField& field, const int* value) {
  const std::string digits = value ? std::to_string(*value) : std::string();
  std::size_t from = digits.size();
  for (std::size_t i = field.end; i-- > field.begin;) {
    char c = from > 0 ? digits[--from] : ' ';
    if (value && c == ' ' && mask[i] >= 'a' && mask[i] <= 'z') c = '0';
    out[i] = c;
  }
}

std::string CutMask(std::string s) {
  if (s.size() > kMaskMax) s.resize(kMaskMax);
  return s;
}

std::string WriteDateUnderMask(std::string mask, const int* day, const int* month, const int* year) {
  mask = CutMask(std::move(mask));
  std::string out = mask;
  WriteField(out, mask, FindField(mask, 'm'), month);
  WriteField(out, mask, FindField(mask, 'd'), day);
  WriteField(out, mask, FindField(mask, 'y'), year);
  std::replace(out.begin(), out.end(), '/', dateSettings().separator);
  return out;
}

}  // namespace

DateSettings& dateSettings() {
  static DateSettings settings = [] {
    DateSettings initial;
    TakeCurrentYearMonth(initial);
    return initial;
  }();
  return settings;
}

void StoreCurrentYearMonth() {
  TakeCurrentYearMonth(dateSettings());
}

bool CheckLeapYear(int year) {
  if (year % 4000 == 0) return false;
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int GetMonthLength(int month, int year) {
  static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && CheckLeapYear(CompleteYear(year))) return 29;
  return kLengths[month - 1];
}

bool IsValidDate(int day, int month, int year) {
  year = CompleteYear(year);
  if (year < kFirstYear || year > kLastYear) return false;
  return day >= 1 && day <= GetMonthLength(month, year);
}

DayNumber DMYToDayNumber(int day, int month, int year) {
  year = CompleteYear(year);
  if (!IsValidDate(day, month, year)) return kNoDate;
  if (year == kFirstYear && month <= 2) return static_cast<DayNumber>(month == 1 ? day - 1 : day + 30);
  // Count from March 1900 in four-year cycles, with January and February at
  // the end of the previous year (2000 is a leap year, 1900 was handled above).
  int m = month - 3;
  if (month <= 2) {
    m = month + 9;
    --year;
  }
  const long y = year - kFirstYear;
  return static_cast<DayNumber>((y * 1461) / 4 + (153 * m + 2) / 5 + day + 58);
}

void DayNumberToDMY(DayNumber n, int& day, int& month, int& year) {
  if (n == kNoDate) {
    day = month = year = 0;
    return;
  }
  if (n <= 58) {
    year = kFirstYear;
    month = n > 30 ? 2 : 1;
    day = n > 30 ? n - 30 : n + 1;
    return;
  }
  const long t = (static_cast<long>(n) - 58) * 4 - 1;
  year = static_cast<int>(t / 1461);
  const long r = ((t % 1461) / 4) * 5 + 2;
  month = static_cast<int>(r / 153);
  day = static_cast<int>((r % 153 + 5) / 5);
  if (month >= 10) {
    month -= 9;
    ++year;
  } else {
    month += 3;
  }
  year += kFirstYear;
}

bool MaskStrToDMY(std::string mask, std::string text, int& day, int& month, int& year) {
  mask = CutMask(std::move(mask));
  text = CutMask(std::move(text));
  const DateSettings& settings = dateSettings();
  month = settings.currentMonth;
  day = 1;
  year = settings.currentYear;
  if (text.size() != mask.size()) {
    // A typed date that does not match the mask is no date; only an empty
    // text falls back to the defaults.
    if (!text.empty()) return false;
  } else {
    if (const MaskField f = FindField(mask, 'm'); f.exists()) month = ReadField(text, f);
    if (const MaskField f = FindField(mask, 'd'); f.exists()) day = ReadField(text, f);
    if (const MaskField f = FindField(mask, 'y'); f.exists()) year = ReadField(text, f);
  }
  year = CompleteYear(year);
  return IsValidDate(day, month, year);
}

DayNumber MaskStrToDate(std::string mask, std::string text) {
  int day = 0, month = 0, year = 0;
  if (!MaskStrToDMY(std::move(mask), std::move(text), day, month, year)) return kNoDate;
  return DMYToDayNumber(day, month, year);
}

std::string DMYToMaskStr(std::string mask, int day, int month, int year) {
  year = CompleteYear(year);
  return WriteDateUnderMask(std::move(mask), &day, &month, &year);
}

std::string DateToMaskStr(std::string mask, DayNumber n) {
  if (n == kNoDate) return WriteDateUnderMask(std::move(mask), nullptr, nullptr, nullptr);
  int day = 0, month = 0, year = 0;
  DayNumberToDMY(n, day, month, year);
  return DMYToMaskStr(std::move(mask), day, month, year);
}

DayNumber GetToday() {
  const plat::LocalTime now = plat::LocalNow();
  return DMYToDayNumber(now.day, now.month, now.year);
}

std::string TodayAsText(const std::string& mask) {
  return DateToMaskStr(mask, GetToday());
}

long HmsToSeconds(int hours, int minutes, int seconds) {
  return ((static_cast<long>(hours) % 24) * 3600 + static_cast<long>(minutes) * 60 + seconds) % 86400;
}

long GetTimeOfDaySeconds() {
  const plat::LocalTime now = plat::LocalNow();
  return HmsToSeconds(now.hour, now.minute, now.second);
}

std::string WordToChars(uint16_t w) {
  return std::string{static_cast<char>(w >> 8), static_cast<char>(w & 0xFF)};
}

}  // namespace foundation
