/*
 * Runs the invoice book's commands by letter: list or print the book, clear it, or remove one
 * invoice. RunInvoiceBookCommand takes the book lock before any of them. For a list or print,
 * InvoiceBookOrder turns the records into compact sort keys and gives back record numbers in the
 * wanted order; Add comes first, then Sort, then indexing. The list reads its entries singly as
 * lines are shown, while the print works on a loaded book.
 */
#include "costing/invoicebookcommands.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "documents/docerror.h"
#include "foundation/daynumber.h"
#include "foundation/helpers.h"
#include "foundation/money.h"
#include "foundation/shortstr.h"
#include "output/printengine.h"

namespace costing {

namespace {

using foundation::Decimal;
using foundation::PadRightBlanks;
using foundation::TrimBlanks;

ShortStr Fit(const ShortStr& s, int width) {
  return PadRightBlanks(s.substr(0, static_cast<std::size_t>(width)), width);
}

// Fit, appended to a line.
void AppendFitted(ShortStr& line, std::string_view s, std::size_t width) {
  s = s.substr(0, width);
  line.append(s);
  line.append(width - s.size(), ' ');
}

// The width of a list line: the fields and their blanks.
constexpr std::size_t kInvoiceBookLineWidth = 12 + 8 + 2 + 6 + 2 + 18 + 10 + 11;

// The day number of a record's 8 date characters; 65535 when they are no date.
foundation::DayNumber DayOfDateChars(const char* date) {
  return foundation::MaskStrToDate("dd.mm.yy", ShortStr(date, sizeof InvoiceBookRecord::date));
}

// With the first byte highest, comparing two words as numbers gives the same order as comparing
// their 8 bytes one by one: the text 10 comes before 2.
uint64_t BigEndianWord(const unsigned char* bytes) {
  uint64_t word = 0;
  for (int i = 0; i < 8; ++i) word = word << 8 | bytes[i];
  return word;
}

// A narrow key's low word holds 32 bits of text, 4 bits of length and 28 bits of record number,
// which is enough for 268,435,456 records.
constexpr int kNarrowRecordBits = 28;
// The day cache's slots: a power of two, more than the days of a few years.
constexpr int kDaySlotBits = 12;

void PrintPageHead() {
  output::PrintLine("");
  output::PrintWide(true);
  output::PrintLine("Rechnungs-Ausgangsbuch f\x81r : " + foundation::TodayAsText("dd.mm.yyyy"));
  output::PrintWide(false);
  output::PrintLine("");
  output::PrintLine("Nr.  Datum       R-Nummer     Kunden-Nr.     Kundenname       Mwst     Betrag");
  output::PrintLine(ShortStr(79, '-'));
}

void PrintBook(const InvoiceBook& book, const InvoiceBookOrder& entries) {
  if (!output::BeginListPrint()) {
    output::EndPrintJob();
    return;
  }
  PrintPageHead();
  Decimal vatTotal = 0, amountTotal = 0;
  int running = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto n = static_cast<std::size_t>(entries[i]);
    const InvoiceBookRecord& r = book.book[n];
    ShortStr line = output::FormatIntText(++running, 3) + "  ";
    line += foundation::DateToMaskStr("dd.mm.yyyy", DayOfDateChars(r.date)) + "  ";
    line += Fit(r.number.str(), 14);
    line += Fit(r.customerNumber.str(), 6) + "  ";
    line += Fit(book.DisplayName(n), 18);
    line += output::FormatRealText(r.vat.value(), 10, 2) + output::FormatRealText(r.amount.value(), 11, 2);
    output::PrintLine(line);
    vatTotal += Decimal::Of(r.vat);
    amountTotal += Decimal::Of(r.amount);
    if (output::EnsurePrintLines(3)) PrintPageHead();
  }
  output::PrintLine(ShortStr(79, '-'));
  // 67 is the width of a line up to the end of its VAT column: 3 + 2 + 10 + 2 + 14 + 6 + 2 + 18 +
  // 10. A changed column needs this number changed with it.
  output::PrintLine(output::FormatRealText(vatTotal.stored(), 67, 2) +
                    output::FormatRealText(amountTotal.stored(), 11, 2));
  output::EndPrintJob();
}

}  // namespace

