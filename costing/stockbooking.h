#pragma once
// Booking the open document's material out of the own stock (menu 162:
// article extension records and the stock journal "prot.dat") or out of the
// side stock of a separate program reached by DDE (special function 31).

#include <cstdint>
#include <functional>
#include <optional>

#include "foundation/real48.h"
#include "foundation/shortstring.h"
#include "foundation/shortstrtype.h"

namespace costing {

using foundation::Extended;
using foundation::Real48;
using foundation::ShortStr;

#pragma pack(push, 1)
// One record of the stock journal: an 'A' booking followed by its 'i'
// reference.
struct StockJournalBooking {
  char kind = 'A';
  uint16_t date = 0;
  foundation::ShortString<18> articleNumber;
  Real48 quantity;
};
struct StockJournalReference {
  char kind = 'i';
  foundation::ShortString<20> documentNumber;
  Real48 purchasePrice;
};
#pragma pack(pop)
static_assert(sizeof(StockJournalBooking) == 28);
static_assert(sizeof(StockJournalReference) == 28);
inline constexpr int64_t kStockJournalRecordSize = 28;

// The master data and the side-stock program; the program installs them,
// tests answer.
struct StockBookingSeams {
  // Opens the article, service and bill-of-materials files: 0 or the I/O code.
  std::function<int()> openMasterFiles;
  std::function<void()> releaseMasterFiles;
  // Adds the quantity to the article's booked-out total and takes it from
  // its stock; the article's purchase price, none when it is not found.
  std::function<std::optional<Real48>(const ShortStr& number, Extended quantity)> bookOutArticle;
  // The conversation with the side-stock program.
  std::function<bool()> openSideStock;
  std::function<void(const ShortStr& request)> sendSideStock;
  std::function<void()> closeSideStock;
};
StockBookingSeams& stockBookingSeams();

// False for numbers beginning "f-", "g-", "l-", "L-", "s-" or '#'.
bool IsStockArticle(const ShortStr& number);

// Appends one 'A' record and its 'i' record to the journal at `path` in one
// write, at the end found under an exclusive lock of the file (a torn tail
// is overwritten); 0 or the DOS I/O code.
int AppendStockJournal(const std::string& path, const StockJournalBooking& booking,
                       const StockJournalReference& reference);
// The journal of the installation: "prot.dat" (euro mode "prot.eat") in the
// master-data directory.
std::string StockJournalPath();

void BookMaterialFromStock();
void BookMaterialFromSideStock();

}  // namespace costing
