#pragma once
// A position's own material list, built from the master data when the
// position has none yet, so that costing and jumbo positions can change
// its materials without touching the master.

namespace documents {

inline constexpr int kMaxMaterialListNodes = 213;

// Gives position record k a new material list and stores it: an article
// position one node (its number, quantity 1, its material purchase value),
// any other position one node per article line of its service (number,
// quantity and the article's price: sales for "l-" labour, else purchase),
// at most 213. A service that cannot be read leaves the list empty.
void BuildPositionMaterialList(int k);

}  // namespace documents
