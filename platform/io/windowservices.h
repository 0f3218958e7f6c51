#pragma once
// What the plain-POSIX core (files, the clock, message boxes by request,
// help, the beep) asks of the window system: a struct of replaceable
// functions that the window layer fills when the application starts
// (ApplicationHost). An empty entry means there is no window system: a
// message box goes to stderr, a beep stays silent, help finds no viewer,
// and waiting window messages and the quit request have nothing to reach.
// This keeps the record engine and its tests free of the GUI library.

#include <functional>
#include <string>

#include "platform/io/codepage.h"
#include "platform/io/modalresult.h"

namespace plat {

struct MessageBoxRequest;
class PopupMenu;

struct WindowServices {
  // Shows the box on the screen and returns the button pressed.
  std::function<ModalResult(const MessageBoxRequest&)> showMessageBox;
  std::function<void()> beep;
  // Handles every waiting window message, then returns.
  std::function<void()> processMessages;
  // Asks the message loop to end once it runs.
  std::function<void()> quit;
  // Opens a local file (a help page) in the desktop's viewer; false when none opened it.
  std::function<bool(const std::string& path)> openLocalFile;
  // Adds an item with a caption ("-" a separator) and a command to a popup menu.
  std::function<void(PopupMenu& menu, const AnsiString& caption, int command)> addMenuItem;
};

WindowServices& windowServices();

}  // namespace plat
