#pragma once
// The customer-information store: per customer an entry for every document
// or file filed for them, in the set "vos" with a second index set "VOS2"
// over the same records (resubmission date, type, clerk, search criteria,
// number), and the search terms and parameters the entries are shown with.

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

inline constexpr int kStoreRecordLength = 185;
inline constexpr int kStoreHitLimit = 5000;
inline constexpr int kStoreTermEntries = 50;

#pragma pack(push, 1)
struct InfoStoreRecord {
  int32_t chain = 0;
  int32_t fresh = -1;  // -1 in a new entry
  uint8_t version = 2;
  ShortString<18> customerKey;
  ShortString<10> commission;
  uint16_t date = 0;
  ShortString<12> designation;
  ShortString<10> number;
  foundation::Real48 amount;
  ShortString<40> subject;
  uint8_t unused112[40] = {};
  ShortString<8> fileName;
  ShortString<2> clerk;
  uint8_t resubmission = 0;
  uint16_t resubmissionDate = 0;
  char type[10] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  char criteria[4][2] = {{' ', ' '}, {' ', ' '}, {' ', ' '}, {' ', ' '}};
};
#pragma pack(pop)
static_assert(sizeof(InfoStoreRecord) == kStoreRecordLength);
static_assert(offsetof(InfoStoreRecord, customerKey) == 9);
static_assert(offsetof(InfoStoreRecord, date) == 39);
static_assert(offsetof(InfoStoreRecord, amount) == 65);
static_assert(offsetof(InfoStoreRecord, fileName) == 152);
static_assert(offsetof(InfoStoreRecord, resubmissionDate) == 165);
static_assert(offsetof(InfoStoreRecord, type) == 167);

struct StoreSearchTerm {
  ShortStr code, text;
};

struct StoreState {
  InfoStoreRecord record;  // the current entry
  // Entries with a number are the same entry when number and designation
  // agree (the documents' setting).
  bool identifyByNumber = false;
  std::array<std::array<StoreSearchTerm, kStoreTermEntries>, 5> searchTerms;  // criteria 1-4, clerks
  std::array<ShortStr, 4> criterionCaptions;
};
StoreState& storeState();
void ResetStoreState();

ShortStr StoreSetName();
ShortStr StoreIndexSetName();
// The keys of an entry in "vos" as the file holds them (1 customer key,
// 2 date, 3 designation prefix); empty for a key the entry is not filed
// under.
ShortStr StoreRecordKey(const uint8_t* bytes, int keyNr);
// The keys of the same entry in "VOS2" (1 resubmission date, 2 type,
// 3 clerk, 4-7 criteria, 8 number prefix); empty where it is not filed.
ShortStr StoreIndexRecordKey(const uint8_t* bytes, int keyNr);
// Makes the layouts of "vos" and "VOS2" known to the check of a set after
// an unclean end; the keys of "VOS2" are held against the records of "vos".
void RegisterStoreLayout();
[[nodiscard]] bool OpenStoreFiles();
void CloseStoreFiles();

// A record of the old layout gets the fields of the current one.
void UpgradeStoreRecord(InfoStoreRecord& record);
[[nodiscard]] bool SameStoreEntry(const InfoStoreRecord& a, const InfoStoreRecord& b);
// Files the entry, replacing the same entry of that date; the old entry
// goes only once the new one is in. False when nothing was filed.
[[nodiscard]] bool SaveInfoStoreEntry(InfoStoreRecord record);
// Both false when the store could not be changed whole (the error shown).
[[nodiscard]] bool DeleteStoreEntriesOfCustomer(const ShortStr& customerKey);
[[nodiscard]] bool RenameStoreEntries(const ShortStr& oldKey, const ShortStr& newKey, bool replace);
// Reads the entry at the reference from the open files; false when there is
// no live entry.
[[nodiscard]] bool ReadStoreEntry(IsamRef ref, InfoStoreRecord& record);
// The entry at the reference, out of both files; false when there is none.
[[nodiscard]] bool DeleteStoreEntry(IsamRef ref);
// Writes the changed entry over the one at the reference and moves its keys.
[[nodiscard]] bool RewriteStoreEntry(IsamRef ref, const InfoStoreRecord& changed);

struct StoreHit {
  IsamRef ref;
  uint16_t date;
};
// A customer's entries (designation starting with the filter character
// unless it is a blank), oldest first, at most 5,000. With showProgress the
// progress window tells the user the search goes on: "Suchen ...", every
// 10th hit the count so far, then "Sortieren"; it closes when the hits are
// sorted. Escape there only hides the window; the search runs to its end.
std::vector<StoreHit> CollectStoreHits(const ShortStr& customerKey, char filter, bool showProgress = false);
ShortStr StoreListLine(IsamRef ref);

void LoadStoreSettings();
ShortStr LookUpSearchTermText(int criterion, const ShortStr& code);

[[nodiscard]] bool ReorganizeStoreFiles();

// ---- the list (storelist.cpp) ----
// Upgrades the current record and runs the entry dialog; true when changed.
[[nodiscard]] bool ShowStoreEntry(plat::Component* owner);
// The list of the customer's entries (designations starting with the
// filter character unless it is a blank): a chosen entry is shown and may
// be changed, "Lösch" deletes one; the list repeats until ended.
void BrowseInfoStore(plat::Component* owner, char filter, const ShortStr& customerKey);
// The same for the open document's customer.
void BrowseInfoStore(plat::Component* owner, char filter);

}  // namespace masterdata
