/*
 * Checks the text helpers on single-byte characters: case and code page mapping, number
 * formatting, picture masks, padding, word picking, line wrapping and path splitting. Most tests
 * run a table of inputs with their exact results. Two parts go further: the code page tests
 * compare all 256 codes with the two maps below, and the number formatting is compared with a
 * second, independent implementation over many random values. Several cases rely on the limit of
 * 255 characters for a result. The picture masks read process-wide settings, so their tests share
 * a fixture that resets them.
 */
#include "foundation/shortstr.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace foundation {
namespace {

// Where char is signed, codes above 127 become negative. That is why the tests cast to unsigned
// char before comparing a character with a code.
char C(int code) {
  return static_cast<char>(code);
}
// Appends character by character, so that code 0 can be part of the string.
std::string Bytes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += C(c);
  return s;
}

// Without the cast, a signed char above 127 would become a negative position in the set.
CharSet Delimiters(const std::string& chars) {
  CharSet set;
  for (char c : chars) set.set(static_cast<unsigned char>(c));
  return set;
}

struct PictureCase {
  const char* mask;
  long double value;
  const char* result;
};

// N is deduced from the array, so a case table can grow without a count to maintain. The mask and
// the value are printed on failure, because the result alone does not tell which case broke.
template <std::size_t N>
void ExpectPictures(const PictureCase (&cases)[N]) {
  for (const auto& c : cases) {
    EXPECT_EQ(FormatRealPicture(c.mask, c.value), c.result) << c.mask << " " << static_cast<double>(c.value);
  }
}

// Restores the process-wide formatter settings a test changes.
class PictureTest : public ::testing::Test {
 protected:
  // GoogleTest calls this even after a failed assertion, so changed punctuation or currency cannot
  // leak into a later test of the same process.
  void TearDown() override { pictureSettings() = PictureSettings{}; }
};

TEST(CaseMapping, UmlautsOfCodePage437FollowTheLetters) {
  // ä ö ü ß -> Ä Ö Ü ß
  EXPECT_EQ(UpperStr(Bytes({132, 148, 129, 225})), Bytes({142, 153, 154, 225}));
  EXPECT_EQ(LowerStr(Bytes({142, 153, 154, 225})), Bytes({132, 148, 129, 225}));
  EXPECT_EQ(UpperStr("Kaese-Preis 12a"), "KAESE-PREIS 12A");
  EXPECT_EQ(LowerStr("Kaese-Preis 12A"), "kaese-preis 12a");

  // Nothing but a-z and the three umlauts changes (not é, not ß, not 1252 letters).
  const std::map<int, int> upper = {{129, 154}, {132, 142}, {148, 153}};
  for (int c = 0; c < 256; ++c) {
    int expectedUpper = c, expectedLower = c;
    if (c >= 'a' && c <= 'z') expectedUpper = c - 32;
    if (c >= 'A' && c <= 'Z') expectedLower = c + 32;
    if (upper.count(c)) expectedUpper = upper.at(c);
    // The map is keyed by the small letter, so the way back has to search its values: 142 is found
    // as the partner of 132.
    for (const auto& [lo, up] : upper) {
      if (c == up) expectedLower = lo;
    }
    EXPECT_EQ(static_cast<unsigned char>(UpperChar(C(c))), expectedUpper) << c;
    EXPECT_EQ(static_cast<unsigned char>(LowerChar(C(c))), expectedLower) << c;
  }
}

