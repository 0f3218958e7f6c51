#include "platform/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "platform/application.h"
#include "platform/io/application_hooks.h"
#include "platform/controls.h"
#include "platform/internal.h"
#include "platform/menu.h"
#include "platform/qtbridge.h"
#include "platform/windowframe.h"

namespace plat {
namespace {

// The window's frame, title bar included, goes inside the screen's work
// area: the window moves in, and becomes smaller where it is larger.
void KeepOnScreen(QWidget& w, const WindowFrame& frame) {
  const Rect area = ScreenWorkArea();
  if (area.empty()) return;
  const Rect now = FromQRect(w.geometry());
  const Rect kept = KeepFrameInside(now, frame, area);
  if (kept != now) w.setGeometry(ToQRect(kept));
}

// The form's client area seen through a window that may be smaller: where
// the screen cannot hold the whole form, the form keeps its layout and the
// window scrolls over it. Keys stay the controls' and the form's: the view
// never takes one for itself.
class ClientView : public QScrollArea {
 public:
  explicit ClientView(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("formClientView"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override { e->ignore(); }
};

class FormWidget : public QWidget {
 public:
  explicit FormWidget(Form* form) : QWidget(nullptr, Qt::Window), form_(form) {
    view_ = new ClientView(this);
    client_ = new QWidget;
    client_->setAutoFillBackground(true);
    view_->setWidget(client_);
  }
  QWidget* client() const { return client_; }
  // The size the form's layout keeps however small the window becomes.
  QSize keptClientSize() const { return client_->minimumSize(); }
  // Scrolls the view so that the focused widget shows: whole where it fits
  // the view, else only when none of it showed.
  void showFocused(QWidget& w) {
    if (!client_->isAncestorOf(&w)) return;
    const QRect at(w.mapTo(client_, QPoint(0, 0)), w.size());
    const QRect seen(-client_->pos(), view_->viewport()->size());
    if (seen.contains(at)) return;
    if (at.width() <= seen.width() && at.height() <= seen.height())
      view_->ensureWidgetVisible(&w, 0, 0);
    else if (!seen.intersects(at))
      view_->ensureVisible(at.left(), at.top(), 0, 0);
  }
  QMenuBar* menuBar() const { return menuBar_; }
  void setMenuBar(QMenuBar* bar) {
    delete menuBar_;
    menuBar_ = bar;
    if (bar) {
      bar->setParent(this);
      bar->show();
    }
    place();
  }
  int menuHeight() const {
    int h = 0;
    for (QMenuBar* row : menuRows()) h += row->sizeHint().height();
    return h;
  }
  void setClientSize(int w, int h) {
    // The menus first take their rows at the new width.
    if (MainMenu* menu = form_->menu(); menu && menuBar_ && w != width()) {
      resize(w, height());
      menu->fitRows();
    }
    resize(w, h + menuHeight());
  }
  void relayout() { place(); }
  // Placed with the frame expected before the window shows; the window
  // manager's own frame is checked once it draws one.
  void placeForShow() {
    const bool frameless = windowFlags() & Qt::FramelessWindowHint;
    // Shown again, the window starts from the layout it kept when the
    // screen made it smaller, not from that smaller size.
    const QSize kept = client_->minimumSize();
    client_->setMinimumSize(0, 0);
    const int menu = menuHeight();
    if (kept.width() > width() || kept.height() > height() - menu)
      resize(std::max(width(), kept.width()), std::max(height() - menu, kept.height()) + menu);
    placedFrame_ = frameless ? WindowFrame{} : WindowManagerFrame();
    keepLayoutWhile([&] { KeepOnScreen(*this, placedFrame_); });
    frameSeen_ = frameless;
  }
  // The first frame the window manager draws, at the show or later, may
  // differ from the one expected: the window is placed again with it, once
  // (a user may move it partly off the screen later).
  void CheckDrawnFrame() {
    if (frameSeen_ || !isVisible() || frameGeometry() == geometry()) return;
    frameSeen_ = true;
    const WindowFrame drawn = FrameOfWindow(*this);
    const Rect area = ScreenWorkArea();
    if (area.empty()) return;
    keepLayoutWhile([&] {
      const Rect now = FromQRect(geometry());
      const Rect again = PlaceAgainWithFrame(now, placedFrame_, drawn, area);
      if (again != now) setGeometry(ToQRect(again));
    });
  }

 protected:
  bool event(QEvent* e) override {
    // The menus went onto more or fewer rows: the client area follows.
    if (e->type() == QEvent::LayoutRequest) {
      const int before = client_->height();
      place();
      if (client_->height() != before && isVisible()) form_->onResize();
    }
    return QWidget::event(e);
  }
  void closeEvent(QCloseEvent* e) override {
    // The window's close box: the form decides (and hides itself).
    e->ignore();
    form_->close(ModalResult::Cancel);
  }
  void resizeEvent(QResizeEvent*) override {
    if (MainMenu* menu = form_->menu(); menu && menuBar_) menu->fitRows();
    place();
    form_->onResize();
    CheckDrawnFrame();
  }
  void moveEvent(QMoveEvent* e) override {
    QWidget::moveEvent(e);
    CheckDrawnFrame();
  }
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) form_->onActivate();
    QWidget::changeEvent(e);
  }

