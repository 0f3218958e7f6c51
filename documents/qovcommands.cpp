/*
 * Connects command numbers with the functions that carry them out. The editing, startup and
 * printing modules register their own operations first, then the dispatcher gets its hooks around
 * each command, and the remaining numbers are entered one by one. Nothing is executed here beyond
 * the registration.
 */
#include "documents/qovcommands.h"

#include "costing/totals.h"
#include "documents/commandtable.h"
#include "documents/dispatcher.h"
#include "documents/doccombine.h"
#include "documents/docfile.h"
#include "documents/docsettings.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/keyhandler.h"
#include "documents/startup.h"
#include "foundation/helpers.h"
#include "foundation/sysinfo.h"
#include "output/docprint.h"

namespace documents {

void InstallQovCommands() {
  RegisterEditingOperations();
  RegisterStartupCommands();
  output::RegisterPrintingOperations();
  auto& d = dispatcher();
  d.beforeCommand = BeforeCommand;
  d.afterCommand = AfterCommand;
  editorHooks().showSystemInformation = foundation::BuildSystemInfoText;

  SetCommand(1, [] { foundation::ShowHelp(0, 0); });
  SetCommand(11, [] { SaveDocument(); });
  SetCommand(12, [] {
    // The barcode switch is turned off only after a successful read; a failed one leaves it as it
    // was.
    if (ReadDocument(false, "")) settings().BarcodeSwitch = false;
  });
  SetCommand(13, [] { CombineDocument(); });
  SetCommand(14, [] { PrintDocumentCopy(false); });
  SetCommand(15, [] { DeleteDocumentFile(); });
  SetCommand(91, [] { costing::InsertSumLine(false); });
  SetCommand(97, [] { costing::InsertSumLine(true); });
  SetCommand(92, costing::InsertVatLine);
  // The cursor line is looked up when the command runs, not at installation.
  SetCommand(96, [] { costing::InsertVatBreakdown(editor().CursorLine, false); });
  SetCommand(1244, [] { ReorganizeProjectList(); });
  SetCommand(1295, [] { RecalculateAllSums(); });
}

}  // namespace documents