// The two tables exactly as the data files and the screen rely on them.
const std::map<int, int> kOemToAnsi = {
    {21, 167},  {133, 224}, {174, 171}, {24, 32},   {136, 234}, {175, 187}, {25, 32},
    {138, 232}, {179, 124}, {129, 252}, {142, 196}, {196, 215}, {130, 233}, {148, 246},
    {225, 223}, {131, 226}, {153, 214}, {230, 181}, {132, 228}, {154, 220}, {231, 153},
    {160, 225}, {248, 176}, {252, 179}, {253, 178},
};
// Four entries fewer than kOemToAnsi, because 24, 25, 179 and 196 have no way back: their targets
// 32, 124 and 215 are not keys here. The other 21 pairs are exact inverses, and a change to one of
// them must be made in both maps.
const std::map<int, int> kAnsiToOem = {
    {153, 231}, {167, 21},  {171, 174}, {176, 248}, {178, 253}, {179, 252}, {181, 230},
    {187, 175}, {196, 142}, {214, 153}, {220, 154}, {223, 225}, {224, 133}, {225, 160},
    {226, 131}, {228, 132}, {232, 138}, {233, 130}, {234, 136}, {246, 148}, {252, 129},
};

// A std::map silently drops a repeated key, so the sizes are checked first: a code listed twice
// would otherwise go unnoticed.
TEST(CodePage, TablesMapExactlyTheListedCodes) {
  ASSERT_EQ(kOemToAnsi.size(), 25u);
  ASSERT_EQ(kAnsiToOem.size(), 21u);
  std::string all;
  for (int c = 0; c < 256; ++c) {
    const int ansi = kOemToAnsi.count(c) ? kOemToAnsi.at(c) : c;
    const int oem = kAnsiToOem.count(c) ? kAnsiToOem.at(c) : c;
    EXPECT_EQ(static_cast<unsigned char>(OemToAnsiChar(C(c))), ansi) << c;
    EXPECT_EQ(static_cast<unsigned char>(AnsiToOemChar(C(c))), oem) << c;
    all += C(c);
  }
  // The string forms apply the same tables to every character.
  const std::string ansi = OemToAnsiStr(all.substr(0, 255));
  // All 256 codes do not fit into one string of 255 characters. The first call therefore covers
  // codes 0 to 254 and this one 1 to 255, which is why oem[c] below belongs to code c + 1.
  const std::string oem = AnsiToOemStr(all.substr(1));
  for (int c = 0; c < 255; ++c) {
    EXPECT_EQ(ansi[c], OemToAnsiChar(C(c)));
    EXPECT_EQ(oem[c], AnsiToOemChar(C(c + 1)));
  }
}

// Above ASCII, a window character has a code page 437 form exactly when the
// conversion pairs it; the euro sign has none.
TEST(CodePage, CharactersWithACodePage437Form) {
  for (int c = 0; c < 256; ++c) EXPECT_EQ(HasCodePage437Form(C(c)), c < 128 || kAnsiToOem.count(c) == 1) << c;
  EXPECT_FALSE(HasCodePage437Form(kEuroSign));
}

TEST(CodePage, RoundTripKeepsUmlautsAndChangesOnlyCodesWithoutPair) {
  const std::string german = Bytes({132, 148, 129, 142, 153, 154, 225, 'x'});
  EXPECT_EQ(AnsiToOemStr(OemToAnsiStr(german)), german);

  // Collects each code that does not survive the way to the window code page and back. For example
  // 176 has no entry in kOemToAnsi and stays 176, but kAnsiToOem then turns it into 248.
  std::set<int> changed;
  for (int c = 0; c < 256; ++c) {
    if (static_cast<unsigned char>(AnsiToOemChar(OemToAnsiChar(C(c)))) != c) changed.insert(c);
  }
  // 24, 25, 179 and 196 come back as blank, '|' and 215; the others are codes
  // of 437 that stay in the window code page but are taken for a letter there
  // on the way back.
  const std::set<int> expected = {24,  25,  167, 171, 176, 178, 179, 181, 187, 196,
                                  214, 220, 223, 224, 226, 228, 232, 233, 234, 246};
  EXPECT_EQ(changed, expected);
}

