#pragma once
// The costing groups of the open document: the mark-ups chosen for it
// (labour "/LO", copper surcharge "/CU" and the contents file's groups),
// saved with the document.

#include <array>
#include <cstdint>

#include "foundation/real48.h"
#include "foundation/shortstring.h"

namespace documents {

inline constexpr int kMaxCostingGroups = 100;
inline const char kLabourGroupKey[] = "/LO";
inline const char kCopperGroupKey[] = "/CU";
inline const char kAllMaterialGroupKey[] = "/MA";

#pragma pack(push, 1)
struct CostingGroupEntry {
  foundation::ShortString<8> key;
  uint8_t kind = 0;
  foundation::Real48 value;  // an amount for "/LO" and "/CU", a factor otherwise
};
#pragma pack(pop)
static_assert(sizeof(CostingGroupEntry) == 16);

struct CostingGroupTable {
  int count = 0;
  std::array<CostingGroupEntry, kMaxCostingGroups> entries{};  // entries[0..count-1]
  // False when the table is full.
  [[nodiscard]] bool Append(const CostingGroupEntry& entry);
};
CostingGroupTable& costingGroups();
void ResetCostingGroups();

}  // namespace documents
