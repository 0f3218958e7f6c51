#pragma once
// International settings of the entry fields: currency texts, separators,
// the boolean and yes/no characters, and dates and times laid out by picture
// masks. Read once from the "intl" profile section.
//
// Date mask letters: m month (leading zero), M month (leading blank), n/N
// month name (N upper case), d day (leading zero), D day (leading blank),
// y year, w/W weekday name, / date separator, f g h the literal texts of the
// long date. Time mask letters: h hours (leading zero), H hours (leading
// blank), m minutes, s seconds, : time separator, t the AM/PM text.

#include <array>
#include <map>
#include <string>

#include "forms/widdates.h"

namespace forms {

// Key -> value of the "intl" section (texts in the window code page).
using IntlProfile = std::map<std::string, std::string>;

// The long month and weekday names the date masks show (window code page).
struct DateNames {
  std::array<std::string, 12> months;
  std::array<std::string, 7> weekdays;  // Sunday first
};
const DateNames& GermanDateNames();

// The German defaults of the "intl" keys (those of the platform's profile),
// whatever the installation's file holds: the settings before start-up reads
// the profile.
const IntlProfile& GermanIntlProfile();

class TWidIntlSup {
 public:
  TWidIntlSup();  // the defaults, as before reading a profile
  explicit TWidIntlSup(const IntlProfile& profile);
  void ReadProfile(const IntlProfile& profile);

  std::string CurrencyLeft = "$";
  std::string CurrencyRight;
  char DecimalChar = '.';
  char CommaChar = ',';
  uint8_t CurrencyDigits = 2;
  char ListChar = ',';
  char DateSeparator = '/';
  char TrueChar = 'T';
  char FalseChar = 'F';
  char YesChar = 'Y';
  char NoChar = 'N';
  std::string AmText = "AM";
  std::string PmText = "PM";
  char TimeSeparator = ':';
  std::string Country;
  uint8_t CurrencyPosition = 0;
  std::array<std::string, 3> LiteralTexts;  // "f", "g", "h" of the long date
  std::string LongDateMask = "dddd, MMMM dd, yyyy";
  uint8_t NegativeCurrencyFormat = 0;
  std::string ShortDateMask = "MM/dd/yy";
  bool HoursLeadingZero = false;
  DateNames Names = GermanDateNames();

  // The date picture of the entry fields, from the short date format.
  std::string InternationalDateMask(bool forceCentury) const;
  // "hh:mm:ss" and its variants (12-hour display when AM/PM texts exist).
  std::string InternationalTimeMask(bool showSeconds) const;
  // True when the short date format shows four-digit years.
  [[nodiscard]] bool ShortDateHasCentury() const;

  std::string DateToMaskText(WidDate date, const std::string& mask, bool pack, int epoch) const;
  // -1 when the text is not a valid date under the mask.
  WidDate MaskTextToDate(const std::string& text, const std::string& mask, int epoch) const;
  std::string TimeToMaskText(WidTime t, const std::string& mask, bool pack) const;
  WidTime MaskTextToTime(const std::string& text, const std::string& mask) const;
};

// The "intl" section of the installation's profile (the platform's German
// defaults for the keys it lacks).
IntlProfile InstallationIntlProfile();
// Start-up of the widget library: the default settings from the
// installation's profile and the current year and month.
void InitWidgetLibrary();

// The settings every entry field refers to unless given others.
TWidIntlSup& DefaultIntlSup();
// Replaces the default settings (start-up reads the installation's profile;
// tests inject their own).
void SetDefaultIntlSup(const TWidIntlSup& intl);

}  // namespace forms
