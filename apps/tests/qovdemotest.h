#pragma once
// The fixture of the tests that run qov as a user meets it: the demo
// installation written once per suite by qovdemo in a process of its own,
// each test on a fresh copy of it with a home directory of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "apps/tests/qovsession.h"
#include "apps/tests/scratchhome.h"
#include "output/crtview.h"
#include "platform/application.h"
#include "platform/io/application_hooks.h"
#include "platform/filedialog.h"
#include "platform/io/messagebox.h"
#include "platform/testsupport/ddepartner.h"
#include "platform/testsupport/harness.h"
#include "platform/io/testsupport/hooks.h"
#include "platform/testsupport/road.h"
#include "platform/io/testsupport/tempdir.h"
#include "program/qovcommands.h"
#include "program/qovmain.h"

namespace apps::testing {

class QovDemoTest : public ::testing::Test, protected ScratchHome {
 protected:
  static void SetUpTestSuite() {
    demo_ = std::make_unique<plat::testkit::TempDir>();
    demoBuilt_ = WriteDemoInstallation(demo_->path() + "demo/");
  }
  static void TearDownTestSuite() { demo_.reset(); }

  // The copy of the demo as the current directory, qov's start-up done.
  void SetUp() override {
    ASSERT_TRUE(demoBuilt_);
    std::filesystem::copy(demo_->path() + "demo/", root_, std::filesystem::copy_options::recursive);
    cwd_ = std::make_unique<plat::testkit::ScopedCurrentDirectory>(root_);
    documents::PrepareQovStart();
  }
  void TearDown() override {
    window_.reset();
    EndQovSession();
    cwd_.reset();
  }

  // qov's main window on the document (none when empty), the document
  // screen focused.
  documents::TFQov& Start(const std::string& document = "") {
    window_ = std::make_unique<documents::TFQov>(nullptr, document);
    window_->show();
    plat::ui::pump();
    if (!window_->FirstActivationDone) window_->FormActivate();
    window_->Crt1->setFocus();
    return *window_;
  }

  static inline std::unique_ptr<plat::testkit::TempDir> demo_;
  static inline bool demoBuilt_ = false;
  std::unique_ptr<documents::TFQov> window_;
};

// The same under a user's hands alone: no hook answers a dialog, message
// boxes, file choosers, menus and forms open as windows and are answered
// by keys and clicks (platform/testsupport/road.h).
class QovRoadTest : public QovDemoTest {
 protected:
  void SetUp() override {
    QovDemoTest::SetUp();
    if (HasFatalFailure()) return;
    plat::setModalHook(nullptr);
    plat::setMessageBoxHook(nullptr);
    plat::setPopupHook(nullptr);
    plat::setFileDialogHook(nullptr);
  }

  // qov on the document, its window brought up as the window manager does.
  documents::TFQov& Start(const std::string& document) {
    window_ = std::make_unique<documents::TFQov>(nullptr, document);
    plat::Application::instance().setMainForm(window_.get());
    window_->show();
    plat::road::ActivateWindowOf(*window_);
    plat::ProcessMessages();
    return *window_;
  }
  bool MainWindowActive() const { return plat::road::ActiveFormClass() == window_->className(); }

  // Datei > Drucken > Rechnung: the form clicked in the print dialog, the
  // output chosen by its key (D the printer, V the preview) and confirmed.
  static void PrintInvoiceOn(plat::road::Walk& walk, const std::string& form, uint16_t outputKey) {
    namespace road = plat::road;
    walk.act("Alt+D, D, R: print the invoice",
             [] {
               road::Key('D', plat::kAlt);
               road::Key('D');
               road::Key('R');
             })
        .until("the print dialog", [] { return road::ActiveTitle() == "Ausgabe auf ..."; })
        .act("the form \"" + form + "\" clicked", [form] { EXPECT_TRUE(road::ClickListEntry(form)); })
        .act("the output by its key, Return", [outputKey] {
          road::Key(outputKey, plat::kAlt);
          road::Key(plat::VK_RETURN);
        });
  }
};

}  // namespace apps::testing
