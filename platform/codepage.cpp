/*
 * Converts text between code page 437, Windows-1252 and UTF-8 by way of Unicode code points.
 * Single bytes are widened through two tables for the ranges that differ and then encoded by
 * AppendUtf8; the other way, DecodeUtf8 yields code points that are looked up in the Windows-1252
 * table. Malformed input and characters without a byte turn into substitutes instead of stopping a
 * conversion. The functions keep no state between calls.
 */
#include "platform/codepage.h"

#include <array>

namespace plat {

namespace {

// Code page 437, bytes 128..255.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Windows-1252, bytes 128..159 (the five unassigned bytes map to the C1
// controls of the same value, as Windows does); 160..255 equal Latin-1.
constexpr std::array<char16_t, 32> kCp1252C1 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

// The ranges choose one to four bytes, with six bits in each byte after the first. U+20AC takes
// the three-byte branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char16_t Cp437ToUnicode(unsigned char c) {
  if (c >= 128) return kCp437High[c - 128];
  // The text controls keep their meaning (line breaks in message texts); the
  // two printable symbols below 32 that the system's texts use are mapped.
  if (c == 0x14) return u'\u00B6';
  if (c == 0x15) return u'\u00A7';
  return c;
}

char16_t Cp1252ToUnicode(unsigned char c) {
  if (c >= 128 && c < 160) return kCp1252C1[c - 128];
  return c;
}

std::optional<unsigned char> UnicodeToCp1252(char32_t u) {
  // Code points 128..159 are left to the table, since most of those bytes mean other characters:
  // U+20AC is found at index 0 and gives 128, U+0081 at index 1 gives 129, and U+0080 is not there
  // and gives nullopt.
  if (u < 128 || (u >= 160 && u < 256)) return static_cast<unsigned char>(u);
  for (int i = 0; i < 32; ++i) {
    if (kCp1252C1[i] == u) return static_cast<unsigned char>(128 + i);
  }
  return std::nullopt;
}

std::string Cp437ToUtf8(std::string_view oem) {
  std::string out;
  out.reserve(oem.size());
  for (const char c : oem) AppendUtf8(out, Cp437ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::string Cp1252ToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (const char c : ansi) AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::u32string DecodeUtf8(std::string_view utf8) {
  std::u32string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    int extra = 0;
    char32_t c = 0;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1;
      c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2;
      c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3;
      c = b & 0x07;
    } else {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    // The last continuation byte must lie inside the input. For a lone E2 82 the test is 0 + 2 <
    // 2, so E2 becomes U+FFFD, and 82, which cannot start a character, becomes a second one.
    bool valid = i + static_cast<std::size_t>(extra) < utf8.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const auto cont = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((cont & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      c = (c << 6) | (cont & 0x3F);
    }
    if (!valid) {
      out += U'\uFFFD';
      // Only the lead byte is skipped, so a good character right after it is kept: C3 41 decodes
      // to U+FFFD and 'A'.
      ++i;
      continue;
    }
    out += c;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::string FoldAscii(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    // Bytes from 128 up stay as they are, and the length does not change.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

std::string Utf8ToCp1252(std::string_view utf8, char replacement) {
  std::string out;
  for (const char32_t c : DecodeUtf8(utf8)) {
    const auto b = UnicodeToCp1252(c);
    // One output byte per code point, not per input byte; the U+FFFD of malformed input has no
    // Windows-1252 byte either and becomes the replacement too.
    out += b ? static_cast<char>(*b) : replacement;
  }
  return out;
}

}  // namespace plat
