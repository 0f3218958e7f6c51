/*
 * Wraps Qt widgets as controls with their own parent, tab order, visibility and focus rules, and
 * adds a self-painted control with two scroll bars and the one blinking caret that such controls
 * share. A property on each widget points back to its control, which is how a focused widget is
 * traced to it. Paint, resize and scroll bar events from Qt are passed on to the control's
 * handlers; changes to a bar or the caret flow the other way, into widget state and repaint
 * requests.
 */
#include "platform/control.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimer>
#include <algorithm>

#include "platform/canvas.h"
#include "platform/form.h"
#include "platform/internal.h"
#include "platform/qtbridge.h"
#include "platform/scrollbarwidget.h"

namespace plat {

// ---- Control ---------------------------------------------------------------

Control::Control(Component* owner) : Control(owner, new QWidget) {}

// The control takes the widget over: its destructor deletes it.
Control::Control(Component* owner, QWidget* widget) : Control(owner, widget, true) {}

Control::Control(Component* owner, QWidget* widget, bool autoParent)
    : Component(owner), bridge_(std::make_unique<Bridge>()) {
  bridge_->widget = widget;
  // Children's widgets are put into the container, which starts out as the widget itself.
  bridge_->container = widget;
  widget->setProperty(kControlProperty, QVariant::fromValue<void*>(this));
  widget->setFont(ToQFont(font_));
  // Qt does not move the focus here by click or Tab; it comes through setFocus.
  widget->setFocusPolicy(Qt::NoFocus);
  // Controls start inside their owner when it is a control; forms are windows.
  if (auto* ownerControl = dynamic_cast<Control*>(owner); ownerControl && autoParent) setParent(ownerControl);
}

Control::~Control() {
  // Owned components first, while their parents' windows still exist.
  destroyComponents();
  // Works on a copy because setParent(nullptr) edits children_ through detachChild. Children owned
  // by others must leave here, or deleting the widget below would delete their widgets with it.
  for (Control* c : std::vector<Control*>(children_)) c->setParent(nullptr);
  if (parent_) parent_->detachChild(this);
  if (QWidget* w = bridge_->widget) {
    // The back pointer is cleared before the delete, so a lookup made while Qt takes the widget
    // down finds no control.
    w->setProperty(kControlProperty, QVariant());
    if (bridge_->container && bridge_->container != w)
      bridge_->container->setProperty(kControlProperty, QVariant());
    delete w;
  }
}

QWidget* Control::widget() const {
  return bridge_->widget;
}

Control* Control::fromWidget(const QWidget* w) {
  if (!w) return nullptr;
  QVariant v = w->property(kControlProperty);
  return v.isValid() ? static_cast<Control*>(v.value<void*>()) : nullptr;
}

Control* Control::owningControl(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    // Tested before the window check, so that a form, whose widget is itself a window, is still
    // found.
    if (Control* c = fromWidget(w)) return c;
    // A window of its own (a message box, a file chooser, an open menu)
    // belongs to none of our controls, even when it stands over one.
    if (w->isWindow()) return nullptr;
  }
  return nullptr;
}

void Control::attachChild(Control* c) {
  children_.push_back(c);
  // The two lists start in the same order, but setTabOrder rearranges only the second.
  tabList_.push_back(c);
}

void Control::detachChild(Control* c) {
  children_.erase(std::remove(children_.begin(), children_.end(), c), children_.end());
  tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), c), tabList_.end());
}

void Control::setParent(Control* parent) {
  if (parent == parent_ || parent == this) return;
  if (parent_) parent_->detachChild(this);
  parent_ = parent;
  QWidget* w = widget();
  if (!w) return;
  if (parent) {
    parent->attachChild(this);
    w->setParent(parent->bridge_->container);
    // QWidget::setParent hides the widget, so the control's own flag has to be applied again.
    w->setVisible(bridge_->visible);
  } else {
    // The widget stays hidden after this; without a parent it would otherwise appear as a window
    // of its own.
    w->setParent(nullptr);
  }
}

Form* Control::form() const {
  // The search starts at the control itself, so a form returns itself.
  for (const Control* c = this; c; c = c->parent_)
    if (auto* f = dynamic_cast<const Form*>(c)) return const_cast<Form*>(f);
  return nullptr;
}

bool Control::contains(const Control* c) const {
  // A control contains itself; null is contained in nothing.
  for (; c; c = c->parent_)
    if (c == this) return true;
  return false;
}

