/*
 * Keeps the site bookings and the projects in two ISAM sets, with the open file blocks, record
 * buffers and walk state shared through siteFiles(). A set has to be opened before use; without
 * its file block the writing calls return false and the searches find nothing. Adding a booking
 * writes its record, three keys and, for a long remark, a second linked record. Walking a site's
 * bookings follows key 1 and leaves each one in the shared buffers. Reorganisation copies the
 * readable records of a saved set through the same adding and storing helpers.
 */
#include "costing/sitefiles.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "costing/costingreorg.h"
#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/isamundo.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "foundation/text6bit.h"
#include "masterdata/browserform.h"
#include "masterdata/masterseams.h"
#include "platform/application.h"

namespace costing {

namespace {

using foundation::IsamFileBlock;
using foundation::IsamRef;

ShortStr Trimmed(std::string_view text) {
  return foundation::TrimBlanks(ShortStr(text));
}

// Eight characters at 6 bits each fill exactly the 6 bytes of the key part. Items that differ only
// from the ninth character on therefore share a key, and code that needs the exact item must
// compare the record's own field.
ShortStr PackedItem(const ShortStr& item) {
  return foundation::PackAlnumKey6Bit(foundation::FitToLength(item, 8), 6);
}

ShortStr KeyOf(const BookingRecord& r, int keyNr) {
  return BookingKey(keyNr, r.site.str(), r.date, r.item.str());
}

// The remark is a plain array of 10 characters without length or terminator, so exactly its size
// is compared and the mark's closing zero stays out.
bool HasLongRemark(const BookingRecord& r) {
  return std::memcmp(r.remark, kLongRemarkMark, sizeof r.remark) == 0;
}

masterdata::ReorganisationPlan BookingPlan() {
  masterdata::ReorganisationPlan plan;
  plan.setName = BookingSetName();
  plan.fileCaption = "Buchung";
  plan.recordLength = kBookingRecordLength;
  plan.keyCount = 3;
  plan.keys = siteFiles().bookingKeys;
  return plan;
}

masterdata::ReorganisationPlan ProjectPlan() {
  masterdata::ReorganisationPlan plan;
  plan.setName = ProjectSetName();
  plan.fileCaption = "Projekte";
  plan.recordLength = kProjectRecordLength;
  plan.keyCount = 2;
  plan.keys = siteFiles().projectKeys;
  return plan;
}

// Adds the booking (and its continuation) with its keys; the caller holds
// the write lock. What it adds is noted in `added`; when a step fails,
// everything noted there is taken back, so nothing of the change stays.
bool AddBooking(IsamFileBlock* fb, BookingRecord& booking, const BookingContinuation& source,
                std::vector<foundation::IsamAdded>& added) {
  // The links are set afresh on the caller's record, so a link from an earlier file or an earlier
  // write is not carried over.
  booking.freeChain = 0;
  booking.link = -1;
  if (HasLongRemark(booking)) {
    // The continuation goes in first because the booking has to store its record number in link.
    // Only the text comes from the source; kind, link and site are set here to match the booking.
    BookingContinuation c = source;
    c.freeChain = 0;
    c.kind = kContinuationKind;
    c.link = -1;
    c.site = booking.site.str();
    IsamRef ref = 0;
    foundation::IsamAddRecord(fb, ref, &c, sizeof c);
    if (!foundation::IsamOK()) return false;
    added.push_back({ref, 0, ""});
    booking.link = ref;
  }
  IsamRef ref = 0;
  foundation::IsamAddRecord(fb, ref, &booking, sizeof booking);
  if (!foundation::IsamOK()) {
    TakeBackAdded(fb, added);
    return false;
  }
  // Key number 0 marks the entry as the record itself; entries 1 to 3 stand for its keys.
  added.push_back({ref, 0, ""});
  // If key 2 fails, for example, `added` already holds the record and key 1, so both are taken
  // back along with any continuation.
  for (int k = 1; k <= 3; ++k) {
    const ShortStr key = KeyOf(booking, k);
    foundation::IsamAddKey(fb, k, ref, key);
    if (!foundation::IsamOK()) {
      TakeBackAdded(fb, added);
      return false;
    }
    added.push_back({ref, k, key});
  }
  return true;
}

// Fills the shared booking buffer and, for a long remark, the continuation buffer. On a read error
// bookingRef keeps its earlier value, and the caller sees the error in the ISAM status.
void ReadBookingAt(IsamFileBlock* fb, IsamRef ref) {
  SiteFiles& s = siteFiles();
  foundation::IsamGetRecord(fb, ref, &s.booking, sizeof s.booking);
  if (!foundation::IsamOK()) return;
  s.bookingRef = ref;
  // Cleared first so that a booking with a short remark does not show the long text of the one
  // read before it.
  s.continuation.text = "";
  if (s.booking.link != -1 && HasLongRemark(s.booking)) {
    BookingContinuation c;
    foundation::IsamGetRecord(fb, s.booking.link, &c, sizeof c);
    if (foundation::IsamOK() && c.kind == kContinuationKind) s.continuation = c;
    // A continuation that cannot be read leaves the text empty but does not fail the booking;
    // without the reset TakeWalkKey would report it as not found.
    foundation::isamStatus().reset();
  }
}

// Ends a walk step: the key belongs to the site only if its first 10 characters equal the padded
// site number. Running past the last key or into the next site is the normal end, so the status is
// reset and the buffers stay as they were.
void TakeWalkKey(IsamFileBlock* fb, const ShortStr& site, IsamRef ref, const ShortStr& key) {
  SiteFiles& s = siteFiles();
  s.found = foundation::IsamOK() && key.substr(0, 10) == foundation::FitToLength(site, 10);
  if (!s.found) {
    foundation::isamStatus().reset();
    return;
  }
  s.walkKey = key;
  ReadBookingAt(fb, ref);
  s.found = foundation::IsamOK();
}

ShortStr ProjectKeyOf(const ProjectRecord& r) {
  return r.number.str();
}

// Stores by number: a record already under that key is overwritten in place, otherwise the record
// and its key 1 are added. The number is trimmed and cut to 18 characters, the length of the key.
bool StoreProjectIn(IsamFileBlock* fb, ProjectRecord& record, const ShortStr& number) {
  record.stored = 255;
  record.number = foundation::TrimBlanks(number).substr(0, 18);
  const ShortStr key = ProjectKeyOf(record);
  IsamRef ref = 0;
  foundation::IsamFindKey(fb, 1, ref, key);
  if (foundation::IsamOK()) {
    foundation::IsamPutRecord(fb, ref, &record, sizeof record);
  } else if (foundation::IsamError() == foundation::kIsamKeyNotFound) {
    // Key not found is the expected answer for a new project and must be reset before adding; any
    // other error falls through and makes the result false.
    foundation::isamStatus().reset();
    foundation::IsamAddRecord(fb, ref, &record, sizeof record);
    if (foundation::IsamOK()) {
      foundation::IsamAddKey(fb, 1, ref, key);
      if (!foundation::IsamOK()) {
        // Without its key the new record could not be found by number, so it is deleted again; the
        // keeper preserves the key error for the result below.
        foundation::IsamStatusKeeper keep;
        foundation::isam::DeleteRecord(fb, ref);
      }
    }
  }
  return foundation::IsamOK();
}

// Text fields are filled with blanks rather than left empty, and all four dates start as today.
ProjectRecord FreshProject() {
  ProjectRecord r;
  const ShortStr blanks(40, ' ');
  r.designation = blanks;
  for (auto& line : r.lines) line = blanks;
  r.code = ShortStr(8, ' ');
  const uint16_t today = foundation::GetToday();
  for (auto& d : r.dates) d = today;
  return r;
}

// A booking of the saved file taken over by the reorganisation.
bool CopyBookings(masterdata::ReorganisationSource& source, IsamFileBlock* fb) {
  // Record numbers run from 1 to count(), and every record is looked at whatever its kind.
  for (int32_t i = 1; i <= source.count(); ++i) {
    masterdata::StepProgressInfo(i);
    BookingRecord r;
    if (!source.read(i, &r)) return false;
    const ShortStr site = Trimmed(r.site.view());
    // Skips deleted records, bookings without a site and kinds from 9 up. Continuations have kind
    // 255 and are dropped here too; they are carried over through the link of their booking.
    if (r.freeChain != 0 || site.empty() || r.kind >= 9) continue;
    BookingContinuation c;
    if (r.link != -1) {
      // A link is only followed within the saved file: with 200 records, a link of 500 is treated
      // as none.
      if (r.link < 1 || r.link > source.count()) {
        r.link = -1;
      } else if (!source.read(r.link, &c)) {
        return false;
      } else if (c.kind != kContinuationKind) {
        r.link = -1;
        // The linked record is no continuation, so the mark is blanked as well; otherwise
        // AddBooking would take that record's bytes as the long remark.
        std::memset(r.remark, ' ', sizeof r.remark);
      }
    }
    // A fresh list for each booking keeps a later failure from taking back bookings already
    // copied.
    std::vector<foundation::IsamAdded> added;
    if (!AddBooking(fb, r, c, added)) return false;
    // A site known only from its bookings gets a project of its own.
    if (!OpenProjectFile()) return false;
    if (!ProjectExists(site)) {
      ProjectRecord p = FreshProject();
      p.designation = "REORG-Projekt " + site;
      IsamFileBlock* projects = siteFiles().projectFile;
      // Storing the project is a side step: its ISAM status is kept away from the copy, which goes
      // on even when the project could not be stored.
      foundation::IsamStatusKeeper keep;
      foundation::IsamLockFile(projects);
      const bool stored = foundation::IsamOK() && StoreProjectIn(projects, p, site);
      if (stored) foundation::IsamFlushFile(projects);
      foundation::IsamUnlockFile(projects);
    }
  }
  return true;
}

// Deleted records and those without a number are left out. When two records carry the same number,
// the later one overwrites the earlier, since StoreProjectIn finds its key already there.
bool CopyProjects(masterdata::ReorganisationSource& source, IsamFileBlock* fb) {
  for (int32_t i = 1; i <= source.count(); ++i) {
    masterdata::StepProgressInfo(i);
    ProjectRecord r;
    if (!source.read(i, &r)) return false;
    const ShortStr number = Trimmed(r.number.view());
    if (r.freeChain != 0 || number.empty()) continue;
    if (!StoreProjectIn(fb, r, number)) return false;
  }
  return true;
}

// Runs a change of an open set under its write lock; false without the set.
bool UnderWriteLock(IsamFileBlock* fb, const std::function<bool()>& change) {
  return fb && foundation::IsamChangeUnderWriteLock(fb, change);
}

}  // namespace

// Single shared state, created on first use with the key tables already filled;
// InitializeUnit_booking_u sets the same values again.
SiteFiles& siteFiles() {
  static SiteFiles files = [] {
    SiteFiles f;
    f.bookingKeys[0] = {18, 1};
    f.bookingKeys[1] = {18, 1};
    f.bookingKeys[2] = {2, 1};
    f.projectKeys[0] = {18, 0};
    f.projectKeys[1] = {15, 1};
    return f;
  }();
  return files;
}

void ResetSiteFiles() {
  SiteFiles& s = siteFiles();
  {
    // Errors from closing must not disturb the ISAM status the caller had.
    foundation::IsamStatusKeeper keep;
    if (s.bookingFile) foundation::IsamCloseFile(s.bookingFile);
    if (s.projectFile) foundation::IsamCloseFile(s.projectFile);
  }
  s = SiteFiles{};
  // The fresh state has empty key tables and the plans copy them, so they must be filled before a
  // set is opened again.
  InitializeUnit_booking_u();
}

// The first number of each entry is the key length. It has to match what BookingKey builds: 10 + 2
// + 6 = 18 for keys 1 and 2, and 2 for key 3.
void InitializeUnit_booking_u() {
  SiteFiles& s = siteFiles();
  s.bookingKeys = {};
  s.bookingKeys[0] = {18, 1};
  s.bookingKeys[1] = {18, 1};
  s.bookingKeys[2] = {2, 1};
  s.projectKeys = {};
  s.projectKeys[0] = {18, 0};
  s.projectKeys[1] = {15, 1};
}

ShortStr BookingSetName() {
  return foundation::config().pathTable[foundation::kSiteDirectory] + "buch";
}

ShortStr ProjectSetName() {
  return foundation::config().pathTable[foundation::kSiteDirectory] + "projekte";
}

foundation::IsamRecordKey BookingRecordKey(const uint8_t* bytes, int keyNr) {
  const auto& r = *reinterpret_cast<const BookingRecord*>(bytes);
  // Kind lies at the same offset in both record layouts, so it can be tested before deciding
  // whether the bytes are a booking at all.
  if (r.kind == kContinuationKind) return foundation::IsamRecordKey::NoKey();
  return KeyOf(r, keyNr);
}

foundation::IsamRecordKey ProjectRecordKey(const uint8_t* bytes, int keyNr) {
  if (keyNr != 1) return foundation::IsamRecordKey::Unknown();
  return ProjectKeyOf(*reinterpret_cast<const ProjectRecord*>(bytes));
}

bool OpenBookingFile() {
  SiteFiles& s = siteFiles();
  if (s.bookingFile) return true;
  // The layout is registered before opening so that the record length and the key function are
  // known by the time the set is opened.
  foundation::RegisterKnownLayout(BookingSetName(), {kBookingRecordLength, 3, BookingRecordKey, false});
  return OpenRepairableSet(s.bookingFile, BookingPlan(), ReorganizeBookingFile);
}

void CloseBookingFile() {
  CloseRepairableSet(siteFiles().bookingFile);
}

bool OpenProjectFile() {
  SiteFiles& s = siteFiles();
  if (s.projectFile) return true;
  foundation::RegisterKnownLayout(ProjectSetName(), {kProjectRecordLength, 2, ProjectRecordKey, false});
  return OpenRepairableSet(s.projectFile, ProjectPlan(), ReorganizeProjectFile);
}

void CloseProjectFile() {
  CloseRepairableSet(siteFiles().projectFile);
}

// Copying bookings may open the project file, so it is closed again afterwards only if it was not
// open before.
void ReorganizeBookingFile() {
  siteFiles().continuation = BookingContinuation{};
  // The repair adds projects for sites it finds; the project file is left
  // as it was.
  const bool projectsOpen = siteFiles().projectFile != nullptr;
  RunSetReorganisation(BookingPlan(), CopyBookings, "reorg1");
  if (!projectsOpen) CloseProjectFile();
}

void ReorganizeProjectFile() {
  RunSetReorganisation(ProjectPlan(), CopyProjects, "reorg2");
}

// Key 1 sorts by site, then date, then item; key 2 starts with the item and ends with the site;
// any other number gives the date alone. Site "4711" is padded with six blanks so that every part
// keeps its position, which the prefix comparisons depend on.
ShortStr BookingKey(int keyNr, const ShortStr& site, uint16_t date, const ShortStr& item) {
  const ShortStr a = foundation::FitToLength(site, 10);
  const ShortStr d = foundation::WordToChars(date);
  const ShortStr b = PackedItem(item);
  switch (keyNr) {
    case 1:
      return a + d + b;
    case 2:
      return b + d + a;
    default:
      return d;
  }
}

bool WriteBooking(BookingRecord& booking) {
  return WriteBookings({&booking, 1});
}

// Stops at the first booking that fails; an empty span succeeds. Every booking marked for a long
// remark receives the same text, the one in siteFiles().continuation, so that buffer must be set
// before the call.
bool WriteBookings(std::span<BookingRecord> bookings) {
  IsamFileBlock* fb = siteFiles().bookingFile;
  // All or none: a booking that fails takes back the ones before it.
  std::vector<foundation::IsamAdded> added;
  return UnderWriteLock(fb, [&] {
    return std::all_of(bookings.begin(), bookings.end(),
                       [&](BookingRecord& b) { return AddBooking(fb, b, siteFiles().continuation, added); });
  });
}

// Looks for the earlier booking through key 2 and, after a yes, deletes it in a change of its own;
// the new booking is added by a separate call. Returns true at once when there is no earlier one,
// and false without an open file or when the deletion fails.
bool ConfirmInvoiceRebooking(const BookingRecord& booking) {
  IsamFileBlock* fb = siteFiles().bookingFile;
  if (!fb) return false;
  const ShortStr packed = PackedItem(booking.item.str());
  const ShortStr item = Trimmed(booking.item.view());
  const ShortStr site = Trimmed(booking.site.view());
  IsamRef ref = 0;
  // Only the 6 item bytes are given, so the search lands on the first booking with that item part,
  // whatever its date and site.
  ShortStr key = packed;
  foundation::IsamSearchKey(fb, 2, ref, key);
  IsamRef previous = 0;
  BookingRecord old;
  while (foundation::IsamOK() && key.substr(0, packed.size()) == packed) {
    BookingRecord r;
    foundation::IsamGetRecord(fb, ref, &r, sizeof r);
    if (!foundation::IsamOK()) break;
    // The packed part covers 8 characters: "RE-2024-01" and "RE-2024-02" share it, so kind, full
    // item and site are compared on the record itself.
    if (r.kind == 6 && Trimmed(r.item.view()) == item && Trimmed(r.site.view()) == site) {
      previous = ref;
      old = r;
      break;
    }
    foundation::IsamNextKey(fb, 2, ref, key);
  }
  // The walk usually ends on a missing or foreign key, which is no error for the caller.
  foundation::isamStatus().reset();
  if (previous == 0) return true;
  if (!foundation::AskYesNo("Soll die Rechnung \"" + booking.item.str() + "\" ueberschrieben werden?"))
    return false;
  return UnderWriteLock(fb, [&] {
    for (int k = 1; k <= 3; ++k) {
      // The keys are built from the stored record, not from the new booking, whose date may differ
      // and would give keys that are not in the file.
      foundation::IsamDeleteKey(fb, k, previous, KeyOf(old, k));
      if (!foundation::IsamOK()) return false;
    }
    foundation::IsamDeleteRecord(fb, previous);
    if (!foundation::IsamOK()) return false;
    // The continuation has no keys of its own and is reached only through this link, so it has to
    // go together with its booking.
    if (old.link != -1 && HasLongRemark(old)) foundation::IsamDeleteRecord(fb, old.link);
    return foundation::IsamOK();
  });
}

void FindFirstSiteBooking(const ShortStr& site) {
  IsamFileBlock* fb = siteFiles().bookingFile;
  siteFiles().found = false;
  if (!fb) return;
  IsamRef ref = 0;
  // The padded site alone is a prefix of all its keys and sorts before them, so the search stops
  // at the site's first booking.
  ShortStr key = foundation::FitToLength(site, 10);
  foundation::IsamSearchKey(fb, 1, ref, key);
  TakeWalkKey(fb, site, ref, key);
}

// Goes on from the current position of key 1 in the file block, so FindFirstSiteBooking must have
// run for the same site, and nothing may move that position in between.
void FindNextSiteBooking(const ShortStr& site) {
  IsamFileBlock* fb = siteFiles().bookingFile;
  siteFiles().found = false;
  if (!fb) return;
  IsamRef ref = 0;
  ShortStr key;
  foundation::IsamNextKey(fb, 1, ref, key);
  TakeWalkKey(fb, site, ref, key);
}

ShortStr FormatBookingDate(uint16_t day) {
  return foundation::DateToMaskStr("dd.mm.yy", day);
}

void ClearProjectRecord() {
  siteFiles().project = FreshProject();
}

bool StoreProjectRecord(const ShortStr& number) {
  IsamFileBlock* fb = siteFiles().projectFile;
  return UnderWriteLock(fb, [&] { return StoreProjectIn(fb, siteFiles().project, number); });
}

// The status is reset after the lookup so that an unknown number does not look like a file error
// later; without an open file the answer is false.
bool ProjectExists(const ShortStr& number) {
  IsamFileBlock* fb = siteFiles().projectFile;
  if (!fb) return false;
  IsamRef ref = 0;
  foundation::IsamFindKey(fb, 1, ref, foundation::TrimBlanks(number));
  const bool found = foundation::IsamOK();
  foundation::isamStatus().reset();
  return found;
}

ShortStr ChooseProject() {
  IsamFileBlock* fb = siteFiles().projectFile;
  if (!fb) return "";
  auto& g = masterdata::browserGlobals();
  g.headerText = "Projekt-Nr. ! Bezeichnung";
  ShortStr key;
  masterdata::ShowBrowserList(
      plat::Application::instance().mainForm(),
      [fb](int index, const std::vector<masterdata::BrowserEntry>& page) -> ShortStr {
        // The index counts from 1 within the page. A record that cannot be read shows its error
        // number in its row, and the list stays usable.
        ProjectRecord r;
        foundation::IsamGetRecord(fb, page[index - 1].ref, &r, sizeof r);
        if (!foundation::IsamOK()) return "Isamfehler " + foundation::IntToShortStr(foundation::IsamError());
        return foundation::FitToLength(r.number.str(), 10) + "  " + r.designation.str();
      },
      1, 1, 80, 20, masterdata::ListColours{}, "Projekte", key, fb, 0, false, 1);
  g.headerText.clear();
  // Only result codes 9 and 15 count as a choice, and only with a key that is not blank. Anything
  // else clears the project buffer, so no earlier project's data remains in it.
  const bool chosen = (g.resultCode == 9 || g.resultCode == 15) && !Trimmed(key).empty();
  if (!chosen) {
    ClearProjectRecord();
    return "";
  }
  return Trimmed(key).substr(0, 18);
}

}  // namespace costing
