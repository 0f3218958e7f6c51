/*
 * Drives forms and dialogs from a test without a user. TestEnvironment installs hooks that fail
 * the test for any modal form, popup menu or file dialog nobody planned; a ModalScript puts its
 * own hooks in their place while it lives and answers from a queue of expected steps. The
 * functions in ui send key and mouse events to the widgets and then process messages, so the
 * effects of an input have run before the next one. Failures are recorded and the test goes on, so
 * the helpers return something usable even then.
 */
#include "platform/testsupport/harness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "platform/io/application_hooks.h"
#include "platform/clipboard.h"
#include "platform/io/codepage.h"
#include "platform/controls.h"
#include "platform/menu.h"
#include "platform/qtbridge.h"
#include "platform/testsupport/keytext.h"

namespace plat {
namespace {

// A modal form still running this long after its script returned is closed
// and fails the test.
constexpr int kWatchdogMs = 2000;

// Prefers the class name, then the form's name, then its caption, which is converted to UTF-8 for
// the test output.
std::string NameOf(const Form& f) {
  if (!f.className().empty()) return f.className();
  if (!f.name().empty()) return f.name();
  return Cp1252ToUtf8(f.caption());
}

}  // namespace

// ---- environment -------------------------------------------------------------

ManualClock& TestEnvironment::clock() {
  return testkit::CoreEnvironment::clock();
}
int TestEnvironment::beeps() {
  return testkit::CoreEnvironment::beeps();
}

void TestEnvironment::install() {
  Application& app = Application::instance();
  testkit::CoreEnvironment::install();
  app.setScreenOverride(ScreenInfo{});
  Clipboard::useMemoryStore(true);
  // These default hooks report the surprise and then answer as if cancelled, so an unplanned
  // dialog ends instead of waiting for a user.
  setModalHook([](Form& f) {
    ADD_FAILURE() << "unexpected modal form " << NameOf(f);
    f.close(ModalResult::Cancel);
  });
  setPopupHook([](PopupMenu&) -> MenuItem* {
    ADD_FAILURE() << "unexpected popup menu";
    return nullptr;
  });
  setFileDialogHook([](const FileDialogRequest& r) -> FileDialogResult {
    ADD_FAILURE() << "unexpected file dialog \"" << r.title << "\"";
    return std::nullopt;
  });
  setExceptionHook(
      [](const std::string& what) { ADD_FAILURE() << "exception in an event handler: " << what; });
  setModalWatchdog({kWatchdogMs, [](Form& f) {
                      ADD_FAILURE() << "modal form " << NameOf(f)
                                    << " still open after its script returned; closed";
                    }});
}

void TestEnvironment::uninstall() {
  Application& app = Application::instance();
  // Events the test left queued run now, while the failing hooks are still in place to report a
  // dialog they open.
  ProcessMessages();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    if (Control* c = Control::fromWidget(w)) {
      if (auto* f = dynamic_cast<Form*>(c)) {
        // Only a note and no failure; the form is hidden and not destroyed.
        std::cerr << "note: form " << NameOf(*f) << " was left open by the test; hidden\n";
        f->setVisible(false);
      }
    }
  }
  setModalHook(nullptr);
  setPopupHook(nullptr);
  setFileDialogHook(nullptr);
  setExceptionHook(nullptr);
  setModalWatchdog({});
  app.setMainForm(nullptr);
  // Handles what hiding the forms has queued, before the core environment goes.
  ProcessMessages();
  testkit::CoreEnvironment::uninstall();
}

// ---- modal script -------------------------------------------------------------

ModalScript::ModalScript(OtherMessages others)
    : others_(others),
      oldModal_(setModalHook([this](Form& f) { handleForm(f); })),
      oldMessage_(setMessageBoxHook([this](const MessageBoxRequest& r) { return handleMessage(r); })),
      oldPopup_(setPopupHook([this](PopupMenu& m) { return handlePopup(m); })),
      oldFileDialog_(setFileDialogHook([this](const FileDialogRequest& r) { return handleFileDialog(r); })) {}

