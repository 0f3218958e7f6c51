#include "costing/invoicebookcommands.h"

#include <algorithm>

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

// The day number of the date characters; 65535 when they are no date.
foundation::DayNumber DayOf(const InvoiceBookRecord& r) {
  return foundation::MaskStrToDate("dd.mm.yy", r.dateText());
}

ShortStr DayChars(foundation::DayNumber d) {
  return ShortStr{static_cast<char>(d >> 8), static_cast<char>(d & 0xFF)};
}

void PrintPageHead() {
  output::PrintLine("");
  output::PrintWide(true);
  output::PrintLine("Rechnungs-Ausgangsbuch f\x81r : " + foundation::TodayAsText("dd.mm.yyyy"));
  output::PrintWide(false);
  output::PrintLine("");
  output::PrintLine("Nr.  Datum       R-Nummer     Kunden-Nr.     Kundenname       Mwst     Betrag");
  output::PrintLine(ShortStr(79, '-'));
}

void PrintBook(const InvoiceBook& book, const std::vector<std::size_t>& entries) {
  if (!output::BeginListPrint()) {
    output::EndPrintJob();
    return;
  }
  PrintPageHead();
  Decimal vatTotal = 0, amountTotal = 0;
  int running = 0;
  for (std::size_t n : entries) {
    const InvoiceBookRecord& r = book.book[n];
    ShortStr line = output::FormatIntText(++running, 3) + "  ";
    line += foundation::DateToMaskStr("dd.mm.yyyy", DayOf(r)) + "  ";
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
  output::PrintLine(output::FormatRealText(vatTotal.stored(), 67, 2) +
                    output::FormatRealText(amountTotal.stored(), 11, 2));
  output::EndPrintJob();
}

}  // namespace

InvoiceBookCommandDialogs& invoiceBookCommandDialogs() {
  static InvoiceBookCommandDialogs dialogs;
  return dialogs;
}

ShortStr FormatInvoiceBookLine(const InvoiceBook& book, std::size_t n) {
  const InvoiceBookRecord& r = book.book[n];
  return Fit(r.number.str(), 12) + r.dateText() + "  " + Fit(r.customerNumber.str(), 6) + "  " +
         Fit(book.DisplayName(n), 18) + foundation::RealToStr(r.vat.value(), 10, 2) +
         foundation::RealToStr(r.amount.value(), 11, 2);
}

std::vector<std::size_t> SortedInvoiceBookEntries(const InvoiceBook& book,
                                                  const InvoiceBookPrintParams& params) {
  std::vector<std::pair<ShortStr, std::size_t>> keys;
  for (std::size_t n = 0; n < book.book.size(); ++n) {
    const InvoiceBookRecord& r = book.book[n];
    foundation::ShowStatusText(r.number.str());
    if (r.passedOver()) continue;
    const foundation::DayNumber day = DayOf(r);
    if (params.dateSelection && (day < params.from || day > params.to)) continue;
    const ShortStr number = r.number.str();
    ShortStr key = params.byDate ? DayChars(day) + number : number + DayChars(day);
    keys.emplace_back(key.substr(0, 18), n);
  }
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::size_t> order;
  for (const auto& k : keys) order.push_back(k.second);
  return order;
}

void ListInvoiceBook() {
  InvoiceBookPrintParams params;
  params.from = params.to = foundation::GetToday();
  const auto& dialogs = invoiceBookCommandDialogs();
  if (!dialogs.printBook || !dialogs.printBook(params)) return;
  InvoiceBook book;
  if (const int code = book.Load(false)) {
    ShowBookIoError(code);
    return;
  }
  const std::vector<std::size_t> entries = SortedInvoiceBookEntries(book, params);
  if (params.list) {
    std::vector<ShortStr> lines;
    for (std::size_t n : entries) lines.push_back(FormatInvoiceBookLine(book, n));
    if (dialogs.showList) dialogs.showList(kInvoiceBookListHead, lines);
  } else {
    PrintBook(book, entries);
  }
}

void ClearInvoiceBook() {
  foundation::PlayBeep();
  foundation::PlayBeep();
  if (!foundation::AskYesNo("RA-Buch l\x94schen (J/N) ?")) return;
  InvoiceBook book;
  book.ClearAll();
  if (const int code = book.Commit()) ShowBookIoError(code);
}

void RemoveBookedInvoice() {
  ShortStr number;
  const auto& dialog = invoiceBookCommandDialogs().removeInvoice;
  if (!dialog || !dialog(number)) return;
  number = TrimBlanks(number);
  InvoiceBook book;
  if (const int code = book.Load(false)) {
    ShowBookIoError(code);
    return;
  }
  for (std::size_t n = 0; n < book.book.size(); ++n) {
    InvoiceBookRecord r = book.book[n];
    // Continuation records carry their invoice's number: they are not it.
    if (r.passedOver() || TrimBlanks(r.number.str()) != number) continue;
    r.markRemoved();
    book.WriteBook(static_cast<int64_t>(n), r);
    if (const int code = book.Commit()) {
      ShowBookIoError(code);
      return;
    }
    foundation::ShowNotice("Rechnung Nr.: " + number + " wurde in RA-Buch gefunden und geloescht!");
    return;
  }
  foundation::PlayBeep();
  foundation::PlayBeep();
  foundation::ShowNotice("Rechnungs-Nummer nicht in RA-Buch vorhanden!");
}

void RunInvoiceBookCommand(char letter) {
  InvoiceBookLock lock;
  if (lock.refused()) {
    documents::ShowDocError(documents::kErrNetworkBarrier);
    return;
  }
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
