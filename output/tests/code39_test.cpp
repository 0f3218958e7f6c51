// Code 39 bars: element widths per character, gaps between characters.
#include "output/code39.h"

#include <gtest/gtest.h>

namespace output {
namespace {

TEST(Code39Test, CharactersBecomeNineElementsWithNarrowGaps) {
  const std::vector<int> star = {1, 3, 1, 1, 3, 1, 3, 1, 1};
  const std::vector<int> a = {3, 1, 1, 1, 1, 3, 1, 1, 3};
  std::vector<int> expected = star;
  expected.push_back(1);
  expected.insert(expected.end(), a.begin(), a.end());
  expected.push_back(1);
  expected.insert(expected.end(), star.begin(), star.end());
  EXPECT_EQ(Code39Widths("*a\x8E*", 1), expected) << "lower case is read as upper case; others are left out";
  EXPECT_EQ(Code39Widths("7", 2), (std::vector<int>{2, 2, 2, 6, 2, 2, 6, 2, 6}));
  // Every character has three wide elements of nine.
  for (char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. *$/+%")) {
    int wide = 0;
    for (int w : Code39Widths(std::string(1, c), 1)) wide += w == 3;
    EXPECT_EQ(wide, 3) << c;
  }
}

}  // namespace
}  // namespace output
