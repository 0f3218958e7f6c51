#pragma once
// The string toolkit: case mapping with the umlauts of code page 437, the
// code-page tables between 437 and the window code page (1252), number text,
// the picture formatter, padding, trimming, words, word wrap and paths.
//
// Texts are std::string holding bytes; every function takes its input by
// value and returns a new text of at most 255 characters unless stated.

#include <bitset>
#include <string>
#include <string_view>

#include "foundation/real48.h"
#include "foundation/shortstrtype.h"

namespace foundation {

using CharSet = std::bitset<256>;

// Cuts a text to the 255 characters a short string holds.
ShortStr CapShort(std::string s);

// Case and code page.
char UpperChar(char c);
ShortStr UpperStr(ShortStr s);
char LowerChar(char c);
ShortStr LowerStr(ShortStr s);
char OemToAnsiChar(char c);
char AnsiToOemChar(char c);
ShortStr OemToAnsiStr(ShortStr s);
ShortStr AnsiToOemStr(ShortStr s);
// The whole of a text shown to the user (a message naming long paths), in
// the window code page: not cut to a short string's length.
std::string OemToAnsiText(std::string s);
// Whether a window code page character has a form in code page 437: its
// own code there, or a pair of the conversion above. The euro sign and
// letters such as "\xC7" have none; stored unchanged they would read back
// as a different character.
[[nodiscard]] bool HasCodePage437Form(char ansi);
// The euro sign of the window code page, which has no form in code page 437.
inline constexpr char kEuroSign = '\x80';

// Numbers.
[[nodiscard]] bool StrToReal(ShortStr s, Extended& r);
ShortStr IntToShortStr(long long n);
ShortStr RealToStr(Extended r, int width, int decimals);
// RealToStr appended to `out`, without a string of its own.
void AppendRealToStr(std::string& out, Extended r, int width, int decimals);
// Merges the digits of r into a picture mask ('#', '@', '*', '$', '-', '+',
// ',' and '.'). A negative amount always shows a minus (in front of the
// digits, or leading the field under '@' fill) unless the mask carries the
// sign; a number without room gives the mask with its digit places as '*'.
ShortStr FormatRealPicture(ShortStr mask, Extended r);

// Picture-formatter settings, fixed at start.
struct PictureSettings {
  char currencyChar = '$';
  bool foreignPunctuation = false;
};
PictureSettings& pictureSettings();

// Padding, trimming, repetition.
ShortStr RepeatChar(char c, int n);
ShortStr PadRightChar(ShortStr s, char c, int width);
ShortStr PadRightBlanks(ShortStr s, int width);
ShortStr PadLeftChar(ShortStr s, char c, int width);
ShortStr PadLeftBlanks(ShortStr s, int width);
ShortStr TrimLeading(ShortStr s);
ShortStr TrimTrailing(ShortStr s);
ShortStr TrimBlanks(ShortStr s);
// The part of s that TrimBlanks keeps, without a copy.
std::string_view TrimBlanksView(std::string_view s);

// Words and lines.
int CountWords(const ShortStr& s, const CharSet& delimiters);
ShortStr GetNthWord(int n, const ShortStr& s, const CharSet& delimiters);
// Splits s at the last word boundary within the width (a width below 1
// counts as 1); a longer word is cut hard.
void WrapLine(ShortStr s, ShortStr& line, ShortStr& remainder, bool pad, int width);

// Paths and C strings.
// Appends '\' unless the path is empty or ends in ':', '\' or '/'.
ShortStr EnsureTrailingBackslash(ShortStr path);
// For callers of zero-terminated interfaces: a zero-terminated copy of s, empty for the empty text.
std::string StrToPChar(const ShortStr& s);
ShortStr PCharToStr(const char* p);
// dir ends at the last '\', '/' or ':'; ext is the last '.' of the name on.
void SplitPath(const ShortStr& path, ShortStr& dir, ShortStr& name, ShortStr& ext);
[[nodiscard]] bool FileExistsPath(const ShortStr& name);

}  // namespace foundation
