// The bookmark glyphs the viewer and the editor show in their left margin:
// ten 12 x 12 glyphs side by side, glyph n at x = 12n, each a dark tile
// carrying the bookmark's digit, so the user sees which bookmark stands on
// a line.
#pragma once

#include "platform/image.h"

namespace forms {

inline constexpr int kMarkerGlyphSize = 12;

// The "MARKERS" bitmap, built once for the program.
const plat::Image& MarkerGlyphs();

}  // namespace forms
