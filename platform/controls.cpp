/*
 * Wraps Qt's stock widgets as the platform's controls. The constructors hand a new widget to
 * Control, which owns it, and route its signals through Guarded lambdas to callbacks such as
 * OnClick and OnChange. Methods reach the widget again through As and convert text between
 * AnsiString and QString on the way. Checks, item lists and edited text live in the widget and are
 * read back from it, while RadioGroup keeps its own items and index and rebuilds its buttons from
 * them. Where a change made by the program must not reach a callback, the widget's signals are
 * blocked around it.
 */
#include "platform/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>

#include "platform/io/codepage.h"
#include "platform/form.h"
#include "platform/internal.h"
#include "platform/qtbridge.h"
#include "platform/scrollbarwidget.h"

namespace plat {
namespace {

// The cast is unchecked, so W must be the class the constructor created or one of its bases, such
// as QAbstractButton for a QCheckBox. A null widget comes back as null, which is what callers test
// for.
template <class W>
W* As(const Control& c) {
  return static_cast<W*>(c.widget());
}

// ClickFocus lets the mouse give the focus but keeps the widget out of Qt's own Tab chain. Whether
// Tab stops at the control is the separate flag of setTabStop.
void Focusable(QWidget* w) {
  w->setFocusPolicy(Qt::ClickFocus);
}

}  // namespace

// ---- Button ---------------------------------------------------------------

Button::Button(Component* owner) : Control(owner, new QPushButton) {
  auto* b = As<QPushButton>(*this);
  Focusable(b);
  // Inside a dialog Qt would otherwise let a button become the default just by having the focus.
  // Here setDefault decides.
  b->setAutoDefault(false);
  setTabStop(true);
  QObject::connect(b, &QPushButton::clicked, b, Guarded([this] { click(); }));
  setBounds(0, 0, 75, 25);
}

// The handler may destroy the button, so self is tested before any member is read again. The modal
// result is read after the handler, so a value the handler changes is the one the form gets.
void Button::click() {
  Ref<Button> self(this);
  if (OnClick) OnClick(*this);
  if (!self) return;
  if (modalResult_ != ModalResult::None)
    if (Form* f = form()) f->setModalResult(modalResult_);
}

// Keeps the button and the form's record of its default button in step. The form is told only when
// it disagrees, and switching off a button that is not the form's default leaves the form's choice
// alone.
void Button::setDefault(bool on) {
  default_ = on;
  if (auto* b = As<QPushButton>(*this)) b->setDefault(on);
  if (Form* f = form()) {
    if (on && f->defaultButton() != this) f->setDefaultButton(this);
    if (!on && f->defaultButton() == this) f->setDefaultButton(nullptr);
  }
}

void Button::setText(const AnsiString& t) {
  Control::setText(t);
  if (auto* b = As<QPushButton>(*this)) b->setText(AnsiToQString(t));
}

// Lifting the button with setDown does not emit clicked, so OnClick does not run.
void Button::cancelMode() {
  if (auto* b = As<QPushButton>(*this)) b->setDown(false);
}

// Takes the same path as a mouse click but leaves the focus where it is. No member is used after
// click(), as the handler may have destroyed the button.
bool Button::onDialogChar(char ch) {
  if (!IsAccelerator(ch, text()) || !canFocus()) return false;
  click();
  return true;
}

// ---- Label ---------------------------------------------------------------

Label::Label(Component* owner) : Control(owner, new QLabel) {
  auto* l = As<QLabel>(*this);
  // QLabel otherwise guesses the format from the content and would render text that looks like
  // markup as rich text.
  l->setTextFormat(Qt::PlainText);
  setFocusable(false);
  setTransparent(true);
}

// The base keeps the text as given, since onDialogChar looks for the accelerator in it; the widget
// shows what PlainCaption makes of it.
void Label::setText(const AnsiString& t) {
  Control::setText(t);
  if (auto* l = As<QLabel>(*this)) {
    l->setText(PlainCaption(t));
    // A text broken into lines keeps its width and takes the lines' height.
    if (l->wordWrap())
      l->resize(l->width(), l->heightForWidth(l->width()));
    else
      l->adjustSize();
  }
}

// Bit 1 centres and is tested before bit 2, which aligns right, so 3 centres and 0 aligns left.
// The text stays at the top in every case.
void Label::setAlignment(int dtFlags) {
  Qt::Alignment a = dtFlags & 1 ? Qt::AlignHCenter : dtFlags & 2 ? Qt::AlignRight : Qt::AlignLeft;
  if (auto* l = As<QLabel>(*this)) l->setAlignment(a | Qt::AlignTop);
}

// Sets only the flag. The label's size is worked out in setText, so wrapping is to be set before
// the text.
void Label::setWordWrap(bool on) {
  if (auto* l = As<QLabel>(*this)) l->setWordWrap(on);
}

// Measures without changing the label for good: wrapping is forced on, because the height would
// otherwise ignore the breaks needed to fit width, and then put back as it was.
int Label::wrappedHeight(int width) const {
  auto* l = As<QLabel>(*this);
  if (!l) return 0;
  const bool wrapped = l->wordWrap();
  l->setWordWrap(true);
  const int h = l->heightForWidth(width);
  l->setWordWrap(wrapped);
  return h;
}

// The label cannot take the focus, so its accelerator moves the focus to the linked control. With
// no such control, or one that cannot take the focus now, the character is left for others.
bool Label::onDialogChar(char ch) {
  Control* target = focusControl_.get();
  if (!target || !IsAccelerator(ch, text()) || !target->canFocus()) return false;
  target->setFocus();
  return true;
}

// The constructor makes the label transparent, and a transparent label does not fill its
// background, so a colour shows only after setTransparent(false). Making it transparent again
// later hides the colour but leaves it in the palette.
void Label::setColor(Color c) {
  Control::setColor(c);
  setTransparent(false);
  if (auto* l = As<QLabel>(*this)) {
    QPalette p = l->palette();
    p.setColor(QPalette::Window, ToQColor(c));
    l->setPalette(p);
  }
}

void Label::setTransparent(bool on) {
  if (auto* l = As<QLabel>(*this)) l->setAutoFillBackground(!on);
}

// ---- CheckableControl ----------------------------------------------------

CheckableControl::CheckableControl(Component* owner, QWidget* button) : Control(owner, button) {}

bool CheckableControl::checked() const {
  const auto* b = As<QAbstractButton>(*this);
  return b && b->isChecked();
}

void CheckableControl::setText(const AnsiString& t) {
  Control::setText(t);
  if (auto* b = As<QAbstractButton>(*this)) b->setText(AnsiToQString(t));
}

// ---- CheckBox ------------------------------------------------------------

CheckBox::CheckBox(Component* owner) : CheckableControl(owner, new QCheckBox) {
  auto* c = As<QCheckBox>(*this);
  Focusable(c);
  setTabStop(true);
  // toggled fires for changes by the user and by the program alike, so setChecked also runs
  // OnClick, though only when the state really changes.
  QObject::connect(c, &QCheckBox::toggled, c, Guarded([this](bool) {
                     if (OnClick) OnClick(*this);
                   }));
}

void CheckBox::setChecked(bool on) {
  if (auto* c = As<QCheckBox>(*this)) c->setChecked(on);
}

// OnClick is not called here; it follows from setChecked through the toggled signal.
bool CheckBox::onDialogChar(char ch) {
  if (!IsAccelerator(ch, text()) || !canFocus()) return false;
  setFocus();
  setChecked(!checked());
  return true;
}

// ---- RadioButton -----------------------------------------------------------

RadioButton::RadioButton(Component* owner) : CheckableControl(owner, new QRadioButton) {
  auto* r = As<QRadioButton>(*this);
  // setChecked keeps one button of a parent checked by itself. Qt's own grouping would get in its
  // way, as it refuses to uncheck the checked button of an exclusive group.
  r->setAutoExclusive(false);
  Focusable(r);
  QObject::connect(r, &QRadioButton::clicked, r, Guarded([this] { setChecked(true); }));
}

// Checking a button unchecks its radio siblings under the same parent. They change with their
// signals blocked and without their OnClick, and unchecking this one calls no handler either.
void RadioButton::setChecked(bool on) {
  auto* r = As<QRadioButton>(*this);
  if (!r) return;
  bool changed = r->isChecked() != on;
  {
    QSignalBlocker block(r);
    r->setChecked(on);
  }
  // The tab stop follows the check, so Tab reaches a group at its checked button.
  setTabStop(on);
  if (on && parent()) {
    for (Control* sibling : parent()->controls()) {
      if (auto* other = dynamic_cast<RadioButton*>(sibling); other && other != this && other->checked()) {
        QSignalBlocker block(other->widget());
        As<QRadioButton>(*other)->setChecked(false);
        other->setTabStop(false);
      }
    }
  }
  // Runs last, when the siblings are already unchecked, so the handler sees the group in its final
  // state.
  if (on && changed && OnClick) OnClick(*this);
}

// If setFocus has already checked the button through onEnter, the second call finds no change and
// OnClick does not run again.
bool RadioButton::onDialogChar(char ch) {
  if (!IsAccelerator(ch, text()) || !canFocus()) return false;
  setFocus();
  setChecked(true);
  return true;
}

void RadioButton::onEnter(Control*) {
  // A radio button that receives the focus is checked, as the window system's are.
  if (!checked()) setChecked(true);
}

// ---- RadioGroup -------------------------------------------------------------

RadioGroup::RadioGroup(Component* owner) : Control(owner, new QGroupBox) {
  setTabStop(true);
}

void RadioGroup::setText(const AnsiString& t) {
  Control::setText(t);
  if (auto* g = As<QGroupBox>(*this)) g->setTitle(AnsiToQString(t));
}

// The index survives if the new list still has it: index 4 with three new items becomes -1. It is
// reset before rebuild, so setItemIndex sees no change there and OnClick stays quiet.
void RadioGroup::setItems(std::vector<AnsiString> items) {
  items_ = std::move(items);
  if (index_ >= static_cast<int>(items_.size())) index_ = -1;
  rebuild();
}

// At least one column is kept, because rebuild divides by the count.
void RadioGroup::setColumns(int n) {
  columns_ = std::max(1, n);
  rebuild();
}

void RadioGroup::rebuild() {
  auto* g = As<QGroupBox>(*this);
  if (!g) return;
  // Deleting at once takes the old buttons out of the child list. setItemIndex numbers the group's
  // direct child buttons, so leftovers would shift its indexes.
  for (QRadioButton* b : g->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) delete b;
  // Qt does not install a second layout on a widget that still has one, so the old grid goes
  // first.
  delete g->layout();
  auto* grid = new QGridLayout(g);
  const int n = static_cast<int>(items_.size());
  // Rounds up: 5 items in 2 columns give (5 + 1) / 2 = 3 rows.
  const int rows = (n + columns_ - 1) / columns_;
  for (int i = 0; i < n; ++i) {
    auto* b = new QRadioButton(AnsiToQString(items_[i]), g);
    // The group must be able to show no choice at all, and auto-exclusive buttons would refuse to
    // be unchecked.
    b->setAutoExclusive(false);
    b->setFocusPolicy(Qt::ClickFocus);
    b->setChecked(i == index_);
    // Fills column by column: with 3 rows, item 4 goes to row 1 of column 1.
    grid->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
    QObject::connect(b, &QRadioButton::clicked, b, Guarded([this, i] { setItemIndex(i); }));
  }
  // The index is unchanged, so this only sets the check marks and the focus proxy for the new
  // buttons.
  setItemIndex(index_);
}

// An index out of range means no choice, -1. OnClick runs only when the index differs from the old
// one, whether a click, a key or the program set it.
void RadioGroup::setItemIndex(int i) {
  auto* g = As<QGroupBox>(*this);
  if (!g) return;
  if (i < -1 || i >= static_cast<int>(items_.size())) i = -1;
  bool changed = i != index_;
  index_ = i;
  auto buttons = g->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
  // All marks are written even when the index stays the same: clicking the chosen button makes Qt
  // uncheck it, and this checks it again. findChildren lists the buttons in creation order, which
  // is the item order.
  for (int k = 0; k < static_cast<int>(buttons.size()); ++k) {
    QSignalBlocker block(buttons[k]);
    buttons[k]->setChecked(k == index_);
  }
  // The focus of the group goes to the chosen button, or to the first one when nothing is chosen;
  // an empty group has no proxy.
  QWidget* proxy =
      index_ >= 0 && index_ < buttons.size() ? buttons[index_] : (buttons.isEmpty() ? nullptr : buttons[0]);
  // Asked before the proxy changes, so a group that holds the focus passes it on to the newly
  // chosen button.
  bool hadFocus = focused();
  g->setFocusProxy(proxy);
  if (hadFocus && proxy) proxy->setFocus(Qt::OtherFocusReason);
  if (changed && OnClick) OnClick(*this);
}

// The arrows wrap around. With 3 items, Down from 2 goes to 0 and Up from 0 goes to 2; with no
// choice, Down picks the first and Up the last. The early return also keeps the modulo from
// dividing by zero.
void RadioGroup::onKeyDown(KeyEvent& e) {
  if (items_.empty()) return;
  const int n = static_cast<int>(items_.size());
  if (e.vk == VK_DOWN || e.vk == VK_RIGHT) {
    setItemIndex(index_ < 0 ? 0 : (index_ + 1) % n);
    e.handled = true;
  } else if (e.vk == VK_UP || e.vk == VK_LEFT) {
    setItemIndex(index_ <= 0 ? n - 1 : index_ - 1);
    e.handled = true;
  }
}

// Searches the items' accelerators, not the caption's, and the first match wins. The item is
// chosen before setFocus so that the focus proxy already points to its button.
bool RadioGroup::onDialogChar(char ch) {
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    if (IsAccelerator(ch, items_[i]) && canFocus()) {
      setItemIndex(i);
      setFocus();
      return true;
    }
  }
  return false;
}

