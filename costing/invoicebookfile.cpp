/*
 * Treats the book and its companion as flat files of fixed-size records, so a record number times
 * the record size is its place in the file. Loading, searching and the reader share one way of
 * opening and one block walk. Changes are gathered by record number and reach the files only
 * through Commit, which turns them into one journal. The counts taken by Load or Measure bound
 * later searches and give Commit its file sizes, so one of the two comes first. The lock comes
 * before either, because taking it may replay a journal that changes both files.
 */
#include "costing/invoicebookfile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "documents/docerror.h"
#include "documents/docservices.h"
#include "foundation/bookjournal.h"
#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "platform/io/file.h"

namespace costing {

namespace {

// Records are read in blocks of this many bytes (whole records of either file).
constexpr std::size_t kBlockRecords = 8192;

// The number of whole records of a file (none when it is missing); 0 or the
// DOS I/O code (a missing file too when `required`).
int OpenRecords(plat::File& file, const std::string& path, int64_t recordSize, bool required,
                int64_t& count) {
  count = 0;
  if (!file.open(path, plat::OpenMode::Read)) {
    // Only DOS code 2, file not found, passes as an empty file; any other failure to open is
    // returned even when the file is not required.
    const int code = file.dosError();
    return code == 2 && !required ? 0 : code;
  }
  const int64_t size = file.size();
  if (size < 0) return file.dosError();
  // The division drops a torn tail: 120 bytes of 53-byte records count as 2, and the last 14 bytes
  // are never read.
  count = size / recordSize;
  return 0;
}

// A read can fail without leaving an error number; EIO then stands in, so that 0 is never
// converted as if it were the cause.
int ReadError(const plat::File& file) {
  return plat::DosIoCode(file.error() != 0 ? file.error() : EIO);
}

// Calls visit(first record's number, bytes, records) for the whole records
// of an open file from `first` on, block by block through `block` (sized
// once for the largest block), until it returns false.
template <typename Visit>
int ForEachBlock(plat::File& file, int64_t recordSize, int64_t first, int64_t count, std::vector<char>& block,
                 Visit visit) {
  // Holds the largest block this walk needs, for the book at most 8192 * 53 = 434176 bytes. With
  // `first` at or past `count` the clamp gives 0 and the loop below does not run.
  block.resize(static_cast<std::size_t>(recordSize * std::clamp<int64_t>(count - first, 0, kBlockRecords)));
  for (int64_t at = first; at < count;) {
    const int64_t n = std::min<int64_t>(count - at, kBlockRecords);
    if (!file.readAt(at * recordSize, block.data(), static_cast<std::size_t>(n * recordSize)))
      return ReadError(file);
    // Stopping early is no failure: the result is still 0, so a caller learns of a hit only from
    // what its visitor stored.
    if (!visit(at, block.data(), n)) break;
    at += n;
  }
  return 0;
}

// Tells whether a book record's trimmed invoice number is `number`
// (trimmed). Most records differ in their first character, where it is one
// that trimming keeps: told by one look-up, without trimming the number.
class NumberMatch {
 public:
  // Keeps a view, not a copy: the text of `number` must outlive this object. For "4711" the table
  // is true for '5' but false for '4' and for each character that trimming drops, since the number
  // may still begin behind such a character.
  explicit NumberMatch(std::string_view number) : number_(number) {
    if (number_.empty()) return;  // only blank numbers match: no first character tells
    for (int c = 0; c < 256; ++c) {
      const char ch = static_cast<char>(c);
      otherFirst_[static_cast<std::size_t>(c)] =
          ch != number_[0] && !foundation::TrimBlanksView(std::string_view(&ch, 1)).empty();
    }
  }
  bool operator()(const char* record) const {
    // The length byte comes from the file and may be damaged; the cap of 10 keeps the comparison
    // inside the number field.
    const std::size_t length = std::min<std::size_t>(static_cast<uint8_t>(record[0]), 10);
    if (length > 0 && otherFirst_[static_cast<uint8_t>(record[1])]) return false;
    return foundation::TrimBlanksView(std::string_view(record + 1, length)) == number_;
  }

