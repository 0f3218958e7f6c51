/*
 * Runs the main window's life: sizing, one-time start-up on first activation, the centred logo and
 * the path from a menu click to Kommando. A shared pointer to the window activated last links the
 * parts: onActivate sets it, MenuClick sends commands through it, the destructor clears it.
 * Activated holds back the layout in onResize until start-up has begun, and Busy admits one
 * command at a time.
 */
#include "euroconv/kelvo.h"

#include <exception>

#include "foundation/helpers.h"
#include "foundation/sysinfo.h"
#include "platform/application.h"
#include "platform/canvas.h"
#include "platform/graphics.h"
#include "platform/menu.h"
#include "platform/io/messagebox.h"
#include "platform/session.h"
#include "platform/windowframe.h"

namespace euroconv {

namespace {

struct LogoState {
  bool setUp = false;
  int paints = 0;
};
LogoState& logoState() {
  static LogoState state;
  return state;
}

// The logo window that was activated last: menu clicks go to it.
TFKelvo*& currentLogoWindow() {
  static TFKelvo* window = nullptr;
  return window;
}

}  // namespace

void LogoSetup() {
  logoState().setUp = true;
}

void LogoBeforePaint() {
  ++logoState().paints;
}

void LogoPaint(plat::Canvas& canvas, int x, int y) {
  // The product's mark: a framed field with the name and the task.
  canvas.brush().color = plat::clWhite;
  canvas.fillRect({x, y, x + kLogoWidth, y + kLogoHeight});
  canvas.pen().color = plat::clNavy;
  canvas.frameRect({x + 8, y + 8, x + kLogoWidth - 8, y + kLogoHeight - 8});
  canvas.brush().color = plat::clNavy;
  canvas.fillRect({x + 8, y + 8, x + kLogoWidth - 8, y + 120});
  canvas.setTransparentText(true);
  canvas.font().setColor(plat::clWhite);
  canvas.font().setSize(28);
  canvas.textOut(x + 40, y + 40, "Trelmoskar");
  canvas.font().setColor(plat::clNavy);
  canvas.font().setSize(16);
  canvas.textOut(x + 40, y + 170, "Datenkonvertierung DM --> Euro");
}

LogoImage::LogoImage(plat::Component* owner) : CustomControl(owner) {
  setName("Image1");
  setBounds(0, 0, kLogoWidth, kLogoHeight);
  if (!logoState().setUp) LogoSetup();
}

void LogoImage::paint(plat::Canvas& canvas, const plat::Rect&) {
  LogoBeforePaint();
  LogoPaint(canvas, 0, 0);
}

TFKelvo::TFKelvo(plat::Component* owner) : Form(owner) {
  ApplyScreenSize();
}

TFKelvo::~TFKelvo() {
  // Another window may have been activated since, and its entry must survive; clearing our own
  // keeps MenuClick from following a dangling pointer.
  if (currentLogoWindow() == this) currentLogoWindow() = nullptr;
}

void TFKelvo::ApplyScreenSize() {
  const plat::ScreenInfo screen = plat::Application::instance().screen();
  int width = 800, height = 600;
  // Exactly 96 pixels per inch gives 640 x 480, any other density 800 x 600. Only the height is
  // then cut to the free area: 440 free at 96 gives 640 x 440.
  if (screen.pixelsPerInch == 96) {
    width = 640;
    height = 480;
  }
  // The whole window, frame and title bar included, on the screen.
  const plat::Rect area = plat::AvailableClientArea();
  if (area.height() > 0 && area.height() < height) height = area.height();
  setBounds(area.left, area.top, width, height);
}

void TFKelvo::onActivate() {
  if (!Activated) {
    currentLogoWindow() = this;
    SystemMenu = new plat::PopupMenu(this);
    foundation::AddInfoToSystemMenu(*SystemMenu);
    for (plat::MenuItem* item : SystemMenu->items().items())
      item->OnClick = [](plat::MenuItem& i) {
        if (i.command() == foundation::kInfoCommand) foundation::BuildSystemInfoText();
      };
    setSystemMenu(SystemMenu);
    inhibitor_ = std::make_unique<plat::SleepInhibitor>(
        "eurovak", "F\xFCr Standby / Ruhezustand bitte dieses Programm beenden!");
    Activated = true;  // before Setup, which may show boxes that activate again
    Setup();
    // Has to follow Setup, which is where the derived window names HelpFile.
    foundation::helperState().helpFile = HelpFile;
    if (Image1) AnzeigeLogo(*Image1);
  }
  currentLogoWindow() = this;
}

void TFKelvo::AnzeigeLogo(LogoImage& image) {
  image.setBounds((clientWidth() - kLogoWidth) / 2, (clientHeight() - kLogoHeight) / 2, kLogoWidth,
                  kLogoHeight);
  image.invalidate();
}

void TFKelvo::onResize() {
  // Sits 5 pixels higher than AnzeigeLogo puts it: a 640 x 480 client area gives (55, 62) here and
  // (55, 67) there.
  if (Activated && Image1)
    Image1->setBounds((clientWidth() - Image1->width()) / 2, (clientHeight() - Image1->height()) / 2 - 5,
                      Image1->width(), Image1->height());
}

void TFKelvo::MenuClick(plat::MenuItem& item) {
  if (item.command() == 0) return;
  // Fixed before the command runs: a command that activates another window changes
  // currentLogoWindow(), yet Busy and the logo must be reset on the window where they were set.
  TFKelvo* window = currentLogoWindow() ? currentLogoWindow() : this;
  if (window->Busy) return;
  if (window->Image1) window->Image1->setVisible(false);
  window->Busy = true;
  try {
    window->Kommando(item.command());
  } catch (const std::exception& e) {
    // Busy is still set while the box is up, so clicks and closing stay blocked; control then
    // reaches the reset below.
    plat::MessageBox::show(window, e.what(), "", plat::MessageType::Error, plat::MessageButtons::Ok);
  } catch (...) {
    // Whatever is not a std::exception goes on to the caller, so the reset is done here too,
    // before the rethrow.
    window->Busy = false;
    if (window->Image1) window->Image1->setVisible(true);
    throw;
  }
  window->Busy = false;
  if (window->Image1) window->Image1->setVisible(true);
}

void TFKelvo::ConnectMenu() {
  if (!menu()) return;
  std::function<void(plat::MenuItem&)> connect = [&](plat::MenuItem& parent) {
    for (plat::MenuItem* item : parent.items()) {
      // Items with command 0 keep the handler they have, but their children are still visited.
      if (item->command() != 0) item->OnClick = [this](plat::MenuItem& i) { MenuClick(i); };
      connect(*item);
    }
  };
  connect(menu()->items());
}

}  // namespace euroconv
