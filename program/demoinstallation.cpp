#include "program/demoinstallation.h"

#include <vector>

#include "documents/demosymbolbar.h"
#include "documents/sampleinstall.h"
#include "foundation/installation.h"
#include "foundation/isam.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/startconfig.h"
#include "foundation/wholefile.h"
#include "masterdata/addressfile.h"
#include "masterdata/articlefile.h"
#include "masterdata/masterstates.h"
#include "masterdata/sampledata.h"
#include "masterdata/servicefile.h"
#include "output/sampleprint.h"
#include "platform/io/system.h"
#include "program/qovcommands.h"
#include "program/sampledocuments.h"

namespace documents {

bool WriteDemoInstallation(const std::string& root, int32_t catalogue, std::string& error, bool euro) {
  foundation::InstallationBuilder demo(root);
  // Windows printing (position 40 not '0'); the articles' extension records
  // with their stock (position 13); the overheads with a fixed-cost rate per
  // hour for the contribution-margin report.
  demo.windowsPaths('K')
      .euroMode(euro)
      .mailSystem(true)
      .durableWrites(true)
      .userFlags("100000")
      .flag(40, '1')
      .flag(13, '1')
      .fixedCosts(0, 18.5L);
  if (!demo.build()) {
    error = demo.error();
    return false;
  }
  auto& config = foundation::config();
  for (int slot = 0; slot < foundation::kPathSlots; ++slot) config.pathTable[slot] = demo.directory(slot);
  config.vatRate = foundation::Real48(19.0L);
  // The documents are saved in the installation's currency and open without
  // a conversion.
  config.options.euroMode = euro;
  if (!WriteSampleMask(demo.directory(8) + "maske.ini") ||
      !foundation::WriteWholeTextFile(demo.directory(8) + "qov.sym", DemoSymbolBarFile()) ||
      !output::WriteSamplePrintSettings(demo.directory(8))) {
    error = "die Demo-Dateien konnten nicht geschrieben werden";
    return false;
  }
  foundation::isamSettings().euroNames = euro;
  foundation::isamSettings().stationNumber = 1;
  foundation::isam::StartEngine(foundation::isam::kRegionLocks, 100);
  bool ok = masterdata::WriteSampleMasterData(catalogue, error);
  if (!ok) error = "Stammdaten: " + error;
  // The documents are written as qov writes them, in the installation's
  // directory that konf.dat names.
  if (ok) {
    InstallQovCommands();
    ok = plat::SetCurrentDirectory(demo.root()) && WriteSampleDocuments(error);
    if (!ok) error = "Belege: " + error;
  }
  EndMasterDataAccess();
  return ok;
}

void EndMasterDataAccess() {
  // The documents leave master files open for the next access; the engine
  // ends with them.
  masterdata::CloseAllMasterFiles();
  foundation::isam::StopEngine();
  masterdata::ResetMasterFileStates();
}

}  // namespace documents
