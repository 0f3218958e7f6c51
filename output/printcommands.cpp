// The printing commands of the main window and the services others take
// from the print engine, installed in one place.
#include "documents/commandtable.h"
#include "documents/dispatcher.h"
#include "foundation/startconfig.h"
#include "foundation/sysinfo.h"
#include "output/docprint.h"
#include "output/printdialogs.h"
#include "output/printengine.h"
#include "output/printqueue.h"
#include "output/purchaseorder.h"

namespace output {

void RegisterPrintingOperations() {
  InstallPrintDialogs();
  // Each letter leads to its PrintKind, whose command number receives an action printing that
  // kind. The letter is captured by value, as the loop variable is gone when the command runs. A
  // letter added here must be known to FindPrintKind, whose result is used directly.
  for (const char letter : {'a', 'r', 'l', 'z', 'k', 't', 's', 'b', '1', '2', '3', 'g', 'w'}) {
    const PrintKind* kind = FindPrintKind(letter);
    documents::SetCommand(kind->command, [letter] { PrintDocument(letter); });
  }
  documents::SetCommand(1291, [] { PrintQueueCommand('d'); });
  documents::SetCommand(1292, [] { PrintQueueCommand('a'); });
  documents::SetCommand(1293, [] { PrintQueueCommand('l'); });
  documents::dispatcher().afterPrint.askBookPurchaseOrder = AskBookPurchaseOrder;
  // Through these pointers foundation can print lists without naming the output module.
  foundation::ListPrintHooks& list = foundation::listPrint();
  list.beginListPrint = BeginListPrint;
  list.widePrint = PrintWide;
  list.printLine = PrintLine;
  list.endPrintJob = EndPrintJob;
  // Stored here and run later, so the options are read as they stand at the time of the call.
  foundation::config().printSettingsReaders = [] {
    SetDirectPrintMode(foundation::config().options.directPrintMode);
    ReadPrinterParams();
    ReadFormParams();
  };
}

}  // namespace output
