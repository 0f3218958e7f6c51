/*
 * Takes a conversion from the check for other stations through the converters to the plan of its
 * commit. The steps meet in the conversion state: new files are collected in its staged list, and
 * the error flag records a failed copy. CompleteFileSet goes by the converted marks of the list,
 * ReadyToCommit then expects a staged file for every old one that exists, and PlanCommit turns the
 * staged list into renames and the old files into deletes. The order therefore matters, and
 * nothing here replaces or deletes an old file itself.
 */
#include "euroconv/driver.h"

#include <algorithm>
#include <set>

#include "euroconv/convutil.h"
#include "euroconv/journal.h"
#include "euroconv/planconv.h"
#include "euroconv/printhooks.h"
#include "euroconv/recordconv.h"
#include "euroconv/staging.h"
#include "foundation/eurojournal.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "foundation/stationslots.h"
#include "platform/io/paths.h"
#include "platform/io/safefile.h"

namespace euroconv {

namespace {

void ShowInfo(const ShortStr& text) {
  const auto& info = conversionState().hooks.showInfo;
  if (info) info(text);
}

}  // namespace

// A false result has two meanings, which `readable` tells apart: no other station is live, or the
// station log could not be read. Callers have to look at both.
bool OtherStationLive(bool& readable) {
  readable = false;
  const std::string path = plat::ResolvePath(foundation::config().pathTable[foundation::kSystemDirectory] +
                                             foundation::kStationLogName);
  plat::File log;
  if (!log.open(path, plat::OpenMode::Read)) return false;
  const int64_t size = log.size();
  if (size < 0) return false;
  // At most one byte per station slot is read. A shorter log just has fewer slots, and an empty
  // one counts as readable with no station in it.
  std::vector<uint8_t> bytes(static_cast<std::size_t>(std::min<int64_t>(size, foundation::kStationSlots)));
  if (!bytes.empty() && log.readUpTo(0, bytes.data(), bytes.size()) < 0) return false;
  readable = true;
  const int own = foundation::stationState().ownStation;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int station = static_cast<int>(i) + 1;
    // Byte 0 belongs to station 1, byte 1 to station 2. A byte that is not zero only marks a
    // candidate; StationIsLive decides, and the program's own station is left out so that it does
    // not block itself.
    if (bytes[i] != 0 && station != own && foundation::StationIsLive(log, station)) return true;
  }
  return false;
}

bool CheckOtherStations() {
  // Confirming does not pass the check by itself: the log is read again each time, and the loop
  // ends only when no other station is live, the log is unreadable or the user declines.
  for (;;) {
    bool readable = false;
    const bool live = OtherStationLive(readable);
    if (!readable) {
      ShowInfo("Die Datei \"USERNR.LOG\" kann nicht gelesen werden!");
      return false;
    }
    if (!live) return true;
    const auto& confirm = conversionState().hooks.confirmStations;
    if (!confirm || !confirm()) return false;
  }
}

