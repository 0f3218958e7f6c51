// Entry of eurovak, the euro conversion of an installation: the main window
// with the logo and its menu, run until it closes. The program has no
// command line.
#include "euroconv/eurovakert.h"
#include "euroconv/printhooks.h"
#include "forms/netz.h"
#include "output/docprint.h"
#include "output/printengine.h"
#include "platform/application.h"

namespace {

// The file lists and the conversion log go to the print engine's list job.
void ConnectPrintEngine() {
  output::InstallListPrinting();
  euroconv::PrintHooks& hooks = euroconv::printHooks();
  hooks.setShowPrintAbort = output::SetShowPrintAbort;
  hooks.beginListPrint = [] { return output::BeginListPrint(); };
  hooks.printLine = output::PrintLine;
  hooks.printText = output::PrintText;
  hooks.printCondensed = output::PrintCondensed;
  hooks.endPrintJob = output::EndPrintJob;
}

}  // namespace

int main(int argc, char** argv) {
  plat::ApplicationHost host(argc, argv);
  plat::Application& app = plat::Application::instance();
  app.setTitle("Trelmoskar-Datenkonvertierung DM --> Euro");
  forms::InstallLockConflictDialog();
  ConnectPrintEngine();
  euroconv::TFEurovakert window(nullptr);
  app.setMainForm(&window);
  window.show();
  return app.run(window);
}