 private:
  std::vector<QMenuBar*> menuRows() const {
    if (!menuBar_) return {};
    if (MainMenu* menu = form_->menu()) return menu->rows();
    return {menuBar_};
  }
  void place() {
    int y = 0;
    for (QMenuBar* row : menuRows()) {
      const int h = row->sizeHint().height();
      row->setGeometry(0, y, width(), h);
      y += h;
    }
    view_->setGeometry(0, y, width(), std::max(0, height() - y));
  }
  // Where the window becomes smaller than its client area, the client area
  // keeps its size and the view scrolls over it.
  template <typename Shrink>
  void keepLayoutWhile(Shrink shrink) {
    const QSize before(width(), std::max(0, height() - menuHeight()));
    shrink();
    const QSize now(width(), std::max(0, height() - menuHeight()));
    if (now.width() < before.width() || now.height() < before.height())
      client_->setMinimumSize(before.expandedTo(client_->minimumSize()));
  }

  Form* form_;
  ClientView* view_;
  QWidget* client_;
  QMenuBar* menuBar_ = nullptr;
  bool frameSeen_ = true;
  WindowFrame placedFrame_;
};

FormWidget* FormWidgetOf(const Form& f) {
  return static_cast<FormWidget*>(f.widget());
}

// Keeps the window system's idea of the active window in step with ours:
// shown forms are activated at once, so focus and keys reach them.
void Activate(QWidget* w) {
  if (!w) return;
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();
  w->activateWindow();
  QApplication::setActiveWindow(w);
}

}  // namespace

Form::Form(Component* owner) : Control(owner, new FormWidget(this), false) {
  QWidget* client = FormWidgetOf(*this)->client();
  client->setProperty(kControlProperty, QVariant::fromValue<void*>(this));
  bridge_->container = client;
  bridge_->visible = false;
  Application::instance().forms_.push_back(this);
  if (auto* ownerControl = dynamic_cast<Control*>(owner)) {
    if (Form* ownerForm = ownerControl->form(); ownerForm && ownerForm->widget())
      widget()->setParent(ownerForm->widget(), widget()->windowFlags() | Qt::Window);
  }
  setColor(clBtnFace);
  widget()->resize(400, 300);
}

Form::~Form() {
  if (widget() && widget()->isVisible()) setVisible(false);
  Application& app = Application::instance();
  if (app.mainForm() == this) app.setMainForm(nullptr);
  auto& modal = app.modalForms_;
  modal.erase(std::remove(modal.begin(), modal.end(), this), modal.end());
  app.forms_.erase(std::remove(app.forms_.begin(), app.forms_.end(), this), app.forms_.end());
}

void Form::setText(const AnsiString& t) {
  Control::setText(t);
  if (QWidget* w = widget()) w->setWindowTitle(AnsiToQString(t));
}

void Form::setClientSize(int width, int height) {
  if (widget()) FormWidgetOf(*this)->setClientSize(width, height);
}

// From the window's own size: the client window follows it only once the
// form is laid out on showing.
// A window smaller than the form's layout shows part of it: the client area
// keeps the layout's size.
int Form::clientWidth() const {
  return widget() ? std::max(widget()->width(), FormWidgetOf(*this)->keptClientSize().width()) : 0;
}
int Form::clientHeight() const {
  if (!widget()) return 0;
  return std::max(widget()->height() - FormWidgetOf(*this)->menuHeight(),
                  FormWidgetOf(*this)->keptClientSize().height());
}

void Form::setBorderStyle(FormBorder b) {
  border_ = b;
  QWidget* w = widget();
  if (!w) return;
  Qt::WindowFlags flags = Qt::Window;
  switch (b) {
    case FormBorder::Dialog:
    case FormBorder::Single:
      flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
               Qt::CustomizeWindowHint;
      break;
    case FormBorder::None:
      flags |= Qt::FramelessWindowHint;
      break;
    case FormBorder::ToolWindow:
      flags = Qt::Tool;
      break;
    default:
      break;
  }
  bool shown = w->isVisible();
  w->setWindowFlags(flags);
  if (shown) w->show();
}

void Form::setMenu(MainMenu* menu) {
  menu_ = menu;
  if (!widget()) return;
  if (!menu) {
    FormWidgetOf(*this)->setMenuBar(nullptr);
    return;
  }
  auto* bar = new QMenuBar;
  FormWidgetOf(*this)->setMenuBar(bar);
  menu->attachTo(*bar);
  if (systemMenu_) setSystemMenu(systemMenu_);
}

void Form::setSystemMenu(PopupMenu* menu) {
  systemMenu_ = menu;
  QMenuBar* bar = widget() ? FormWidgetOf(*this)->menuBar() : nullptr;
  if (!bar) return;
  if (!menu) {
    bar->setCornerWidget(nullptr, Qt::TopLeftCorner);
    return;
  }
  auto* button = new QToolButton(bar);
  button->setText(QStringLiteral("\u2261"));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolTip(QStringLiteral("Systemmen\u00fc"));
  Ref<Form> self(this);
  QObject::connect(button, &QToolButton::clicked, button, Guarded([self] {
                     if (Form* f = self.get()) f->openSystemMenu();
                   }));
  bar->setCornerWidget(button, Qt::TopLeftCorner);
  if (menu_) menu_->fitRows(true);
  FormWidgetOf(*this)->relayout();
}

void Form::openSystemMenu() {
  if (!systemMenu_) return;
  QMenuBar* bar = widget() ? FormWidgetOf(*this)->menuBar() : nullptr;
  QWidget* corner = bar ? bar->cornerWidget(Qt::TopLeftCorner) : nullptr;
  const QPoint at = corner ? corner->mapToGlobal(QPoint(0, corner->height())) : QPoint(0, 0);
  systemMenu_->popup(at.x(), at.y());
}

void Form::setColor(Color c) {
  Control::setColor(c);
  if (QWidget* client = bridge_->container) {
    QPalette p = client->palette();
    p.setColor(QPalette::Window, ToQColor(c));
    client->setPalette(p);
  }
}

void Form::setActiveControl(Control* c) {
  if (c && c != this && contains(c) && c->canFocus() && widget() && widget()->isVisible())
    focusControl(c);
  else
    active_ = Ref<Control>(c);
}

void Form::noteFocus(Control* c) {
  if (!c || c == this || !contains(c)) return;
  active_ = Ref<Control>(c);
  // A field reached by keys shows, also in a window smaller than the form.
  if (QWidget* w = c->widget()) FormWidgetOf(*this)->showFocused(*w);
}

void Form::focusControl(Control* c) {
  active_ = Ref<Control>(c);
  if (c->canFocus()) {
    FocusWidgetOf(*c);
  } else if (QWidget* client = bridge_->container) {
    // A hidden control cannot hold the focus; the form takes it so that the
    // control that had it is left as it would be.
    client->setFocus(Qt::OtherFocusReason);
  }
}

Button* Form::defaultButton() const {
  if (Button* b = default_.get(); b && contains(b)) return b;
  return nullptr;
}

void Form::setDefaultButton(Button* b) {
  if (Button* old = defaultButton(); old && old != b) old->setDefault(false);
  default_ = Ref<Button>(b);
  if (b && !b->isDefault()) b->setDefault(true);
}

Button* Form::cancelButton() const {
  for (Control* c : tabOrderList())
    if (auto* b = dynamic_cast<Button*>(c); b && b->cancel()) return b;
  return nullptr;
}

void Form::setVisible(bool on) {
  QWidget* w = widget();
  if (!w) return;
  bridge_->visible = on;
  if (on) {
    if (!w->isVisible()) {
      onShow();
      FormWidgetOf(*this)->placeForShow();
      w->show();
      FormWidgetOf(*this)->CheckDrawnFrame();
    }
    Activate(w);
    Control* target = active_.get();
    if (target && contains(target) && target->canFocus())
      focusControl(target);
    else if (!focused() || target == nullptr)
      selectFirst();
    return;
  }
  if (!w->isVisible()) return;
  // The focus leaves the form's controls while they still exist.
  if (QWidget* fw = QApplication::focusWidget(); fw && w->isAncestorOf(fw)) fw->clearFocus();
  w->hide();
  onHide();
  // The window below takes over: the innermost modal run, else the owner, else the main form.
  Application& app = Application::instance();
  const auto shown = [this](Form* f) { return f && f != this && f->widget() && f->widget()->isVisible(); };
  Form* next = nullptr;
  for (auto it = app.modalForms_.rbegin(); it != app.modalForms_.rend() && !next; ++it)
    if (shown(*it)) next = *it;
  if (auto* ownerControl = dynamic_cast<Control*>(owner());
      !next && ownerControl && shown(ownerControl->form()))
    next = ownerControl->form();
  if (!next && shown(app.mainForm())) next = app.mainForm();
  if (next) {
    Activate(next->widget());
    if (Control* a = next->activeControl(); a && a->canFocus()) FocusWidgetOf(*a);
  }
}

void Form::setEnabled(bool on) {
  bridge_->enabled = on;
  QWidget* w = widget();
  if (!w) return;
  // Qt would disable the owned windows with their owner; only the form's
  // own widgets (its client area and menu bar) are.
  for (QObject* child : w->children())
    if (auto* cw = qobject_cast<QWidget*>(child); cw && !cw->isWindow()) cw->setEnabled(on);
}

ModalResult Form::showModal() {
  Application& app = Application::instance();
  QWidget* w = widget();
  if (!w || inModal_) return ModalResult::Cancel;
  BeforeUserWait();
  QEventLoop loop;
  loop_ = &loop;
  inModal_ = true;
  closing_ = false;
  modalResult_ = ModalResult::None;
  app.modalForms_.push_back(this);
  w->setWindowModality(Qt::ApplicationModal);
  setVisible(true);

  Ref<Form> self(this);
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, Guarded([self] {
    Form* f = self.get();
    if (!f || !f->inModal_ || f->modalResult_ != ModalResult::None) return;
    if (auto handler = InstalledWindowHooks().watchdog.handler) handler(*f);
    f->modalResult_ = ModalResult::Cancel;
    f->loop_->quit();
  }));
  if (InstalledWindowHooks().modal) {
    QTimer::singleShot(0, &loop, [self, &watchdog] {
      if (!self || !self->inModal_) return;
      ModalHook hook = InstalledWindowHooks().modal;  // a script may replace the hook while it runs
      ProcessMessages();
      hook(*self);
      const int watchdogMs = InstalledWindowHooks().watchdog.ms;
      if (self && self->inModal_ && self->modalResult_ == ModalResult::None && watchdogMs > 0)
        watchdog.start(watchdogMs);
    });
  }
  if (modalResult_ == ModalResult::None) loop.exec();

