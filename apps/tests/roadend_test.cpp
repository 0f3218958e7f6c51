// What a user meets at the ends of the road: eurovak's conversion log shown on
// the screen it is printed to.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "euroconv/convstate.h"
#include "euroconv/eurovakert.h"
#include "euroconv/printhooks.h"
#include "foundation/network.h"
#include "foundation/startconfig.h"
#include "output/textbrow.h"
#include "platform/application.h"
#include "platform/menu.h"
#include "platform/testsupport/childprocess.h"
#include "platform/testsupport/ddepartner.h"
#include "platform/testsupport/harness.h"
#include "platform/testsupport/hooks.h"
#include "platform/testsupport/tempdir.h"

namespace {

class EurovakLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() + "demo/";
    foundation::ResetConfig();
    euroconv::ResetConversionState();
    euroconv::printHooks() = euroconv::PrintHooks{};
  }
  void TearDown() override {
    if (foundation::networkState().networkMode) foundation::StopNetwork();
    euroconv::ResetConversionState();
    euroconv::printHooks() = euroconv::PrintHooks{};
    plat::Application::instance().setMainForm(nullptr);
    foundation::ResetConfig();
    cwd_.reset();
  }

  plat::testkit::TempDir dir_;
  plat::testkit::TempDir home_;
  plat::testkit::ScopedEnvironment homeEnv_{"HOME", home_.path().c_str()};
  plat::testkit::ScopedEnvironment configEnv_{"XDG_CONFIG_HOME", nullptr};
  plat::testkit::TerminateTrap terminate_;
  std::string root_;
  std::unique_ptr<plat::testkit::ScopedCurrentDirectory> cwd_;
};

// The conversion of the DM demo with the log left on "Bildschirm", the
// destination the dialog offers: the log opens in the text browser.
TEST_F(EurovakLogTest, TheLogPrintedToTheScreenIsShownInTheTextBrowser) {
  ASSERT_EQ(plat::testkit::WaitChild(plat::testkit::SpawnChild("qovdemo-dm", {root_})), 0);
  cwd_ = std::make_unique<plat::testkit::ScopedCurrentDirectory>(root_);
  euroconv::ConnectPrintEngine();
  // The file list first, then the log: each a list job to the screen.
  std::vector<std::vector<std::string>> shown;
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  for (int job = 0; job < 2; ++job) {
    script.onForm("TDWAHLLIS", [](plat::Form& f) { plat::ui::clickTag(f, 1); });
    script.onForm("TTEXTBROW", [&](plat::Form& f) {
      const auto* viewer = dynamic_cast<output::TTEXTBROW&>(f).Viewer;
      auto& lines = shown.emplace_back();
      for (int32_t line = 0; line < viewer->LineCount(); ++line) lines.emplace_back(viewer->LineText(line));
      plat::ui::key(plat::VK_ESCAPE);
      if (f.visible()) f.close(plat::ModalResult::Cancel);
    });
  }
  euroconv::TFEurovakert window(nullptr);
  plat::Application::instance().setMainForm(&window);
  window.onActivate();
  window.MainMenu1->items().findCommand(euroconv::kConvertCommand)->click();
  plat::Application::instance().setMainForm(nullptr);
  EXPECT_EQ(script.pending(), 0u) << "the file list and the log were shown";
  ASSERT_EQ(shown.size(), 2u);
  const auto& log = shown[1];
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "Umstellungsprotokoll DM --> EURO");
  EXPECT_NE(std::find(log.begin(), log.end(), "TRELMOSKAR wurde auf EURO umgestellt!"), log.end());
}

}  // namespace
