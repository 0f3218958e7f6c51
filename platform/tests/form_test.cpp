// The window layer's behaviour as forms see it: focus enter and exit
// order, tab order, Enter and Escape, posted messages, modal runs driven by
// script, the watchdog, timers on the manual clock.
#include "platform/form.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QInputMethodEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/io/application_hooks.h"
#include "platform/controls.h"
#include "platform/io/messagebox.h"
#include "platform/io/system.h"
#include "platform/testsupport/harness.h"
#include "platform/timer.h"

namespace plat {
namespace {

using Log = std::vector<std::string>;

// A control that logs its focus notifications, keys and messages.
class Probe : public CustomControl {
 public:
  // Holds the log by reference, so the log must outlive the control; the tests declare it before
  // the form.
  Probe(Component* owner, std::string id, Log& log) : CustomControl(owner), id_(std::move(id)), log_(log) {
    setTabStop(true);
  }
  void onEnter(Control* from) override { log_.push_back(id_ + ".enter(" + nameOf(from) + ")"); }
  void onExit(Control* to) override { log_.push_back(id_ + ".exit(" + nameOf(to) + ")"); }
  // Keys are logged as decimal virtual key codes: Tab is 9, Alt 18 and F2 113.
  void onKeyDown(KeyEvent& e) override { log_.push_back(id_ + ".key(" + std::to_string(e.vk) + ")"); }
  void onChar(CharEvent& e) override { log_.push_back(id_ + ".char(" + std::to_string(int(e.ch)) + ")"); }
  void onMessage(Message& m) override { log_.push_back(id_ + ".msg(" + std::to_string(m.w) + ")"); }
  // Logs before it takes the focus, so ".down" stands ahead of the exit and enter it causes.
  void onMouseDown(MouseEvent&) override {
    log_.push_back(id_ + ".down");
    setFocus();
  }
  DialogCodes dialogCodes() const override { return codes; }
  DialogCodes codes = 0;

