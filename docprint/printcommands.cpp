// The printing commands of the main window and the services others take
// from the print engine, installed in one place.
#include "docprint/docprint.h"
#include "docprint/purchaseorder.h"
#include "documents/commandtable.h"
#include "documents/cursormoves.h"
#include "documents/dispatcher.h"
#include "documents/docdialogs.h"
#include "documents/documentview.h"
#include "documents/keyhandler.h"
#include "documents/linestore.h"
#include "foundation/startconfig.h"
#include "foundation/sysinfo.h"
#include "masterdata/addressfile.h"
#include "output/crt.h"
#include "output/dde.h"
#include "output/olerich.h"
#include "output/printdialogs.h"
#include "output/printengine.h"
#include "output/printqueue.h"
#include "output/textbrow.h"
#include "output/textforms.h"

namespace output {

namespace {

// Line n of the address's line block, read from the address file.
std::optional<ShortStr> AddressLine(const ShortStr& key, int n) {
  // Gives no value if the file does not open, the key is not found or n lies outside 0 to
  // kAddressLineCount - 1. The line is copied before the file is closed, so the result does not
  // depend on the file's state.
  if (!masterdata::OpenAddressFile()) return std::nullopt;
  masterdata::FindAddressByKey(key);
  std::optional<ShortStr> line;
  if (masterdata::addressState().found && n >= 0 && n < masterdata::kAddressLineCount)
    line = masterdata::addressState().lines[n];
  masterdata::CloseAddressFile();
  return line;
}

// The services of the other parts that printing uses.
void ConnectPrintServices() {
  // Fills the shared hook objects through which printing reaches dialogs, DDE, the address file
  // and the document screen.
  PrintSeams& seams = printSeams();
  seams.askAppendOrReplace = [](bool& append) {
    // A false result leaves append untouched, so the caller must not use it then.
    if (!AskAppendOrReplaceFile()) return false;
    append = !dateivorState().replace;
    return true;
  };
  seams.ddeOpenConversation = [](const ShortStr& service, const ShortStr& topic) {
    return DdeOpenConversation(service, topic);
  };
  seams.ddePokeItem = [](const ShortStr& item, const ShortStr& data) { return DdePokeItem(item, data); };
  seams.ddeCloseConversation = DdeCloseConversation;
  seams.printRichTextFile = [](const ShortStr& name, plat::Canvas& canvas, const PrintMetrics& m) {
    // If the file cannot be loaded, nothing is drawn and printing goes on.
    TOLERichEdit edit;
    if (edit.LoadFromFile(name))
      edit.FormatRange(canvas, {m.leftMargin, m.topMargin, m.pageWidth, m.printableHeight}, m.pixelsPerInch);
  };
  DocumentPrintHooks& hooks = documentPrintHooks();
  hooks.editPrintParameters = documents::EditPrintParameters;
  hooks.addressLine = AddressLine;
  hooks.ddeSendFax = [](const ShortStr& key, char receiver, const ShortStr& line) {
    (void)DdeSendFax(key, std::string(1, receiver), line);  // the print goes on without the fields
  };
  hooks.screenFont = [](int n) -> std::optional<plat::Font> {
    const TCrt* crt = documents::documentScreen();
    // PrintAttributedText takes attributes from 3 up as font numbers and asks here. Without a
    // screen, or for a number above HighestFont, there is no font and the text is still printed.
    if (!crt || n < 0 || n > crt->HighestFont) return std::nullopt;
    return crt->Fonts[n];
  };
  hooks.addScreenFont = [](const plat::Font& font) {
    TCrt* crt = documents::documentScreen();
    return crt ? crt->AddFont(font, false) : 0;
  };
  hooks.showLines = [] {
    const auto& ed = documents::editor();
    documents::ShowLinesFrom(std::max(1, ed.CursorLine - ed.CursorRow + 1), false);
  };
  printDialogHooks().confirmQueuePrint = [] { return forms::ShowFormCentered<documents::TS_DRUCKEN>(); };
}

}  // namespace

// Needs none of the document services that ConnectPrintServices installs.
void InstallListPrinting() {
  InstallPrintDialogs();
  // A list printed to "Bildschirm" is shown in the text browser.
  printSeams().showTextFile = [](const ShortStr& name) { ShowTextFile(name); };
  foundation::ListPrintHooks& list = foundation::listPrint();
  list.beginListPrint = BeginListPrint;
  list.widePrint = PrintWide;
  list.printLine = PrintLine;
  list.endPrintJob = EndPrintJob;
  // The lambda reads the configuration when it is called, not now, so it picks up the mode set by
  // then.
  foundation::config().printSettingsReaders = [] {
    SetDirectPrintMode(foundation::config().options.directPrintMode);
    ReadPrinterParams();
    ReadFormParams();
  };
}

void RegisterPrintingOperations() {
  InstallListPrinting();
  ConnectPrintServices();
  for (const char letter : {'a', 'r', 'l', 'z', 'k', 't', 's', 'b', '1', '2', '3', 'g', 'w'}) {
    // Each letter in the list must be known to FindPrintKind, because the command number is read
    // from the result right away.
    const PrintKind* kind = FindPrintKind(letter);
    const bool invoice = letter == 'r' || letter == '1' || letter == '2' || letter == 'g';
    documents::SetCommand(kind->command, [letter, invoice] {
      // The hook is looked up when the command runs, so it may be installed after this
      // registration. Without a hook the invoice prints; if the check returns false, the command
      // ends without printing.
      const auto& check = documentPrintHooks().checkInvoiceBeforePrint;
      if (invoice && check && !check()) return;
      PrintDocument(letter);
    });
  }
  documents::SetCommand(1291, [] { PrintQueueCommand('d'); });
  documents::SetCommand(1292, [] { PrintQueueCommand('a'); });
  documents::SetCommand(1293, [] { PrintQueueCommand('l'); });
  documents::dispatcher().afterPrint.askBookPurchaseOrder = AskBookPurchaseOrder;
}

}  // namespace output
