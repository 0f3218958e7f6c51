#pragma once
// The stock journal "prot.dat" (euro mode "prot.eat"): typed file of 28-byte
// records, an 'A' booking followed by its 'i' reference for every article
// booked out of the own stock; and the one unit a stock booking of a
// document is: the articles' extensions (booked out, stock on hand) and
// their journal pairs change together or not at all.
//
// Every unit runs under the journal's exclusive lock. Before an extension is
// touched, the intended booking (where the pairs go; per article its pair
// and the extension's two values before and after) is written whole, with a
// checksum, into a small file beside the journal ("prot.jnl", euro mode
// "prot.ejn"); it is removed once the pairs are in the journal. A station
// that dies on the way leaves that file behind, and the next unit, under the
// same lock, finishes it (every extension was saved: the pairs are
// appended) or takes it back (the extensions saved get their values before).
// A torn intended booking was never acted on and is dropped.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/real48.h"
#include "foundation/shortstring.h"
#include "foundation/shortstrtype.h"
#include "platform/io/file.h"

namespace costing {

#pragma pack(push, 1)
// One record of the stock journal: an 'A' booking followed by its 'i'
// reference.
struct StockJournalBooking {
  char kind = 'A';
  uint16_t date = 0;
  foundation::ShortString<18> articleNumber;
  foundation::Real48 quantity;
};
struct StockJournalReference {
  char kind = 'i';
  foundation::ShortString<20> documentNumber;
  foundation::Real48 purchasePrice;
};
struct StockJournalPair {
  StockJournalBooking booking;
  StockJournalReference reference;
};
#pragma pack(pop)
static_assert(sizeof(StockJournalBooking) == 28);
static_assert(sizeof(StockJournalReference) == 28);
inline constexpr int64_t kStockJournalRecordSize = 28;

// The two stock values of an article's extension record, and its purchase
// price.
struct ArticleStock {
  foundation::Real48 issues;  // booked out in all
  foundation::Real48 stock;   // on hand
  foundation::Real48 purchasePrice;
};

// How a unit reaches the article file; the program installs them, tests
// answer. Reading: none when the article is not found.
struct ArticleStockAccess {
  std::function<std::optional<ArticleStock>(const foundation::ShortStr& number)> read;
  // Saves the two values into the article's extension record; false when
  // the save failed.
  std::function<bool(const foundation::ShortStr& number, foundation::Real48 issues, foundation::Real48 stock)>
      write;
};

// The journal of the installation: "prot.dat" (euro mode "prot.eat") in the
// master-data directory, and the intended booking beside it.
std::string StockJournalPath();
std::string StockIntentPath();

// What BookArticleOutOfStock returns when the article file refused the save
// (it has said why).
inline constexpr int kArticleNotSaved = -1;

// The steps of a unit, for tests that end a process at each of them.
enum class StockBookingStep { IntentWritten, ArticleSaved, JournalWritten };
std::function<void(StockBookingStep)>& stockBookingStepHook();

// Appends one pair to the journal at `path` in one write, at the end found
// under an exclusive lock of the file (a torn tail is overwritten); 0 or the
// DOS I/O code.
[[nodiscard]] int AppendStockJournal(const std::string& path, const StockJournalBooking& booking,
                       const StockJournalReference& reference);

// One article of a document to book out of stock.
struct StockIssue {
  foundation::ShortStr number;
  foundation::Extended quantity = 0;
};

// Books the articles of one document out of stock as one unit: every one
// found is booked out (its extension's booked-out total grows by the
// quantity, its stock falls by it, and its pair goes into the journal), or
// none is. Articles not found are passed over. Before any extension is
// touched, the intended booking of all of them is written; a failure at any
// step puts back what was saved, and a unit a kill ended is finished (every
// article saved) or taken back by the next one. `booked` counts the articles
// booked; 0, the DOS I/O code, or kArticleNotSaved.
[[nodiscard]] int BookDocumentOutOfStock(const ArticleStockAccess& article, const std::vector<StockIssue>& issues,
                           const foundation::ShortStr& documentNumber, uint16_t today, int& booked);

// Books `quantity` of the article out of its stock as one unit: the pair
// (today's date, the number, the quantity; the document number, the
// purchase price) goes into the journal exactly when the extension's booked
// out total grows by the quantity and its stock falls by it. An intended
// booking another unit left behind is finished or dropped first. `booked`
// tells whether the article was found and booked; 0, the DOS I/O code, or
// kArticleNotSaved. Whatever fails, the article and the journal agree.
[[nodiscard]] int BookArticleOutOfStock(const ArticleStockAccess& article, const foundation::ShortStr& number,
                          foundation::Extended quantity, const foundation::ShortStr& documentNumber,
                          uint16_t today, bool& booked);

// Finishes or drops, under the journal's lock, an intended booking a unit
// left behind, as the next stock booking would; nothing to do (0) when
// there is none. 0 or the DOS I/O code.
[[nodiscard]] int FinishPendingStockBooking(const ArticleStockAccess& article);

}  // namespace costing
