// The converters of text files: the overhead and corner-wage files of one
// number per line, and the securities list with its amount column.
#include <string>
#include <vector>

#include "euroconv/convutil.h"
#include "euroconv/euroamount.h"
#include "euroconv/recordconv.h"
#include "euroconv/staging.h"
#include "foundation/shortstr.h"
#include "platform/io/paths.h"

namespace euroconv {

using foundation::Decimal;

namespace {

// A text split into lines, each with the line end it had ("\r\n", "\n" or
// none for the last), so that a rewrite keeps them.
struct TextLine {
  std::string text, end;
};

// A carriage return counts as part of the line end only directly before a line feed; elsewhere it
// stays in the text. JoinLines therefore gives back the same bytes when no line was changed.
std::vector<TextLine> SplitLines(const std::vector<uint8_t>& bytes) {
  std::vector<TextLine> lines;
  std::string current;
  for (uint8_t b : bytes) {
    if (b == '\n') {
      const bool cr = !current.empty() && current.back() == '\r';
      if (cr) current.pop_back();
      lines.push_back({current, cr ? "\r\n" : "\n"});
      current.clear();
    } else {
      current.push_back(static_cast<char>(b));
    }
  }
  // A text that ends with a line feed gets no extra empty line here, which keeps the line count
  // and the bytes right.
  if (!current.empty()) lines.push_back({current, ""});
  return lines;
}

std::vector<uint8_t> JoinLines(const std::vector<TextLine>& lines) {
  std::vector<uint8_t> out;
  for (const TextLine& line : lines) {
    out.insert(out.end(), line.text.begin(), line.text.end());
    out.insert(out.end(), line.end.begin(), line.end.end());
  }
  return out;
}

// Resolves the path first so that the new name follows the spelling on disk, then maps the file
// name and keeps the directory. NewFileName can return an empty string, so callers need a name
// with a mapped extension.
std::string NewPath(const std::string& oldPath) {
  const std::string onDisk = plat::ResolvePath(oldPath);
  const auto slash = onDisk.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return onDisk.substr(0, start) + NewFileName(onDisk.substr(start));
}

}  // namespace

// Builds the text from the decimal's whole units, with no floating point. 51.13 has units 5113 and
// scale 2: four digits give the exponent 4 - 1 - 2 = 1, and padding to 15 digits gives "
// 5.11300000000000E+0001". Zero yields no digits in the loop and is written as 0 with exponent 0.
ShortStr RuntimeRealText(const Decimal& value) {
  constexpr int kDigits = 15;
  const Decimal::Units units = value.units() < 0 ? -value.units() : value.units();
  std::string digits;
  for (Decimal::Units u = units; u > 0; u /= 10)
    digits.insert(digits.begin(), static_cast<char>('0' + u % 10));
  int exponent = 0;
  if (digits.empty()) {
    digits.assign(1, '0');
  } else {
    exponent = static_cast<int>(digits.size()) - 1 - value.scale();
    if (static_cast<int>(digits.size()) > kDigits) {
      // More digits than the runtime writes: round the rest half up.
      const bool up = digits[kDigits] >= '5';
      digits.resize(kDigits);
      // The carry runs left through the nines. If all 15 digits are nines, the number becomes 1
      // followed by zeros, and the exponent grows by one to keep the value.
      for (int i = kDigits - 1; up && i >= 0; --i) {
        if (digits[i] != '9') {
          ++digits[i];
          break;
        }
        digits[i] = '0';
        if (i == 0) {
          digits.insert(digits.begin(), '1');
          digits.pop_back();
          ++exponent;
        }
      }
    }
  }
  digits.resize(kDigits, '0');
  const int e = exponent < 0 ? -exponent : exponent;
  std::string exp = std::to_string(e);
  // Pads the exponent to at least four digits, so 1 becomes 0001.
  exp.insert(exp.begin(), 4 - std::min<std::size_t>(4, exp.size()), '0');
  return std::string(value.units() < 0 ? "-" : " ") + digits[0] + "." + digits.substr(1) + "E" +
         (exponent < 0 ? "-" : "+") + exp;
}

// Staging comes after the loop, so a line that is no number fails the area before a new file
// exists. A missing file returns false and is no failure.
void ConvertNumberLines(const ShortStr& logArea, const std::string& oldPath) {
  RunArea(logArea, logArea, [&] {
    if (!plat::FileExists(plat::ResolvePath(oldPath))) return false;
    std::vector<TextLine> lines = SplitLines(ReadOldFile(oldPath));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (foundation::TrimBlanks(lines[i].text).empty()) continue;  // kept as it is
      const auto amount = ParseTextAmount(lines[i].text);
      if (!amount)
        throw AreaFailure("Zeile " + std::to_string(i + 1) + " \"" + lines[i].text + "\" ist keine Zahl");
      lines[i].text = RuntimeRealText(EuroOf(*amount));
    }
    StageNewFile(NewPath(oldPath), JoinLines(lines));
    return true;
  });
}

void ConvertSecurities(const std::string& oldPath) {
  RunArea("Sicherheiten/Buergschaften", "Sicherheiten/B\x81rgschaften", [&] {
    if (!plat::FileExists(plat::ResolvePath(oldPath))) return false;
    std::vector<TextLine> lines = SplitLines(ReadOldFile(oldPath));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string& text = lines[i].text;
      // The column starts at 18 and is 12 wide, so a line of 30 characters is the shortest that
      // holds it, and substr(30) below stays within the string.
      if (text.size() < 30) continue;  // no amount column
      const std::string column = text.substr(18, 12);
      if (foundation::TrimBlanks(column).empty()) continue;
      const auto amount = ParseTextAmount(column);
      // Headings have words in this column, so text that is no number is logged and kept here,
      // unlike in ConvertNumberLines, where it fails the area.
      if (!amount) {
        LogLine("    Zeile " + std::to_string(i + 1) + ": \"" + column +
                "\" ist kein Betrag und bleibt unveraendert");
        continue;
      }
      const ShortStr euro = foundation::RealToStr(EuroOf(*amount).stored(), 12, 2);
      // A longer amount would push the rest of the line out of its columns, so the area fails
      // instead.
      if (euro.size() != 12)
        throw AreaFailure("Zeile " + std::to_string(i + 1) + ": Betrag passt nicht in 12 Stellen");
      text = text.substr(0, 18) + euro + text.substr(30);
    }
    StageNewFile(NewPath(oldPath), JoinLines(lines));
    return true;
  });
}

}  // namespace euroconv
