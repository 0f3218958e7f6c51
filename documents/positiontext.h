#pragma once
// The texts a position takes from the master data: a service's short text,
// second short text and long text, an article's two lines or its built
// text, with the unit in front in the normal layout.

#include <vector>

#include "foundation/shortstrtype.h"

namespace documents {

using foundation::ShortStr;

// Reads the service (the files open) into the current service; false when
// there is none.
[[nodiscard]] bool FindServicePositionText(const ShortStr& number);
ShortStr ServiceShortTextLine();
ShortStr ServiceSecondShortTextLine();
[[nodiscard]] bool ServiceHasTwoShortLines();
// The long text without trailing blank lines: at least one line, at most 150.
std::vector<ShortStr> ServiceLongTextLines();

// Reads the article (the file open) into the current article; false when
// there is none.
[[nodiscard]] bool FindArticlePositionText(const ShortStr& number);
// The article's text lines: its two lines (one when the second is blank),
// or the text its text key and the text options build unless short text is
// forced.
std::vector<ShortStr> ArticleTextLines();
// The first line of an article position in the normal layout: the unit
// in front of the text.
ShortStr UnitInFront(const ShortStr& text);
// The two short lines and the built lines, with the unit in front of the
// first in the normal layout.
std::vector<ShortStr> ArticleShortLines();
std::vector<ShortStr> ArticleLongLines();

}  // namespace documents