ModalScript::~ModalScript() {
  // Puts back the hooks found at construction, so nested scripts must end in the reverse order of
  // their creation.
  setModalHook(std::move(oldModal_));
  setMessageBoxHook(std::move(oldMessage_));
  setPopupHook(std::move(oldPopup_));
  setFileDialogHook(std::move(oldFileDialog_));
  // Each step still queued is an expectation that was not met and fails the test separately.
  for (const Step& s : steps_) {
    switch (s.kind) {
      case Step::Form:
        ADD_FAILURE() << "expected modal form " << s.className << " never came";
        break;
      case Step::Message:
        ADD_FAILURE() << "expected message box containing \"" << s.expected.textContains << "\" never came";
        break;
      case Step::Popup:
        ADD_FAILURE() << "expected popup menu never came";
        break;
      case Step::FileDialog:
        ADD_FAILURE() << "expected file dialog never came";
        break;
    }
  }
}

// All kinds of steps share one queue and must come in the order they were added: a message
// expected before a form has to appear before it.
ModalScript& ModalScript::onForm(std::string className, std::function<void(Form&)> handler) {
  steps_.push_back(Step{Step::Form, std::move(className), std::move(handler), {}, ModalResult::Ok, {}});
  return *this;
}

ModalScript& ModalScript::onMessage(MessageExpectation expected, ModalResult answer) {
  steps_.push_back(Step{Step::Message, {}, nullptr, std::move(expected), answer, {}});
  return *this;
}

ModalScript& ModalScript::alwaysAnswer(MessageExpectation expected, ModalResult answer) {
  // A standing answer is not used up and need not occur. It is tried before the steps, so a box
  // that matches both leaves its step waiting.
  standing_.emplace_back(std::move(expected), answer);
  return *this;
}

ModalScript& ModalScript::onPopup(std::string caption) {
  // An empty caption stands for closing the menu without a choice.
  steps_.push_back(Step{Step::Popup, {}, nullptr, {}, ModalResult::Ok, std::move(caption)});
  return *this;
}

ModalScript& ModalScript::answerNext(ModalResult answer) {
  // Used up in order, one for each box that neither a standing answer nor the next step covers,
  // and only when other messages are allowed.
  otherAnswers_.push_back(answer);
  return *this;
}

ModalScript& ModalScript::whileMessageShown(std::function<void(const MessageBoxRequest&)> action) {
  // Holds one action; a later call replaces it. It runs for each box before the answer is chosen.
  whileShown_ = std::move(action);
  return *this;
}

void ModalScript::handleForm(Form& f) {
  forms_.push_back(NameOf(f));
  // The step may name either the form's class or its name. On a mismatch the step stays in the
  // queue, so the destructor reports it too unless it is met later.
  if (steps_.empty() || steps_.front().kind != Step::Form ||
      (steps_.front().className != f.className() && steps_.front().className != f.name())) {
    ADD_FAILURE() << "unexpected modal form " << NameOf(f)
                  << (steps_.empty() ? std::string(" (no step left)")
                                     : " (expected " +
                                           std::string(steps_.front().kind == Step::Form
                                                           ? "form " + steps_.front().className
                                                           : "another kind of step") +
                                           ")");
    f.close(ModalResult::Cancel);
    return;
  }
  Step step = std::move(steps_.front());
  // Removed before the handler runs, because the handler may open a further dialog, which must
  // find the next step at the front.
  steps_.pop_front();
  Ref<Form> ref(&f);
  if (step.handler) step.handler(f);
  ui::pump();
}

ModalResult ModalScript::handleMessage(const MessageBoxRequest& r) {
  // Recorded before any matching, so unexpected boxes appear in the list as well.
  messages_.push_back(r);
  if (whileShown_) whileShown_(r);
  for (const auto& [expected, answer] : standing_)
    if (Matches(expected, r)) return answer;
  // Only the front step is compared; a message step further back does not match early.
  if (!steps_.empty() && steps_.front().kind == Step::Message && Matches(steps_.front().expected, r)) {
    const ModalResult answer = steps_.front().answer;
    steps_.pop_front();
    return answer;
  }
  if (others_ == OtherMessages::Fail) {
    ADD_FAILURE() << "unexpected message box: " << Describe(r);
    return ModalResult::Cancel;
  }
  if (!otherAnswers_.empty()) {
    const ModalResult answer = otherAnswers_.front();
    otherAnswers_.pop_front();
    return answer;
  }
  // Without a prepared answer the box is agreed to: Yes where it offers Yes and No, otherwise Ok.
  const bool yesNo = r.buttons == MessageButtons::YesNo || r.buttons == MessageButtons::YesNoCancel;
  return yesNo ? ModalResult::Yes : ModalResult::Ok;
}

