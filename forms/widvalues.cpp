/*
 * Turns a typed field value back and forth between its text, its in-memory FieldValue and the
 * bytes it takes up in a record, and decides which characters a mask position accepts. The type
 * number picks the branch in almost every function, and ValueSize and the two limit functions give
 * both directions the same sizes and ranges. Typed characters pass AcceptCharForMask one by one,
 * the finished text goes through TextToValue, and WriteBinaryValue stores the result;
 * ReadBinaryValue and ValueToText lead the way back. No state is kept between calls, as locale,
 * user masks and epoch come in as parameters. Conversions that can fail report it by an empty
 * optional or false.
 */
#include "forms/widvalues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "forms/widchars.h"

namespace forms {

// The three type tests compare against the ends of enum blocks, so they hold only while
// TPictureDataType keeps integers and floats together and in this order. A type inserted between
// longint and comp counts as numeric at once.
bool IsIntegerType(uint8_t t) {
  return t >= pftLongInt && t <= pftShortInt;
}
bool IsFloatType(uint8_t t) {
  return t >= pftReal && t <= pftComp;
}
bool IsNumericType(uint8_t t) {
  return t >= pftLongInt && t <= pftComp;
}

// The umlauts are single bytes, not UTF-8. A hex escape takes in every hex digit that follows it,
// so a reworded text with a letter from a to f right after one needs the literal split there.
std::string EntryFieldErrorText(uint16_t code, const std::string& userText) {
  switch (code) {
    case kErrRange:
      return "Der Wert ist nicht im zugelassenen Bereich";
    case kErrType:
      return "Der Wert ist bei diesem Feldtp nicht zugelassen";
    case kErrRequired:
      return "Dieses Feld darf nicht leer sein";
    case kErrDate:
      return "Der Wert ist kein g\xFCltiges Datum";
    case kErrTime:
      return "Der Wert ist keine g\xFCltige Zeit";
    case kErrNoBlanks:
      return "Dieses Feld darf keine Leerzeichen enthalten";
    case kErrEmptyOrFull:
      return "Diese Feld mu\xDF entweder leer oder komplett gef\xFCllt sein";
    default:
      // Codes from 263 to 32767 have no text of their own and give the general one; a user code
      // without a userText gives an empty string.
      return code >= kErrUserFirst ? userText : "Entry Error";
  }
}

uint16_t ValueSize(uint8_t t, uint16_t maxLength) {
  switch (t) {
    case pftString:
      // The sum is cut to 16 bits: a maxLength of 65535 gives 0, which the binary functions refuse
      // just like an unknown type.
      return static_cast<uint16_t>(maxLength + 1);
    case pftChar:
    case pftBoolean:
    case pftYesNo:
    case pftByte:
    case pftShortInt:
      return 1;
    case pftWord:
    case pftInteger:
      return 2;
    case pftLongInt:
    case pftSingle:
    case pftDate:
    case pftTime:
      return 4;
    case pftReal:
      return 6;
    case pftDouble:
    case pftComp:
      return 8;
    case pftExtended:
      return 10;
    default:
      return 0;
  }
}

const char* DefaultMaskFor(uint8_t t) {
  switch (t) {
    case pftString:
      return "XXXXXXXXXXXXXXX";
    case pftChar:
      return "X";
    case pftBoolean:
      return "B";
    case pftYesNo:
      return "Y";
    case pftLongInt:
      return "iiiiiiiiii";
    case pftWord:
      // The integer masks leave room for the longest value: five digits for 65535, and below six
      // places for -32768, three for 255 and four for -128.
      return "99999";
    case pftInteger:
      return "iiiiii";
    case pftByte:
      return "999";
    case pftShortInt:
      return "iiii";
    case pftReal:
    case pftExtended:
    case pftDouble:
    case pftSingle:
      return "##########";
    case pftComp:
      return "iiiiiiiiii";
    default:
      return nullptr;
  }
}

char ConvertCharForMask(char maskChar, char c, char prev, const TWidUserData& user) {
  switch (maskChar) {
    case '!':
    case 'A':
    case 'B':
    case 'E':
    case 'K':
    case 'N':
    case 'Y':
      return WidUpCase(c);
    case 'L':
    case 'l':
      return WidLowCase(c);
    case 'x':
      // Capitalises the start of each word: "nord-ost" becomes "Nord-Ost". For the first position
      // the caller has to pass a blank as prev to get the capital.
      return prev == ' ' || prev == '-' ? WidUpCase(c) : c;
    default:
      // Mask characters not named above take the user's rule: 1 upper case, 2 lower case, 3 word
      // starts as for 'x', anything else unchanged.
      switch (user.CaseRule(maskChar)) {
        case 1:
          return WidUpCase(c);
        case 2:
          return WidLowCase(c);
        case 3:
          return prev == ' ' || prev == '-' ? WidUpCase(c) : c;
        default:
          return c;
      }
  }
}

namespace {
bool Digit(char c) {
  return c >= '0' && c <= '9';
}
// The cast matters where char is signed: a byte such as 0xFC would be negative there and never
// reach the test for letters from 128 up.
bool AlphaSet(char c) {
  return c == ' ' || c == ',' || c == '-' || c == '.' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (static_cast<uint8_t>(c) >= 128 && IsWidLetter(c));
}
}  // namespace

std::optional<char> AcceptCharForMask(char maskChar, char c, char prev, bool convert, const TWidIntlSup& intl,
                                      const TWidUserData& user) {
  if (c == 0) return std::nullopt;
  // Conversion comes before the test, so a typed 'a' passes a 'K' position as 'A'; with convert
  // off the same 'a' is rejected.
  if (convert) c = ConvertCharForMask(maskChar, c, prev, user);
  // Mask characters outside '#' to 'y', such as '!', restrict nothing.
  if (maskChar < '#' || maskChar > 'y') return c;
  auto numberChar = [&](char ch) -> std::optional<char> {
    // A comma is taken as a point, since ParseDecimal reads only the point; ValueToText puts the
    // locale's decimal character back for display.
    if (ch == ',') ch = '.';
    if (ch == ' ' || ch == '-' || ch == '.' || Digit(ch)) return ch;
    return std::nullopt;
  };
  switch (maskChar) {
    case '#':
      return numberChar(c);
    case 'E':
      return c == '+' || c == 'E' ? std::optional<char>(c) : numberChar(c);
    case '9':
    case 'D':
    case 'H':
    case 'M':
    case 'S':
    case 'd':
    case 'h':
    case 'm':
    case 's':
    case 'y':
      return c == ' ' || Digit(c) ? std::optional<char>(c) : std::nullopt;
    case 'i':
      return c == '-' || c == ' ' || Digit(c) ? std::optional<char>(c) : std::nullopt;
    case 'K':
      return c == ' ' || Digit(c) || (c >= 'A' && c <= 'F') ? std::optional<char>(c) : std::nullopt;
    case 'O':
      return c == ' ' || (c >= '0' && c <= '7') ? std::optional<char>(c) : std::nullopt;
    case 'b':
      return c == ' ' || c == '0' || c == '1' ? std::optional<char>(c) : std::nullopt;
    case 'A':
    case 'N':
    case 'a':
    case 'l':
    case 'n':
      return AlphaSet(c) ? std::optional<char>(c) : std::nullopt;
    case 'B':
      return c == intl.TrueChar || c == intl.FalseChar ? std::optional<char>(c) : std::nullopt;
    case 'Y':
      return c == intl.YesChar || c == intl.NoChar ? std::optional<char>(c) : std::nullopt;
    default:
      // Only 1 to 8 are user masks; '9' was handled above as a digit position. The remaining
      // characters, such as 'X', 'x' and 'L', accept any character.
      if (maskChar >= '1' && maskChar <= '8')
        return user.Accepts(maskChar, c) ? std::optional<char>(c) : std::nullopt;
      return c;
  }
}

// A string yields 0. A float must lie within int64 before it gets here, since the cast of a larger
// value or of NaN is undefined; WriteBinaryValue checks the limits first for that reason.
int64_t FieldValueAsInt(const FieldValue& v) {
  if (auto* i = std::get_if<int64_t>(&v)) return *i;
  if (auto* f = std::get_if<long double>(&v)) return static_cast<int64_t>(*f);
  if (auto* c = std::get_if<char>(&v)) return static_cast<uint8_t>(*c);
  if (auto* b = std::get_if<bool>(&v)) return *b;
  return 0;
}

long double FieldValueAsFloat(const FieldValue& v) {
  if (auto* f = std::get_if<long double>(&v)) return *f;
  return static_cast<long double>(FieldValueAsInt(v));
}

// The search is case-sensitive and ordered: one 'b' anywhere makes the mask binary even if it also
// holds 'O' or 'K', while 'B', the boolean position, selects nothing.
NumberBase BaseOfMask(const std::string& mask) {
  if (mask.find('b') != std::string::npos) return NumberBase::Binary;
  if (mask.find('O') != std::string::npos) return NumberBase::Octal;
  if (mask.find('K') != std::string::npos) return NumberBase::Hex;
  return NumberBase::Decimal;
}

std::pair<int64_t, int64_t> IntegerLimits(uint8_t t) {
  switch (t) {
    case pftWord:
      return {0, 65535};
    case pftInteger:
      return {-32768, 32767};
    case pftByte:
      return {0, 255};
    case pftShortInt:
      return {-128, 127};
    // Longint ends up here, and so do dates and times, which FitsBinaryForm checks against the
    // same 32-bit range.
    default:
      return {INT32_MIN, INT32_MAX};
  }
}

std::pair<long double, long double> FloatLimits(uint8_t t) {
  switch (t) {
    case pftReal:
      return {-1.7e38L, 1.7e38L};
    case pftExtended:
      return {-1.1e4932L, 1.1e4932L};
    case pftDouble:
      return {-1.7e308L, 1.7e308L};
    case pftSingle:
      return {-3.4e38L, 3.4e38L};
    case pftComp:
      // Kept below 2^63, about 9.223e18, so that a comp value within the limits can be cast to
      // int64.
      return {-9.2e18L, 9.2e18L};
    default:
      return {0, 0};
  }
}

namespace {

// A decimal number: optional sign, digits with at most one point, optional
// exponent; nothing else. Locale-independent.
std::optional<long double> ParseDecimal(const std::string& text) {
  std::string s = TrimBlanksWid(text);
  if (s.empty()) return std::nullopt;
  const char* b = s.data();
  const char* e = b + s.size();
  // std::from_chars accepts a leading minus but no plus.
  if (*b == '+') ++b;
  long double v = 0;
  auto [p, ec] = std::from_chars(b, e, v, std::chars_format::general);
  // p != e rejects trailing characters, as in "12x", and the last test rejects "inf" and "nan",
  // which from_chars would accept.
  if (ec != std::errc() || p != e || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int64_t> ParseInteger(const std::string& text, NumberBase base) {
  std::string s = TrimBlanksWid(text);
  // A blank integer field counts as 0, not as an error.
  if (s.empty()) return 0;
  if (base == NumberBase::Decimal || base == NumberBase::Hex) {
    // TextToLong is told of hex digits by a leading '$', which is added only when the text lacks
    // it.
    auto v = TextToLong(base == NumberBase::Hex && s[0] != '$' ? "$" + s : s);
    if (!v) return std::nullopt;
    return *v;
  }
  // Binary or octal: at most 32 bits of digits, read as a signed longint.
  int radix = base == NumberBase::Binary ? 2 : 8;
  // Eleven octal digits can carry 33 bits, so the length alone is not enough: "77777777777" passes
  // here and fails the 32-bit test after the loop.
  if (s.size() > (base == NumberBase::Binary ? 32u : 11u)) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c >= '0' + radix) return std::nullopt;
    v = v * radix + (c - '0');
  }
  if (v > 0xFFFFFFFFu) return std::nullopt;
  // The top bit becomes the sign: 32 binary ones, or octal "37777777777", give -1.
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

}  // namespace

std::optional<FieldValue> TextToValue(uint8_t t, const std::string& text, NumberBase base,
                                      const TWidIntlSup& intl, const std::string& dateMask,
                                      const std::string& timeMask, int epoch) {
  switch (t) {
    case pftString:
      return FieldValue(text);
    case pftChar: {
      if (text.empty()) return FieldValue(' ');
      // Reads the code form that ValueToText writes: "#9" is a tab and "#65" an 'A', while a lone
      // '#' is the character itself. An unusable code gives a blank instead of an error.
      if (text[0] == '#' && text.size() > 1) {
        auto code = TextToLong(text.substr(1));
        if (!code || *code < 0 || *code > 255) return FieldValue(' ');
        return FieldValue(static_cast<char>(*code));
      }
      return FieldValue(text[0]);
    }
    case pftBoolean:
    case pftYesNo: {
      char yes = t == pftBoolean ? intl.TrueChar : intl.YesChar;
      // Only the first character counts, and whatever is not the yes character, an empty text
      // included, is false. The text is raised to upper case but the locale's character is not, so
      // that one must be upper case to match.
      return FieldValue(!text.empty() && WidUpCase(text[0]) == yes);
    }
    case pftLongInt:
    case pftWord:
    case pftInteger:
    case pftByte:
    case pftShortInt: {
      auto v = ParseInteger(text, base);
      if (!v) return std::nullopt;
      auto [lo, hi] = IntegerLimits(t);
      if (*v < lo || *v > hi) return std::nullopt;
      return FieldValue(*v);
    }
    case pftReal:
    case pftExtended:
    case pftDouble:
    case pftSingle:
    case pftComp: {
      // Has to come before ParseDecimal, which reports an empty text as an error.
      if (TrimBlanksWid(text).empty()) return FieldValue(0.0L);
      auto v = ParseDecimal(text);
      if (!v) return std::nullopt;
      auto [lo, hi] = FloatLimits(t);
      if (*v < lo || *v > hi) return std::nullopt;
      // The limits are rounded figures; whether the six-byte form can hold the number is decided
      // by its own conversion.
      if (t == pftReal && !foundation::Real48::tryFrom(*v)) return std::nullopt;
      // Comp holds whole numbers only. In the default rounding mode halves go to the even
      // neighbour: 2.5 becomes 2 and 3.5 becomes 4.
      long double value = t == pftComp ? std::nearbyintl(*v) : *v;
      // "-0" or "-0,4" in a comp field is zero; a stored -0 would print as "-0,00".
      return FieldValue(value == 0 ? 0.0L : value);
    }
    case pftDate: {
      WidDate d = intl.MaskTextToDate(text, dateMask, epoch);
      if (d == BadDate) return std::nullopt;
      return FieldValue(int64_t{d});
    }
    case pftTime: {
      WidTime tm = intl.MaskTextToTime(text, timeMask);
      if (tm == BadTime) return std::nullopt;
      return FieldValue(int64_t{tm});
    }
    default:
      return std::nullopt;
  }
}

namespace {

std::string Scientific(long double v, int decimals) {
  char buf[128];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, decimals);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string FixedText(long double v, int decimals) {
  long double scale = std::pow(10.0L, decimals);
  // Rounds before printing because to_chars rounds exact ties to even: 0.125 with two places is
  // scaled to 12.5, rounded to 13 and shown as 0.13, not 0.12. From 1e18 on the scaled number
  // nearly fills the 64-bit mantissa, so it is left as it is.
  if (std::fabs(v) * scale < 1e18L) v = std::round(v * scale) / scale;
  if (v == 0) v = 0;  // -0 shows as 0
  // Room for every integer digit of the largest extended value, sign, point and decimals.
  std::string out(std::numeric_limits<long double>::max_exponent10 + 4 + std::max(decimals, 0), '\0');
  auto r = std::to_chars(out.data(), out.data() + out.size(), v, std::chars_format::fixed, decimals);
  // A failed conversion gives an empty text, which ValueToText answers by switching to scientific
  // notation.
  out.resize(r.ec == std::errc() ? r.ptr - out.data() : 0);
  return out;
}

std::string ValueToText(uint8_t t, const FieldValue& v, NumberBase base, int decimals, bool exponent,
                        uint16_t maxLength, const TWidIntlSup& intl, const std::string& dateMask,
                        const std::string& timeMask, int epoch) {
  switch (t) {
    case pftString:
      if (auto* s = std::get_if<std::string>(&v)) return *s;
      return {};
    case pftChar: {
      char c = static_cast<char>(FieldValueAsInt(v));
      // Blanks and control characters would be invisible in a range text, so they appear as codes,
      // a blank as "#32". Without the cast, characters from 128 up would count as negative where
      // char is signed and be shown as codes too.
      if (static_cast<uint8_t>(c) < '!') {
        std::string code = std::to_string(static_cast<uint8_t>(c));
        code.insert(code.begin(), '#');
        return code;
      }
      return std::string(1, c);
    }
    case pftBoolean:
      return std::string(1, FieldValueAsInt(v) ? intl.TrueChar : intl.FalseChar);
    case pftYesNo:
      return std::string(1, FieldValueAsInt(v) ? intl.YesChar : intl.NoChar);
    case pftLongInt:
    case pftWord:
    case pftInteger:
    case pftByte:
    case pftShortInt: {
      int64_t i = FieldValueAsInt(v);
      int size = ValueSize(t, 0);
      // Cuts a negative number to the width of its type, so -1 as a shortint becomes 0xFF. Four
      // bytes are handled apart because shifting a 32-bit number by 32 is undefined.
      uint32_t bits = static_cast<uint32_t>(i) & (size == 4 ? 0xFFFFFFFFu : ((1u << (size * 8)) - 1));
      switch (base) {
        case NumberBase::Hex:
          return LongToHex(bits, size);
        case NumberBase::Octal:
          // Keeps the digits the type needs, (size * 8 + 2) / 3, which is 3, 6 or 11 for 1, 2 or 4
          // bytes. The offsets here and in the binary case count on helper texts of 12 and 32
          // characters.
          return LongToOctal(bits).substr(12 - (size * 8 + 2) / 3);
        case NumberBase::Binary:
          return LongToBinary(bits).substr(32 - size * 8);
        default:
          return std::to_string(i);
      }
    }
    case pftReal:
    case pftExtended:
    case pftDouble:
    case pftSingle:
    case pftComp: {
      long double f = FieldValueAsFloat(v);
      if (f == 0) f = 0;  // no "-0"
      std::string s;
      if (!exponent) {
        s = RemoveTrailingZeros(FixedText(f, decimals));
        // Too long for the field: the cleared text sends the value on to scientific notation, the
        // same path a set exponent flag takes.
        if (s.size() > maxLength) s.clear();
      }
      if (s.empty()) {
        // With 2 decimals and a maxLength of 15 the width is 11, which leaves 4 mantissa decimals,
        // or 3 for a negative number, whose sign takes a place. A very short field still gets one.
        int width = decimals > 0 && decimals + 9 < maxLength ? decimals + 9 : maxLength;
        int digits = std::max(width - 7 - (f < 0 ? 1 : 0), 1);
        s = RemoveMantissaZeros(TrimBlanksWid(Scientific(f, digits)));
      }
      for (char& c : s)
        if (c == '.') c = intl.DecimalChar;
      return s;
    }
    case pftDate: {
      int64_t d = FieldValueAsInt(v);
      // A negative number is no date and shows as empty text; times do the same below.
      return d < 0 ? std::string() : intl.DateToMaskText(static_cast<WidDate>(d), dateMask, false, epoch);
    }
    case pftTime: {
      int64_t tm = FieldValueAsInt(v);
      return tm < 0 ? std::string() : intl.TimeToMaskText(static_cast<WidTime>(tm), timeMask, false);
    }
    default:
      return {};
  }
}

namespace {

// Whether a number fits the binary form of its type (NaN never does).
bool FitsBinaryForm(uint8_t t, const FieldValue& v) {
  // A NaN fails both comparisons below, so it is refused without a test of its own.
  long double f = FieldValueAsFloat(v);  // exact for every int64
  if (IsIntegerType(t) || t == pftDate || t == pftTime) {
    auto [lo, hi] = IntegerLimits(t);
    return f >= lo && f <= hi;
  }
  if (t == pftReal) return foundation::Real48::tryFrom(f).has_value();
  if (IsFloatType(t)) {
    auto [lo, hi] = FloatLimits(t);
    return f >= lo && f <= hi;
  }
  // Strings, characters and booleans always fit, as WriteBinaryValue cuts or reduces them itself.
  return true;
}

}  // namespace

bool WriteBinaryValue(uint8_t t, const FieldValue& v, uint16_t maxLength, std::span<uint8_t> out) {
  uint16_t size = ValueSize(t, maxLength);
  // All checks stand before the first write, which is what keeps `out` untouched on failure.
  if (size == 0 || out.size() < size || !FitsBinaryForm(t, v)) return false;
  // Copies bytes because a value may lie at any address within a record, where a typed store could
  // be misaligned.
  auto put = [&](const void* p, size_t n) { std::memcpy(out.data(), p, n); };
  switch (t) {
    case pftString: {
      const std::string* s = std::get_if<std::string>(&v);
      std::string text = s ? s->substr(0, maxLength) : std::string();
      // Clears the whole slot first, so no remains of a longer earlier string stay behind the new
      // one.
      std::memset(out.data(), 0, size);
      out[0] = static_cast<uint8_t>(text.size());
      std::memcpy(out.data() + 1, text.data(), text.size());
      return true;
    }
    case pftChar:
      out[0] = static_cast<uint8_t>(FieldValueAsInt(v));
      return true;
    case pftBoolean:
    case pftYesNo:
      out[0] = FieldValueAsInt(v) ? 1 : 0;
      return true;
    case pftLongInt:
    case pftDate:
    case pftTime: {
      int32_t i = static_cast<int32_t>(FieldValueAsInt(v));
      put(&i, 4);
      return true;
    }
    case pftWord:
    case pftInteger: {
      // Serves both signed and unsigned: -2 is stored as 0xFFFE, and ReadBinaryValue tells the two
      // apart by type.
      uint16_t i = static_cast<uint16_t>(FieldValueAsInt(v));
      put(&i, 2);
      return true;
    }
    case pftByte:
    case pftShortInt:
      out[0] = static_cast<uint8_t>(FieldValueAsInt(v));
      return true;
    case pftReal:
      put(foundation::Real48(FieldValueAsFloat(v)).bytes().data(), 6);
      return true;
    case pftExtended: {
      // The 10 significant bytes of the x87 extended format (x86-64 long double).
      static_assert(std::numeric_limits<long double>::digits == 64, "extended values need the x87 format");
      long double f = FieldValueAsFloat(v);
      put(&f, 10);
      return true;
    }
    case pftDouble: {
      double d = static_cast<double>(FieldValueAsFloat(v));
      put(&d, 8);
      return true;
    }
    case pftSingle: {
      float f = static_cast<float>(FieldValueAsFloat(v));
      put(&f, 4);
      return true;
    }
    case pftComp: {
      // Rounds a float here because FieldValueAsInt would truncate it, storing 2 for 2.7. A value
      // already held as an integer is taken directly.
      int64_t i = std::holds_alternative<long double>(v)
                      ? static_cast<int64_t>(std::nearbyintl(FieldValueAsFloat(v)))
                      : FieldValueAsInt(v);
      put(&i, 8);
      return true;
    }
    default:
      return false;
  }
}

std::optional<FieldValue> ReadBinaryValue(uint8_t t, uint16_t maxLength, std::span<const uint8_t> in) {
  uint16_t size = ValueSize(t, maxLength);
  if (size == 0 || in.size() < size) return std::nullopt;
  auto get = [&](void* p, size_t n) { std::memcpy(p, in.data(), n); };
  switch (t) {
    case pftString: {
      // The length byte comes from the record and may exceed the field: with 200 in it and a
      // maxLength of 20, only 20 characters are read.
      size_t n = std::min<size_t>(in[0], maxLength);
      return FieldValue(std::string(reinterpret_cast<const char*>(in.data() + 1), n));
    }
    case pftChar:
      return FieldValue(static_cast<char>(in[0]));
    case pftBoolean:
    case pftYesNo:
      // Any byte but 0 reads as true, though writing stores only 0 or 1.
      return FieldValue(in[0] != 0);
    case pftLongInt:
    case pftDate:
    case pftTime: {
      int32_t i;
      get(&i, 4);
      return FieldValue(int64_t{i});
    }
    case pftWord: {
      uint16_t i;
      get(&i, 2);
      return FieldValue(int64_t{i});
    }
    case pftInteger: {
      // The signed type gives the sign back when widened: the bytes of 0xFFFE read as -2 here, but
      // as 65534 for a word.
      int16_t i;
      get(&i, 2);
      return FieldValue(int64_t{i});
    }
    case pftByte:
      return FieldValue(int64_t{in[0]});
    case pftShortInt:
      // Without the cast to int8_t a stored 0xFF would read as 255 instead of -1.
      return FieldValue(int64_t{static_cast<int8_t>(in[0])});
    case pftReal: {
      std::array<uint8_t, 6> b;
      get(b.data(), 6);
      return FieldValue(foundation::Real48::fromBytes(b).value());
    }
    case pftExtended: {
      // Set to zero first, since the copy fills only 10 of the bytes a long double takes up.
      long double f = 0;
      get(&f, 10);
      return FieldValue(f);
    }
    case pftDouble: {
      double d;
      get(&d, 8);
      return FieldValue(static_cast<long double>(d));
    }
    case pftSingle: {
      float f;
      get(&f, 4);
      return FieldValue(static_cast<long double>(f));
    }
    case pftComp: {
      int64_t i;
      get(&i, 8);
      // Returned as a float, the same alternative TextToValue gives for comp; the 64-bit mantissa
      // holds every int64 exactly.
      return FieldValue(static_cast<long double>(i));
    }
    default:
      return std::nullopt;
  }
}

}  // namespace forms
