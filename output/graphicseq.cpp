/*
 * Builds rule lines as one graphic run each and tests whether a picture reference is short enough
 * to keep.
 */
#include "output/graphicseq.h"

#include <algorithm>

namespace output {

namespace {
ShortStr MakeRule(unsigned char code, int width) {
  width = std::clamp(width, 4, 80);
  ShortStr rule;
  rule += static_cast<char>(kGraphicStart);
  rule += static_cast<char>(code);
  rule += '\x01';
  // The three bytes before and the end byte count too: width 80 gives 76 blanks.
  rule.append(width - 4, ' ');
  rule += static_cast<char>(kGraphicEnd);
  return rule;
}
}  // namespace

ShortStr MakeSingleRuleLine(int width) {
  return MakeRule(kSingleRuleCode, width);
}

ShortStr MakeDoubleRuleLine(int width) {
  return MakeRule(kDoubleRuleCode, width);
}

bool GraphicReferenceFits(const ShortStr& reference) {
  return static_cast<int>(reference.size()) <= kMaxGraphicReference;
}

}  // namespace output
