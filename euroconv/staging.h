#pragma once
// New files are never written in place: each converter and copy writes a
// staging file beside its target, flushed to disk, under a name neither
// program uses (a hidden name ending in ".euro-neu", which no file search of
// either program finds). Only the commit of the driver renames them. The old
// files are read whole, their size and modification time noted, so that the
// driver can tell before the commit whether one changed after it was read.

#include <cstdint>
#include <string>
#include <vector>

namespace euroconv {

inline constexpr const char* kStagingSuffix = ".euro-neu";

// The staging name of a target path: same directory, ".<name>.euro-neu".
std::string StagingPathFor(const std::string& target);
bool IsStagingName(const std::string& name);

// Reads the old file whole and notes its state; AreaFailure when it cannot.
std::vector<uint8_t> ReadOldFile(const std::string& path);

// Writes the bytes as the staged new file of `target` (its existing spelling
// kept) and notes it for the commit; AreaFailure when anything fails.
void StageNewFile(const std::string& target, const std::vector<uint8_t>& bytes);

// The size and modification time of a file now; false when it has none.
bool CurrentFileState(const std::string& path, int64_t& size, int64_t& mtimeNs);

}  // namespace euroconv
