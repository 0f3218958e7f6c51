#include "costing/stockbooking.h"

#include "costing/documentmaterials.h"
#include "costing/headerreaders.h"
#include "costing/materialtable.h"
#include "documents/docerror.h"
#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/linestore.h"
#include "foundation/daynumber.h"
#include "foundation/helpers.h"
#include "foundation/network.h"
#include "foundation/shortstr.h"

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
  if (!documents::settings().optionOn[13]) return;
  const ShortStr number = GetDocumentNumber();
  if (!foundation::AskYesNo("Abbuchung der Materialliste aus dem Lager: Sind Sie sicher ?")) return;
  auto& seams = stockBookingSeams();
  if (documents::CheckIoResult(seams.openMasterFiles ? seams.openMasterFiles() : 0)) return;
  MaterialCommandScope scope;
  CollectDocumentMaterial("Materialliste wird aus dem Lager abgebucht ...");
  const foundation::DayNumber today = foundation::GetToday();
  bool failed = false;
  ForEachStockEntry([&](const ShortStr& article, Extended quantity) {
    if (failed) return;
    foundation::LockRecordUntilFree(article);
    bool booked = false;
    const int code = BookArticleOutOfStock(seams.article, article, quantity, number, today, booked);
    failed = code == kArticleNotSaved || documents::CheckIoResult(code);
    foundation::UnlockRecordByKey(article);
  });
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
