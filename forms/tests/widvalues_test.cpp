/*
 * Checks the conversions between what is typed, the value of a field and its packed bytes. A typed
 * character is first tested against a mask character, then whole texts become typed values, values
 * become text again, and values are written to and read from a byte buffer. Refusal is a result
 * here and not an exception: an empty optional or false. Most cases run as tables under a German
 * profile, so separators in the input and the output follow it.
 */
#include "forms/widvalues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace forms {
namespace {

TEST(WidValues, CharacterTestPerMaskCharacter) {
  // The profile shows in the first table row, where '#' turns a typed comma into a period. Byte
  // \xE4 becomes \xC4 under 'A' but stays under 'a', so case conversion reaches beyond ASCII.
  TWidIntlSup intl{GermanIntlProfile()};
  TWidUserData user;
  struct Case {
    char mask, typed, expected;
  } cases[] = {
      // expected 0: rejected
      {'#', ',', '.'}, {'#', '5', '5'},       {'#', 'a', 0},   {'#', '-', '-'},       {'E', 'e', 'E'},
      {'E', '+', '+'}, {'9', 'a', 0},         {'9', ' ', ' '}, {'9', '-', 0},         {'i', '-', '-'},
      {'K', 'a', 'A'}, {'K', 'g', 0},         {'O', '8', 0},   {'O', '7', '7'},       {'b', '2', 0},
      {'b', '1', '1'}, {'A', '\xE4', '\xC4'}, {'a', '1', 0},   {'a', '\xE4', '\xE4'}, {'n', '\xD7', 0},
      {'B', 't', 'T'}, {'B', 'x', 0},         {'Y', 'j', 0},   {'Y', 'n', 'N'},       {'X', '\x07', '\x07'},
      {'!', 'q', 'Q'}, {'L', 'Q', 'q'},       {'x', 'q', 'q'}, {'X', '\0', 0},        {'1', '%', '%'},
  };
  for (const auto& c : cases) {
    auto r = AcceptCharForMask(c.mask, c.typed, 'z', true, intl, user);
    if (c.expected == 0) {
      // The typed character is printed as a number because the table holds control codes and a
      // NUL.
      EXPECT_FALSE(r) << c.mask << " " << int(c.typed);
    } else {
      EXPECT_EQ(r, std::optional<char>(c.expected)) << c.mask << " " << int(c.typed);
    }
  }
  // Under 'x' the third argument decides the case: the table passes 'z' and keeps 'q', while a
  // blank or a hyphen gives 'Q'.
  EXPECT_EQ(ConvertCharForMask('x', 'q', ' ', user), 'Q');
  EXPECT_EQ(ConvertCharForMask('x', 'q', '-', user), 'Q');
}

TEST(WidValues, TextToValueTable) {
  TWidIntlSup intl{GermanIntlProfile()};
  auto conv = [&](uint8_t t, const char* text, NumberBase b = NumberBase::Decimal) {
    return TextToValue(t, text, b, intl, "dd/mm/yyyy", "hh:mm", 1970);
  };
  // Out of range means no value. Cutting 70000 to 16 bits would have given 4464.
  EXPECT_EQ(conv(pftWord, "70000"), std::nullopt);
  EXPECT_EQ(conv(pftWord, "65535"), FieldValue(int64_t{65535}));
  EXPECT_EQ(conv(pftShortInt, "-129"), std::nullopt);
  EXPECT_EQ(conv(pftLongInt, "-2147483648"), FieldValue(int64_t{INT32_MIN}));
  EXPECT_EQ(conv(pftLongInt, "2147483648"), std::nullopt);
  // Blank text counts as 0 for a number, unlike a lone "$" further down.
  EXPECT_EQ(conv(pftLongInt, "  "), FieldValue(int64_t{0}));
  EXPECT_EQ(conv(pftLongInt, "FF", NumberBase::Hex), FieldValue(int64_t{255}));
  EXPECT_EQ(conv(pftLongInt, "$FF", NumberBase::Hex), FieldValue(int64_t{255}));
  // Hex digits fill the 32 bits as they stand, so eight F digits give -1, although decimal
  // 2147483648 is refused.
  EXPECT_EQ(conv(pftLongInt, "FFFFFFFF", NumberBase::Hex), FieldValue(int64_t{-1}));
  EXPECT_EQ(conv(pftLongInt, "$", NumberBase::Hex), std::nullopt);  // no digits is not 0
  EXPECT_EQ(conv(pftLongInt, "101", NumberBase::Binary), FieldValue(int64_t{5}));
  EXPECT_EQ(conv(pftLongInt, "102", NumberBase::Binary), std::nullopt);
  EXPECT_EQ(conv(pftLongInt, "17", NumberBase::Octal), FieldValue(int64_t{15}));
  EXPECT_EQ(conv(pftLongInt, "12a"), std::nullopt);
  EXPECT_EQ(conv(pftChar, ""), FieldValue(' '));
  EXPECT_EQ(conv(pftChar, "#65"), FieldValue('A'));
  // A bad character code falls back to a blank instead of failing.
  EXPECT_EQ(conv(pftChar, "#x"), FieldValue(' '));
  EXPECT_EQ(conv(pftReal, "12.5"), FieldValue(12.5L));
  EXPECT_EQ(conv(pftReal, "1e39"), std::nullopt);
  // A comma fails even under the German profile: value text uses the period that the '#' mask
  // character puts in its place.
  EXPECT_EQ(conv(pftReal, "1,5"), std::nullopt);
  EXPECT_EQ(conv(pftSingle, "1e39"), std::nullopt);
  EXPECT_EQ(conv(pftComp, "2.5"), FieldValue(2.0L));  // ties to even
  EXPECT_EQ(conv(pftDouble, "abc"), std::nullopt);
  // A typed negative zero is stored as plain zero.
  for (auto [t, typed] : {std::pair{pftDouble, "-0"}, {pftExtended, "-0.00"}, {pftComp, "-0.4"}}) {
    auto v = conv(t, typed);
    ASSERT_TRUE(v) << typed;
    // The sign bit has to be tested itself, since -0.0 == 0.0 holds. "-0.4" gets here by rounding
    // to a whole number.
    EXPECT_FALSE(std::signbit(FieldValueAsFloat(*v))) << typed;
  }
  // The slashes of the picture stand for the profile's own separator, here a period.
  EXPECT_EQ(conv(pftDate, "24.12.2026"), FieldValue(int64_t{DMYToDate(24, 12, 2026, 0)}));
  // A day the month lacks is refused and does not roll over into March.
  EXPECT_EQ(conv(pftDate, "31.02.2026"), std::nullopt);
  EXPECT_EQ(conv(pftTime, "07:45"), FieldValue(int64_t{HMSToTime(7, 45, 0)}));
}

TEST(WidValues, ValueToTextTable) {
  TWidIntlSup intl{GermanIntlProfile()};
  auto text = [&](uint8_t t, FieldValue v, NumberBase b = NumberBase::Decimal, int dec = 2,
                  uint16_t max = 15) {
    return ValueToText(t, v, b, dec, false, max, intl, "dd/mm/yyyy", "hh:mm", 1970);
  };
  EXPECT_EQ(text(pftChar, ' '), "#32");
  EXPECT_EQ(text(pftChar, 'A'), "A");
  EXPECT_EQ(text(pftByte, int64_t{255}, NumberBase::Hex), "FF");
  // Binary and octal are padded to the width of the type: eight digits for a byte, and six for a
  // word, whose maximum 65535 is 177777 in octal.
  EXPECT_EQ(text(pftByte, int64_t{5}, NumberBase::Binary), "00000101");
  EXPECT_EQ(text(pftWord, int64_t{8}, NumberBase::Octal), "000010");
  EXPECT_EQ(text(pftLongInt, int64_t{-7}), "-7");
  // Two decimals are an upper bound, so no trailing zero appears.
  EXPECT_EQ(text(pftReal, 12.5L), "12.5");
  // Written out, the number has 39 digits; with room for 10 characters it changes to exponent
  // form.
  EXPECT_EQ(text(pftReal, 1.7e38L, NumberBase::Decimal, 2, 10), "1.7e+38");
  // Rounded as the field shows numbers: halves away from zero, no "-0".
  EXPECT_EQ(text(pftExtended, 0.125L), "0.13");
  EXPECT_EQ(text(pftExtended, -0.125L), "-0.13");
  EXPECT_EQ(text(pftExtended, 2.5L, NumberBase::Decimal, 0), "3");
  EXPECT_EQ(text(pftExtended, -0.001L), "0");
  EXPECT_EQ(text(pftDouble, -0.0L), "0");
  // Needs a long double with a wider exponent than double, which ends near 1.8e308.
  EXPECT_EQ(text(pftExtended, 1e4000L, NumberBase::Decimal, 2, 255), "1e+4000");
  EXPECT_EQ(text(pftDate, int64_t{DMYToDate(2, 1, 1900, 0)}), "02.01.1900");
  EXPECT_EQ(text(pftDate, int64_t{-1}), "");
}

TEST(WidValues, BinaryFormsKeepToCapacity) {
  std::array<uint8_t, 16> buf{};
  EXPECT_TRUE(WriteBinaryValue(pftString, FieldValue(std::string("abcdef")), 4, buf));
  // The first byte holds the length, and the text is cut to the capacity of 4.
  EXPECT_EQ(buf[0], 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&buf[1]), 4), "abcd");
  EXPECT_FALSE(WriteBinaryValue(pftString, FieldValue(std::string("x")), 20, buf));  // 21 bytes needed
  // An extended takes ten bytes and the span offers nine.
  EXPECT_FALSE(WriteBinaryValue(pftExtended, FieldValue(1.0L), 0, std::span<uint8_t>(buf.data(), 9)));
  for (uint8_t t : {pftLongInt, pftWord, pftInteger, pftByte, pftShortInt, pftReal, pftExtended, pftDouble,
                    pftSingle, pftComp, pftDate, pftTime}) {
    // Byte and word are unsigned, so they get 3; the others get -3, which also proves that the
    // sign survives.
    FieldValue v =
        IsFloatType(t) ? FieldValue(-3.0L) : FieldValue(int64_t{t == pftWord || t == pftByte ? 3 : -3});
    ASSERT_TRUE(WriteBinaryValue(t, v, 0, buf)) << int(t);
    auto back = ReadBinaryValue(t, 0, buf);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, v) << int(t);
  }
  EXPECT_EQ(ValueSize(pftString, 30), 31);
  EXPECT_EQ(ValueSize(pftExtended, 0), 10);
  EXPECT_EQ(ValueSize(16, 0), 0);
}

