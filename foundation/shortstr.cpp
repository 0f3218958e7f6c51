#include "foundation/shortstr.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "foundation/shortstring.h"
#include "platform/io/codepage.h"
#include "platform/io/paths.h"

namespace foundation {

namespace {

using CodeTable = std::array<unsigned char, 256>;

// Pairs of code page 437 and the window code page that differ; every other
// code maps to itself.
constexpr std::pair<unsigned char, unsigned char> kOemToAnsiPairs[] = {
    {21, 167},  {24, 32},   {25, 32},   {129, 252}, {130, 233}, {131, 226}, {132, 228},
    {133, 224}, {136, 234}, {138, 232}, {142, 196}, {148, 246}, {153, 214}, {154, 220},
    {160, 225}, {174, 171}, {175, 187}, {179, 124}, {196, 215}, {225, 223}, {230, 181},
    {231, 153}, {248, 176}, {252, 179}, {253, 178},
};

// The way back knows only these codes; the blanks and the box-drawing
// characters of the first table do not come back.
constexpr std::pair<unsigned char, unsigned char> kAnsiToOemPairs[] = {
    {153, 231}, {167, 21},  {171, 174}, {176, 248}, {178, 253}, {179, 252}, {181, 230},
    {187, 175}, {196, 142}, {214, 153}, {220, 154}, {223, 225}, {224, 133}, {225, 160},
    {226, 131}, {228, 132}, {232, 138}, {233, 130}, {234, 136}, {246, 148}, {252, 129},
};

template <std::size_t N>
constexpr CodeTable BuildTable(const std::pair<unsigned char, unsigned char> (&pairs)[N]) {
  CodeTable table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<unsigned char>(c);
  for (const auto& [from, to] : pairs) table[from] = to;
  return table;
}

constexpr CodeTable kOemToAnsi = BuildTable(kOemToAnsiPairs);
constexpr CodeTable kAnsiToOem = BuildTable(kAnsiToOemPairs);

unsigned char Byte(char c) {
  return static_cast<unsigned char>(c);
}

template <typename CharMap>
ShortStr MapChars(ShortStr s, CharMap map) {
  s = CapShort(std::move(s));
  for (char& c : s) c = map(c);
  return s;
}

bool IsPictureChar(char c) {
  return std::strchr("#@*$-+,.", c) != nullptr && c != '\0';
}
bool IsDigitPlace(char c) {
  return c == '#' || c == '@' || c == '*' || c == '$';
}
bool IsPunctuation(char c) {
  return c == ',' || c == '.';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The fixed-point digits of |r| rounded to `decimals` places, as the integer
// round(|r| * 10^decimals) in decimal. The value is first taken to 18
// significant digits and then rounded half up, so that 1.005 shows as 1.01
// the way an amount is written by hand, not 1.00 as its binary value would.
std::string ScaledDigits(Extended r, int decimals) {
  constexpr int kSignificant = 18;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*Le", kSignificant - 1, std::fabs(r));
  std::string digits;
  for (const char* p = buf; *p && *p != 'e'; ++p) {
    if (IsDigit(*p)) digits += *p;
  }
  const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
  // Digit i has the place value 10^(exponent - i); keep those down to 10^-decimals.
  const long kept = static_cast<long>(exponent) + decimals + 1;
  if (kept < 0) return "0";
  if (kept == 0) return digits[0] >= '5' ? "1" : "0";
  if (kept >= kSignificant) return digits + std::string(kept - kSignificant, '0');
  const bool roundUp = digits[kept] >= '5';
  digits.resize(kept);
  if (roundUp) {
    int i = static_cast<int>(kept) - 1;
    for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits.insert(digits.begin(), '1');
    }
  }
  return digits;
}

// round(|r| * 10^decimals) as ScaledDigits takes it, worked out from the
// binary value without printing it where the answer is certain: below 2^30
// with at most 4 decimals, taking the value to 18 significant digits moves
// it by less than 2^-13 of the last place, so only a value that close to a
// half can round otherwise. False where ScaledDigits must decide.
bool QuickScaledDigits(Extended r, int decimals, uint64_t& scaled) {
  static_assert(std::numeric_limits<Extended>::digits <= 64);
  constexpr int kMaxDecimals = 4, kMaxExponent = 30, kMargin = 13;
  if (decimals > kMaxDecimals) return false;
  if (r == 0) {
    scaled = 0;
    return true;
  }
  int exponent = 0;
  const Extended fraction = std::frexp(std::fabs(r), &exponent);
  if (exponent > kMaxExponent) return false;
  const int shift = 64 - exponent;  // |r| = mantissa / 2^shift
  if (shift > 127 - kMargin - 1) {
    scaled = 0;  // far below a unit of the last place
    return true;
  }
  const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
  static constexpr uint64_t kPowers[] = {1, 10, 100, 1000, 10000};
  using Wide = unsigned __int128;
  const Wide n = Wide{mantissa} * kPowers[decimals];
  const Wide one = Wide{1} << shift, half = one >> 1;
  const Wide whole = n >> shift, rest = n & (one - 1);
  const Wide distance = rest > half ? rest - half : half - rest;
  if ((distance << kMargin) <= one) return false;
  scaled = static_cast<uint64_t>(whole) + (rest > half ? 1 : 0);
  return true;
}

// |r| as fixed-point text with the given decimals, without sign or padding.
std::string UnsignedFixed(Extended r, int decimals) {
  std::string digits = ScaledDigits(r, decimals);
  const auto firstNonZero = digits.find_first_not_of('0');
  digits.erase(0, std::min(firstNonZero, digits.size() - 1));
  if (decimals == 0) return digits;
  if (static_cast<int>(digits.size()) <= decimals) {
    digits.insert(0, decimals + 1 - digits.size(), '0');
  }
  digits.insert(digits.size() - decimals, 1, '.');
  return digits;
}

bool HasNonZeroDigit(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= '1' && c <= '9'; });
}