 private:
  // "none" stands for no control at all and "?" for one without a name.
  static std::string nameOf(Control* c) { return c ? (c->name().empty() ? "?" : c->name()) : "none"; }
  std::string id_;
  Log& log_;
};

// A form of three probes and an OK and a Cancel button.
struct TestForm : Form {
  explicit TestForm(Log& log) : Form(nullptr) {
    setClassName("TTestForm");
    setClientSize(300, 200);
    // For i = 2 this gives id f102, name Feld102, tag 102 and top 70. A log entry starts with the
    // probe's own id and has the other control's name in brackets, as in "f102.exit(Feld100)".
    for (int i = 0; i < 3; ++i) {
      auto* p = new Probe(this, std::string("f").append(std::to_string(100 + i)), log);
      p->setName("Feld" + std::to_string(100 + i));
      p->setTag(100 + i);
      p->setBounds(10, 10 + 30 * i, 100, 24);
      probes.push_back(p);
    }
    ok = new Button(this);
    ok->setName("ok");
    ok->setTag(1);
    ok->setText("&Ok");
    ok->setBounds(10, 150, 75, 25);
    ok->setModalResult(ModalResult::Ok);
    // Enter goes to this button when no other button has the focus, Escape to the one with
    // setCancel. Their modal results then end a modal run.
    ok->setDefault(true);
    cancel = new Button(this);
    cancel->setName("cancel");
    cancel->setTag(2);
    cancel->setText("&Abbruch");
    cancel->setBounds(100, 150, 75, 25);
    cancel->setCancel(true);
    cancel->setModalResult(ModalResult::Cancel);
  }
  std::vector<Probe*> probes;
  Button* ok;
  Button* cancel;
};

TEST(FormTest, FocusExitsBeforeEnterAndTabFollowsTabOrder) {
  Log log;
  TestForm form(log);
  form.probes[2]->setTabOrder(0);  // order now: f102, f100, f101, ok, cancel
  form.show();
  ui::pump();
  EXPECT_EQ(form.activeControl(), form.probes[2]);
  // Drops what showing the form logged, so the comparison begins with the first Tab.
  log.clear();

  ui::key(VK_TAB);
  EXPECT_EQ(log, (Log{"f102.exit(Feld100)", "f100.enter(Feld102)"}));
  ui::key(VK_TAB);
  // The Tab before went on to f101, and Shift+Tab comes back to f100.
  ui::key(VK_TAB, kShift);
  EXPECT_EQ(form.activeControl(), form.probes[0]);

  // Controls that are not tab stops, hidden or disabled are passed over.
  form.probes[1]->setTabStop(false);
  // From f100 the next in order is f101, no longer a tab stop, so the focus lands on ok.
  ui::key(VK_TAB);
  EXPECT_EQ(form.activeControl(), form.ok);
  ui::key(VK_TAB);
  ui::key(VK_TAB);  // wraps round to the first
  EXPECT_EQ(form.activeControl(), form.probes[2]);
  form.probes[0]->setEnabled(false);
  // From f102 both following probes are passed over now: f100 is disabled and f101 no tab stop.
  ui::key(VK_TAB);
  EXPECT_EQ(form.activeControl(), form.ok);
  form.hide();
}

TEST(FormTest, ControlsThatWantTabGetIt) {
  Log log;
  TestForm form(log);
  // The control asks for Tab and for characters, so it sees the key and then the character 9, and
  // the focus stays where it is.
  form.probes[0]->codes = kWantTab | kWantChars;
  form.show();
  ui::pump();
  log.clear();
  ui::key(VK_TAB);
  EXPECT_EQ(form.activeControl(), form.probes[0]);
  EXPECT_EQ(log, (Log{"f100.key(9)", "f100.char(9)"}));
  form.hide();
}

TEST(FormTest, EnterPressesDefaultOrFocusedButtonAndEscapeTheCancelButton) {
  struct Case {
    const char* what;
    uint16_t vk;
    // 100 is the first probe and 2 the cancel button. The second case shows that a focused button
    // goes before the default one: Enter gives Cancel although ok is the default.
    int focusTag;
    ModalResult expected;
  };
  const Case cases[] = {
      {"Enter in a field presses the default button", VK_RETURN, 100, ModalResult::Ok},
      {"Enter on a button presses that button", VK_RETURN, 2, ModalResult::Cancel},
      {"Escape presses the cancel button", VK_ESCAPE, 100, ModalResult::Cancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Log log;
    TestForm form(log);
    ModalScript script;
    // The step is found by the form's class name and runs inside showModal, so it has to be
    // registered before that call blocks.
    script.onForm("TTestForm", [&](Form& f) {
      ui::focusTag(f, c.focusTag);
      ui::key(c.vk);
    });
    EXPECT_EQ(form.showModal(), c.expected);
  }
}

TEST(FormTest, ClickingAButtonLeavesTheFieldFirst) {
  Log log;
  TestForm form(log);
  form.ok->OnClick = [&](Control&) { log.push_back("ok.click"); };
  ModalScript script;
  script.onForm("TTestForm", [&](Form& f) {
    ui::focusTag(f, 101);
    log.clear();
    ui::clickTag(f, 1);
  });
  EXPECT_EQ(form.showModal(), ModalResult::Ok);
  // The field's exit comes before the click handler, so a handler can rely on the field having
  // been left. Buttons log nothing on entering, hence only two entries.
  EXPECT_EQ(log, (Log{"f101.exit(ok)", "ok.click"}));
}

TEST(FormTest, CancelModeStopsAPressedButton) {
  Log log;
  TestForm form(log);
  int clicks = 0;
  form.ok->OnClick = [&](Control&) { ++clicks; };
  // Without a modal result the button only counts clicks and has no part in closing the form.
  form.ok->setModalResult(ModalResult::None);
  form.show();
  ui::pump();
  ui::mouseDown(*form.ok, Point{10, 10});
  EXPECT_TRUE(form.ok->focused());
  // A field that retakes the focus cancels the press, so the release clicks nothing.
  form.probes[0]->setFocus();
  form.ok->cancelMode();
  ui::mouseUp(*form.ok, Point{10, 10});
  EXPECT_EQ(clicks, 0);
  // Only the one press was cancelled; the next full click counts again.
  ui::click(*form.ok);
  EXPECT_EQ(clicks, 1);
  form.hide();
}

TEST(FormTest, PostedMessagesArriveInOrderAfterTheCurrentHandler) {
  Log log;
  TestForm form(log);
  Application& app = Application::instance();
  for (int i = 1; i <= 3; ++i) {
    Message m;
    m.w = i;
    // m is gone at the end of each round, long before the pump, so the queue has to hold a message
    // of its own.
    app.postMessage(*form.probes[i - 1], m);
  }
  // Comes first in the log, which shows that posting does not call the handler.
  log.push_back("posted");
  // A message whose target is gone by then is dropped.
  auto* gone = new Probe(&form, "gone", log);
  app.postMessage(*gone, Message{});
  delete gone;
  ui::pump();
  EXPECT_EQ(log, (Log{"posted", "f100.msg(1)", "f101.msg(2)", "f102.msg(3)"}));

  // A message posted while messages are handled is handled in the same pump.
  log.clear();
  struct Chain : Component {
    using Component::Component;
    void onMessage(Message& m) override {
      log->push_back("chain " + std::to_string(m.w));
      // 1 posts 2, 2 posts 3, and 3 posts nothing. Without this limit the pump would never run
      // dry.
      if (m.w < 3) {
        Message next;
        next.w = m.w + 1;
        Application::instance().postMessage(*this, next);
      }
    }
    Log* log;
  } chain(nullptr);
  chain.log = &log;
  Message first;
  first.w = 1;
  app.postMessage(chain, first);
  ui::pump();
  EXPECT_EQ(log, (Log{"chain 1", "chain 2", "chain 3"}));
}

TEST(FormTest, PostedNextDlgCtlMovesTheFocusAndAHiddenTargetStillLeavesTheField) {
  Log log;
  TestForm form(log);
  form.show();
  ui::pump();
  form.probes[0]->setFocus();
  ui::pump();
  log.clear();
  form.postNextDlgCtl(form.probes[2]);
  // The call only posts; the focus has not moved until the pump.
  EXPECT_TRUE(log.empty());
  ui::pump();
  EXPECT_EQ(form.activeControl(), form.probes[2]);
  EXPECT_EQ(log, (Log{"f100.exit(Feld102)", "f102.enter(Feld100)"}));

  log.clear();
  form.probes[1]->hide();
  form.postNextDlgCtl(form.probes[1]);
  ui::pump();
  // The hidden probe becomes the active control without having the focus. The field before it gets
  // its exit, but no enter follows, so the log holds a single entry.
  EXPECT_EQ(form.activeControl(), form.probes[1]);
  EXPECT_FALSE(form.probes[2]->focused());
  ASSERT_EQ(log.size(), 1u);
  // Compares only the nine characters of "f102.exit"; the name in brackets is left open.
  EXPECT_EQ(log[0].substr(0, 9), "f102.exit");
  form.hide();
}

TEST(FormTest, MouseDownOnACustomControlFocusesItThroughItsHandler) {
  Log log;
  TestForm form(log);
  form.show();
  ui::pump();
  form.probes[0]->setFocus();
  ui::pump();
  log.clear();
  ui::click(*form.probes[2], Point{5, 5});
  EXPECT_EQ(log, (Log{"f102.down", "f100.exit(Feld102)", "f102.enter(Feld100)"}));
  form.hide();
}

TEST(FormTest, KeyPreviewSeesKeysFirstAndCanSwallowThem) {
  Log log;
  struct PreviewForm : TestForm {
    using TestForm::TestForm;
    // Setting the key code to 0 swallows a key even though the function returns false. F10 is
    // therefore seen here but not by the probe, while F2 passes on as 113.
    bool onKeyPreview(KeyEvent& e) override {
      seen.push_back(e.vk);
      if (e.vk == VK_F10) e.vk = 0;
      return false;
    }
    std::vector<uint16_t> seen;
  } form(log);
  form.setKeyPreview(true);
  form.show();
  ui::pump();
  log.clear();
  ui::key(VK_F10);
  ui::key(VK_F2);
  EXPECT_EQ(form.seen, (std::vector<uint16_t>{VK_F10, VK_F2}));
  EXPECT_EQ(log, (Log{"f100.key(113)"}));
  form.hide();
}

// An Alt key the key preview takes whole (a form's key hook) does not also
// press the button whose accelerator is that letter; one it leaves does.
TEST(FormTest, AnAltKeyThePreviewTakesReachesNoAccelerator) {
  Log log;
  struct HookForm : TestForm {
    using TestForm::TestForm;
    bool onKeyPreview(KeyEvent& e) override {
      // Takes only Alt+O, the accelerator of "&Ok". Alt+A falls through and presses "&Abbruch", so
      // clicks stays 0 and cancels becomes 1.
      if (!(e.shift & kAlt) || e.vk != 'O') return false;
      ++hooked;
      e.handled = true;
      return true;
    }
    int hooked = 0;
  } form(log);
  int clicks = 0, cancels = 0;
  form.ok->OnClick = [&](Control&) { ++clicks; };
  form.cancel->OnClick = [&](Control&) { ++cancels; };
  form.setKeyPreview(true);
  form.show();
  ui::pump();
  ui::key('O', kAlt);
  ui::key('A', kAlt);
  EXPECT_EQ(form.hooked, 1);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(cancels, 1);
  form.hide();
}

// A character the window code page lacks reaches no control, typed or
// composed; the user hears that it was not taken.
TEST(FormTest, CharactersOutsideTheWindowCodePageBeep) {
  Log log;
  TestForm form(log);
  form.show();
  ui::pump();
  log.clear();
  const int beeps = TestEnvironment::beeps();
  QInputMethodEvent composed;
  composed.setCommitString(QString::fromUtf8("\xC3\xA9\xF0\x9F\x98\x80"));  // e acute, an emoji
  QApplication::sendEvent(QApplication::focusWidget(), &composed);
  ui::typeUnicode(U"\U0001F600");
  // The accented letter arrives as its single byte E9. The cast through char matches what onChar
  // logs, which is a negative number where char is signed.
  EXPECT_EQ(log, (Log{"f100.char(" + std::to_string(int(char(0xE9))) + ")"}));
  // One beep for the emoji in the composed text and one for the typed one; the accented letter
  // before it still gets through.
  EXPECT_EQ(TestEnvironment::beeps(), beeps + 2);
  form.hide();
}

TEST(FormTest, AcceleratorsPressButtonsWithAlt) {
  Log log;
  TestForm form(log);
  ModalScript script;
  script.onForm("TTestForm", [&](Form&) { ui::key('A', kAlt); });
  EXPECT_EQ(form.showModal(), ModalResult::Cancel);
  // The keys reach the field as system keys; the typed "a" is the accelerator.
  EXPECT_EQ(log, (Log{"f100.enter(none)", "f100.key(18)", "f100.key(65)", "f100.exit(none)"}));
}

TEST(FormTest, NestedModalRunsAndMessageBoxesFollowTheScript) {
  Log log;
  TestForm outer(log);
  ModalScript script;
  // Clicking ok must not close the outer form by itself; only the Yes to the message box does.
  outer.ok->setModalResult(ModalResult::None);
  outer.ok->OnClick = [&](Control&) {
    TestForm inner(log);
    // Both forms are TestForms, so the inner one needs a class name of its own for the script to
    // tell them apart.
    inner.setClassName("TInner");
    ModalResult r = inner.showModal();
    log.push_back(r == ModalResult::Ok ? "inner ok" : "inner cancel");
    ModalResult answer =
        MessageBox::show(nullptr, "Weiter?", " ", MessageType::Confirm, MessageButtons::YesNo);
    if (answer == ModalResult::Yes) outer.close(ModalResult::Ok);
  };
  // The steps nest: the click opens the inner form from within the outer's handler, Enter presses
  // its default button, and the question comes only after it has closed. The Yes then closes the
  // outer form.
  script.onForm("TTestForm", [](Form& f) { ui::clickTag(f, 1); })
      .onForm("TInner", [](Form& f) { ui::key(VK_RETURN); })
      .onMessage({.caption = " ", .text = "Weiter?"}, ModalResult::Yes);
  EXPECT_EQ(outer.showModal(), ModalResult::Ok);
  EXPECT_NE(std::find(log.begin(), log.end(), "inner ok"), log.end());
  ASSERT_EQ(script.messages().size(), 1u);
  EXPECT_EQ(script.messages()[0].buttons, MessageButtons::YesNo);
  EXPECT_EQ(script.forms(), (std::vector<std::string>{"TTestForm", "TInner"}));
}

TEST(FormTest, UnexpectedFormsAndMessagesFailAndAreCancelled) {
  Log log;
  TestForm form(log);
  ModalResult r = ModalResult::None;
  // With no script the run fails and returns Cancel instead of waiting for a user. r is declared
  // outside so that it can be checked after the macro.
  EXPECT_NONFATAL_FAILURE(r = form.showModal(), "unexpected modal form TTestForm");
  EXPECT_EQ(r, ModalResult::Cancel);
  EXPECT_NONFATAL_FAILURE(
      r = MessageBox::show(nullptr, "Fehler", "Hinweis", MessageType::Info, MessageButtons::Ok),
      "unexpected message box");
  EXPECT_EQ(r, ModalResult::Cancel);
}

TEST(FormTest, WatchdogClosesAFormItsScriptLeftOpen) {
  Log log;
  TestForm form(log);
  // Setting an empty watchdog is how the present one is fetched. Its handler goes back in with the
  // limit 50, and the whole is restored at the end.
  ModalWatchdog previous = setModalWatchdog({});
  setModalWatchdog({50, previous.handler});
  ModalResult r = ModalResult::None;
  // The script lives and ends inside the macro's block, so a failure from its destructor would be
  // caught there as well. The macro accepts exactly one failure.
  EXPECT_NONFATAL_FAILURE(
      {
        ModalScript script;
        script.onForm("TTestForm", [](Form&) {});
        r = form.showModal();
      },
      "still open after its script returned");
  EXPECT_EQ(r, ModalResult::Cancel);
  setModalWatchdog(std::move(previous));
}

TEST(FormTest, ScriptStepsNotReachedFailTheTest) {
  // The step is missed only once the script goes out of scope, so the script must be destroyed
  // inside the macro.
  EXPECT_NONFATAL_FAILURE(
      {
        ModalScript script;
        script.onForm("TNever", nullptr);
      },
      "expected modal form TNever never came");
}

TEST(FormTest, CloseQueryCanRefuseToClose) {
  Log log;
  struct Stubborn : TestForm {
    using TestForm::TestForm;
    // The first question makes asked 1 and refuses, the second makes it 2 and agrees.
    bool onCloseQuery() override { return ++asked > 1; }
    int asked = 0;
  } form(log);
  ModalScript script;
  script.onForm("TTestForm", [&](Form& f) {
    ui::key(VK_ESCAPE);
    // After the refused Escape the form must still be in its modal run, or the second Escape would
    // have nothing to close.
    EXPECT_TRUE(f.inModalRun());
    ui::key(VK_ESCAPE);
  });
  EXPECT_EQ(form.showModal(), ModalResult::Cancel);
  EXPECT_EQ(form.asked, 2);
}

TEST(TimerTest, TimersFireOnTheManualClockInTimeOrder) {
  Log log;
  const uint32_t t0 = TickCount();
  // Times are taken relative to t0, as the clock need not stand at zero when the test starts.
  auto at = [&] { return std::to_string(TickCount() - t0); };
  Timer fast(nullptr), slow(nullptr);
  fast.setInterval(250);
  slow.setInterval(1000);
  fast.OnTimer = [&](Timer&) { log.push_back("fast " + at()); };
  slow.OnTimer = [&](Timer& t) {
    log.push_back("slow " + at());
    t.setEnabled(false);
  };
  TestEnvironment::clock().advance(600);
  // Each handler sees the time its timer was due, not the end of the advance: 250 and 500, though
  // the clock goes to 600.
  EXPECT_EQ(log, (Log{"fast 250", "fast 500"}));
  log.clear();
  // Takes the clock from 600 to 2000. At 1000 both timers are due and fast comes first; slow then
  // turns itself off, so nothing of it follows at 2000.
  TestEnvironment::clock().advance(1400);
  EXPECT_EQ(log,
            (Log{"fast 750", "fast 1000", "slow 1000", "fast 1250", "fast 1500", "fast 1750", "fast 2000"}));
  EXPECT_FALSE(slow.enabled());
  // Sleeping on the manual clock fires the timers as well.
  log.clear();
  fast.setEnabled(false);
  // Turning the timer on starts a new interval at 2000, so it is next due at 2250, just where the
  // sleep ends.
  fast.setEnabled(true);
  SleepMs(250);
  EXPECT_EQ(log, (Log{"fast 2250"}));
}

TEST(TimerTest, ATimerInsideAModalRunRetriesUntilTheScriptAdvancesTheClock) {
  Log log;
  TestForm form(log);
  Timer retry(&form);
  retry.setInterval(500);
  int tries = 0;
  retry.OnTimer = [&](Timer&) {
    if (++tries == 3) form.close(ModalResult::Retry);
  };
  ModalScript script;
  // Advancing by 1500 makes the 500 interval due three times, and the third try closes the form.
  // The timer thus fires while the script step is still running.
  script.onForm("TTestForm", [](Form&) { TestEnvironment::clock().advance(1500); });
  EXPECT_EQ(form.showModal(), ModalResult::Retry);
  EXPECT_EQ(tries, 3);
}

TEST(ApplicationTest, ExceptionsInHandlersEndAtTheBoundary) {
  Log log;
  TestForm form(log);
  std::string shown;
  // The hook gets the exception's text. Exceptions must be caught before they reach Qt's event
  // handling, which does not support handlers that throw through it.
  setExceptionHook([&](const std::string& what) { shown = what; });
  form.ok->setModalResult(ModalResult::None);
  form.ok->OnClick = [](Control&) { throw std::runtime_error("Datenbankfehler: 9903"); };
  form.show();
  ui::pump();
  ui::click(*form.ok);
  EXPECT_EQ(shown, "Datenbankfehler: 9903");
  form.hide();
}

// Work the first screen does not need runs once the message loop has
// handled what was pending (a shown window painted, its messages handled);
// it is dropped when its owner is gone by then.
TEST(ApplicationTest, IdleWorkFollowsWhatWasPendingAndNeedsItsOwner) {
  struct Painted : CustomControl {
    using CustomControl::CustomControl;
    void paint(Canvas&, const Rect&) override {
      // Only the first painting is logged, so a repaint after the idle work cannot become the last
      // entry.
      if (std::find(log->begin(), log->end(), "paint") == log->end()) log->push_back("paint");
    }
    Log* log = nullptr;
  };
  Log log;
  TestForm form(log);
  auto* painted = new Painted(&form);
  painted->log = &log;
  painted->setBounds(150, 10, 100, 100);
  Application& app = Application::instance();
  QEventLoop loop;
  // Runs on real time and not on the manual clock. If the idle work never came, the loop would
  // still end, with "timeout" as the last entry, and the test would fail instead of hanging.
  QTimer::singleShot(5000, &loop, [&] {
    log.push_back("timeout");
    loop.quit();
  });
  form.show();
  auto gone = std::make_unique<Probe>(&form, "gone", log);
  app.runWhenIdle(*gone, [&] { log.push_back("gone's work"); });
  // The owner goes before the loop starts, so its work has no chance to run earlier.
  gone.reset();
  app.runWhenIdle(form, [&] {
    log.push_back("idle");
    loop.quit();
  });
  Message m;
  m.w = 7;
  // Posted after the idle work was registered and still handled before it: idle work waits for the
  // queue, not for its turn.
  app.postMessage(*form.probes[0], m);
  loop.exec();
  // Gives the position of an entry, or the log's length if it is missing. A missing "paint" thus
  // fails the comparison with "idle", and the length for "gone's work" means it never ran.
  const auto at = [&](const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) - log.begin();
  };
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "idle");
  EXPECT_LT(at("paint"), at("idle"));
  EXPECT_LT(at("f100.msg(7)"), at("idle"));
  EXPECT_EQ(at("gone's work"), static_cast<long>(log.size()));
  form.hide();
}

TEST(ApplicationTest, BeepsAreCounted) {
  Beep();
  Beep();
  // Compares with 2 outright, so the count must stand at zero when a test begins.
  EXPECT_EQ(TestEnvironment::beeps(), 2);
}

}  // namespace
}  // namespace plat