  if (self) {
    loop_ = nullptr;
    inModal_ = false;
    auto& modal = app.modalForms_;
    modal.erase(std::remove(modal.begin(), modal.end(), this), modal.end());
    setVisible(false);
    if (QWidget* fw = widget()) fw->setWindowModality(Qt::NonModal);
    return modalResult_;
  }
  return ModalResult::Cancel;
}

void Form::setModalResult(ModalResult r) {
  if (r != ModalResult::None && inModal_)
    close(r);
  else
    modalResult_ = r;
}

void Form::close(ModalResult r) {
  if (closing_) return;
  closing_ = true;
  struct Reset {
    Ref<Form> f;
    ~Reset() {
      if (f) f->closing_ = false;
    }
  } reset{Ref<Form>(this)};
  if (!onCloseQuery()) return;
  onClose();
  if (inModal_) {
    modalResult_ = r == ModalResult::None ? ModalResult::Cancel : r;
    if (loop_) loop_->quit();
    return;
  }
  modalResult_ = r;
  setVisible(false);
  if (Application::instance().mainForm() == this) QApplication::quit();
}

std::vector<Control*> Form::tabOrderList() const {
  std::vector<Control*> out;
  std::function<void(const Control*)> walk = [&](const Control* parent) {
    for (Control* c : parent->tabList_) {
      out.push_back(c);
      walk(c);
    }
  };
  walk(this);
  return out;
}

