#pragma once
// The arithmetic of entry forms and their small windows, free of any window:
// centring on the owner, the progress window's sizes
// and percentages, and the day counts of date bindings.

#include <cstdint>
#include <optional>

#include "forms/widdates.h"
#include "platform/windowframe.h"

namespace forms {

struct FormPlacement {
  int left, top;
};

// Centres a width x height window on the owner's bounds and keeps it on a
// screen of screenWidth x screenHeight (top first, then right, bottom, left;
// a window taller than the screen keeps its top on it). Bounds are client
// areas; what stays on the screen is the window with the window manager's
// frame around it, so its title bar is never above the screen.
FormPlacement CenterOnOwnerPlacement(int ownerLeft, int ownerTop, int ownerWidth, int ownerHeight, int width,
                                     int height, int screenWidth, int screenHeight,
                                     const plat::WindowFrame& frame = {});

// Client height of the progress window's text form for `lines` lines at
// `pixelsPerInch` (halves rounded to even).
int ProgressClientHeight(int lines, int pixelsPerInch);
// The percentage a step position shows against a total, clamped to 0..100;
// nothing when the total is 0.
std::optional<int> ProgressPercentFromStep(int32_t position, int32_t total);

// Date bindings: the system's 16-bit day counts from 1900-01-01 (0 = no
// date) against the widget library's day numbers from 1600-01-01.
inline constexpr int32_t kDayCountOffset = 109573;
WidDate ConvertDayToFieldDate(uint16_t day);   // 0 and 0xFFFF: no date
uint16_t ConvertFieldDateToDay(WidDate date);  // no date: 0
// The widget dates a 16-bit day count can hold without meaning "no date":
// 1900-01-02 .. 2079-06-05.
inline constexpr WidDate kFirstBindableDate = kDayCountOffset + 1;
inline constexpr WidDate kLastBindableDate = kDayCountOffset + 0xFFFE;

}  // namespace forms
