#pragma once
// The commands on the outgoing-invoice book: list or print it (182 'd'),
// clear it (181 'l') and remove one invoice (183 'r'), each under the lock
// "rabuch".

#include <cstdint>
#include <functional>
#include <vector>

#include "costing/invoicebookfile.h"
#include "foundation/daynumber.h"
#include "platform/io/largememory.h"

namespace costing {

// TR_DRUCK2 ("RA-Buch ausgeben").
struct InvoiceBookPrintParams {
  bool list = true;            // 102 "&Liste"
  bool printer = false;        // 103 "&Bildschirm / Drucker"
  bool byDate = false;         // 104 "&Datum"
  bool byNumber = true;        // 105 "&Rechnungs-Nummer"
  bool dateSelection = false;  // 106 "Datums-Selektion"
  uint16_t from = 0, to = 0;   // 107 "von Datum", 108 "bis Datum" (today)
};

// The dialogs and the pick list of the book commands; the program installs
// the forms and the browser, tests answer.
struct InvoiceBookCommandDialogs {
  std::function<bool(InvoiceBookPrintParams&)> printBook;  // TR_DRUCK2
  std::function<bool(ShortStr& number)> removeInvoice;     // TR_ENTFERNEN
  // The pick list: its head line and its `count` lines, each made by `line`
  // (0-based) when the list shows it.
  std::function<void(const ShortStr& head, std::size_t count,
                     const std::function<ShortStr(std::size_t)>& line)>
      showList;
};
InvoiceBookCommandDialogs& invoiceBookCommandDialogs();

inline constexpr char kInvoiceBookListHead[] =
    "R-Nummer    !Datum     !KundenNr!Kundenname       !Mwst       !Betrag";

// 'd' list or print, 'l' clear, 'r' remove one invoice.
void RunInvoiceBookCommand(char letter);
void ListInvoiceBook();
void ClearInvoiceBook();
void RemoveBookedInvoice();

// The line of book record n in the on-screen list; the second form for a
// record and its companion record's name fields (nullptr: none).
ShortStr FormatInvoiceBookLine(const InvoiceBook& book, std::size_t n);
ShortStr FormatInvoiceBookLine(const InvoiceBookRecord& record, const CompanionName* companion);

// The entries of a list or print in their order: the numbers of the records
// kept (removed and continuation records and, with the selection, records
// outside the dates left out), sorted by their keys. The keys are packed
// into words as they are made, without an allocation per record.
class InvoiceBookOrder {
 public:
  // For a book of `records` records (numbers below it).
  InvoiceBookOrder(const InvoiceBookPrintParams& params, int64_t records);
  // Takes the whole records given as their bytes, from record `first` on,
  // showing each invoice number in the status line.
  void Add(int64_t first, const char* bytes, int64_t count);
  // Puts the records taken in order; once, after the last Add.
  void Sort();
  std::size_t size() const { return narrow_ ? narrowKeys_.size() : wideKeys_.size(); }
  // The record number of the i-th entry.
  int64_t operator[](std::size_t i) const;
  // What the records taken show of damage, as the notice that tells it
  // (empty when nothing): continuation records whose date was damaged, left
  // out like every continuation record, and invoices whose date is no date.
  ShortStr DamageNotice() const;

  // A key: the key text's bytes (its day's two characters and its number,
  // or the other way round: at most 12) zero-padded in two words that
  // compare as the text does, then the text's length, then the record
  // number, which keeps equal keys in file order. Books of at most 2^28
  // records keep length and record in the low word.
  struct NarrowKey {
    uint64_t high = 0, low = 0;
    [[nodiscard]] bool operator<(const NarrowKey& o) const {
      return high != o.high ? high < o.high : low < o.low;
    }
  };
  struct WideKey {
    uint64_t high = 0, low = 0, record = 0;
    [[nodiscard]] bool operator<(const WideKey& o) const {
      return high != o.high ? high < o.high : low != o.low ? low < o.low : record < o.record;
    }
  };

 private:
  foundation::DayNumber DayOf(const char* dateChars);

  InvoiceBookPrintParams params_;
  int64_t records_;
  int64_t damagedContinuations_ = 0, badDates_ = 0;
  ShortStr firstBadDate_;  // the invoice number of the first
  bool narrow_;
  // Fresh memory for a million keys is dear: taken in huge pages.
  std::vector<NarrowKey, plat::LargeAllocator<NarrowKey>> narrowKeys_;
  std::vector<WideKey, plat::LargeAllocator<WideKey>> wideKeys_;
  // Day numbers by their date characters, a slot per hash of them: most
  // records of a book share their dates with others.
  struct DaySlot {
    uint64_t dateChars = 0;
    foundation::DayNumber day = 0;
    bool used = false;
  };
  std::vector<DaySlot> days_;
};

// The order of a book read whole.
InvoiceBookOrder SortedInvoiceBookEntries(const InvoiceBook& book, const InvoiceBookPrintParams& params);

}  // namespace costing
