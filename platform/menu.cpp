#include "platform/menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QTimer>

#include "platform/application.h"
#include "platform/codepage.h"
#include "platform/internal.h"
#include "platform/qtbridge.h"
#include "platform/qtstring.h"

namespace plat {
namespace {

// Offers the characters typed on an open menu of the bar to the bar's
// OnMenuChar before the menu's own mnemonics.
class MenuCharFilter : public QObject {
 public:
  MenuCharFilter(QMenu* menu, MenuItem& item) : QObject(menu), item_(&item) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const QString text = static_cast<QKeyEvent*>(event)->text();
    if (text.size() != 1) return false;
    MenuItem* item = item_.get();
    if (!item) return false;
    MenuItem* root = item;
    while (root->parentItem()) root = root->parentItem();
    auto* bar = dynamic_cast<MainMenu*>(root->owner());
    const std::string ansi = QStringToAnsi(text);
    if (!bar || ansi.size() != 1) return false;
    MenuItem* chosen = bar->OnMenuChar ? bar->OnMenuChar(*item, ansi[0]) : nullptr;
    if (!chosen) return false;
    static_cast<QMenu*>(watched)->close();
    // Runs once the menu's own event handling is over.
    Ref<MenuItem> run(chosen);
    QTimer::singleShot(0, [run] {
      if (MenuItem* i = run.get()) i->click();
    });
    return true;
  }

 private:
  Ref<MenuItem> item_;
};

// Shows an item on a menu or on the menu bar: a separator, a sub-menu with
// its items, or an action that runs the item while it exists.
template <class Host>
void AddItem(Host& host, MenuItem& item) {
  if (!item.visible()) return;
  if (item.isSeparator()) {
    host.addSeparator();
    return;
  }
  if (!item.items().empty()) {
    QMenu* sub = host.addMenu(AnsiToQString(item.caption()));
    sub->setEnabled(item.enabled());
    sub->installEventFilter(new MenuCharFilter(sub, item));
    for (MenuItem* child : item.items()) AddItem(*sub, *child);
    return;
  }
  QAction* action = host.addAction(AnsiToQString(item.caption()));
  action->setEnabled(item.enabled());
  action->setCheckable(item.checked());
  action->setChecked(item.checked());
  Ref<MenuItem> ref(&item);
  QObject::connect(action, &QAction::triggered, action, Guarded([ref] {
                     if (MenuItem* i = ref.get()) i->click();
                   }));
}

}  // namespace

MenuItem::MenuItem(Component* owner) : Component(owner) {
  if (auto* parent = dynamic_cast<MenuItem*>(owner)) {
    parentItem_ = parent;
    parent->items_.push_back(this);
  }
}

MenuItem::~MenuItem() {
  for (MenuItem* item : items_) item->parentItem_ = nullptr;
  items_.clear();
  destroyComponents();
  if (parentItem_) {
    auto& siblings = parentItem_->items_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parentItem_->notifyChanged();
  }
}

void MenuItem::notifyChanged() {
  MenuItem* root = this;
  while (root->parentItem_) root = root->parentItem_;
  if (root->changed) root->changed();
}

// A setting that changes nothing leaves the menu bar as it is: the program
// sets its items' states in bulk, and each change builds the bar anew.
void MenuItem::setCaption(AnsiString c) {
  if (c == caption_) return;
  caption_ = std::move(c);
  notifyChanged();
}
void MenuItem::setEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  notifyChanged();
}
void MenuItem::setVisible(bool on) {
  if (on == visible_) return;
  visible_ = on;
  notifyChanged();
}
void MenuItem::setChecked(bool on) {
  if (on == checked_) return;
  checked_ = on;
  notifyChanged();
}

MenuItem* MenuItem::add(AnsiString caption, int command) {
  auto* item = new MenuItem(this);
  item->caption_ = std::move(caption);
  item->command_ = command;
  notifyChanged();
  return item;
}

MenuItem* MenuItem::findCommand(int command) {
  if (command_ == command && command != 0) return this;
  for (MenuItem* item : items_)
    if (MenuItem* found = item->findCommand(command)) return found;
  return nullptr;
}

void MenuItem::click() {
  if (enabled_ && OnClick) OnClick(*this);
}

// ---- menu bar -------------------------------------------------------------

struct MainMenu::Bar {
  QPointer<QMenuBar> bar;
  // Rows below the first for menus that do not fit beside the others.
  std::vector<QPointer<QMenuBar>> more;
  int fittedWidth = -1;
};

namespace {

// The width each top-level menu takes on a bar like `like`: measured on a
// bar wide enough for all of them.
std::vector<int> MenuWidths(const QMenuBar& like, const std::vector<MenuItem*>& items) {
  QMenuBar probe;
  probe.setFont(like.font());
  probe.resize(1 << 20, 40);
  std::vector<QAction*> actions;
  for (MenuItem* item : items) actions.push_back(probe.addAction(AnsiToQString(item->caption())));
  std::vector<int> widths;
  for (size_t i = 0; i < actions.size(); ++i) {
    const QRect r = probe.actionGeometry(actions[i]);
    const int next = i + 1 < actions.size() ? probe.actionGeometry(actions[i + 1]).left() : r.right() + 1;
    widths.push_back(std::max(r.width(), next - r.left()));
  }
  return widths;
}

}  // namespace