Rect Control::bounds() const {
  QWidget* w = widget();
  return w ? FromQRect(w->geometry()) : Rect{};
}

void Control::setBounds(const Rect& r) {
  if (QWidget* w = widget()) w->setGeometry(ToQRect(r));
}

void Control::setLeft(int v) {
  // The size is passed on unchanged, so the control moves and is not stretched.
  setBounds(v, top(), width(), height());
}
void Control::setTop(int v) {
  setBounds(left(), v, width(), height());
}
void Control::setWidth(int v) {
  setBounds(left(), top(), v, height());
}
void Control::setHeight(int v) {
  setBounds(left(), top(), width(), v);
}

Rect Control::clientRect() const {
  return Rect{0, 0, width(), height()};
}

Point Control::clientToScreen(Point p) const {
  QWidget* w = widget();
  if (!w) return p;
  QPoint g = w->mapToGlobal(QPoint(p.x, p.y));
  return {g.x(), g.y()};
}

Point Control::screenToClient(Point p) const {
  QWidget* w = widget();
  if (!w) return p;
  QPoint g = w->mapFromGlobal(QPoint(p.x, p.y));
  return {g.x(), g.y()};
}

bool Control::visible() const {
  // The control's own flag, which stays true under a hidden parent; showing() asks the whole
  // parent chain.
  return bridge_->visible;
}

void Control::setVisible(bool on) {
  bridge_->visible = on;
  // Without a parent only the flag changes, since showing the widget would open it as a separate
  // window. setParent applies the flag later.
  if (QWidget* w = widget(); w && parent_) w->setVisible(on);
}

bool Control::showing() const {
  for (const Control* c = this; c; c = c->parent_)
    if (!c->visible()) return false;
  return true;
}

bool Control::enabled() const {
  return bridge_->enabled;
}

void Control::setEnabled(bool on) {
  bridge_->enabled = on;
  if (QWidget* w = widget()) w->setEnabled(on);
}

int Control::tabOrder() const {
  if (!parent_) return -1;
  auto& list = parent_->tabList_;
  // The index in the parent's tab list counts every sibling, whether or not it can take the focus.
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void Control::setTabOrder(int position) {
  if (!parent_) return;
  auto& list = parent_->tabList_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // The control is already out of the list here, so the size counts only its siblings. With three
  // controls, position 9 is clamped to 2 and the control goes last.
  position = std::clamp(position, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + position, this);
}

void Control::setFont(const Font& f) {
  font_ = f;
  if (QWidget* w = widget()) {
    w->setFont(ToQFont(f));
    // A QFont carries no colour, so the font's colour goes into the palette, under the three roles
    // that widgets draw their text with.
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, ToQColor(f.color()));
    p.setColor(QPalette::Text, ToQColor(f.color()));
    p.setColor(QPalette::ButtonText, ToQColor(f.color()));
    w->setPalette(p);
  }
}

void Control::setColor(Color c) {
  color_ = c;
  invalidate();
}

void Control::setText(const AnsiString& t) {
  text_ = t;
}

void Control::setHint(AnsiString hint) {
  hint_ = std::move(hint);
  if (QWidget* w = widget()) w->setToolTip(AnsiToQString(hint_));
}

void Control::setShowHint(bool on) {
  // hint_ itself is kept when the hint is turned off, so turning it on again brings the same text
  // back.
  if (QWidget* w = widget()) w->setToolTip(on ? AnsiToQString(hint_) : QString());
}

void Control::setFocusable(bool on) {
  bridge_->focusable = on;
}

bool Control::canFocus() const {
  // One hidden or disabled ancestor is enough to refuse the focus, even when the control's own
  // flags are set.
  if (!bridge_->focusable) return false;
  for (const Control* c = this; c; c = c->parent_)
    if (!c->visible() || !c->enabled()) return false;
  return widget() != nullptr;
}

void FocusWidgetOf(Control& c) {
  if (QWidget* w = c.widget()) w->setFocus(Qt::OtherFocusReason);
}

void Control::setFocus() {
  Form* f = form();
  // Inside a form the form moves the focus; a form itself, or a control outside any form, gives it
  // to its widget directly.
  if (!f || f == this) {
    FocusWidgetOf(*this);
    return;
  }
  f->focusControl(this);
}

bool Control::focused() const {
  QWidget* fw = QApplication::focusWidget();
  // The focus may sit on an inner widget that has no control of its own; the climb in
  // owningControl credits it to this control.
  return fw && owningControl(fw) == this;
}

