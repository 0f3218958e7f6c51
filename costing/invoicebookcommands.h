#pragma once
// The commands on the outgoing-invoice book: list or print it (182 'd'),
// clear it (181 'l') and remove one invoice (183 'r'), each under the lock
// "rabuch".

#include <functional>
#include <vector>

#include "costing/invoicebookfile.h"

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

// The line of book record n in the on-screen list.
ShortStr FormatInvoiceBookLine(const InvoiceBook& book, std::size_t n);
// The records of the list in their order (removed and continuation records
// and, with the selection, records outside the dates left out).
std::vector<std::size_t> SortedInvoiceBookEntries(const InvoiceBook& book,
                                                  const InvoiceBookPrintParams& params);

}  // namespace costing
