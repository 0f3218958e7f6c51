#pragma once
// The commit of a conversion. Until the journal is written nothing of the
// installation has changed but staging files; once it is written (one
// atomic replace, flushed with its directory) the conversion counts as done
// and every later step is finished, now or at the next start of eurovak:
// the euro marker set in flag.dat, each staging file renamed over its
// target, the old files deleted, the journal removed. Each of these steps can
// run again without harm, so a kill at any point leaves an installation that
// the next start rolls forward, never back.

#include <optional>
#include <string>
#include <vector>

#include "euroconv/convstate.h"

namespace euroconv {

struct CommitPlan {
  std::string flagFile;              // flag.dat, whose marker is set
  std::vector<StagedFile> renames;   // staging -> target
  std::vector<std::string> deletes;  // old files
};

// Writes the journal atomically; false with a reason.
bool WriteJournal(const std::string& path, const CommitPlan& plan, std::string& error);
// The plan of a journal; nullopt when it is damaged.
std::optional<CommitPlan> ReadJournal(const std::string& path);

// Sets the euro marker (position 54 of line 1) in flag.dat: a shorter line 1
// is padded with blanks to 53 characters; every other byte is kept. Written
// atomically and read back. Already set: nothing is written.
bool SetEuroMarker(const std::string& flagFile, std::string& error);

// Finishes the steps of the plan that are not done yet, then removes the
// journal. False with a reason when a step fails (the journal stays for the
// next start).
bool RollForward(const std::string& journalPath, const CommitPlan& plan, std::string& error);

// Flushes a directory's entries to disk.
bool SyncDirectory(const std::string& directory);

// Removes every staging file in the directories (of a run that never
// reached its commit); returns how many went.
int RemoveStagingFiles(const std::vector<std::string>& directories);

}  // namespace euroconv
