#pragma once
// The list of files a conversion run converts or copies, and the checks on
// it before anything is written: free space, new files that exist already,
// exclusive access (held from the check to the end of the run).

#include <memory>
#include <string>
#include <vector>

#include "euroconv/convstate.h"
#include "foundation/isam.h"
#include "platform/io/file.h"

namespace euroconv {

// One entry of the list: a database (base.dat with base.ix) or a single file.
struct ConversionEntry {
  bool database = false;
  bool converted = false;  // area flag: a converter writes the new file; else a copy
  std::string directory;   // with a trailing '/'
  std::string oldName;     // a database's base name
  std::string newName;     // empty for a database
  bool newExists = false;
  int64_t oldSize = 0;
};
using ConversionFileList = std::vector<ConversionEntry>;

// The directories of the path table the run uses.
struct ConversionPaths {
  std::string system, master, address, quote, networkUsers, site, client;
  static ConversionPaths FromConfig();
  std::string Sub(const char* name) const { return system + name + "/"; }
};

// The first folder of the path table that holds files to convert and
// cannot be reached (a drive not mapped, a folder missing), as the path
// table names it; empty when every one is there. A run stops before it
// writes anything then: a missing file passes, a missing folder does not.
std::string UnreachableFolder();

ConversionFileList BuildFileList(const ConversionPaths& paths);
// Every directory a run may write into.
std::vector<std::string> ConversionDirectories(const ConversionPaths& paths);

// The files of an entry as they are named (old ones, then new ones).
std::vector<std::string> OldFilesOf(const ConversionEntry& entry);
std::vector<std::string> NewFilesOf(const ConversionEntry& entry);

void PrintFileList(const ConversionFileList& list);
[[nodiscard]] bool CheckFreeSpace(const ConversionFileList& list);
[[nodiscard]] bool CheckExistingNewFiles(const ConversionFileList& list);

// Exclusive access to every listed file, and to flag.dat, held while the
// object lives: an ISAM claim on each set, a write lock on each single file.
class AccessHold {
 public:
  AccessHold() = default;
  ~AccessHold();
  AccessHold(const AccessHold&) = delete;
  AccessHold& operator=(const AccessHold&) = delete;

  // Takes the entry's claims and locks; false (with the names when
  // `report`) when one is not available.
  [[nodiscard]] bool Take(const ConversionEntry& entry, bool report);
  [[nodiscard]] bool TakeFile(const std::string& path, bool report);
  void Release();

 private:
  [[nodiscard]] bool TakeSet(const std::string& set, bool report);
  std::vector<std::unique_ptr<foundation::IsamExclusiveClaim>> claims_;
  std::vector<plat::File> files_;
};

// CheckAccessRights: false after telling the user, or with `hold` holding
// every file of the list and flag.dat.
[[nodiscard]] bool CheckAccessRights(const ConversionFileList& list, const std::string& flagFile,
                                     AccessHold& hold);

// Before any set of the list is read or copied: a change that a station
// left unfinished when it died is undone from its journal, as the program's
// own open undoes it (the set opened and closed through the engine under
// its DM names); a journal that does not belong to the set is set aside and
// logged. False, with a message naming the set, when a station still
// changes it: nothing is converted then, and nothing is lost. A set that is
// damaged is left to OpenSetsAsProgramDoes.
[[nodiscard]] bool UndoUnfinishedChanges(const ConversionFileList& list, std::string& message);

// Then every set of the list is opened as the DM program opens it (with the
// master files' layouts, reading only). A set that would not open as it
// stands, or that has the backup of an interrupted reorganisation beside it,
// is restored by its master file's own repair as the program restores it
// (the user told, asked before a repair) where the program keeps that master
// file in it; else, or when that fails, false with a message naming the set.
[[nodiscard]] bool OpenSetsAsProgramDoes(const ConversionFileList& list, std::string& message);

}  // namespace euroconv
