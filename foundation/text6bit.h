#pragma once
// Six-bit text packing: document numbers in nummer.dat (10 characters in 8
// bytes) and item numbers inside booking keys (8 characters in 6 bytes).
//
// A packed value holds N bytes (the string's length is N): the codes one
// after the other, most significant bit first; bits and bytes after the last
// code are 0.

#include <cstdint>
#include <string>

namespace foundation {

using CharCode6 = uint8_t (*)(unsigned char c);
using CodeChar6 = char (*)(uint8_t code);

// '!'..'_' → 1..63, 'a'..'z' → 33..58 (as capitals), everything else 0.
uint8_t PrintableCode6(unsigned char c);
// code + 32: code 0 comes back as a blank, small letters as capitals.
char DecodePrintable6(uint8_t code);
// '0'..'9' → 1..10, 'A'..'Z' → 11..36, 'a'..'z' → 37..62, else 0; order-keeping.
uint8_t AlnumCode6(unsigned char c);

// Packs the text into n bytes with `bits` bits per code; a text that does not
// fit is cut where the n-th byte is full, even inside a code.
std::string PackCodes(const std::string& text, int n, int bits, CharCode6 map);
// Unpacks codes until the last byte has been loaded and the code being read
// is complete (8 bytes give 10 characters, 3 bytes give 3).
std::string UnpackCodes(const std::string& packed, int bits, CodeChar6 decode);

std::string PackText6Bit(const std::string& text, int n);
std::string PackAlnumKey6Bit(const std::string& text, int n);
std::string UnpackText6Bit(const std::string& packed);

}  // namespace foundation
