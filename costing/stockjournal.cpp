#include "costing/stockjournal.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/bookjournal.h"
#include "foundation/helpers.h"
#include "foundation/isam.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "platform/io/paths.h"

namespace costing {

namespace {

using foundation::Real48;
using foundation::ShortStr;

constexpr char kIntentTag[4] = {'S', 'B', 'K', '2'};
constexpr char kOneArticleTag[4] = {'S', 'B', 'K', '1'};  // of one article, as older units wrote it

#pragma pack(push, 1)
// One article of an intended booking: its pair and the extension's values.
struct StockIntentItem {
  StockJournalPair pair;
  Real48 issuesBefore, stockBefore, issuesAfter, stockAfter;
};
struct StockIntentHead {
  char tag[4] = {};
  int64_t journalOffset = 0;  // where the pairs go
  int32_t count = 0;          // the articles; kOneArticleTag: none, one item follows
};
#pragma pack(pop)
static_assert(sizeof(StockIntentItem) == 56 + 4 * 6);
constexpr std::size_t kOneArticleHead = 4 + 8;
constexpr int64_t kOneArticleBytes = kOneArticleHead + sizeof(StockIntentItem) + 4;
constexpr int64_t kMostIntentItems = 100000;

// The intended booking of one document, written before any extension is:
// the head, every article's item, and the CRC-32 of all bytes before it.
struct StockIntent {
  int64_t journalOffset = 0;
  std::vector<StockIntentItem> items;

