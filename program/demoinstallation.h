#pragma once
// The demo installation that ./run.sh starts qov in: the program directory
// with its settings files and the data directories that konf.dat names
// (drive K: mapped to the directory itself, so it may move), the document
// mask, nummer.dat, the symbol bar (switched on), the printer slots and form
// layouts, the master data written through the master-data layers and the
// documents and bookings written as qov writes them.

#include <cstdint>
#include <string>

namespace documents {

// Into `root` (created); with `catalogue` that many generated articles more
// (the benchmarks' large catalogue). Leaves the current directory at the
// installation. False with `error` naming what failed. With `euro` false the
// installation still keeps its amounts in DM, as before eurovak converted
// it.
[[nodiscard]] bool WriteDemoInstallation(const std::string& root, int32_t catalogue, std::string& error,
                                         bool euro = true);
// Closes the master files left open, stops the record engine and forgets
// the master-file states.
void EndMasterDataAccess();

}  // namespace documents
