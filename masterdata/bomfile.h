#pragma once
// The bill-of-materials file "stueck": a head record with the bill's number,
// text and price, linked to its component lines (article number and quantity
// per bill). Entered by a maintenance outside the program; read here by
// articles "s-<bill>" and by costing, and rebuilt when damaged.

#include <cstdint>
#include <vector>

#include "foundation/isam.h"
#include "foundation/real48.h"
#include "masterdata/masterrecord.h"

namespace masterdata {

inline constexpr int kBomRecordLength = 82;
inline constexpr int kBomMaxComponents = 50;

#pragma pack(push, 1)
struct BomRecord {
  int32_t chain = 0;
  int32_t link = kNoLink;
  uint16_t type = 0;          // 1 head, 2 component
  ShortString<18> number;     // head: the bill number (key 1); component: the article number
  foundation::Real48 amount;  // head: price; component: quantity per bill
  uint8_t unused35[6] = {};
  ShortString<40> text;  // head: the bill's text
};
#pragma pack(pop)
static_assert(sizeof(BomRecord) == kBomRecordLength);
static_assert(offsetof(BomRecord, number) == 10);
static_assert(offsetof(BomRecord, amount) == 29);
static_assert(offsetof(BomRecord, text) == 41);

inline constexpr uint16_t kBomHead = 1;
inline constexpr uint16_t kBomComponent = 2;

foundation::ShortStr BomSetName();
// Key 1 of a bill's head record as the program writes it, from the record's
// bytes: the bill number, trimmed; empty for a component. Key 2 is not the
// program's: no record tells it.
foundation::ShortStr BomRecordKey(const uint8_t* bytes, int keyNr);
// Makes the layout known to the check of the file after an unclean end,
// which compares key 1 with it and leaves key 2 alone.
void RegisterBomLayout();
// Opens the file (created empty when missing, reorganised when damaged);
// nothing while the master files are off. False when it is not open.
[[nodiscard]] bool OpenBomFile();
void CloseBomFile();

struct Bom {
  BomRecord head;
  std::vector<BomRecord> components;
};
// Reads the bill with this number from the open file: its head and the live
// components its chain leads to. False when there is none.
[[nodiscard]] bool FindBom(const foundation::ShortStr& number, Bom& bom);

// The repair of a damaged file (see masterreorg.h): every bill is written
// anew with its components in order; deleted and foreign records in a chain
// are passed over, empty components dropped.
[[nodiscard]] bool ReorganiseBomFile();

}  // namespace masterdata