// Blanks around the number are accepted, but a tab is not, nor are a decimal comma, a hex form, a
// name such as "inf" or a number too large for long double.
TEST(Numbers, StrToRealConvertsOnlyWholeDecimalTexts) {
  const struct {
    const char* text;
    bool ok;
    long double value;
  } cases[] = {
      {"12.5", true, 12.5L}, {"  12.5   ", true, 12.5L}, {"-3.25", true, -3.25L},
      {"+4", true, 4.0L},    {"1e3", true, 1000.0L},     {"2.5E-2", true, 0.025L},
      {".5", true, 0.5L},    {"0", true, 0.0L},          {"12,5", false, 0},
      {"", false, 0},        {"   ", false, 0},          {"abc", false, 0},
      {"12.5x", false, 0},   {"1.5\t", false, 0},        {"1e", false, 0},
      {"1 2", false, 0},     {"--1", false, 0},          {"1e5000", false, 0},
      {"inf", false, 0},     {"nan", false, 0},          {"0x10", false, 0},
  };
  for (const auto& c : cases) {
    // The start value shows that a failed conversion leaves the result variable as it was.
    long double r = -99;
    EXPECT_EQ(StrToReal(c.text, r), c.ok) << c.text;
    EXPECT_EQ(r, c.ok ? c.value : -99) << c.text;
  }
}

TEST(Numbers, RealToStrRoundsHalfUpAndAlignsRight) {
  const struct {
    long double value;
    int width, decimals;
    const char* text;
  } cases[] = {
      {1234.5L, 10, 2, "   1234.50"},
      {-3.14159L, 0, 3, "-3.142"},
      {123456.789L, 3, 1, "123456.8"},  // wider than asked when needed
      {0.0L, 5, 2, " 0.00"},
      {2.5L, 0, 0, "3"},
      {0.125L, 0, 2, "0.13"},
      {1.005L, 0, 2, "1.01"},  // the written amount, not its binary neighbour
      {9.995L, 0, 2, "10.00"},
      {999.9996L, 0, 3, "1000.000"},
      {-0.001L, 6, 2, "  0.00"},  // no "-0.00"
      {0.004L, 0, 1, "0.0"},
      {1e20L, 0, 0, "100000000000000000000"},
      {12.0L, 4, 0, "  12"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RealToStr(c.value, c.width, c.decimals), c.text) << static_cast<double>(c.value);
  }
  // The full text would have 301 digits, a point and two decimals, 304 characters in all, and is
  // cut to 255.
  EXPECT_EQ(RealToStr(1e300L, 0, 2).size(), 255u);
  EXPECT_EQ(RealToStr(std::numeric_limits<long double>::infinity(), 5, 2), "  INF");
  EXPECT_EQ(IntToShortStr(-42), "-42");
  EXPECT_EQ(IntToShortStr(0), "0");
}

// Str(x:w:d) as written by hand from the value's 18 significant digits: the
// reference every formatting way must agree with.
std::string HandWrittenFixed(long double r, int decimals) {
  char buf[64];
  // One digit before the point and 17 after it make the 18 significant digits. The sign is left
  // out here and added at the end.
  std::snprintf(buf, sizeof buf, "%.17Le", std::fabs(r));
  std::string digits;
  for (const char* p = buf; *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
  // Place the digits on a grid from 10^(exponent) down, with room on both sides.
  const int left = std::max(exponent, 0) + 1;
  // grid[left - 1] is the units digit. With 1.005 and two decimals, left is 1 and the grid starts
  // "1005"; three digits are kept and the 5 behind them rounds up to "101", giving "1.01". The 20
  // spare places always hold the digit that decides the rounding.
  std::string grid(static_cast<std::size_t>(left + decimals + 20), '0');
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const long at = left - 1 - exponent + static_cast<long>(i);
    if (at >= 0 && at < static_cast<long>(grid.size())) grid[static_cast<std::size_t>(at)] = digits[i];
  }
  const std::size_t kept = static_cast<std::size_t>(left + decimals);
  const bool up = grid[kept] >= '5';
  grid.resize(kept);
  // Carries the rounding to the left through nines. For 9.995 with two decimals the kept "999"
  // becomes "000", and a 1 is put in front to give "1000", that is 10.00.
  for (std::size_t i = kept; up && i-- > 0;) {
    if (grid[i] != '9') {
      ++grid[i];
      break;
    }
    grid[i] = '0';
    if (i == 0) grid.insert(grid.begin(), '1');
  }
  // Counts from the end, since a carry may have made the grid one digit longer than kept.
  std::string text = grid.substr(0, grid.size() - decimals);
  // Strips leading zeros but leaves the last digit, so a value below one keeps its "0" before the
  // point.
  text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
  if (decimals > 0) text += "." + grid.substr(grid.size() - decimals);
  // The sign is decided after rounding: -0.001 with two decimals has no digit other than 0 left
  // and gets no minus.
  if (r < 0 && text.find_first_of("123456789") != std::string::npos) text.insert(0, "-");
  return text;
}

