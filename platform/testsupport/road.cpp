#include "platform/testsupport/road.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/io/codepage.h"
#include "platform/control.h"
#include "platform/form.h"
#include "platform/image.h"
#include "platform/menu.h"
#include "platform/qtbridge.h"
#include "platform/qtstring.h"
#include "platform/testsupport/keytext.h"

namespace plat::road {

namespace {

// Where the keyboard's keys go: the open menu, else the focused widget of
// the active window, else that window.
QWidget* KeyTarget() {
  // A popup takes the keys into its focused part (a combo box's list).
  if (QWidget* popup = QApplication::activePopupWidget())
    return popup->focusWidget() && popup->isAncestorOf(popup->focusWidget()) ? popup->focusWidget() : popup;
  if (QWidget* w = QApplication::focusWidget()) return w;
  return QApplication::activeWindow();
}

void SendKey(Qt::Key key, const QString& text, Qt::KeyboardModifiers mods) {
  QWidget* target = KeyTarget();
  if (!target) {
    ADD_FAILURE() << "no window takes keys";
    return;
  }
  QTest::sendKeyEvent(QTest::Press, target, key, text, mods);
  // The release goes where the keys go now.
  if (QWidget* now = KeyTarget()) QTest::sendKeyEvent(QTest::Release, now, key, text, mods);
}

QString Plain(QString caption) {
  return caption.remove(QLatin1Char('&'));
}

QWidget* TopWindow() {
  if (QWidget* popup = QApplication::activePopupWidget()) return popup;
  return QApplication::activeWindow();
}

void Activate(QWidget* window) {
  if (!window) return;
  window->activateWindow();
  QApplication::setActiveWindow(window);
}

// The windows in the order they were last active, most recent last.
std::vector<QPointer<QWidget>>& FocusHistory() {
  static std::vector<QPointer<QWidget>> history;
  return history;
}

// What a window manager does when the active window goes away: the window
// that was active before it takes over (a modal one first).
void KeepAWindowActive() {
  auto& history = FocusHistory();
  if (QWidget* now = QApplication::activeWindow(); now && now->isVisible()) {
    if (history.empty() || history.back() != now) {
      history.erase(std::remove(history.begin(), history.end(), now), history.end());
      history.emplace_back(now);
    }
    return;
  }
  if (QApplication::activePopupWidget()) return;
  QWidget* next = QApplication::activeModalWidget();
  for (auto it = history.rbegin(); !next && it != history.rend(); ++it)
    if (*it && (*it)->isVisible()) next = *it;
  if (next) Activate(next);
}

// Closes the innermost menu or modal window; false when none is open.
bool CloseInnermost() {
  if (QWidget* popup = QApplication::activePopupWidget()) {
    popup->close();
    return true;
  }
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal) return false;
  if (auto* dialog = qobject_cast<QDialog*>(modal))
    dialog->reject();
  else if (auto* form = dynamic_cast<Form*>(Control::fromWidget(modal)))
    form->close(ModalResult::Cancel);
  else
    modal->close();
  return true;
}

// Whether a pointer on the widget's middle meets the widget: inside its
// window and in the part of a scrolled view that shows.
bool ShowsItsMiddle(QWidget& window, QWidget& w) {
  const QPoint middle = w.mapTo(&window, w.rect().center());
  if (!window.rect().contains(middle)) return false;
  QWidget* under = window.childAt(middle);
  return under == &w || w.isAncestorOf(under);
}

// Where a part of the scroll bar (its slider, its page area) lies now.
QRect PartOf(QScrollBar& bar, QStyle::SubControl part) {
  QStyleOptionSlider option;
  option.initFrom(&bar);
  option.subControls = QStyle::SC_All;
  option.orientation = bar.orientation();
  option.minimum = bar.minimum();
  option.maximum = bar.maximum();
  option.sliderPosition = bar.sliderPosition();
  option.sliderValue = bar.value();
  option.singleStep = bar.singleStep();
  option.pageStep = bar.pageStep();
  if (bar.orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
  return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar);
}

// Clicks into the scroll bar's page area after its slider until the bar
// stands at its end, as a user pages there; false when it does not.
bool PageToTheEnd(QScrollBar& bar) {
  for (int clicks = 0; bar.value() < bar.maximum(); ++clicks) {
    const QRect page = PartOf(bar, QStyle::SC_ScrollBarAddPage);
    if (page.isEmpty() || clicks > 1000) return false;
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, page.center());
  }
  return true;
}

