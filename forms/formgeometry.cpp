/*
 * Computes form positions, progress figures and date conversions as plain functions that keep no
 * state between calls; odd input is clamped, wrapped or answered with an empty value.
 */
#include "forms/formgeometry.h"

#include <algorithm>
#include <cmath>

namespace forms {

FormPlacement CenterOnOwnerPlacement(int ownerLeft, int ownerTop, int ownerWidth, int ownerHeight, int width,
                                     int height, int screenWidth, int screenHeight,
                                     const plat::WindowFrame& frame) {
  // Owner and window carry the same frame, so centring the client areas
  // centres the frames; the screen's bounds apply to the frame.
  const int left = ownerLeft + (ownerWidth - width) / 2, top = ownerTop + (ownerHeight - height) / 2;
  const plat::Rect kept = plat::KeepFrameInside({left, top, left + width, top + height}, frame,
                                                {0, 0, screenWidth, screenHeight});
  return {kept.left, kept.top};
}

int ProgressClientHeight(int lines, int pixelsPerInch) {
  // One line at 92 pixels per inch gives 36 * 92 / 96 = 34.5, which rounds to the even 34.
  int height = lines * 28 + 8;
  return static_cast<int>(std::nearbyint(static_cast<double>(height) * pixelsPerInch / 96.0));
}

std::optional<int> ProgressPercentFromStep(int32_t position, int32_t total) {
  if (total == 0) return std::nullopt;
  // The product is taken in 64 bits because position * 100 overflows 32 bits above 21474836; 2 of
  // 3 gives 66.
  double q = std::trunc(static_cast<double>(int64_t{position} * 100) / total);
  return static_cast<int>(std::clamp(q, 0.0, 100.0));
}

WidDate ConvertDayToFieldDate(uint16_t day) {
  return day == 0 || day == 0xFFFF ? BadDate : kDayCountOffset + day;
}

uint16_t ConvertFieldDateToDay(WidDate date) {
  if (date < 0) return 0;
  // Keeps the low 16 bits, so dates outside the bindable range wrap; 109574 gives 1.
  return static_cast<uint16_t>((date - kDayCountOffset) & 0xFFFF);
}

}  // namespace forms