// ---- ComboBox ---------------------------------------------------------------

ComboBox::ComboBox(Component* owner) : Control(owner, new QComboBox) {
  auto* c = As<QComboBox>(*this);
  Focusable(c);
  setTabStop(true);
  // Without this Qt would add typed text to the list when Enter is pressed.
  c->setInsertPolicy(QComboBox::NoInsert);
  QObject::connect(c, &QComboBox::currentIndexChanged, c, Guarded([this](int) {
                     if (OnChange) OnChange(*this);
                   }));
  // Typing does not have to change the current index, so an editable box needs this second signal
  // to report it.
  QObject::connect(c, &QComboBox::editTextChanged, c, Guarded([this, c](const QString&) {
                     if (c->isEditable() && OnChange) OnChange(*this);
                   }));
}

void ComboBox::setStyle(ComboStyle s) {
  if (auto* c = As<QComboBox>(*this)) c->setEditable(s == ComboStyle::DropDown);
}

// Replaces the list without running OnChange. No item is selected afterwards, but text typed into
// an editable box is saved before clear() and put back.
void ComboBox::setItems(std::vector<AnsiString> items) {
  auto* c = As<QComboBox>(*this);
  if (!c) return;
  QSignalBlocker block(c);
  QString edit = c->currentText();
  c->clear();
  for (const AnsiString& item : items) c->addItem(AnsiToQString(item));
  c->setCurrentIndex(-1);
  if (c->isEditable()) c->setEditText(edit);
}

