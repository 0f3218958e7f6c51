/*
 * Checks how paragraphs are broken into fixed-length records and read back, and which characters a
 * typed name may hold. A block is a row of records, each a length byte followed by its text.
 * Writing breaks the paragraphs, converts them to code page 437 and pads with blanks; loading
 * turns this round. Expected texts are therefore given in both encodings.
 */
#include "output/textblock.h"

#include <gtest/gtest.h>

#include "output/tpdir3.h"

namespace output {
namespace {

// Record i starts at i * (length + 1), since each record has a length byte in front. The returned
// text keeps its padding.
std::string Record(const std::vector<uint8_t>& block, const TextBlockGeometry& g, int i) {
  const uint8_t* r = block.data() + i * (g.length + 1);
  return std::string(reinterpret_cast<const char*>(r + 1), r[0]);
}

// A paragraph of up to w characters stays whole, but a broken piece holds at most w - 1. With w =
// 20, 20 characters stay in one piece while 25 become 19 and 6.
TEST(TextBlock, BreaksAtWordsAndPadsRecords) {
  struct Case {
    std::string paragraph;
    int32_t w, l;
    std::vector<std::string> pieces;
  } cases[] = {
      {"aaaa bbbb cccc dddd eeee ffff", 20, 40, {"aaaa bbbb cccc dddd", "eeee ffff"}},
      {"aaaa bbbb cccc ddddd", 20, 40, {"aaaa bbbb cccc ddddd"}},
      {"aaaa bbbb cccc dddddXYZ", 20, 40, {"aaaa bbbb cccc", "dddddXYZ"}},
      {std::string(25, 'x'), 20, 40, {std::string(19, 'x'), std::string(6, 'x')}},
      // W above L: pieces still fit their records.
      {"aaaa bbbb cccc dddd", 40, 10, {"aaaa bbbb", "cccc dddd"}},
      // Blanks only before the first word: a hard break keeps the indent.
      {"   " + std::string(30, 'y'), 20, 40, {"   " + std::string(16, 'y'), std::string(14, 'y')}},
      {"", 20, 40, {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(BreakParagraph(c.paragraph, c.w, c.l), c.pieces) << c.paragraph;
}

TEST(TextBlock, WriteBackZeroFillsConvertsAndDropsWhatDoesNotFit) {
  const TextBlockGeometry g{3, 10, 10};
  // The five extra bytes of 0xAA lie behind the block, so a write past its end would show.
  std::vector<uint8_t> block(g.RequiredBytes() + 5, 0xAA);
  const std::vector<std::string> paras{
      "Gr\xFC\xDF"
      "e",
      "", "one two three four"};
  // The last paragraph has 18 characters and needs more than one record of 10, so the three
  // records cannot hold everything.
  EXPECT_FALSE(TextBlockFits(paras, g));
  WriteTextBlock(std::span(block).first(g.RequiredBytes()), g, paras);
  EXPECT_EQ(Record(block, g, 0),
            "Gr\x81\xE1"
            "e     ");
  EXPECT_EQ(Record(block, g, 1), std::string(10, ' '));
  EXPECT_EQ(Record(block, g, 2), "one two   ");
  EXPECT_EQ(block[g.RequiredBytes()], 0xAA);

  const auto loaded = LoadTextBlock(block, g);
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_EQ(loaded[0],
            "Gr\xFC\xDF"
            "e");
  EXPECT_EQ(loaded[1], "");
  // Empty paragraphs at the end need no record, so five paragraphs fit into three. The empty one
  // between "a" and "b" does count.
  EXPECT_TRUE(TextBlockFits({"a", "", "b", "", ""}, g));
}

TEST(TextBlock, LengthByteAboveTheRecordCountsAsTheRecord) {
  const TextBlockGeometry g{1, 4, 4};
  std::vector<uint8_t> block{200, 'a', 'b', 'c', 'd'};
  EXPECT_EQ(LoadTextBlock(block, g), std::vector<std::string>{"abcd"});
}

// The second argument decides about the point, colon and backslash. Lower case and umlauts are
// refused even when it is true.
TEST(TypedNames, AllowedCharacters) {
  EXPECT_TRUE(IsAllowedTypedName("*.TXT", true));
  EXPECT_FALSE(IsAllowedTypedName("*.TXT", false));
  EXPECT_TRUE(IsAllowedTypedName("A$-_~ 09?*/", false));
  EXPECT_FALSE(IsAllowedTypedName("C:\\X", false));
  EXPECT_TRUE(IsAllowedTypedName("C:\\X", true));
  EXPECT_FALSE(IsAllowedTypedName("a", true));
  EXPECT_FALSE(IsAllowedTypedName("\xC4", true));
}

}  // namespace
}  // namespace output
