#pragma once
// The address file "adress1": a customer or supplier is a chain of a main
// record (key name, six address lines, the terms line) and records of info
// fields, memo lines, pictures, contacts, direct-dial extensions and linked
// addresses. The current address lives in program-wide tables that the
// masks, documents, costing and bookings read and fill.

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/daynumber.h"
#include "foundation/real48.h"
#include "foundation/shortstrtype.h"
#include "masterdata/masterrecord.h"

namespace plat {
class Component;
}

namespace masterdata {

inline constexpr int kAddressRecordLength = 316;
inline constexpr int kAddressLineCount = 99;  // line 0 the key, 1-7 main, 8-14 info, 15-98 memo
inline constexpr int kAddressLineRecordsMax = 13;
inline constexpr int kAddressContacts = 14;
inline constexpr int kAddressLinkedKeys = 56;

#pragma pack(push, 1)
struct AddressRecord {
  MasterRecordHeader header;  // key: the key name, in every record of the chain
  ShortString<40> lines[7];
};
#pragma pack(pop)
static_assert(sizeof(AddressRecord) == kAddressRecordLength);

// The fields of the terms line (line 7 of the main record).
struct AddressTerms {
  ShortStr customerNumber;  // at most 10
  ShortStr paymentTerms;    // at most 10 (8 stored)
  uint16_t dueDays = 0, discountDays = 0, discountPerMille = 0;
  foundation::Real48 discount;
  uint16_t priceGroup = 0;
  bool vat = true;
  bool blocked = false;
  foundation::DayNumber created = 0, changed = 0;
};

struct AddressState {
  AddressRecord record{};
  ShortStr keyName;
  std::array<ShortStr, kAddressLineCount> lines;    // AddressLines
  std::array<std::array<ShortStr, 2>, 7> pictures;  // AddressPictureList
  std::array<ShortStr, kAddressContacts> contacts, extensions;
  std::array<ShortStr, kAddressLinkedKeys> linkedKeys;
  AddressTerms terms;
  bool found = false;
  std::array<ShortStr, 14> captions;  // AddressFieldCaptions
  ShortStr searchKey;                 // AddressSearchKey
};
AddressState& addressState();
void ResetAddressState();

foundation::ShortStr AddressSetName();
foundation::IsamFileBlock* AddressFileBlock();
// The key `keyNr` of an address main record as a save writes it, from the
// record's bytes: the key name (1), the customer number from line 7 (2) and
// the postcode line 5 (3), each trimmed. The repair writes key 1 in lower
// case (RepairedAddressKeyName); the check of the file after an unclean end
// takes either, and a delete or a replacing save takes out whichever names
// the record.
foundation::ShortStr AddressRecordKey(const uint8_t* bytes, int keyNr);
foundation::ShortStr RepairedAddressKeyName(const foundation::ShortStr& keyName);
// Makes the layout known to that check under the address file's name.
void RegisterAddressLayout();
[[nodiscard]] bool OpenAddressFile();
void CloseAddressFile();
void ClearAddressRecord();
// Loads the address with this key name (exactly as passed); sets the found
// flag. A damaged chain shows the defect notice and keeps what was read.
void FindAddressByKey(const foundation::ShortStr& key);
// Splits a terms line into the terms fields; the last-change date.
foundation::DayNumber UnpackAddressTerms(const foundation::ShortStr& line);
foundation::ShortStr PackAddressTerms();
foundation::ShortStr DayToTwoChars(foundation::DayNumber day);
foundation::DayNumber TwoCharsToDay(const foundation::ShortStr& chars);
// Stores the image under the key as a new chain and only then replaces the
// old address of that key; a failed write ("R", "K" notices) keeps the old
// address. True when stored.
[[nodiscard]] bool WriteAddress(const foundation::ShortStr& key);
// The image as WriteAddress stores it: the main record, then the rest of
// the chain.
std::vector<AddressRecord> AddressChainOfImage();
// Stores such a chain under the key as WriteAddress does (the image is not
// touched); the records get the key and their links.
[[nodiscard]] bool WriteAddressChain(const foundation::ShortStr& key, std::vector<AddressRecord>& records);
// Removes the chain of the main record at the reference with its keys.
[[nodiscard]] bool DeleteAddress(IsamRef ref, bool lock);
// The list line of the record at the reference in list mode 1..3.
foundation::ShortStr FormatAddressListLine(int mode, IsamRef ref);
// Captions 8-14 from "bezeich.dat"; missing records leave empty captions.
void LoadAddressFieldCaptions();
// ---- lists (addresslists.cpp) ----
// The address list of the mode (1 key name, 2 customer number, 3 postcode);
// the chosen key name, empty when none.
void PickAddressKey(plat::Component* owner, int mode, ShortStr& key);
// The word-index search over the addresses; the key goes to the search key.
void SearchAddressText(plat::Component* owner);
ShortStr AddressTextSearchLine(IsamRef ref);

[[nodiscard]] bool ReorganizeAddressFile();

}  // namespace masterdata