std::vector<AnsiString> ComboBox::items() const {
  std::vector<AnsiString> out;
  if (auto* c = As<QComboBox>(*this))
    for (int i = 0; i < c->count(); ++i) out.push_back(QStringToAnsi(c->itemText(i)));
  return out;
}

void ComboBox::addItem(const AnsiString& item) {
  if (auto* c = As<QComboBox>(*this)) {
    QSignalBlocker block(c);
    // Qt selects the first item added to an empty box, so the old index, possibly -1, is restored
    // along with the edit text.
    int index = c->currentIndex();
    QString edit = c->currentText();
    c->addItem(AnsiToQString(item));
    c->setCurrentIndex(index);
    if (c->isEditable()) c->setEditText(edit);
  }
}

// Signals are not blocked here, unlike in setItems, so clearing a box with a selection can run
// OnChange.
void ComboBox::clear() {
  if (auto* c = As<QComboBox>(*this)) c->clear();
}

int ComboBox::itemIndex() const {
  return As<QComboBox>(*this) ? As<QComboBox>(*this)->currentIndex() : -1;
}

void ComboBox::setItemIndex(int i) {
  if (auto* c = As<QComboBox>(*this)) c->setCurrentIndex(i >= 0 && i < c->count() ? i : -1);
}

AnsiString ComboBox::text() const {
  auto* c = As<QComboBox>(*this);
  return c ? QStringToAnsi(c->currentText()) : AnsiString();
}