void Form::selectNext(Control* from, bool forward, bool tabStopsOnly) {
  std::vector<Control*> list;
  if (tabStopsOnly || !from || !from->parent())
    list = tabOrderList();
  else
    list = from->parent()->tabList_;
  if (list.empty()) return;
  const int n = static_cast<int>(list.size());
  int start = static_cast<int>(std::find(list.begin(), list.end(), from) - list.begin());
  if (start == n) start = forward ? -1 : n;
  for (int k = 1; k <= n; ++k) {
    int index = ((start + (forward ? k : -k)) % n + n) % n;
    Control* c = list[index];
    if (c == from) break;
    if (c->canFocus() && (!tabStopsOnly || c->tabStop())) {
      focusControl(c);
      return;
    }
  }
}

void Form::selectFirst() {
  selectNext(nullptr, true, true);
}

void Form::postNextDlgCtl(Control* target) {
  Message m;
  m.id = kMsgNextDlgCtl;
  m.wCtl = Ref<Component>(target);
  m.l = 1;
  Application::instance().postMessage(*this, std::move(m));
}

void Form::postNextDlgCtl(bool forward) {
  Message m;
  m.id = kMsgNextDlgCtl;
  m.w = forward ? 0 : 1;
  Application::instance().postMessage(*this, std::move(m));
}

