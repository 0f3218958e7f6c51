#pragma once
// The main window's menu as one table: each row a menu head, item or
// separator with its component name, caption, command number and the key
// shown beside it. The window builds its menu bar from the rows; the key
// itself reaches the character screen, never the menu.

#include <string>
#include <vector>

namespace documents {

struct MainMenuEntry {
  int level = 0;             // 0 on the bar, 1 in a menu, 2 in a sub-menu
  const char* name = "";     // component name
  const char* caption = "";  // UTF-8; "-" is a separator
  int number = 0;            // command number (the item's help context); 0 for heads
  const char* shortcut = "";
  bool hidden = false;  // hidden when the window is created
};

const std::vector<MainMenuEntry>& MainMenuTable();

// The names of the popup items and their commands (0: own handler).
struct PopupEntry {
  const char* name;
  const char* caption;
  int number;
};
const std::vector<PopupEntry>& FormPopupTable();
const std::vector<PopupEntry>& PositionPopupTable();

}  // namespace documents
