/*
 * Routes the events that end a desktop program to handlers the program sets, and holds a logind
 * lock against suspend. A logout request arrives through Qt's session manager, SIGTERM and SIGHUP
 * through a pipe watched by the event loop, and a lost display through Qt's log messages. The
 * handlers sit in function-local statics, which the set functions replace and the event paths
 * read.
 */
#include "platform/session.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>
#include <memory>
#include <utility>

#include "platform/qtstring.h"

namespace plat {
namespace {

CommitDataHandler& handlerStorage() {
  static CommitDataHandler h;
  return h;
}

// Connects once per process. Without an application object `connected` stays false, so a later
// setCommitDataHandler tries again.
void ConnectCommitData() {
  static bool connected = false;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (connected || !app) return;
  connected = true;
  QObject::connect(app, &QGuiApplication::commitDataRequest, app, [](QSessionManager& manager) {
    // Where the session manager permits no interaction, the handler is not asked and the logout
    // goes on.
    if (!manager.allowsInteraction()) return;
    const bool mayEnd = askSessionMayEnd();
    // Gives the right to interact back, so that other programs can ask their users.
    manager.release();
    if (!mayEnd) manager.cancel();
  });
}

// The end signals' path into the event loop: the handler writes a byte into
// a pipe whose reading end the event loop watches.
struct EndSignals {
  int pipe[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier;
  std::function<void()> handler;
};

EndSignals& endSignals() {
  static EndSignals s;
  return s;
}

// Kept apart from EndSignals because a signal handler may only touch such plain objects.
volatile sig_atomic_t endSignalWriteFd = -1;

// Uses nothing but write(), which is allowed in a signal handler, and restores errno for the code
// it interrupted.
void NoteEndSignal(int) {
  const int saved = errno;
  const char byte = 1;
  if (endSignalWriteFd >= 0) {
    const ssize_t ignored = ::write(endSignalWriteFd, &byte, 1);
    (void)ignored;
  }
  errno = saved;
}

void OnEndSignalNoted() {
  auto& s = endSignals();
  char bytes[16];
  // Empties the pipe, so several signals noted before this lead to one call. The non-blocking read
  // ends the loop.
  while (::read(s.pipe[0], bytes, sizeof bytes) > 0) {
  }
  if (const std::function<void()> handler = s.handler) handler();
}

std::function<void()>& displayLostHandler() {
  static std::function<void()> handler;
  return handler;
}

QtMessageHandler& previousMessageHandler() {
  static QtMessageHandler previous = nullptr;
  return previous;
}

// The xcb platform says so before it exits; nothing else tells of it.
void WatchForLostDisplay(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (QtMessageHandler previous = previousMessageHandler()) previous(type, context, text);
  if (type != QtWarningMsg || !text.contains(QStringLiteral("connection broke"))) return;
  // Taken out before it runs, so a further message cannot start it twice.
  if (const std::function<void()> handler = std::exchange(displayLostHandler(), nullptr)) handler();
}

}  // namespace

void setDisplayLostHandler(std::function<void()> handler) {
  // Installed once: a second installation would record WatchForLostDisplay as its own predecessor
  // and recurse without end.
  static const bool installed = [] {
    previousMessageHandler() = qInstallMessageHandler(WatchForLostDisplay);
    return true;
  }();
  (void)installed;
  displayLostHandler() = std::move(handler);
}

void setEndSignalHandler(std::function<void()> handler) {
  auto& s = endSignals();
  s.handler = std::move(handler);
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  if (s.handler) {
    // The pipe is made once and kept for later handlers. Non-blocking, so a full pipe cannot stall
    // the signal handler.
    if (s.pipe[0] < 0 && ::pipe2(s.pipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
    if (!s.notifier && QCoreApplication::instance()) {
      s.notifier = std::make_unique<QSocketNotifier>(s.pipe[0], QSocketNotifier::Read);
      QObject::connect(s.notifier.get(), &QSocketNotifier::activated, [] { OnEndSignalNoted(); });
    }
    // Set before sigaction below, so that the first signal already finds the pipe.
    endSignalWriteFd = s.pipe[1];
    action.sa_handler = NoteEndSignal;
    action.sa_flags = SA_RESTART;
  }
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
}

CommitDataHandler setCommitDataHandler(CommitDataHandler handler) {
  ConnectCommitData();
  CommitDataHandler previous = std::move(handlerStorage());
  handlerStorage() = std::move(handler);
  return previous;
}

bool askSessionMayEnd() {
  // A copy, so the handler may replace itself while it runs.
  const CommitDataHandler handler = handlerStorage();
  return !handler || handler();
}

SleepInhibitor::SleepInhibitor(const std::string& who, const std::string& why) {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
  call << QStringLiteral("sleep") << AnsiToQString(who) << AnsiToQString(why) << QStringLiteral("block");
  // Waits at most three seconds for logind; without a valid reply fd_ stays -1 and active() is
  // false.
  const QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, 3000);
  // The lock holds while the descriptor is open; our own copy keeps it.
  if (reply.isValid() && reply.value().isValid()) fd_ = ::dup(reply.value().fileDescriptor());
}

SleepInhibitor::~SleepInhibitor() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace plat
