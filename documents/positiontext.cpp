/*
 * Delivers the text lines of a position from the current service or article. The two find
 * functions load the shared master data state and the other functions only read it, so a
 * successful find has to come first. In the normal layout the article lines pass through
 * UnitInFront, which fits unit and text into one text field.
 */
#include "documents/positiontext.h"

#include <algorithm>

#include "documents/linestore.h"
#include "documents/presetforms.h"
#include "foundation/shortstr.h"
#include "masterdata/articlefile.h"
#include "masterdata/longtextfile.h"
#include "masterdata/servicefile.h"

namespace documents {

namespace {

constexpr int kTextWidth = 43;

ShortStr Trim(const ShortStr& s) {
  return foundation::TrimBlanks(s);
}

std::vector<ShortStr> WithUnitInFront(std::vector<ShortStr> lines) {
  if (!lineStore().ExtendedLayout) lines.front() = UnitInFront(lines.front());
  return lines;
}

}  // namespace

bool FindServicePositionText(const ShortStr& number) {
  masterdata::FindServiceByNumber(number, false);
  return masterdata::serviceState().found;
}

ShortStr ServiceShortTextLine() {
  return ShortStr(masterdata::CharsOf(masterdata::serviceState().record.shortText));
}

ShortStr ServiceSecondShortTextLine() {
  return ShortStr(masterdata::CharsOf(masterdata::serviceState().record.text[4]));
}

bool ServiceHasTwoShortLines() {
  return masterdata::serviceState().record.layoutFlag == '1';
}

std::vector<ShortStr> ServiceLongTextLines() {
  const auto& table = masterdata::serviceState().textTable;
  int n = masterdata::kServiceTextLines;
  while (n > 1 && Trim(table[n - 1]).empty()) --n;
  return std::vector<ShortStr>(table.begin(), table.begin() + n);
}

bool FindArticlePositionText(const ShortStr& number) {
  masterdata::FindArticleByNumber(number);
  return masterdata::articleState().found;
}

std::vector<ShortStr> ArticleTextLines() {
  const auto& a = masterdata::articleState();
  const auto& options = masterdata::articleTextOptions();
  const char key = a.main.textKey;
  const bool forceShort = documentPresets().textLength == 1;
  std::vector<ShortStr> lines;
  // Forced short text overrides the text key and both number options. Otherwise either option is
  // enough to get the built text, even with a blank or '0' key.
  if (((key != ' ' && key != '0') || options.numberAbove || options.numberBelow) && !forceShort) {
    const int n = std::min(masterdata::BuildArticleText(), masterdata::kArticleTextLineCount);
    for (int i = 0; i < n; ++i) lines.push_back(a.textLines[i]);
  } else {
    lines.push_back(a.main.text1.str());
    if (!Trim(a.main.text2.str()).empty()) lines.push_back(a.main.text2.str());
  }
  // WithUnitInFront takes the front of this list, so it must not be empty.
  if (lines.empty()) lines.emplace_back();
  return lines;
}

ShortStr UnitInFront(const ShortStr& text) {
  ShortStr unit = Trim(ShortStr(masterdata::CharsOf(masterdata::articleState().main.unit)));
  // Up to 38 characters fit behind a unit of four and a blank, 4 + 1 + 38 = 43. A longer text gets
  // the unit cut to two characters, which leaves 40 for the text.
  if (Trim(text).size() > 38) unit = unit.substr(0, 2);
  ShortStr line = unit + " " + text;
  // With a blank unit the joined line would start with a blank. An entirely blank line makes the
  // search return npos, which the minimum turns into the line's length.
  line.erase(0, std::min(line.find_first_not_of(' '), line.size()));
  return foundation::PadRightBlanks(line.substr(0, kTextWidth), kTextWidth);
}

std::vector<ShortStr> ArticleShortLines() {
  const auto& a = masterdata::articleState();
  return WithUnitInFront({a.main.text1.str(), a.main.text2.str()});
}

std::vector<ShortStr> ArticleLongLines() {
  return WithUnitInFront(ArticleTextLines());
}

}  // namespace documents
