/*
 * Checks the height an entry field gives itself, first as a pure calculation on supplied metrics,
 * then on real fields. The field tests replace the screen metrics of the application-wide
 * instance, so that the expected heights don't depend on the machine they run on.
 */
#include "forms/widentry.h"

#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/graphics.h"

namespace forms {
namespace {

TEST(EntryFieldAutoSize, HeightRule) {
  struct Case {
    int font, border, systemFont;
    bool controls3d;
    int height;
  } cases[] = {
      {13, 1, 16, true, 19},   // font + 6 borders
      {13, 2, 16, true, 25},   //
      {13, 1, 16, false, 20},  // font + 4 borders + 13 / 4 (the field font is the smaller)
      {20, 1, 16, false, 28},  // font + 4 borders + 16 / 4 (the system font is the smaller)
      {20, 1, 15, false, 27},  // a quarter rounds down
  };
  for (const Case& c : cases)
    EXPECT_EQ(AutoSizeHeight(c.font, c.border, c.systemFont, c.controls3d), c.height)
        << c.font << " " << c.border << " " << c.systemFont << " " << c.controls3d;
}

class EntryFieldAutoSizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ScreenInfo s;
    s.borderHeight = 2;
    s.systemFontHeight = 16;
    s.controls3d = true;
    plat::Application::instance().setScreenOverride(s);
  }
  // The instance outlives the test, so default metrics go back in; otherwise later tests would
  // measure with these.
  void TearDown() override { plat::Application::instance().setScreenOverride(plat::ScreenInfo{}); }
};

TEST_F(EntryFieldAutoSizeTest, FollowsTheFontUntilTheHeightIsSetExplicitly) {
  TWidPictureField field(nullptr);
  EXPECT_FALSE(field.AutoSize());
  EXPECT_EQ(field.height(), 25);  // the created size stays without AutoSize

  field.SetAutoSize(true);
  // With the 3D look the margin is six borders, here 6 * 2 = 12, and switching AutoSize on applies
  // it at once.
  EXPECT_EQ(field.height(), plat::TextHeight(field.font()) + 12);

  plat::Font big = field.font();
  big.setHeight(-30);
  field.setFont(big);
  // The field has just changed its own height to fit the font. That must not count as an explicit
  // height, or the first fitting would switch AutoSize off.
  EXPECT_TRUE(field.AutoSize());
  EXPECT_EQ(field.height(), plat::TextHeight(big) + 12);

  field.setWidth(200);  // a width or position change keeps it
  field.setLeft(5);
  EXPECT_TRUE(field.AutoSize());

  field.setHeight(40);
  EXPECT_FALSE(field.AutoSize());
  EXPECT_EQ(field.height(), 40);
  field.setFont(plat::Font("Courier New", -12));
  EXPECT_EQ(field.height(), 40);  // no longer fitted
}

TEST_F(EntryFieldAutoSizeTest, WithoutThe3dLookTheMarginDependsOnTheSmallerFont) {
  plat::ScreenInfo s;
  s.borderHeight = 1;
  s.systemFontHeight = 8;
  s.controls3d = false;
  // Replaces the metrics from SetUp before the field exists. The margin is then four borders of 1
  // plus a quarter of the smaller font height, 8 / 4 = 2 as long as the text is at least 8 high.
  plat::Application::instance().setScreenOverride(s);
  TWidPictureField field(nullptr);
  plat::Font f = field.font();
  f.setHeight(-20);
  field.setFont(f);
  field.SetAutoSize(true);
  int fontHeight = plat::TextHeight(f);
  EXPECT_EQ(field.height(), fontHeight + 4 + std::min(8, fontHeight) / 4);
}

}  // namespace
}  // namespace forms