  std::string pairs() const {
    std::string bytes;
    for (const StockIntentItem& item : items)
      bytes.append(reinterpret_cast<const char*>(&item.pair), sizeof item.pair);
    return bytes;
  }
};

std::string EncodeIntent(const StockIntent& intent) {
  StockIntentHead head;
  std::memcpy(head.tag, kIntentTag, sizeof kIntentTag);
  head.journalOffset = intent.journalOffset;
  head.count = static_cast<int32_t>(intent.items.size());
  std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
  for (const StockIntentItem& item : intent.items)
    bytes.append(reinterpret_cast<const char*>(&item), sizeof item);
  const uint32_t checksum = foundation::JournalChecksum(bytes);
  return bytes.append(reinterpret_cast<const char*>(&checksum), sizeof checksum);
}

bool SameValue(const Real48& a, const Real48& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void Report(StockBookingStep step) {
  if (const auto& hook = stockBookingStepHook()) hook(step);
}

// The journal, open and locked exclusively while a unit runs: every station
// finds the end the last one left, and the intended booking beside the
// journal is only ever touched under this lock. The lock falls with the
// close, or with the process.
class LockedJournal {
 public:
  ~LockedJournal() { close(); }
  // 0 or the DOS code.
  int open(const std::string& path) {
    if (!file_.createOrOpenExisting(path)) return file_.dosError();
    int err = 0;
    if (!plat::LockRegionWait(file_, 0, 0, plat::LockKind::Exclusive, &err)) {
      file_.release();
      return plat::DosIoCode(err);
    }
    return 0;
  }
  // After the last whole record (a torn tail is overwritten); -1 when the
  // size cannot be read.
  int64_t end() {
    const int64_t size = file_.size();
    return size < 0 ? -1 : size / kStockJournalRecordSize * kStockJournalRecordSize;
  }
  // Where a pair meant for `offset` stands: Whole when it is there, Started
  // when the bytes from there to the end begin it (a torn write), Elsewhere
  // when the journal ends before `offset` or holds other bytes there.
  enum class Place { Whole, Started, Elsewhere };
  Place find(int64_t offset, const std::string& pairs) {
    const int64_t size = file_.size();
    if (size <= offset || pairs.empty()) return Place::Elsewhere;
    const auto n =
        static_cast<std::size_t>(std::min<int64_t>(size - offset, static_cast<int64_t>(pairs.size())));
    std::string there(n, '\0');
    if (!file_.readAt(offset, there.data(), n) || there != std::string_view(pairs).substr(0, n))
      return Place::Elsewhere;
    return n == pairs.size() ? Place::Whole : Place::Started;
  }
  // Writes and flushes the pairs in one write; a failed write is cut off
  // again. 0 or the DOS code.
  int write(int64_t offset, const std::string& pairs) {
    if (file_.writeAt(offset, pairs.data(), pairs.size()) && file_.flush()) return 0;
    const int code = file_.dosError();
    (void)file_.truncate(offset);  // the write's error is the one told
    return code;
  }
  int close() {
    if (!file_.isOpen()) return 0;
    (void)plat::UnlockRegion(file_, 0, 0);  // the close frees it as well
    return file_.close() ? 0 : file_.dosError();
  }

 private:
  plat::File file_;
};

// Torn: shorter than the intended booking its head announces (a station
// killed while writing it); Damaged: of its length or longer, but not one.
enum class IntentRead { None, Torn, Damaged, Whole, Failed };

IntentRead ReadIntent(const std::string& path, StockIntent& intent, int& code) {
  plat::File file;
  if (!file.open(path, plat::OpenMode::Read)) {
    if (!plat::FileExists(path)) return IntentRead::None;
    code = file.dosError();
    return IntentRead::Failed;
  }
  const int64_t size = file.size();
  StockIntentHead head;
  if (size >= 0 && size < static_cast<int64_t>(sizeof head)) return IntentRead::Torn;
  if (!file.readAt(0, &head, sizeof head)) return IntentRead::Damaged;
  const bool oneArticle = std::memcmp(head.tag, kOneArticleTag, sizeof head.tag) == 0;
  if (!oneArticle && std::memcmp(head.tag, kIntentTag, sizeof head.tag) != 0) {
    // No head of ours: cut short before the shortest booking, or damaged.
    return size < kOneArticleBytes ? IntentRead::Torn : IntentRead::Damaged;
  }
  const std::size_t headBytes = oneArticle ? kOneArticleHead : sizeof head;
  const int64_t count = oneArticle ? 1 : head.count;
  if (count < 1 || count > kMostIntentItems) return IntentRead::Damaged;
  const auto expected = static_cast<int64_t>(
      headBytes + static_cast<std::size_t>(count) * sizeof(StockIntentItem) + sizeof(uint32_t));
  if (size < expected) return IntentRead::Torn;
  std::string bytes(static_cast<std::size_t>(expected), '\0');
  if (size != expected || !file.readAt(0, bytes.data(), bytes.size())) return IntentRead::Damaged;
  uint32_t checksum = 0;
  std::memcpy(&checksum, bytes.data() + bytes.size() - sizeof checksum, sizeof checksum);
  if (checksum !=
      foundation::JournalChecksum(std::string_view(bytes).substr(0, bytes.size() - sizeof checksum)))
    return IntentRead::Damaged;
  intent.journalOffset = head.journalOffset;
  intent.items.resize(static_cast<std::size_t>(count));
  std::memcpy(intent.items.data(), bytes.data() + headBytes, intent.items.size() * sizeof(StockIntentItem));
  return IntentRead::Whole;
}

int WriteIntent(const std::string& path, const StockIntent& intent) {
  const std::string bytes = EncodeIntent(intent);
  plat::File file;
  if (file.create(path) && file.writeAt(0, bytes.data(), bytes.size()) && file.flush() && file.close())
    return 0;
  const int code = file.dosError();
  file.release();
  (void)plat::RemoveFile(path);  // the write's error is the one told
  return code;
}

// Whether the extension was saved with the intended values. When the
// article was changed again since, the booked-out total tells: only stock
// bookings move it.
bool WasSaved(const ArticleStockAccess& article, const StockIntentItem& intent) {
  const auto now = article.read ? article.read(intent.pair.booking.articleNumber.str()) : std::nullopt;
  if (!now) return false;  // the article is gone, and its stock with it
  if (SameValue(now->issues, intent.issuesAfter) && SameValue(now->stock, intent.stockAfter)) return true;
  if (SameValue(now->issues, intent.issuesBefore) && SameValue(now->stock, intent.stockBefore)) return false;
  return !SameValue(now->issues, intent.issuesBefore);
}

// Puts the articles that were saved back to their values before; 0 or
// kArticleNotSaved when one of them cannot be.
int TakeBack(const ArticleStockAccess& article, const StockIntent& intent) {
  int code = 0;
  for (const StockIntentItem& item : intent.items) {
    if (!WasSaved(article, item)) continue;
    if (!article.write(item.pair.booking.articleNumber.str(), item.issuesBefore, item.stockBefore))
      code = kArticleNotSaved;
  }
  return code;
}

// A whole intended booking: its pairs appended when every article of it was
// saved (unless they are in the journal already), else the saved ones put back.
int FinishOrTakeBack(LockedJournal& journal, const ArticleStockAccess& article, const StockIntent& intent) {
  const std::string pairs = intent.pairs();
  const LockedJournal::Place place = journal.find(intent.journalOffset, pairs);
  if (place == LockedJournal::Place::Whole) return 0;
  const bool allSaved = std::all_of(intent.items.begin(), intent.items.end(),
                                    [&](const StockIntentItem& item) { return WasSaved(article, item); });
  if (!allSaved) return TakeBack(article, intent);
  const int64_t at = place == LockedJournal::Place::Started ? intent.journalOffset : journal.end();
  if (at < 0) return plat::DosIoCode(EIO);
  return journal.write(at, pairs);
}

// Finishes, takes back or drops the intended booking a unit left behind:
// its pairs go into the journal exactly when every extension was saved. 0,
// the DOS code, or kArticleNotSaved when a saved extension cannot be put back.
int FinishIntent(LockedJournal& journal, const ArticleStockAccess& article) {
  const std::string path = StockIntentPath();
  StockIntent intent;
  int code = 0;
  const IntentRead read = ReadIntent(path, intent, code);
  if (read == IntentRead::None) return 0;
  if (read == IntentRead::Failed) return code;
  if (read == IntentRead::Damaged) {
    // Nothing in it can be trusted: it is kept aside for a look, and said so.
    const std::string aside = path + ".defekt";
    int err = 0;
    if (!plat::RenameFile(path, aside, &err)) return plat::DosIoCode(err);
    foundation::ShowNotice(
        "Die Datei " + path +
        " ist besch\x84"
        "digt, die darin vermerkte Lagerbuchung wird nicht nachgetragen. Sie liegt jetzt unter " +
        aside + ".");
    return 0;
  }
  // A torn intended booking was never acted on. A whole one is finished
  // when every article of it was saved, else taken back: the document is
  // booked out wholly or not at all.
  if (read == IntentRead::Whole && (code = FinishOrTakeBack(journal, article, intent)) != 0) return code;
  int err = 0;
  return plat::RemoveFile(path, &err) ? 0 : plat::DosIoCode(err);
}

}  // namespace

std::string StockJournalPath() {
  return foundation::config().pathTable[foundation::kMasterDataDirectory] +
         foundation::config().names.protocolFile;
}

std::string StockIntentPath() {
  return foundation::IsamForceExtension(StockJournalPath(),
                                        foundation::isamSettings().euroNames ? "ejn" : "jnl");
}

std::function<void(StockBookingStep)>& stockBookingStepHook() {
  static std::function<void(StockBookingStep)> hook;
  return hook;
}

int AppendStockJournal(const std::string& path, const StockJournalBooking& booking,
                       const StockJournalReference& reference) {
  LockedJournal journal;
  if (const int code = journal.open(path)) return code;
  const int64_t end = journal.end();
  if (end < 0) return plat::DosIoCode(EIO);
  const StockJournalPair pair{booking, reference};
  if (const int code = journal.write(end, std::string(reinterpret_cast<const char*>(&pair), sizeof pair)))
    return code;
  return journal.close();
}

int FinishPendingStockBooking(const ArticleStockAccess& article) {
  if (!plat::FileExists(StockIntentPath())) return 0;
  LockedJournal journal;
  if (int code = journal.open(StockJournalPath())) return code;
  if (int code = FinishIntent(journal, article)) return code;
  return journal.close();
}

int BookDocumentOutOfStock(const ArticleStockAccess& article, const std::vector<StockIssue>& issues,
                           const ShortStr& documentNumber, uint16_t today, int& booked) {
  booked = 0;
  LockedJournal journal;
  if (int code = journal.open(StockJournalPath())) return code;
  if (int code = FinishIntent(journal, article)) return code;

  StockIntent intent;
  intent.journalOffset = journal.end();
  if (intent.journalOffset < 0) return plat::DosIoCode(EIO);
  for (const StockIssue& issue : issues) {
    const auto before = article.read ? article.read(issue.number) : std::nullopt;
    if (!before) continue;  // not found: passed over
    StockIntentItem item;
    item.pair.booking.date = today;
    item.pair.booking.articleNumber = issue.number;
    item.pair.booking.quantity = Real48(issue.quantity);
    item.pair.reference.documentNumber = documentNumber.substr(0, 20);
    item.pair.reference.purchasePrice = before->purchasePrice;
    item.issuesBefore = before->issues;
    item.stockBefore = before->stock;
    item.issuesAfter = Real48(before->issues.value() + issue.quantity);
    item.stockAfter = Real48(before->stock.value() - issue.quantity);
    intent.items.push_back(item);
  }
  if (intent.items.empty()) return journal.close();
  const std::string path = StockIntentPath();
  if (int code = WriteIntent(path, intent)) return code;
  Report(StockBookingStep::IntentWritten);

  // Whatever fails, what was saved goes back; if even that fails, the
  // intended booking stays and the next unit takes it back.
  const auto giveUp = [&](int code) {
    if (TakeBack(article, intent) == 0) (void)plat::RemoveFile(path);
    return code;
  };
  for (const StockIntentItem& item : intent.items) {
    // The article file reports why a save failed.
    if (!article.write(item.pair.booking.articleNumber.str(), item.issuesAfter, item.stockAfter))
      return giveUp(kArticleNotSaved);
    Report(StockBookingStep::ArticleSaved);
  }
  if (int code = journal.write(intent.journalOffset, intent.pairs())) return giveUp(code);
  Report(StockBookingStep::JournalWritten);
  booked = static_cast<int>(intent.items.size());
  // Left behind, the intended booking finds its pairs in the journal and goes.
  (void)plat::RemoveFile(path);
  return journal.close();
}

int BookArticleOutOfStock(const ArticleStockAccess& article, const ShortStr& number,
                          foundation::Extended quantity, const ShortStr& documentNumber, uint16_t today,
                          bool& booked) {
  int count = 0;
  const int code = BookDocumentOutOfStock(article, {{number, quantity}}, documentNumber, today, count);
  booked = count == 1;
  return code;
}

}  // namespace costing
