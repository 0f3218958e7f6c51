#include "platform/menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QFont>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QTimer>

#include "platform/application.h"
#include "platform/io/codepage.h"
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

QAction* MakeAction(QWidget& owner, MenuItem& item);

// The menu of an item with items of its own. Its items become actions when
// it is first shown or measured (its bar measures it to place it): the
// program's bar holds hundreds of items, of which a start shows none. A
// change inside the menu makes them anew (MainMenu::itemChanged).
class ItemMenu : public QMenu {
 public:
  ItemMenu(MenuItem& item, QWidget& owner) : QMenu(AnsiToQString(item.caption()), &owner), item_(&item) {
    setEnabled(item.enabled());
    installEventFilter(new MenuCharFilter(this, item));
    connect(this, &QMenu::aboutToShow, this, &ItemMenu::fill);
  }

  // The items changed: the actions made for them go once the events being
  // delivered are over (one of them may be running), and the menu is filled
  // anew, at once when it is open.
  void refill() {
    for (QAction* action : actions()) {
      removeAction(action);
      if (QMenu* sub = action->menu())
        sub->deleteLater();
      else if (action->parent() == this)
        action->deleteLater();
    }
    filled_ = false;
    if (isVisible()) fill();
  }

  QSize sizeHint() const override {
    // Filling adds the actions the menu's size stands for: a cache, not a
    // change of what the menu is.
    const_cast<ItemMenu*>(this)->fill();
    return QMenu::sizeHint();
  }

 private:
  void fill() {
    if (filled_) return;
    filled_ = true;
    if (MenuItem* item = item_.get())
      for (MenuItem* child : item->items())
        if (child->visible()) addAction(MakeAction(*this, *child));
  }

  Ref<MenuItem> item_;
  bool filled_ = false;
};

// The action that stands for an item on `owner` (a menu or a row of the
// bar): a separator, a sub-menu with its items, or an action that runs the
// item while it exists.
QAction* MakeAction(QWidget& owner, MenuItem& item) {
  if (item.isSeparator()) {
    auto* separator = new QAction(&owner);
    separator->setSeparator(true);
    return separator;
  }
  if (!item.items().empty()) return (new ItemMenu(item, owner))->menuAction();
  auto* action = new QAction(AnsiToQString(item.caption()), &owner);
  action->setEnabled(item.enabled());
  action->setCheckable(item.checked());
  action->setChecked(item.checked());
  Ref<MenuItem> ref(&item);
  QObject::connect(action, &QAction::triggered, action, Guarded([ref] {
                     if (MenuItem* i = ref.get()) i->click();
                   }));
  return action;
}

// An action of the bar that is no longer shown, with its menu. It goes once
// the events being delivered are over: one of its items may be running.
void DropAction(QAction* action, const std::vector<QMenuBar*>& rows) {
  if (!action) return;
  for (QMenuBar* row : rows) row->removeAction(action);
  if (QMenu* menu = action->menu())
    menu->deleteLater();
  else
    action->deleteLater();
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
  if (root->changed) root->changed(*this);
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
  // The shown top-level items: the action that stands for each on a row
  // (its menu built once, moved between rows as the width changes), its
  // caption and the width it takes on a row.
  struct Top {
    MenuItem* item;
    QPointer<QAction> action;
    QString caption;
    int width = 0;
  };
  std::vector<Top> tops;
  // Measures the tops' widths; never shown. The font they were measured in.
  std::unique_ptr<QMenuBar> probe;
  QFont measuredFont;

  std::vector<QMenuBar*> allRows() const {
    std::vector<QMenuBar*> out;
    if (bar) out.push_back(bar);
    for (const auto& row : more)
      if (row) out.push_back(row);
    return out;
  }
};

MainMenu::MainMenu(Component* owner)
    : Component(owner), root_(new MenuItem(this)), bar_(std::make_unique<Bar>()) {
  root_->changed = [this](MenuItem& item) { itemChanged(item); };
}

MainMenu::~MainMenu() {
  root_->changed = nullptr;
}

void MainMenu::attachTo(QMenuBar& bar) {
  bar_->bar = &bar;
  rebuild();
}

