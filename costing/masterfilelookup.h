#pragma once
// The costing's look-ups and pick lists answered by the master files: the
// article, service, bill-of-materials and contents files, the mark lists,
// the browser and the contents directory. The program installs them once
// at start; tests of the costing on real files do too.

#include <cstdint>
#include <optional>
#include <utility>

#include "foundation/real48.h"

namespace costing {

// Fills masterLookup() and costingServices().pickers.
void InstallMasterDataLookups();

// The contents entry "/LO" as the costing-group table takes it at start-up:
// its kind word and the hourly rate it re-prices labour with (the second
// labour rate); none when the contents file has no such entry.
std::optional<std::pair<uint8_t, foundation::Real48>> ContentsLabourGroup();

}  // namespace costing
