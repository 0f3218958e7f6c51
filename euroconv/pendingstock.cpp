/*
 * Clears a pending stock booking ahead of the conversion: one entry point works through the
 * article access its caller supplies, the other opens the master files itself and then uses the
 * first, and both report a non-zero code through showInfo.
 */
#include "euroconv/pendingstock.h"

#include <string>

#include "costing/stockbooking.h"
#include "platform/io/paths.h"

namespace euroconv {

namespace {

void ShowFailure(const std::function<void(const foundation::ShortStr&)>& showInfo, int code) {
  showInfo("Die offene Lagerbuchung " + costing::StockIntentPath() +
           " kann nicht nachgetragen werden (Fehler " + std::to_string(code) + ")!");
}

}  // namespace

bool FinishStockBookingBeforeConversion(const costing::ArticleStockAccess& article,
                                        const std::function<void(const foundation::ShortStr&)>& showInfo) {
  const int code = costing::FinishPendingStockBooking(article);
  if (code != 0) ShowFailure(showInfo, code);
  return code == 0;
}

bool FinishInstallationStockBooking(const std::function<void(const foundation::ShortStr&)>& showInfo) {
  if (!plat::FileExists(costing::StockIntentPath())) return true;
  if (const int code = costing::OpenStockMasterFiles(); code != 0) {
    ShowFailure(showInfo, code);
    return false;
  }
  // The result is held so that the master files are released before returning, whether or not the
  // booking was finished.
  const bool finished = FinishStockBookingBeforeConversion(costing::ArticleFileStockAccess(), showInfo);
  costing::ReleaseStockMasterFiles();
  return finished;
}

}  // namespace euroconv