TEST(Numbers, RealToStrAgreesWithTheHandWrittenFormEverywhere) {
  // The fixed seed gives the same values in each run, so a failure can be repeated.
  std::mt19937_64 random(42);
  std::vector<long double> values = {
      1.005L,          2.675L,          0.125L,  -0.005L, 0.0049999999999999999L,
      1073741823.995L, 1073741824.005L, 5e-324L, -1e-30L};
  for (int i = 0; i < 10000; ++i) {
    // Amounts from -10,000,000.00 to 9,999,999.99.
    const long cents = static_cast<long>(random() % 2000000000) - 1000000000;
    switch (i % 4) {
      case 0:  // amounts as typed, and their half cents
        values.push_back(cents / 100.0L);
        values.push_back((cents * 10 + 5) / 1000.0L);
        break;
      case 1:  // amounts as six-byte reals hold them
        values.push_back(Real48(cents / 100.0L).value());
        break;
      case 2:  // any bits
        values.push_back(
            std::ldexp(static_cast<long double>(random()), static_cast<int>(random() % 120) - 100));
        break;
      default:  // near a half of the last place at 18 digits
        values.push_back((cents + 0.5L) / 100.0L + (static_cast<long>(random() % 21) - 10) * 1e-15L);
    }
  }
  for (const long double v : values)
    for (int decimals = 0; decimals <= 5; ++decimals)
      ASSERT_EQ(TrimBlanks(RealToStr(v, 0, decimals)), HandWrittenFixed(v, decimals))
          << std::setprecision(25) << v << " " << decimals;
  std::string appended = "x";
  // The width applies to the number alone, not to the text already there: 178.64 has six
  // characters and gets four blanks after the "x".
  AppendRealToStr(appended, 178.64L, 10, 2);
  EXPECT_EQ(appended, "x    178.64");
}

// The result is as long as the mask in each case. The mask character chooses the fill: '#' blanks,
// '@' zeros, '*' stars, and '$' blanks with the currency character right before the digits. A
// value that does not fit turns the digit places into stars but keeps the punctuation, and a mask
// without digit places comes back unchanged.
TEST_F(PictureTest, FormatsAmountsIntoTheMask) {
  const PictureCase cases[] = {
      {"", 5, ""},
      {"Summe", 5, "Summe"},
      {"###,###.##", 1234.5L, "  1,234.50"},
      {"###,###.##", 12345678, "***,***.**"},
      {"###,###.##", 12.5L, "     12.50"},  // a ',' left of the digits shows the fill
      {"@@@@", 7, "0007"},
      {"****.##", 7, "***7.00"},
      {"$$$$.##", 7, "  $7.00"},
      {"$$,$$$.##", 15, "   $15.00"},
      {"#,###", 1234, "*,***"},  // three decimals after a lone ','
      {"#,###", 1.5L, "1,500"},
      {"Summe: ###.## DM", 3.5L, "Summe:   3.50 DM"},
      {"###.##", 1.005L, "  1.01"},
      {"####", 0, "   0"},
      {"##", 99.5L, "**"},  // rounds up beyond the places
      {"+###.##", 7, "+  7.00"},
      {"###.##-", 7, "  7.00 "},
      {"@@@,@@@.@@", 12.5L, "0000012.50"},
  };
  ExpectPictures(cases);
}

