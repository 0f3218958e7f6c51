/*
 * Converts text between single-byte code pages, UTF-8 and Unicode code points. Bytes become code
 * points through the fixed tables and are then written by AppendUtf8; the way back to Windows-1252
 * decodes the UTF-8 first and looks each code point up in reverse. CodePageTable answers from the
 * fixed tables where it can and otherwise builds its result byte by byte with a CodePageConverter,
 * which owns an iconv descriptor for its lifetime. In those tables the value 0 means that a byte
 * has no character.
 */
#include "platform/io/codepage.h"

#include <iconv.h>

#include <array>
#include <cstdint>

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

// The ranges choose the shortest form, one to four bytes. The lead byte carries the top bits and
// each following byte six more: U+20AC becomes E2 82 AC.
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
  // Entry 0 belongs to byte 128, so byte 0x81 reads entry 1, U+00FC.
  if (c >= 128) return kCp437High[c - 128];
  // The text controls keep their meaning (line breaks in message texts); the
  // two printable symbols below 32 that the system's texts use are mapped.
  if (c == 0x14) return u'\u00B6';
  if (c == 0x15) return u'\u00A7';
  return c;
}

char16_t Cp1252ToUnicode(unsigned char c) {
  // Only 128..159 need the table: byte 0x80 gives U+20AC, while 0xE4 is already its own code
  // point, U+00E4.
  if (c >= 128 && c < 160) return kCp1252C1[c - 128];
  return c;
}

std::optional<unsigned char> UnicodeToCp1252(char32_t u) {
  // Code points 128..159 are not passed through here but must be found in the table: U+0081 is
  // there and gives byte 0x81, U+0080 is not and has no byte.
  if (u < 128 || (u >= 160 && u < 256)) return static_cast<unsigned char>(u);
  // The table's values are all different, so the first match is the only one and bytes survive the
  // round trip.
  for (int i = 0; i < 32; ++i) {
    if (kCp1252C1[i] == u) return static_cast<unsigned char>(128 + i);
  }
  return std::nullopt;
}