void Control::invalidate() {
  // Only schedules a paint, and Qt merges several requests into one; update() below paints before
  // it returns.
  if (QWidget* w = widget()) w->update();
}

void Control::invalidate(const Rect& r) {
  if (QWidget* w = widget()) w->update(ToQRect(r));
}

void Control::update() {
  if (QWidget* w = widget()) w->repaint();
}

void Control::flushPaint() {
  // Only the window's pending update requests are delivered, so the scheduled paint happens now
  // while input and timer events keep waiting.
  if (QWidget* w = widget())
    if (QWidget* top = w->window()) QCoreApplication::sendPostedEvents(top, QEvent::UpdateRequest);
}

Image Control::grab() {
  Image image;
  // The picture includes child widgets. Without a widget the image stays empty.
  if (QWidget* w = widget()) QImageOf(image) = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  return image;
}

void Control::bringToFront() {
  if (QWidget* w = widget()) w->raise();
}

void Control::setCursorShape(CursorShape shape) {
  QWidget* w = widget();
  if (!w) return;
  // The shape's number is the index, so the entries must stay in the order of the enum.
  static const Qt::CursorShape kShapes[] = {
      Qt::ArrowCursor,   Qt::ArrowCursor,   Qt::IBeamCursor,        Qt::WaitCursor,     Qt::CrossCursor,
      Qt::SizeHorCursor, Qt::SizeVerCursor, Qt::PointingHandCursor, Qt::DragMoveCursor, Qt::ForbiddenCursor};
  // Unsetting, unlike setting an arrow, lets the widget show its parent's cursor.
  if (shape == CursorShape::Default)
    w->unsetCursor();
  else
    w->setCursor(kShapes[static_cast<int>(shape)]);
}

// ---- custom controls ----------------------------------------------------------

struct CustomControlAccess {
  // Paints in layers: background, the control's content, then the caret on top.
  static void paint(CustomControl& c, QWidget& w, const QRect& clip) {
    QPainter painter(&w);
    // The widget is marked opaque, so Qt clears nothing beforehand. A control that declines the
    // erase has to cover the whole clip itself.
    if (c.eraseBackground()) painter.fillRect(clip, ToQColor(c.color()));
    {
      // The canvas lives only in this block, so it is gone before the painter is used directly for
      // the caret.
      Canvas canvas(painter);
      canvas.setClipRect(FromQRect(clip));
      c.paint(canvas, FromQRect(clip));
    }
    Caret& caret = Caret::instance();
    if (caret.owner() == &c && caret.visible() && caret.blinkOn_) {
      // The clip set for the content would otherwise still apply to the caret.
      painter.setClipping(false);
      // Difference with white inverts what lies below: 0 becomes 255 and 255 becomes 0. The gray
      // caret is weaker, turning 255 into 127 and 0 into 128.
      painter.setCompositionMode(QPainter::CompositionMode_Difference);
      if (!caret.bitmap_.empty())
        painter.drawImage(ToQRect(caret.rect()).topLeft(), QImageOf(caret.bitmap_));
      else
        painter.fillRect(ToQRect(caret.rect()), caret.gray_ ? QColor(128, 128, 128) : QColor(Qt::white));
    }
  }
  static void resized(CustomControl& c) { c.layoutChanged(); }
};

namespace {

class CustomWidget : public QWidget {
 public:
  CustomWidget() {
    setAttribute(Qt::WA_InputMethodEnabled);
    // Spares Qt's own background fill before each paint; CustomControlAccess::paint does the
    // erasing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Mouse moves arrive even with no button held.
    setMouseTracking(true);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (owner_) CustomControlAccess::paint(*owner_, *this, e->rect());
  }
  void resizeEvent(QResizeEvent*) override {
    if (!owner_) return;
    // The bars are put in place before the control's own resize handler runs.
    CustomControlAccess::resized(*owner_);
    owner_->onResize();
  }

 private:
  friend class plat::CustomControl;
  // Set once the control is built: what the window shows or does while the
  // control's base is still being built must not reach the control.
  CustomControl* owner_ = nullptr;
};

}  // namespace

