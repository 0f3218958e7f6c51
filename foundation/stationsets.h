#pragma once
// The sets that stations changing only kill-safe hold open for writing,
// kept beside the station log in usernr.set, so that after a power cut
// every station learns which sets a dead station may have left damaged.
//
// The file is a row of 512-byte entries (each one sector, written whole):
// the station (16 bits), the state, a reserved byte, the length of the set's
// name (16 bits) and the name: the data file's full path (its last 506
// bytes when longer). An entry is free, open (the station runs and may have
// changes of the set only in the cache of its machine) or unchecked (the
// station ended without freeing its number: the set waits for its check by
// whichever station opens it next). Every read-modify-write holds the
// station log's sentinel lock; an entry is added and synced before the set
// is changed.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/io/file.h"

namespace foundation {

inline constexpr char kStationSetsName[] = "usernr.set";
inline constexpr int kStationSetEntryBytes = 512;

enum class StationSetState : uint8_t { Free = 0, Open = 1, Unchecked = 2 };

struct StationSetEntry {
  int index = 0;  // its place in the file
  uint16_t station = 0;
  StationSetState state = StationSetState::Free;
  std::string set;
};

// The sets file beside the station log `logName`.
std::string StationSetsPath(const std::string& logName);
// The name an entry holds for a set's data file: its full path.
std::string StationSetName(const std::string& dataFile);

// Under the station log's sentinel lock (`log` the held log): every open
// entry of a station that no longer runs becomes unchecked. Called before a
// number is taken, so that a station that takes a dead one's number never
// takes its sets for its own. Returns 0 or the I/O error code.
int MarkSetsOfEndedStations(const plat::File& log, const std::string& logName);

// For the own station (the number taken, its log held): the set whose data
// file is `dataFile` is entered as open, synced, before the first change;
// once per set and start. False when the entry could not be written.
bool EnterOpenSet(const std::string& dataFile);
// The entries that ask for a check of the set before it is used: unchecked
// ones, and open ones of another station that no longer runs. Empty without
// a station log or a sets file.
std::vector<StationSetEntry> SetChecksDue(const std::string& dataFile);
// The set was checked: the entries found due are freed (those still as
// they were found).
void SetChecked(const std::vector<StationSetEntry>& due);
// The own station ends cleanly: its open entries are freed.
void FreeOwnSets();

}  // namespace foundation
