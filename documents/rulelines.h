#pragma once
// Rules drawn in document lines by the rule-style setting: the "-" and "="
// rule lines of commands 19 and 20, and the rule under a title or Los head
// and around the sums.

#include "foundation/shortstrtype.h"

namespace documents {

using foundation::ShortStr;

// A rule of `width` in the style character: '0'/'2' "-" (or "="), '1'/'3' the
// single (or double) box-drawing line of code page 437, '4'/'5' the graphic
// rule; empty for any other style.
ShortStr StyledRule(char style, bool doubleRule, int width);

// The rule line of a group: 16 blanks and a 53-character rule (blank for
// an unknown style).
ShortStr GroupRuleLine();

// Commands 19 ("-") and 20 ("="): a rule in the free cursor line (error 1
// otherwise); the cursor goes one line down to column 16.
void InsertRuleLine(bool doubleRule);

}  // namespace documents