// Drags the bar's slider, pressed at its middle, until the bar stands
// between `lowest` and `highest`, moving on pixel by pixel from where the
// values' middle lies on its track.
void DragBetween(QScrollBar& bar, int lowest, int highest) {
  const QRect slider = PartOf(bar, QStyle::SC_ScrollBarSlider);
  const QRect groove = PartOf(bar, QStyle::SC_ScrollBarGroove);
  const bool horizontal = bar.orientation() == Qt::Horizontal;
  const int track = horizontal ? groove.width() - slider.width() : groove.height() - slider.height();
  if (slider.isEmpty() || track <= 0) return;
  const QPoint from = slider.center();
  const int start = horizontal ? slider.left() - groove.left() : slider.top() - groove.top();
  const auto moveTo = [&](int to) {
    const QPoint at = from + (horizontal ? QPoint(to - start, 0) : QPoint(0, to - start));
    QMouseEvent move(QEvent::MouseMove, at, bar.mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&bar, &move);
    return at;
  };
  QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, from);
  int to = QStyle::sliderPositionFromValue(bar.minimum(), bar.maximum(), (lowest + highest) / 2, track);
  QPoint at = moveTo(to);
  for (int nudges = 0; nudges < track && (bar.value() < lowest || bar.value() > highest); ++nudges)
    at = moveTo(to += bar.value() < lowest ? 1 : -1);
  QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, at);
}

// The values of the bar that show the stretch [from, to) of the client
// area whole in a view `seen` long; lowest above highest without one.
std::pair<int, int> ValuesShowing(const QScrollBar& bar, int from, int to, int seen) {
  return {std::max(bar.minimum(), to - seen), std::min(bar.maximum(), from)};
}

QScrollArea* ClientViewOf(QWidget* window) {
  return window ? window->findChild<QScrollArea*>(QStringLiteral("formClientView")) : nullptr;
}

}  // namespace

bool ScrollIntoView(Control& c) {
  return ScrollIntoView(c, Rect{0, 0, c.width(), c.height()});
}

bool ScrollIntoView(Control& c, const Rect& part) {
  QWidget* w = c.widget();
  QScrollArea* view = w ? ClientViewOf(w->window()) : nullptr;
  if (!view || !view->widget() || !view->widget()->isAncestorOf(w)) return false;
  Activate(w->window());
  const QRect at(w->mapTo(view->widget(), QPoint(part.left, part.top)), QSize(part.width(), part.height()));
  const QSize seen = view->viewport()->size();
  struct Axis {
    QScrollBar* bar;
    int from, to, seen;
  };
  for (const Axis& a : {Axis{view->horizontalScrollBar(), at.left(), at.right() + 1, seen.width()},
                        Axis{view->verticalScrollBar(), at.top(), at.bottom() + 1, seen.height()}}) {
    const auto [lowest, highest] = ValuesShowing(*a.bar, a.from, a.to, a.seen);
    if (lowest > highest) return false;
    const bool shown = lowest <= a.bar->value() && a.bar->value() <= highest;
    if (!shown && a.bar->isVisible()) DragBetween(*a.bar, lowest, highest);
  }
  return true;
}

Rect VisibleClientArea(Control& window) {
  QWidget* w = window.widget();
  QScrollArea* view = w ? ClientViewOf(w->window()) : nullptr;
  if (!view) return {};
  QWidget* port = view->viewport();
  const QPoint origin = port->mapToGlobal(QPoint(0, 0));
  return {origin.x(), origin.y(), origin.x() + port->width(), origin.y() + port->height()};
}

bool PointAndClick(Control& c) {
  QPointer<QWidget> w = c.widget();
  if (!w || !w->isVisible() || !ShowsItsMiddle(*w->window(), *w)) return false;
  Activate(w->window());
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
  return true;
}

bool ScrollToFarCorner(Control& window) {
  QWidget* w = window.widget();
  auto* view = ClientViewOf(w);
  if (!view) return false;
  Activate(w->window());
  bool scrolled = false;
  for (QScrollBar* bar : {view->horizontalScrollBar(), view->verticalScrollBar()}) {
    if (!bar->isVisible()) continue;
    if (!PageToTheEnd(*bar)) return false;
    scrolled = true;
  }
  return scrolled;
}

// The windows that take a user's input: the open menu, the innermost modal
// window and the active one.
struct WindowsInFront {
  QPointer<QWidget> popup = QApplication::activePopupWidget();
  QPointer<QWidget> modal = QApplication::activeModalWidget();
  QPointer<QWidget> active = QApplication::activeWindow();
  bool operator==(const WindowsInFront& now) const {
    return popup.data() == now.popup.data() && modal.data() == now.modal.data() &&
           active.data() == now.active.data();
  }
};

struct Walk::State {
  struct Step {
    std::string what;
    std::function<void()> input;
    std::function<bool()> ready;
  };
  std::vector<Step> steps;
  // The windows in front when each input still being handled began, the
  // innermost last.
  std::vector<WindowsInFront> handling;
  size_t next = 0;
  bool done = false;
  bool failed = false;
  int patienceMs = 5000;
  QElapsedTimer waiting;
};

