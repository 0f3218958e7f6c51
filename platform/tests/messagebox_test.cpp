#include "platform/messagebox.h"

#include <gtest/gtest.h>

#include "platform/application_hooks.h"
#include "platform/testsupport/hooks.h"

namespace plat {
namespace {

TEST(MessageBox, HookAnswersAndRecordsWithoutAWindow) {
  testkit::MessageBoxRecorder boxes;
  boxes.answer(ModalResult::No);
  EXPECT_EQ(MessageBox::showOem(nullptr, "Datei l\x94schen?", " ", MessageType::None, MessageButtons::YesNo),
            ModalResult::No);
  EXPECT_EQ(MessageBox::show(nullptr,
                             "Gr\xF6\xDF"
                             "e",
                             "Hinweis", MessageType::Info, MessageButtons::Ok, 7),
            ModalResult::Ok);
  ASSERT_EQ(boxes.count(), 2u);
  EXPECT_EQ(boxes.requests()[0].text, "Datei löschen?");
  EXPECT_EQ(boxes.requests()[0].caption, " ");
  EXPECT_EQ(boxes.requests()[0].buttons, MessageButtons::YesNo);
  EXPECT_EQ(boxes.last().text, "Größe");
  EXPECT_EQ(boxes.last().type, MessageType::Info);
  EXPECT_EQ(boxes.last().helpContext, 7);
}

TEST(MessageBox, UnansweredQuestionsTakeTheFirstButton) {
  testkit::MessageBoxRecorder boxes;
  EXPECT_EQ(MessageBox::show(nullptr, "?", "", MessageType::Confirm, MessageButtons::YesNoCancel),
            ModalResult::Yes);
  EXPECT_EQ(MessageBox::show(nullptr, "!", "", MessageType::Error, MessageButtons::OkCancel),
            ModalResult::Ok);
}

TEST(MessageBox, RecordersNestAndRestoreThePreviousHook) {
  testkit::MessageBoxRecorder outer;
  {
    testkit::MessageBoxRecorder inner;
    MessageBox::show(nullptr, "a", "", MessageType::None, MessageButtons::Ok);
    EXPECT_EQ(inner.count(), 1u);
  }
  MessageBox::show(nullptr, "b", "", MessageType::None, MessageButtons::Ok);
  EXPECT_EQ(outer.count(), 1u);
  EXPECT_EQ(outer.last().text, "b");
}

TEST(ApplicationHooks, TerminateRunsTheHookBeforeEnding) {
  testkit::TerminateTrap trap;
  try {
    Terminate(3);
    FAIL() << "Terminate returned";
  } catch (const testkit::Terminated& t) {
    EXPECT_EQ(t.code, 3);
  }
}

TEST(ApplicationHooks, BeepQuitAndHelpReachTheirHooks) {
  testkit::BeepCounter beeps;
  Beep();
  Beep();
  EXPECT_EQ(beeps.count(), 2);

  int quits = 0;
  auto previousQuit = setQuitHook([&] { ++quits; });
  ClearQuitRequest();
  RequestQuit();
  EXPECT_TRUE(QuitRequested());
  EXPECT_EQ(quits, 1);
  ClearQuitRequest();
  setQuitHook(previousQuit);

  std::vector<std::pair<std::string, int>> help;
  auto previousHelp = setHelpHook([&](const std::string& f, int c) { help.emplace_back(f, c); });
  ShowHelpContents("Wqov.hlp");
  ShowHelpContext("Wqov.hlp", 128);
  setHelpHook(previousHelp);
  ASSERT_EQ(help.size(), 2u);
  EXPECT_EQ(help[0], std::make_pair(std::string("Wqov.hlp"), -1));
  EXPECT_EQ(help[1].second, 128);
}

TEST(ApplicationHooks, MissingHelpIsReportedInABox) {
  testkit::MessageBoxRecorder boxes;
  ShowHelpContext("/nirgends/Wqov.hlp", 5);
  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_EQ(boxes.last().caption, "Hilfe");
}

}  // namespace
}  // namespace plat
