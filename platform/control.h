#pragma once
// Controls: windows inside a form. Control wraps one Qt widget and passes
// the window system's events to virtual handlers; CustomControl paints
// itself on a canvas and has window scroll bars and the caret.

#include <functional>
#include <memory>
#include <vector>

#include "platform/component.h"
#include "platform/graphics.h"
#include "platform/image.h"
#include "platform/io/types.h"

class QWidget;

namespace plat {

class Canvas;
class Control;
class CustomControl;
class Form;
class PopupMenu;

using NotifyEvent = std::function<void(Control& sender)>;

class Control : public Component {
 public:
  // A plain container window.
  explicit Control(Component* owner);
  ~Control() override;

  // ---- hierarchy ----
  Control* parent() const { return parent_; }
  // Also the window's parent; a control owned by a (non-form) control
  // starts with its owner as parent.
  void setParent(Control* parent);
  // Child controls in creation order.
  const std::vector<Control*>& controls() const { return children_; }
  // The form the control lies on (itself for a form).
  Form* form() const;
  [[nodiscard]] bool contains(const Control* c) const;

  // ---- geometry ----
  Rect bounds() const;
  // Every change of position or size comes through here.
  virtual void setBounds(const Rect& r);
  void setBounds(int left, int top, int width, int height) {
    setBounds(Rect{left, top, left + width, top + height});
  }
  int left() const { return bounds().left; }
  int top() const { return bounds().top; }
  int width() const { return bounds().width(); }
  int height() const { return bounds().height(); }
  void setLeft(int v);
  void setTop(int v);
  void setWidth(int v);
  void setHeight(int v);
  virtual Rect clientRect() const;
  Point clientToScreen(Point p) const;
  Point screenToClient(Point p) const;

  // ---- state ----
  [[nodiscard]] bool visible() const;  // the control's own flag
  virtual void setVisible(bool on);
  void show() { setVisible(true); }
  void hide() { setVisible(false); }
  [[nodiscard]] bool showing() const;  // visible with all its parents
  [[nodiscard]] bool enabled() const;  // the control's own flag
  virtual void setEnabled(bool on);
  [[nodiscard]] bool tabStop() const { return tabStop_; }
  void setTabStop(bool on) { tabStop_ = on; }
  // Position among the parent's children in tab order.
  int tabOrder() const;
  void setTabOrder(int position);

  const Font& font() const { return font_; }
  virtual void setFont(const Font& f);
  Color color() const { return color_; }
  virtual void setColor(Color c);
  // Caption or text, in the window code page.
  virtual AnsiString text() const { return text_; }
  virtual void setText(const AnsiString& t);

  void setHint(AnsiString hint);
  const AnsiString& hint() const { return hint_; }
  void setShowHint(bool on);
  int helpContext() const { return helpContext_; }
  void setHelpContext(int ctx) { helpContext_ = ctx; }

  // ---- focus ----
  // Moves the focus here. A hidden or disabled control cannot hold the
  // focus: the form itself takes it (so the control that had it is left)
  // and the control becomes the form's active control.
  void setFocus();
  [[nodiscard]] bool focused() const;
  // Visible and enabled, with every parent.
  [[nodiscard]] bool canFocus() const;

  // ---- painting ----
  void invalidate();
  void invalidate(const Rect& r);
  void update();  // paints what is invalid now
  // Paints only the invalidated parts of the control's window now (its
  // scroll bars and other children only when they were invalidated).
  void flushPaint();
  // The control as drawn now (tests, previews).
  Image grab();

  void bringToFront();
  void setCursorShape(CursorShape shape);
  void setPopupMenu(PopupMenu* menu) { popupMenu_ = menu; }
  PopupMenu* popupMenu() const { return popupMenu_; }

  // ---- events (window messages); defaults do nothing ----
  virtual void onKeyDown(KeyEvent& e) {}
  virtual void onKeyUp(KeyEvent& e) {}
  virtual void onChar(CharEvent& e) {}
  virtual void onMouseDown(MouseEvent& e) {}
  virtual void onMouseMove(MouseEvent& e) {}
  virtual void onMouseUp(MouseEvent& e) {}
  virtual void onDblClick(MouseEvent& e) {}
  virtual void onMouseWheel(int delta, ShiftState shift, bool& handled) {}
  // Focus came from `from` (nullptr: from no control of ours); left to `to`.
  virtual void onEnter(Control* from) {}
  virtual void onExit(Control* to) {}
  virtual void onResize() {}
  // Keys the control wants although a form would use them for navigation.
  virtual DialogCodes dialogCodes() const { return 0; }
  // An accelerator character (Alt+letter, or a letter the focused control
  // does not want); true when the control took it.
  [[nodiscard]] virtual bool onDialogChar(char ch) { return false; }
  // The window system's cancel-mode: drop a pressed state and the capture.
  virtual void cancelMode() {}
  // In-process drag and drop (platform/drag.h): a drag passes over the
  // control (accept when it may drop here), is dropped on it, or the drag
  // this control started ended (target nullptr: dropped nowhere).
  virtual void onDragOver(Control* source, Point at, bool& accept) {}
  virtual void onDragDrop(Control* source, Point at) {}
  virtual void onEndDrag(Control* target, Point at) {}

