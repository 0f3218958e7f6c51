/*
 * Keeps the array of position records parallel to the position lines by opening, closing and
 * moving slots. Usable slots start at 1 and end at the smaller of the position capacity and the
 * array's last index. Opening and moving rotate the records, so those that shift keep their order.
 */
#include "documents/positionslots.h"

#include <algorithm>

#include "documents/linestore.h"

namespace documents {

namespace {

// The last slot the store has.
int LastSlot() {
  const auto& s = lineStore();
  return std::min<int>(s.PositionCapacity, static_cast<int>(s.positions.size()) - 1);
}

bool InSlots(int k) {
  return k >= 1 && k <= LastSlot();
}

}  // namespace

int PositionLineCount() {
  return PositionIndexOfLine(lineStore().LineCapacity);
}

bool OpenPositionSlots(int first, int count) {
  auto& s = lineStore();
  const int total = PositionLineCount();
  if (count < 1 || total + count > LastSlot() || first < 1 || first > total + 1) return false;
  PositionRecord* const at = s.positions.made(static_cast<std::size_t>(total + 1 + count));
  // With four positions, first = 2 and count = 1, the unused slot 5 rotates to slot 2 and records
  // 2 to 4 move to 3 to 5. The opened slot is then overwritten.
  std::rotate(at + first, at + total + 1, at + total + 1 + count);
  for (int k = first; k < first + count; ++k) s.positions[k] = InitialPositionRecord();
  return true;
}

void ClosePositionSlots(int first, int count) {
  auto& s = lineStore();
  const int last = LastSlot();
  if (!InSlots(first) || count < 1) return;
  count = std::min(count, last - first + 1);
  // The slots run to the end of the store: the ones above move down and
  // the top ones read as initial.
  s.positions.erase(static_cast<std::size_t>(first), static_cast<std::size_t>(count));
}

void MovePositionRecord(int from, int to) {
  auto& s = lineStore();
  if (!InSlots(from) || !InSlots(to) || from == to) return;
  PositionRecord* const at = s.positions.made(static_cast<std::size_t>(std::max(from, to) + 1));
  // Moving 2 to 5 shifts records 3, 4 and 5 down to 2, 3 and 4.
  if (from < to)
    std::rotate(at + from, at + from + 1, at + to + 1);
  else
    std::rotate(at + to, at + from, at + from + 1);
}

}  // namespace documents