int ClampDecimals(int decimals) {
  return std::clamp(decimals, 0, 64);
}

// The picture mask with every digit place of the field [begin, end) turned
// into '*' and the sign characters showing the sign: a number that does not fit.
ShortStr OverflowPicture(ShortStr mask, std::size_t begin, std::size_t end, bool negative) {
  for (std::size_t i = begin; i < end; ++i) {
    if (IsDigitPlace(mask[i])) {
      mask[i] = '*';
    } else if (mask[i] == '+') {
      mask[i] = negative ? '-' : '+';
    } else if (mask[i] == '-') {
      mask[i] = negative ? '-' : ' ';
    }
  }
  return mask;
}

bool IsBlank(char c) {
  return c == ' ';
}
bool IsControlOrBlank(char c) {
  return Byte(c) < 33;
}

}  // namespace

ShortStr CapShort(std::string s) {
  if (s.size() > kShortStringMax) s.resize(kShortStringMax);
  return s;
}

char UpperChar(char c) {
  switch (Byte(c)) {
    case 129:
      return static_cast<char>(154);
    case 132:
      return static_cast<char>(142);
    case 148:
      return static_cast<char>(153);
    default:
      return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
}

char LowerChar(char c) {
  switch (Byte(c)) {
    case 154:
      return static_cast<char>(129);
    case 142:
      return static_cast<char>(132);
    case 153:
      return static_cast<char>(148);
    default:
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
}

ShortStr UpperStr(ShortStr s) {
  return MapChars(std::move(s), UpperChar);
}
ShortStr LowerStr(ShortStr s) {
  return MapChars(std::move(s), LowerChar);
}

char OemToAnsiChar(char c) {
  return static_cast<char>(kOemToAnsi[Byte(c)]);
}
char AnsiToOemChar(char c) {
  return static_cast<char>(kAnsiToOem[Byte(c)]);
}
ShortStr OemToAnsiStr(ShortStr s) {
  return MapChars(std::move(s), OemToAnsiChar);
}
ShortStr AnsiToOemStr(ShortStr s) {
  return MapChars(std::move(s), AnsiToOemChar);
}
std::string OemToAnsiText(std::string s) {
  for (char& c : s) c = OemToAnsiChar(c);
  return s;
}

bool HasCodePage437Form(char ansi) {
  const auto c = Byte(ansi);
  if (c < 0x80 || AnsiToOemChar(ansi) != ansi) return true;
  return plat::Cp437ToUnicode(c) == plat::Cp1252ToUnicode(c);
}

bool StrToReal(ShortStr s, Extended& r) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Only the plain decimal form: digits, an optional point with digits and an
  // optional exponent. No hexadecimal, infinity or NaN forms.
  const std::size_t numberStart = i;
  std::size_t mantissaDigits = 0;
  auto skipDigits = [&] {
    std::size_t n = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++n;
    return n;
  };
  mantissaDigits += skipDigits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    mantissaDigits += skipDigits();
  }
  if (mantissaDigits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (skipDigits() == 0) return false;
  }
  if (i != s.size()) return false;
  Extended value = 0;
  const auto [end, error] = std::from_chars(s.data() + numberStart, s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return false;
  r = negative ? -value : value;
  return true;
}

ShortStr IntToShortStr(long long n) {
  return std::to_string(n);
}

namespace {
// Str(x:w:d) through printing the value: any value, any decimals.
ShortStr RealToStrSlowly(Extended r, int width, int decimals);
}  // namespace

void AppendRealToStr(std::string& out, Extended r, int width, int decimals) {
  decimals = ClampDecimals(decimals);
  uint64_t scaled = 0;
  if (std::isfinite(r) && QuickScaledDigits(r, decimals, scaled)) {
    char text[32];
    char* const end = text + sizeof text;
    char* p = end;
    for (int place = 0; place <= decimals || scaled != 0; ++place) {
      if (place == decimals && decimals > 0) *--p = '.';
      *--p = static_cast<char>('0' + scaled % 10);
      scaled /= 10;
    }
    // A value that rounds to zero carries no sign.
    if (r < 0 && std::any_of(p, end, [](char c) { return c >= '1' && c <= '9'; })) *--p = '-';
    const auto length = static_cast<int>(end - p);
    out.append(static_cast<std::size_t>(std::max(0, std::min(width, int{kShortStringMax}) - length)), ' ');
    out.append(p, end);
    return;
  }
  out += RealToStrSlowly(r, width, decimals);
}

ShortStr RealToStr(Extended r, int width, int decimals) {
  std::string text;
  AppendRealToStr(text, r, width, decimals);
  return text;
}

namespace {

ShortStr RealToStrSlowly(Extended r, int width, int decimals) {
  std::string text;
  if (std::isnan(r)) {
    text = "NAN";
  } else if (std::isinf(r)) {
    text = r < 0 ? "-INF" : "INF";
  } else {
    text = UnsignedFixed(r, ClampDecimals(decimals));
    // A value that rounds to zero carries no sign.
    if (r < 0 && HasNonZeroDigit(text)) text.insert(0, 1, '-');
  }
  return CapShort(PadLeftBlanks(std::move(text), std::min(width, int{kShortStringMax})));
}

}  // namespace

PictureSettings& pictureSettings() {
  static PictureSettings settings;
  return settings;
}

ShortStr FormatRealPicture(ShortStr mask, Extended r) {
  mask = CapShort(std::move(mask));
  const auto begin = std::find_if(mask.begin(), mask.end(), IsPictureChar) - mask.begin();
  if (begin == static_cast<long>(mask.size())) return mask;
  const auto end = std::find_if_not(mask.begin() + begin, mask.end(), IsPictureChar) - mask.begin();

  const PictureSettings& settings = pictureSettings();
  char fill = ' ';
  bool floatingCurrency = false;
  bool signInMask = false;
  long lastPunctuation = -1;
  for (long i = begin; i < end; ++i) {
    switch (mask[i]) {
      case '*':
        fill = '*';
        break;
      case '@':
        fill = '0';
        break;
      case '$':
        floatingCurrency = true;
        break;
      case '+':
      case '-':
        signInMask = true;
        break;
      case ',':
      case '.':
        lastPunctuation = i;
        if (settings.foreignPunctuation) mask[i] = mask[i] == ',' ? '.' : ',';
        break;
    }
  }
  if (fill == '0') floatingCurrency = false;

  int digitPlaces = 0;
  int decimals = 0;
  for (long i = begin; i < end; ++i) {
    if (!IsDigitPlace(mask[i])) continue;
    ++digitPlaces;
    if (lastPunctuation >= 0 && i > lastPunctuation) ++decimals;
  }
  const int width = digitPlaces + (decimals > 0 ? 1 : 0);

  std::string text =
      std::isfinite(r) ? UnsignedFixed(r, decimals) : std::string(width + 1, '9');  // never fits
  // A negative amount always shows its minus, whatever the fill; a value
  // that rounds to zero shows none.
  const bool negative = r < 0 && HasNonZeroDigit(text);
  const bool minusNeeded = negative && !signInMask;
  const int room = (floatingCurrency ? 1 : 0) + (minusNeeded ? 1 : 0);
  const int leadingFill = width - static_cast<int>(text.size());
  if (leadingFill < room) return OverflowPicture(std::move(mask), begin, end, negative);

  text.insert(0, leadingFill, fill);
  int front = leadingFill;  // index of the first digit
  if (floatingCurrency) text[--front] = settings.currencyChar;
  // The minus stands just before the digits ("**-7.00", "  -7.00"); with
  // zero fill it leads the field instead ("-007"), set below.
  const bool minusLeadsField = minusNeeded && fill == '0';
  if (minusNeeded && !minusLeadsField) text[front - 1] = '-';

  long next = static_cast<long>(text.size());  // text[next - 1] is the next one to place
  auto takeText = [&]() -> char {
    if (next > 0 && text[next - 1] == '.') --next;
    return next > 0 ? text[--next] : fill;
  };
  for (long i = end - 1; i >= begin; --i) {
    char& place = mask[i];
    if (IsDigitPlace(place)) {
      place = takeText();
    } else if (IsPunctuation(place)) {
      if (next <= leadingFill) place = takeText();  // left of the first digit
    } else if (place == '+') {
      place = negative ? '-' : '+';
    } else if (place == '-') {
      place = negative ? '-' : ' ';
    }
  }
  // The leftmost place always shows fill here: the room check left at least
  // one fill character in front of the digits.
  if (minusLeadsField) mask[begin] = '-';
  return mask;
}

ShortStr RepeatChar(char c, int n) {
  return std::string(std::clamp(n, 0, int{kShortStringMax}), c);
}

ShortStr PadRightChar(ShortStr s, char c, int width) {
  if (static_cast<int>(s.size()) < width) s.append(width - s.size(), c);
  return CapShort(std::move(s));
}

ShortStr PadRightBlanks(ShortStr s, int width) {
  return PadRightChar(std::move(s), ' ', width);
}

ShortStr PadLeftChar(ShortStr s, char c, int width) {
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), c);
  return CapShort(std::move(s));
}

