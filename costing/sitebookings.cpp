/*
 * Moves data between the open document and a construction site: materials, a down payment invoice
 * and costing totals go out, down payments and booked quantities come back as document lines.
 * BookConstructionSite opens the project file, runs one sub-command by its letter and closes the
 * file again. The bookings to the site hold a named lock and then the booking file, while the
 * readings walk that file under a read lock and insert at the cursor. The walks share the current
 * booking and its found flag through siteFiles(). The readings recompute the document's sums once
 * their walk has ended.
 */
#include "costing/sitebookings.h"

#include <cstring>
#include <functional>
#include <vector>

#include "costing/costingstate.h"
#include "costing/documentmaterials.h"
#include "costing/materialtable.h"
#include "costing/overview.h"
#include "costing/sitedialogs.h"
#include "costing/sitefiles.h"
#include "documents/addressblock.h"
#include "documents/commandtable.h"
#include "documents/cursormoves.h"
#include "documents/docerror.h"
#include "documents/docservices.h"
#include "documents/docsettings.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/headerreaders.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/masterlookup.h"
#include "documents/positionedit.h"
#include "documents/positionwriter.h"
#include "documents/totals.h"
#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/money.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"

namespace costing {

namespace {

using foundation::Decimal;

constexpr char kSiteLock[] = "baust";

// The named lock of the writing bookings; false (after error 40) when
// another station holds it.
class SiteLock {
 public:
  SiteLock() {
    auto& s = documents::services();
    // A missing lock service counts as a lock obtained, so booking also works without one;
    // otherwise a result of 0 means the lock was granted.
    held_ = !s.lockRecordByKey || s.lockRecordByKey(kSiteLock) == 0;
    if (!held_) documents::ShowDocError(documents::kErrNetworkConflict);
  }
  ~SiteLock() {
    auto& s = documents::services();
    // A lock that was refused is not released here, since another station holds it.
    if (held_ && s.unlockRecordByKey) s.unlockRecordByKey(kSiteLock);
  }
  SiteLock(const SiteLock&) = delete;
  SiteLock& operator=(const SiteLock&) = delete;
  explicit operator bool() const { return held_; }

 private:
  bool held_ = false;
};

// Opens the booking file for one sub-command and closes it afterwards.
class BookingFileAccess {
 public:
  BookingFileAccess() : open_(OpenBookingFile()) {}
  ~BookingFileAccess() {
    if (open_) CloseBookingFile();
  }
  BookingFileAccess(const BookingFileAccess&) = delete;
  BookingFileAccess& operator=(const BookingFileAccess&) = delete;
  explicit operator bool() const { return open_; }

