/*
 * Builds a complete demo installation on disk, each stage resting on the one before. The builder
 * first creates the directory tree and settings; its directories then go into the program-wide
 * configuration, and the mask, number file, symbol bar, sample document and print settings are
 * written into them. Master data comes last, because it needs the record engine running. The first
 * stage that fails ends the build, and what was already written stays. The configuration and
 * engine settings are process-wide and keep the demo's values after the call.
 */
#include "apps/qovdemo/demoinstall.h"

#include <cstdio>

#include "documents/sampleinstall.h"
#include "foundation/installation.h"
#include "foundation/isam.h"
#include "foundation/startconfig.h"
#include "masterdata/sampledata.h"
#include "output/sampleprint.h"
#include "output/symbolbar.h"
#include "platform/image.h"
#include "platform/paths.h"

namespace qovdemo {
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
  // Runs in step with the entries above: picture n belongs to entry n, nine of each. The two
  // entries 9999 have an empty picture at the same place, so an entry added to one list needs its
  // partner in the other.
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

// Replaces an existing file. The close comes first in the result so that it happens even after a
// short write, and a failure while flushing the last bytes also counts as failure.
bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

bool BuildDemoInstallation(const std::string& directory, int32_t catalogue, std::string& root,
                           std::string& error) {
  foundation::InstallationBuilder demo(directory);
  // Windows printing (position 40 not '0'); the overheads with a fixed-cost
  // rate per hour for the contribution-margin report.
  demo.windowsPaths('K').euroMode(true).mailSystem(true).userFlags("100000").flag(40, '1').fixedCosts(0,
                                                                                                      18.5L);
  if (!demo.build()) {
    error = demo.error();
    return false;
  }
  root = demo.root();
  auto& config = foundation::config();
  // Takes over every slot, so code that looks up a directory through the configuration finds the
  // demo's own.
  for (int slot = 0; slot < foundation::kPathSlots; ++slot) config.pathTable[slot] = demo.directory(slot);
  config.vatRate = foundation::Real48(19.0L);
  // The installation keeps its amounts in euro, so the demo document is saved
  // in euro and opens without a conversion.
  config.options.euroMode = true;
  // The chain stops at the first writer that fails; the later files are then not written, and the
  // one message does not say which was concerned.
  const bool ok = documents::WriteSampleMask(demo.directory(8) + "maske.ini") &&
                  documents::WriteSampleNumberFile(demo.directory(11) + "nummer.dat") &&
                  WriteFile(demo.directory(8) + "qov.sym", SymbolBarFile()) &&
                  documents::WriteSampleDocument(demo.directory(3) + "demo.qov") &&
                  output::WriteSamplePrintSettings(demo.directory(8));
  if (!ok) {
    error = "die Demo-Dateien konnten nicht geschrieben werden";
    return false;
  }
  foundation::isamSettings().euroNames = true;
  foundation::isamSettings().stationNumber = 1;
  foundation::isam::StartEngine(foundation::isam::kRegionLocks, 100);
  const bool written = masterdata::WriteSampleMasterData(catalogue, error);
  // Runs before the result is looked at, so the engine is stopped after a failed write too.
  foundation::isam::StopEngine();
  if (!written) error = "Stammdaten: " + error;
  return written;
}

}  // namespace qovdemo
