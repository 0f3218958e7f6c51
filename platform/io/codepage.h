#pragma once
// Character sets at the edges of the system: data files keep code page 437,
// controls and file names hold the window code page (Windows-1252), Qt and
// the terminal speak Unicode. These tables are the platform's own; Qt has
// Latin-1 but no 1252 converter.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Window code page bytes (Windows-1252).
using AnsiString = std::string;

// The full code page 437 mapping (box drawing, Greek, symbols), the one the
// window system applied to message texts. Control codes stay themselves so
// that line breaks survive.
char16_t Cp437ToUnicode(unsigned char c);
std::string Cp437ToUtf8(std::string_view oem);

// Windows-1252; every byte maps, the five unassigned ones to the C1 controls
// of the same number, so bytes survive a round trip.
char16_t Cp1252ToUnicode(unsigned char c);
std::optional<unsigned char> UnicodeToCp1252(char32_t u);
std::string Cp1252ToUtf8(std::string_view ansi);
// Characters without a 1252 byte become the replacement.
std::string Utf8ToCp1252(std::string_view utf8, char replacement = '?');

// The number the window system gives the symbol fonts' code page: their
// bytes stand for the Symbol font's Greek letters and signs.
inline constexpr int kSymbolCodePage = 42;

// The characters of a single-byte code page by byte: 1252 and 437 from the
// tables above, the symbol fonts' own, any other through the C library's
// converters (Mac Roman as 10000). U+0000 marks a byte above 0 that the
// code page leaves undefined or that only starts a multi-byte character;
// empty when the code page is unknown.
std::optional<std::array<char32_t, 256>> CodePageTable(int codePage);

// A code page's characters of one or more bytes (the double-byte code
// pages' pairs) through the C library's converters.
class CodePageConverter {
 public:
  explicit CodePageConverter(int codePage);
  ~CodePageConverter();
  CodePageConverter(const CodePageConverter&) = delete;
  CodePageConverter& operator=(const CodePageConverter&) = delete;
  // False when the C library does not know the code page.
  [[nodiscard]] bool valid() const { return cd_ != nullptr; }
  // The one character the bytes make together, U+0000 when they make none.
  char32_t Convert(std::string_view bytes);

 private:
  void* cd_ = nullptr;
};

// Upper-case ASCII letters made lower case, every other byte kept: file
// names, profile keys and font names compare this way in any code page.
std::string FoldAscii(std::string_view text);

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// Code points of a UTF-8 text; malformed bytes give U+FFFD each.
std::u32string DecodeUtf8(std::string_view utf8);

}  // namespace plat
