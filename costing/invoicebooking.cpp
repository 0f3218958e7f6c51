/*
 * Checks the open document before it is printed as an invoice and books it into the invoice book.
 * BookInvoice recalculates the sums, takes the book's lock and runs WriteInvoiceBookEntry under
 * it. That walks the document's lines for the sums, shows them in a dialog unless the mode is
 * automatic, and gathers the new records in a BookingEntry before it looks for an earlier entry of
 * the same number. PlaceEntry then writes the records, and the commit comes last. The
 * one-character split setting decides how the amounts are divided and so how many continuation
 * records follow the entry.
 */
#include "costing/invoicebooking.h"

#include <algorithm>
#include <cstring>

#include "documents/addressblock.h"
#include "documents/docerror.h"
#include "documents/docsettings.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/headerreaders.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "foundation/daynumber.h"
#include "foundation/helpers.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"

namespace costing {

namespace {

using foundation::Decimal;
using foundation::TrimBlanks;

inline constexpr char kInvalidDateText[] = "Das Rechnungsdatum ist ung\x81ltig!";
// The 50 in the text is kMaxAccountGroups written out, so the two have to change together.
inline constexpr char kTooManyGroupsText[] = "Mehr als 50 Kontengruppen: Aufteilung unvollst\x84ndig!";

// The digit is also the length of the number prefix that names a group, which is why '0' is not
// among them.
bool IsPrefixSetting(char setting) {
  return setting >= '1' && setting <= '9';
}

// Adds to the group of that name, opened in order of first appearance.
void AddToGroup(InvoiceSums& sums, const ShortStr& name, const Decimal& amount) {
  for (AccountGroup& g : sums.groups)
    if (g.name == name) {
      g.amount += amount;
      return;
    }
  // The limit stops new groups only: an amount for a group already open was added in the loop
  // above. An amount left out here is still part of the gross sum, so the groups then add up to
  // less than the invoice.
  if (sums.groups.size() >= kMaxAccountGroups) {
    sums.groupsOverflowed = true;
    return;
  }
  sums.groups.push_back({name, amount});
}

// Everything the booking writes of one invoice, before it is placed.
struct BookingEntry {
  // The two lists below run in step: continuations[k] and splits[k] describe the same part and are
  // placed at the same record number, k + 1 after the entry.
  InvoiceBookRecord record;
  InvoiceBookAddressRecord address;
  std::vector<InvoiceBookRecord> continuations;
  std::vector<InvoiceBookSplitRecord> splits;
};

InvoiceBookSplitRecord SplitHead() {
  InvoiceBookSplitRecord split;
  // The record is written as raw bytes through its address, so slots that no group fills have to
  // hold zeros rather than leftover memory.
  std::memset(static_cast<void*>(&split), 0, sizeof split);
  split.subject = documents::GetDocumentSubject().substr(0, 80);
  split.terms = documents::lineStore().header.termsCode.str();
  return split;
}

// The continuation records of the setting: per record a book copy with its
// marker and a split record of the companion.
void AddContinuations(BookingEntry& e, char setting, const InvoiceSums& sums, const ShortStr& costCentre) {
  std::vector<InvoiceBookSplitRecord> splits;
  // With '/' the whole invoice goes to one cost centre: a single split record with the net amount
  // (gross less VAT) and the VAT beside it.
  if (setting == '/') {
    InvoiceBookSplitRecord s = SplitHead();
    s.count = 1;
    s.names[0] = costCentre.substr(0, 8);
    s.amounts[0] = Real48((sums.gross - sums.vat).stored());
    s.vats[0] = Real48(sums.vat.stored());
    splits.push_back(s);
  } else if (setting == '.' || IsPrefixSetting(setting)) {
    // Five groups fit one split record. Twelve groups give g = 0, 5 and 10, so three records, the
    // last with two names and three slots left at zero; no groups give no record at all.
    for (std::size_t g = 0; g < sums.groups.size(); g += 5) {
      InvoiceBookSplitRecord s = SplitHead();
      s.count = 5;
      for (std::size_t k = 0; k < 5 && g + k < sums.groups.size(); ++k) {
        s.names[k] = sums.groups[g + k].name.substr(0, 8);
        s.amounts[k] = Real48(sums.groups[g + k].amount.stored());
      }
      splits.push_back(s);
    }
  }
  const int n = static_cast<int>(splits.size());
  for (int k = 1; k <= n; ++k) {
    // A continuation starts as a copy of the entry and so carries its invoice number and amounts;
    // the marker in place of the name and kNoInvoiceDate in place of the date set it apart.
    InvoiceBookRecord c = e.record;
    c.name = ContinuationMarker(k, n);
    c.setDate(kNoInvoiceDate);
    e.continuations.push_back(c);
  }
  e.splits = std::move(splits);
}

InvoiceBookAddressRecord AddressRecord(const ShortStr& customerName) {
  InvoiceBookAddressRecord a;
  std::memset(static_cast<void*>(&a), 0, sizeof a);
  const auto& lines = documents::documentAddress().current;
  for (int k = 0; k < 4; ++k) a.lines[k] = foundation::PadRightBlanks(lines[k + 2].substr(0, 40), 40);
  a.cashDiscountPerMille = static_cast<uint8_t>(documents::lineStore().header.cashDiscountPerMille & 0xFF);
  a.line1 = foundation::PadRightBlanks(lines[1].substr(0, 30), 30);
  // The book record holds the first 10 characters of the name, this field the next 8. A name of 14
  // characters is split 10 and 4, one of 10 or fewer leaves it empty.
  a.nameContinuation = customerName.size() > 10 ? customerName.substr(10, 8) : ShortStr();
  return a;
}

// Writes the entry at `at` with its continuation records after it, and in
// mode 2 its companion records at the same numbers (a short companion is
// padded with zero records first).
void PlaceEntry(InvoiceBook& book, int64_t at, const BookingEntry& e, bool withCompanion) {
  book.WriteBook(at, e.record);
  for (std::size_t k = 0; k < e.continuations.size(); ++k)
    book.WriteBook(at + 1 + static_cast<int64_t>(k), e.continuations[k]);
  if (!withCompanion) return;
  static const std::string zero(kCompanionRecordSize, '\0');
  // Book and companion are matched by record number, so a gap has to be filled before the write.
  // With 7 companion records and the entry at 10, zero records go to 7, 8 and 9.
  for (int64_t n = book.companionRecords(); n < at; ++n) book.WriteCompanion(n, zero.data());
  book.WriteCompanion(at, &e.address);
  for (std::size_t k = 0; k < e.splits.size(); ++k)
    book.WriteCompanion(at + 1 + static_cast<int64_t>(k), &e.splits[k]);
}

}  // namespace

// The one shared instance. Until invoiceBook is set, a booking outside automatic mode ends without
// writing anything.
BookingDialogs& bookingDialogs() {
  static BookingDialogs dialogs;
  return dialogs;
}

// Any other character becomes '0', so that the booking can test for "no split" with one
// comparison.
char EffectiveSplitSetting() {
  const char c = documents::settings().AccountingSplitSetting;
  return (c == '.' || c == '/' || IsPrefixSetting(c)) ? c : '0';
}

InvoiceSums ComputeInvoiceSums(char setting) {
  InvoiceSums sums;
  // The four groups are opened beforehand because the walk adds to them by index; a kind without
  // value thus still gets its group, with 0.
  if (setting == '.')
    for (const char* name : {"1", "2", "3", "4"}) sums.groups.push_back({name, Decimal(0)});
  const auto& store = documents::lineStore();
  int position = 0;
  for (int i = 1; i <= store.LineCapacity; ++i) {
    const int type = store.LineType[i];
    // A range test, so it depends on the order of the line type constants. VAT lines lie inside
    // it, which makes the sum a gross one.
    if (type >= documents::kVatLine && type <= documents::kShortPosition) {
      const Decimal total = Decimal::OfStored(documents::GetLineTotal(i));
      sums.gross += total;
      if (type == documents::kVatLine) sums.vat = total;
    }
    // Alternative positions count as well, though they add nothing to the groups: position is the
    // index into store.positions, and skipping one would shift the values of the positions after
    // it.
    if (documents::IsAlternativePositionType(type)) ++position;
    if (documents::IsNormalPositionType(type)) {
      ++position;
      if (setting == '.' && position < static_cast<int>(store.positions.size())) {
        const documents::PositionRecord& r = store.positions[position];
        const Decimal quantity = Decimal::OfStored(documents::GetLineQuantity(i));
        const documents::PositionValue parts[] = {documents::kLabourVk, documents::kMaterialVk,
                                                  documents::kEquipmentVk, documents::kSubcontractVk};
        // The record holds values per unit, hence the product with the line's quantity. The order
        // of parts decides the group: labour "1", material "2", equipment "3", subcontract "4".
        for (int g = 0; g < 4; ++g) sums.groups[g].amount += quantity * Decimal::Of(r.values[parts[g]]);
      } else if (IsPrefixSetting(setting)) {
        const ShortStr number = TrimBlanks(documents::GetPositionNumber(i));
        // With setting '2' the position number "0312" falls into group "03"; a number shorter than
        // the prefix is its own group.
        AddToGroup(sums, number.substr(0, static_cast<std::size_t>(setting - '0')),
                   Decimal::OfStored(documents::GetLineTotal(i)));
      }
    }
    if (type == documents::kVatBreakdownLine) sums.composition = true;
  }
  if (sums.composition) {
    // With a breakdown line the VAT is worked out from the gross at the configured rate, replacing
    // what a VAT line gave. Taking it as the difference keeps net plus VAT equal to the gross.
    const Decimal net = foundation::NetOfGrossCents(sums.gross, Decimal::Of(foundation::config().vatRate));
    sums.vat = sums.gross - net;
  }
  documents::ReadLine(documents::editor().CursorLine);
  return sums;
}

bool CheckInvoiceBeforePrint() {
  if (documents::settings().InvoiceCheckOption != '1') return true;
  const auto& store = documents::lineStore();
  bool hasVat = false;
  for (int i = 1; i <= store.LineCapacity; ++i)
    hasVat = hasVat || store.LineType[i] == documents::kVatLine ||
             store.LineType[i] == documents::kVatBreakdownLine;
  // Wrong both ways round: a VAT line without the header's flag, and the flag without a VAT line.
  if (hasVat != (store.header.vatFlag == 1)) {
    documents::ShowDocError(documents::kErrVatFlag);
    return false;
  }
  const auto& fields = documents::headerFields();
  // Customer number and commission are required only where the document has a field for them (line
  // other than 0); the document number is required in any case.
  bool missing = fields[documents::kCustomerNumberField].line != 0 &&
                 TrimBlanks(store.header.customerNumber.str()).empty();
  missing = missing || (fields[documents::kCommissionField].line != 0 &&
                        TrimBlanks(documents::GetProjectNumber()).empty());
  missing = missing || TrimBlanks(documents::GetDocumentNumber()).empty();
  bool addressEmpty = true;
  // One filled line among the five is enough for an address.
  for (int k = 1; k <= 5; ++k)
    addressEmpty = addressEmpty && TrimBlanks(documents::documentAddress().current[k]).empty();
  documents::ReadLine(documents::editor().CursorLine);
  if (missing || addressEmpty) {
    documents::ShowDocError(documents::kErrNumberMissing);
    return false;
  }
  return true;
}

bool BookInvoice(const ShortStr& costCentre) {
  const ShortStr centre = costCentre.substr(0, 18);
  (void)documents::RecalculateAllSums();  // an overflow is told by its notice
  InvoiceBookLock lock;
  // A refused lock is told here; a lock that is missing for another reason ends the booking below
  // without a message from this function.
  if (lock.refused()) {
    documents::ShowDocError(documents::kErrNetworkConflict);
    return false;
  }
  if (!lock.held()) return false;
  return WriteInvoiceBookEntry(centre);
}

bool WriteInvoiceBookEntry(const ShortStr& costCentre) {
  const auto& settings = documents::settings();
  const char setting = EffectiveSplitSetting();
  const bool automatic = settings.AutomaticMode;
  InvoiceSums sums = ComputeInvoiceSums(setting);
  // Only a notice: the booking goes on with the first 50 groups.
  if (sums.groupsOverflowed && !automatic) foundation::ShowNotice(kTooManyGroupsText);

  auto& header = documents::lineStore().header;
  ShortStr number = documents::GetDocumentNumber().substr(0, std::min(settings.numberLength, 10));
  const foundation::DayNumber date = documents::GetDocumentDate();
  if (documents::headerFields()[documents::kCustomerNumberField].line != 0) {
    const auto& place = documents::headerFields()[documents::kCustomerNumberField];
    // Taken afresh from the text of the document's line. The header keeps this value even when the
    // booking is given up later.
    header.customerNumber = documents::ColumnText(documents::LineText(place.line), place.column,
                                                  std::min(place.column + 5, documents::kLineWidth));
  }
  // A date the day count cannot hold, or a due date past its end, would be
  // booked as another day.
  const int32_t due = int32_t{date} + header.paymentDays;
  // The sum is formed in 32 bits because the stored date has 16: day 65500 plus 60 days would
  // otherwise wrap round to 24 and pass as a valid date.
  if (date == foundation::kNoDate || due >= foundation::kNoDate) {
    foundation::ShowNotice(kInvalidDateText);
    return false;
  }

  InvoiceBookDialogParams params;
  params.withCostCentre = setting == '/';
  params.dueDate = static_cast<uint16_t>(due);
  params.costCentre = costCentre;
  params.number = number;
  params.date = date;
  params.customerName = header.addressKey.str().substr(0, 18);
  params.customerNumber = header.customerNumber.str();
  params.amount = Real48(sums.gross.stored());
  // The dialog gets params by reference, but only the due date and the cost centre are read back;
  // number, date and amounts are booked from the values found above.
  if (!automatic) {
    const auto& dialog = bookingDialogs().invoiceBook;
    if (!dialog || !dialog(params)) return false;
  }
  // The cash-discount date counts back from the due date as edited.
  const int32_t cashDate = int32_t{params.dueDate} - header.paymentDays + header.cashDiscountDays;
  // Checked again because the dialog may have changed the due date. Invoice day 1000 with 30 days
  // to pay and 10 days' discount gives due 1030 and discount 1010; a due date edited to 1040 moves
  // the discount date to 1020.
  if (params.dueDate == foundation::kNoDate || cashDate < 0 || cashDate >= foundation::kNoDate) {
    foundation::ShowNotice(kInvalidDateText);
    return false;
  }

  number = foundation::PadRightBlanks(TrimBlanks(number), settings.numberLength).substr(0, 10);
  const ShortStr customerName = TrimBlanks(header.addressKey.str());
  const ShortStr customerNumber = TrimBlanks(header.customerNumber.str());

  InvoiceBook book;
  if (const int code = book.Measure()) return ShowBookIoError(code);
  // A size mismatch is told but does not stop the booking.
  if (const ShortStr damage = InvoiceBookSizeNotice(book.BookPath(), book.CompanionPath(), true);
      !damage.empty())
    foundation::ShowNotice(damage);

  BookingEntry e;
  std::memset(static_cast<void*>(&e.record), 0, sizeof e.record);
  e.record.number = number;
  e.record.customerNumber = customerNumber.substr(0, 6);
  e.record.dueDate = params.dueDate;
  e.record.cashDiscountDate = static_cast<uint16_t>(cashDate);
  e.record.name = customerName.substr(0, 10);
  e.record.amount = Real48(sums.gross.stored());
  e.record.vat = Real48(sums.vat.stored());
  e.record.setDate(foundation::DateToMaskStr("dd.mm.yy", date));
  e.address = AddressRecord(customerName);
  const bool companion = settings.InvoiceBookMode == 2;
  // The split amounts stand in the companion file, so without it the entry stays a single record
  // whatever the setting says.
  if (companion && setting != '0') AddContinuations(e, setting, sums, params.costCentre);

  // The number of records is also the number of the next free one, so the entry is appended unless
  // an old one can be replaced.
  int64_t at = book.bookRecords();
  int64_t found = -1;
  if (const int code = book.FindEntry(TrimBlanks(number), found)) return ShowBookIoError(code);
  if (found >= 0) {
    foundation::PlayBeep();
    foundation::PlayBeep();
    // With check option '1' or in automatic mode an existing number is replaced without asking.
    // The literal is cut after \x9A because a hex escape takes in the hex digits after it, and
    // "be" would be two of them.
    if (settings.InvoiceCheckOption != '1' && !automatic &&
        !foundation::AskYesNo("Rechnungsnummer ist in RA-Buch schon vorhanden! \x9A"
                              "berschreiben ?"))
      return false;
    // In place only where exactly as many continuation records follow the
    // old entry as the new one has; else the records after it are other
    // invoices', and the old entry is marked removed instead.
    std::vector<InvoiceBookRecord> entry;  // the found record and what may follow it
    if (const int code = book.ReadBook(found, 1 + kMaxContinuationRecords, entry))
      return ShowBookIoError(code);
    if (entry.empty()) return ShowBookIoError(100);  // the book shrank under the lock
    const int following = ContinuationsAfter(entry, 0);
    // An old entry with one continuation is overwritten by a new one with one, but not by one with
    // none or two. Under a prefix setting the new entry is appended even when the counts agree.
    if (!IsPrefixSetting(setting) && following == static_cast<int>(e.continuations.size())) {
      at = found;
    } else {
      // Only the entry record itself is marked; its continuation records stay as they are, and
      // `at` still points to the end of the book.
      entry[0].markRemoved();
      book.WriteBook(found, entry[0]);
    }
  }
  PlaceEntry(book, at, e, companion);
  bool pending = false;
  if (const int code = book.Commit(&pending)) return ReportBookCommit(code, pending);
  // Told only after the commit has returned without an error code.
  if (!automatic) foundation::ShowNotice("Buchung in Fibu-Stapeldatei/RA-Buch ist erfolgt");
  return true;
}

}  // namespace costing
