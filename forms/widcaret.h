#pragma once
// The entry field's carets: TWidCaret describes a caret's look,
// TWidSingleCaret shows one of them in its owner window while the window
// has the focus, and TWidCaretPair switches between the insert and the
// overwrite caret.

#include <functional>

#include "forms/widsupport.h"
#include "platform/control.h"
#include "platform/image.h"

namespace forms {

class TWidCaret {
 public:
  TWidCaretShape Shape() const { return shape_; }
  void SetShape(TWidCaretShape s) { Change(shape_, s); }
  TWidCaretAlign Align() const { return align_; }
  void SetAlign(TWidCaretAlign a) { Change(align_, a); }
  int CaretWidth() const { return width_; }
  void SetCaretWidth(int w) { Change(width_, w); }
  int CaretHeight() const { return height_; }
  void SetCaretHeight(int h) { Change(height_, h); }
  // Milliseconds of the blink while the caret shows; 0 the system's.
  int BlinkTime() const { return blinkTime_; }
  void SetBlinkTime(int ms) { Change(blinkTime_, ms); }
  [[nodiscard]] bool IsGray() const { return isGray_; }
  void SetIsGray(bool on) { Change(isGray_, on); }
  // The shape of a csBitmap caret; its hot spot is the point that sits at
  // the caret position.
  const plat::Image& Bitmap() const { return bitmap_; }
  void SetBitmap(const plat::Image& b);
  int BitmapHotSpotX() const { return hotSpotX_; }
  void SetBitmapHotSpotX(int x) { Change(hotSpotX_, x); }
  int BitmapHotSpotY() const { return hotSpotY_; }
  void SetBitmapHotSpotY(int y) { Change(hotSpotY_, y); }

  // Copies every property of another caret (one notification).
  void Assign(const TWidCaret& other);
  // Called after a property changed.
  std::function<void()> OnChange;

 private:
  template <class T>
  void Change(T& field, T value) {
    if (field == value) return;
    field = value;
    if (OnChange) OnChange();
  }
  TWidCaretShape shape_ = TWidCaretShape::csVertLine;
  TWidCaretAlign align_ = TWidCaretAlign::caLeft;
  int width_ = 2, height_ = 10, blinkTime_ = 0;
  bool isGray_ = false;
  plat::Image bitmap_;
  int hotSpotX_ = 0, hotSpotY_ = 0;
};

class TWidSingleCaret {
 public:
  // The caret in use is not owned and may be set later.
  TWidSingleCaret(plat::CustomControl& owner, TWidCaret* caret = nullptr);
  virtual ~TWidSingleCaret();
  TWidSingleCaret(const TWidSingleCaret&) = delete;
  TWidSingleCaret& operator=(const TWidSingleCaret&) = delete;

  TWidCaret* Caret() const { return caret_; }
  void SetCaret(TWidCaret* caret);
  // The owner's text cell the shapes are measured by.
  void SetCellSize(int cellHeight, int charWidth);
  // The owner gained the focus: the system caret is made for it (with the
  // caret's blink time, the system's saved until Unlink).
  void Link();
  // The owner lost the focus: the system caret goes, the saved blink time
  // returns.
  void Unlink();
  [[nodiscard]] bool Linked() const { return linked_; }
  [[nodiscard]] bool Visible() const { return visible_; }
  void SetVisible(bool on);
  // Places the caret cell at (x, y); a negative coordinate parks it out of
  // sight.
  void SetPosition(int x, int y);
  // A property of the caret changed: unlinks, measures again and relinks
  // (the handler of the caret's OnChange).
  void CaretTypeHasChanged();
  // The caret as shown: size and offset within the cell.
  const CaretGeometry& Geometry() const { return geometry_; }

 private:
  void ComputeGeometry();
  [[nodiscard]] bool OwnsSystemCaret() const;
  void MoveSystemCaret();
  plat::CustomControl& owner_;
  TWidCaret* caret_;
  bool linked_ = false, visible_ = false;
  int x_ = 0, y_ = 0;
  int cellHeight_ = 0, charWidth_ = 0;
  CaretGeometry geometry_{};
  int savedBlinkTime_ = 0;
};

class TWidCaretPair : public TWidSingleCaret {
 public:
  explicit TWidCaretPair(plat::CustomControl& owner);
  TWidCaret CaretIns, CaretOvr;
  [[nodiscard]] bool InsertMode() const { return insertMode_; }
  // Makes the matching caret current (relinked when linked).
  void SetInsertMode(bool on);
  void SetCaretIns(const TWidCaret& c) { CaretIns.Assign(c); }
  void SetCaretOvr(const TWidCaret& c) { CaretOvr.Assign(c); }

 private:
  bool insertMode_ = true;
};

}  // namespace forms