std::string Cp437ToUtf8(std::string_view oem) {
  std::string out;
  // Only a starting size: a byte that maps beyond ASCII takes two or three bytes in UTF-8, and the
  // string grows as needed.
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

// The lead byte tells how many bytes follow and gives the top bits. A sequence that fails costs
// only its first byte, and decoding resumes at the next one, so E2 82 41 gives U+FFFD, U+FFFD and
// "A".
std::u32string DecodeUtf8(std::string_view utf8) {
  std::u32string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    // Without the unsigned type, bytes from 0x80 up could be negative where char is signed and
    // would pass the ASCII test below.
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
      // Reached by a continuation byte without a lead, or by a byte from F8 up.
      out += U'\uFFFD';
      ++i;
      continue;
    }
    // The last byte of the sequence must lie inside the text; a text ending in E2 82 needs index 2
    // of 2 bytes and fails here, before anything is read past the end.
    bool valid = i + static_cast<std::size_t>(extra) < utf8.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const auto cont = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((cont & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      // For E2 82 AC, c goes from 0x02 to 0x82 to 0x20AC.
      c = (c << 6) | (cont & 0x3F);
    }
    if (!valid) {
      out += U'\uFFFD';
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
    // Compares ranges instead of calling tolower, so the result does not depend on the locale, and
    // bytes from 128 up, parts of UTF-8 sequences included, stay as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

std::string Utf8ToCp1252(std::string_view utf8, char replacement) {
  std::string out;
  for (const char32_t c : DecodeUtf8(utf8)) {
    const auto b = UnicodeToCp1252(c);
    // One byte comes out per code point. Malformed input arrives as U+FFFD, which has no 1252
    // byte, and so becomes the replacement too.
    out += b ? static_cast<char>(*b) : replacement;
  }
  return out;
}

namespace {

// The Symbol font, bytes 0x20..0xFF as Unicode (0: no character).
constexpr std::array<char16_t, 224> kSymbol = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C,
    0x2212, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039,
    0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6,
    0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3,
    0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F, 0x203E,
    0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC,
    0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6,
    0x007B, 0x007C, 0x007D, 0x223C, 0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0x20AC, 0x03D2,
    0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192,
    0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
    0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A,
    0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F,
    0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0x00AE,
    0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,
    0,      0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB,
    0x23AC, 0x23AD, 0,
};

// A code page through the C library's converters; one byte at a time, so a
// byte that only starts a character stays undefined.
std::optional<std::array<char32_t, 256>> ConvertedTable(int codePage) {
  CodePageConverter converter(codePage);
  if (!converter.valid()) return std::nullopt;
  std::array<char32_t, 256> table{};
  // Byte 0 is left out, as its entry is already U+0000. One converter serves all the bytes because
  // Convert resets its state at each call.
  for (int b = 1; b < 256; ++b) {
    const char in = static_cast<char>(b);
    table[static_cast<size_t>(b)] = converter.Convert(std::string_view(&in, 1));
  }
  return table;
}

}  // namespace

CodePageConverter::CodePageConverter(int codePage) {
  // 1250 becomes "CP1250"; Mac Roman needs a name of its own.
  const std::string name = codePage == 10000 ? "MACINTOSH" : "CP" + std::to_string(codePage);
  // The target names its byte order, so no byte order mark precedes the character and Convert can
  // rely on the layout. A number of 0 or less takes the same failure value as iconv_open, and cd_
  // then stays null.
  iconv_t cd = codePage > 0 ? iconv_open("UTF-32LE", name.c_str()) : reinterpret_cast<iconv_t>(-1);
  if (cd != reinterpret_cast<iconv_t>(-1)) cd_ = cd;
}

CodePageConverter::~CodePageConverter() {
  if (cd_) iconv_close(static_cast<iconv_t>(cd_));
}

char32_t CodePageConverter::Convert(std::string_view bytes) {
  if (!cd_ || bytes.empty()) return 0;
  auto cd = static_cast<iconv_t>(cd_);
  // Returns the descriptor to its initial state, so that an earlier call, a failed one included,
  // cannot affect this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // iconv wants a pointer to non-const input, hence the copy.
  std::string in(bytes);
  unsigned char out[16] = {};
  char* inp = in.data();
  char* outp = reinterpret_cast<char*>(out);
  size_t inLeft = in.size(), outLeft = sizeof out;
  // Exactly one character is four bytes of output. An invalid or incomplete sequence makes iconv
  // fail, and two characters would write eight bytes; both give 0.
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
      sizeof out - outLeft != 4)
    return 0;
  // The top byte is widened to unsigned before its shift, as shifting an int by 24 could reach the
  // sign bit. AC 20 00 00 gives U+20AC.
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24);
}

std::optional<std::array<char32_t, 256>> CodePageTable(int codePage) {
  std::array<char32_t, 256> table{};
  if (codePage == 1252 || codePage == 437) {
    for (int b = 1; b < 256; ++b)
      table[static_cast<size_t>(b)] = codePage == 437 ? Cp437ToUnicode(static_cast<unsigned char>(b))
                                                      : Cp1252ToUnicode(static_cast<unsigned char>(b));
    return table;
  }
  // Tested before the general case, which would ask iconv for a "CP42". Bytes below 0x20 stand for
  // themselves; byte 0x61 reads entry 0x41 of kSymbol, U+03B1.
  if (codePage == kSymbolCodePage) {
    for (int b = 1; b < 0x20; ++b) table[static_cast<size_t>(b)] = static_cast<char32_t>(b);
    for (int b = 0x20; b < 256; ++b) table[static_cast<size_t>(b)] = kSymbol[static_cast<size_t>(b - 0x20)];
    return table;
  }
  if (codePage <= 0) return std::nullopt;
  return ConvertedTable(codePage);
}

}  // namespace plat