InvoiceBookCommandDialogs& invoiceBookCommandDialogs() {
  static InvoiceBookCommandDialogs dialogs;
  return dialogs;
}

ShortStr FormatInvoiceBookLine(const InvoiceBookRecord& r, const CompanionName* companion) {
  // Read by the length DisplayNameInto returns, so it needs no terminating null.
  char name[18];
  ShortStr line;
  line.reserve(kInvoiceBookLineWidth);
  AppendFitted(line, r.number.view(), 12);
  line.append(r.date, sizeof r.date);
  line += "  ";
  AppendFitted(line, r.customerNumber.view(), 6);
  line += "  ";
  AppendFitted(line, std::string_view(name, DisplayNameInto(r, companion, name)), 18);
  foundation::AppendRealToStr(line, r.vat.value(), 10, 2);
  foundation::AppendRealToStr(line, r.amount.value(), 11, 2);
  return line;
}

ShortStr FormatInvoiceBookLine(const InvoiceBook& book, std::size_t n) {
  // The companion list may be shorter than the book; entries past its end get nullptr.
  return FormatInvoiceBookLine(book.book[n],
                               n < book.companionNames.size() ? &book.companionNames[n] : nullptr);
}

InvoiceBookOrder::InvoiceBookOrder(const InvoiceBookPrintParams& params, int64_t records)
    : params_(params),
      records_(records),
      narrow_(records <= (int64_t{1} << kNarrowRecordBits)),
      days_(1u << kDaySlotBits) {}

foundation::DayNumber InvoiceBookOrder::DayOf(const char* dateChars) {
  uint64_t bits = 0;
  std::memcpy(&bits, dateChars, sizeof InvoiceBookRecord::date);
  // The top 12 bits of the product pick one of 4096 slots. Different dates can share a slot, so
  // all 8 characters are compared and a new date replaces the old one. used tells an empty slot
  // from a date whose bits are 0.
  DaySlot& slot = days_[(bits * 0x9E3779B97F4A7C15ull) >> (64 - kDaySlotBits)];
  if (!slot.used || slot.dateChars != bits) slot = {bits, DayOfDateChars(dateChars), true};
  return slot.day;
}

// Turns one block of raw records into keys. first is the book index of the block's first record,
// so a book can be added block by block; Sort must follow the last one.
void InvoiceBookOrder::Add(int64_t first, const char* bytes, int64_t count) {
  static_assert(decltype(InvoiceBookRecord::number)::capacity() + 2 <= 12);
  constexpr auto dateAt = offsetof(InvoiceBookRecord, date);
  // Room for every record from the first taken on, reserved once and not
  // touched: only the pages the keys fill are ever used.
  const auto room = static_cast<std::size_t>(std::max<int64_t>(records_ - first, count));
  if (narrow_ && narrowKeys_.capacity() == 0) narrowKeys_.reserve(room);
  if (!narrow_ && wideKeys_.capacity() == 0) wideKeys_.reserve(room);
  for (int64_t k = 0; k < count; ++k) {
    const char* record = bytes + k * kBookRecordSize;
    // A length byte leads the number. Capped at 10, number and day take at most 12 bytes of text
    // whatever that byte says.
    const std::size_t length = std::min<std::size_t>(static_cast<uint8_t>(record[0]), 10);
    foundation::ShowStatusText(ShortStr(record + 1, length));
    if (std::memcmp(record + dateAt, kNoInvoiceDate, sizeof InvoiceBookRecord::date) == 0) continue;
    // A continuation record is known by its marker too: one whose date was
    // damaged is no invoice of its own either.
    if (HasContinuationMarker(record)) {
      ++damagedContinuations_;
      continue;
    }
    const foundation::DayNumber day = DayOf(record + dateAt);
    // Bad dates are counted before the selection, so one outside the chosen range is still told.
    // Without a selection the entry stays in the order, and by date it comes after the valid ones
    // as day 65535.
    if (day == foundation::kNoDate && badDates_++ == 0) firstBadDate_ = ShortStr(record + 1, length);
    if (params_.dateSelection && (day < params_.from || day > params_.to)) continue;
    unsigned char text[16] = {};
    // For number 1005 and day hex 9510 the bytes are 31 30 30 35 95 10 by number and 95 10 31 30
    // 30 35 by date; the rest stay 0.
    const std::size_t numberAt = params_.byDate ? 2 : 0, dayAt = params_.byDate ? 0 : length;
    std::memcpy(text + numberAt, record + 1, length);
    text[dayAt] = static_cast<unsigned char>(day >> 8);
    text[dayAt + 1] = static_cast<unsigned char>(day & 0xFF);
    // Of the 12 bytes in use, 8 go into high and 4 into the upper half of low. The cleared lower
    // half takes the length, which tells a short text from one that ends in zero bytes, and in a
    // narrow key the record number too.
    const uint64_t high = BigEndianWord(text), low = BigEndianWord(text + 8) & ~uint64_t{0xFFFFFFFF};
    const uint64_t textLength = length + 2, n = static_cast<uint64_t>(first + k);
    if (narrow_)
      narrowKeys_.push_back({high, low | textLength << kNarrowRecordBits | n});
    else
      wideKeys_.push_back({high, low | textLength, n});
  }
}

