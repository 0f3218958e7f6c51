// The window system's side of the services the plain-POSIX core asks for
// (platform/windowservices.h), filled when the application starts.
#include <QApplication>
#include <QDesktopServices>
#include <QMetaObject>
#include <QUrl>

#include "platform/internal.h"
#include "platform/menu.h"
#include "platform/io/windowservices.h"

namespace plat {

void InstallWindowServices() {
  WindowServices& services = windowServices();
  services.showMessageBox = ShowMessageWindow;
  services.beep = [] {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
  };
  services.processMessages = [] {
    if (!QCoreApplication::instance()) return;
    // Messages posted while others are handled are handled too, as the
    // window system's peek loop does.
    for (int pass = 0; pass < 1000; ++pass) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      if (Dispatcher().pending <= 0) break;
    }
  };
  services.quit = [] {
    // Queued, so that a loop that is not running yet still ends once it runs.
    if (auto* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
  };
  services.openLocalFile = [](const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  };
  services.addMenuItem = [](PopupMenu& menu, const AnsiString& caption, int command) {
    menu.items().add(caption, command);
  };
}

}  // namespace plat
