#include "documents/positionslots.h"

#include <algorithm>

#include "documents/linestore.h"

namespace documents {

namespace {

bool InSlots(int k) {
  return k >= 1 && k <= lineStore().PositionCapacity && k < static_cast<int>(lineStore().positions.size());
}

}  // namespace

int PositionLineCount() {
  return PositionIndexOfLine(lineStore().LineCapacity);
}

bool OpenPositionSlot(int k) {
  auto& s = lineStore();
  const int count = PositionLineCount();
  if (count >= s.PositionCapacity || k < 1 || k > count + 1 || !InSlots(k)) return false;
  auto first = s.positions.begin() + k;
  std::rotate(first, s.positions.begin() + count + 1, s.positions.begin() + count + 2);
  s.positions[k] = InitialPositionRecord();
  return true;
}

void ClosePositionSlot(int k) {
  auto& s = lineStore();
  if (!InSlots(k)) return;
  const int last = std::min<int>(s.PositionCapacity, static_cast<int>(s.positions.size()) - 1);
  std::rotate(s.positions.begin() + k, s.positions.begin() + k + 1, s.positions.begin() + last + 1);
  s.positions[last] = InitialPositionRecord();
}

void MovePositionRecord(int from, int to) {
  auto& s = lineStore();
  if (!InSlots(from) || !InSlots(to) || from == to) return;
  auto at = [&](int k) { return s.positions.begin() + k; };
  if (from < to)
    std::rotate(at(from), at(from + 1), at(to + 1));
  else
    std::rotate(at(to), at(from), at(from + 1));
}

}  // namespace documents