// Without a sign place in the mask, the minus uses up one of the digit places. So -123 overflows
// "###.##", although 123 would fit, while -12 just fits "@@@". A '+' or '-' in the mask takes the
// sign instead and shows it even on overflow, as in "-**".
TEST_F(PictureTest, NegativeAmountsKeepTheirMinusUnderEveryFill) {
  const PictureCase cases[] = {
      {"###.##", -7, " -7.00"},
      {"****.##", -7, "**-7.00"},
      {"@@@@", -7, "-007"},
      {"@@@,@@@.@@", -12.5L, "-000012.50"},
      {"$***.##", -7, "*-$7.00"},
      {"$$$$.##", -7, " -$7.00"},
      {"+###.##", -7, "-  7.00"},
      {"###.##-", -7, "  7.00-"},
      {"###,###.##", -1234.5L, " -1,234.50"},
      // No room for the minus: the overflow form, never a positive-looking amount.
      {"###.##", -123, "***.**"},
      {"****.##", -1234, "****.**"},
      {"@@@@", -1234, "****"},
      {"@@@", -12, "-12"},
      {"###.##-", -12345, "***.**-"},
      {"+##", -123, "-**"},
      // Rounded to zero it has no sign.
      {"***.##", -0.001L, "**0.00"},
  };
  ExpectPictures(cases);
}

// The masks themselves keep '.' as the decimal mark and ',' for the groups; only the output is
// swapped.
TEST_F(PictureTest, SettingsSwapPunctuationAndChooseTheCurrencyCharacter) {
  pictureSettings().foreignPunctuation = true;
  EXPECT_EQ(FormatRealPicture("###,###.##", 1234.5L), "  1.234,50");
  EXPECT_EQ(FormatRealPicture("###,###.##", 12345678), "***.***,**");
  // Back to the defaults, so that the currency case below is printed with the usual decimal point.
  pictureSettings() = PictureSettings{};
  pictureSettings().currencyChar = C(0x9C);  // £ in code page 437
  EXPECT_EQ(FormatRealPicture("$$$.##", 5), std::string(" ") + C(0x9C) + "5.00");
}

// RealToStr writes INF for infinity, whereas a mask shows its overflow form, for NaN as well.
TEST_F(PictureTest, NonFiniteValuesOverflow) {
  EXPECT_EQ(FormatRealPicture("###.##", std::numeric_limits<long double>::infinity()), "***.**");
  EXPECT_EQ(FormatRealPicture("###.##", std::nanl("")), "***.**");
}

TEST(Padding, PadsWithoutCuttingAndTrimsControlCharacters) {
  EXPECT_EQ(PadRightBlanks("Zwoelf Zeich", 10), "Zwoelf Zeich");
  EXPECT_EQ(PadRightBlanks("ab", 4), "ab  ");
  EXPECT_EQ(PadRightChar("ab", '.', 5), "ab...");
  EXPECT_EQ(PadLeftBlanks("ab", 4), "  ab");
  EXPECT_EQ(PadLeftChar("5", '0', 3), "005");
  EXPECT_EQ(PadLeftChar("12345", '0', 3), "12345");
  EXPECT_EQ(PadRightBlanks("x", 300).size(), 255u);
  EXPECT_EQ(RepeatChar('-', 0), "");
  EXPECT_EQ(RepeatChar('-', -3), "");
  EXPECT_EQ(RepeatChar('=', 3), "===");
  EXPECT_EQ(RepeatChar('=', 999).size(), 255u);

  // The zero is added on its own because a literal would end at it. The blank after \x01 also ends
  // the escape: a letter from a to f right behind it would be read as part of the number.
  const std::string messy = std::string("\t\x01 ab c \r\n") + C(0) + " ";
  EXPECT_EQ(TrimBlanks(messy), "ab c");
  EXPECT_EQ(TrimLeading(messy), std::string("ab c \r\n") + C(0) + " ");
  EXPECT_EQ(TrimTrailing(messy), "\t\x01 ab c");
  EXPECT_EQ(TrimBlanks(" \t "), "");
  // 33 and above stay, including code-page letters.
  EXPECT_EQ(TrimBlanks(Bytes({'!', 132, 255})), Bytes({'!', 132, 255}));
}

