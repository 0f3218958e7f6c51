/*
 * Checks the conversions between single-byte code pages, UTF-8 and QString, then the tables looked
 * up by code page number and the ASCII case folding. Most tests compare fixed bytes with known
 * characters; one sends all 256 byte values through both 1252 routes and back. Bytes are written
 * as hex escapes, so expectations do not depend on the source file's encoding.
 */
#include "platform/io/codepage.h"

#include <gtest/gtest.h>

#include "platform/qtstring.h"

namespace plat {
namespace {

TEST(CodePage, Cp437MapsTheWholeCodePage) {
  EXPECT_EQ(Cp437ToUtf8("\x84\x94\x81\x8E\x99\x9A\xE1"), "äöüÄÖÜß");
  EXPECT_EQ(Cp437ToUtf8("\xC4\xB3\xDB\xF8\xFD\xE6"), "─│█°²µ");
  EXPECT_EQ(Cp437ToUtf8("\x15"), "§");
  // Line breaks of message texts survive.
  EXPECT_EQ(Cp437ToUtf8("a\rb\nc\td"), "a\rb\nc\td");
  EXPECT_EQ(Cp437ToUnicode(0xFF), u'\u00A0');
}

// The bytes that 1252 leaves undefined, such as 0x81, must come back too, and the zero byte must
// not end the string.
TEST(CodePage, Cp1252RoundTripsEveryByteThroughQt) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(QStringToAnsi(AnsiToQString(all)), all);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(CodePage, Cp1252SpecialCharacters) {
  EXPECT_EQ(Cp1252ToUtf8("\x80 \x84 \xE4\xDF"), "€ „ äß");
  EXPECT_EQ(AnsiToQString("\x80"), QString(QChar(0x20AC)));
  EXPECT_EQ(Utf8ToCp1252("Größe 5 €"),
            "Gr\xF6\xDF"
            "e 5 \x80");
  // Characters the code page lacks become the replacement.
  EXPECT_EQ(Utf8ToCp1252("a─b"), "a?b");
  EXPECT_EQ(QStringToAnsi(QString::fromUtf8("x\u2500"), '_'), "x_");
}

TEST(CodePage, MalformedUtf8GivesReplacementCharacters) {
  EXPECT_EQ(DecodeUtf8("a\xC3"), U"a\uFFFD");
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(DecodeUtf8("\xFF"
                       "b"),
            U"\uFFFDb");
  EXPECT_EQ(DecodeUtf8("\xE2\x82\xAC"), U"\u20AC");
}

TEST(CodePage, TablesOfOtherCodePages) {
  const auto cyrillic = CodePageTable(1251);
  ASSERT_TRUE(cyrillic);
  EXPECT_EQ((*cyrillic)[0xC0], U'\u0410');
  EXPECT_EQ((*cyrillic)['A'], U'A');
  // A byte the code page leaves undefined, a lead byte, the symbol font.
  EXPECT_EQ((*CodePageTable(1253))[0xAA], 0u);
  EXPECT_EQ((*CodePageTable(932))[0x82], 0u);
  EXPECT_EQ((*CodePageTable(932))['x'], U'x');
  EXPECT_EQ((*CodePageTable(kSymbolCodePage))['p'], U'\u03C0');
  EXPECT_EQ((*CodePageTable(kSymbolCodePage))[0xB7], U'\u2022');
  EXPECT_EQ((*CodePageTable(437))[0x84], U'\u00E4');
  EXPECT_EQ((*CodePageTable(10000))[0x8A], U'\u00E4');
  EXPECT_FALSE(CodePageTable(99999));
  EXPECT_FALSE(CodePageTable(0));
  CodePageConverter pairs(932);
  // Code page 932 needs both bytes for this character. A lead byte alone, or two bytes that are
  // two characters, gives 0.
  EXPECT_EQ(pairs.Convert("\x93\xFA"), U'\u65E5');
  EXPECT_EQ(pairs.Convert("\x93"), 0u);
  EXPECT_EQ(pairs.Convert("ab"), 0u);
  EXPECT_FALSE(CodePageConverter(99999).valid());
}

// The characters @ [ ` { stand directly beside the letter ranges, so a range check that is off by
// one would change them.
TEST(CodePage, FoldAsciiLowersOnlyAsciiLetters) {
  // Umlauts of either code page (1252 \xC4, 437 \x8E) and other bytes stay.
  EXPECT_EQ(FoldAscii("WQOV.INI [Intl] Az@[`{"), "wqov.ini [intl] az@[`{");
  EXPECT_EQ(FoldAscii("\xC4\x8E\xDF"), "\xC4\x8E\xDF");
  EXPECT_EQ(FoldAscii(""), "");
}

}  // namespace
}  // namespace plat
