#pragma once
// The contents directory "inhalt": a tree of named groups over the service
// and article files. Each entry names a key range that selects further
// entries, services or articles.

#include <cstdint>

#include "foundation/shortstrtype.h"
#include "masterdata/masterrecord.h"

namespace plat {
class Component;
}

namespace masterdata {

inline constexpr int kContentsRecordLength = 98;

inline constexpr uint16_t kContentsDirectory = 0;
inline constexpr uint16_t kContentsServices = 1;
inline constexpr uint16_t kContentsArticles = 2;

#pragma pack(push, 1)
struct ContentsRecord {
  int32_t chain = 0;
  int32_t link = kNoLink;
  uint16_t type = kContentsServices;
  ShortString<8> number;
  ShortString<40> title;
  ShortString<18> fromKey, toKey;
};
#pragma pack(pop)
static_assert(sizeof(ContentsRecord) == kContentsRecordLength);
static_assert(offsetof(ContentsRecord, title) == 19);
static_assert(offsetof(ContentsRecord, fromKey) == 60);
static_assert(offsetof(ContentsRecord, toKey) == 79);

struct ContentsState {
  ContentsRecord record;
  ShortStr key;
  bool serviceSearchKeyColumn = false;  // ServiceSearchKeyColumn
  // Where the walk last left its top level.
  ShortStr topKey;
  int topRow = 1;
};
ContentsState& contentsState();
void ResetContentsState();

ShortStr ContentsSetName();
// Makes the layout known to the check of the file after an unclean end: an
// entry's record holds the first 8 characters of its key (all of a shorter
// one), which the check compares the key with.
void RegisterContentsLayout();
[[nodiscard]] bool OpenContentsFile();
void CloseContentsFile();
void ClearContentsRecord();
void ReadContentsEntry(const ShortStr& key);
[[nodiscard]] bool WriteContentsEntry(const ShortStr& key);
[[nodiscard]] bool FindContentsEntry(const ShortStr& key);
// Writes an entry of the given fields under the key.
[[nodiscard]] bool WriteContentsEntryOf(const ShortStr& key, uint16_t type, const ShortStr& title,
                                        const ShortStr& fromKey, const ShortStr& toKey);
ShortStr FormatContentsListLine(IsamRef ref);
// The service line of the contents lists, read into the current service
// record (empty when the record cannot be read).
ShortStr FormatServiceListLine(IsamRef ref);
[[nodiscard]] bool ReorganiseContentsFile();

// ---- the walk (contentswalk.cpp) ----
// A list of contents entries over the key range, resumed at the key and row
// when the key is not empty; the ending command.
int ShowContentsList(plat::Component* owner, const ShortStr& caption, const ShortStr& fromKey,
                     const ShortStr& toKey, const ShortStr& resumeKey, int resumeRow, ShortStr& chosen);
// Walks the tree down to a list of services or articles whose marks (mark
// lists 1 and 2) the document functions then take over.
void ShowContentsDirectory();

}  // namespace masterdata
