#include "platform/idleexit.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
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

}  // namespace plat
