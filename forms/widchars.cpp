/*
 * Maps case and letter class for code page 1252 through lookup tables and converts numbers to and
 * from text. The tables are built once, on first use, and do not depend on the C locale.
 * TextToLong reports unusable input as nullopt; the formatting helpers write a fixed number of
 * digits with leading zeros.
 */
#include "forms/widchars.h"

#include <array>
#include <cctype>
#include <cstdlib>

namespace forms {

namespace {

struct CaseTables {
  std::array<uint8_t, 256> upper{}, lower{};
  std::array<bool, 256> letter{};
  CaseTables() {
    // Identity first, so bytes without a partner map to themselves; pair then overrides both
    // directions, e.g. 0xC9 and 0xE9.
    for (int i = 0; i < 256; ++i) upper[i] = lower[i] = static_cast<uint8_t>(i);
    auto pair = [&](int up, int low) {
      upper[low] = static_cast<uint8_t>(up);
      lower[up] = static_cast<uint8_t>(low);
      letter[up] = letter[low] = true;
    };
    for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
    pair(0x8A, 0x9A);  // S with caron
    pair(0x8C, 0x9C);  // OE
    pair(0x8E, 0x9E);  // Z with caron
    pair(0x9F, 0xFF);  // Y with diaeresis
    // 0xD7 and the byte 32 above it, 0xF7, are the multiplication and division signs, not letters.
    for (int c = 0xC0; c <= 0xDE; ++c)
      if (c != 0xD7) pair(c, c + 32);
    // Letters without a case partner in the code page.
    for (int c : {0x83, 0xAA, 0xB5, 0xBA, 0xDF}) letter[c] = true;
  }
};

const CaseTables& tables() {
  static const CaseTables t;
  return t;
}

}  // namespace

char WidUpCase(char c) {
  // char may be signed; without the cast, bytes above 127 would index outside the table.
  return static_cast<char>(tables().upper[static_cast<uint8_t>(c)]);
}
char WidLowCase(char c) {
  return static_cast<char>(tables().lower[static_cast<uint8_t>(c)]);
}
std::string WidUpCaseStr(std::string s) {
  for (char& c : s) c = WidUpCase(c);
  return s;
}
bool IsWidLetter(char c) {
  return tables().letter[static_cast<uint8_t>(c)];
}

std::string TrimBlanksWid(const std::string& s) {
  auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

std::string RemoveTrailingZeros(const std::string& s) {
  // Without this test "100" would shrink to "1".
  if (s.find('.') == std::string::npos) return s;
  std::string r = s;
  while (!r.empty() && r.back() == '0') r.pop_back();
  if (!r.empty() && r.back() == '.') r.pop_back();
  return r;
}

std::string RemoveMantissaZeros(const std::string& s) {
  // The exponent is split off first, or "1.50E+10" would lose the zero at its end instead of the
  // one in the mantissa.
  auto e = s.find_first_of("eE");
  if (e == std::string::npos) return s;
  return RemoveTrailingZeros(s.substr(0, e)) + s.substr(e);
}

std::string LongToBinary(uint32_t v) {
  std::string r(32, '0');
  for (int i = 31; i >= 0; --i, v >>= 1) r[i] = static_cast<char>('0' + (v & 1));
  return r;
}

std::string LongToOctal(uint32_t v) {
  // 32 bits need 11 octal digits, so the first of the 12 is always 0.
  std::string r(12, '0');
  for (int i = 11; i >= 0; --i, v >>= 3) r[i] = static_cast<char>('0' + (v & 7));
  return r;
}

std::string LongToHex(uint32_t v, int bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string r(bytes * 2, '0');
  for (int i = bytes * 2 - 1; i >= 0; --i, v >>= 4) r[i] = kDigits[v & 15];
  return r;
}

// Accepts an optional sign, then a prefix, then digits: "-$10" gives -16, while "-" or "0x" alone
// gives nullopt.
std::optional<int32_t> TextToLong(const std::string& text) {
  std::string s = TrimBlanksWid(text);
  if (s.empty()) return std::nullopt;
  bool negative = false;
  size_t i = 0;
  if (s[i] == '-' || s[i] == '+') negative = s[i++] == '-';
  int base = 10;
  if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  } else if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  }
  if (i >= s.size()) return std::nullopt;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    int d;
    char c = s[i];
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      return std::nullopt;
    // Checked after each digit, so v stays far below the int64_t limit. Decimal 2147483648 passes
    // here because a minus sign makes it valid; the final test refuses it without one.
    v = v * base + d;
    // Hexadecimal texts may fill all 32 bits; decimal ones must fit signed.
    if (v > (base == 16 ? int64_t{0xFFFFFFFF} : int64_t{0x80000000})) return std::nullopt;
  }
  if (base == 16) {
    // Negated as unsigned, where wrapping is defined: "0xFFFFFFFF" gives -1 and "-0xFFFFFFFF"
    // gives 1.
    uint32_t bits = static_cast<uint32_t>(v);
    return static_cast<int32_t>(negative ? 0u - bits : bits);
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(v);
}

std::string NormalizeNumberText(const std::string& text, char decimalChar) {
  std::string s = TrimBlanksWid(text);
  // With ',' as the decimal character, "12," becomes "12", ",5" becomes "0.5" and a lone ","
  // becomes empty.
  if (!s.empty() && s.back() == decimalChar) s.pop_back();
  for (char& c : s)
    if (c == decimalChar) c = '.';
  if (!s.empty() && s.front() == '.') s.insert(s.begin(), '0');
  if (!s.empty() && s.back() == '.') s.push_back('0');
  return s;
}

}  // namespace forms