ScrollCode ScrollCodeOfAction(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      return ScrollCode::LineDown;
    case QAbstractSlider::SliderSingleStepSub:
      return ScrollCode::LineUp;
    case QAbstractSlider::SliderPageStepAdd:
      return ScrollCode::PageDown;
    case QAbstractSlider::SliderPageStepSub:
      return ScrollCode::PageUp;
    case QAbstractSlider::SliderToMinimum:
      return ScrollCode::Top;
    case QAbstractSlider::SliderToMaximum:
      return ScrollCode::Bottom;
    default:
      // The caller filters out SliderNoAction and SliderMove, so the actions named above are the
      // ones expected here.
      return ScrollCode::ThumbTrack;
  }
}

namespace {

QScrollBar* BarOf(CustomControl& owner, bool vertical) {
  QWidget* w = owner.widget();
  if (!w) return nullptr;
  // The bar is found by the object name given in the constructor, so the names must match. Until
  // the bar exists the result is null, and the callers then do nothing.
  return w->findChild<QScrollBar*>(vertical ? "vert" : "horz", Qt::FindDirectChildrenOnly);
}

}  // namespace

CustomControl::CustomControl(Component* owner) : Control(owner, new CustomWidget) {
  static_cast<CustomWidget*>(widget())->owner_ = this;
  setColor(clWindow);
  // These hold the range and position that the control decides on; the Qt bars made below only
  // display them and report the user's actions.
  vert_.reset(new ScrollBar(*this, true));
  horz_.reset(new ScrollBar(*this, false));
  for (bool vertical : {true, false}) {
    auto* bar = new ScrollBarWidget(vertical ? Qt::Vertical : Qt::Horizontal, widget());
    bar->setObjectName(vertical ? "vert" : "horz");
    bar->setFocusPolicy(Qt::NoFocus);
    // An explicit hide sets the bar's own hidden flag, which clientRect, layoutChanged and apply
    // read even while the whole window is not shown.
    bar->hide();
    ScrollBar* ours = vertical ? vert_.get() : horz_.get();
    QObject::connect(
        bar, &QAbstractSlider::actionTriggered, bar, Guarded([this, bar, ours, vertical](int action) {
          if (action == QAbstractSlider::SliderNoAction) return;
          if (action == QAbstractSlider::SliderMove) return;  // reported by sliderMoved
          ScrollCode code = ScrollCodeOfAction(action);
          // The handler may destroy the control, and the bar with it; after the call neither is
          // touched unless the reference still holds.
          Ref<CustomControl> self(this);
          // Qt has already moved the slider position by the action but not yet the value, so the
          // handler is told the proposed position.
          vertical ? onVScroll(code, bar->sliderPosition()) : onHScroll(code, bar->sliderPosition());
          if (self) bar->setSliderPosition(ours->pos_);  // the control decides the position
        }));
    QObject::connect(bar, &QAbstractSlider::sliderMoved, bar, Guarded([this, vertical](int pos) {
                       // The thumb is not put back here, so it follows the mouse during a drag
                       // even if the control ignores the tracking.
                       vertical ? onVScroll(ScrollCode::ThumbTrack, pos)
                                : onHScroll(ScrollCode::ThumbTrack, pos);
                     }));
    QObject::connect(
        bar, &QAbstractSlider::sliderReleased, bar, Guarded([this, bar, ours, vertical]() {
          Ref<CustomControl> self(this);
          // Read once before the handlers, which may move the slider: both codes then report the
          // place where the user let go.
          int pos = bar->sliderPosition();
          vertical ? onVScroll(ScrollCode::ThumbPosition, pos) : onHScroll(ScrollCode::ThumbPosition, pos);
          if (self) vertical ? onVScroll(ScrollCode::EndScroll, pos) : onHScroll(ScrollCode::EndScroll, pos);
          // A control that did not take the new position gets its thumb moved back to the old one.
          if (self) bar->setSliderPosition(ours->pos_);
        }));
  }
}

CustomControl::~CustomControl() {
  Caret& caret = Caret::instance();
  // Done here because the base destructors have not run yet: the widget still exists and the
  // caret's reference is still valid for its last refresh.
  if (caret.owner() == this) caret.destroy();
}

Rect CustomControl::clientRect() const {
  Rect r{0, 0, width(), height()};
  auto* self = const_cast<CustomControl*>(this);
  // isHidden reads the bar's own flag, so the space is right even before the window is shown. With
  // a width of 200 and a bar of 16, right becomes 184.
  if (QScrollBar* v = BarOf(*self, true); v && !v->isHidden()) r.right -= v->sizeHint().width();
  if (QScrollBar* h = BarOf(*self, false); h && !h->isHidden()) r.bottom -= h->sizeHint().height();
  return r;
}

