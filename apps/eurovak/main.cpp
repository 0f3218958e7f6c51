// Entry of eurovak, the euro conversion of an installation: the main window
// with the logo and its menu, run until it closes. The program has no
// command line. Its file lists and conversion log go to the print engine.
#include "euroconv/eurovakert.h"
#include "euroconv/printhooks.h"
#include "forms/netz.h"
#include "platform/application.h"

int main(int argc, char** argv) {
  plat::ApplicationHost host(argc, argv);
  plat::Application& app = plat::Application::instance();
  app.setTitle("Trelmoskar-Datenkonvertierung DM --> Euro");
  forms::InstallLockConflictDialog();
  euroconv::ConnectPrintEngine();
  euroconv::TFEurovakert window(nullptr);
  app.setMainForm(&window);
  window.show();
  return app.run(window);
}
