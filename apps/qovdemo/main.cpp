// Creates the demo installation in the directory given as argument: the
// program directory with its settings files and the data directories that
// konf.dat names (drive K: mapped to the directory itself, so it may move),
// and the master data written through the master-data layers. With
// "--katalog" the benchmarks' large catalogue of 500,000 articles is added.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/installation.h"
#include "foundation/isam.h"
#include "foundation/startconfig.h"
#include "masterdata/sampledata.h"

int main(int argc, char** argv) {
  const bool catalogue = argc == 3 && std::strcmp(argv[2], "--katalog") == 0;
  if (argc != 2 && !catalogue) {
    std::fprintf(stderr, "Aufruf: qovdemo <Verzeichnis> [--katalog]\n");
    return 2;
  }
  foundation::InstallationBuilder demo(argv[1]);
  demo.windowsPaths('K').euroMode(true).mailSystem(true);
  if (!demo.build()) {
    std::fprintf(stderr, "qovdemo: %s\n", demo.error().c_str());
    return 1;
  }
  auto& config = foundation::config();
  for (int slot = 0; slot < foundation::kPathSlots; ++slot) config.pathTable[slot] = demo.directory(slot);
  foundation::isamSettings().euroNames = true;
  foundation::isamSettings().stationNumber = 1;
  foundation::isam::StartEngine(foundation::isam::kRegionLocks, 100);
  std::string error;
  const bool written = masterdata::WriteSampleMasterData(catalogue ? 500000 : 0, error);
  foundation::isam::StopEngine();
  if (!written) {
    std::fprintf(stderr, "qovdemo: Stammdaten: %s\n", error.c_str());
    return 1;
  }
  std::printf("Demo-Installation angelegt: %s\n", demo.root().c_str());
  return 0;
}