// An editable box takes any text. Otherwise the item with exactly this text is selected, and if
// there is none findText returns -1, which clears the selection.
void ComboBox::setText(const AnsiString& t) {
  auto* c = As<QComboBox>(*this);
  if (!c) return;
  if (c->isEditable()) {
    c->setEditText(AnsiToQString(t));
  } else {
    c->setCurrentIndex(c->findText(AnsiToQString(t)));
  }
}

void ComboBox::setDropDownCount(int n) {
  if (auto* c = As<QComboBox>(*this)) c->setMaxVisibleItems(std::max(1, n));
}

// The line edit exists only while the box is editable, so setStyle must come first. Zero or less
// lifts the limit to QLineEdit's default of 32767.
void ComboBox::setMaxLength(int n) {
  if (auto* c = As<QComboBox>(*this); c && c->lineEdit()) c->lineEdit()->setMaxLength(n > 0 ? n : 32767);
}

bool ComboBox::droppedDown() const {
  auto* c = As<QComboBox>(*this);
  return c && c->view() && c->view()->isVisible();
}

// ---- ListBox ----------------------------------------------------------------

namespace {
// A list that, as the window system's, selects nothing when it is entered.
class ListWidget : public QListWidget {
 protected:
  // Skips QListWidget's own handler, which would make an item current when the list gains the
  // focus. The repaint brings the drawn focus state up to date.
  void focusInEvent(QFocusEvent* e) override {
    QAbstractScrollArea::focusInEvent(e);
    viewport()->update();
  }
};
}  // namespace