ShortStr PadLeftBlanks(ShortStr s, int width) {
  return PadLeftChar(std::move(s), ' ', width);
}

ShortStr TrimLeading(ShortStr s) {
  s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), IsControlOrBlank));
  return CapShort(std::move(s));
}

ShortStr TrimTrailing(ShortStr s) {
  s.erase(std::find_if_not(s.rbegin(), s.rend(), IsControlOrBlank).base(), s.end());
  return CapShort(std::move(s));
}

ShortStr TrimBlanks(ShortStr s) {
  return TrimLeading(TrimTrailing(std::move(s)));
}

std::string_view TrimBlanksView(std::string_view s) {
  while (!s.empty() && IsControlOrBlank(s.back())) s.remove_suffix(1);
  while (!s.empty() && IsControlOrBlank(s.front())) s.remove_prefix(1);
  return s.substr(0, kShortStringMax);
}

namespace {

// Calls visit(begin, end) for each maximal run of non-delimiters, in order,
// until it returns false.
template <typename Visit>
void ForEachWord(const ShortStr& s, const CharSet& delimiters, Visit visit) {
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && delimiters[Byte(s[i])]) ++i;
    if (i == s.size()) return;
    const std::size_t start = i;
    while (i < s.size() && !delimiters[Byte(s[i])]) ++i;
    if (!visit(start, i)) return;
  }
}

}  // namespace

