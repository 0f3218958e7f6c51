#pragma once
// Character and text helpers of the widget library. Characters are bytes of
// the window code page (1252); upper and lower case and the alphabetic class
// of bytes 128..255 follow the letters of that code page.

#include <cstdint>
#include <optional>
#include <string>

namespace forms {

char WidUpCase(char c);
char WidLowCase(char c);
std::string WidUpCaseStr(std::string s);
// Letters of the code page (ASCII and the accented letters above 127).
[[nodiscard]] bool IsWidLetter(char c);

// Blanks trimmed at both ends.
std::string TrimBlanksWid(const std::string& s);
// "12.500" -> "12.5", "12.000" -> "12"; unchanged without a decimal point.
std::string RemoveTrailingZeros(const std::string& s);
// "1.2500E+03" -> "1.25E+03".
std::string RemoveMantissaZeros(const std::string& s);

// Number texts for the hexadecimal, octal and binary masks.
std::string LongToBinary(uint32_t v);          // 32 digits
std::string LongToOctal(uint32_t v);           // 12 digits
std::string LongToHex(uint32_t v, int bytes);  // 2 digits per byte
// Decimal text to a 32-bit integer; a "0x" or "$" prefix reads hexadecimal.
std::optional<int32_t> TextToLong(const std::string& s);

// Prepares a numeric field's text for conversion: blanks trimmed, a trailing
// decimal character removed, the decimal character turned into ".", a "0"
// put before a leading point and after a trailing one.
std::string NormalizeNumberText(const std::string& s, char decimalChar);

}  // namespace forms