void CustomControl::layoutChanged() {
  QScrollBar* v = BarOf(*this, true);
  QScrollBar* h = BarOf(*this, false);
  // Either bar can still be missing while the constructor is at work.
  if (!v || !h) return;
  const int vw = v->isHidden() ? 0 : v->sizeHint().width();
  const int hh = h->isHidden() ? 0 : h->sizeHint().height();
  // Each bar stops short of the other, leaving the corner free. In a 200 by 100 control with bars
  // 16 thick, the vertical one gets (184, 0, 16, 84) and the horizontal one (0, 84, 184, 16).
  v->setGeometry(width() - vw, 0, vw, height() - hh);
  h->setGeometry(0, height() - hh, width() - vw, hh);
}

void CustomControl::scrollContents(int dx, int dy, const Rect& area) {
  QWidget* w = widget();
  if (!w) return;
  // The caret is painted into the pixels the scroll moves: where it was
  // carried to is painted afresh, or it stays behind as a mark.
  const Caret& caret = Caret::instance();
  // A caret that is not visible has an empty rectangle, so no extra repaint follows.
  const QRect carried = caret.owner() == this ? ToQRect(caret.rect()).translated(dx, dy) : QRect();
  w->scroll(dx, dy, ToQRect(area));
  if (!carried.isEmpty()) w->update(carried);
}

void CustomControl::captureMouse() {
  if (QWidget* w = widget()) w->grabMouse();
}

void CustomControl::releaseMouse() {
  // Only this control's own grab is ended; another widget's stays.
  if (QWidget* w = widget(); w && QWidget::mouseGrabber() == w) w->releaseMouse();
}

bool CustomControl::mouseCaptured() const {
  return widget() && QWidget::mouseGrabber() == widget();
}

Point CustomControl::cursorPos() const {
  QPoint p = widget() ? widget()->mapFromGlobal(QCursor::pos()) : QPoint();
  return {p.x(), p.y()};
}

bool CustomControl::primaryButtonDown() const {
  return QGuiApplication::mouseButtons() & Qt::LeftButton;
}

Image CustomControl::paintToImage() {
  Rect r = clientRect();
  // At least one pixel each way, since a painter cannot work on an image without size.
  Image image(std::max(1, r.width()), std::max(1, r.height()), color());
  QImage& target = QImageOf(image);
  QPainter painter(&target);
  Canvas canvas(painter);
  // Calls the control's paint directly, so the image shows neither the scroll bars nor the caret.
  paint(canvas, Rect{0, 0, target.width(), target.height()});
  return image;
}

// ---- scroll bars ------------------------------------------------------------

ScrollBar::ScrollBar(CustomControl& owner, bool vertical) : owner_(owner), vertical_(vertical) {}

void ScrollBar::setRange(int min, int max, bool) {
  min_ = min;
  // A maximum below the minimum collapses the range: setRange(5, 3) gives 5..5 with position 5,
  // and the bar hides unless it is kept always visible.
  max_ = std::max(min, max);
  pos_ = std::clamp(pos_, min_, max_);
  apply();
}

void ScrollBar::setPosition(int pos, bool) {
  pos_ = std::clamp(pos, min_, max_);
  apply();
}

void ScrollBar::setPageSize(int page) {
  page_ = std::max(0, page);
  apply();
}

void ScrollBar::setAlwaysVisible(bool on) {
  alwaysVisible_ = on;
  apply();
}

bool ScrollBar::visible() const {
  return alwaysVisible_ || min_ != max_;
}

void ScrollBar::apply() {
  QScrollBar* bar = BarOf(owner_, vertical_);
  if (!bar) return;
  // Keeps a change made by the program from coming back to the control as if the user had
  // scrolled.
  QSignalBlocker block(bar);
  // The range goes first because Qt clamps the position to the range in force.
  bar->setRange(min_, max_);
  // With a page size of 0 the bar keeps the page step it had.
  if (page_ > 0) bar->setPageStep(page_);
  bar->setSliderPosition(pos_);
  bar->setValue(pos_);
  bool show = visible();
  // Equal means the bar's state is wrong: it should show but is hidden, or the reverse. Only such
  // a switch changes the client area, and an onResize that sets the same range again finds the
  // state settled and goes no deeper.
  if (show == bar->isHidden()) {
    bar->setVisible(show);
    owner_.layoutChanged();
    owner_.onResize();
  }
}

