#include "platform/session.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QGuiApplication>
#include <QSessionManager>

#include "platform/qtstring.h"

namespace plat {
namespace {

CommitDataHandler& handlerStorage() {
  static CommitDataHandler h;
  return h;
}

void ConnectCommitData() {
  static bool connected = false;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (connected || !app) return;
  connected = true;
  QObject::connect(app, &QGuiApplication::commitDataRequest, app, [](QSessionManager& manager) {
    if (!manager.allowsInteraction()) return;
    const bool mayEnd = askSessionMayEnd();
    manager.release();
    if (!mayEnd) manager.cancel();
  });
}

}  // namespace

CommitDataHandler setCommitDataHandler(CommitDataHandler handler) {
  ConnectCommitData();
  CommitDataHandler previous = std::move(handlerStorage());
  handlerStorage() = std::move(handler);
  return previous;
}

bool askSessionMayEnd() {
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
  const QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, 3000);
  // The lock holds while the descriptor is open; our own copy keeps it.
  if (reply.isValid() && reply.value().isValid()) fd_ = ::dup(reply.value().fileDescriptor());
}

SleepInhibitor::~SleepInhibitor() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace plat
