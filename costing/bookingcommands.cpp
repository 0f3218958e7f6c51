/*
 * Connects the booking code with the rest of the program by filling tables of functions: menu
 * commands, a special function, the steps before and after a print, and the access to master data
 * and side stock. The bookings call through these tables. Small adapters stand in between where
 * the signatures or record types of the two sides differ.
 */
#include "costing/bookingcommands.h"

#include <cstring>

#include "costing/bookingforms.h"
#include "costing/customerhistory.h"
#include "costing/invoicebookcommands.h"
#include "costing/invoicebooking.h"
#include "costing/stockbooking.h"
#include "docprint/docprint.h"
#include "documents/commandtable.h"
#include "documents/dispatcher.h"
#include "documents/docnumber.h"
#include "foundation/helpers.h"
#include "masterdata/addressfile.h"
#include "masterdata/articlefile.h"
#include "masterdata/bomfile.h"
#include "masterdata/servicefile.h"
#include "masterdata/storefile.h"
#include "output/dde.h"
#include "platform/application.h"

namespace costing {

namespace {

// The entry is copied byte by byte below, so both records must have the same size. This checks the
// size only: a field moved or retyped in one record has to be changed in the other as well.
static_assert(sizeof(CustomerHistoryRecord) == sizeof(masterdata::InfoStoreRecord));

bool SaveHistoryEntry(const CustomerHistoryRecord& entry) {
  masterdata::InfoStoreRecord record;
  std::memcpy(static_cast<void*>(&record), &entry, sizeof record);
  return masterdata::SaveInfoStoreEntry(record);
}

// The address file is opened just for the time of browsing and closed again afterwards.
void BrowseHistory() {
  (void)masterdata::OpenAddressFile();  // an open that fails tells why
  masterdata::BrowseInfoStore(plat::Application::instance().mainForm(), ' ');
  masterdata::CloseAddressFile();
}

// Kept at file scope because the request needs a string for the answer that outlives the call
// sending it.
std::string sideStockAnswer;

}  // namespace

void InstallBookingCommands() {
  InstallInvoiceBookDialogs();
  documents::SetCommand(161, [] { (void)BookInvoice(""); });  // the command tells its outcome
  documents::SetCommand(162, BookMaterialFromStock);
  documents::SetCommand(181, [] { RunInvoiceBookCommand('l'); });
  documents::SetCommand(182, [] { RunInvoiceBookCommand('d'); });
  documents::SetCommand(183, [] { RunInvoiceBookCommand('r'); });
  documents::SetCommand(1641, [] { RunCustomerHistoryCommand('e'); });
  documents::SetCommand(1642, [] { RunCustomerHistoryCommand('a'); });
  documents::SetSpecialFunction(31, BookMaterialFromSideStock);
  output::documentPrintHooks().checkInvoiceBeforePrint = CheckInvoiceBeforePrint;
  documents::numberSeams().invoiceBooked = InvoiceNumberBooked;
  auto& after = documents::dispatcher().afterPrint;
  // The same booking as command 161, here run as a step after a print.
  after.bookInvoice = [] { (void)BookInvoice(""); };  // the command tells its outcome
  after.makeHistoryEntry = MakeHistoryEntry;

  // Replaces both functions at once; their order must match the order of the members.
  customerHistorySeams() = {SaveHistoryEntry, BrowseHistory};
  auto& stock = stockBookingSeams();
  stock.openMasterFiles = OpenStockMasterFiles;
  stock.releaseMasterFiles = ReleaseStockMasterFiles;
  stock.article = ArticleFileStockAccess();
  // The conversation is opened when a booking calls this, not during the installation.
  stock.openSideStock = [] { return output::DdeOpenConversation("VAZOV", "QOV"); };
  stock.sendSideStock = [](const ShortStr& request) {
    // The side stock program books what reaches it; its answer is not waited on.
    (void)output::DdeRequestItem("VAZOV", request, sideStockAnswer);
  };
  stock.closeSideStock = output::DdeCloseConversation;
}

}  // namespace costing