TEST(WidValues, BinaryFormsRefuseValuesTheTypeCannotHold) {
  struct Case {
    uint8_t type;
    // The alternative held need not match the type: a long double goes to pftLongInt and an
    // int64_t to pftComp, and range decides.
    FieldValue value;
    bool fits;
  } cases[] = {
      {pftByte, int64_t{255}, true},
      {pftByte, int64_t{256}, false},
      {pftShortInt, int64_t{-129}, false},
      {pftWord, int64_t{-1}, false},
      {pftWord, int64_t{65535}, true},
      {pftInteger, int64_t{32768}, false},
      {pftLongInt, int64_t{INT32_MIN}, true},
      {pftLongInt, int64_t{2147483648}, false},
      {pftLongInt, 1e30L, false},
      {pftDate, int64_t{-1}, true},
      {pftSingle, 1e39L, false},
      {pftDouble, 1e309L, false},
      {pftDouble, -1.7e308L, true},
      {pftComp, 1e19L, false},
      {pftComp, int64_t{-9200000000000000000}, true},
      {pftReal, 1e39L, false},
      {pftExtended, std::numeric_limits<long double>::infinity(), false},
      {pftExtended, std::numeric_limits<long double>::quiet_NaN(), false},
  };
  for (const auto& c : cases) {
    // Ten bytes hold the largest type in the table, so a refusal comes from the value and not from
    // lack of room.
    std::array<uint8_t, 10> buf;
    // A recognisable fill, so that a write into a refused buffer shows up.
    buf.fill(0xAB);
    EXPECT_EQ(WriteBinaryValue(c.type, c.value, 0, buf), c.fits)
        << int(c.type) << " " << FieldValueAsFloat(c.value);
    if (!c.fits) {
      EXPECT_EQ(buf[0], 0xAB) << int(c.type);  // nothing written
    }
  }
}

TEST(WidValues, ErrorTexts) {
  EXPECT_EQ(EntryFieldErrorText(258), "Dieses Feld darf nicht leer sein");
  EXPECT_EQ(EntryFieldErrorText(257), "Der Wert ist bei diesem Feldtp nicht zugelassen");
  // \xDF and \xFC are single bytes and not UTF-8, so the comparison is byte for byte.
  EXPECT_EQ(EntryFieldErrorText(262), "Diese Feld mu\xDF entweder leer oder komplett gef\xFCllt sein");
  // A code without a text of its own gets the general one, unless the caller passes a text as in
  // the next line.
  EXPECT_EQ(EntryFieldErrorText(300), "Entry Error");
  EXPECT_EQ(EntryFieldErrorText(40000, "Eigener Fehler"), "Eigener Fehler");
}

}  // namespace
}  // namespace forms
