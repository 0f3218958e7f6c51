#include "costing/stockjournal.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "foundation/bookjournal.h"
#include "foundation/helpers.h"
#include "foundation/isam.h"
#include "foundation/startconfig.h"
#include "platform/paths.h"

namespace costing {

namespace {

using foundation::Real48;
using foundation::ShortStr;

constexpr char kIntentTag[4] = {'S', 'B', 'K', '1'};

#pragma pack(push, 1)
// The intended booking of one article, written before its extension is.
struct StockIntent {
  char tag[4] = {};
  int64_t journalOffset = 0;  // where the pair goes
  StockJournalPair pair;
  Real48 issuesBefore, stockBefore, issuesAfter, stockAfter;
  uint32_t checksum = 0;  // CRC-32 of every byte before it
};
#pragma pack(pop)
static_assert(sizeof(StockIntent) == 4 + 8 + 56 + 4 * 6 + 4);

uint32_t ChecksumOf(const StockIntent& intent) {
  return foundation::JournalChecksum(
      std::string_view(reinterpret_cast<const char*>(&intent), offsetof(StockIntent, checksum)));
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
      file_.close();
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
  Place find(int64_t offset, const StockJournalPair& pair) {
    const int64_t size = file_.size();
    if (size <= offset) return Place::Elsewhere;
    const auto n = static_cast<std::size_t>(std::min<int64_t>(size - offset, sizeof pair));
    StockJournalPair there;
    if (!file_.readAt(offset, &there, n) || std::memcmp(&there, &pair, n) != 0) return Place::Elsewhere;
    return n == sizeof pair ? Place::Whole : Place::Started;
  }
  // Writes and flushes the pair; a failed write is cut off again. 0 or the
  // DOS code.
  int write(int64_t offset, const StockJournalPair& pair) {
    if (file_.writeAt(offset, &pair, sizeof pair) && file_.flush()) return 0;
    const int code = file_.dosError();
    file_.truncate(offset);
    return code;
  }
  int close() {
    if (!file_.isOpen()) return 0;
    plat::UnlockRegion(file_, 0, 0);
    return file_.close() ? 0 : file_.dosError();
  }

 private:
  plat::File file_;
};

// Torn: shorter than a whole intended booking (a station killed while
// writing it); Damaged: of its length or longer, but not one.
enum class IntentRead { None, Torn, Damaged, Whole, Failed };

IntentRead ReadIntent(const std::string& path, StockIntent& intent, int& code) {
  plat::File file;
  if (!file.open(path, plat::OpenMode::Read)) {
    if (!plat::FileExists(path)) return IntentRead::None;
    code = file.dosError();
    return IntentRead::Failed;
  }
  const int64_t size = file.size();
  if (size >= 0 && size < static_cast<int64_t>(sizeof intent)) return IntentRead::Torn;
  const bool whole = size == static_cast<int64_t>(sizeof intent) && file.readAt(0, &intent, sizeof intent) &&
                     std::memcmp(intent.tag, kIntentTag, sizeof kIntentTag) == 0 &&
                     intent.checksum == ChecksumOf(intent);
  return whole ? IntentRead::Whole : IntentRead::Damaged;
}

int WriteIntent(const std::string& path, StockIntent intent) {
  intent.checksum = ChecksumOf(intent);
  plat::File file;
  if (file.create(path) && file.writeAt(0, &intent, sizeof intent) && file.flush() && file.close()) return 0;
  const int code = file.dosError();
  file.close();
  plat::RemoveFile(path);
  return code;
}

// Whether the extension was saved with the intended values. When the
// article was changed again since, the booked-out total tells: only stock
// bookings move it.
bool WasSaved(const ArticleStockAccess& article, const StockIntent& intent) {
  const auto now = article.read ? article.read(intent.pair.booking.articleNumber.str()) : std::nullopt;
  if (!now) return false;  // the article is gone, and its stock with it
  if (SameValue(now->issues, intent.issuesAfter) && SameValue(now->stock, intent.stockAfter)) return true;
  if (SameValue(now->issues, intent.issuesBefore) && SameValue(now->stock, intent.stockBefore)) return false;
  return !SameValue(now->issues, intent.issuesBefore);
}

// Finishes or drops the intended booking a unit left behind: its pair goes
// into the journal exactly when its extension was saved. 0 or the DOS code.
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
  // A torn intended booking was never acted on.
  if (read == IntentRead::Whole) {
    const LockedJournal::Place place = journal.find(intent.journalOffset, intent.pair);
    if (place != LockedJournal::Place::Whole && WasSaved(article, intent)) {
      const int64_t at = place == LockedJournal::Place::Started ? intent.journalOffset : journal.end();
      if (at < 0) return plat::DosIoCode(EIO);
      if ((code = journal.write(at, intent.pair)) != 0) return code;
    }
  }
  int err = 0;
  return plat::RemoveFile(path, &err) ? 0 : plat::DosIoCode(err);
}

}  // namespace

std::string StockJournalPath() {
  return foundation::config().pathTable[1] + foundation::config().names.protocolFile;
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
  if (const int code = journal.write(end, StockJournalPair{booking, reference})) return code;
  return journal.close();
}

int FinishPendingStockBooking(const ArticleStockAccess& article) {
  if (!plat::FileExists(StockIntentPath())) return 0;
  LockedJournal journal;
  if (int code = journal.open(StockJournalPath())) return code;
  if (int code = FinishIntent(journal, article)) return code;
  return journal.close();
}

int BookArticleOutOfStock(const ArticleStockAccess& article, const ShortStr& number,
                          foundation::Extended quantity, const ShortStr& documentNumber, uint16_t today,
                          bool& booked) {
  booked = false;
  LockedJournal journal;
  if (int code = journal.open(StockJournalPath())) return code;
  if (int code = FinishIntent(journal, article)) return code;
  const auto before = article.read ? article.read(number) : std::nullopt;
  if (!before) return journal.close();  // not found: passed over

  StockIntent intent;
  std::memcpy(intent.tag, kIntentTag, sizeof kIntentTag);
  intent.journalOffset = journal.end();
  if (intent.journalOffset < 0) return plat::DosIoCode(EIO);
  intent.pair.booking.date = today;
  intent.pair.booking.articleNumber = number;
  intent.pair.booking.quantity = Real48(quantity);
  intent.pair.reference.documentNumber = documentNumber.substr(0, 20);
  intent.pair.reference.purchasePrice = before->purchasePrice;
  intent.issuesBefore = before->issues;
  intent.stockBefore = before->stock;
  intent.issuesAfter = Real48(before->issues.value() + quantity);
  intent.stockAfter = Real48(before->stock.value() - quantity);
  const std::string path = StockIntentPath();
  if (int code = WriteIntent(path, intent)) return code;
  Report(StockBookingStep::IntentWritten);

  if (!article.write(number, intent.issuesAfter, intent.stockAfter)) {
    // The article file reported why; what it holds now decides.
    FinishIntent(journal, article);
    return kArticleNotSaved;
  }
  Report(StockBookingStep::ArticleSaved);
  if (int code = journal.write(intent.journalOffset, intent.pair)) {
    // The journal cannot take the pair: the article goes back as it was; if
    // even that fails, the next unit finishes the booking.
    if (article.write(number, intent.issuesBefore, intent.stockBefore)) plat::RemoveFile(path);
    return code;
  }
  Report(StockBookingStep::JournalWritten);
  booked = true;
  // Left behind, the intended booking finds its pair in the journal and goes.
  plat::RemoveFile(path);
  return journal.close();
}

}  // namespace costing
