#include "platform/application.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QTranslator>
#include <utility>

#include "platform/appstyle.h"
#include "platform/control.h"
#include "platform/io/file.h"
#include "platform/form.h"
#include "platform/idleexit.h"
#include "platform/internal.h"
#include "platform/io/messagebox.h"
#include "platform/qtbridge.h"

namespace plat {
namespace {

// Our Qt application: every event passes our routing first, and no
// exception leaves an event handler.
class QtApp : public QApplication {
 public:
  QtApp(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* e) override {
    try {
      bool result = false;
      // Our handlers may let go of the receiver (a focus-out that ends an
      // edit); Qt then must not deliver to it.
      const QPointer<QObject> alive(receiver);
      if (RouteEvent(receiver, e, result)) return result;
      if (!alive) return true;
      return QApplication::notify(receiver, e);
    } catch (const std::exception& ex) {
      Application::instance().handleException(ex);
    } catch (...) {
      Application::instance().handleUnknownException();
    }
    return true;
  }
};

class MessageEvent : public QEvent {
 public:
  static QEvent::Type kind() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  MessageEvent(Ref<Component> target, Message m)
      : QEvent(kind()), target(std::move(target)), message(std::move(m)) {}
  Ref<Component> target;
  Message message;
};

class DisposeEvent : public QEvent {
 public:
  static QEvent::Type kind() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  explicit DisposeEvent(std::unique_ptr<Component> c) : QEvent(kind()), component(std::move(c)) {}
  std::unique_ptr<Component> component;
};

}  // namespace

bool MessageDispatcher::event(QEvent* e) {
  if (e->type() == DisposeEvent::kind()) {
    static_cast<DisposeEvent*>(e)->component.reset();
    return true;
  }
  if (e->type() != MessageEvent::kind()) return QObject::event(e);
  auto* me = static_cast<MessageEvent*>(e);
  --pending;
  if (Component* target = me->target.get()) target->onMessage(me->message);
  return true;
}

MessageDispatcher& Dispatcher() {
  static MessageDispatcher* dispatcher = new MessageDispatcher;
  return *dispatcher;
}

// ---- Application ---------------------------------------------------------

Application& Application::instance() {
  static Application app;
  return app;
}

int Application::run(Form& mainForm) {
  mainForm_ = &mainForm;
  mainForm.show();
  ExitWhenFirstIdleIfAsked();
  return QApplication::exec();
}

void Application::runWhenIdle(Component& owner, std::function<void()> work) {
  auto* loop = QAbstractEventDispatcher::instance();
  if (!loop) return;
  // The loop says it is about to wait before each round, events pending or
  // not: the work follows once it has been round once, all that was pending
  // then (the windows' showing and painting) done.
  auto rounds = std::make_shared<int>(0);
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, &Dispatcher(),
                                 [rounds, connection, ref = Ref<Component>(&owner), work = std::move(work)] {
                                   if (++*rounds < 2) return;
                                   QObject::disconnect(*connection);
                                   QTimer::singleShot(0, &Dispatcher(), [ref, work] {
                                     if (ref) work();
                                   });
                                 });
}

Form* Application::activeForm() const {
  Control* c = Control::owningControl(QApplication::activeWindow());
  return c ? c->form() : nullptr;
}

Control* Application::focusedControl() const {
  return Control::owningControl(QApplication::focusWidget());
}

void Application::postMessage(Component& target, Message m) {
  ++Dispatcher().pending;
  QCoreApplication::postEvent(&Dispatcher(), new MessageEvent(Ref<Component>(&target), std::move(m)));
}

void Application::disposeLater(std::unique_ptr<Component> c) {
  if (c) QCoreApplication::postEvent(&Dispatcher(), new DisposeEvent(std::move(c)));
}

intptr_t Application::sendMessage(Component& target, Message m) {
  target.onMessage(m);
  return m.result;
}

ScreenInfo Application::screen() const {
  if (screenOverride_) return *screenOverride_;
  ScreenInfo info;
  const ScreenGeometry geometry = screenGeometry();
  info.width = geometry.width;
  info.height = geometry.height;
  info.workArea = geometry.workArea;
  info.systemFontHeight = QFontMetrics(QApplication::font()).height();
  return info;
}

ScreenGeometry Application::screenGeometry() const {
  if (screenOverride_) return {screenOverride_->width, screenOverride_->height, screenOverride_->workArea};
  ScreenGeometry geometry;
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect g = s->geometry();
    geometry.width = g.width();
    geometry.height = g.height();
    geometry.workArea = FromQRect(s->availableGeometry());
  }
  return geometry;
}

void Application::handleException(const std::exception& e) {
  if (const ExceptionHook& hook = InstalledWindowHooks().exception) {
    hook(e.what());
    return;
  }
  MessageBox::show(nullptr, e.what(), title_, MessageType::Error, MessageButtons::Ok);
}

void Application::handleUnknownException() {
  std::exception unknown;
  handleException(unknown);
}

WindowHooks& InstalledWindowHooks() {
  static WindowHooks hooks;
  return hooks;
}

ModalHook setModalHook(ModalHook hook) {
  return std::exchange(InstalledWindowHooks().modal, std::move(hook));
}
PopupHook setPopupHook(PopupHook hook) {
  return std::exchange(InstalledWindowHooks().popup, std::move(hook));
}
ExceptionHook setExceptionHook(ExceptionHook hook) {
  return std::exchange(InstalledWindowHooks().exception, std::move(hook));
}
ModalWatchdog setModalWatchdog(ModalWatchdog watchdog) {
  return std::exchange(InstalledWindowHooks().watchdog, std::move(watchdog));
}

BusyCursor::BusyCursor() {
  if (qGuiApp) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}
BusyCursor::~BusyCursor() {
  if (qGuiApp) QGuiApplication::restoreOverrideCursor();
}

// ---- host --------------------------------------------------------------------

struct ApplicationHost::Impl {
  std::unique_ptr<QtApp> app;
  QTranslator qtTexts;
};

ApplicationHost::ApplicationHost(int& argc, char** argv) : impl_(std::make_unique<Impl>()) {
  // The business's files are for the office: whatever a library creates
  // for the program (a PDF, a sheet, a picture) leaves other users out.
  KeepNewFilesFromOthers();
  impl_->app = std::make_unique<QtApp>(argc, argv);
  InstallWindowServices();
  InstallApplicationStyle();
  QApplication::setQuitOnLastWindowClosed(false);
  // Qt shares out the rows of a tall fill (a scroll bar's groove) among
  // threads of its global pool, one per processor. The program's drawing is
  // small: starting those threads costs far more than the fills they share,
  // so one helper thread does.
  QThreadPool::globalInstance()->setMaxThreadCount(1);
  // Qt's own dialogs (file chooser, font and printer set-up) speak German,
  // as the program does: their texts, and the dates and file types they
  // show, which follow the default locale.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  if (impl_->qtTexts.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&impl_->qtTexts);
}

ApplicationHost::~ApplicationHost() = default;

}  // namespace plat
