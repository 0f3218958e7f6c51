#pragma once
// The outgoing-invoice book ("RA-Buch"): the book file of 53-byte records
// and its companion of 205-byte records, kept record for record in step in
// the client directory. Only whole records are read (a torn tail is not),
// and only what a command needs: a booking searches the book's records in
// place and never reads the companion; the list walks the book for its
// order and reads both records of a line (of the companion only the two
// name fields) when it shows the line; the print takes the two name fields
// of each companion record. Every change of them (a booking with all its
// records, a removal, a clear) goes through the journal "rabuch.jnl" beside
// them, so that a station dying mid-change leaves both files as before or
// as after it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/real48.h"
#include "foundation/shortstring.h"
#include "foundation/shortstrtype.h"
#include "platform/io/file.h"

namespace costing {

using foundation::Real48;
using foundation::ShortStr;
using foundation::ShortString;

inline constexpr char kRemovedInvoiceNumber[] = "#####";
inline constexpr char kNoInvoiceDate[] = "00.00.00";

[[nodiscard]] bool IsPassedOverRecord(const char* record);

#pragma pack(push, 1)
struct InvoiceBookRecord {
  ShortString<10> number;  // padded to the number length; "#####" when removed
  ShortString<6> customerNumber;
  uint16_t dueDate = 0;
  uint16_t cashDiscountDate = 0;
  ShortString<10> name;  // the first 10 characters of the customer name, or a continuation marker
  Real48 amount;
  Real48 vat;
  char date[8] = {'0', '0', '.', '0', '0', '.', '0', '0'};  // "dd.mm.yy"; "00.00.00": removed or continuation

  ShortStr dateText() const { return ShortStr(date, sizeof date); }
  void setDate(const ShortStr& text);
  [[nodiscard]] bool passedOver() const { return IsPassedOverRecord(reinterpret_cast<const char*>(this)); }
  // "#####", "00.00.00", both amounts 0; the other fields stay.
  void markRemoved();
};

// The companion's address record, written for every invoice.
struct InvoiceBookAddressRecord {
  ShortString<40> lines[4];  // address lines 2-5, padded to 40
  uint8_t cashDiscountPerMille = 0;
  ShortString<30> line1;
  ShortString<8> nameContinuation;  // characters 11-18 of the customer name
};

// The companion's split record: amounts per account group.
struct InvoiceBookSplitRecord {
  ShortString<80> subject;
  ShortString<10> terms;
  uint8_t count = 0;  // 1 for the cost-centre record, 5 for a split record
  ShortString<8> names[5];
  Real48 amounts[5];
  Real48 vats[5];
  uint8_t zero[7] = {};
};
#pragma pack(pop)
static_assert(sizeof(InvoiceBookRecord) == 53);
static_assert(offsetof(InvoiceBookRecord, amount) == 33);
static_assert(offsetof(InvoiceBookRecord, date) == 45);
static_assert(sizeof(InvoiceBookAddressRecord) == 205);
static_assert(offsetof(InvoiceBookAddressRecord, cashDiscountPerMille) == 164);
static_assert(offsetof(InvoiceBookAddressRecord, nameContinuation) == 196);
static_assert(sizeof(InvoiceBookSplitRecord) == 205);
static_assert(offsetof(InvoiceBookSplitRecord, amounts) == 138);
static_assert(offsetof(InvoiceBookSplitRecord, vats) == 168);

inline constexpr int64_t kBookRecordSize = sizeof(InvoiceBookRecord);
inline constexpr int64_t kCompanionRecordSize = sizeof(InvoiceBookAddressRecord);

// The marker of continuation record k of n: four characters of code 10 and
// the two numbers as three digits each.
ShortStr ContinuationMarker(int k, int n);
inline constexpr int kMaxContinuationRecords = 999;
// Whether a book record, given as its bytes, is a continuation record by its
// marker (four characters of code 10 and six digits in the name field),
// whatever its date says.
[[nodiscard]] bool HasContinuationMarker(const char* record);
// Whether a book record, given as its bytes, is no invoice: dated
// "00.00.00" (removed or continuation) or carrying a continuation marker.
[[nodiscard]] bool IsPassedOverRecord(const char* record);
// What is wrong with the sizes of the book and its companion, as the notice
// that tells it (empty when nothing is): a file of no whole number of
// records or a companion of more records than the book. A companion of
// fewer is no damage: a booking of invoice book mode 1 (which the user may
// switch to for a session) writes no companion record, and the next booking
// of mode 2 writes its own at its invoice's record number. A booking goes
// on after it: it writes whole records, the torn one included.
ShortStr InvoiceBookSizeNotice(const std::string& bookPath, const std::string& companionPath, bool booking);
// The number of continuation records that follow record `at` (by their
// markers: 1 of n, 2 of n ... n of n, all of its invoice number), at most
// kMaxContinuationRecords.
int ContinuationsAfter(const std::vector<InvoiceBookRecord>& book, std::size_t at);

// What the list shows of a companion record: the kind character at offset
// 164 and the name continuation at offset 196.
struct CompanionName {
  uint8_t kind = 0;
  ShortString<8> continuation;
};

// The name shown for a book record (at most 18 characters): its first part
// and, unless the companion record is missing (nullptr) or its kind
// character is 'm', the continuation. Written to `out`; returns the length.
std::size_t DisplayNameInto(const InvoiceBookRecord& record, const CompanionName* companion, char (&out)[18]);

// Visits whole records given as their bytes: the record number of the first,
// the bytes and the count; false stops the walk.
using RecordBlockVisit = std::function<bool(int64_t first, const char* bytes, int64_t count)>;

// The book and its companion as read under the lock "rabuch", and the
// records a change writes.
class InvoiceBook {
 public:
  // The files of the installation: path slot 11, names by the currency mode.
  InvoiceBook();
  InvoiceBook(std::string directory, std::string bookName, std::string companionName);

