#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>

#include "platform/messagebox.h"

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

TEST_F(MessageBoxOnQt, EscapeOnAnOkBoxCountsAsOk) {
  WithNextBox([](QMessageBox& box) { box.reject(); });
  EXPECT_EQ(MessageBox::show(nullptr, "Fertig", "Hinweis", MessageType::Info, MessageButtons::Ok),
            ModalResult::Ok);
}

}  // namespace
}  // namespace plat
