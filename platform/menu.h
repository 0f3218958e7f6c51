#pragma once
// Menus: the menu bar of a form and popup menus. Items carry a caption
// ("&" marks the accelerator, "-" is a separator), a command number (the
// help context through which commands are dispatched) and OnClick.

#include <functional>
#include <memory>
#include <vector>

#include "platform/component.h"

class QMenu;
class QMenuBar;

namespace plat {

class Form;

class MenuItem : public Component {
 public:
  explicit MenuItem(Component* owner);
  ~MenuItem() override;

  const AnsiString& caption() const { return caption_; }
  void setCaption(AnsiString c);
  [[nodiscard]] bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  [[nodiscard]] bool visible() const { return visible_; }
  void setVisible(bool on);
  [[nodiscard]] bool checked() const { return checked_; }
  void setChecked(bool on);
  int command() const { return command_; }
  [[nodiscard]] bool isSeparator() const { return caption_ == "-"; }

  // Sub-items in order.
  MenuItem* add(AnsiString caption, int command = 0);
  const std::vector<MenuItem*>& items() const { return items_; }
  MenuItem* parentItem() const { return parentItem_; }
  MenuItem* findCommand(int command);

  // As if the user chose it.
  void click();
  std::function<void(MenuItem&)> OnClick;

  // Called on the root whenever an item changes (its state, or its sub-items
  // for the item that holds them): the menus rebuild their Qt side.
  std::function<void(MenuItem& changed)> changed;

 private:
  void notifyChanged();
  AnsiString caption_;
  bool enabled_ = true, visible_ = true, checked_ = false;
  int command_ = 0;
  std::vector<MenuItem*> items_;
  MenuItem* parentItem_ = nullptr;
};

class MainMenu : public Component {
 public:
  explicit MainMenu(Component* owner);
  ~MainMenu() override;
  MenuItem& items() { return *root_; }
  // Runs the item whose accelerator letter matches (Alt+letter on the bar).
  [[nodiscard]] bool activateAccelerator(char ch);
  // Opens the first menu of the bar, as the Alt key does.
  void activateMenuBar();
  // Shows the items on a form's menu bar (the form calls it); menus that do
  // not fit its width go on further rows below it.
  void attachTo(QMenuBar& bar);
  // The form's width or the bar's corner changed: the menus are spread over
  // the rows anew (`always`: also at the same width).
  void fitRows(bool always = false);
  // The rows of the bar, the first one first.
  std::vector<QMenuBar*> rows() const;
  // A character typed while one of the bar's menus is open (the menu's
  // item and the character): the item to execute instead of the menu's own
  // mnemonics, or nullptr. The menu closes and the item runs afterwards.
  std::function<MenuItem*(MenuItem& menu, char ch)> OnMenuChar;
  // Offers a typed character as if typed in `menu` and runs the item the
  // handler chose; true when it chose one (tests).
  [[nodiscard]] bool menuChar(MenuItem& menu, char ch);

 private:
  void itemChanged(MenuItem& changed);
  void rebuild();
  void measureTops();
  void spreadOverRows();
  MenuItem* root_;
  struct Bar;
  std::unique_ptr<Bar> bar_;
};

class PopupMenu : public Component {
 public:
  explicit PopupMenu(Component* owner);
  ~PopupMenu() override;
  MenuItem& items() { return *root_; }
  // Shows the menu at a screen position and runs the chosen item; returns it.
  MenuItem* popup(int screenX, int screenY);
  std::function<void(PopupMenu&)> OnPopup;

 private:
  MenuItem* root_;
};

}  // namespace plat
