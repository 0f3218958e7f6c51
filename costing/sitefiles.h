#pragma once
// The construction-site files in the site directory: the booking file "buch"
// (material, payments and invoices booked to a site, 64-byte records) and the
// project file "projekte" (one 512-byte record per site). Each has one global
// file block and record buffer; the site bookings fill the buffers and call
// the operations here.

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "foundation/daynumber.h"
#include "foundation/isam.h"
#include "foundation/real48.h"
#include "foundation/shortstring.h"
#include "foundation/shortstrtype.h"

namespace costing {

using foundation::Real48;
using foundation::ShortStr;

inline constexpr int kBookingRecordLength = 64;
inline constexpr int kProjectRecordLength = 512;
inline constexpr uint8_t kContinuationKind = 255;
inline constexpr char kLongRemarkMark[] = "##########";

#pragma pack(push, 1)
struct BookingRecord {
  int32_t freeChain = 0;
  uint8_t kind = 0;  // 0 labour, 1 payment, 3 material, 4 equipment, 6 invoice, 8 subcontract
  int32_t link = -1;
  foundation::ShortString<10> site;
  uint16_t date = 0;
  Real48 amount;
  foundation::ShortString<18> item;
  char remark[10] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  Real48 quantity;  // the VAT of an invoice
  uint8_t origin = 0;
};

// The long remark of a booking whose remark field holds "##########".
struct BookingContinuation {
  int32_t freeChain = 0;
  uint8_t kind = kContinuationKind;
  int32_t link = -1;
  foundation::ShortString<10> site;
  foundation::ShortString<43> text;
};

struct ProjectRecord {
  int32_t freeChain = 0;
  uint16_t status = 1;
  int32_t reference = -1;
  foundation::ShortString<18> number;
  foundation::ShortString<40> designation;
  std::array<foundation::ShortString<40>, 5> lines;
  std::array<Real48, 20> values;  // 275: EK, 281: VK, ... 341 labour EK (11) .. 365 hours (15)
  uint8_t unset395[36] = {};
  foundation::ShortString<8> code;
  uint8_t unset440[32] = {};
  Real48 value472;
  uint16_t words[4] = {};
  uint16_t dates[4] = {};  // 486 document date, 488 transfer date
  uint8_t stored = 0;      // 255 once stored
  uint8_t unset495[6] = {};
  uint8_t zeros501[11] = {};
};
#pragma pack(pop)
static_assert(sizeof(BookingRecord) == kBookingRecordLength);
static_assert(offsetof(BookingRecord, site) == 9);
static_assert(offsetof(BookingRecord, date) == 20);
static_assert(offsetof(BookingRecord, item) == 28);
static_assert(offsetof(BookingRecord, remark) == 47);
static_assert(offsetof(BookingRecord, quantity) == 57);
static_assert(sizeof(BookingContinuation) == kBookingRecordLength);
static_assert(sizeof(ProjectRecord) == kProjectRecordLength);
static_assert(offsetof(ProjectRecord, designation) == 29);
static_assert(offsetof(ProjectRecord, values) == 275);
static_assert(offsetof(ProjectRecord, code) == 431);
static_assert(offsetof(ProjectRecord, value472) == 472);
static_assert(offsetof(ProjectRecord, dates) == 486);
static_assert(offsetof(ProjectRecord, stored) == 494);

// Indexes of the project record's reals the site bookings fill.
enum ProjectValue {
  kProjectTotalEk = 0,
  kProjectTotalVk = 1,
  kProjectLabourEk = 11,
  kProjectMaterialEk = 12,
  kProjectSubcontractEk = 13,
  kProjectEquipmentEk = 14,
  kProjectHours = 15,
};

struct SiteFiles {
  foundation::IsamKeyTable bookingKeys{}, projectKeys{};
  foundation::IsamFileBlock* bookingFile = nullptr;
  foundation::IsamFileBlock* projectFile = nullptr;
  BookingRecord booking;
  BookingContinuation continuation;
  ProjectRecord project;
  bool found = false;  // the last FindFirst/NextSiteBooking found one
  foundation::IsamRef bookingRef = 0;
  ShortStr walkKey;
  // The project list behind "&Liste" (tests answer it); empty: ChooseProject.
  std::function<ShortStr()> chooseProject;
};
SiteFiles& siteFiles();
// Closes what is open and starts afresh (tests).
void ResetSiteFiles();

void InitializeUnit_booking_u();

ShortStr BookingSetName();
ShortStr ProjectSetName();
// Open and close the sets: a missing set is created, a damaged one
// reorganised (refusing ends the program); false when it is not open.
[[nodiscard]] bool OpenBookingFile();
void CloseBookingFile();
[[nodiscard]] bool OpenProjectFile();
void CloseProjectFile();
void ReorganizeBookingFile();
void ReorganizeProjectFile();

// The keys of a booking of site `site`, date `date` and item `item` (1..3).
ShortStr BookingKey(int keyNr, const ShortStr& site, uint16_t date, const ShortStr& item);
// The keys of the booking file's record from its bytes, as the program
// writes them: those of its site, date and item; none for a long remark's
// continuation. The key of a project record: its number (key 2 the program
// never fills). The check of the sets after an unclean end compares their
// keys with them once the program has opened the sets.
foundation::IsamRecordKey BookingRecordKey(const uint8_t* bytes, int keyNr);
foundation::IsamRecordKey ProjectRecordKey(const uint8_t* bytes, int keyNr);

// Adds the booking buffer (with its continuation when the remark is
// "##########") and its keys under the file's write lock.
[[nodiscard]] bool WriteBooking(BookingRecord& booking);
// Adds several bookings so, all in one change: one write lock, one
// write-back, and the syncs of one change however many there are. A
// booking that cannot be added takes back the ones before it: false then,
// and none of them is in the file.
[[nodiscard]] bool WriteBookings(std::span<BookingRecord> bookings);
// Whether an invoice booking may be added: a previous booking of the same
// invoice to the same site is removed after "Soll die Rechnung "..."
// ueberschrieben werden?" answered yes; false after no.
[[nodiscard]] bool ConfirmInvoiceRebooking(const BookingRecord& booking);
// Walk the bookings of a site by key 1; siteFiles().found tells the result.
void FindFirstSiteBooking(const ShortStr& site);
void FindNextSiteBooking(const ShortStr& site);
ShortStr FormatBookingDate(uint16_t day);

void ClearProjectRecord();
// Stores the project buffer under the number (replacing a stored one).
[[nodiscard]] bool StoreProjectRecord(const ShortStr& number);
[[nodiscard]] bool ProjectExists(const ShortStr& number);
// The project list: the chosen number, or empty (the buffer cleared).
ShortStr ChooseProject();

}  // namespace costing
