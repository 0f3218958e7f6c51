#include "forms/formgeometry.h"

#include <gtest/gtest.h>

#include "forms/widsupport.h"

namespace forms {
namespace {

TEST(FormGeometry, CenterOnOwnerKeepsTheFormOnTheScreen) {
  struct Case {
    int ol, ot, ow, oh, w, h;
    int left, top;
  } cases[] = {
      {100, 100, 400, 300, 200, 100, 200, 200},
      {0, 0, 1024, 768, 1200, 300, 0, 234},     // wider than the screen: Left 0
      {900, 700, 100, 60, 300, 200, 724, 568},  // pushed back from the right and the bottom
      {-50, -50, 100, 100, 200, 200, 0, 0},
      {10, 10, 101, 101, 200, 200, 0, 0},    // (101-200)/2 truncates toward zero: -49
      {0, 0, 1024, 768, 600, 2000, 212, 0},  // taller than the screen: the caption stays on it
  };
  for (const auto& c : cases) {
    auto p = CenterOnOwnerPlacement(c.ol, c.ot, c.ow, c.oh, c.w, c.h, 1024, 768);
    EXPECT_EQ(p.left, c.left) << c.ol << "," << c.ot;
    EXPECT_EQ(p.top, c.top) << c.ol << "," << c.ot;
  }
}

// With a window manager's frame (4 px borders, a 30 px title bar) the whole
// frame stays on the screen: a mask nearly as tall as the screen opens with
// its title bar at the top, not above it.
TEST(FormGeometry, CenterOnOwnerKeepsTheFrameOnTheScreen) {
  const plat::WindowFrame frame{4, 30, 4, 4};
  struct Case {
    int ol, ot, ow, oh, w, h;
    int left, top;
  } cases[] = {
      {0, 0, 1024, 768, 640, 751, 192, 30},     // taller than screen less frame: title bar at 0
      {0, 0, 1024, 768, 640, 700, 192, 34},     // fits: centred
      {0, 0, 1024, 768, 1020, 300, 4, 234},     // as wide as the screen less borders
      {900, 700, 100, 60, 300, 200, 720, 564},  // pushed back: borders stay on it
      {0, 0, 1024, 768, 600, 2000, 212, 30},    // taller than the screen: the title bar stays on it
  };
  for (const auto& c : cases) {
    auto p = CenterOnOwnerPlacement(c.ol, c.ot, c.ow, c.oh, c.w, c.h, 1024, 768, frame);
    EXPECT_EQ(p.left, c.left) << c.w << "x" << c.h;
    EXPECT_EQ(p.top, c.top) << c.w << "x" << c.h;
    EXPECT_GE(p.top - frame.top, 0);
  }
}

TEST(FormGeometry, ProgressSizesAndPercentages) {
  EXPECT_EQ(ProgressClientHeight(10, 96), 288);
  EXPECT_EQ(ProgressClientHeight(1, 120), 45);  // 36 * 1.25 = 45
  EXPECT_EQ(ProgressPercentFromStep(1, 3), 33);
  EXPECT_EQ(ProgressPercentFromStep(2, 3), 66);
  EXPECT_EQ(ProgressPercentFromStep(3, 3), 100);
  EXPECT_EQ(ProgressPercentFromStep(50, 200), 25);
  EXPECT_EQ(ProgressPercentFromStep(0, 200), 0);
  EXPECT_EQ(ProgressPercentFromStep(5, 0), std::nullopt);
  // Past the total or below zero stays within the meter (no wrap of 16 bits).
  EXPECT_EQ(ProgressPercentFromStep(700, 1), 100);
  EXPECT_EQ(ProgressPercentFromStep(-3, 2), 0);
  EXPECT_EQ(ProgressPercentFromStep(INT32_MAX, 1), 100);
  EXPECT_EQ(ClampMeterPercent(150), 100);
}

TEST(FormGeometry, DayCountConversions) {
  EXPECT_EQ(ConvertDayToFieldDate(0), BadDate);
  EXPECT_EQ(ConvertDayToFieldDate(0xFFFF), BadDate);
  EXPECT_EQ(ConvertDayToFieldDate(1), DMYToDate(2, 1, 1900, 0));
  EXPECT_EQ(ConvertFieldDateToDay(BadDate), 0);
  EXPECT_EQ(ConvertFieldDateToDay(DMYToDate(2, 1, 1900, 0)), 1);
  EXPECT_EQ(kLastBindableDate, DMYToDate(5, 6, 2079, 0));
  EXPECT_EQ(ConvertFieldDateToDay(kLastBindableDate), 0xFFFE);
}

}  // namespace
}  // namespace forms