void InvoiceBookOrder::Sort() {
  // At most one of the two vectors holds keys, so the other call does nothing. No stable sort is
  // needed, because the record number is part of the key and makes each one unique.
  std::sort(narrowKeys_.begin(), narrowKeys_.end());
  std::sort(wideKeys_.begin(), wideKeys_.end());
}

// Empty when no damage was counted. The literals are split where a hex escape would take in the d
// or f that follows. TellBookDamage relies on the first exclamation mark ending the heading.
ShortStr InvoiceBookOrder::DamageNotice() const {
  ShortStr told;
  if (damagedContinuations_ > 0)
    told +=
        " Folges\x84tze mit besch\x84"
        "digtem Datum: " +
        std::to_string(damagedContinuations_) + " (nicht als Rechnung aufgef\x81hrt, nicht summiert).";
  if (badDates_ > 0)
    told += " Rechnungen mit ung\x81ltigem Datum: " + std::to_string(badDates_) + " (erste Nr. " +
            TrimBlanks(firstBadDate_) +
            ") - bitte pr\x81"
            "fen.";
  return told.empty() ? told
                      : "RA-Buch besch\x84"
                        "digt!" +
                            told;
}

int64_t InvoiceBookOrder::operator[](std::size_t i) const {
  if (narrow_) return static_cast<int64_t>(narrowKeys_[i].low & ((uint64_t{1} << kNarrowRecordBits) - 1));
  return static_cast<int64_t>(wideKeys_[i].record);
}

InvoiceBookOrder SortedInvoiceBookEntries(const InvoiceBook& book, const InvoiceBookPrintParams& params) {
  InvoiceBookOrder order(params, static_cast<int64_t>(book.book.size()));
  // Add steps through the memory by kBookRecordSize, so InvoiceBookRecord must have exactly that
  // size and the layout of the raw records.
  order.Add(0, reinterpret_cast<const char*>(book.book.data()), static_cast<int64_t>(book.book.size()));
  order.Sort();
  return order;
}