 private:
  bool open_;
};

// The booking file's read lock while a walk runs.
class ReadLocked {
 public:
  ReadLocked() { foundation::IsamReadLockFile(siteFiles().bookingFile); }
  ~ReadLocked() {
    foundation::IsamStatusKeeper keep;
    foundation::IsamUnlockFile(siteFiles().bookingFile);
  }
  ReadLocked(const ReadLocked&) = delete;
  ReadLocked& operator=(const ReadLocked&) = delete;
};

void FitRemark(BookingRecord& b, const ShortStr& text) {
  // The remark field holds bare characters without a length, and memcpy reads its full size, so
  // the text must be brought to that length first.
  const ShortStr fitted = foundation::FitToLength(text, 10);
  std::memcpy(b.remark, fitted.data(), sizeof b.remark);
}

ShortStr RemarkOf(const BookingRecord& b) {
  const ShortStr remark(b.remark, sizeof b.remark);
  // A long remark leaves just a mark in the booking; its text lies in the shared continuation
  // record, not in b. Call this before the walk moves to another booking.
  if (remark == kLongRemarkMark) return siteFiles().continuation.text.str();
  return remark;
}

BookingRecord FreshBooking(const ShortStr& site) {
  BookingRecord b;
  b.site = site.substr(0, 10);
  b.date = foundation::GetToday();
  return b;
}

ShortStr DocumentNumber() {
  return foundation::TrimBlanks(documents::GetDocumentNumber());
}

// Looks at the lines strictly above the cursor. The answer changes as lines are inserted, so a
// caller that needs one answer for a whole reading must ask before the first insertion.
bool VatLineAboveCursor() {
  const int cursor = documents::editor().CursorLine;
  for (int line = 1; line < cursor; ++line)
    if (documents::LineTypeOf(line) == documents::kVatLine) return true;
  return false;
}

// What a material booking that did not go through leaves unbooked: the
// first articles by number, and how many there are.
ShortStr NotBookedText(const ShortStr& site, const std::vector<BookingRecord>& bookings) {
  constexpr std::size_t kNamed = 10;
  ShortStr names;
  for (std::size_t i = 0; i < bookings.size() && i < kNamed; ++i)
    names += (i > 0 ? ", " : "") + foundation::TrimBlanks(bookings[i].item.str());
  // With 12 bookings the text gives the number 12, names the first ten articles and ends the names
  // with dots.
  if (bookings.size() > kNamed) names += " ...";
  return "Materialdaten wurden NICHT von Baustelle Nr. " + site +
         " abgebucht! Nicht gebucht: " + std::to_string(bookings.size()) + " Buchung(en): " + names;
}

// Runs the writing part of a booking under its lock. A database error ends
// the command as ever, once the user has been told what was not booked.
void TellingWhatWasNotBooked(const std::function<ShortStr()>& notBooked, const std::function<void()>& write) {
  try {
    write();
  } catch (const foundation::EIsam&) {
    foundation::ShowNotice(notBooked());
    throw;
  }
}

// A new line at the cursor; error 50 when the document has no room left.
bool InsertLineAtCursor() {
  if (documents::InsertLines(documents::editor().CursorLine, 1)) return true;
  documents::ShowDocError(documents::kErrLineCapacity);
  return false;
}

}  // namespace

// Writes an article position without the user typing its number: the number is preset in the
// writer and automatic mode is switched on for the one call. The transfer data is replaced whole,
// so nothing of an earlier transfer gets into this position. Automatic mode then returns to the
// caller's setting.
void WriteArticlePositionAutomatically(const ShortStr& number) {
  auto& writer = documents::positionWriter();
  auto& settings = documents::settings();
  const bool wasAutomatic = settings.AutomaticMode;
  writer.NumberPreset = true;
  writer.PositionNumberPreset = false;
  writer.TransferPosition = documents::TransferPositionData{};
  writer.TransferPosition.kind = documents::kArticlePosition;
  writer.TransferPosition.number = number.substr(0, 18);
  settings.AutomaticMode = true;
  (void)documents::WritePosition('m', false);  // the writer tells a missing master record
  settings.AutomaticMode = wasAutomatic;
  writer.NumberPreset = false;
}

SiteBookingSeams& siteBookingSeams() {
  static SiteBookingSeams seams{WriteArticlePositionAutomatically};
  return seams;
}

void ResetSiteBookingSeams() {
  siteBookingSeams() = SiteBookingSeams{WriteArticlePositionAutomatically};
}

// Offers the document's project number as the default. An empty result means the dialog was
// cancelled, the number was blank or, with mustExist, the site is unknown; callers just stop on
// it, as the user has been told where needed.
ShortStr AskSiteNumber(bool mustExist) {
  std::string number = foundation::TrimBlanks(documents::GetProjectNumber()).substr(0, 10);
  if (!RunSiteNumberDialog(number)) return "";
  const ShortStr site = foundation::TrimBlanks(number);
  if (site.empty()) return "";
  if (mustExist && !ProjectExists(site)) {
    foundation::ShowNotice("Baustelle existiert nicht!");
    return "";
  }
  return site;
}

void BookMaterialToSite() {
  const ShortStr site = AskSiteNumber(true);
  if (site.empty() || !foundation::AskYesNo("Sind Sie sicher?")) return;
  BookingRecord prepared = FreshBooking(site);
  FitRemark(prepared, "");
  MaterialCommandScope scope;
  CollectDocumentMaterials();
  // The project file stays closed while the materials are booked and is opened again at the end,
  // because BookConstructionSite closes it after the sub-command.
  CloseProjectFile();
  const MaterialTable& t = materialTable();
  bool withLabour = false;
  for (int i = 1; i <= t.count; ++i) {
    // The question comes once, at the first article with a small "l-", and its answer holds for
    // the rest. Without such an article nobody is asked.
    if (t.entries[i].number.str().substr(0, 2) == "l-") {
      withLabour = foundation::AskYesNo("Auch Lohn-Artikel (l-) verbuchen?");
      break;
    }
  }
  const ShortStr remark = DocumentNumber();
  // Every material in one change: its syncs do not multiply with them.
  std::vector<BookingRecord> bookings;
  for (int i = 1; i <= t.count; ++i) {
    const MaterialEntry& e = t.entries[i];
    if (e.quantity.isZero()) continue;
    const ShortStr prefix = e.number.str().substr(0, 2);
    // Case matters here: numbers with a capital "L-" are left out whatever the user answered,
    // those with a small "l-" depend on the answer.
    if (prefix == "L-" || (prefix == "l-" && !withLabour)) continue;
    const auto article = documents::FindArticle(e.number.str());
    if (!article) continue;
    BookingRecord b = prepared;
    b.item = article->number.substr(0, 18);
    // Kind 4 is equipment, 8 a subcontract and 3 other material; the equipment test comes first
    // and wins. ReadSiteBookings takes exactly these three kinds back under their plain article
    // number.
    b.kind = IsEquipmentNumber(article->number) ? 4 : IsSubcontractNumber(article->number) ? 8 : 3;
    b.quantity = e.quantity;
    b.amount = Real48(foundation::MoneyProduct(e.quantity.value(), e.value.value()));
    FitRemark(b, remark);
    bookings.push_back(b);
  }
  // The change is all or nothing: without it, none of the materials is on
  // the site, and the user learns which they are (before the database error
  // that ended it is shown, as every such error is).
  bool booked = false;
  TellingWhatWasNotBooked([&] { return NotBookedText(site, bookings); },
                          [&] {
                            // The lock is declared before the file access, so the file is closed
                            // before the lock is released. A refused lock leaves booked false, and
                            // the notice below names the materials.
                            SiteLock lock;
                            if (!lock) return;
                            BookingFileAccess file;
                            booked = file && WriteBookings(bookings);
                          });
  foundation::ShowNotice(booked ? "Materialdaten wurden von Baustelle Nr. " + site + " abgebucht."
                                : NotBookedText(site, bookings));
  (void)OpenProjectFile();  // an open that fails tells why
}

void BookDownPaymentInvoiceToSite() {
  const ShortStr site = AskSiteNumber(true);
  if (site.empty() || !foundation::AskYesNo("Sind Sie sicher?")) return;
  BookingRecord b = FreshBooking(site);
  b.item = DocumentNumber().substr(0, 18);
  b.kind = 6;
  const Decimal net = Decimal::OfStored(documents::GetDocumentAmount(false));
  const Decimal gross = Decimal::OfStored(documents::GetDocumentAmount(true));
  b.amount = Real48(net.stored());
  // This booking uses the quantity field for the VAT: net 1000.00 and gross 1190.00 give an amount
  // of 1000.00 and a quantity of 190.00. The origin 255 set below tells ReadSiteDownPayments to
  // read it that way.
  b.quantity = Real48((gross - net).stored());
  FitRemark(b, "");
  b.origin = 255;
  // Two flags separate three outcomes: booked, declined by the user, and failed. A declined
  // rebooking ends without a notice, while a refused lock or an unopened file leaves both flags
  // false and is reported as not booked.
  bool added = false, declined = false;
  const auto notBooked = [&] {
    return "Die Abschlagsrechnung " + b.item.str() + " wurde nicht auf Baustelle Nr. " + site + " gebucht!";
  };
  TellingWhatWasNotBooked(notBooked, [&] {
    SiteLock lock;
    if (!lock) return;
    BookingFileAccess file;
    if (!file) return;
    declined = !ConfirmInvoiceRebooking(b);
    added = !declined && WriteBooking(b);
  });
  if (added)
    foundation::ShowNotice("Abschlagsrechnung wurde auf Baustelle Nr. " + site + " gebucht.");
  else if (!declined)
    foundation::ShowNotice(notBooked());
}

void TransferCostingToSite() {
  // The site need not exist yet, as this command can create it; an existing one is overwritten
  // after a question.
  const ShortStr site = AskSiteNumber(false);
  if (site.empty()) return;
  ClearProjectRecord();
  // The document text is OEM and the dialog works in ANSI, so the designation is converted for
  // editing and converted back before it goes into the record.
  std::string designation = foundation::ConvertOemToAnsi(documents::GetDocumentSubject().substr(0, 40));
  if (!RunSiteDesignationDialog(designation)) return;
  ComputeCostingTotals(false, true);
  const CostingTotals& t = costingState().totals;
  ProjectRecord& p = siteFiles().project;
  p.designation = foundation::ConvertAnsiToOem(designation).substr(0, 40);
  const auto& address = documents::documentAddress().current;
  for (int i = 0; i < 5; ++i) p.lines[i] = address[i + 1].substr(0, 40);
  const auto sum = [](std::initializer_list<Real48> values) {
    Decimal total;
    for (const Real48& v : values) total += Decimal::Of(v);
    return Real48(total.stored());
  };
  p.values[kProjectTotalEk] = sum({t.labourEk, t.materialEk, t.subcontractEk, t.equipmentEk});
  p.values[kProjectTotalVk] = sum({t.labourVk, t.materialVk, t.subcontractVk, t.equipmentVk});
  p.values[kProjectLabourEk] = t.labourEk;
  p.values[kProjectMaterialEk] = t.materialEk;
  p.values[kProjectSubcontractEk] = t.subcontractEk;
  p.values[kProjectEquipmentEk] = t.equipmentEk;
  // The costing time is divided by 60 to give hours: 90 becomes 1.5.
  p.values[kProjectHours] = Real48(t.time.value() / 60);
  p.dates[0] = documents::GetDocumentDate();
  p.dates[1] = foundation::GetToday();
  // The literal is split after the escape because the letters "be" that follow are hex digits and
  // would be read as part of it. Up to this question the record is filled in memory; a No leaves
  // before it is stored.
  if (ProjectExists(site) && !foundation::AskYesNo("Baustelle existiert bereits! \x9A"
                                                   "berschreiben ?"))
    return;
  if (!StoreProjectRecord(site)) return;
  foundation::ShowNotice("Objektdaten wurden auf Baustelle Nr. " + site +
                         " \x81"
                         "bertragen...");
}

void ReadSiteDownPayments(bool invoices) {
  const ShortStr site = AskSiteNumber(true);
  if (site.empty()) return;
  // Asked once before the walk, since the lines inserted below would otherwise take part in the
  // search.
  const bool vatAbove = VatLineAboveCursor();
  const uint8_t kind = invoices ? 6 : 1;
  const ShortStr text = invoices ? "Rechnung vom " : "a Konto vom: ";
  const ShortStr& currency = documents::NationalCurrencyText();
  const Decimal rate = Decimal::Of(foundation::config().vatRate);
  {
    BookingFileAccess file;
    if (!file) return;
    ReadLocked lock;
    const SiteFiles& s = siteFiles();
    for (FindFirstSiteBooking(site); s.found; FindNextSiteBooking(site)) {
      // A copy of the shared booking, whereas s stays a reference so that the loop sees the found
      // flag change.
      const BookingRecord b = s.booking;
      if (b.kind != kind) continue;
      const Decimal amount = Decimal::Of(b.amount);
      Decimal a = -amount;
      Decimal v;
      bool addVat = vatAbove;
      // The amount is subtracted, with VAT when a VAT line stands above. At a rate of 19, a net
      // 1000.00 gives v = -190.00 and a = -1190.00; a gross 1190.00 gives the same v but keeps a
      // at -1190.00, as its VAT is already inside. Origin 255 brings its own VAT in the quantity.
      if (b.origin == 255) {
        v = -Decimal::Of(b.quantity);
      } else {
        // Without a VAT line above, the amount is taken as it stands and the user is not asked.
        const bool net = !vatAbove || foundation::AskYesNo("Buchung: " + FormatBookingDate(b.date) +
                                                           foundation::RealToStr(amount.stored(), 15, 2) +
                                                           " / Wurde Netto-Betrag gebucht?");
        if (net) {
          v = -foundation::PercentCents(amount, rate);
        } else {
          // A gross amount holds its VAT: amount x rate / (100 + rate), also at a rate of 0.
          v = -foundation::RoundedCents({amount, rate}, {Decimal(100) + rate});
          addVat = false;
        }
      }
      if (addVat) a += v;
      // A booking keeps its amount and computes nothing from the lines
      // above: beyond its column nothing could tell its value.
      if (!documents::AmountFits(a)) {
        foundation::ShowNotice(documents::kAmountOverflowNotice);
        break;
      }
      if (!InsertLineAtCursor()) break;
      const ShortStr head = ShortStr(16, ' ') + text + FormatBookingDate(b.date) +
                            "    Nr.:  " + foundation::FitToLength(b.item.str(), 10);
      PlaceAtCursor(documents::ClosingLineText(head, currency, a), documents::kSurchargeLine);
      if (vatAbove) {
        if (!InsertLineAtCursor()) break;
        const ShortStr note = ShortStr(16, ' ') +
                              "(Betrag enth\x84lt: " + foundation::RealToStr(v.stored(), 10, 2) + " " +
                              currency + " Mwst.)";
        PlaceAtCursor(foundation::FitToLength(note, 80), documents::kSurchargeLine);
      }
    }
  }
  (void)documents::RecalculateAllSums();  // an overflow is told by its notice
}

void ReadSiteBookings() {
  const ShortStr site = AskSiteNumber(true);
  if (site.empty()) return;
  std::string search;
  if (!RunBookingSearchDialog(search)) return;
  // The search text is brought to OEM before it is compared with the stored remarks. Left blank,
  // it lets the bookings of the site through whatever their remark.
  const ShortStr wanted = foundation::TrimBlanks(foundation::ConvertAnsiToOem(search));
  {
    BookingFileAccess file;
    if (!file) return;
    ReadLocked lock;
    const SiteFiles& s = siteFiles();
    auto& store = documents::lineStore();
    for (FindFirstSiteBooking(site); s.found; FindNextSiteBooking(site)) {
      const BookingRecord b = s.booking;
      if (!wanted.empty() && RemarkOf(b).find(wanted) == ShortStr::npos) continue;
      const ShortStr item = foundation::TrimBlanks(b.item.str());
      ShortStr number;
      if (b.kind == 0)
        number = "L-" + item;
      else if (b.kind == 3 || b.kind == 4 || b.kind == 8)
        number = item;
      else
        continue;
      if (!siteBookingSeams().writeArticlePosition) break;
      // A document without room stops the reading; what was written stays.
      if (!documents::CanInsertLines(documents::editor().CursorLine, 1)) {
        documents::ShowDocError(documents::kErrLineCapacity);
        break;
      }
      // Set before the call and tested after it, so that a false left by an earlier insertion is
      // not taken for a failure of this one.
      store.InsertLinesOk = true;
      siteBookingSeams().writeArticlePosition(number);
      if (!store.InsertLinesOk) {
        documents::ShowDocError(documents::kErrLineCapacity);
        break;
      }
      const int line = documents::editor().CursorLine;
      // The writer returns no result, so the line at the cursor shows whether a position was
      // written. If not, the booking is passed over and no other line receives its quantity.
      if (!documents::IsPositionLine(line)) continue;
      // The line is read first because the quantity and the total are then set on the current
      // position.
      documents::ReadLine(line);
      documents::SetLineQuantity(0, 2, b.quantity.value());
      documents::RecalcCurrentPositionTotal(true);
      // A booked quantity whose total its column cannot show takes its
      // position back and stops the reading; what was read before stays.
      const std::string_view text = documents::LineTextView(line);
      // The overflow column counts from 1, hence the index less one; the length test keeps a short
      // line from being read past its end.
      if (static_cast<int>(text.size()) >= documents::kTotalOverflowColumn &&
          text[documents::kTotalOverflowColumn - 1] == '*') {
        store.AmountOverflow = true;  // the sums after the deletion show the notice
        documents::DeletePosition(false);
        break;
      }
      documents::CursorToNextTabStop();
    }
  }
  (void)documents::RecalculateAllSums();  // an overflow is told by its notice
}

void BookConstructionSite(char letter) {
  // strchr also finds the terminating zero of its string, so a zero letter needs a test of its
  // own.
  if (std::strchr("muabrc", letter) == nullptr || letter == '\0') return;
  if (!OpenProjectFile()) return;
  switch (letter) {
    case 'm':
      BookMaterialToSite();
      break;
    case 'u':
      TransferCostingToSite();
      break;
    case 'a':
      ReadSiteDownPayments(false);
      break;
    case 'b':
      ReadSiteBookings();
      break;
    case 'r':
      BookDownPaymentInvoiceToSite();
      break;
    case 'c':
      ReadSiteDownPayments(true);
      break;
  }
  CloseProjectFile();
}

void RegisterSiteBookingCommands() {
  const char letters[] = "muabrc";
  for (int i = 0; i < 6; ++i) {
    const char letter = letters[i];
    // The letters follow the command numbers: 1631 is 'm', 1632 'u', 1633 'a', 1634 'b', 1635 'r'
    // and 1636 'c'. Their order must not change without the numbers. The letter is captured by
    // value, as the command runs long after the loop.
    documents::SetCommand(1631 + i, [letter] { BookConstructionSite(letter); });
  }
  // Special function 30 reaches the same reading of invoices as command 1636.
  documents::SetSpecialFunction(30, [] { BookConstructionSite('c'); });
}

}  // namespace costing
