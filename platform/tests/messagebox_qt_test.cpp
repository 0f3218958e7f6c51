#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/form.h"
#include "platform/io/messagebox.h"
#include "platform/qtbridge.h"
#include "platform/testsupport/road.h"
#include "platform/windowframe.h"

namespace plat {
namespace {

// Runs the handler on the message box once it is up; a box the handler does
// not close is rejected, so no test waits for a human.
void WithNextBox(std::function<void(QMessageBox&)> handler) {
  QTimer::singleShot(0, [handler] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      ADD_FAILURE() << "no message box";
      return;
    }
    handler(*box);
    if (box->isVisible()) {
      ADD_FAILURE() << "the box stayed open";
      box->reject();
    }
  });
}

// These tests want the real boxes: the harness's hook steps aside.
class MessageBoxOnQt : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = setMessageBoxHook(nullptr); }
  void TearDown() override { setMessageBoxHook(std::move(previous_)); }
  MessageBoxHook previous_;
};

// Without a hook the box is a real QMessageBox: German buttons, the icon of
// the type, the system's CR line breaks as new lines. A timer answers it.
TEST_F(MessageBoxOnQt, ShowsAGermanBoxAndReturnsTheButtonPressed) {
  QString caption, text;
  QStringList buttons;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  WithNextBox([&](QMessageBox& box) {
    caption = box.windowTitle();
    text = box.text();
    icon = box.icon();
    for (QAbstractButton* b : box.buttons()) {
      buttons << b->text();
      if (b->text() == "&Nein") b->click();
    }
  });
  const ModalResult r = MessageBox::showOem(nullptr, "Datei l\x94schen?\rSicher?", "Frage",
                                            MessageType::Confirm, MessageButtons::YesNo);
  EXPECT_EQ(r, ModalResult::No);
  EXPECT_EQ(caption, "Frage");
  EXPECT_EQ(text, QString::fromUtf8("Datei löschen?\nSicher?"));
  EXPECT_EQ(icon, QMessageBox::Question);
  EXPECT_EQ(buttons, (QStringList{"&Ja", "&Nein"}));
}

// A question of a few words under a long title: the box is wide enough for
// the title to stand whole in its title bar.
TEST_F(MessageBoxOnQt, AQuestionBoxIsWideEnoughForItsTitle) {
  const std::string title =
      "Angebot/Rechnung - Einstellungen \xC3\xBC"
      "bernehmen";
  int width = 0;
  WithNextBox([&](QMessageBox& box) {
    width = box.width();
    box.reject();
  });
  MessageBox::show(MessageBoxRequest{nullptr, title, "Sicher?", MessageType::Confirm, MessageButtons::YesNo,
                                     0, std::nullopt});
  EXPECT_GE(width, TitleBarWidth(title));
}

TEST_F(MessageBoxOnQt, EscapeOnAnOkBoxCountsAsOk) {
  WithNextBox([](QMessageBox& box) { box.reject(); });
  EXPECT_EQ(MessageBox::show(nullptr, "Fertig", "Hinweis", MessageType::Info, MessageButtons::Ok),
            ModalResult::Ok);
}

// A form that counts the keys it sees before its controls.
class CountingForm : public Form {
 public:
  CountingForm() : Form(nullptr) {
    setKeyPreview(true);
    edit = new Edit(this);
    edit->setBounds(8, 8, 100, 24);
  }
  bool onKeyPreview(KeyEvent&) override {
    ++keys;
    return false;
  }
  Edit* edit;
  int keys = 0;
};

// The keys of a box over a form answer the box; the form behind never
// sees them.
TEST_F(MessageBoxOnQt, KeysAnswerTheBoxNotTheFormBehind) {
  struct Case {
    const char* keys;
    std::function<void()> press;
    ModalResult expected;
  };
  const Case cases[] = {
      {"Return", [] { road::Key(VK_RETURN); }, ModalResult::Yes},
      {"Space", [] { road::Key(VK_SPACE); }, ModalResult::Yes},
      {"Escape", [] { road::Key(VK_ESCAPE); }, ModalResult::No},
      {"j", [] { road::Type("j"); }, ModalResult::Yes},
      {"n", [] { road::Type("n"); }, ModalResult::No},
      {"Alt+J", [] { road::Key('J', kAlt); }, ModalResult::Yes},
      {"Alt+N", [] { road::Key('N', kAlt); }, ModalResult::No},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    CountingForm form;
    form.show();
    road::ActivateWindowOf(form);
    form.edit->setFocus();
    ModalResult answer = ModalResult::None;
    road::Walk walk;
    walk.act("the question",
             [&] {
               answer = MessageBox::show(&form, "Artikel l\xF6schen (J/N) ?", "Frage", MessageType::Confirm,
                                         MessageButtons::YesNo);
             })
        .until("the box", [] { return road::ActiveTitle() == "Frage"; })
        .act(c.keys, c.press)
        .until("the form again", [&] { return road::ActiveTitle() != "Frage"; });
    EXPECT_TRUE(walk.run(2000));
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(form.keys, 0);
    form.hide();
  }
}

