/*
 * Keeps the one shared table of costing groups; appending to a full table returns false and
 * changes nothing, and a reset empties it.
 */
#include "documents/costinggroups.h"

namespace documents {

namespace {
CostingGroupTable& storage() {
  static CostingGroupTable t;
  return t;
}
}  // namespace

bool CostingGroupTable::Append(const CostingGroupEntry& entry) {
  if (count >= kMaxCostingGroups) return false;
  entries[count++] = entry;
  return true;
}

CostingGroupTable& costingGroups() {
  return storage();
}

void ResetCostingGroups() {
  storage() = CostingGroupTable{};
}

}  // namespace documents
