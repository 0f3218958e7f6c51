/*
 * Checks how a caret's look is put on the one system caret. A TWidCaret holds the look, a
 * TWidSingleCaret links it to a control and returns the borrowed blink time on unlinking, and a
 * pair switches between an insert and an overwrite caret. The effect is read from the shared
 * system caret, and cell sizes are given as height, then width.
 */
#include "forms/widcaret.h"

#include <gtest/gtest.h>

#include "platform/form.h"

namespace forms {
namespace {

struct Pad : plat::CustomControl {
  using plat::CustomControl::CustomControl;
};

class WidCaretTest : public ::testing::Test {
 protected:
  void SetUp() override { pad->setBounds(0, 0, 100, 30); }
  // The system caret outlives the test, so a blink time set here must not reach the next one.
  void TearDown() override { system.setBlinkTime(0); }
  // Declared before pad, whose initializer needs its address.
  plat::Form form{nullptr};
  Pad* pad = new Pad(&form);
  plat::Caret& system = plat::Caret::instance();
};

TEST_F(WidCaretTest, LinkingLendsTheBlinkTimeAndUnlinkingReturnsIt) {
  system.setBlinkTime(400);
  TWidCaret look;
  look.SetBlinkTime(120);
  {
    TWidSingleCaret caret(*pad, &look);
    caret.SetCellSize(16, 8);
    caret.Link();
    EXPECT_EQ(system.owner(), pad);
    EXPECT_EQ(system.blinkTime(), 120);
    // If relinking saved the time again, it would save the borrowed 120, and Unlink would return
    // that instead of 400.
    caret.CaretTypeHasChanged();  // relinking keeps the saved time
    EXPECT_EQ(system.blinkTime(), 120);
    caret.Unlink();
    EXPECT_EQ(system.owner(), nullptr);
    EXPECT_EQ(system.blinkTime(), 400);

    // A time of 0 means that the look has none of its own.
    look.SetBlinkTime(0);  // the system's time stays
    caret.Link();
    EXPECT_EQ(system.blinkTime(), 400);
    look.SetBlinkTime(90);
    caret.CaretTypeHasChanged();
    EXPECT_EQ(system.blinkTime(), 90);
  }  // a caret that goes away unlinks
  EXPECT_EQ(system.blinkTime(), 400);
  EXPECT_EQ(system.owner(), nullptr);
}

TEST_F(WidCaretTest, BitmapCaretSitsWithItsHotSpotOnThePosition) {
  TWidCaret look;
  plat::Image shape(4, 6, plat::clWhite);
  look.SetShape(TWidCaretShape::csBitmap);
  look.SetBitmap(shape);
  look.SetBitmapHotSpotX(1);
  look.SetBitmapHotSpotY(2);
  TWidSingleCaret caret(*pad, &look);
  caret.SetCellSize(16, 8);
  caret.SetVisible(true);
  caret.Link();
  caret.SetPosition(10, 5);
  // The size comes from the bitmap, not from the cell of 16 by 8.
  EXPECT_EQ(system.width(), 4);
  EXPECT_EQ(system.height(), 6);
  EXPECT_EQ(system.bitmap().width(), 4);
  // The hot spot is taken off the position: 10 - 1 = 9 and 5 - 2 = 3.
  EXPECT_EQ(system.pos(), (plat::Point{9, 3}));
  EXPECT_TRUE(system.visible());

  caret.SetPosition(-1, 5);  // parked out of sight
  EXPECT_FALSE(pad->clientRect().contains(system.pos()));
  caret.SetPosition(0, 0);
  // A hot spot may bring the corner below zero at a valid position. This is not the parked state.
  EXPECT_EQ(system.pos(), (plat::Point{-1, -2}));
}

TEST_F(WidCaretTest, GreyAndVisibility) {
  TWidCaret look;
  look.SetIsGray(true);
  TWidSingleCaret caret(*pad, &look);
  // The look does not know its carets; this connection makes a change of the look relink the
  // caret.
  look.OnChange = [&] { caret.CaretTypeHasChanged(); };
  caret.SetCellSize(16, 8);
  caret.Link();
  EXPECT_TRUE(system.gray());
  EXPECT_EQ(system.height(), 16);  // a vertical line spans the cell
  EXPECT_FALSE(system.visible());  // not shown until asked
  caret.SetVisible(true);
  EXPECT_TRUE(system.visible());
  caret.SetVisible(false);
  EXPECT_FALSE(system.visible());
  look.SetIsGray(false);  // a change of the look relinks at once
  EXPECT_FALSE(system.gray());
  EXPECT_EQ(system.owner(), pad);
}

TEST_F(WidCaretTest, ThePairSwitchesCaretsWithTheMode) {
  TWidCaretPair pair(*pad);
  pair.CaretOvr.SetShape(TWidCaretShape::csBlock);
  pair.SetCellSize(16, 8);
  pair.SetVisible(true);
  pair.Link();
  EXPECT_EQ(system.width(), 2);
  pair.SetInsertMode(false);
  EXPECT_EQ(pair.Caret(), &pair.CaretOvr);
  EXPECT_EQ(system.width(), 8);
  EXPECT_EQ(system.height(), 16);
  EXPECT_TRUE(system.visible());

  TWidCaret wide;
  wide.SetCaretWidth(5);
  wide.SetShape(TWidCaretShape::csCustom);
  pair.SetCaretIns(wide);  // not current: nothing changes on screen
  EXPECT_EQ(system.width(), 8);
  pair.SetInsertMode(true);
  // A custom shape takes its width from SetCaretWidth. The look was handed over while overwriting
  // and shows once its mode is current.
  EXPECT_EQ(system.width(), 5);
  wide.SetCaretWidth(3);
  pair.SetCaretIns(wide);  // current: at once
  EXPECT_EQ(system.width(), 3);
}

}  // namespace
}  // namespace forms
