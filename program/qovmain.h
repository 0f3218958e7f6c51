#pragma once
// The main window of qov: the document's character screen with its scroll
// bar, the status line, the symbol bar, the menus built from the menu table,
// the form's own system menu and the closing sequence. Menu items, symbol-bar
// buttons and popup items become commands through the dispatcher; keys on
// the screen go to the document key handler.

#include <map>
#include <memory>
#include <string>

#include "output/crt.h"
#include "platform/controls.h"
#include "platform/form.h"
#include "platform/menu.h"
#include "platform/session.h"

namespace output {
class CrtView;
}

namespace documents {

inline const char kMainWindowCaption[] = "Angebot / Rechnung";
inline const char kApplicationTitle[] = "Angebote / Rechnungen";
inline constexpr int kMaskFieldsCommand = 1900;

class TFQov : public plat::Form {
 public:
  // `documentArgument`: the document named on the command line ("" none).
  TFQov(plat::Component* owner, std::string documentArgument = "");
  ~TFQov() override;

  output::TCrt Crt;
  output::CrtView* Crt1 = nullptr;
  plat::ScrollBarControl* ScrollBar1 = nullptr;
  plat::Panel* Panel1 = nullptr;  // status line
  plat::Panel* Panel2 = nullptr;  // hosts the symbol bar
  plat::MainMenu* MainMenu1 = nullptr;
  plat::PopupMenu* PopupMenu1 = nullptr;  // fonts of the marked range
  plat::PopupMenu* PopupMenu2 = nullptr;  // position popup
  plat::PopupMenu* SystemMenu = nullptr;

  bool FirstActivationDone = false;
  int MinWidth = 0, MinHeight = 0;

  // A menu item by its component name (nullptr when there is none).
  plat::MenuItem* Item(const std::string& name) const;

  void FormCreate();
  void FormActivate();
  void FormResize();
  [[nodiscard]] bool FormCloseQuery();
  void FormDestroy();
  // The right mouse button: the position popup on a position line, else
  // the font popup.
  void FormContextPopup(int screenX, int screenY);
  void ScrollBar1Scroll(plat::ScrollCode code, int& position);
  // The system menu's commands (1111, 1900).
  void SystemCommand(int id);
  // The menu character: "&" runs item 3, "y" item 1 of the open menu.
  plat::MenuItem* MenuCharItem(plat::MenuItem& menu, char ch);
  // The window may close without the end dialog (command 10 asked already).
  void CloseConfirmed();

  void onMessage(plat::Message& m) override;
  void onActivate() override;
  void onResize() override;
  [[nodiscard]] bool onCloseQuery() override;

 private:
  void BuildMenus();
  void ApplyFontToMarkedRange(const plat::Font& font);
  void LayoutControls();
  [[nodiscard]] bool MayEndProgramForSession();
  std::map<std::string, plat::MenuItem*> items_;
  std::string documentArgument_;
  std::unique_ptr<plat::SleepInhibitor> inhibitor_;
  bool closeConfirmed_ = false;
  bool sessionEndAgreed_ = false;  // the end dialog agreed to the desktop's logout
  bool resizing_ = false;
};

// The main window (nullptr while none exists).
TFQov* MainWindow();

}  // namespace documents
