#include "platform/idleexit.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QWidget>
#include <cstdlib>

namespace plat {

void ExitWhenFirstIdleIfAsked() {
  if (std::getenv(kExitWhenIdleVariable) == nullptr) return;
  // The loop is about to wait for new events: every posted event, the
  // window's expose and paint among them, has been handled.
  QObject::connect(
      QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, qApp,
      [] { QCoreApplication::exit(0); }, Qt::SingleShotConnection);
}

int RunMinimalWindow(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(640, 480);
  window.setWindowTitle("Fenster");
  window.show();
  ExitWhenFirstIdleIfAsked();
  return QApplication::exec();
}

}  // namespace plat
