#include "costing/bookingcommands.h"

#include <cstring>

#include "costing/bookingforms.h"
#include "costing/customerhistory.h"
#include "costing/invoicebookcommands.h"
#include "costing/invoicebooking.h"
#include "costing/stockbooking.h"
#include "documents/commandtable.h"
#include "documents/dispatcher.h"
#include "foundation/helpers.h"
#include "masterdata/addressfile.h"
#include "masterdata/articlefile.h"
#include "masterdata/bomfile.h"
#include "masterdata/servicefile.h"
#include "masterdata/storefile.h"
#include "output/dde.h"
#include "output/docprint.h"
#include "platform/application.h"

namespace costing {

namespace {

static_assert(sizeof(CustomerHistoryRecord) == sizeof(masterdata::InfoStoreRecord));

bool SaveHistoryEntry(const CustomerHistoryRecord& entry) {
  masterdata::InfoStoreRecord record;
  std::memcpy(static_cast<void*>(&record), &entry, sizeof record);
  return masterdata::SaveInfoStoreEntry(record);
}

void BrowseHistory() {
  masterdata::OpenAddressFile();
  masterdata::BrowseInfoStore(plat::Application::instance().mainForm(), ' ');
  masterdata::CloseAddressFile();
}

int OpenStockMasterFiles() {
  auto& io = foundation::helperState().ioResult;
  io = 0;
  masterdata::OpenArticleFile();
  if (io != 0) return io;
  masterdata::OpenServiceFile();
  if (io != 0) return io;
  masterdata::OpenBomFile();
  return io;
}

void ReleaseStockMasterFiles() {
  masterdata::ReleaseServiceFile();
  masterdata::ReleaseArticleFile();
  masterdata::CloseBomFile();
}

std::optional<ArticleStock> ReadArticleStock(const ShortStr& number) {
  masterdata::FindArticleByNumber(number);
  auto& article = masterdata::articleState();
  if (!article.found || article.reference == 0) return std::nullopt;
  masterdata::LoadArticleExtension(article.reference);
  return ArticleStock{article.extension.issues, article.extension.stock, article.main.purchasePrice};
}

bool WriteArticleStock(const ShortStr& number, Real48 issues, Real48 stock) {
  masterdata::FindArticleByNumber(number);
  auto& article = masterdata::articleState();
  if (!article.found || article.reference == 0) return false;
  masterdata::LoadArticleExtension(article.reference);
  article.extension.issues = issues;
  article.extension.stock = stock;
  return masterdata::SaveArticleExtension(article.reference);
}

std::string sideStockAnswer;

}  // namespace

void InstallBookingCommands() {
  InstallInvoiceBookDialogs();
  documents::SetCommand(161, [] { BookInvoice(""); });
  documents::SetCommand(162, BookMaterialFromStock);
  documents::SetCommand(181, [] { RunInvoiceBookCommand('l'); });
  documents::SetCommand(182, [] { RunInvoiceBookCommand('d'); });
  documents::SetCommand(183, [] { RunInvoiceBookCommand('r'); });
  documents::SetCommand(1641, [] { RunCustomerHistoryCommand('e'); });
  documents::SetCommand(1642, [] { RunCustomerHistoryCommand('a'); });
  documents::SetSpecialFunction(31, BookMaterialFromSideStock);
  output::documentPrintHooks().checkInvoiceBeforePrint = CheckInvoiceBeforePrint;
  auto& after = documents::dispatcher().afterPrint;
  after.bookInvoice = [] { BookInvoice(""); };
  after.makeHistoryEntry = MakeHistoryEntry;

  customerHistorySeams() = {SaveHistoryEntry, BrowseHistory};
  auto& stock = stockBookingSeams();
  stock.openMasterFiles = OpenStockMasterFiles;
  stock.releaseMasterFiles = ReleaseStockMasterFiles;
  stock.article = {ReadArticleStock, WriteArticleStock};
  stock.openSideStock = [] { return output::DdeOpenConversation("VAZOV", "QOV"); };
  stock.sendSideStock = [](const ShortStr& request) {
    output::DdeRequestItem("VAZOV", request, sideStockAnswer);
  };
  stock.closeSideStock = output::DdeCloseConversation;
}

}  // namespace costing