namespace {
// Draws an item's tab-separated parts at tab stops every eight average
// character widths, as a list box with tab stops does.
class TabStopDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.contains('\t')) return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    // With the text emptied, the style draws just the background and selection; the parts are then
    // drawn over it by hand.
    plain.text.clear();
    plain.widget->style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
    const int stop = std::max(1, option.fontMetrics.averageCharWidth() * 8);
    int x = option.rect.left() + 2;
    painter->save();
    painter->setPen(option.state & QStyle::State_Selected ? option.palette.highlightedText().color()
                                                          : option.palette.text().color());
    const QStringList parts = text.split('\t');
    for (int i = 0; i < parts.size(); ++i) {
      // Moves to the next stop strictly beyond the text so far. With stops every 48 pixels, text
      // ending at 50 continues at (50 / 48 + 1) * 48 = 96, and text ending exactly at 48 also
      // continues at 96, so a tab leaves room even there.
      if (i > 0) x = option.rect.left() + 2 + ((x - option.rect.left() - 2) / stop + 1) * stop;
      const QRect area(x, option.rect.top(), option.rect.right() - x, option.rect.height());
      painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, parts[i]);
      x += option.fontMetrics.horizontalAdvance(parts[i]);
    }
    painter->restore();
  }
};
}  // namespace

ListBox::ListBox(Component* owner) : Control(owner, new ListWidget) {
  auto* l = As<QListWidget>(*this);
  Focusable(l);
  setTabStop(true);
  setColor(clWindow);
  // Fires when the current row changes, so the arrow keys run OnClick too, while a click on the
  // row that is already current does not.
  QObject::connect(l, &QListWidget::currentRowChanged, l, Guarded([this](int) {
                     if (OnClick) OnClick(*this);
                   }));
}

void ListBox::setTabStops(bool on) {
  auto* l = As<QListWidget>(*this);
  if (!l || on == tabStops_) return;
  tabStops_ = on;
  auto* old = l->itemDelegate();
  l->setItemDelegate(on ? static_cast<QAbstractItemDelegate*>(new TabStopDelegate(l))
                        : new QStyledItemDelegate(l));
  // Setting a delegate neither deletes nor takes over the old one, so it is disposed of here, but
  // only when the list is its parent. deleteLater lets calls still using it finish.
  if (old && old->parent() == l) old->deleteLater();
}

