// Exclusive access to the listed files from the access check to the end of
// the run: no station may change a DM file after it was converted, or the
// change would be lost with the old file. Before the sets are read, what a
// station that died left of a change is undone as the program undoes it.
#include <cerrno>
#include <string>

#include "euroconv/convutil.h"
#include "euroconv/filelist.h"
#include "euroconv/printhooks.h"
#include "foundation/isam.h"
#include "foundation/isamretry.h"
#include "platform/io/paths.h"

namespace euroconv {

namespace {

// The DM names of the sets while it lives, whatever mode the engine is in.
class DmSetNames {
 public:
  DmSetNames() : euro_(foundation::isamSettings().euroNames) { foundation::isamSettings().euroNames = false; }
  ~DmSetNames() { foundation::isamSettings().euroNames = euro_; }
  DmSetNames(const DmSetNames&) = delete;
  DmSetNames& operator=(const DmSetNames&) = delete;

 private:
  bool euro_;
};

// The engine the program started with its network; a caller that has not
// started one gets one for the time it lives.
class EngineRunning {
 public:
  EngineRunning() : own_(!foundation::isam::EngineStarted()) {
    if (own_) foundation::IsamInitEngine(foundation::kIsamDefaultPageBuffers);
  }
  ~EngineRunning() {
    if (own_ && foundation::isam::EngineStarted()) foundation::IsamExitEngine();
  }
  EngineRunning(const EngineRunning&) = delete;
  EngineRunning& operator=(const EngineRunning&) = delete;

 private:
  bool own_;
};

}  // namespace

AccessHold::~AccessHold() {
  Release();
}

void AccessHold::Release() {
  claims_.clear();
  files_.clear();
}

bool AccessHold::TakeFile(const std::string& path, bool report) {
  const std::string onDisk = plat::ResolvePath(path);
  if (!plat::FileExists(onDisk)) return true;
  plat::File file;
  if (file.open(onDisk, plat::OpenMode::ReadWrite) &&
      plat::TryLockRegion(file, 0, 0, plat::LockKind::Exclusive)) {
    files_.push_back(std::move(file));
    return true;
  }
  if (report) PrintLine(path);
  return false;
}

bool AccessHold::TakeSet(const std::string& set, bool report) {
  const DmSetNames dm;
  const std::string network = plat::ResolvePath(foundation::IsamSetFileNames(set).network);
  // Without its network file no station has the set open (opening creates
  // it); a claim would create it, and a run killed then would leave it. The
  // check before the commit still sees a station that starts meanwhile.
  bool ok = !plat::FileExists(network);
  if (!ok) {
    auto claim = std::make_unique<foundation::IsamExclusiveClaim>();
    ok = claim->acquire(set);
    if (ok) claims_.push_back(std::move(claim));
  }
  if (!ok && report) PrintLine(set + ".dat");
  return ok;
}

bool AccessHold::Take(const ConversionEntry& e, bool report) {
  if (e.database) {
    const std::string base = e.directory + e.oldName;
    return TakeSet(base, report) && TakeFile(base + ".dat", report) && TakeFile(base + ".ix", report) &&
           TakeFile(base + ".eat", report) && TakeFile(base + ".eix", report);
  }
  return TakeFile(e.directory + e.oldName, report) && TakeFile(e.directory + e.newName, report);
}

bool CheckAccessRights(const ConversionFileList& list, const std::string& flagFile, AccessHold& hold) {
  WindowOpen(
      "Rechte pr\x81"
      "fen ...");
  bool ok = hold.TakeFile(flagFile, false) && plat::FileExists(plat::ResolvePath(flagFile));
  for (std::size_t i = 0; ok && i < list.size(); ++i) {
    ok = hold.Take(list[i], false);
    ShowProgressLine(std::to_string(i + 1));
  }
  WindowClose();
  if (ok) return true;
  hold.Release();
  if (AskYesNo("Einige Dateien sind nicht exklusiv verf\x81gbar (keine Rechte oder in Benutzung)!\r\r"
               "Wollen Sie sich eine Liste dieser Dateien ausgeben lassen?")) {
    SetShowPrintAbort(false);
    if (BeginListPrint()) {
      WindowOpen(
          "Rechte pr\x81"
          "fen ...");
      PrintLine("Dateien ohne Rechte oder in Benutzung");
      PrintLine(std::string(37, '='));
      AccessHold probe;
      probe.TakeFile(flagFile, true);
      for (std::size_t i = 0; i < list.size(); ++i) {
        probe.Take(list[i], true);
        ShowProgressLine(std::to_string(i + 1));
      }
      WindowClose();
      EndPrintJob();
    }
  }
  const auto& info = conversionState().hooks.showInfo;
  if (info) info("Bitte beheben Sie die Probleme und starten Sie das Programm erneut!");
  return false;
}

bool UndoUnfinishedChanges(const ConversionFileList& list, std::string& message) {
  using namespace foundation;
  const DmSetNames dm;
  const EngineRunning engine;
  for (const ConversionEntry& e : list) {
    if (!e.database) continue;
    const std::string set = e.directory + e.oldName;
    // Without a journal no change can be left to undo.
    if (!plat::FileExists(IsamSetFileNames(set).journal)) continue;
    IsamFileBlock* fb = isam::OpenSet(set);
    IsamErrorCode code = IsamError();
    for (const IsamSetAsideJournal& journal : isam::TakeSetAsideJournals())
      LogLine(IsamSetAsideJournalNotice(journal));
    if (fb) {
      isam::CloseSet(fb);
      if (code == kIsamOk) code = IsamError();
    }
    if (code == kIsamOk) continue;
    const std::string name = "\"" + set + ".dat\"";
    message = code == kIsamLockedByOther
                  ? "Die Datei " + name + " wird noch an einem anderen Arbeitsplatz ge\x84ndert!\r" +
                        "Bitte beenden Sie alle Trelmoskar-Programme und starten Sie die Umstellung erneut!"
                  : "Die Datei " + name + " kann nicht ge\x94" + "ffnet werden (Fehler " +
                        std::to_string(code) + ")!\rBitte pr\x81" +
                        "fen Sie sie in Trelmoskar und starten Sie die Umstellung erneut!";
    return false;
  }
  return true;
}

}  // namespace euroconv