void MainMenu::itemChanged(MenuItem& changed) {
  MenuItem* top = &changed;
  while (top->parentItem() && top->parentItem() != root_) top = top->parentItem();
  // The bar itself or one of its top-level items changed: the rows follow.
  if (top == &changed || top->parentItem() != root_) {
    rebuild();
    return;
  }
  // An item inside a menu: that menu alone is built anew, in its place; a
  // hidden menu is built when it is shown. A menu on the bar keeps its entry
  // there and makes its items anew: the rows are not laid out again.
  QMenuBar* bar = bar_->bar;
  const auto shown =
      std::find_if(bar_->tops.begin(), bar_->tops.end(), [&](const Bar::Top& t) { return t.item == top; });
  if (!bar || shown == bar_->tops.end()) return;
  if (auto* menu = shown->action ? dynamic_cast<ItemMenu*>(shown->action->menu()) : nullptr) {
    menu->refill();
    return;
  }
  QAction* fresh = MakeAction(*bar, *top);
  const std::vector<QMenuBar*> rows = bar_->allRows();
  if (QAction* old = shown->action) {
    for (QMenuBar* row : rows)
      if (row->actions().contains(old)) row->insertAction(old, fresh);
    DropAction(old, rows);
  }
  shown->action = fresh;
}

void MainMenu::rebuild() {
  QMenuBar* bar = bar_->bar;
  if (!bar) return;
  const std::vector<QMenuBar*> rows = bar_->allRows();
  for (const Bar::Top& top : bar_->tops) DropAction(top.action, rows);
  bar_->tops.clear();
  for (MenuItem* item : root_->items())
    if (item->visible())
      bar_->tops.push_back({item, MakeAction(*bar, *item), AnsiToQString(item->caption())});
  measureTops();
  spreadOverRows();
}

// The width each top-level menu takes on a bar like ours: measured on a bar
// wide enough for all of them.
void MainMenu::measureTops() {
  QMenuBar* bar = bar_->bar;
  if (!bar_->probe) {
    bar_->probe = std::make_unique<QMenuBar>();
    bar_->probe->resize(1 << 20, 40);
  }
  QMenuBar& probe = *bar_->probe;
  probe.setFont(bar->font());
  std::vector<QAction*> actions;
  for (const Bar::Top& top : bar_->tops) actions.push_back(probe.addAction(top.caption));
  for (size_t i = 0; i < actions.size(); ++i) {
    const QRect r = probe.actionGeometry(actions[i]);
    const int next = i + 1 < actions.size() ? probe.actionGeometry(actions[i + 1]).left() : r.right() + 1;
    bar_->tops[i].width = std::max(r.width(), next - r.left());
  }
  probe.clear();
  bar_->measuredFont = bar->font();
}

// Rows as wide as the window, the first sharing its width with its corner:
// each menu goes on the row it fits, in order.
void MainMenu::spreadOverRows() {
  QMenuBar* bar = bar_->bar;
  QWidget* window = bar->parentWidget();
  const int width = window ? window->width() : bar->width();
  bar_->fittedWidth = width;
  if (bar->font() != bar_->measuredFont) measureTops();
  QWidget* corner = bar->cornerWidget(Qt::TopLeftCorner);
  const int margin = 2 * bar->style()->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, bar) +
                     2 * bar->style()->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, bar) + 4;
  int room = width - margin - (corner ? corner->sizeHint().width() : 0);
  std::vector<QList<QAction*>> wanted(1);
  int used = 0;
  for (const Bar::Top& top : bar_->tops) {
    if (used > 0 && used + top.width > room) {
      wanted.emplace_back();
      used = 0;
      room = width - margin;
    }
    used += top.width;
    if (top.action) wanted.back().push_back(top.action);
  }
  const size_t rowsUsed = wanted.size();
  while (bar_->more.size() + 1 < rowsUsed) bar_->more.emplace_back();
  for (size_t row = 0; row <= bar_->more.size(); ++row) {
    QMenuBar* host = row == 0 ? bar : bar_->more[row - 1].data();
    if (!host && row < rowsUsed) {
      host = new QMenuBar(window);
      host->setFont(bar->font());
      bar_->more[row - 1] = host;
    }
    if (!host) continue;
    const QList<QAction*> actions = row < rowsUsed ? wanted[row] : QList<QAction*>();
    if (host->actions() != actions) {
      for (QAction* a : host->actions()) host->removeAction(a);
      host->addActions(actions);
    }
    if (row > 0) host->setVisible(row < rowsUsed);
  }
  if (window) QCoreApplication::postEvent(window, new QEvent(QEvent::LayoutRequest));
}

void MainMenu::fitRows(bool always) {
  QMenuBar* bar = bar_->bar;
  QWidget* window = bar ? bar->parentWidget() : nullptr;
  if (window && (always || window->width() != bar_->fittedWidth)) spreadOverRows();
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
  for (MenuItem* item : root_->items())
    if (item->visible()) menu.addAction(MakeAction(menu, *item));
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