// Blocking the signals keeps OnClick from running when clear() drops the current row.
void ListBox::setItems(std::vector<AnsiString> items) {
  auto* l = As<QListWidget>(*this);
  if (!l) return;
  QSignalBlocker block(l);
  l->clear();
  for (const AnsiString& item : items) l->addItem(AnsiToQString(item));
}

std::vector<AnsiString> ListBox::items() const {
  std::vector<AnsiString> out;
  if (auto* l = As<QListWidget>(*this))
    for (int i = 0; i < l->count(); ++i) out.push_back(QStringToAnsi(l->item(i)->text()));
  return out;
}

void ListBox::addItem(const AnsiString& item) {
  if (auto* l = As<QListWidget>(*this)) {
    QSignalBlocker block(l);
    l->addItem(AnsiToQString(item));
  }
}

void ListBox::clear() {
  if (auto* l = As<QListWidget>(*this)) {
    QSignalBlocker block(l);
    l->clear();
  }
}

int ListBox::count() const {
  return As<QListWidget>(*this) ? As<QListWidget>(*this)->count() : 0;
}

int ListBox::itemIndex() const {
  return As<QListWidget>(*this) ? As<QListWidget>(*this)->currentRow() : -1;
}

// Unlike a choice by the user, this does not run OnClick. An index out of range selects nothing.
void ListBox::setItemIndex(int i) {
  if (auto* l = As<QListWidget>(*this)) {
    QSignalBlocker block(l);
    l->setCurrentRow(i >= 0 && i < l->count() ? i : -1);
    if (i < 0) l->clearSelection();
  }
}

// Finds the item just inside the top left corner, so a row that is partly scrolled out still
// counts as the top one.
int ListBox::topIndex() const {
  auto* l = As<QListWidget>(*this);
  if (!l || l->count() == 0) return 0;
  QListWidgetItem* item = l->itemAt(2, 2);
  return item ? l->row(item) : 0;
}

void ListBox::setFont(const Font& f) {
  Control::setFont(f);
}

// Worked out from the font, not measured from an item. setColumnWidth uses the same value for its
// grid.
int ListBox::itemHeight() const {
  auto* l = As<QListWidget>(*this);
  return l ? l->fontMetrics().height() + 2 : 16;
}

int ListBox::textWidth(const AnsiString& text) const {
  auto* l = As<QListWidget>(*this);
  return l ? l->fontMetrics().horizontalAdvance(AnsiToQString(text)) : 0;
}

// A positive width lets items run down and continue in a next column of that width; zero or less
// returns to a single column without a grid. The grid takes the item height at the time of the
// call.
void ListBox::setColumnWidth(int width) {
  auto* l = As<QListWidget>(*this);
  if (!l) return;
  columnWidth_ = std::max(0, width);
  l->setFlow(QListView::TopToBottom);
  l->setWrapping(columnWidth_ > 0);
  l->setResizeMode(QListView::Adjust);
  l->setGridSize(columnWidth_ > 0 ? QSize(columnWidth_, itemHeight()) : QSize());
}

void ListBox::onKeyDown(KeyEvent& e) {
  // Without a selection the first arrow selects the first item.
  auto* l = As<QListWidget>(*this);
  if (!l || l->count() == 0 || itemIndex() >= 0 || (e.vk != VK_DOWN && e.vk != VK_UP)) return;
  // Signals are not blocked, so OnClick runs as for any move by key. Marking the key handled keeps
  // the list from moving on to the second row with the same press.
  l->setCurrentRow(0);
  e.handled = true;
}

void ListBox::onDblClick(MouseEvent&) {
  if (OnDblClick) OnDblClick(*this);
}

// ---- Edit -------------------------------------------------------------------

Edit::Edit(Component* owner) : Control(owner, new QLineEdit) {
  auto* e = As<QLineEdit>(*this);
  Focusable(e);
  setTabStop(true);
  // textChanged also fires for setText and insert, so OnChange reports changes by the program as
  // well as typing.
  QObject::connect(e, &QLineEdit::textChanged, e, Guarded([this](const QString&) {
                     if (OnChange) OnChange(*this);
                   }));
}

