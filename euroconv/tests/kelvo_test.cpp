// The logo window: its size by the screen, the logo in its middle, the menu
// protocol that refuses a second command and closing while one runs.
#include <gtest/gtest.h>

#include "euroconv/eurovakert.h"
#include "platform/application.h"
#include "platform/menu.h"
#include "platform/testsupport/harness.h"

namespace euroconv {
namespace {

// Drives TFKelvo through a subclass that counts Setup calls and plain clicks and keeps the
// commands it receives. Its constructor builds the logo and a two-item menu, and ConnectMenu then
// routes clicks to Kommando. There the inner callback lets a test look at the window while a
// command is still running. The screen is replaced by an override on the application singleton,
// which has to be set before a window is built, because the size is checked straight after
// construction.
class TestWindow : public TFKelvo {
 public:
  TestWindow() : TFKelvo(nullptr) {
    Image1 = new LogoImage(this);
    Image1->setParent(this);
    auto* menu = new plat::MainMenu(this);
    run = menu->items().add("&Run", 1);
    plain = menu->items().add("&Plain", 0);
    plain->OnClick = [this](plat::MenuItem&) { ++plainClicks; };
    setMenu(menu);
    ConnectMenu();
  }
  void Setup() override { ++setups; }
  void Kommando(int command) override {
    commands.push_back(command);
    // An empty std::function throws when called, so tests that set no inner need this check.
    if (inner) inner();
  }
  plat::MenuItem* run = nullptr;
  plat::MenuItem* plain = nullptr;
  int setups = 0, plainClicks = 0;
  std::vector<int> commands;
  std::function<void()> inner;
};

class KelvoTest : public ::testing::Test {
 protected:
  // The override sits on a singleton and would otherwise reach the tests that run afterwards.
  void TearDown() override { plat::Application::instance().setScreenOverride(std::nullopt); }
  void Screen(int ppi, int workHeight) {
    plat::ScreenInfo screen;
    screen.pixelsPerInch = ppi;
    screen.width = 1280;
    screen.height = 1024;
    screen.workArea = {0, 0, 1280, workHeight};
    plat::Application::instance().setScreenOverride(screen);
  }
};

TEST_F(KelvoTest, TheWindowTakesItsSizeFromTheScreensPixelsPerInchAndWorkArea) {
  struct Case {
    int ppi, workHeight, width, height;
  };
  // 640 x 480 belongs to 96 pixels per inch: at 120 it grows to 640 * 120 / 96 = 800 by 600. A
  // work area 570 high cuts only the height, the width stays 800.
  for (const Case c : {Case{96, 1000, 640, 480}, Case{120, 1000, 800, 600}, Case{120, 570, 800, 570}}) {
    Screen(c.ppi, c.workHeight);
    TestWindow window;
    EXPECT_EQ(window.left(), 0);
    EXPECT_EQ(window.top(), 0);
    EXPECT_EQ(window.width(), c.width) << c.ppi;
    EXPECT_EQ(window.height(), c.height) << c.ppi;
  }
  Screen(120, 1000);
  TFEurovakert main(nullptr);
  EXPECT_EQ(main.width(), 800);
  EXPECT_EQ(main.caption(), "Trelmoskar-Datenkonvertierung DM --> Euro");
  ASSERT_EQ(main.MainMenu1->items().items().size(), 3u);
  EXPECT_EQ(main.MainMenu1->items().items()[2]->caption(), "&Ende");
  EXPECT_EQ(main.MainMenu1->items().items()[2]->command(), kEndCommand);
}

TEST_F(KelvoTest, TheFirstActivationRunsSetupOnceAndCentresTheLogo) {
  Screen(96, 1000);
  TestWindow window;
  window.onActivate();
  window.onActivate();
  EXPECT_EQ(window.setups, 1);
  ASSERT_NE(window.SystemMenu, nullptr);
  EXPECT_NE(window.SystemMenu->items().findCommand(1111), nullptr);
  EXPECT_EQ(window.Image1->left(), (window.clientWidth() - kLogoWidth) / 2);
  EXPECT_EQ(window.Image1->top(), (window.clientHeight() - kLogoHeight) / 2);
  // A resize places the logo 5 pixels higher than the first activation did, so the two positions
  // are checked separately.
  window.onResize();
  EXPECT_EQ(window.Image1->top(), (window.clientHeight() - kLogoHeight) / 2 - 5);
}

TEST_F(KelvoTest, WhileACommandRunsFurtherCommandsAndClosingAreRefused) {
  TestWindow window;
  window.onActivate();
  bool closeRefused = false;
  window.inner = [&] {
    EXPECT_FALSE(window.Image1->visible());
    closeRefused = !window.onCloseQuery();
    // If this click got through, inner would run again from within itself and commands would hold
    // more than the single 1 expected below.
    window.run->click();  // a second click while busy: nothing
  };
  window.run->click();
  EXPECT_EQ(window.commands, std::vector<int>{1});
  EXPECT_TRUE(closeRefused);
  EXPECT_TRUE(window.onCloseQuery());
  EXPECT_TRUE(window.Image1->visible());
  window.plain->click();  // help context 0: only its own click
  EXPECT_EQ(window.plainClicks, 1);
  EXPECT_EQ(window.commands.size(), 1u);
  window.inner = [] { throw std::runtime_error("kaputt"); };
  plat::ModalScript script;
  script.onMessage({.textContains = "kaputt"}, plat::ModalResult::Ok);
  window.run->click();
  // A command that throws ends in a message box and must still clear Busy.
  EXPECT_FALSE(window.Busy);
}

}  // namespace
}  // namespace euroconv