  // ---- inside the platform ----
  QWidget* widget() const;
  static Control* fromWidget(const QWidget* w);
  // The control that holds w or one of its parents inside w's window.
  static Control* owningControl(const QWidget* w);
  // Standard controls let Qt handle the keys their handlers leave alone.
  [[nodiscard]] virtual bool nativeKeyHandling() const { return false; }

 protected:
  // Subclasses supply their widget (owned by the control from now on).
  Control(Component* owner, QWidget* widget);
  Control(Component* owner, QWidget* widget, bool autoParent);
  // Controls that never take the focus (labels) say so.
  void setFocusable(bool on);
  // Places the control's own child windows (scroll bars) after a resize.
  virtual void layoutChanged() {}

 private:
  friend class Form;
  friend class Application;
  struct Bridge;
  void attachChild(Control* c);
  void detachChild(Control* c);

  std::unique_ptr<Bridge> bridge_;
  Control* parent_ = nullptr;
  std::vector<Control*> children_;
  std::vector<Control*> tabList_;  // children in tab order
  bool tabStop_ = false;
  Font font_;
  Color color_ = clBtnFace;
  AnsiString text_;
  AnsiString hint_;
  int helpContext_ = 0;
  PopupMenu* popupMenu_ = nullptr;
};

// ---- window scroll bars -----------------------------------------------------

enum class ScrollCode {
  LineUp,
  LineDown,
  PageUp,
  PageDown,
  ThumbPosition,
  ThumbTrack,
  Top,
  Bottom,
  EndScroll
};

class ScrollBar {
 public:
  // min == max hides the bar unless it is to stay visible.
  void setRange(int min, int max, bool redraw = true);
  int min() const { return min_; }
  int max() const { return max_; }
  void setPosition(int pos, bool redraw = true);
  int position() const { return pos_; }
  void setPageSize(int page);
  void setAlwaysVisible(bool on);
  [[nodiscard]] bool visible() const;
  // Acts as the user would on the bar (tests).
  void simulate(ScrollCode code, int pos = 0);

 private:
  friend class CustomControl;
  ScrollBar(CustomControl& owner, bool vertical);
  void apply();
  CustomControl& owner_;
  bool vertical_;
  int min_ = 0, max_ = 0, pos_ = 0, page_ = 0;
  bool alwaysVisible_ = false;
};

// ---- the caret ---------------------------------------------------------------

// The one caret of the process, owned by a custom control while it is
// created there; drawn inverted after the control paints, blinking.
class Caret {
 public:
  static Caret& instance();
  // A solid caret (grey when asked), or with a bitmap one of the bitmap's
  // size that inverts where the bitmap is light.
  void create(CustomControl& owner, int width, int height, bool gray = false, const Image* bitmap = nullptr);
  void destroy();
  // Hidden at creation; show and hide count as the window system's do.
  void show();
  void hide();
  void setPos(int x, int y);
  Point pos() const { return pos_; }
  int width() const { return width_; }
  int height() const { return height_; }
  [[nodiscard]] bool gray() const { return gray_; }
  const Image& bitmap() const { return bitmap_; }
  CustomControl* owner() const { return owner_.get(); }
  [[nodiscard]] bool visible() const { return owner_ && hideCount_ == 0; }
  // The system's blink time in milliseconds (half a blink cycle), shared by
  // every caret and text cursor of the desktop; setting 0 returns to the
  // desktop's own.
  int blinkTime() const;
  void setBlinkTime(int ms);
  // Where the caret is drawn in its owner now (empty when not visible).
  Rect rect() const;
  // The blink timer's tick.
  void toggleBlink();

 private:
  friend class CustomControl;
  friend struct CustomControlAccess;
  Caret() = default;
  void refresh();
  Ref<CustomControl> owner_;
  int width_ = 0, height_ = 0;
  bool gray_ = false;
  Image bitmap_;
  Point pos_;
  int hideCount_ = 1;
  int desktopFlashTime_ = 0;  // the desktop's before the first change; 0 unchanged
  bool blinkOn_ = true;
};

// ---- custom controls -------------------------------------------------------

class CustomControl : public Control {
 public:
  explicit CustomControl(Component* owner);
  ~CustomControl() override;

  // Paints the control; clip is the area to paint.
  virtual void paint(Canvas& canvas, const Rect& clip) {}
  // The background is filled with the control's colour before paint.
  void setEraseBackground(bool on) { eraseBackground_ = on; }
  [[nodiscard]] bool eraseBackground() const { return eraseBackground_; }

  Rect clientRect() const override;
  ScrollBar& vertScrollBar() { return *vert_; }
  ScrollBar& horzScrollBar() { return *horz_; }
  virtual void onVScroll(ScrollCode code, int pos) {}
  virtual void onHScroll(ScrollCode code, int pos) {}
  // Moves the pixels of area by (dx, dy) and invalidates what comes free.
  void scrollContents(int dx, int dy, const Rect& area);

  void captureMouse();
  void releaseMouse();
  [[nodiscard]] bool mouseCaptured() const;
  Point cursorPos() const;  // in client coordinates
  [[nodiscard]] bool primaryButtonDown() const;

  // Paints the control into an image of its client size (tests, previews).
  Image paintToImage();

 protected:
  void layoutChanged() override;

 private:
  friend class ScrollBar;
  friend class Caret;
  friend struct CustomControlAccess;
  std::unique_ptr<ScrollBar> vert_, horz_;
  bool eraseBackground_ = true;
};

}  // namespace plat