void Form::onMessage(Message& m) {
  if (m.id != kMsgNextDlgCtl) return;
  if (m.l) {
    if (auto* c = dynamic_cast<Control*>(m.wCtl.get()); c && contains(c) && c->enabled()) focusControl(c);
  } else {
    selectNext(activeControl(), m.w == 0, true);
  }
}

bool Form::isDialogKey(const KeyEvent& e, Control* active) {
  if (e.shift & kAlt) return false;
  switch (e.vk) {
    case VK_TAB:
      if (e.shift & kCtrl) return false;
      selectNext(active, !(e.shift & kShift), true);
      return true;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      if (!active) return false;
      selectNext(active, e.vk == VK_RIGHT || e.vk == VK_DOWN, false);
      return true;
    case VK_RETURN: {
      // A focused button takes Enter, else the default button.
      auto* b = dynamic_cast<Button*>(active);
      if (!b) b = defaultButton();
      if (!b || !b->canFocus()) return false;
      b->click();
      return true;
    }
    case VK_ESCAPE: {
      Button* b = cancelButton();
      if (!b || !b->canFocus()) return false;
      b->click();
      return true;
    }
    default:
      return false;
  }
}

bool Form::dialogChar(char ch) {
  Ref<Form> self(this);
  std::function<bool(Control*)> offer = [&](Control* parent) {
    for (Control* c : std::vector<Control*>(parent->controls())) {
      Ref<Control> ref(c);
      if (c->showing() && c->enabled() && c->onDialogChar(ch)) return true;
      if (!self) return true;
      if (ref && offer(c)) return true;
    }
    return false;
  };
  if (offer(this)) return true;
  return self && menu_ && menu_->activateAccelerator(ch);
}

}  // namespace plat
