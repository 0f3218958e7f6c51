/*
 * Checks the six-bit packing against bytes worked out by hand and by packing and unpacking again.
 * The cases cover both character maps, texts cut inside a code, and the length that unpacking
 * gives back.
 */
#include "foundation/text6bit.h"

#include <gtest/gtest.h>

namespace foundation {
namespace {

std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}

// 'A' is 33 = 100001 and '1' is 17 = 010001, so the first byte is 10000101 = 0x85. Eight codes
// fill six bytes; the two zero bytes left over come back as two blanks.
TEST(Text6Bit, PacksAndUnpacksThePrintableMap) {
  const struct {
    std::string text;
    int n;
    std::string packed;
    std::string unpacked;
  } cases[] = {
      {"A1234/XY", 8, Bytes({0x85, 0x14, 0x93, 0x50, 0xFE, 0x39, 0, 0}), "A1234/XY  "},
      {"abc", 8, PackText6Bit("ABC", 8), "ABC       "},
      {"", 3, Bytes({0, 0, 0}), "   "},
  };
  for (const auto& c : cases) {
    const std::string packed = PackText6Bit(c.text, c.n);
    EXPECT_EQ(packed, c.packed) << c.text;
    EXPECT_EQ(UnpackText6Bit(packed), c.unpacked) << c.text;
  }
}

// Ten codes take 60 of the 64 bits, and the tenth ends in the last byte.
TEST(Text6Bit, TenCharacterNumbersSurviveEightBytes) {
  const std::string packed = PackText6Bit("AB12345678", 8);
  ASSERT_EQ(packed.size(), 8u);
  EXPECT_EQ(UnpackText6Bit(packed), "AB12345678");
}

TEST(Text6Bit, AnElevenCharacterTextKeepsTenAndFourBitsOfTheEleventh) {
  // '9' is code 25 = 011001: its first four bits 0110 fill the low nibble.
  const std::string packed = PackText6Bit("ABCDEFGHIJ9", 8);
  const std::string ten = PackText6Bit("ABCDEFGHIJ", 8);
  ASSERT_EQ(packed.size(), 8u);
  EXPECT_EQ(packed.substr(0, 7), ten.substr(0, 7));
  EXPECT_EQ(static_cast<unsigned char>(packed[7]), (static_cast<unsigned char>(ten[7]) & 0xF0) | 0x06);
}

// Three bytes have room for four codes, but the third code already loads the last byte, so the
// fourth is not read.
TEST(Text6Bit, UnpackingStopsWhenTheLastByteIsLoaded) {
  EXPECT_EQ(UnpackText6Bit(PackText6Bit("WXYZ", 3)).size(), 3u);
  EXPECT_EQ(UnpackText6Bit(std::string(6, '\0')).size(), 7u);
  EXPECT_EQ(UnpackText6Bit(""), "");
}

// The codes 11, 38, 10 and 62 make 24 bits, exactly the three bytes expected.
TEST(Text6Bit, AlnumMapKeepsDigitsCapitalsSmallLettersInOrder) {
  EXPECT_EQ(PackAlnumKey6Bit("Ab9z", 3), Bytes({0x2E, 0x62, 0xBE}));
  EXPECT_LT(AlnumCode6('9'), AlnumCode6('A'));
  EXPECT_LT(AlnumCode6('Z'), AlnumCode6('a'));
  EXPECT_EQ(AlnumCode6('-'), 0);
  EXPECT_EQ(PrintableCode6(' '), 0);
  EXPECT_EQ(PrintableCode6('`'), 0);
  EXPECT_EQ(PrintableCode6(0x81), 0);
}

}  // namespace
}  // namespace foundation