// Words are numbered from 1 and a run of delimiters separates only once, so the two commas make no
// empty word. A number outside the range gives an empty string, and with no delimiters the whole
// text is one word.
TEST(Words, CountsAndPicksRunsBetweenDelimiters) {
  const CharSet delimiters = Delimiters(" ,;");
  const std::string text = " ab,,cd  e ;";
  EXPECT_EQ(CountWords(text, delimiters), 3);
  EXPECT_EQ(GetNthWord(1, text, delimiters), "ab");
  EXPECT_EQ(GetNthWord(2, text, delimiters), "cd");
  EXPECT_EQ(GetNthWord(3, text, delimiters), "e");
  EXPECT_EQ(GetNthWord(4, text, delimiters), "");
  EXPECT_EQ(GetNthWord(0, text, delimiters), "");
  EXPECT_EQ(CountWords("", delimiters), 0);
  EXPECT_EQ(CountWords(" ,; ", delimiters), 0);
  EXPECT_EQ(CountWords("eins", CharSet()), 1);
}

// The blanks at the break belong to neither part. A word that ends exactly at the width stays
// whole: "abcde fgh" at width 5 gives "abcde" and "fgh".
TEST(WrapLine, SplitsAtTheLastWordBoundary) {
  const struct {
    const char* text;
    int width;
    const char* line;
    const char* remainder;
  } cases[] = {
      {"Der Text wird umbrochen", 10, "Der Text", "wird umbrochen"},
      {"ab cdefgh ij", 5, "ab", "cdefgh ij"},
      {"abcd efgh", 5, "abcd", "efgh"},
      {"abcde fgh", 5, "abcde", "fgh"},
      {"abcde    fgh", 5, "abcde", "fgh"},
      {"abcdefghij", 4, "abcd", "efghij"},  // a word longer than the width is cut hard
      {"kurz", 10, "kurz", ""},
      {"", 10, "", ""},
      {"abc", 0, "a", "bc"},  // width 0 works as 1
      {"abc", -5, "a", "bc"},
  };
  for (const auto& c : cases) {
    // Both start with old text, so a result that was not written shows up even where an empty
    // string is expected.
    std::string line = "old", remainder = "old";
    WrapLine(c.text, line, remainder, false, c.width);
    EXPECT_EQ(line, c.line) << c.text << " / " << c.width;
    EXPECT_EQ(remainder, c.remainder) << c.text << " / " << c.width;
  }
  std::string line, remainder;
  WrapLine("kurz", line, remainder, true, 10);
  EXPECT_EQ(line, "kurz      ");
  WrapLine("ab", line, remainder, true, 0);
  EXPECT_EQ(line, "a");
}

