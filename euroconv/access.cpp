// Exclusive access to the listed files from the access check to the end of
// the run: no station may change a DM file after it was converted, or the
// change would be lost with the old file. Before the sets are read, what a
// station that died left of a change is undone as the program undoes it,
// and every set is opened as the DM program opens it, with its layout: what
// that open would restore or repair (the backup of an interrupted
// reorganisation, a set marked, a head, size or index that contradicts the
// layout) is restored by the master file's own repair with the user told,
// or the run is refused naming the set. Nothing is converted from a file the
// program would not use as it stands.
#include <cerrno>
#include <functional>
#include <optional>
#include <string>

#include "euroconv/convutil.h"
#include "euroconv/filelist.h"
#include "euroconv/printhooks.h"
#include "foundation/isam.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/shortstr.h"
#include "masterdata/addressfile.h"
#include "masterdata/articlefile.h"
#include "masterdata/bomfile.h"
#include "masterdata/longtextfile.h"
#include "masterdata/servicefile.h"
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

// A master file the program keeps in a set of this base name, with the
// repair its open runs.
struct MasterSet {
  foundation::MasterFile file;
  bool (*repair)();
};

std::optional<MasterSet> MasterSetOf(const std::string& base) {
  const std::string name = foundation::LowerStr(base);
  if (name == "material" || name == "materneu")
    return MasterSet{foundation::MasterFile::Articles, masterdata::ReorganiseArticleFile};
  if (name == "leistung" || name == "leistneu")
    return MasterSet{foundation::MasterFile::Services, masterdata::ReorganiseServiceFile};
  if (name == "stueck")
    return MasterSet{foundation::MasterFile::BillsOfMaterials, masterdata::ReorganiseBomFile};
  if (name == "langtext")
    return MasterSet{foundation::MasterFile::LongTexts, masterdata::ReorganiseLongTextFile};
  if (name == "adress1")
    return MasterSet{foundation::MasterFile::Addresses, masterdata::ReorganizeAddressFile};
  return std::nullopt;
}

// The open of the program, reading only (it creates no file and takes no
// lock): the engine's code, 0 when the set opens as it stands.
foundation::IsamErrorCode OpenAsProgram(const std::string& set, const foundation::IsamLayout* layout) {
  foundation::isam::OpenOptions options;
  options.readOnly = true;
  options.allReadOnly = true;
  options.network = false;
  options.layout = layout;
  foundation::IsamFileBlock* fb = foundation::isam::OpenSet(set, options);
  foundation::IsamErrorCode code = foundation::IsamError();
  if (fb) {
    foundation::isam::CloseSet(fb);
    if (code == foundation::kIsamOk) code = foundation::IsamError();
  }
  return code;
}

bool SamePath(const std::string& a, const std::string& b) {
  return foundation::LowerStr(plat::ResolvePath(a)) == foundation::LowerStr(plat::ResolvePath(b));
}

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
      (void)probe.TakeFile(flagFile, true);  // as below
      for (std::size_t i = 0; i < list.size(); ++i) {
        (void)probe.Take(list[i], true);  // a probe: it reports what is not available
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

namespace {

// Runs `open` on the set of every database entry, under the sets' DM names
// and with the engine running; stops at the first false.
bool ForEachSet(const ConversionFileList& list,
                const std::function<bool(const ConversionEntry&, const std::string& set)>& open) {
  const DmSetNames dm;
  const EngineRunning engine;
  for (const ConversionEntry& e : list)
    if (e.database && !open(e, e.directory + e.oldName)) return false;
  return true;
}

ShortStr CannotOpenText(const std::string& set, foundation::IsamErrorCode code) {
  return "Die Datei \"" + set + ".dat\" kann nicht ge\x94" + "ffnet werden (Fehler " + std::to_string(code) +
         ")!\rBitte pr\x81" + "fen Sie sie in Trelmoskar und starten Sie die Umstellung erneut!";
}

}  // namespace

bool UndoUnfinishedChanges(const ConversionFileList& list, std::string& message) {
  using namespace foundation;
  return ForEachSet(list, [&](const ConversionEntry&, const std::string& set) {
    // Without a journal no change can be left to undo; without its data
    // file the set is restored from its backup by the open that follows.
    if (!plat::FileExists(IsamSetFileNames(set).journal) ||
        !plat::FileExists(plat::ResolvePath(IsamSetFileNames(set).data)))
      return true;
    IsamFileBlock* fb = isam::OpenSet(set);
    IsamErrorCode code = IsamError();
    for (const IsamSetAsideJournal& journal : isam::TakeSetAsideJournals())
      LogLine(IsamSetAsideJournalNotice(journal));
    if (fb) {
      isam::CloseSet(fb);
      if (code == kIsamOk) code = IsamError();
    }
    // Any other failure is the open's that follows to mend or refuse.
    if (code != kIsamLockedByOther) return true;
    message = "Die Datei \"" + set + ".dat\" wird noch an einem anderen Arbeitsplatz ge\x84ndert!\r" +
              "Bitte beenden Sie alle Trelmoskar-Programme und starten Sie die Umstellung erneut!";
    return false;
  });
}

bool OpenSetsAsProgramDoes(const ConversionFileList& list, std::string& message) {
  using namespace foundation;
  return ForEachSet(list, [&](const ConversionEntry& e, const std::string& set) {
    const IsamFileNames names = IsamSetFileNames(set);
    const auto backupThere = [&] { return plat::FileExists(plat::ResolvePath(names.backup)); };
    const std::optional<MasterSet> master = MasterSetOf(e.oldName);
    std::optional<IsamLayout> layout;
    if (master) {
      const MasterFileLayout& known = MasterFileLayoutOf(master->file);
      layout = IsamLayout{known.recordLength, known.keys};
    }
    const IsamLayout* check = layout ? &*layout : nullptr;
    IsamErrorCode code = OpenAsProgram(set, check);
    if (code == kIsamOk && !backupThere()) return true;
    // The program's own repair where it opens this set: it tells the user
    // what it restored, and asks before it repairs.
    if (master && SamePath(MasterFileSetName(master->file) + ".dat", names.data)) {
      LogLine("    \"" + set + ".dat\" wird wiederhergestellt, wie Trelmoskar es tut");
      isamStatus().reset();
      const bool repaired = master->repair();
      isamStatus().reset();
      code = OpenAsProgram(set, check);
      if (repaired && code == kIsamOk && !backupThere()) return true;
    }
    message = backupThere() ? "Die Datei \"" + set + ".dat\" hat die Sicherungskopie \"" + set +
                                  ".sav\" einer unterbrochenen Reorganisation!\rBitte \x94" +
                                  "ffnen Sie sie zuerst in Trelmoskar und starten Sie die Umstellung erneut!"
                            : CannotOpenText(set, code);
    return false;
  });
}

}  // namespace euroconv