int CountWords(const ShortStr& s, const CharSet& delimiters) {
  int count = 0;
  ForEachWord(s, delimiters, [&](std::size_t, std::size_t) {
    ++count;
    return true;
  });
  return count;
}

ShortStr GetNthWord(int n, const ShortStr& s, const CharSet& delimiters) {
  ShortStr word;
  if (n < 1) return word;
  int index = 0;
  ForEachWord(s, delimiters, [&](std::size_t start, std::size_t end) {
    if (++index < n) return true;
    word = CapShort(s.substr(start, end - start));
    return false;
  });
  return word;
}

void WrapLine(ShortStr s, ShortStr& line, ShortStr& remainder, bool pad, int width) {
  s = CapShort(std::move(s));
  width = std::max(width, 1);  // a zero width would never make progress
  const int length = static_cast<int>(s.size());
  // Positions are 1-based as in the text's own counting: at(i) is character i.
  auto at = [&](int i) { return s[i - 1]; };
  int split = length;
  if (length > width) {
    split = width;
    while (split <= length && !IsBlank(at(split))) ++split;
    if (split > length) split = length;
    while (split > 0 && IsBlank(at(split))) --split;
    if (split > width) {
      while (split > 0 && !IsBlank(at(split))) --split;
      if (split > 0) {
        while (split > 0 && IsBlank(at(split))) --split;
      } else {
        split = width;  // one word longer than the line: cut it hard
      }
    }
  }
  line = s.substr(0, split);
  const auto rest = s.find_first_not_of(' ', split);
  remainder = rest == std::string::npos ? ShortStr() : s.substr(rest);
  if (pad) line = PadRightBlanks(std::move(line), width);
}

ShortStr EnsureTrailingBackslash(ShortStr path) {
  // A '/' counts as a separator too: paths of the installation may already
  // be written the POSIX way.
  if (!path.empty() && path.back() != ':' && path.back() != '\\' && path.back() != '/') {
    path += '\\';
  }
  return CapShort(std::move(path));
}

std::string StrToPChar(const ShortStr& s) {
  return s;
}

ShortStr PCharToStr(const char* p) {
  if (p == nullptr) return {};
  return std::string(p, strnlen(p, kShortStringMax));
}

void SplitPath(const ShortStr& path, ShortStr& dir, ShortStr& name, ShortStr& ext) {
  const auto dirEnd = path.find_last_of(":\\/");
  const std::size_t nameStart = dirEnd == std::string::npos ? 0 : dirEnd + 1;
  dir = path.substr(0, nameStart);
  const std::string fileName = path.substr(nameStart);
  const auto dot = fileName.rfind('.');
  name = fileName.substr(0, dot);
  ext = dot == std::string::npos ? ShortStr() : fileName.substr(dot);
}

bool FileExistsPath(const ShortStr& name) {
  struct stat info {};
  return !name.empty() && ::stat(plat::ResolvePath(name).c_str(), &info) == 0;
}

}  // namespace foundation