namespace {

void Drive(const std::shared_ptr<Walk::State>& s);

void Schedule(const std::shared_ptr<Walk::State>& s, int ms) {
  QTimer::singleShot(ms, qApp, [s] { Drive(s); });
}

void Drive(const std::shared_ptr<Walk::State>& s) {
  if (s->done) return;
  // The program handling the last input pumps its messages: a user's next
  // key comes once the handler has returned, unless it opened a window that
  // waits for the user (a menu, a modal window) or brought up another one.
  if (!s->handling.empty() && s->handling.back() == WindowsInFront{}) {
    if (s->waiting.elapsed() <= s->patienceMs) return Schedule(s, 1);
    if (!s->failed) ADD_FAILURE() << "the program did not return from: " << s->steps[s->next - 1].what;
    s->failed = true;
    s->next = s->steps.size();
  }
  // A user's next key comes after the program has handled what the last
  // one posted.
  QCoreApplication::sendPostedEvents();
  if (s->done) return;
  KeepAWindowActive();
  if (s->next >= s->steps.size()) {
    // Windows the walk left open are closed, one run after the other.
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) {
      if (!s->failed) ADD_FAILURE() << "the walk ended with the window \"" << ActiveTitle() << "\" open";
      s->failed = true;
      CloseInnermost();
      Schedule(s, 10);
      return;
    }
    s->done = true;
    return;
  }
  Walk::State::Step& step = s->steps[s->next];
  if (step.ready) {
    if (step.ready()) {
      ++s->next;
      s->waiting.restart();
      Schedule(s, 0);
    } else if (s->waiting.elapsed() > s->patienceMs) {
      ADD_FAILURE() << "the walk waited in vain for: " << step.what << " (active window \"" << ActiveTitle()
                    << "\")";
      s->failed = true;
      s->next = s->steps.size();
      Schedule(s, 0);
    } else {
      Schedule(s, 5);
    }
    return;
  }
  ++s->next;
  s->waiting.restart();
  if (std::getenv("ROAD_TRACE")) std::fprintf(stderr, "road: %s\n", step.what.c_str());
  // The next step runs even while this one's input is held in a modal run.
  Schedule(s, 0);
  SCOPED_TRACE(step.what);
  s->handling.emplace_back();
  step.input();
  s->handling.pop_back();
}

}  // namespace

Walk::Walk() : state_(std::make_shared<State>()) {}
Walk::~Walk() = default;

Walk& Walk::act(std::string what, std::function<void()> input) {
  state_->steps.push_back({std::move(what), std::move(input), nullptr});
  return *this;
}

Walk& Walk::until(std::string what, std::function<bool()> ready) {
  state_->steps.push_back({std::move(what), nullptr, std::move(ready)});
  return *this;
}

Walk& Walk::check(std::function<void()> look) {
  return act("a look at the screen", std::move(look));
}

bool Walk::run(int patienceMs) {
  auto s = state_;
  s->patienceMs = patienceMs;
  s->waiting.start();
  Schedule(s, 0);
  while (!s->done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // What the last steps caused is handled before the test looks.
  QCoreApplication::processEvents();
  return !s->failed;
}

void Key(uint16_t vk, ShiftState shift) {
  Qt::KeyboardModifiers mods = QtFromShift(shift);
  if (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE) mods |= Qt::KeypadModifier;
  SendKey(QtKeyFromVk(vk), testkit::TextForKey(vk, shift), mods);
}

void Type(const std::string& text) {
  for (char32_t u : QString::fromUtf8(text.data(), qsizetype(text.size())).toUcs4()) {
    const QString one = QString::fromUcs4(&u, 1);
    SendKey(testkit::KeyForChar(u), one, one.at(0).isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
  }
}

bool Click(const std::string& caption) {
  QWidget* top = TopWindow();
  if (!top) return false;
  const QString wanted = Plain(QString::fromUtf8(caption.c_str()));
  if (auto* menu = qobject_cast<QMenu*>(top)) {
    for (QAction* a : menu->actions()) {
      if (Plain(a->text()) != wanted) continue;
      QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
      return true;
    }
    return false;
  }
  for (QAbstractButton* b : top->findChildren<QAbstractButton*>()) {
    if (!b->isVisible() || Plain(b->text()) != wanted || !ShowsItsMiddle(*top, *b)) continue;
    Activate(top);
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    return true;
  }
  for (QMenuBar* bar : top->findChildren<QMenuBar*>()) {
    for (QAction* a : bar->actions()) {
      if (!bar->isVisible() || Plain(a->text()) != wanted) continue;
      Activate(top);
      QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(a).center());
      return true;
    }
  }
  return false;
}

bool ClickListEntry(const std::string& text) {
  QWidget* top = QApplication::activeWindow();
  if (!top) return false;
  const QString wanted = QString::fromUtf8(text.c_str());
  for (QListWidget* list : top->findChildren<QListWidget*>()) {
    if (!list->isVisible()) continue;
    for (int i = 0; i < list->count(); ++i) {
      QListWidgetItem* item = list->item(i);
      if (!item->text().contains(wanted)) continue;
      list->scrollToItem(item);
      const QPoint at = list->visualItemRect(item).center();
      QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
      return true;
    }
  }
  return false;
}

bool ClickNamed(const std::string& objectName) {
  QWidget* top = TopWindow();
  if (!top) return false;
  for (QWidget* w : top->findChildren<QWidget*>(QString::fromStdString(objectName))) {
    if (!w->isVisible() || !ShowsItsMiddle(*top, *w)) continue;
    Activate(top);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    return true;
  }
  return false;
}

void ActivateWindowOf(Control& c) {
  if (QWidget* w = c.widget()) Activate(w->window());
}

void ClickControl(Control& c) {
  ClickControl(c, Point{c.width() / 2, c.height() / 2});
}

void ClickControl(Control& c, Point at) {
  QPointer<QWidget> w = c.widget();
  if (!w) return;
  Activate(w->window());
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(at.x, at.y));
  if (w) QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(at.x, at.y));
}