AnsiString Edit::text() const {
  return As<QLineEdit>(*this) ? QStringToAnsi(As<QLineEdit>(*this)->text()) : "";
}

void Edit::setText(const AnsiString& t) {
  if (auto* e = As<QLineEdit>(*this)) e->setText(AnsiToQString(t));
}

void Edit::setMaxLength(int n) {
  if (auto* e = As<QLineEdit>(*this)) e->setMaxLength(n > 0 ? n : 32767);
}

void Edit::setReadOnly(bool on) {
  if (auto* e = As<QLineEdit>(*this)) e->setReadOnly(on);
}

void Edit::selectAll() {
  if (auto* e = As<QLineEdit>(*this)) e->selectAll();
}

// Without a selection Qt reports -1 as its start, so the cursor position is returned instead.
int Edit::selStart() const {
  auto* e = As<QLineEdit>(*this);
  if (!e) return 0;
  return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

int Edit::selLength() const {
  auto* e = As<QLineEdit>(*this);
  return e && e->hasSelectedText() ? e->selectionLength() : 0;
}

// A length of zero or less selects nothing and only places the cursor.
void Edit::setSelection(int start, int length) {
  auto* e = As<QLineEdit>(*this);
  if (!e) return;
  if (length > 0)
    e->setSelection(start, length);
  else
    e->setCursorPosition(start);
}

void Edit::insert(const AnsiString& t) {
  if (auto* e = As<QLineEdit>(*this)) e->insert(AnsiToQString(t));
}

// ---- Memo -------------------------------------------------------------------

Memo::Memo(Component* owner) : Control(owner, new QPlainTextEdit) {
  auto* m = As<QPlainTextEdit>(*this);
  Focusable(m);
  setTabStop(true);
}

void Memo::setLines(const std::vector<AnsiString>& lines) {
  auto* m = As<QPlainTextEdit>(*this);
  if (!m) return;
  QStringList list;
  for (const AnsiString& l : lines) list << AnsiToQString(l);
  m->setPlainText(list.join('\n'));
}

// Empty parts are kept by the split, so an empty memo gives one empty line, not an empty vector.
std::vector<AnsiString> Memo::lines() const {
  std::vector<AnsiString> out;
  if (auto* m = As<QPlainTextEdit>(*this))
    for (const QString& l : m->toPlainText().split('\n')) out.push_back(QStringToAnsi(l));
  return out;
}

void Memo::addLine(const AnsiString& line) {
  if (auto* m = As<QPlainTextEdit>(*this)) m->appendPlainText(AnsiToQString(line));
}

void Memo::setReadOnly(bool on) {
  if (auto* m = As<QPlainTextEdit>(*this)) m->setReadOnly(on);
}

void Memo::setFont(const Font& f) {
  Control::setFont(f);
}

// ---- Panel, GroupBox ----------------------------------------------------------

Panel::Panel(Component* owner) : Control(owner, new QFrame) {
  auto* f = As<QFrame>(*this);
  f->setAutoFillBackground(true);
  auto* caption = new QLabel(f);
  // setText finds the label by this name, so the two must match.
  caption->setObjectName("caption");
  caption->setAlignment(Qt::AlignCenter);
  // Clicks on the caption reach the panel itself.
  caption->setAttribute(Qt::WA_TransparentForMouseEvents);
  setBevel(BevelStyle::Raised);
}

void Panel::setText(const AnsiString& t) {
  Control::setText(t);
  if (auto* caption = widget() ? widget()->findChild<QLabel*>("caption") : nullptr) {
    caption->setText(PlainCaption(t));
    caption->setGeometry(0, 0, width(), height());
    // Keeps the caption beneath the panel's child controls.
    caption->lower();
  }
}

void Panel::setBevel(BevelStyle outer) {
  auto* f = As<QFrame>(*this);
  if (!f) return;
  f->setFrameShape(outer == BevelStyle::None ? QFrame::NoFrame : QFrame::Panel);
  f->setFrameShadow(outer == BevelStyle::Lowered ? QFrame::Sunken : QFrame::Raised);
}

void Panel::setColor(Color c) {
  Control::setColor(c);
  if (QWidget* w = widget()) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, ToQColor(c));
    w->setPalette(p);
  }
}

