/*
 * Shows a described caret look through the platform's single system caret. A change of look, cell
 * size or insert mode ends in CaretTypeHasChanged, which takes the caret down, measures it again
 * and puts it back if it was up. Position and visibility are remembered while unlinked and applied
 * by Link. Another window may have taken the system caret meanwhile, so its owner is checked
 * before it is moved, hidden or destroyed.
 */
#include "forms/widcaret.h"

namespace forms {

namespace {
// Far outside any window: a parked caret is never drawn.
constexpr int kParked = -32000;
}  // namespace

void TWidCaret::SetBitmap(const plat::Image& b) {
  bitmap_ = b;
  if (OnChange) OnChange();
}

void TWidCaret::Assign(const TWidCaret& other) {
  // Written past the setters, which would each call OnChange; the other caret's handler is not
  // copied.
  shape_ = other.shape_;
  align_ = other.align_;
  width_ = other.width_;
  height_ = other.height_;
  blinkTime_ = other.blinkTime_;
  isGray_ = other.isGray_;
  bitmap_ = other.bitmap_;
  hotSpotX_ = other.hotSpotX_;
  hotSpotY_ = other.hotSpotY_;
  if (OnChange) OnChange();
}

TWidSingleCaret::TWidSingleCaret(plat::CustomControl& owner, TWidCaret* caret)
    : owner_(owner), caret_(caret) {
  ComputeGeometry();
}

TWidSingleCaret::~TWidSingleCaret() {
  Unlink();
}

void TWidSingleCaret::SetCaret(TWidCaret* caret) {
  if (caret == caret_) return;
  caret_ = caret;
  CaretTypeHasChanged();
}

void TWidSingleCaret::SetCellSize(int cellHeight, int charWidth) {
  if (cellHeight == cellHeight_ && charWidth == charWidth_) return;
  cellHeight_ = cellHeight;
  charWidth_ = charWidth;
  CaretTypeHasChanged();
}

void TWidSingleCaret::ComputeGeometry() {
  if (!caret_) {
    geometry_ = {};
    return;
  }
  // A csBitmap caret with an empty image falls back to the set width and height.
  bool bitmap = caret_->Shape() == TWidCaretShape::csBitmap && !caret_->Bitmap().empty();
  int width = bitmap ? caret_->Bitmap().width() : caret_->CaretWidth();
  int height = bitmap ? caret_->Bitmap().height() : caret_->CaretHeight();
  geometry_ = ComputeCaretGeometry(caret_->Shape(), caret_->Align(), cellHeight_, charWidth_, width, height);
  if (bitmap) {
    // Shifts the image so its hot spot lands on the caret position: a hot spot of 3 turns offset 0
    // into -3.
    geometry_.offsetX -= caret_->BitmapHotSpotX();
    geometry_.offsetY -= caret_->BitmapHotSpotY();
  }
}

bool TWidSingleCaret::OwnsSystemCaret() const {
  return plat::Caret::instance().owner() == &owner_;
}

void TWidSingleCaret::Link() {
  if (linked_ || !caret_) return;
  plat::Caret& system = plat::Caret::instance();
  // Read before the caret's own time is set; the linked_ test above keeps a second Link from
  // saving that time as the system's.
  savedBlinkTime_ = system.blinkTime();
  bool bitmap = caret_->Shape() == TWidCaretShape::csBitmap && !caret_->Bitmap().empty();
  system.create(owner_, geometry_.width, geometry_.height, caret_->IsGray(),
                bitmap ? &caret_->Bitmap() : nullptr);
  linked_ = true;
  MoveSystemCaret();
  if (visible_) system.show();
  if (caret_->BlinkTime() != 0) system.setBlinkTime(caret_->BlinkTime());
}

void TWidSingleCaret::Unlink() {
  if (!linked_) return;
  linked_ = false;
  plat::Caret& system = plat::Caret::instance();
  // The blink time belongs to the system, so it is restored even when another window now owns the
  // caret.
  system.setBlinkTime(savedBlinkTime_);
  if (OwnsSystemCaret()) system.destroy();
}

void TWidSingleCaret::SetVisible(bool on) {
  if (on == visible_) return;
  visible_ = on;
  if (!linked_ || !OwnsSystemCaret()) return;
  on ? plat::Caret::instance().show() : plat::Caret::instance().hide();
}

void TWidSingleCaret::SetPosition(int x, int y) {
  x_ = x;
  y_ = y;
  MoveSystemCaret();
}

void TWidSingleCaret::MoveSystemCaret() {
  if (!linked_ || !OwnsSystemCaret()) return;
  if (x_ < 0 || y_ < 0)
    plat::Caret::instance().setPos(kParked, kParked);
  else
    plat::Caret::instance().setPos(x_ + geometry_.offsetX, y_ + geometry_.offsetY);
}

void TWidSingleCaret::CaretTypeHasChanged() {
  bool wasLinked = linked_;
  Unlink();
  ComputeGeometry();
  if (wasLinked) Link();
}

// The base starts without a caret because CaretIns is not yet constructed at that point. Changes
// to the caret not in use need no relink.
TWidCaretPair::TWidCaretPair(plat::CustomControl& owner) : TWidSingleCaret(owner) {
  SetCaret(&CaretIns);
  CaretIns.OnChange = [this] {
    if (Caret() == &CaretIns) CaretTypeHasChanged();
  };
  CaretOvr.OnChange = [this] {
    if (Caret() == &CaretOvr) CaretTypeHasChanged();
  };
}

void TWidCaretPair::SetInsertMode(bool on) {
  insertMode_ = on;
  SetCaret(on ? &CaretIns : &CaretOvr);
}

}  // namespace forms
