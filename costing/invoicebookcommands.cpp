#include "costing/invoicebookcommands.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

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
  char name[18];
  ShortStr line;
  line.reserve(kInvoiceBookLineWidth);
  AppendFitted(line, r.number.view(), 12);
  line.append(r.date, sizeof r.date);
  line += "  ";
  AppendFitted(line, r.customerNumber.view(), 6);
  line += "  ";
  AppendFitted(line, std::string_view(name, book.DisplayNameInto(n, name)), 18);
  foundation::AppendRealToStr(line, r.vat.value(), 10, 2);
  foundation::AppendRealToStr(line, r.amount.value(), 11, 2);
  return line;
}

std::vector<std::size_t> SortedInvoiceBookEntries(const InvoiceBook& book,
                                                  const InvoiceBookPrintParams& params) {
  // The key of a record (its day's two characters and its number, or the
  // other way round: at most 12 characters) packed into two words that
  // compare as the text does: its bytes, zero-padded, then its length. The
  // record number last keeps equal keys in file order.
  struct SortKey {
    uint64_t high = 0, low = 0;
    uint32_t record = 0;
    bool operator<(const SortKey& o) const {
      return high != o.high ? high < o.high : low != o.low ? low < o.low : record < o.record;
    }
  };
  static_assert(decltype(InvoiceBookRecord::number)::capacity() + 2 <= 15);
  std::unordered_map<uint64_t, foundation::DayNumber> days;  // by the date characters
  std::vector<SortKey> keys;
  keys.reserve(book.book.size());
  for (std::size_t n = 0; n < book.book.size(); ++n) {
    const InvoiceBookRecord& r = book.book[n];
    foundation::ShowStatusText(r.number.str());
    if (r.passedOver()) continue;
    uint64_t dateBits = 0;
    std::memcpy(&dateBits, r.date, sizeof r.date);
    auto day = days.find(dateBits);
    if (day == days.end()) day = days.emplace(dateBits, DayOf(r)).first;
    if (params.dateSelection && (day->second < params.from || day->second > params.to)) continue;
    const std::string_view number = r.number.view();
    unsigned char bytes[16] = {};
    const unsigned char dayChars[2] = {static_cast<unsigned char>(day->second >> 8),
                                       static_cast<unsigned char>(day->second & 0xFF)};
    const std::size_t dayAt = params.byDate ? 0 : number.size();
    std::memcpy(bytes + (params.byDate ? 2 : 0), number.data(), number.size());
    std::memcpy(bytes + dayAt, dayChars, 2);
    bytes[15] = static_cast<unsigned char>(number.size() + 2);
    SortKey key;
    for (int i = 0; i < 8; ++i) {
      key.high = key.high << 8 | bytes[i];
      key.low = key.low << 8 | bytes[8 + i];
    }
    key.record = static_cast<uint32_t>(n);
    keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  std::vector<std::size_t> order;
  order.reserve(keys.size());
  for (const SortKey& k : keys) order.push_back(k.record);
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
    // A book of a million entries would make a million lines that no one
    // scrolls to: each is made when the list shows it.
    if (dialogs.showList)
      dialogs.showList(kInvoiceBookListHead, entries.size(),
                       [&](std::size_t i) { return FormatInvoiceBookLine(book, entries[i]); });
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
  book.WriteBook(found, entry[0]);
  bool pending = false;
  if (const int failed = book.Commit(&pending); failed != 0 && !ReportBookCommit(failed, pending)) return;
  foundation::ShowNotice("Rechnung Nr.: " + number + " wurde in RA-Buch gefunden und geloescht!");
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