ModalScript& ModalScript::onFileDialog(std::function<FileDialogResult(const FileDialogRequest&)> handler) {
  Step step{Step::FileDialog, {}, nullptr, {}, ModalResult::Ok, {}};
  step.fileDialog = std::move(handler);
  steps_.push_back(std::move(step));
  return *this;
}

FileDialogResult ModalScript::handleFileDialog(const FileDialogRequest& r) {
  if (steps_.empty() || steps_.front().kind != Step::FileDialog) {
    ADD_FAILURE() << "unexpected file dialog \"" << r.title << "\"";
    return std::nullopt;
  }
  auto handler = std::move(steps_.front().fileDialog);
  steps_.pop_front();
  // A step without a handler returns no result, as the default hook does.
  return handler ? handler(r) : std::nullopt;
}

MenuItem* ModalScript::handlePopup(PopupMenu& menu) {
  if (steps_.empty() || steps_.front().kind != Step::Popup) {
    ADD_FAILURE() << "unexpected popup menu";
    return nullptr;
  }
  // Copied, since pop_front destroys the step that holds it.
  std::string caption = steps_.front().popupCaption;
  steps_.pop_front();
  if (caption.empty()) return nullptr;
  // Searches depth first, so the items of a submenu come before the next entry of its parent, and
  // the first equal caption wins. The whole caption must match, in UTF-8.
  std::function<MenuItem*(MenuItem&)> find = [&](MenuItem& parent) -> MenuItem* {
    for (MenuItem* item : parent.items()) {
      if (Cp1252ToUtf8(item->caption()) == caption) return item;
      if (MenuItem* found = find(*item)) return found;
    }
    return nullptr;
  };
  MenuItem* item = find(menu.items());
  if (!item) ADD_FAILURE() << "popup menu has no item " << caption;
  return item;
}

// ---- input ------------------------------------------------------------------------

