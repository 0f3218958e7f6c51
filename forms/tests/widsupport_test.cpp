/*
 * Checks small helpers for controls: a pool of triggers that share one system timer, meter
 * percentages, mask character rules, colours, caret geometry and exception texts. The pool runs
 * without a real timer: the test receives the wanted interval through SetSystemTimer and passes
 * the time in by hand with Tick.
 */
#include "forms/widsupport.h"

#include <gtest/gtest.h>

#include "forms/widexcpt.h"
#include "forms/widvalues.h"

namespace forms {
namespace {

TEST(WidTimerPool, IntervalMeetsEveryTrigger) {
  auto make = [](std::initializer_list<uint16_t> intervals) {
    std::vector<TWidTimerPool::Trigger> t;
    for (uint16_t i : intervals) t.push_back({true, 0, 0, i, 0, {}, true});
    return t;
  };
  EXPECT_EQ(TWidTimerPool::ComputeInterval(make({1000, 250}), 0), 250);
  // The interval is the largest step that divides both values, 100 for 1000 and 300, so that both
  // triggers fall on a tick. A result under 55, as for 30, is raised to 55.
  EXPECT_EQ(TWidTimerPool::ComputeInterval(make({1000, 300}), 0), 100);
  EXPECT_EQ(TWidTimerPool::ComputeInterval(make({30}), 0), 55);
  EXPECT_EQ(TWidTimerPool::ComputeInterval(make({}), 0), 0);
}

TEST(WidTimerPool, FiresDueTriggersAndDropsOneShots) {
  TWidTimerPool pool;
  std::vector<int> intervals;
  pool.SetSystemTimer = [&](int i) { intervals.push_back(i); };
  std::vector<std::pair<int, int>> fired;
  int all = 0;
  pool.OnAllTriggers = [&](TWidTimerPool&, int, uint16_t, int32_t) { ++all; };
  int a = pool.AddTrigger(
      500,
      [&](TWidTimerPool&, int h, uint16_t, int32_t e) {
        fired.push_back({h, e});
      },
      true, 0);
  int b = pool.AddTrigger(
      1000,
      [&](TWidTimerPool&, int h, uint16_t, int32_t e) {
        fired.push_back({h, e});
      },
      false, 0);
  EXPECT_EQ(pool.SystemInterval(), 500);
  pool.Tick(480);  // within 27 ms of the interval counts as due
  pool.Tick(1000);
  // Trigger a runs again 520 ms after its first call; b, added as not recurring, runs once and
  // leaves the pool, so one trigger remains.
  EXPECT_EQ(fired, (std::vector<std::pair<int, int>>{{a, 480}, {a, 1000}, {b, 1000}}));
  EXPECT_EQ(all, 3);
  EXPECT_EQ(pool.TriggerCount(), 1u);
  pool.RemoveTrigger(a);
  EXPECT_EQ(intervals.back(), 0);
}

TEST(WidMeter, PercentIsClampedAndShown) {
  EXPECT_EQ(ClampMeterPercent(150), 100);
  EXPECT_EQ(ClampMeterPercent(-5), 0);
  EXPECT_EQ(MeterPercentText(ClampMeterPercent(150)), "100%");
  EXPECT_EQ(MeterPercentText(7), "7%");
}

TEST(WidUserData, DefaultsAcceptAllButNulAndKeepCase) {
  TWidUserData u;
  EXPECT_TRUE(u.Accepts('1', 'a'));
  EXPECT_FALSE(u.Accepts('1', '\0'));
  EXPECT_FALSE(u.Accepts('9', 'a'));
  EXPECT_EQ(u.CaseRule('1'), 0);
  EXPECT_EQ(ConvertCharForMask('1', 'a', ' ', u), 'a');
  // Slot 0 holds the rule for mask character '1'. Rule 3 raises the letter when the third argument
  // is '-' but leaves it alone for 'x'.
  u.caseRules[0] = 3;
  EXPECT_EQ(ConvertCharForMask('1', 'a', '-', u), 'A');
  EXPECT_EQ(ConvertCharForMask('1', 'a', 'x', u), 'a');
  EXPECT_EQ(u.Substitution('\xF1'), '\xF1');
  EXPECT_EQ(u.Substitution('A'), 0);
}

TEST(WidColors, ChangeNotifiesOnlyOnChange) {
  TWidColors c(1, 2);
  int n = 0;
  c.OnChange = [&] { ++n; };
  // Back colour 1 is what the constructor set, so only the text colour's change from 2 to 3
  // counts.
  c.SetBackColor(1);
  c.SetTextColor(3);
  EXPECT_EQ(n, 1);
  EXPECT_FALSE(c.UseDefault);
}

TEST(WidCaret, GeometryByShapeAndAlignment) {
  auto g = ComputeCaretGeometry(TWidCaretShape::csBlock, TWidCaretAlign::caLeft, 16, 8, 2, 10);
  EXPECT_EQ(g.width, 8);
  EXPECT_EQ(g.height, 16);
  g = ComputeCaretGeometry(TWidCaretShape::csHorzLine, TWidCaretAlign::caBottom, 16, 8, 2, 3);
  EXPECT_EQ(g.width, 8);
  EXPECT_EQ(g.offsetY, 13);
  g = ComputeCaretGeometry(TWidCaretShape::csVertLine, TWidCaretAlign::caCenter, 16, 8, 2, 10);
  EXPECT_EQ(g.height, 16);
  EXPECT_EQ(g.offsetX, 3);
}

TEST(WidExceptions, FamilyAndMessages) {
  EXPECT_STREQ(EInvalidRangeValue(7).what(), "Invalid range. Enter a value between (0) and (255)");
  EXPECT_STREQ(EInvalidRangeValue(4).what(),
               "Invalid range. Enter a value between (-2147483648) and (2147483647)");
  EXPECT_STREQ(EInvalidRangeValue(12).what(),
               "Invalid range. Enter a value between (-3.4e+38) and (+3.4e+38)");
  EXPECT_STREQ(EInvalidRangeValue(14).what(),
               "Invalid date range. Enter a value using 'dd/mm/yyyy' as the format");
  EXPECT_STREQ(EInvalidRangeValue(0).what(), "Invalid range value");
  EXPECT_STREQ(EWidException().what(), "Parameter value is invalid");
  EXPECT_STREQ(EInvalidFontParam().what(), "Invalid font assignemnt. Font must be a TFont or TWidFixedFont");
  try {
    throw EInvalidLineOrCol();
  } catch (const EEditorError& e) {
    EXPECT_STREQ(e.what(), "Invalid line or column");
  }
  try {
    throw ESAEOutOfBounds();
  } catch (const EWidException& e) {
    EXPECT_STREQ(e.what(), "Index is out of bounds for sparse array");
  }
}

}  // namespace
}  // namespace forms