GroupBox::GroupBox(Component* owner) : Control(owner, new QGroupBox) {}

void GroupBox::setText(const AnsiString& t) {
  Control::setText(t);
  if (auto* g = As<QGroupBox>(*this)) g->setTitle(AnsiToQString(t));
}

// ---- ImageControl -------------------------------------------------------------

ImageControl::ImageControl(Component* owner) : Control(owner, new QLabel) {
  setFocusable(false);
}

void ImageControl::setImage(const Image& image) {
  image_ = image;
  refresh();
}

void ImageControl::setStretch(bool on) {
  stretch_ = on;
  refresh();
}

// Both setters store their value and come here, so image and stretching can be set in either
// order. An empty image clears the label.
void ImageControl::refresh() {
  auto* l = As<QLabel>(*this);
  if (!l) return;
  l->setScaledContents(stretch_);
  l->setPixmap(image_.empty() ? QPixmap() : QPixmap::fromImage(QImageOf(image_)));
}

// ---- SpeedButton ----------------------------------------------------------------

SpeedButton::SpeedButton(Component* owner) : Control(owner, new QToolButton) {
  auto* b = As<QToolButton>(*this);
  b->setAutoRaise(true);
  // A click leaves the focus with the control that has it.
  b->setFocusPolicy(Qt::NoFocus);
  QObject::connect(b, &QToolButton::clicked, b, Guarded([this] { click(); }));
  setBounds(0, 0, 23, 22);
}

void SpeedButton::setGlyph(const Image& glyph) {
  glyph_ = glyph;
  auto* b = As<QToolButton>(*this);
  if (!b) return;
  if (glyph.empty()) {
    b->setIcon(QIcon());
    return;
  }
  b->setIcon(QIcon(QPixmap::fromImage(QImageOf(glyph))));
  // The style's default icon size would shrink a larger glyph.
  b->setIconSize(QSize(glyph.width(), glyph.height()));
}

void SpeedButton::click() {
  if (OnClick) OnClick(*this);
}

// ---- ScrollBarControl -------------------------------------------------------------

ScrollBarControl::ScrollBarControl(Component* owner, bool vertical)
    : Control(owner, new ScrollBarWidget(vertical ? Qt::Vertical : Qt::Horizontal)) {
  auto* bar = As<QScrollBar>(*this);
  // Qt emits this after moving the slider position but before changing the value, so pos is where
  // the action wants to go. It is put back after the handler, so the bar ends there even if the
  // handler moved it.
  QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, Guarded([this, bar](int action) {
                     if (action == QAbstractSlider::SliderNoAction) return;
                     ScrollCode code = ScrollCodeOfAction(action);
                     int pos = bar->sliderPosition();
                     if (OnScroll) OnScroll(code, pos);
                     bar->setSliderPosition(pos);
                   }));
  // Releasing the thumb reports the final position first and the end of scrolling second, both
  // with the same pos.
  QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, Guarded([this, bar] {
                     int pos = bar->sliderPosition();
                     if (OnScroll) OnScroll(ScrollCode::ThumbPosition, pos);
                     if (OnScroll) OnScroll(ScrollCode::EndScroll, pos);
                     bar->setSliderPosition(pos);
                   }));
}

// A maximum below the minimum is raised to it, so (5, 3) gives the range 5 to 5.
void ScrollBarControl::setRange(int min, int max) {
  if (auto* b = As<QScrollBar>(*this)) b->setRange(min, std::max(min, max));
}

// Qt clamps the value to the range, so setRange comes first: with 0 to 10, position 50 becomes 10.
// OnScroll does not run.
void ScrollBarControl::setPosition(int pos) {
  if (auto* b = As<QScrollBar>(*this)) {
    QSignalBlocker block(b);
    b->setValue(pos);
  }
}

int ScrollBarControl::position() const {
  return As<QScrollBar>(*this) ? As<QScrollBar>(*this)->value() : 0;
}

// At least 1, since a page step of zero would make paging move nothing.
void ScrollBarControl::setPageSize(int page) {
  if (auto* b = As<QScrollBar>(*this)) b->setPageStep(std::max(1, page));
}

}  // namespace plat
