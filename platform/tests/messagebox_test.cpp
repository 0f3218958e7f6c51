/*
 * Drives message boxes and the application's terminate, beep, quit and help calls with no real
 * window, checking what reaches the hooks. A ModalScript stands in for the user while it lives: it
 * takes queued answers, falls back to a default, and records each request as UTF-8 text. Hooks set
 * by hand are put back within the same test, since they outlive it otherwise.
 */
#include "platform/io/messagebox.h"

#include <gtest/gtest.h>

#include "platform/io/application_hooks.h"
#include "platform/testsupport/harness.h"
#include "platform/io/testsupport/hooks.h"

namespace plat {
namespace {

TEST(MessageBox, HookAnswersAndRecordsWithoutAWindow) {
  plat::ModalScript boxes{plat::ModalScript::OtherMessages::Answer};
  boxes.answerNext(ModalResult::No);
  // The OEM entry point reads byte 0x94 as ö, while show() below takes F6 and DF as ö and ß.
  EXPECT_EQ(MessageBox::showOem(nullptr, "Datei l\x94schen?", " ", MessageType::None, MessageButtons::YesNo),
            ModalResult::No);
  // Nothing is queued for this second box, so its Ok comes from the fallback. The literal is split
  // because a following "e" would be read as part of the hex escape.
  EXPECT_EQ(MessageBox::show(nullptr,
                             "Gr\xF6\xDF"
                             "e",
                             "Hinweis", MessageType::Info, MessageButtons::Ok, 7),
            ModalResult::Ok);
  ASSERT_EQ(boxes.messages().size(), 2u);
  EXPECT_EQ(boxes.messages()[0].text, "Datei löschen?");
  EXPECT_EQ(boxes.messages()[0].caption, " ");
  EXPECT_EQ(boxes.messages()[0].buttons, MessageButtons::YesNo);
  EXPECT_EQ(boxes.lastMessage().text, "Größe");
  EXPECT_EQ(boxes.lastMessage().type, MessageType::Info);
  EXPECT_EQ(boxes.lastMessage().helpContext, 7);
}

TEST(MessageBox, UnansweredQuestionsTakeTheFirstButton) {
  plat::ModalScript boxes{plat::ModalScript::OtherMessages::Answer};
  EXPECT_EQ(MessageBox::show(nullptr, "?", "", MessageType::Confirm, MessageButtons::YesNoCancel),
            ModalResult::Yes);
  EXPECT_EQ(MessageBox::show(nullptr, "!", "", MessageType::Error, MessageButtons::OkCancel),
            ModalResult::Ok);
}

TEST(MessageBox, RecordersNestAndRestoreThePreviousHook) {
  plat::ModalScript outer{plat::ModalScript::OtherMessages::Answer};
  {
    plat::ModalScript inner{plat::ModalScript::OtherMessages::Answer};
    MessageBox::show(nullptr, "a", "", MessageType::None, MessageButtons::Ok);
    EXPECT_EQ(inner.messages().size(), 1u);
  }
  // The inner script is gone by now, so "b" reaches the outer one, which never saw "a".
  MessageBox::show(nullptr, "b", "", MessageType::None, MessageButtons::Ok);
  EXPECT_EQ(outer.messages().size(), 1u);
  EXPECT_EQ(outer.lastMessage().text, "b");
}

TEST(ApplicationHooks, TerminateRunsTheHookBeforeEnding) {
  testkit::TerminateTrap trap;
  try {
    Terminate(3);
    // Reached only if the trap fails to throw.
    FAIL() << "Terminate returned";
  } catch (const testkit::Terminated& t) {
    EXPECT_EQ(t.code, 3);
  }
}

TEST(ApplicationHooks, BeepQuitAndHelpReachTheirHooks) {
  // The counter is shared by the whole test program, so only the difference counts.
  const int beeps = TestEnvironment::beeps();
  Beep();
  Beep();
  EXPECT_EQ(TestEnvironment::beeps(), beeps + 2);

  int quits = 0;
  auto previousQuit = setQuitHook([&] { ++quits; });
  ClearQuitRequest();
  RequestQuit();
  EXPECT_TRUE(QuitRequested());
  EXPECT_EQ(quits, 1);
  // The request is a global flag that would otherwise still be set for later tests.
  ClearQuitRequest();
  setQuitHook(previousQuit);

  std::vector<std::pair<std::string, int>> help;
  auto previousHelp = setHelpHook([&](const std::string& f, int c) { help.emplace_back(f, c); });
  ShowHelpContents("Wqov.hlp");
  ShowHelpContext("Wqov.hlp", 128);
  // Restored before the assertions, because a failing ASSERT returns early and the lambda refers
  // to the local vector.
  setHelpHook(previousHelp);
  ASSERT_EQ(help.size(), 2u);
  // The contents page arrives as context -1.
  EXPECT_EQ(help[0], std::make_pair(std::string("Wqov.hlp"), -1));
  EXPECT_EQ(help[1].second, 128);
}

TEST(ApplicationHooks, MissingHelpIsReportedInABox) {
  plat::ModalScript boxes{plat::ModalScript::OtherMessages::Answer};
  ShowHelpContext("/nirgends/Wqov.hlp", 5);
  ASSERT_EQ(boxes.messages().size(), 1u);
  EXPECT_EQ(boxes.lastMessage().caption, "Hilfe");
}

}  // namespace
}  // namespace plat
