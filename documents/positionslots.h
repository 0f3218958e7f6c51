#pragma once
// The position records follow their position lines: the k-th position line
// of the document owns record k. Whoever inserts or removes position lines
// moves the records with these helpers, so material lists travel with their
// positions and a vacated slot holds the initial record.

namespace documents {

// The number of position lines (types 6, 9, 10, 11) of the document.
int PositionLineCount();

// Makes slots first .. first + count - 1 free for new positions: the records
// from `first` on move `count` slots up and the freed slots get the initial
// record. False, with nothing changed, when the document's positions and
// the new ones would not fit PositionCapacity or `first` lies outside
// 1 .. count of positions + 1.
[[nodiscard]] bool OpenPositionSlots(int first, int count);
[[nodiscard]] inline bool OpenPositionSlot(int k) {
  return OpenPositionSlots(k, 1);
}

// Removes records first .. first + count - 1: the later records move down
// and the slots freed at the end get the initial record.
void ClosePositionSlots(int first, int count);
inline void ClosePositionSlot(int k) {
  ClosePositionSlots(k, 1);
}

// Moves record `from` to slot `to` (both in 1 .. PositionCapacity), the
// records between shifting by one, as when a position line moves across
// others.
void MovePositionRecord(int from, int to);

}  // namespace documents
