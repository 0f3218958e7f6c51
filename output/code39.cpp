/*
 * Turns a text into the element widths of a Code 39 symbol by looking up each character in a fixed
 * table. It keeps no state, draws nothing and adds no check character.
 */
#include "output/code39.h"

#include <cctype>
#include <cstring>

namespace output {

namespace {

// Nine elements per character, bar first; '1' marks a wide element.
struct Pattern {
  char c;
  const char* elements;
};
constexpr Pattern kPatterns[] = {
    {'0', "000110100"}, {'1', "100100001"}, {'2', "001100001"}, {'3', "101100000"}, {'4', "000110001"},
    {'5', "100110000"}, {'6', "001110000"}, {'7', "000100101"}, {'8', "100100100"}, {'9', "001100100"},
    {'A', "100001001"}, {'B', "001001001"}, {'C', "101001000"}, {'D', "000011001"}, {'E', "100011000"},
    {'F', "001011000"}, {'G', "000001101"}, {'H', "100001100"}, {'I', "001001100"}, {'J', "000011100"},
    {'K', "100000011"}, {'L', "001000011"}, {'M', "101000010"}, {'N', "000010011"}, {'O', "100010010"},
    {'P', "001010010"}, {'Q', "000000111"}, {'R', "100000110"}, {'S', "001000110"}, {'T', "000010110"},
    {'U', "110000001"}, {'V', "011000001"}, {'W', "111000000"}, {'X', "010010001"}, {'Y', "110010000"},
    {'Z', "011010000"}, {'-', "010000101"}, {'.', "110000100"}, {' ', "011000100"}, {'*', "010010100"},
    {'$', "010101000"}, {'/', "010100010"}, {'+', "010001010"}, {'%', "000101010"},
};

// Lower case is looked up as upper case. The cast to unsigned char is needed because toupper is
// undefined for negative values.
const char* PatternOf(char c) {
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const Pattern& p : kPatterns)
    if (p.c == upper) return p.elements;
  return nullptr;
}

}  // namespace

// Even positions are bars, odd ones gaps. A character has three wide and six narrow elements, 15
// times narrow: "1A" with narrow 2 gives 30 + 2 + 30 = 62 in 19 entries.
std::vector<int> Code39Widths(const std::string& text, int narrow) {
  std::vector<int> widths;
  for (const char c : text) {
    const char* elements = PatternOf(c);
    if (!elements) continue;
    // A narrow gap parts the characters.
    if (!widths.empty()) widths.push_back(narrow);
    for (int k = 0; k < 9; ++k) widths.push_back(elements[k] == '1' ? 3 * narrow : narrow);
  }
  return widths;
}

}  // namespace output
