#include "costing/stockbooking.h"

#include <algorithm>
#include <vector>

#include "costing/documentmaterials.h"
#include "costing/materialtable.h"
#include "documents/docerror.h"
#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/headerreaders.h"
#include "documents/linestore.h"
#include "foundation/daynumber.h"
#include "foundation/helpers.h"
#include "foundation/network.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "masterdata/articlefile.h"
#include "masterdata/bomfile.h"
#include "masterdata/servicefile.h"

namespace costing {

namespace {

// Fills the material table from the normal positions, each with its line's
// quantity; alternatives only advance the position index.
void CollectDocumentMaterial(const ShortStr& status) {
  CollectDocumentMaterials();
  documents::ReadLine(documents::editor().CursorLine);
  foundation::ShowStatusText(status);
}

// The entries that go out of a stock.
template <typename F>
void ForEachStockEntry(F&& book) {
  const MaterialTable& table = materialTable();
  for (int k = 1; k <= table.count; ++k) {
    const MaterialEntry& e = table.entries[k];
    if (e.quantity.value() != 0 && IsStockArticle(e.number.str())) book(e.number.str(), e.quantity.value());
  }
}

}  // namespace

int OpenStockMasterFiles() {
  auto& io = foundation::helperState().ioResult;
  io = 0;
  masterdata::OpenArticleFile();
  if (io != 0) return io;
  masterdata::OpenServiceFile();
  if (io != 0) return io;
  (void)masterdata::OpenBomFile();  // an open that fails tells why
  return io;
}

void ReleaseStockMasterFiles() {
  masterdata::ReleaseServiceFile();
  masterdata::ReleaseArticleFile();
  masterdata::CloseBomFile();
}

namespace {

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

// After a failure nothing of the document was booked out, and the user is
// told so after the error (the article file has said why it refused).
void ReportStockBookingFailed(int code) {
  constexpr char kNotBooked[] = "Die Abbuchung wurde nicht durchgef\x81hrt.";
  if (code == kArticleNotSaved) return foundation::ShowNotice(kNotBooked);
  documents::LastIoCode() = code;
  documents::ShowDocError(documents::kErrDisk, kNotBooked);
}

}  // namespace

ArticleStockAccess ArticleFileStockAccess() {
  return {ReadArticleStock, WriteArticleStock};
}

StockBookingSeams& stockBookingSeams() {
  static StockBookingSeams seams;
  return seams;
}

bool IsStockArticle(const ShortStr& number) {
  for (const char* prefix : {"f-", "g-", "l-", "L-", "s-", "#"})
    if (number.rfind(prefix, 0) == 0) return false;
  return true;
}

void BookMaterialFromStock() {
  if (!foundation::config().options.furtherArticleFields) return;
  const ShortStr number = documents::GetDocumentNumber();
  if (!foundation::AskYesNo("Abbuchung der Materialliste aus dem Lager: Sind Sie sicher ?")) return;
  auto& seams = stockBookingSeams();
  if (documents::CheckIoResult(seams.openMasterFiles ? seams.openMasterFiles() : 0)) return;
  MaterialCommandScope scope;
  CollectDocumentMaterial("Materialliste wird aus dem Lager abgebucht ...");
  std::vector<StockIssue> issues;
  ForEachStockEntry([&](const ShortStr& article, Extended quantity) {
    // An article listed twice is booked out once, with both quantities.
    const auto same =
        std::find_if(issues.begin(), issues.end(), [&](const StockIssue& i) { return i.number == article; });
    if (same != issues.end()) {
      same->quantity += quantity;
    } else {
      issues.push_back({article, quantity});
    }
  });
  // The document is one unit: every article is held while it is booked,
  // each taken in the order of the numbers, so that two stations booking
  // the same articles never wait for each other.
  std::vector<ShortStr> held;
  for (const StockIssue& issue : issues) held.push_back(issue.number);
  std::sort(held.begin(), held.end());
  // A lock file that cannot be written ends the booking with one message,
  // before anything is booked: a user who repeats it books once.
  for (std::size_t k = 0; k < held.size(); ++k) {
    if (foundation::LockRecordUntilFree(held[k])) continue;
    for (std::size_t j = 0; j < k; ++j) foundation::UnlockRecordByKey(held[j]);
    documents::ShowDocError(documents::kErrNetworkConflict);
    if (seams.releaseMasterFiles) seams.releaseMasterFiles();
    return;
  }
  int booked = 0;
  const int code = BookDocumentOutOfStock(seams.article, issues, number, foundation::GetToday(), booked);
  for (const ShortStr& article : held) foundation::UnlockRecordByKey(article);
  if (code != 0) ReportStockBookingFailed(code);
  if (seams.releaseMasterFiles) seams.releaseMasterFiles();
}

void BookMaterialFromSideStock() {
  if (!foundation::AskYesNo("Abbuchung der Materialliste aus dem Neben-Lager?")) return;
  auto& seams = stockBookingSeams();
  if (documents::CheckIoResult(seams.openMasterFiles ? seams.openMasterFiles() : 0)) return;
  MaterialCommandScope scope;
  CollectDocumentMaterial("Materialliste wird aus dem Neben-Lager abgebucht ...");
  if (seams.openSideStock && seams.openSideStock()) {
    ForEachStockEntry([&](const ShortStr& article, Extended quantity) {
      if (seams.sendSideStock)
        seams.sendSideStock("Buche(" + article + "," + foundation::RealToStr(quantity, 10, 3) + ",");
    });
    if (seams.closeSideStock) seams.closeSideStock();
  }
  if (seams.releaseMasterFiles) seams.releaseMasterFiles();
}

}  // namespace costing