namespace ui {
namespace {

QWidget* KeyTarget() {
  if (QWidget* w = QApplication::focusWidget()) return w;
  if (QWidget* w = QApplication::activeWindow()) return w;
  ADD_FAILURE() << "no window has the focus for a key";
  return nullptr;
}

void SendKey(QWidget* w, Qt::Key key, const QString& text, Qt::KeyboardModifiers mods) {
  if (!w) return;
  // Becomes null if the key press destroys the widget, for example by closing its form; the
  // release is then sent only if another widget has the focus.
  QPointer<QWidget> target(w);
  QTest::sendKeyEvent(QTest::Press, w, key, text, mods);
  pump();
  // The release goes where the focus is now, as the keyboard's would.
  QWidget* now = QApplication::focusWidget();
  if (!now) now = target;
  if (now) QTest::sendKeyEvent(QTest::Release, now, key, text, mods);
  pump();
}

Qt::MouseButton QtButton(MouseButton b) {
  return b == MouseButton::Right    ? Qt::RightButton
         : b == MouseButton::Middle ? Qt::MiddleButton
                                    : Qt::LeftButton;
}

QWidget* MouseTarget(Control& c) {
  // A control without a window fails the test and gives null, on which the callers leave out their
  // event.
  QWidget* w = c.widget();
  if (!w) ADD_FAILURE() << "control " << c.name() << " has no window";
  return w;
}

}  // namespace

void pump() {
  ProcessMessages();
}

// Asks the form first and then walks the nested controls depth first; returns null if no control
// has the tag.
Control* byTag(Form& form, int tag) {
  if (auto* c = dynamic_cast<Control*>(form.findTag(tag))) return c;
  std::function<Control*(Control&)> find = [&](Control& parent) -> Control* {
    for (Control* c : parent.controls()) {
      if (c->tag() == tag) return c;
      if (Control* found = find(*c)) return found;
    }
    return nullptr;
  };
  return find(form);
}

Control& requireTag(Form& form, int tag) {
  Control* c = byTag(form, tag);
  if (!c) {
    ADD_FAILURE() << "form " << NameOf(form) << " has no control with tag " << tag;
    // The form stands in for the control, so the caller gets a valid reference and the test can go
    // on after the failure.
    return form;
  }
  return *c;
}

void focusTag(Form& form, int tag) {
  requireTag(form, tag).setFocus();
  pump();
}

void type(const AnsiString& text) {
  for (unsigned char c : text) {
    // The loop takes bytes as unsigned, so those above 127 do not turn negative: 0x80 becomes
    // U+20AC, the euro sign. Every Windows-1252 character fits into one char16_t.
    char32_t u = Cp1252ToUnicode(c);
    Qt::KeyboardModifiers mods;
    if (QChar(char16_t(u)).isUpper()) mods |= Qt::ShiftModifier;
    // The target is looked up anew for each character, because a key may move the focus.
    SendKey(KeyTarget(), testkit::KeyForChar(u), QString(QChar(char16_t(u))), mods);
  }
}

void typeInto(Form& form, int tag, const AnsiString& text) {
  focusTag(form, tag);
  type(text);
}

// Sends one key per code point. One above U+FFFF arrives as a surrogate pair in a single event,
// and capitals carry no Shift here, unlike in type.
void typeUnicode(const std::u32string& text) {
  for (char32_t u : text)
    SendKey(KeyTarget(), testkit::KeyForChar(u), QString::fromUcs4(&u, 1), Qt::NoModifier);
}

void key(uint16_t vk, ShiftState shift) {
  Qt::Key qk = QtKeyFromVk(vk);
  Qt::KeyboardModifiers mods = QtFromShift(shift);
  // Marks the keypad's digits and operators, which otherwise look like the same keys of the main
  // block.
  if (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE) mods |= Qt::KeypadModifier;
  SendKey(KeyTarget(), qk, testkit::TextForKey(vk, shift), mods);
}

void keypadDecimal(char typed) {
  // The key code follows the typed character: a comma gives the comma key, anything else the
  // period key.
  SendKey(KeyTarget(), typed == ',' ? Qt::Key_Comma : Qt::Key_Period, QString(QChar(typed)),
          Qt::KeypadModifier);
}

void mouseDown(Control& c, Point at, MouseButton button, ShiftState shift) {
  if (QWidget* w = MouseTarget(c))
    QTest::mousePress(w, QtButton(button), QtFromShift(shift), QPoint(at.x, at.y));
  pump();
}

void mouseUp(Control& c, Point at, MouseButton button, ShiftState shift) {
  if (QWidget* w = MouseTarget(c))
    QTest::mouseRelease(w, QtButton(button), QtFromShift(shift), QPoint(at.x, at.y));
  pump();
}

void click(Control& c, Point at, MouseButton button, ShiftState shift) {
  // The press may destroy the control; the release is then left out.
  Ref<Control> ref(&c);
  mouseDown(c, at, button, shift);
  if (ref) mouseUp(*ref, at, button, shift);
}

void click(Control& c) {
  // Near the left edge, where check boxes and radio buttons have their box.
  Rect r = c.clientRect();
  // A control of 100 by 20 is clicked at (8, 10), one 6 wide at x = 3. The lower limit of 1
  // applies to very small or empty areas.
  click(c, Point{std::max(1, std::min(r.width() / 2, 8)), std::max(1, r.height() / 2)});
}

void clickTag(Form& form, int tag) {
  click(requireTag(form, tag));
}

void doubleClick(Control& c, Point at, MouseButton button) {
  Ref<Control> ref(&c);
  // A full click comes first, then the double-click event and its release, the order in which Qt
  // delivers a real double click.
  click(c, at, button);
  if (QWidget* w = ref ? MouseTarget(*ref) : nullptr)
    QTest::mouseDClick(w, QtButton(button), {}, QPoint(at.x, at.y));
  pump();
  if (ref) mouseUp(*ref, at, button);
}

void mouseMove(Control& c, Point at, bool leftDown) {
  QWidget* w = MouseTarget(c);
  if (!w) return;
  Qt::MouseButtons buttons = leftDown ? Qt::LeftButton : Qt::NoButton;
  // A move has no button of its own, so that argument is NoButton; the held button is passed
  // separately, which lets a test drag.
  QMouseEvent me(QEvent::MouseMove, QPointF(at.x, at.y), QPointF(w->mapToGlobal(QPoint(at.x, at.y))),
                 Qt::NoButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &me);
  pump();
}

void activate(Button& b) {
  // Triggers the button directly, without mouse events, so neither position nor focus matters to
  // the call.
  b.click();
  pump();
}

}  // namespace ui
}  // namespace plat