TEST(WrapLine, RepeatedWrappingKeepsEveryWordAndTheWidth) {
  const std::string text =
      "Lieferung und Montage einer Heizungsanlage mit Brennwertkessel, Warmwasserspeicher "
      "und Regelung, einschliesslich Inbetriebnahme";
  for (int width = 0; width <= 40; ++width) {
    std::string rest = text, joined;
    for (int lines = 0; !rest.empty(); ++lines) {
      // The text is far shorter than 300 characters, so even one character per line stays below
      // the limit. A call that takes nothing off the text would otherwise loop forever.
      ASSERT_LT(lines, 300) << "no progress at width " << width;
      std::string line;
      // rest is the input and the remainder at once, so WrapLine must not spoil its text by
      // writing the remainder too early.
      WrapLine(rest, line, rest, false, width);
      EXPECT_LE(static_cast<int>(line.size()), std::max(width, 1));
      if (!line.empty()) joined += (joined.empty() ? "" : " ") + line;
    }
    // Words cut hard at narrow widths come back split; compare without blanks.
    auto squeeze = [](std::string s) {
      std::erase(s, ' ');
      return s;
    };
    EXPECT_EQ(squeeze(joined), squeeze(text)) << width;
  }
}

// "C:" stays as it is because "C:\\" would name the root of the drive instead of its current
// directory. A path that ends in '/' counts as closed too.
TEST(Paths, TrailingBackslashAndSplitting) {
  EXPECT_EQ(EnsureTrailingBackslash(""), "");
  EXPECT_EQ(EnsureTrailingBackslash("C:"), "C:");
  EXPECT_EQ(EnsureTrailingBackslash("C:\\DATEN"), "C:\\DATEN\\");
  EXPECT_EQ(EnsureTrailingBackslash("C:\\DATEN\\"), "C:\\DATEN\\");
  EXPECT_EQ(EnsureTrailingBackslash("/srv/daten/"), "/srv/daten/");

  const struct {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  } cases[] = {
      {"C:\\DATEN\\MEMO.TXT", "C:\\DATEN\\", "MEMO", ".TXT"},
      {"MEMO", "", "MEMO", ""},
      {"C:MEMO.TXT", "C:", "MEMO", ".TXT"},
      {"C:\\DATEN.ALT\\MEMO", "C:\\DATEN.ALT\\", "MEMO", ""},
      {"ARCHIV.2024.TXT", "", "ARCHIV.2024", ".TXT"},
      {"C:\\DATEN\\", "C:\\DATEN\\", "", ""},
      {"/srv/qov/konf.dat", "/srv/qov/", "konf", ".dat"},
      {"", "", "", ""},
  };
  // The three parts joined give the path again: the directory keeps its separator and the
  // extension its dot. Only the last dot after the directory starts an extension, so "DATEN.ALT"
  // does not yield one.
  for (const auto& c : cases) {
    std::string dir = "x", name = "x", ext = "x";
    SplitPath(c.path, dir, name, ext);
    EXPECT_EQ(dir, c.dir) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(ext, c.ext) << c.path;
  }
}

// 255 characters is the longest text, so the terminating zero has to fit behind it without pushing
// out a character. In the other direction a longer C string is cut to 255, and a null pointer
// gives an empty string.
TEST(Paths, CStringsAndFileExistence) {
  const std::string full(255, 'x');
  const std::string copy = StrToPChar(full);
  EXPECT_EQ(copy, full);
  EXPECT_EQ(copy.c_str()[255], '\0');
  EXPECT_EQ(full.size(), 255u);  // the argument is untouched
  EXPECT_TRUE(StrToPChar("").empty());

  EXPECT_EQ(PCharToStr(nullptr), "");
  EXPECT_EQ(PCharToStr("abc"), "abc");
  EXPECT_EQ(PCharToStr(std::string(300, 'y').c_str()), std::string(255, 'y'));

  // The process id keeps test runs at the same time from using each other's file.
  const std::string path = ::testing::TempDir() + "shortstr_exists_" + std::to_string(::getpid()) + ".dat";
  EXPECT_FALSE(FileExistsPath(path));
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the next check.
  std::ofstream(path) << "x";
  EXPECT_TRUE(FileExistsPath(path));
  std::remove(path.c_str());
  EXPECT_FALSE(FileExistsPath(path));
  EXPECT_FALSE(FileExistsPath(""));
}

}  // namespace
}  // namespace foundation
