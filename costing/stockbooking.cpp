#include "costing/stockbooking.h"

#include <cstring>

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
#include "foundation/startconfig.h"
#include "platform/file.h"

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

std::string StockJournalPath() {
  return foundation::config().pathTable[1] + foundation::config().names.protocolFile;
}

int AppendStockJournal(const std::string& path, const StockJournalBooking& booking,
                       const StockJournalReference& reference) {
  char pair[2 * kStockJournalRecordSize];
  std::memcpy(pair, &booking, kStockJournalRecordSize);
  std::memcpy(pair + kStockJournalRecordSize, &reference, kStockJournalRecordSize);
  plat::File file;
  if (!file.createOrOpenExisting(path)) return file.dosError();
  // Every station appends under this lock, so that each finds the end the
  // last one left; the lock falls with the file's close or its process.
  int err = 0;
  if (!plat::LockRegionWait(file, 0, 0, plat::LockKind::Exclusive, &err)) return plat::DosIoCode(err);
  const int64_t size = file.size();
  if (size < 0) return file.dosError();
  const int64_t end = size / kStockJournalRecordSize * kStockJournalRecordSize;
  if (!file.writeAt(end, pair, sizeof pair) || !file.flush()) return file.dosError();
  plat::UnlockRegion(file, 0, 0);
  return file.close() ? 0 : file.dosError();
}

void BookMaterialFromStock() {
  if (!documents::settings().optionOn[13]) return;
  const ShortStr number = GetDocumentNumber();
  if (!foundation::AskYesNo("Abbuchung der Materialliste aus dem Lager: Sind Sie sicher ?")) return;
  auto& seams = stockBookingSeams();
  if (documents::CheckIoResult(seams.openMasterFiles ? seams.openMasterFiles() : 0)) return;
  MaterialCommandScope scope;
  CollectDocumentMaterial("Materialliste wird aus dem Lager abgebucht ...");
  const std::string journal = StockJournalPath();
  const foundation::DayNumber today = foundation::GetToday();
  bool failed = false;
  ForEachStockEntry([&](const ShortStr& article, Extended quantity) {
    if (failed) return;
    foundation::LockRecordUntilFree(article);
    const std::optional<Real48> price =
        seams.bookOutArticle ? seams.bookOutArticle(article, quantity) : std::nullopt;
    if (price) {
      StockJournalBooking a;
      a.date = today;
      a.articleNumber = article;
      a.quantity = Real48(quantity);
      StockJournalReference i;
      i.documentNumber = number.substr(0, 20);
      i.purchasePrice = *price;
      failed = documents::CheckIoResult(AppendStockJournal(journal, a, i));
    }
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
