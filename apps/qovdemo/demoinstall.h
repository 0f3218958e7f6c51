#pragma once
// The demo installation that ./run.sh starts qov in, written through the
// system's own file layers: the program directory with its settings files
// and the data directories konf.dat names (drive K: mapped to the directory
// itself, so it may move), the document mask, nummer.dat, the symbol bar
// (switched on), the printer slots and form layouts, a saved demo document
// and the master data. The program-wide tests build the same installation.

#include <cstdint>
#include <string>

namespace qovdemo {

// Into `directory`; `catalogue` more generated articles (the benchmarks'
// large catalogue). `root` becomes the absolute program directory. Leaves
// the record engine stopped. False with `error` naming what failed.
bool BuildDemoInstallation(const std::string& directory, int32_t catalogue, std::string& root,
                           std::string& error);

}  // namespace qovdemo
