#pragma once
// TFKelvo, the base of the conversion program's main window: it sizes and
// places the window, shows the product logo in its middle, adds "&Info" to
// the system menu, runs the derived window's start-up once, turns menu
// clicks into command numbers, and keeps the window from closing while a
// command runs. While it lives, suspend is blocked.

#include <memory>

#include "platform/control.h"
#include "platform/form.h"

namespace plat {
class MenuItem;
class PopupMenu;
class SleepInhibitor;
}  // namespace plat

namespace euroconv {

inline constexpr int kLogoWidth = 529;
inline constexpr int kLogoHeight = 345;

// The product logo, painted by the program itself (set-up once, then
// before-paint and paint for every paint).
class LogoImage : public plat::CustomControl {
 public:
  explicit LogoImage(plat::Component* owner);
  void paint(plat::Canvas& canvas, const plat::Rect& clip) override;
};
void LogoSetup();
void LogoBeforePaint();
void LogoPaint(plat::Canvas& canvas, int x, int y);

class TFKelvo : public plat::Form {
 public:
  explicit TFKelvo(plat::Component* owner);
  ~TFKelvo() override;

  LogoImage* Image1 = nullptr;  // the derived window's logo image, or none
  bool Busy = false;
  bool Activated = false;
  plat::PopupMenu* SystemMenu = nullptr;

  virtual void Setup() {}
  virtual void Kommando(int command) {}

  // The menu protocol: an item's command number is its help context; 0 is
  // an ordinary item. While a command runs further ones do nothing.
  void MenuClick(plat::MenuItem& item);
  // Gives every item of the window's menu the protocol.
  void ConnectMenu();

  void AnzeigeLogo(LogoImage& image);
  [[nodiscard]] bool onCloseQuery() override { return !Busy; }
  void onActivate() override;
  void onResize() override;
  // Sizes the window by the screen (also after the derived window set its own).
  void ApplyScreenSize();

 protected:
  // The help file the derived window's Setup names.
  std::string HelpFile;

 private:
  std::unique_ptr<plat::SleepInhibitor> inhibitor_;
};

}  // namespace euroconv