void ScrollBar::simulate(ScrollCode code, int pos) {
  Ref<CustomControl> self(&owner_);
  // The handler runs as for a user's action, but the thumb moves only if the handler sets a
  // position.
  vertical_ ? owner_.onVScroll(code, pos) : owner_.onHScroll(code, pos);
}

// ---- caret --------------------------------------------------------------------

namespace {
QTimer* BlinkTimer() {
  // The application owns the timer and deletes it; the QPointer then turns null, so no stale timer
  // is used and a later application gets a new one.
  static QPointer<QTimer> timer;
  if (!timer && QCoreApplication::instance()) {
    timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, Guarded([] { Caret::instance().toggleBlink(); }));
  }
  return timer;
}
}  // namespace

Caret& Caret::instance() {
  static Caret caret;
  return caret;
}

void Caret::create(CustomControl& owner, int width, int height, bool gray, const Image* bitmap) {
  // The old caret goes while its place and size are still known, so that its area is repainted.
  if (owner_) destroy();
  owner_ = Ref<CustomControl>(&owner);
  bitmap_ = bitmap && !bitmap->empty() ? *bitmap : Image();
  // A bitmap overrides the given size and the gray style.
  if (!bitmap_.empty()) {
    width = bitmap_.width();
    height = bitmap_.height();
    gray = false;
  }
  width_ = width > 0 ? width : 1;
  height_ = height > 0 ? height : 1;
  gray_ = gray;
  pos_ = {};
  // A new caret is hidden; it takes one show() to appear.
  hideCount_ = 1;
  blinkOn_ = true;
}

void Caret::destroy() {
  // Must come before the owner is dropped, because refresh reaches the widget through it.
  refresh();
  owner_ = Ref<CustomControl>();
  hideCount_ = 1;
  if (QTimer* t = BlinkTimer()) t->stop();
}

void Caret::show() {
  if (!owner_ || hideCount_ == 0) return;
  // Hides are counted: after two calls of hide() the first show() changes nothing and the second
  // brings the caret back. Extra shows at zero are ignored above.
  if (--hideCount_ == 0) {
    blinkOn_ = true;
    // With a blink time of 0 the timer is not started and the caret stays lit.
    if (QTimer* t = BlinkTimer(); t && blinkTime() > 0) t->start(blinkTime());
    refresh();
  }
}

void Caret::hide() {
  if (!owner_) return;
  if (hideCount_++ == 0) {
    refresh();
    if (QTimer* t = BlinkTimer()) t->stop();
  }
}

void Caret::setPos(int x, int y) {
  // Setting the same place again does not disturb the blink.
  if (pos_ == Point{x, y}) return;
  // Marks the old place for repainting; the second refresh marks the new one. The caret is lit
  // there at once, so it can be seen while it moves.
  refresh();
  pos_ = {x, y};
  blinkOn_ = true;
  refresh();
}

// The window system's blink time is half of Qt's cursor flash cycle.
int Caret::blinkTime() const {
  return qGuiApp ? QGuiApplication::styleHints()->cursorFlashTime() / 2 : 530;
}

void Caret::setBlinkTime(int ms) {
  if (!qGuiApp) return;
  QStyleHints* hints = QGuiApplication::styleHints();
  // The desktop's value is saved before the first change, so a time of 0 or less can restore it. A
  // blink time of 500 is stored as a flash time of 1000.
  if (desktopFlashTime_ == 0) desktopFlashTime_ = hints->cursorFlashTime();
  hints->setCursorFlashTime(ms > 0 ? 2 * ms : desktopFlashTime_);
  // A running timer keeps its old interval until it is started again.
  if (QTimer* t = BlinkTimer(); t && t->isActive() && blinkTime() > 0) t->start(blinkTime());
}

Rect Caret::rect() const {
  if (!visible()) return Rect{};
  return Rect{pos_.x, pos_.y, pos_.x + width_, pos_.y + height_};
}

void Caret::toggleBlink() {
  blinkOn_ = !blinkOn_;
  refresh();
}

void Caret::refresh() {
  // Uses the stored place instead of rect(), which is already empty when hide() calls this after
  // raising the count.
  if (CustomControl* c = owner_.get(); c && c->widget())
    c->widget()->update(QRect(pos_.x, pos_.y, width_, height_));
}

}  // namespace plat
