// The reference of the start-up benchmark: the least a Qt program does to
// show one window, ended by the same idle hook as qov.
#include <QApplication>
#include <QWidget>

#include "platform/idleexit.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(640, 480);
  window.setWindowTitle("Fenster");
  window.show();
  plat::ExitWhenFirstIdleIfAsked();
  return QApplication::exec();
}