namespace {

// What the book shows of damage, told before its list or print shows it.
void TellBookDamage(const InvoiceBook& book, const InvoiceBookOrder& order) {
  const ShortStr sizes = InvoiceBookSizeNotice(book.BookPath(), book.CompanionPath(), false);
  ShortStr records = order.DamageNotice();
  // When the sizes are told as well, the second notice loses its heading, so that it is not shown
  // twice.
  if (!sizes.empty() && !records.empty()) records.erase(0, records.find('!') + 1);
  if (!sizes.empty() || !records.empty()) foundation::ShowNotice(sizes + records);
}

// The list: the book walked once for its keys, and each line made of both
// records, read when the list shows it. A line that cannot be read stays
// empty; its error is shown when the list ends.
void ShowBookList(const InvoiceBookCommandDialogs& dialogs, const InvoiceBookPrintParams& params) {
  InvoiceBookReader reader;
  int code = reader.Open(InvoiceBook());
  InvoiceBookOrder order(params, reader.bookRecords());
  if (code == 0)
    code = reader.ForEachBlock([&](int64_t first, const char* bytes, int64_t count) {
      order.Add(first, bytes, count);
      return true;
    });
  if (code != 0) {
    ShowBookIoError(code);
    return;
  }
  order.Sort();
  TellBookDamage(InvoiceBook(), order);
  if (!dialogs.showList) return;
  int failed = 0;
  // The callback uses the local reader and order by reference, so showList must not keep it after
  // returning. Of several read errors the first is the one shown.
  dialogs.showList(kInvoiceBookListHead, order.size(), [&](std::size_t i) {
    InvoiceBookRecord record;
    CompanionName name;
    bool named = false;
    if (const int lineCode = reader.ReadEntry(order[i], record, name, named)) {
      if (failed == 0) failed = lineCode;
      return ShortStr();
    }
    return FormatInvoiceBookLine(record, named ? &name : nullptr);
  });
  if (failed != 0) ShowBookIoError(failed);
}

}  // namespace

void ListInvoiceBook() {
  InvoiceBookPrintParams params;
  params.from = params.to = foundation::GetToday();
  const auto& dialogs = invoiceBookCommandDialogs();
  if (!dialogs.printBook || !dialogs.printBook(params)) return;
  if (params.list) {
    ShowBookList(dialogs, params);
    return;
  }
  InvoiceBook book;
  if (const int code = book.Load(false)) {
    ShowBookIoError(code);
    return;
  }
  const InvoiceBookOrder entries = SortedInvoiceBookEntries(book, params);
  TellBookDamage(book, entries);
  PrintBook(book, entries);
}

void ClearInvoiceBook() {
  foundation::PlayBeep();
  foundation::PlayBeep();
  if (!foundation::AskYesNo("RA-Buch l\x94schen (J/N) ?")) return;
  InvoiceBook book;
  book.ClearAll();
  bool pending = false;
  if (const int code = book.Commit(&pending)) ReportBookCommit(code, pending);
}

void RemoveBookedInvoice() {
  ShortStr number;
  const auto& dialog = invoiceBookCommandDialogs().removeInvoice;
  if (!dialog || !dialog(number)) return;
  number = TrimBlanks(number);
  InvoiceBook book;
  int64_t found = -1;
  std::vector<InvoiceBookRecord> entry;
  // Each step runs only after the one before returned 0. A number that is not in the book is no
  // read error: entry stays empty, which leads to the notice below.
  int code = book.Measure();
  // Continuation records carry their invoice's number: they are not it.
  if (code == 0) code = book.FindEntry(number, found);
  if (code == 0 && found >= 0) code = book.ReadBook(found, 1, entry);
  if (code != 0) {
    ShowBookIoError(code);
    return;
  }
  if (entry.empty()) {
    foundation::PlayBeep();
    foundation::PlayBeep();
    foundation::ShowNotice("Rechnungs-Nummer nicht in RA-Buch vorhanden!");
    return;
  }
  entry[0].markRemoved();
  // The marked record goes back to the index it was read from, so the other entries keep theirs.
  book.WriteBook(found, entry[0]);
  bool pending = false;
  // After a failed commit ReportBookCommit decides: only if it returns true is the invoice still
  // told as removed.
  if (const int failed = book.Commit(&pending); failed != 0 && !ReportBookCommit(failed, pending)) return;
  foundation::ShowNotice("Rechnung Nr.: " + number + " wurde in RA-Buch gefunden und geloescht!");
}

void RunInvoiceBookCommand(char letter) {
  InvoiceBookLock lock;
  if (lock.refused()) {
    documents::ShowDocError(documents::kErrNetworkBarrier);
    return;
  }
  // A lock neither refused nor held ends the command without a message here. As a local it lasts
  // until the command returns, dialogs included.
  if (!lock.held()) return;
  switch (letter) {
    case 'd':
      ListInvoiceBook();
      break;
    case 'l':
      ClearInvoiceBook();
      break;
    case 'r':
      RemoveBookedInvoice();
      break;
    default:
      break;
  }
}

}  // namespace costing
