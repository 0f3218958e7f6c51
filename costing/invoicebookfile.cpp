#include "costing/invoicebookfile.h"

#include <algorithm>
#include <cstring>

#include "documents/docerror.h"
#include "documents/docservices.h"
#include "foundation/bookjournal.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "platform/file.h"

namespace costing {

namespace {

// The whole records of a file; a missing file reads empty with its code.
int ReadRecords(const std::string& path, int64_t recordSize, std::string& bytes) {
  const plat::WholeFile whole = plat::ReadWholeFile(path, int64_t{1} << 31);
  if (!whole.ok()) return plat::DosIoCode(whole.error != 0 ? whole.error : EIO);
  const std::size_t whole_records = whole.bytes.size() / recordSize;
  bytes.assign(whole.bytes.begin(),
               whole.bytes.begin() + static_cast<std::ptrdiff_t>(whole_records * recordSize));
  return 0;
}

std::string Raw(const void* record, std::size_t size) {
  return std::string(static_cast<const char*>(record), size);
}

}  // namespace

void InvoiceBookRecord::setDate(const ShortStr& text) {
  const ShortStr fitted = foundation::PadRightBlanks(text.substr(0, sizeof date), sizeof date);
  std::memcpy(date, fitted.data(), sizeof date);
}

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

ShortStr ContinuationMarker(int k, int n) {
  auto three = [](int v) {
    ShortStr s = std::to_string(v);
    return ShortStr(3 - std::min<std::size_t>(3, s.size()), '0') + s;
  };
  return ShortStr(4, '\x0A') + three(k) + three(n);
}

int ContinuationsAfter(const std::vector<InvoiceBookRecord>& book, std::size_t at) {
  if (at + 1 >= book.size()) return 0;
  const InvoiceBookRecord& first = book[at + 1];
  const ShortStr marker = first.name.str();
  if (!first.passedOver() || marker.size() != 10 || marker.compare(0, 7, ShortStr(4, '\x0A') + "001") != 0)
    return 0;
  const int n = std::atoi(marker.substr(7).c_str());
  if (n < 1) return 0;
  const ShortStr number = foundation::TrimBlanks(book[at].number.str());
  for (int k = 1; k <= n; ++k) {
    if (at + k >= book.size()) return 0;
    const InvoiceBookRecord& r = book[at + k];
    if (!r.passedOver() || r.name.str() != ContinuationMarker(k, n) ||
        foundation::TrimBlanks(r.number.str()) != number)
      return 0;
  }
  return n;
}

InvoiceBook::InvoiceBook()
    : InvoiceBook(foundation::config().pathTable[kInvoiceBookSlot], foundation::config().names.invoiceBook,
                  foundation::config().names.invoiceBookParallel) {}

InvoiceBook::InvoiceBook(std::string directory, std::string bookName, std::string companionName)
    : directory_(std::move(directory)),
      bookName_(std::move(bookName)),
      companionName_(std::move(companionName)) {}

int InvoiceBook::Load(bool bookRequired) {
  book.clear();
  companion.clear();
  std::string bytes;
  if (const int code = ReadRecords(directory_ + bookName_, kBookRecordSize, bytes)) {
    if (bookRequired || code != 2) return code;
    bytes.clear();
  }
  book.resize(bytes.size() / kBookRecordSize);
  if (!bytes.empty()) std::memcpy(static_cast<void*>(book.data()), bytes.data(), bytes.size());
  if (const int code = ReadRecords(directory_ + companionName_, kCompanionRecordSize, bytes)) {
    if (code != 2) return code;
    bytes.clear();
  }
  for (std::size_t at = 0; at < bytes.size(); at += kCompanionRecordSize)
    companion.push_back(bytes.substr(at, kCompanionRecordSize));
  return 0;
}

const std::string* InvoiceBook::CompanionAt(std::size_t n) const {
  return n < companion.size() ? &companion[n] : nullptr;
}

ShortStr InvoiceBook::DisplayName(std::size_t n) const {
  ShortStr name = book[n].name.str();
  if (const std::string* c = CompanionAt(n)) {
    InvoiceBookAddressRecord address;
    std::memcpy(static_cast<void*>(&address), c->data(), sizeof address);
    if (address.cashDiscountPerMille != 'm') name += address.nameContinuation.str();
  }
  return name.substr(0, 18);
}

void InvoiceBook::WriteBook(int64_t n, const InvoiceBookRecord& r) {
  bookWrites_[n] = Raw(&r, sizeof r);
}

void InvoiceBook::WriteCompanion(int64_t n, const void* record) {
  companionWrites_[n] = Raw(record, kCompanionRecordSize);
}

void InvoiceBook::ClearAll() {
  cleared_ = true;
  bookWrites_.clear();
  companionWrites_.clear();
}

int InvoiceBook::Commit() {
  foundation::FileJournal journal;
  auto change = [&](const std::string& name, int64_t recordSize, std::size_t count,
                    const std::map<int64_t, std::string>& writes) {
    foundation::JournalFileChange c{name, recordSize, 0, {}};
    int64_t records = cleared_ ? 0 : static_cast<int64_t>(count);
    for (const auto& [n, bytes] : writes) {
      c.records.push_back({n, bytes});
      records = std::max(records, n + 1);
    }
    c.sizeAfter = records * recordSize;
    journal.files.push_back(std::move(c));
  };
  change(bookName_, kBookRecordSize, book.size(), bookWrites_);
  if (cleared_ || !companionWrites_.empty())
    change(companionName_, kCompanionRecordSize, companion.size(), companionWrites_);
  const int code = foundation::CommitFileJournal(JournalPath(), journal);
  bookWrites_.clear();
  companionWrites_.clear();
  cleared_ = false;
  return code;
}

std::string InvoiceBook::JournalPath() const {
  return directory_ + foundation::kInvoiceBookJournalName;
}

InvoiceBookLock::InvoiceBookLock() {
  auto& services = documents::services();
  if (services.lockRecordByKey && services.lockRecordByKey(foundation::kInvoiceBookLockKey) != 0) {
    refused_ = true;
    return;
  }
  locked_ = true;
  int code = 0;
  if (foundation::ReplayFileJournal(InvoiceBook().JournalPath(), &code) ==
      foundation::ReplayOutcome::Failed) {
    ShowBookIoError(code);
    return;
  }
  held_ = true;
}

InvoiceBookLock::~InvoiceBookLock() {
  auto& services = documents::services();
  if (locked_ && services.unlockRecordByKey) services.unlockRecordByKey(foundation::kInvoiceBookLockKey);
}

}  // namespace costing
