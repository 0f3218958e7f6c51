#pragma once
// Graphic sequences inside document lines: a run that starts with byte 255,
// carries a code (252 single rule, 253 double rule, below 252 a picture slot)
// and ends with byte 254. The screen and the printer draw the run instead of
// its characters; text readers step over it.

#include <string>

#include "foundation/shortstrtype.h"

namespace output {

using foundation::ShortStr;

inline constexpr unsigned char kGraphicStart = 255;
inline constexpr unsigned char kGraphicEnd = 254;
inline constexpr unsigned char kSingleRuleCode = 252;
inline constexpr unsigned char kDoubleRuleCode = 253;
// A picture reference (slot, position, file name) must fit the 80
// characters a document file keeps for it.
inline constexpr int kMaxGraphicReference = 80;

// The rule of the given width (at least 4): 255, code, 1, blanks, 254.
ShortStr MakeSingleRuleLine(int width);
ShortStr MakeDoubleRuleLine(int width);

// True when a picture with this reference can be saved with the document;
// pictures whose reference would not fit are refused before they are placed.
[[nodiscard]] bool GraphicReferenceFits(const ShortStr& reference);

}  // namespace output