 private:
  std::string_view number_;
  // The first characters that tell a number is another: kept by trimming,
  // and not the first of `number_`.
  std::array<bool, 256> otherFirst_{};
};

// What the list shows of a companion record, from its bytes from the kind
// character on.
constexpr auto kCompanionKindAt = offsetof(InvoiceBookAddressRecord, cashDiscountPerMille);
// `tail` must start at offset 164 of the record, so the continuation lies 32 bytes into it. It is
// copied with its length byte.
CompanionName NameOfCompanionTail(const char* tail) {
  CompanionName name;
  name.kind = static_cast<uint8_t>(tail[0]);
  std::memcpy(static_cast<void*>(&name.continuation),
              tail + offsetof(InvoiceBookAddressRecord, nameContinuation) - kCompanionKindAt,
              sizeof name.continuation);
  return name;
}

std::string Raw(const void* record, std::size_t size) {
  return std::string(static_cast<const char*>(record), size);
}

}  // namespace

// name[0] is the length byte, so the marker's characters are name[1] to name[10]: four of code 10,
// then the six digits, such as 002013 for record 2 of 13.
bool HasContinuationMarker(const char* record) {
  const char* name = record + offsetof(InvoiceBookRecord, name);
  if (static_cast<uint8_t>(name[0]) != 10 || std::memcmp(name + 1, "\x0A\x0A\x0A\x0A", 4) != 0) return false;
  return std::all_of(name + 5, name + 11, [](char c) { return c >= '0' && c <= '9'; });
}

// Either sign is enough. The date finds removed records, whose name field stays as it was; the
// marker still finds a continuation record whose date was damaged.
bool IsPassedOverRecord(const char* record) {
  return std::memcmp(record + offsetof(InvoiceBookRecord, date), kNoInvoiceDate,
                     sizeof InvoiceBookRecord::date) == 0 ||
         HasContinuationMarker(record);
}

// Looks at the files themselves, not at counts taken earlier. A book of 540 bytes has 10 records
// and 10 bytes over; a companion of 12 records beside it is told as 12 instead of 10. A missing
// file counts as empty.
ShortStr InvoiceBookSizeNotice(const std::string& bookPath, const std::string& companionPath, bool booking) {
  auto sizeOf = [](const std::string& path) {
    plat::File file;
    return file.open(path, plat::OpenMode::Read) ? file.size() : int64_t{-1};
  };
  const int64_t book = std::max<int64_t>(sizeOf(bookPath), 0), companion = sizeOf(companionPath);
  const int64_t bookRecords = book / kBookRecordSize,
                companionRecords = std::max<int64_t>(companion, 0) / kCompanionRecordSize;
  ShortStr told;
  if (book % kBookRecordSize != 0)
    told += " Das RA-Buch endet mit einem unvollst\x84ndigen Eintrag (" +
            std::to_string(book % kBookRecordSize) +
            (booking ? " Bytes), den diese Buchung \x81"
                       "berschreibt."
                     : " Bytes), der nicht aufgef\x81hrt wird.");
  if (companion > 0 && companion % kCompanionRecordSize != 0)
    told += " Die Zusatzdatei endet mit einem unvollst\x84ndigen Satz.";
  if (companionRecords > bookRecords)
    told += " Die Zusatzdatei hat " + std::to_string(companionRecords) + " statt " +
            std::to_string(bookRecords) +
            " S\x84tze: Adressen und Namen passen evtl. nicht zu den Rechnungen.";
  if (told.empty()) return told;
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit, the
  // "d" of "digt" would become part of \x84. The same holds for \x81 before "berschreibt".
  return "RA-Buch besch\x84"
         "digt!" +
         told;
}

// The field has no length byte, so its 8 characters must all be filled: longer text is cut and
// shorter text is padded with blanks.
void InvoiceBookRecord::setDate(const ShortStr& text) {
  const ShortStr fitted = foundation::PadRightBlanks(text.substr(0, sizeof date), sizeof date);
  std::memcpy(date, fitted.data(), sizeof date);
}

// The record keeps its place, so the records behind it and the companion stay in step. It is the
// date, not the number, that makes passedOver() true afterwards.
void InvoiceBookRecord::markRemoved() {
  number = kRemovedInvoiceNumber;
  setDate(kNoInvoiceDate);
  amount = Real48();
  vat = Real48();
}

bool ShowBookIoError(int code) {
  documents::CheckIoResult(code);
  return false;
}

// `pending` decides before `code`: a change waiting in the journal counts as made, so true is
// returned whatever the code is.
bool ReportBookCommit(int code, bool pending) {
  if (!pending) return ShowBookIoError(code);
  foundation::ShowNotice(
      "Die Buchung im RA-Buch wird abgeschlossen, sobald auf dem Datentr\x84ger wieder Platz frei ist.");
  return true;
}

// k = 2 and n = 13 give "002013" behind the four characters of code 10. Numbers above 999 are not
// cut and would make the marker longer than the 10 characters of the name field.
ShortStr ContinuationMarker(int k, int n) {
  auto three = [](int v) {
    ShortStr s = std::to_string(v);
    return ShortStr(3 - std::min<std::size_t>(3, s.size()), '0') + s;
  };
  return ShortStr(4, '\x0A') + three(k) + three(n);
}

// All or nothing: if one record of the group is missing, out of order or of another number, the
// result is 0 and not the length of the part that fits.
int ContinuationsAfter(const std::vector<InvoiceBookRecord>& book, std::size_t at) {
  if (at + 1 >= book.size()) return 0;
  const InvoiceBookRecord& first = book[at + 1];
  const ShortStr marker = first.name.str();
  // The first 7 characters are the four of code 10 and "001"; the three left are the group's size
  // n, which each further marker must repeat.
  if (!first.passedOver() || marker.size() != 10 || marker.compare(0, 7, ShortStr(4, '\x0A') + "001") != 0)
    return 0;
  const int n = std::atoi(marker.substr(7).c_str());
  if (n < 1) return 0;
  const ShortStr number = foundation::TrimBlanks(book[at].number.str());
  for (int k = 1; k <= n; ++k) {
    // The group claims more records than the book has left, so it is incomplete.
    if (at + k >= book.size()) return 0;
    const InvoiceBookRecord& r = book[at + k];
    if (!r.passedOver() || r.name.str() != ContinuationMarker(k, n) ||
        foundation::TrimBlanks(r.number.str()) != number)
      return 0;
  }
  return n;
}

InvoiceBook::InvoiceBook()
    : InvoiceBook(foundation::config().pathTable[foundation::kClientDirectory],
                  foundation::config().names.invoiceBook, foundation::config().names.invoiceBookParallel) {}

InvoiceBook::InvoiceBook(std::string directory, std::string bookName, std::string companionName)
    : directory_(std::move(directory)),
      bookName_(std::move(bookName)),
      companionName_(std::move(companionName)) {}

// Sets the same two counts as Measure. The vectors are to be used only after a 0: when a read
// fails they may already have their new size without the file's contents.
int InvoiceBook::Load(bool bookRequired) {
  book.clear();
  companionNames.clear();
  plat::File file;
  if (const int code = OpenRecords(file, directory_ + bookName_, kBookRecordSize, bookRequired, bookRecords_))
    return code;
  book.resize(static_cast<std::size_t>(bookRecords_));
  // The bytes go straight into the records, which works because the struct is packed to the 53
  // bytes of the file's layout.
  if (!book.empty() && !file.readAt(0, book.data(), book.size() * sizeof(InvoiceBookRecord)))
    return ReadError(file);
  if (const int code =
          OpenRecords(file, directory_ + companionName_, kCompanionRecordSize, false, companionRecords_))
    return code;
  companionNames.resize(static_cast<std::size_t>(companionRecords_));
  std::vector<char> block;
  return ForEachBlock(file, kCompanionRecordSize, 0, companionRecords_, block,
                      [&](int64_t first, const char* bytes, int64_t n) {
                        for (int64_t k = 0; k < n; ++k)
                          companionNames[static_cast<std::size_t>(first + k)] =
                              NameOfCompanionTail(bytes + k * kCompanionRecordSize + kCompanionKindAt);
                        return true;
                      });
}

int InvoiceBook::Measure() {
  plat::File file;
  if (const int code = OpenRecords(file, directory_ + bookName_, kBookRecordSize, false, bookRecords_))
    return code;
  return OpenRecords(file, directory_ + companionName_, kCompanionRecordSize, false, companionRecords_);
}

int InvoiceBook::FindEntry(std::string_view number, int64_t& found) const {
  found = -1;
  plat::File file;
  int64_t count = 0;
  if (const int code = OpenRecords(file, directory_ + bookName_, kBookRecordSize, false, count)) return code;
  // Searches no further than the count taken by Measure or Load. Without either that count is 0,
  // and the search ends with -1 and code 0 even if the number is in the book.
  count = std::min(count, bookRecords_);
  const NumberMatch numberIs(number);
  std::vector<char> block;
  return ForEachBlock(file, kBookRecordSize, 0, count, block,
                      [&](int64_t first, const char* bytes, int64_t n) {
                        for (int64_t k = 0; k < n; ++k) {
                          const char* record = bytes + k * kBookRecordSize;
                          // Continuation records carry their invoice's number too, so a matching
                          // number alone does not make an entry.
                          if (!numberIs(record) || IsPassedOverRecord(record)) continue;
                          found = first + k;
                          return false;
                        }
                        return true;
                      });
}

int InvoiceBook::ReadBook(int64_t first, int64_t count, std::vector<InvoiceBookRecord>& records) const {
  records.clear();
  plat::File file;
  int64_t total = 0;
  if (const int code = OpenRecords(file, directory_ + bookName_, kBookRecordSize, false, total)) return code;
  // With 100 records, first = 98 and count = 5 this gives 2; a `first` past the end gives 0.
  // `count` must not be negative, as it is the clamp's upper bound.
  count = std::clamp<int64_t>(std::min(total, bookRecords_) - first, 0, count);
  records.resize(static_cast<std::size_t>(count));
  if (count > 0 && !file.readAt(first * kBookRecordSize, records.data(), records.size() * kBookRecordSize))
    return ReadError(file);
  return 0;
}

std::size_t DisplayNameInto(const InvoiceBookRecord& record, const CompanionName* companion,
                            char (&out)[18]) {
  const std::string_view first = record.name.view();
  std::size_t length = std::min(first.size(), sizeof out);
  std::memcpy(out, first.data(), length);
  if (companion && companion->kind != 'm') {
    const std::string_view rest = companion->continuation.view();
    // Only the room left in `out` is filled: 10 characters and 8 more make exactly 18. No
    // terminating zero is written, so callers need the returned length.
    const std::size_t more = std::min(rest.size(), sizeof out - length);
    std::memcpy(out + length, rest.data(), more);
    length += more;
  }
  return length;
}

std::size_t InvoiceBook::DisplayNameInto(std::size_t n, char (&out)[18]) const {
  // `n` must be below book.size(), which is not checked here; a companion with fewer records is
  // allowed for.
  return costing::DisplayNameInto(book[n], n < companionNames.size() ? &companionNames[n] : nullptr, out);
}

ShortStr InvoiceBook::DisplayName(std::size_t n) const {
  char name[18];
  return ShortStr(name, DisplayNameInto(n, name));
}

void InvoiceBook::WriteBook(int64_t n, const InvoiceBookRecord& r) {
  // The bytes are copied, so the caller may reuse the record at once. A second write to the same
  // number replaces the first.
  bookWrites_[n] = Raw(&r, sizeof r);
}

// `record` must point to a full 205 bytes, either an address record or a split record.
void InvoiceBook::WriteCompanion(int64_t n, const void* record) {
  companionWrites_[n] = Raw(record, kCompanionRecordSize);
}

// Drops the writes gathered so far; those made after it still count and go into the emptied files.
void InvoiceBook::ClearAll() {
  cleared_ = true;
  bookWrites_.clear();
  companionWrites_.clear();
}

int InvoiceBook::Commit(bool* pending) {
  foundation::FileJournal journal;
  auto change = [&](const std::string& name, int64_t recordSize, std::size_t count,
                    const std::map<int64_t, std::string>& writes) {
    foundation::JournalFileChange c{name, recordSize, 0, {}};
    // The size after the change starts from the measured count, or from 0 after a clear, and grows
    // to the highest record written. With 100 book records, a write to record 100 gives 101 * 53 =
    // 5353 bytes, while one to record 40 leaves 5300. Without Load or Measure the count would be 0
    // and the size too small.
    int64_t records = cleared_ ? 0 : static_cast<int64_t>(count);
    for (const auto& [n, bytes] : writes) {
      c.records.push_back({n, bytes});
      records = std::max(records, n + 1);
    }
    c.sizeAfter = records * recordSize;
    journal.files.push_back(std::move(c));
  };
  change(bookName_, kBookRecordSize, static_cast<std::size_t>(bookRecords_), bookWrites_);
  // The companion joins the journal only when it has writes or is to be emptied, so a removal that
  // touches just the book leaves it out.
  if (cleared_ || !companionWrites_.empty())
    change(companionName_, kCompanionRecordSize, static_cast<std::size_t>(companionRecords_),
           companionWrites_);
  const int code = foundation::CommitFileJournal(JournalPath(), journal, pending);
  // The gathered changes are dropped whatever the outcome, so a failed change must be written
  // again before another Commit. The record counts are not renewed here: Measure or Load again
  // before using them.
  bookWrites_.clear();
  companionWrites_.clear();
  cleared_ = false;
  return code;
}

std::string InvoiceBook::JournalPath() const {
  return directory_ + foundation::kInvoiceBookJournalName;
}

// Takes only the paths from `book` and counts the records itself, so `book` need not be measured
// first.
int InvoiceBookReader::Open(const InvoiceBook& book) {
  if (const int code = OpenRecords(book_, book.BookPath(), kBookRecordSize, false, bookRecords_)) return code;
  return OpenRecords(companion_, book.CompanionPath(), kCompanionRecordSize, false, companionRecords_);
}

int InvoiceBookReader::ForEachBlock(const RecordBlockVisit& visit) {
  return costing::ForEachBlock(book_, kBookRecordSize, 0, bookRecords_, block_, visit);
}

int InvoiceBookReader::ReadEntry(int64_t n, InvoiceBookRecord& record, CompanionName& name, bool& named) {
  named = false;
  // Without this check a number past the end would show up as a read error, or read a torn tail.
  if (n < 0 || n >= bookRecords_) return plat::DosIoCode(EINVAL);
  if (!book_.readAt(n * kBookRecordSize, &record, sizeof record)) return ReadError(book_);
  // A missing companion record is no error: `named` stays false and `name` is left untouched.
  if (n >= companionRecords_) return 0;
  // The companion's record from its kind character on: one read for both fields.
  char tail[kCompanionRecordSize - kCompanionKindAt];
  if (!companion_.readAt(n * kCompanionRecordSize + kCompanionKindAt, tail, sizeof tail))
    return ReadError(companion_);
  name = NameOfCompanionTail(tail);
  named = true;
  return 0;
}

// On an error `booked` is false as well, so the code must be looked at before the answer is
// believed.
int InvoiceNumberBooked(const ShortStr& number, bool& booked) {
  booked = false;
  InvoiceBook book;
  int64_t found = -1;
  int code = book.Measure();
  if (code == 0) code = book.FindEntry(foundation::TrimBlanks(number), found);
  booked = found >= 0;
  return code;
}

InvoiceBookLock::InvoiceBookLock() {
  auto& services = documents::services();
  if (services.lockRecordByKey && services.lockRecordByKey(foundation::kInvoiceBookLockKey) != 0) {
    refused_ = true;
    return;
  }
  // Set before the replay, so that the destructor gives the lock back even when the replay fails
  // and held() stays false. Without an installed lock service the lock counts as taken.
  locked_ = true;
  int code = 0;
  std::string keptAs;
  switch (foundation::ReplayFileJournal(InvoiceBook().JournalPath(), &code, &keptAs)) {
    case foundation::ReplayOutcome::Failed:
      ShowBookIoError(code);
      return;
    case foundation::ReplayOutcome::Damaged:
      // Nothing of it was applied; the book stays as it is.
      foundation::ShowNotice(foundation::InvoiceBookJournalDamagedNotice(keptAs));
      break;
    default:
      break;
  }
  held_ = true;
}

InvoiceBookLock::~InvoiceBookLock() {
  auto& services = documents::services();
  // A refused lock is not released here, since another station holds it.
  if (locked_ && services.unlockRecordByKey) services.unlockRecordByKey(foundation::kInvoiceBookLockKey);
}

}  // namespace costing
