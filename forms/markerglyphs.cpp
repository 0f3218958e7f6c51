/*
 * Draws the ten bookmark digits into one image strip from a small pixel font and hands that image
 * out by reference.
 */
#include "forms/markerglyphs.h"

#include <array>
#include <cstdint>

namespace forms {

namespace {

// Digits 0-9 in a 5 x 7 pixel font, one row a byte, bit 4 the leftmost pixel.
constexpr std::array<std::array<uint8_t, 7>, 10> kDigits{{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
}};

plat::Image BuildMarkerGlyphs() {
  constexpr int s = kMarkerGlyphSize;
  plat::Image img(10 * s, s, plat::clWhite);
  for (int n = 0; n < 10; ++n) {
    const int x0 = n * s;
    // A navy tile with its corners rounded off.
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x) {
        const bool corner = (x == 0 || x == s - 1) && (y == 0 || y == s - 1);
        img.setPixel(x0 + x, y, corner ? plat::clWhite : plat::clNavy);
      }
    // The mask 0x10 >> col tests the leftmost pixel at col 0. The digit covers x 4 to 8 and y 2 to
    // 8 of its tile, so a change of kMarkerGlyphSize needs new offsets here.
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (kDigits[static_cast<size_t>(n)][static_cast<size_t>(row)] & (0x10 >> col))
          img.setPixel(x0 + 4 + col, 2 + row, plat::clWhite);
  }
  return img;
}

}  // namespace

const plat::Image& MarkerGlyphs() {
  // Built on the first call; C++ runs this initialisation once, even with several threads.
  static const plat::Image glyphs = BuildMarkerGlyphs();
  return glyphs;
}

}  // namespace forms
