#pragma once
// The commit of a conversion. Until the journal is written nothing of the
// installation has changed but staging files; once it is written (one
// atomic replace, flushed with its directory, after a second copy of it)
// the conversion counts as done and every later step is finished, now or at
// the next start of eurovak: each staging file renamed over its target, the
// euro marker set in flag.dat, the old files deleted, the journal removed.
//
// The journal protects itself by a checksum and names every file relative
// to a directory of the installation's path table, so that a copied or moved
// installation finds its own files and never those of another. It records
// each staged file's size and digest: a start that finds the commit
// interrupted finishes it only after proving every staged file whole; where
// anything does not match it goes back to the DM installation, which is
// still whole then (no old file goes before every new one is in place).

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "euroconv/convstate.h"

namespace euroconv {

struct CommitPlan {
  std::string flagFile;              // flag.dat, whose marker is set
  std::vector<StagedFile> renames;   // staging -> target
  std::vector<std::string> deletes;  // old files
  // flag.dat's first line before the commit: its length and the character
  // at the marker's place (when it reaches it), to put back on a roll-back.
  int flagLineLength = -1;
  char flagMarker = ' ';
};

// The directories of the installation's path table, as they lie now (slot,
// directory on disk with a trailing '/'): the journal names files relative
// to them.
using InstallationDirs = std::vector<std::pair<int, std::string>>;
InstallationDirs InstallationDirsFromConfig();

// The second copy of a journal, written before it and removed after it.
std::string JournalCopyPath(const std::string& journalPath);

// Notes flag.dat's first line in the plan (nothing when it cannot be read:
// the marker cannot be set then either).
void NoteFlagBefore(CommitPlan& plan);

// Writes the journal atomically (its copy first); false with a reason, also
// when a file lies outside the installation's directories.
[[nodiscard]] bool WriteJournal(const std::string& path, const CommitPlan& plan, const InstallationDirs& dirs,
                                std::string& error);
// The plan of a journal, or of its copy when the journal is damaged;
// nullopt when both are damaged or name a place outside the installation.
std::optional<CommitPlan> ReadJournal(const std::string& path, const InstallationDirs& dirs);

// Sets the euro marker (position 54 of line 1) in flag.dat: a shorter line 1
// is padded with blanks to 53 characters; every other byte is kept. Written
// atomically and read back. Already set: nothing is written.
[[nodiscard]] bool SetEuroMarker(const std::string& flagFile, std::string& error);

// Finishes the steps of the plan that are not done yet (renames, then the
// marker, then the deletes), then removes the journal and its copy. False
// with a reason when a step fails (the journal stays for the next start).
[[nodiscard]] bool RollForward(const std::string& journalPath, const CommitPlan& plan, std::string& error);

// How a start finished a commit that a journal records.
enum class CommitFinish {
  Completed,   // every staged file proved whole and put in place
  RolledBack,  // something did not match: the DM installation as it was
  Failed,      // neither possible; the journal stays
};
// Proves every staged file against the journal, then rolls forward; where a
// file or the journal does not match, and every old file is still there,
// removes what the commit staged or put in place, puts flag.dat's marker
// back and removes the journal. Where both copies of the journal are
// damaged, the staging files left in `stagingDirs` tell that no old file has
// gone yet: they are removed with the journal. `reason` tells what did not
// match or failed.
CommitFinish FinishInterruptedCommit(const std::string& journalPath, const InstallationDirs& dirs,
                                     const std::vector<std::string>& stagingDirs, std::string& reason);

// Flushes a directory's entries to disk.
[[nodiscard]] bool SyncDirectory(const std::string& directory);

// Removes every staging file in the directories (of a run that never
// reached its commit); returns how many went.
int RemoveStagingFiles(const std::vector<std::string>& directories);

}  // namespace euroconv