// A box opens centred over the window it belongs to, by the size it takes
// for its text, and with its frame on the screen where the window stands
// near the screen's edge.
TEST_F(MessageBoxOnQt, ABoxOpensCentredOverItsWindow) {
  ScreenInfo screen;
  screen.width = 1280;
  screen.height = 1024;
  screen.workArea = {0, 0, 1280, 1024};
  Application::instance().setScreenOverride(screen);
  constexpr WindowFrame kFrame{2, 20, 2, 2};
  SetAssumedWindowFrame(kFrame);
  const struct {
    const char* what;
    Rect window;
    std::string text;
  } cases[] = {
      {"a short question", {500, 300, 1100, 700}, "Sicher?"},
      {"a long notice", {300, 200, 700, 500}, std::string(90, 'x') + "\r" + std::string(60, 'y')},
      {"a window at the corner", {2, 20, 102, 60}, "Weiter mit der Umstellung?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Form form(nullptr);
    form.setBounds(c.window);
    form.show();
    road::ActivateWindowOf(form);
    Form elsewhere(nullptr);  // the active window is another one
    elsewhere.setBounds(Rect{900, 700, 1200, 900});
    elsewhere.show();
    road::ActivateWindowOf(elsewhere);
    Rect box;
    WithNextBox([&](QMessageBox& shown) {
      box = FromQRect(shown.geometry());
      shown.reject();
    });
    MessageBox::show(&form, c.text, "Frage", MessageType::Confirm, MessageButtons::YesNo);
    ASSERT_FALSE(box.empty());
    const Rect kept = KeepFrameInside({(c.window.left + c.window.right - box.width()) / 2,
                                       (c.window.top + c.window.bottom - box.height()) / 2,
                                       (c.window.left + c.window.right + box.width()) / 2,
                                       (c.window.top + c.window.bottom + box.height()) / 2},
                                      kFrame, screen.workArea);
    EXPECT_LE(std::abs(box.left - kept.left), 1) << box.left << " for a window at " << c.window.left;
    EXPECT_LE(std::abs(box.top - kept.top), 1) << box.top << " for a window at " << c.window.top;
    EXPECT_GE(box.top - kFrame.top, 0);
    EXPECT_GE(box.left - kFrame.left, 0);
  }
  SetAssumedWindowFrame({});
  Application::instance().setScreenOverride(ScreenInfo{});
}

// A box without an owner shown while none of the program's windows is
// active (a dialog has just closed, as after Datei/Lesen) opens over the
// main window, not somewhere on the screen.
TEST_F(MessageBoxOnQt, ABoxShownWhileNoWindowIsActiveOpensOverTheMainWindow) {
  ScreenInfo screen;
  screen.width = 1280;
  screen.height = 1024;
  screen.workArea = {0, 0, 1280, 1024};
  Application::instance().setScreenOverride(screen);
  Form main(nullptr);
  main.setBounds(Rect{40, 60, 540, 460});
  main.show();
  Form* previousMain = Application::instance().mainForm();
  Application::instance().setMainForm(&main);
  {
    Form dialog(nullptr);  // the dialog that was active, closed now
    dialog.setBounds(Rect{700, 600, 900, 700});
    dialog.show();
    road::ActivateWindowOf(dialog);
    dialog.hide();
  }
  QApplication::setActiveWindow(nullptr);
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  Rect box;
  WithNextBox([&](QMessageBox& shown) {
    box = FromQRect(shown.geometry());
    shown.accept();
  });
  MessageBox::show(nullptr, "Das Textprogramm konnte nicht gestartet werden.", "Hinweis", MessageType::Info,
                   MessageButtons::Ok);
  Application::instance().setMainForm(previousMain);
  Application::instance().setScreenOverride(ScreenInfo{});
  ASSERT_FALSE(box.empty());
  EXPECT_LE(std::abs((box.left + box.right) / 2 - 290), 2) << box.left << ".." << box.right;
  EXPECT_LE(std::abs((box.top + box.bottom) / 2 - 260), 2) << box.top << ".." << box.bottom;
}

}  // namespace
}  // namespace plat
