#pragma once
// Booking the open document's material out of the own stock (menu 162:
// article extension records and the stock journal "prot.dat", each article
// one unit that is wholly in or out) or out of the side stock of a separate
// program reached by DDE (special function 31).

#include <cstdint>
#include <functional>
#include <optional>

#include "costing/stockjournal.h"
#include "foundation/real48.h"
#include "foundation/shortstring.h"
#include "foundation/shortstrtype.h"

namespace costing {

using foundation::Extended;
using foundation::Real48;
using foundation::ShortStr;

// The master data and the side-stock program; the program installs them,
// tests answer.
struct StockBookingSeams {
  // Opens the article, service and bill-of-materials files: 0 or the I/O code.
  std::function<int()> openMasterFiles;
  std::function<void()> releaseMasterFiles;
  // The stock values of the articles' extension records.
  ArticleStockAccess article;
  // The conversation with the side-stock program.
  std::function<bool()> openSideStock;
  std::function<void(const ShortStr& request)> sendSideStock;
  std::function<void()> closeSideStock;
};
StockBookingSeams& stockBookingSeams();

// The stock values in the articles' extension records of the article file,
// and the master files a stock booking needs: 0 or the I/O code.
ArticleStockAccess ArticleFileStockAccess();
int OpenStockMasterFiles();
void ReleaseStockMasterFiles();

// False for numbers beginning "f-", "g-", "l-", "L-", "s-" or '#'.
[[nodiscard]] bool IsStockArticle(const ShortStr& number);

void BookMaterialFromStock();
void BookMaterialFromSideStock();

}  // namespace costing
