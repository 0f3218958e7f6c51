#pragma once
// The page that describes the installation (directories, program date,
// print and network modes, station, database format, system version, base
// currency, computer, user and client names, today), printed through the
// print engine's list printing from the system menu's "&Info".

#include <functional>
#include <string>
#include <vector>

#include "foundation/shortstr.h"

namespace plat {
class PopupMenu;
}

namespace foundation {

inline constexpr int kInfoCommand = 1111;
inline constexpr int kSystemMenuSeparator = 999;

// The print engine's list printing; until it is installed the page is not
// printed and the user is told so.
struct ListPrintHooks {
  std::function<bool()> beginListPrint;  // the user picks the destination; false: not started
  std::function<void(bool)> widePrint;
  std::function<void(const ShortStr&)> printLine;
  std::function<void()> endPrintJob;
};
ListPrintHooks& listPrint();

// One line of the page; `wide` lines are printed in wide print.
struct InfoLine {
  ShortStr text;
  bool wide = false;
};
std::vector<InfoLine> SystemInfoLines();
// "Programmdatum : dd.mm.yyyy       Uhrzeit : hh:nn:ss" of the running
// program's file; empty when it has no date.
ShortStr ProgramDateTimeText();
// Appends a separator (999) and "&Info" (1111) to the program's system menu.
void AddInfoToSystemMenu(plat::PopupMenu& systemMenu);
// Prints the page (nothing when the job is not started).
void BuildSystemInfoText();

}  // namespace foundation