void RunConverters(const ConversionPaths& p) {
  // The area text is not just a label: it is also what RecordLayout is given to find the layout,
  // so rewording it here alone would break the lookup.
  auto record = [](const char* area, const std::string& path) {
    ConvertRecordArea(RecordLayout(area), path);
  };
  ConvertInvoiceBook(p.client);
  record("Angebots-Projektliste", p.quote + "projinfo.dat");
  record("Kundeninformationssystem/VOS", p.address + "vos.dat");
  record("Seriennummern-Eintraege", p.Sub("serien") + "serien.dat");
  // Both members of a pair share the layout; whichever exist are converted.
  for (const char* name : {"leistung.dat", "leistneu.dat"}) record("Leistungen", p.master + name);
  for (const char* name : {"material.dat", "materneu.dat"}) record("Artikel", p.master + name);
  ConvertFixedCount("Parameter-Lohnfaktoren", p.master + "lohn.dat", 2);
  ConvertNumberLines("Parameter-Gemeinkosten", p.master + "gemein.dat");
  ConvertFixedCount("Parameter-Edelmetall-Tagesnotierungen", p.master + "edel.dat", 2);
  record("Kassenbuch", p.Sub("einaus") + "einausbu.dat");
  ConvertSecurities(p.Sub("rizezoz") + "sicher.txt");
  record("Baustellen-Projekte", p.site + "projekte.dat");
  record("Baustellen-Buchungen", p.site + "buch.dat");
  record("Baustellen-Mitarbeiter", p.site + "personal.dat");
  record("Baustellen-Lohnarten", p.site + "lohnfak.dat");
  ConvertNumberLines("Baustellen-Ecklohn", p.site + "ecklohn.dat");
  record("Offene-Posten", p.Sub("rizezoz") + "oplist.dat");
  record("Offene-Posten-Zahlungen", p.Sub("rizezoz") + "buchung.dat");
  record("Lager-Bestellwesen", p.master + "bestell.dat");
  record("Lager-Buchungsprotokoll", p.master + "prot.dat");
  for (const char* name : {"wartung.dat", "wartung1.dat"}) record("Kundendienst-Vertraege", p.address + name);
  ConvertPlanningConstants(p.networkUsers);
  ConvertPlanningCalculations(p.system);
  record("Reparatur-Vertraege", p.Sub("wenkrot") + "reparatu.dat");
  record("Reparatur-Artikel", p.Sub("wenkrot") + "repart.dat");
  // The pattern has to match the whole name, so "*.da" does not pick up files ending in ".dat".
  ConvertRecordAreaEach(RecordLayout("Angebotsspiegel-Datei"), p.Sub("torvelin"), "*.da",
                        "Angebotsspiegel: ");
  record("Geraete", p.Sub("geraet") + "geraet.dat");
  record("Geraete-Kosten", p.Sub("geraet") + "kosten.dat");
  for (ObjectFile kind : {ObjectFile::Building, ObjectFile::Buyers, ObjectFile::Craftsmen})
    ConvertObjectFiles(kind, p.Sub("bauten"));
  record("Hausverwaltung-Objekte", p.Sub("hv") + "hvobjekt.dat");
  record("Hausverwaltung-Einheiten", p.Sub("hv") + "hv_einh.dat");
  record("Hausverwaltung-Mieter", p.Sub("hv") + "hvmieter.dat");
  ConvertRecordAreaEach(RecordLayout("Hausverwaltung-Buchungen"), p.Sub("hv"), "hvbuch*.dat",
                        "Hausverwaltung-Buchungen: ");
  record("Zahlungsverkehr-Rechnungen", p.Sub("erech") + "erech.dat");
  record("Zahlungsverkehr-Fortlaufende Zahlungen", p.Sub("erech") + "fortrech.dat");
  ConvertFixedCount("ZPreis-Rohstoffpreise", p.master + "rohpreis.dat", 15);
}

namespace {

// The new file of a copy: an existing one in any spelling, else the name
// of the source as it is spelled on disk with the new extension.
std::string CopyTarget(const std::string& sourceOnDisk, const std::string& target) {
  const std::string existing = plat::ResolvePath(target);
  if (plat::FileExists(existing)) return existing;
  const auto dot = sourceOnDisk.rfind('.'), newDot = target.rfind('.');
  // The base keeps its spelling on disk: "MATERIAL.IX" with the target "material.eix" becomes
  // "MATERIAL.eix".
  return sourceOnDisk.substr(0, dot) + target.substr(newDot);
}

// CopyFileChecked into a staging file.
void CopyFileChecked(const std::string& source, const std::string& target) {
  const std::string onDisk = plat::ResolvePath(source);
  // A missing source is no failure; ReadyToCommit likewise expects no new file for it.
  if (!plat::FileExists(onDisk)) return;
  const auto slash = source.rfind('/');
  MeterOpen("Kopieren " + source.substr(slash == std::string::npos ? 0 : slash + 1));
  try {
    StageNewFile(CopyTarget(onDisk, target), ReadOldFile(source));
  } catch (const AreaFailure& e) {
    // The meter is closed before the question comes up, and this path returns or throws before the
    // close at the end.
    MeterClose();
    LogLine("!!! Kann Datei \"" + source + "\" nicht nach \"" + target + "\" kopieren!");
    LogLine(ShortStr("    ") + e.what());
    // Going on only allows further areas to be tried; the error flag stays set.
    if (ReportConversionError("Kopieren: " + source)) throw ConversionStopped("Kopieren");
    return;
  }
  MeterClose();
}

}  // namespace

