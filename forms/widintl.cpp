/*
 * Converts dates and times to and from fixed-width text under picture masks, with settings taken
 * from the key/value pairs of an "intl" profile section. ReadProfile first rewrites the profile's
 * date formats into mask letters. The text functions then walk the runs of field letters in a
 * mask, writing or reading the same positions in the text, so mask and unpacked text have equal
 * length. One shared settings object starts from the German defaults, and InitWidgetLibrary
 * overwrites it from the installation's profile before it sets up the date globals.
 */
#include "forms/widintl.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "forms/widchars.h"
#include "platform/io/profile.h"

namespace forms {

namespace {

// Keeps a missing key apart from a key stored with an empty value; ReadProfile treats the two
// differently for texts.
std::optional<std::string> Lookup(const IntlProfile& p, const char* key) {
  auto it = p.find(key);
  if (it == p.end()) return std::nullopt;
  return it->second;
}

int ToInt(const std::string& s, int fallback) {
  std::string t = TrimBlanksWid(s);
  if (t.empty()) return fallback;
  char* end = nullptr;
  long v = std::strtol(t.c_str(), &end, 10);
  // The whole trimmed text must be a number: "2" gives 2, while "2x" stops at the x and gives the
  // fallback.
  return end && *end == 0 ? static_cast<int>(v) : fallback;
}

// The run of `letter` (either case when `anyCase`) starting at its first
// occurrence: start and length, or length 0 when absent.
struct Run {
  size_t start = 0, length = 0;
  char letter = 0;
};

// Runs of a field may mix the cases of its letter ("Hh": hours with a
// leading blank); month digits and month names are different fields.
bool SameLetter(char a, char b) {
  if (a == b) return true;
  auto fold = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  // The letters n and w are left out of the case folding because their case selects normal or
  // upper-case names, so "nnnNNN" is two runs.
  return fold(a) == fold(b) && fold(a) != 'n' && fold(a) != 'w';
}

Run FindRun(const std::string& mask, std::string_view letters) {
  Run r;
  // Finds the first position holding one of the letters, then extends the run by the letter found
  // there. A second run of the same field later in the mask is not seen.
  size_t p = mask.find_first_of(letters);
  if (p == std::string::npos) return r;
  r.start = p;
  r.letter = mask[p];
  size_t e = p;
  while (e < mask.size() && SameLetter(mask[e], r.letter)) ++e;
  r.length = e - p;
  return r;
}

// Reads a number from the run's positions, ignoring blanks.
std::optional<int> ReadRunNumber(const std::string& text, const Run& run) {
  std::string digits;
  // Indexes the text by mask positions, so callers must have checked that text and mask have the
  // same length.
  for (size_t i = run.start; i < run.start + run.length; ++i) {
    char c = text[i];
    if (c == ' ') continue;
    if (c < '0' || c > '9') return std::nullopt;
    digits += c;
  }
  // A field of blanks counts as no number, and the limit of nine digits keeps std::stoi within the
  // range of int.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  return std::stoi(digits);
}

// Calls f(letter, start, length) for each run of one field letter.
template <class F>
void ForEachRun(const std::string& mask, F f) {
  for (size_t i = 0; i < mask.size();) {
    size_t e = i;
    while (e < mask.size() && SameLetter(mask[e], mask[i])) ++e;
    // The callback gets the first letter of the run, so a mixed run such as "Hh" is handled as
    // 'H'.
    f(mask[i], i, e - i);
    i = e;
  }
}

// Reads the numeric field of `letters` into `value` when the mask has it
// (keeping the default otherwise); false when present but not a number.
bool ReadNumericField(const std::string& text, const std::string& mask, std::string_view letters,
                      int& value) {
  Run r = FindRun(mask, letters);
  if (!r.length) return true;
  auto v = ReadRunNumber(text, r);
  if (!v) return false;
  value = *v;
  return true;
}

// Writes n right-aligned into the run; zeros pad under a lower-case letter.
void PutNumber(std::string& out, size_t start, size_t length, long n, bool zeroPad) {
  std::string digits = std::to_string(n);
  // Keeps the low digits when the run is too short: 2024 in a "yy" run becomes "24".
  if (digits.size() > length) digits = digits.substr(digits.size() - length);
  std::string field(length - digits.size(), zeroPad ? '0' : ' ');
  out.replace(start, length, field + digits);
}

void PutName(std::string& out, size_t start, size_t length, std::string name) {
  // Cuts or pads the name to the run, so the text keeps the mask's length: "September" in a run of
  // three becomes "Sep".
  name.resize(length, ' ');
  out.replace(start, length, name);
}

// Blanks left where a field was padded are removed in packed texts; the mask
// literals are kept.
std::string Pack(const std::string& text, const std::string& mask, std::string_view fieldLetters) {
  std::string r;
  for (size_t i = 0; i < text.size(); ++i) {
    // Decides by the mask letter at the same position, which works because the unpacked text lines
    // up with the mask. Under "DD/mm/yyyy", " 5/03/2024" becomes "5/03/2024".
    bool field = i < mask.size() && fieldLetters.find(mask[i]) != std::string_view::npos;
    if (field && text[i] == ' ') continue;
    r += text[i];
  }
  return r;
}

// The profile as the settings read it: every "intl" key they use, from `read`.
template <class Read>
IntlProfile ReadIntlKeys(Read read) {
  static constexpr const char* kKeys[] = {"sCurrency", "iCurrDigits", "sList",    "sDate",     "s1159",
                                          "s2359",     "sTime",       "sCountry", "iCurrency", "sLongDate",
                                          "iNegCurr",  "sShortDate",  "iTLZero"};
  IntlProfile p;
  // Stores an entry for each key even when the reader returns an empty text, so Lookup finds all
  // of them in such a profile.
  for (const char* key : kKeys) p[key] = read(key);
  return p;
}

// The letters whose blanks Pack may remove. The separators '/' and ':' are in neither list.
constexpr std::string_view kDateLetters = "mMnNdDywWfgh";
constexpr std::string_view kTimeLetters = "hHmst";

}  // namespace

const DateNames& GermanDateNames() {
  // Window code page: "\xE4" is a-umlaut.
  static const DateNames names{
      {"Januar", "Februar", "M\xE4rz", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
       "November", "Dezember"},
      {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"}};
  return names;
}

const IntlProfile& GermanIntlProfile() {
  static const IntlProfile profile =
      ReadIntlKeys([](const char* key) { return plat::GermanProfileDefault("intl", key, ""); });
  return profile;
}

TWidIntlSup::TWidIntlSup() = default;

TWidIntlSup::TWidIntlSup(const IntlProfile& profile) {
  ReadProfile(profile);
}

// Overwrites the settings that have a profile key and leaves the others, such as DecimalChar,
// YesChar and Names, as they were.
void TWidIntlSup::ReadProfile(const IntlProfile& p) {
  auto firstChar = [&](const char* key, char fallback) {
    auto v = Lookup(p, key);
    return v && !v->empty() ? (*v)[0] : fallback;
  };
  // An empty stored value stays empty here, unlike in firstChar. That is how a profile without
  // AM/PM texts turns off the 12-hour display.
  auto text = [&](const char* key, const std::string& fallback, size_t max) {
    auto v = Lookup(p, key);
    std::string s = v ? *v : fallback;
    if (s.size() > max) s.resize(max);
    return s;
  };
  CurrencyLeft = text("sCurrency", "$", 5);
  CurrencyRight = CurrencyLeft;
  CurrencyDigits = static_cast<uint8_t>(ToInt(text("iCurrDigits", "2", 255), 2));
  ListChar = firstChar("sList", ',');
  DateSeparator = firstChar("sDate", '/');
  AmText = text("s1159", "AM", 5);
  PmText = text("s2359", "PM", 5);
  TimeSeparator = firstChar("sTime", ':');
  Country = text("sCountry", "", 255);
  CurrencyPosition = static_cast<uint8_t>(ToInt(text("iCurrency", "0", 255), 0));
  NegativeCurrencyFormat = static_cast<uint8_t>(ToInt(text("iNegCurr", "0", 255), 0));
  HoursLeadingZero = ToInt(text("iTLZero", "0", 255), 0) != 0;

  // Position 2 puts a blank after the left text and position 3 one before the right text: "DM"
  // becomes "DM " or " DM". Both stay within five characters, so a full left text gets no blank
  // and a full right text loses its last character.
  if (CurrencyPosition == 2) {
    if (CurrencyLeft.size() < 5) CurrencyLeft += ' ';
  } else if (CurrencyPosition == 3) {
    CurrencyRight = (" " + CurrencyRight).substr(0, 5);
  }

  ShortDateMask = text("sShortDate", "MM/dd/yy", 29);
  // Stores a neutral '/' in place of the actual separator, which DateToMaskText puts back: with
  // '.' as separator, "dd.MM.yyyy" is kept as "dd/MM/yyyy". DateSeparator must therefore be read
  // first.
  std::replace(ShortDateMask.begin(), ShortDateMask.end(), DateSeparator, '/');

  std::string longDate = text("sLongDate", "dddd, MMMM dd, yyyy", 255);
  LiteralTexts = {};
  // Takes up to three quoted literals out of the long format and leaves a run of marker letters as
  // long as the kept text. "dd 'de' MMMM" becomes "dd ff MMMM" with "de" as the first literal
  // text. This comes before the runs are replaced, so that letters inside these quotes are not
  // taken for fields.
  for (char marker : {'f', 'g', 'h'}) {
    size_t open = longDate.find('\'');
    if (open == std::string::npos) break;
    size_t close = longDate.find('\'', open + 1);
    if (close == std::string::npos) break;
    std::string literal = longDate.substr(open + 1, close - open - 1).substr(0, 6);
    LiteralTexts[marker - 'f'] = literal;
    longDate.replace(open, close - open + 1, std::string(literal.size(), marker));
  }
  auto replaceRun = [&](char from, char to) {
    for (size_t i = 0; i < longDate.size();) {
      size_t e = i;
      while (e < longDate.size() && longDate[e] == from) ++e;
      // Three or more letters stand for a name, fewer for a number. Only the first such run is
      // changed, so "dddd, MMMM dd, yyyy" ends as "wwww, nnnn dd, yyyy".
      if (e - i >= 3) {
        std::fill(longDate.begin() + i, longDate.begin() + e, to);
        return;
      }
      i = e > i ? e : i + 1;
    }
  };
  replaceRun('d', 'w');
  replaceRun('M', 'n');
  std::string spaced;
  for (size_t i = 0; i < longDate.size(); ++i) {
    spaced += longDate[i];
    // Adds a blank after a comma or period that has none, also at the very end: "dd.nnnn" becomes
    // "dd. nnnn".
    if ((longDate[i] == ',' || longDate[i] == '.') && (i + 1 >= longDate.size() || longDate[i + 1] != ' '))
      spaced += ' ';
  }
  LongDateMask = spaced.substr(0, 39);
}

bool TWidIntlSup::ShortDateHasCentury() const {
  return ShortDateMask.find("yyyy") != std::string::npos;
}

// Rebuilds the short format with two positions for day and month whatever the run length, since an
// entry field needs room for two digits. A single letter becomes an upper-case pair, which pads
// with a blank: "M/d/yy" gives "MM/DD/yy".
std::string TWidIntlSup::InternationalDateMask(bool forceCentury) const {
  std::string r;
  for (size_t i = 0; i < ShortDateMask.size();) {
    char c = ShortDateMask[i];
    size_t e = i;
    while (e < ShortDateMask.size() && ShortDateMask[e] == c) ++e;
    size_t n = e - i;
    switch (c) {
      case 'd':
        r += n == 1 ? "DD" : "dd";
        break;
      case 'M':
        r += n == 1 ? "MM" : "mm";
        break;
      case 'y':
        // The year's width follows forceCentury alone; ShortDateHasCentury tells what the
        // profile's own format asks for.
        r += forceCentury ? "yyyy" : "yy";
        break;
      default:
        r.append(n, c);
    }
    i = e;
  }
  return r;
}

std::string TWidIntlSup::InternationalTimeMask(bool showSeconds) const {
  std::string r = "hh:mm:ss";
  if (!HoursLeadingZero) r[0] = 'H';
  // Cuts the seconds before the AM/PM run is appended, giving "hh:mm tt" for two-letter texts. The
  // run is as wide as the longer text, so both fit.
  if (!showSeconds) r.resize(5);
  if (!AmText.empty() || !PmText.empty()) r += ' ' + std::string(std::max(AmText.size(), PmText.size()), 't');
  return r;
}

std::string TWidIntlSup::DateToMaskText(WidDate date, const std::string& mask, bool pack, int epoch) const {
  std::string out = mask;
  int day = 0, month = 0, year = 0;
  // A negative date blanks the numbers and names but still shows separators and literals, which
  // gives the picture of an empty field.
  bool bad = date < 0;
  if (!bad) DateToDMY(date, day, month, year);
  if (year < 100 && !bad) year = ResolveEpoch(year, epoch);
  // Walks the mask and writes into the copy, so text already written cannot be mistaken for mask
  // letters. Characters that are no field stay as copied.
  ForEachRun(mask, [&](char c, size_t i, size_t n) {
    size_t e = i + n;
    switch (c) {
      case 'm':
      case 'M':
      case 'd':
      case 'D':
      case 'y': {
        if (bad) {
          out.replace(i, n, std::string(n, ' '));
          break;
        }
        long v = (c == 'm' || c == 'M') ? month : (c == 'y' ? year : day);
        PutNumber(out, i, n, v, c == 'm' || c == 'd' || c == 'y');
        break;
      }
      case 'n':
      case 'N':
      case 'w':
      case 'W': {
        std::string name;
        if (!bad) name = (c == 'n' || c == 'N') ? Names.months[month - 1] : Names.weekdays[DayOfWeek(date)];
        if (c == 'N' || c == 'W') name = WidUpCaseStr(name);
        PutName(out, i, n, name);
        break;
      }
      case '/':
        std::fill(out.begin() + i, out.begin() + e, DateSeparator);
        break;
      case 'f':
      case 'g':
      case 'h':
        PutName(out, i, n, LiteralTexts[c - 'f']);
        break;
      default:
        break;
    }
  });
  return pack ? Pack(out, mask, kDateLetters) : out;
}

WidDate TWidIntlSup::MaskTextToDate(const std::string& text, const std::string& mask, int epoch) const {
  // Text shortened by packing is refused here, because fields are found by position. Separators,
  // literals and weekday names in the text are not compared with the mask.
  if (text.size() != mask.size()) return BadDate;
  // Fields absent from the mask take these values: the first day, and the current month and year
  // from the date globals.
  int day = 1, month = dateGlobals().currentMonth, year = dateGlobals().currentYear;
  if (!ReadNumericField(text, mask, "dD", day)) return BadDate;
  Run m = FindRun(mask, "mMnN");
  if (m.length) {
    if (m.letter == 'n' || m.letter == 'N') {
      std::string typed = WidUpCaseStr(text.substr(m.start, m.length));
      int found = 0;
      for (int i = 0; i < 12 && !found; ++i) {
        std::string name = WidUpCaseStr(Names.months[i]);
        // Cuts or pads the month name as PutName does, so the comparison covers just what the
        // field can show. The first match wins: in a run of one letter, "J" finds January.
        name.resize(m.length, ' ');
        if (name == typed) found = i + 1;
      }
      if (!found) return BadDate;
      month = found;
    } else if (!ReadNumericField(text, mask, "mM", month)) {
      return BadDate;
    }
  }
  if (!ReadNumericField(text, mask, "y", year)) return BadDate;
  return DMYToDate(day, month, year, epoch);
}

std::string TWidIntlSup::TimeToMaskText(WidTime t, const std::string& mask, bool pack) const {
  std::string out = mask;
  bool bad = t < 0;
  uint8_t hh = 0, mm = 0, ss = 0;
  TimeToHMS(t, hh, mm, ss);
  // The 12-hour display needs a 't' in the mask and both texts. Hour 0 then shows as 12 and hour
  // 13 as 1.
  bool twelveHour = mask.find('t') != std::string::npos && !AmText.empty() && !PmText.empty();
  int hours = hh;
  if (twelveHour) hours = hh == 0 ? 12 : (hh > 12 ? hh - 12 : hh);
  ForEachRun(mask, [&](char c, size_t i, size_t n) {
    size_t e = i + n;
    switch (c) {
      case 'h':
      case 'H':
      case 'm':
      case 's':
        if (bad) {
          out.replace(i, n, std::string(n, ' '));
        } else {
          long v = (c == 'h' || c == 'H') ? hours : (c == 'm' ? mm : ss);
          PutNumber(out, i, n, v, c != 'H');
        }
        break;
      case 't':
        if (bad || (AmText.empty() && PmText.empty()))
          PutName(out, i, n, "");
        else
          PutName(out, i, n, hh < 12 ? AmText : PmText);
        break;
      case ':':
        std::fill(out.begin() + i, out.begin() + e, TimeSeparator);
        break;
      default:
        break;
    }
  });
  return pack ? Pack(out, mask, kTimeLetters) : out;
}

WidTime TWidIntlSup::MaskTextToTime(const std::string& text, const std::string& mask) const {
  if (text.size() != mask.size()) return BadTime;
  int h = 0, m = 0, s = 0;
  if (!ReadNumericField(text, mask, "hH", h) || !ReadNumericField(text, mask, "m", m) ||
      !ReadNumericField(text, mask, "s", s))
    return BadTime;
  Run tr = FindRun(mask, "t");
  // Uses the same condition as TimeToMaskText, so that text written with 12-hour values is read
  // back as such. 12 AM becomes hour 0, 12 PM stays 12 and 1 PM becomes 13.
  if (tr.length && !AmText.empty() && !PmText.empty()) {
    std::string typed = WidUpCaseStr(TrimBlanksWid(text.substr(tr.start, tr.length)));
    if (h < 1 || h > 12) return BadTime;
    if (typed == WidUpCaseStr(AmText)) {
      if (h == 12) h = 0;
    } else if (typed == WidUpCaseStr(PmText)) {
      if (h < 12) h += 12;
    } else {
      return BadTime;
    }
  }
  if (!ValidTime(h, m, s)) return BadTime;
  return HMSToTime(h, m, s);
}

IntlProfile InstallationIntlProfile() {
  return ReadIntlKeys([](const char* key) { return plat::GetProfileString("intl", key, ""); });
}

void InitWidgetLibrary() {
  // Assigns the settings into the shared object, so the German profile is what callers see until
  // this has run.
  SetDefaultIntlSup(TWidIntlSup(InstallationIntlProfile()));
  InitDateGlobals();
}

TWidIntlSup& DefaultIntlSup() {
  // Built on the first call and kept for the life of the program.
  static TWidIntlSup intl(GermanIntlProfile());
  return intl;
}

void SetDefaultIntlSup(const TWidIntlSup& intl) {
  // Assigns in place, so references obtained earlier from DefaultIntlSup stay valid and see the
  // new settings.
  DefaultIntlSup() = intl;
}

}  // namespace forms
