/*
 * Turns text into a fixed number of bytes and back, one bit at a time. The packing and unpacking
 * loops know nothing of the character set: the caller passes the bit width and a mapping function,
 * and the short functions at the end bind six bits to one of the maps. The printable map has a
 * decoder here, the alphanumeric one does not.
 */
#include "foundation/text6bit.h"

#include <algorithm>

namespace foundation {

uint8_t PrintableCode6(unsigned char c) {
  if (c >= 33 && c <= 95) return static_cast<uint8_t>(c - 32);
  // 'a' is 97 and gives 33, the same code as 'A', so case is lost in packing.
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 64);
  return 0;
}

char DecodePrintable6(uint8_t code) {
  return static_cast<char>(code + 32);
}

// The three ranges follow character order without gaps, so packed keys compare bytewise like their
// texts; other characters share 0 with the padding.
uint8_t AlnumCode6(unsigned char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0' + 1);
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c - 'A' + 11);
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 37);
  return 0;
}

std::string PackCodes(const std::string& text, int n, int bits, CharCode6 map) {
  // A negative length becomes 0 and gives an empty string.
  n = std::clamp(n, 0, 255);
  std::string packed;
  packed.reserve(n);
  unsigned accumulator = 0;
  int gathered = 0;
  for (unsigned char c : text) {
    if (static_cast<int>(packed.size()) >= n) break;
    const unsigned code = map(c);
    for (int bit = bits - 1; bit >= 0; --bit) {
      accumulator = (accumulator << 1) | ((code >> bit) & 1u);
      if (++gathered == 8) {
        packed.push_back(static_cast<char>(accumulator & 0xFF));
        accumulator = 0;
        gathered = 0;
        // Leaving here, in the middle of a code, drops its remaining bits.
        if (static_cast<int>(packed.size()) >= n) return packed;
      }
    }
  }
  // The last bits move to the top of their byte: a lone 'A' in the printable map, 100001, becomes
  // 10000100 = 0x84.
  if (gathered > 0 && static_cast<int>(packed.size()) < n)
    packed.push_back(static_cast<char>((accumulator << (8 - gathered)) & 0xFF));
  packed.resize(n, '\0');
  return packed;
}

std::string UnpackCodes(const std::string& packed, int bits, CodeChar6 decode) {
  const int n = static_cast<int>(packed.size());
  std::string text;
  int loaded = 0;
  unsigned current = 0;
  int unread = 0;  // bits of the current byte not yet taken
  // Stopping at the last loaded byte, not at its last bit, can leave a whole code unread, so that
  // padding bits add no extra character.
  while (loaded < n) {
    unsigned code = 0;
    for (int taken = 0; taken < bits; ++taken) {
      if (unread == 0) {
        // Only a code wider than eight bits can run out here; a six-bit code needs at most one new
        // byte, and the outer condition guarantees that one.
        if (loaded == n) return text;  // cannot complete this code
        current = static_cast<unsigned char>(packed[loaded++]);
        unread = 8;
      }
      code = (code << 1) | ((current >> --unread) & 1u);
    }
    text.push_back(decode(static_cast<uint8_t>(code)));
  }
  return text;
}

std::string PackText6Bit(const std::string& text, int n) {
  return PackCodes(text, n, 6, PrintableCode6);
}

std::string PackAlnumKey6Bit(const std::string& text, int n) {
  return PackCodes(text, n, 6, AlnumCode6);
}

std::string UnpackText6Bit(const std::string& packed) {
  return UnpackCodes(packed, 6, DecodePrintable6);
}

}  // namespace foundation