MainMenu::MainMenu(Component* owner)
    : Component(owner), root_(new MenuItem(this)), bar_(std::make_unique<Bar>()) {
  root_->changed = [this] { rebuild(); };
}

MainMenu::~MainMenu() {
  root_->changed = nullptr;
}

void MainMenu::attachTo(QMenuBar& bar) {
  bar_->bar = &bar;
  rebuild();
}

void MainMenu::rebuild() {
  QMenuBar* bar = bar_->bar;
  if (!bar) return;
  bar->clear();
  for (auto& row : bar_->more)
    if (row) row->clear();
  std::vector<MenuItem*> shown;
  for (MenuItem* item : root_->items())
    if (item->visible()) shown.push_back(item);
  // Rows as wide as the window; the first shares its width with its corner.
  QWidget* window = bar->parentWidget();
  const int width = window ? window->width() : bar->width();
  bar_->fittedWidth = width;
  QWidget* corner = bar->cornerWidget(Qt::TopLeftCorner);
  const int margin = 2 * bar->style()->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, bar) +
                     2 * bar->style()->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, bar) + 4;
  int room = width - margin - (corner ? corner->sizeHint().width() : 0);
  const std::vector<int> widths = MenuWidths(*bar, shown);
  size_t row = 0;
  int used = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (used > 0 && used + widths[i] > room) {
      ++row;
      used = 0;
      room = width - margin;
    }
    used += widths[i];
    if (row == 0) {
      AddItem(*bar, *shown[i]);
      continue;
    }
    while (bar_->more.size() < row || !bar_->more[row - 1]) {
      auto* extra = new QMenuBar(window);
      extra->setFont(bar->font());
      if (bar_->more.size() < row)
        bar_->more.emplace_back(extra);
      else
        bar_->more[row - 1] = extra;
    }
    AddItem(*bar_->more[row - 1], *shown[i]);
  }
  for (size_t i = 0; i < bar_->more.size(); ++i)
    if (QMenuBar* extra = bar_->more[i]) extra->setVisible(i < row);
  if (window) QCoreApplication::postEvent(window, new QEvent(QEvent::LayoutRequest));
}

void MainMenu::fitRows(bool always) {
  QMenuBar* bar = bar_->bar;
  QWidget* window = bar ? bar->parentWidget() : nullptr;
  if (window && (always || window->width() != bar_->fittedWidth)) rebuild();
}

std::vector<QMenuBar*> MainMenu::rows() const {
  std::vector<QMenuBar*> out;
  if (QMenuBar* bar = bar_->bar) out.push_back(bar);
  for (const auto& row : bar_->more)
    if (row && !row->isHidden()) out.push_back(row);
  return out;
}

bool MainMenu::activateAccelerator(char ch) {
  for (MenuItem* item : root_->items()) {
    if (!item->visible() || !item->enabled() || !IsAccelerator(ch, item->caption())) continue;
    if (item->items().empty()) {
      item->click();
      return true;
    }
    for (QMenuBar* bar : rows())
      for (QAction* a : bar->actions())
        if (a->text() == AnsiToQString(item->caption())) bar->setActiveAction(a);
    return true;
  }
  return false;
}

bool MainMenu::menuChar(MenuItem& menu, char ch) {
  MenuItem* chosen = OnMenuChar ? OnMenuChar(menu, ch) : nullptr;
  if (chosen) chosen->click();
  return chosen != nullptr;
}

void MainMenu::activateMenuBar() {
  if (QMenuBar* bar = bar_->bar; bar && !bar->actions().isEmpty())
    bar->setActiveAction(bar->actions().first());
}

// ---- popup menus -------------------------------------------------------------

PopupMenu::PopupMenu(Component* owner) : Component(owner), root_(new MenuItem(this)) {}

PopupMenu::~PopupMenu() = default;

MenuItem* PopupMenu::popup(int screenX, int screenY) {
  Ref<PopupMenu> self(this);
  if (OnPopup) OnPopup(*this);
  if (!self) return nullptr;
  if (PopupHook hook = InstalledWindowHooks().popup) {
    MenuItem* chosen = hook(*this);
    if (chosen) chosen->click();
    return chosen;
  }
  QMenu menu;
  for (MenuItem* item : root_->items()) AddItem(menu, *item);
  QAction* action = menu.exec(QPoint(screenX, screenY));
  if (!action || !self) return nullptr;
  // The action's own handler has run the item; find it for the caller.
  std::function<MenuItem*(MenuItem&)> find = [&](MenuItem& parent) -> MenuItem* {
    for (MenuItem* item : parent.items()) {
      if (!item->items().empty()) {
        if (MenuItem* found = find(*item)) return found;
      } else if (AnsiToQString(item->caption()) == action->text()) {
        return item;
      }
    }
    return nullptr;
  };
  return find(*root_);
}

}  // namespace plat
