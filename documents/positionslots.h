#pragma once
// The position records follow their position lines: the k-th position line
// of the document owns record k. Whoever inserts or removes a position line
// moves the records with these helpers, so material lists travel with their
// positions and a vacated slot holds the initial record.

namespace documents {

// The number of position lines (types 6, 9, 10, 11) of the document.
int PositionLineCount();

// Makes slot k free for a new position: records k .. count move one slot up
// and slot k gets the initial record. False, with nothing changed, when the
// document already holds PositionCapacity positions or k lies outside
// 1 .. count + 1.
[[nodiscard]] bool OpenPositionSlot(int k);

// Removes record k: the records after it move one slot down and the last
// slot gets the initial record.
void ClosePositionSlot(int k);

// Moves record `from` to slot `to` (both in 1 .. PositionCapacity), the
// records between shifting by one, as when a position line moves across
// others.
void MovePositionRecord(int from, int to);

}  // namespace documents