std::string ActiveTitle() {
  QWidget* w = QApplication::activeWindow();
  return w ? w->windowTitle().toStdString() : std::string();
}

std::string ActiveFormClass() {
  auto* form = dynamic_cast<Form*>(Control::fromWidget(QApplication::activeWindow()));
  return form ? form->className() : std::string();
}

Rect ActiveWindowBounds() {
  QWidget* w = QApplication::activeWindow();
  return w ? FromQRect(w->geometry()) : Rect{};
}

std::string FocusedLineText() {
  auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  return edit ? edit->text().toStdString() : std::string();
}

std::string ActiveWindowText() {
  QWidget* top = QApplication::activeWindow();
  if (!top) return {};
  std::string text;
  for (QWidget* w : top->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) text += Plain(label->text()).toStdString() + "\n";
    if (auto* button = qobject_cast<QAbstractButton*>(w)) text += Plain(button->text()).toStdString() + "\n";
  }
  return text;
}

Image OnScreen(Control& c) {
  Image image;
  QWidget* w = c.widget();
  if (!w || !w->screen()) return image;
  QCoreApplication::processEvents();  // the paints asked for so far
  QWidget* top = w->window();
  const QPoint at = w->mapTo(top, QPoint(0, 0));
  QImageOf(image) = w->screen()
                        ->grabWindow(top->winId(), at.x(), at.y(), w->width(), w->height())
                        .toImage()
                        .convertToFormat(QImage::Format_RGB32);
  return image;
}

std::string FirstDifference(const Image& shown, const Image& expected, const Rect& area) {
  char text[96];
  if (shown.width() != expected.width() || shown.height() != expected.height()) {
    std::snprintf(text, sizeof text, "size %dx%d, expected %dx%d", shown.width(), shown.height(),
                  expected.width(), expected.height());
    return text;
  }
  const Rect within = area.intersected(Rect{0, 0, shown.width(), shown.height()});
  for (int y = within.top; y < within.bottom; ++y)
    for (int x = within.left; x < within.right; ++x)
      if (shown.pixel(x, y) != expected.pixel(x, y)) {
        std::snprintf(text, sizeof text, "pixel (%d, %d): %06X, expected %06X", x, y,
                      static_cast<unsigned>(shown.pixel(x, y).value),
                      static_cast<unsigned>(expected.pixel(x, y).value));
        return text;
      }
  return {};
}

std::vector<std::vector<std::string>> MenuBarRows(Control& form) {
  std::vector<std::vector<std::string>> rows;
  auto* f = dynamic_cast<Form*>(&form);
  if (!f || !f->menu()) return rows;
  for (QMenuBar* bar : f->menu()->rows()) {
    std::vector<std::string> row;
    for (QAction* a : bar->actions()) {
      // Only what the bar shows counts: an entry behind the overflow button does not.
      const QRect r = bar->actionGeometry(a);
      if (r.isValid() && r.right() < bar->width()) row.push_back(Plain(a->text()).toStdString());
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

bool MenuOpen() {
  return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
}

std::string OpenMenuItem() {
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  QAction* a = menu ? menu->activeAction() : nullptr;
  return a ? Plain(a->text()).toStdString() : std::string();
}

}  // namespace plat::road