void CompleteFileSet(const ConversionFileList& list) {
  // A converted set already has its new data file from its converter, so only the index is copied.
  // Copying the data file as well would stage the old amounts for the same target.
  for (const auto& e : list)
    if (e.database && e.converted)
      CopyFileChecked(e.directory + e.oldName + ".ix", e.directory + e.oldName + ".eix");
  for (const auto& e : list)
    if (e.database && !e.converted) {
      CopyFileChecked(e.directory + e.oldName + ".dat", e.directory + e.oldName + ".eat");
      CopyFileChecked(e.directory + e.oldName + ".ix", e.directory + e.oldName + ".eix");
    }
  for (const auto& e : list)
    if (!e.database && !e.converted) CopyFileChecked(e.directory + e.oldName, e.directory + e.newName);
}

// Checks in turn that each expected new file was staged, that the staging files still exist, that
// no other station is live and that the sources are unchanged. The first failure sets `reason`; on
// success it stays untouched.
bool ReadyToCommit(const ConversionFileList& list, std::string& reason) {
  std::set<std::string> staged;
  // New names as the list spells them, staged names as the converters found
  // them on disk: the same file in another spelling.
  for (const auto& s : conversionState().staged) staged.insert(foundation::LowerStr(s.target));
  for (const auto& e : list) {
    const auto olds = OldFilesOf(e), news = NewFilesOf(e);
    // Old and new names are paired by position, so OldFilesOf and NewFilesOf must list a set's
    // files in the same order.
    for (std::size_t i = 0; i < news.size(); ++i) {
      // An index that does not exist has no copy to wait for.
      if (!plat::FileExists(plat::ResolvePath(olds[i]))) continue;
      if (!staged.count(foundation::LowerStr(plat::ResolvePath(news[i])))) {
        reason = "\"" + news[i] + "\" wurde nicht erstellt";
        return false;
      }
    }
  }
  for (const StagedFile& s : conversionState().staged)
    if (!plat::FileExists(s.staging)) {
      reason = "\"" + s.staging + "\" fehlt";
      return false;
    }
  bool readable = false;
  // An unreadable station log counts as a live station here, since nothing then shows that the
  // others have ended.
  if (OtherStationLive(readable) || !readable) {
    reason = "Ein anderer Arbeitsplatz arbeitet mit den Daten";
    return false;
  }
  for (const SourceState& s : conversionState().sources) {
    int64_t size = 0, mtime = 0;
    // The time is compared as well as the size, because a record rewritten in place leaves the
    // size as it was.
    if (!CurrentFileState(s.path, size, mtime) || size != s.size || mtime != s.mtimeNs) {
      reason = "\"" + s.path + "\" wurde w\x84hrend der Umstellung ge\x84ndert";
      return false;
    }
  }
  return true;
}

CommitPlan PlanCommit(const ConversionFileList& list, const std::string& flagFile) {
  CommitPlan plan;
  plan.flagFile = flagFile;
  // NoteFlagBefore receives nothing but the plan, so the flag file's name has to be in it by now.
  NoteFlagBefore(plan);
  plan.renames = conversionState().staged;
  // Only files that exist enter the plan, under their names on disk, so optional companions can be
  // named freely below.
  auto remove = [&](const std::string& path) {
    const std::string onDisk = plat::ResolvePath(path);
    if (plat::FileExists(onDisk)) plan.deletes.push_back(onDisk);
  };
  for (const auto& e : list) {
    if (e.database) {
      // The set's journal goes with it: every change in it is finished.
      for (const char* ext : {".dat", ".ix", ".dia", ".jnl"}) remove(e.directory + e.oldName + ext);
    } else {
      remove(e.directory + e.oldName);
      // Files in this directory have companions that the list does not name: with "x.da" go "x.di"
      // and "x.i".
      if (e.directory.find("torvelin") != std::string::npos) {
        const auto dot = e.oldName.rfind('.');
        remove(e.directory + e.oldName.substr(0, dot) + ".di");
        remove(e.directory + e.oldName.substr(0, dot) + ".i");
      }
    }
  }
  // These old files are in no list entry, so the loop above cannot have reached them.
  for (const auto& path : conversionState().obsolete) remove(path);
  return plan;
}

}  // namespace euroconv
