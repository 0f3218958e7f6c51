#pragma once
// Code 39 bars, drawn in place of the barcode font where that font is not
// installed: the widths of a text's alternating bars and gaps.

#include <string>
#include <vector>

namespace output {

// Widths of bar, gap, bar, ... for the text (start and stop characters
// included by the caller, as "*123*"); a narrow element is `narrow` wide, a
// wide one three times. Characters without a Code 39 form are left out.
std::vector<int> Code39Widths(const std::string& text, int narrow);

}  // namespace output
