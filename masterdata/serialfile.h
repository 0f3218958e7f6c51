#pragma once
// The per-customer serial-number file "SERIEN": for every customer the
// articles and services received, one record per line, keyed by the
// customer, the date and the line's position, so that a customer's lines
// sort by date. Edited as a table of 500 lines by the serial-number mask;
// documents book into it and take prices from it.

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/daynumber.h"
#include "foundation/real48.h"
#include "foundation/shortstrtype.h"
#include "masterdata/masterrecord.h"

namespace masterdata {

inline constexpr int kSerialRecordLength = 342;
inline constexpr int kSerialLines = 500;
inline constexpr int kSerialCustomerKeyWidth = 18;
// The record lock of a customer's lines is this prefix and the trimmed
// customer key (the serial-number mask's key scheme takes the same one).
inline constexpr char kSerialLockPrefix[] = "serien";

#pragma pack(push, 1)
struct CustomerSerialRecord {
  int32_t chain = 0;
  ShortString<22> key;  // customer key padded to 18, date key, line key
  ShortString<18> number;
  ShortString<80> text;
  foundation::Real48 quantity, price;
  ShortString<10> serialNumber;
  ShortString<80> note;
  ShortString<10> invoiceNumber;
  char kind = 'M';  // 'M' article, any other letter a service
  uint8_t unused[99] = {};
};
#pragma pack(pop)
static_assert(sizeof(CustomerSerialRecord) == kSerialRecordLength);
static_assert(offsetof(CustomerSerialRecord, number) == 27);
static_assert(offsetof(CustomerSerialRecord, quantity) == 127);
static_assert(offsetof(CustomerSerialRecord, serialNumber) == 139);
static_assert(offsetof(CustomerSerialRecord, invoiceNumber) == 231);
static_assert(offsetof(CustomerSerialRecord, kind) == 242);

struct CustomerSerialLine {
  ShortStr number, text;
  foundation::Real48 quantity, price;
  int32_t date = 0;  // days from 1600-01-01
  ShortStr serialNumber;
  char kind = 'M';
};
struct CustomerSerialNote {
  ShortStr note, invoiceNumber;
};

// The tables of one run of the mask or of a move. Save replaces exactly the
// records that were loaded, so lines another station booked meanwhile stay.
struct CustomerSerialTables {
  ShortStr customerKey;  // padded to 18
  std::array<CustomerSerialLine, kSerialLines> lines;
  std::array<CustomerSerialNote, kSerialLines> notes;
  struct Loaded {
    IsamRef ref;
    ShortStr key;
  };
  std::vector<Loaded> loaded;
};
CustomerSerialTables& customerSerialTables();
void ResetCustomerSerialTables();

// Keys: two characters each, high byte first, so that they sort.
ShortStr SerialDateKey(foundation::DayNumber day);
ShortStr SerialLineKey(uint16_t line);
ShortStr PaddedCustomerKey(const ShortStr& key);
ShortStr CustomerSerialSetName();
foundation::IsamFileBlock* CustomerSerialFileBlock();
// Key 1 of a serial record as the program writes it and the rebuild builds
// it, from the record's bytes: its whole key field (customer, date and line
// key). The program fills no other key.
ShortStr SerialRecordKey(const uint8_t* bytes, int keyNr);
// Makes the layout known to the check of the file after an unclean end,
// which compares key 1 with it and leaves keys 2 and 3 alone.
void RegisterSerialLayout();

[[nodiscard]] bool OpenCustomerSerialFile();
void CloseCustomerSerialFile();
[[nodiscard]] bool OpenCustomerSerialTables();
void CloseCustomerSerialTables();
CustomerSerialLine NewSerialLine();
[[nodiscard]] bool SerialLineEmpty(const CustomerSerialLine& line);
void LoadCustomerSerialLines(const ShortStr& customerKey);
int CompactCustomerSerialLines();
// Stores the lines under the tables' customer key in place of the records
// that were loaded; a failed write keeps them. True when stored.
[[nodiscard]] bool SaveCustomerSerialLines();
void DeleteCustomerSerialRecords(const ShortStr& paddedKey);
[[nodiscard]] bool BookPositionToCustomer(const ShortStr& customerKey, char kind, const ShortStr& number,
                                          foundation::Real48 quantity, foundation::Real48 price);
// The lowest price the customer's lines give the item (0 before a price);
// true when a line of it was found. A damaged key entry met on the way
// raises the engine's error (EIsam, "Datenbankfehler: 10010") once the
// file's lock is let go.
[[nodiscard]] bool LookUpCustomerPrices(const ShortStr& customerKey, char kind, const ShortStr& number,
                                        foundation::Real48& price);
// Re-keys every record of the old customer to the new one, keeping date and
// line key (the next free line key of that date when taken); false when
// the lines could not be moved (the error shown).
[[nodiscard]] bool MoveCustomerSerialLines(const ShortStr& oldKey, const ShortStr& newKey);
// The customer's lines' record lock; the key may come padded.
void LockCustomerSerialLines(const ShortStr& customerKey);
void UnlockCustomerSerialLines(const ShortStr& customerKey);

}  // namespace masterdata
