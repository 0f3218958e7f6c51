// Entry of qov, the quote and invoice program: the run-time error report,
// the settings the window needs before start-up (directories and user
// flags), the commands, and the main window on the command-line document.
#include <string>

#include "costing/orderprep.h"
#include "documents/rescuecopy.h"
#include "documents/runtimeerror.h"
#include "output/tpcrt.h"
#include "platform/application.h"
#include "program/qovcommands.h"
#include "program/qovmain.h"

int main(int argc, char** argv) {
  plat::ApplicationHost host(argc, argv);
  plat::Application& app = plat::Application::instance();
  app.setTitle(documents::kApplicationTitle);
  if (const int reported = documents::RunErrorReportMode(argc, argv); reported >= 0) return reported;
  documents::InstallRuntimeErrorHandler({});
  // A logout, shutdown or lost display keeps what was typed.
  documents::KeepTypedWorkAtUnexpectedEnds();
  (void)output::OpenNullTextDevice();  // without /dev/null the streams stay as they are

  documents::PrepareQovStart();

  // The one argument Qt leaves is the document to open, or "/an": orders
  // then name the articles by their alternative numbers.
  const bool alternativeNumbers = argc == 2 && std::string(argv[1]) == "/an";
  costing::orderPreparationSettings().alternativeOrderText = alternativeNumbers;
  documents::TFQov window(nullptr, argc == 2 && !alternativeNumbers ? argv[1] : "");
  window.show();
  return app.run(window);
}
