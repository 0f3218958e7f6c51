#include "documents/demoinstallation.h"

#include <vector>

#include "costing/wholefile.h"
#include "documents/qovcommands.h"
#include "documents/sampledocuments.h"
#include "documents/sampleinstall.h"
#include "foundation/installation.h"
#include "foundation/isam.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/startconfig.h"
#include "masterdata/addressfile.h"
#include "masterdata/articlefile.h"
#include "masterdata/masterstates.h"
#include "masterdata/sampledata.h"
#include "masterdata/servicefile.h"
#include "output/sampleprint.h"
#include "output/symbolbar.h"
#include "platform/image.h"
#include "platform/system.h"

namespace documents {

namespace {

// A 16 × 15 glyph of one colour with a dark frame.
std::string Glyph(plat::Color colour) {
  plat::Image image(16, 15, colour);
  for (int x = 0; x < 16; ++x) {
    image.setPixel(x, 0, plat::clBlack);
    image.setPixel(x, 14, plat::clBlack);
  }
  for (int y = 0; y < 15; ++y) {
    image.setPixel(0, y, plat::clBlack);
    image.setPixel(15, y, plat::clBlack);
  }
  return plat::WriteBmpMemory(image);
}

std::string SymbolBarFile() {
  auto entry = [](uint16_t id, const char* hint) {
    output::tinfo2 e;
    e.identifier = id;
    e.hintText = hint;
    return e;
  };
  std::vector<output::tinfo2> entries = {
      entry(127, "Neu"), entry(12, "Lesen"),           entry(11, "Speichern"),
      entry(9999, ""),   entry(91, "Summe"),           entry(92, "Mehrwertsteuer"),
      entry(9999, ""),   entry(171, "Angebotsnummer"), entry(10, "Beenden")};
  const std::vector<std::string> pictures = {Glyph(plat::clWhite),
                                             Glyph(plat::clYellow),
                                             Glyph(plat::clBlue),
                                             "",
                                             Glyph(plat::clGreen),
                                             Glyph(plat::clRed),
                                             "",
                                             Glyph(plat::clTeal),
                                             Glyph(plat::clGray)};
  return output::EncodeSymbolBarFile(entries, pictures);
}

}  // namespace

bool WriteDemoInstallation(const std::string& root, int32_t catalogue, std::string& error, bool euro) {
  foundation::InstallationBuilder demo(root);
  // Windows printing (position 40 not '0'); the articles' extension records
  // with their stock (position 13); the overheads with a fixed-cost rate per
  // hour for the contribution-margin report.
  demo.windowsPaths('K')
      .euroMode(euro)
      .mailSystem(true)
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
      !costing::WriteWholeTextFile(demo.directory(8) + "qov.sym", SymbolBarFile()) ||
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