  // Reads the whole records of the book and the names of the companion's (a
  // missing companion reads empty); 0 or the DOS I/O code (a missing book
  // too when `bookRequired`).
  [[nodiscard]] int Load(bool bookRequired);

  std::vector<InvoiceBookRecord> book;
  std::vector<CompanionName> companionNames;

  // Takes the number of whole records of both files from their sizes,
  // reading nothing (a missing file holds none); 0 or the DOS I/O code.
  [[nodiscard]] int Measure();
  int64_t bookRecords() const { return bookRecords_; }
  int64_t companionRecords() const { return companionRecords_; }
  // The first record from the start that is not passed over and whose
  // trimmed number is `number` (-1: none), read in place block by block;
  // 0 or the DOS I/O code. Measure first.
  [[nodiscard]] int FindEntry(std::string_view number, int64_t& found) const;
  // Book records from `first` on, at most `count` (fewer at the end).
  int ReadBook(int64_t first, int64_t count, std::vector<InvoiceBookRecord>& records) const;

  // Both parts of the name shown for book record n (at most 18 characters):
  // the continuation is left out after the kind character 'm'. The Into
  // form writes them to `out` and returns their length.
  ShortStr DisplayName(std::size_t n) const;
  std::size_t DisplayNameInto(std::size_t n, char (&out)[18]) const;

  // Changes, committed together.
  void WriteBook(int64_t n, const InvoiceBookRecord& r);
  void WriteCompanion(int64_t n, const void* record);
  // Both files emptied.
  void ClearAll();
  // Writes the journal and applies it; 0 or the DOS I/O code. With a code
  // the files are as before, unless *pending is set: the change then waits
  // in the journal for room and the next holder of the lock completes it.
  [[nodiscard]] int Commit(bool* pending = nullptr);

  std::string JournalPath() const;
  std::string BookPath() const { return directory_ + bookName_; }
  std::string CompanionPath() const { return directory_ + companionName_; }
  const std::string& directory() const { return directory_; }
  const std::string& bookName() const { return bookName_; }
  const std::string& companionName() const { return companionName_; }

 private:
  std::string directory_, bookName_, companionName_;
  int64_t bookRecords_ = 0, companionRecords_ = 0;
  std::map<int64_t, std::string> bookWrites_, companionWrites_;
  bool cleared_ = false;
};

// The book and its companion open for reading, without holding them in
// memory: the book walked block by block through one buffer, and single
// entries read where they lie (what a list shows of the entries on screen).
class InvoiceBookReader {
 public:
  // Opens both files of the book (a missing one holds no records); 0 or
  // the DOS I/O code.
  [[nodiscard]] int Open(const InvoiceBook& book);
  int64_t bookRecords() const { return bookRecords_; }
  // The whole book from record 0 on, block by block; 0 or the DOS I/O code.
  [[nodiscard]] int ForEachBlock(const RecordBlockVisit& visit);
  // Book record n and what the list shows of its companion record (named
  // false when the companion has no record n); 0 or the DOS I/O code.
  [[nodiscard]] int ReadEntry(int64_t n, InvoiceBookRecord& record, CompanionName& name, bool& named);

 private:
  plat::File book_, companion_;
  int64_t bookRecords_ = 0, companionRecords_ = 0;
  std::vector<char> block_;
};

// Whether the installation's book holds an invoice of that number (trimmed;
// removed and continuation records are none); 0 or the DOS I/O code. The
// document numbering asks it before it gives an invoice number.
[[nodiscard]] int InvoiceNumberBooked(const ShortStr& number, bool& booked);

// Tells the user the outcome of a change that did not go through at once:
// document error 9 with the code (false), or that it will be completed once
// there is room (true: the change stands).
bool ReportBookCommit(int code, bool pending);

// Shows document error 9 with the I/O code; false.
bool ShowBookIoError(int code);

// The lock "rabuch" for one command or booking: while held, a journal left
// by a station that died is replayed first. held() is false when another
// station kept the lock (or the replay failed: error 9 was shown).
class InvoiceBookLock {
 public:
  InvoiceBookLock();
  ~InvoiceBookLock();
  InvoiceBookLock(const InvoiceBookLock&) = delete;
  InvoiceBookLock& operator=(const InvoiceBookLock&) = delete;
  [[nodiscard]] bool held() const { return held_; }
  [[nodiscard]] bool refused() const { return refused_; }

 private:
  bool locked_ = false, held_ = false, refused_ = false;
};

}  // namespace costing
