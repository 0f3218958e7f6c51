#pragma once
// The sets that stations changing only kill-safe hold open for writing,
// kept beside the station log in usernr.set, so that after a power cut
// every station learns which sets a dead station may have left damaged.
//
// The file is a header of 64 bytes and a row of entries of 4,112 bytes.
// The header holds a mark and whether a sweep is under way (below); an
// entry holds the station (16 bits), the state, the length of the set's
// name (16 bits) and the name: the data file's whole path. Each carries a
// checksum of its bytes and its place, so a flipped, zeroed or moved byte,
// a file cut short or anything else in its place is known as damage. An
// entry is free, open (the station runs and may have changes of the set
// only in the cache of its machine), unchecked (the station ended without
// freeing its number: the set waits for its check by whichever station
// opens it next) or checked (in a sweep, below). Every read-modify-write
// holds the station log's sentinel lock; an entry is added and synced
// before the set is changed.
//
// A damaged register may have lost the entry of a set that waits for its
// check. The station that finds it so writes it whole again, keeping the
// entries that are whole, and starts a sweep: from then on every set is
// checked at its next open by any station, once, a checked entry telling
// the others. A register that cannot be written whole (a folder in its
// place) makes its station check every set at every open. The user is told
// once.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/io/file.h"

namespace foundation {

inline constexpr char kStationSetsName[] = "usernr.set";
inline constexpr int kStationSetsHeaderBytes = 64;
inline constexpr int kStationSetEntryBytes = 4112;

enum class StationSetState : uint8_t { Free = 0, Open = 1, Unchecked = 2, Checked = 3 };

struct StationSetEntry {
  int index = 0;  // its place in the file; -1 for a set due in a sweep
  uint16_t station = 0;
  StationSetState state = StationSetState::Free;
  std::string set;
};

// The sets file beside the station log `logName`.
std::string StationSetsPath(const std::string& logName);
// The name an entry holds for a set's data file: its whole path.
std::string StationSetName(const std::string& dataFile);

// Under the station log's sentinel lock (`log` the held log, `slots` its
// bytes as read), before a number is taken: a missing register is made (a
// sweep started in it when a station ended without freeing its number), a
// damaged one written whole with a sweep; every open entry of a station
// that no longer runs becomes unchecked, so that a station that takes a
// dead one's number never takes its sets for its own; and the byte of a
// dead station none of whose sets waits for a check any more is cleared in
// `slots` (the caller writes them), so that later starts find no unclean
// end there. Returns 0 or the I/O error code.
[[nodiscard]] int SettleEndedStations(const plat::File& log, const std::string& logName, std::vector<uint8_t>& slots);

// For the own station (the number taken, its log held): the set whose data
// file is `dataFile` is entered as open, synced, before the first change;
// once per set and start. False when the entry could not be written.
[[nodiscard]] bool EnterOpenSet(const std::string& dataFile);
// The entries that ask for a check of the set before it is used: unchecked
// ones, open ones of another station that no longer runs, and in a sweep
// the set itself until it was checked. Empty without a station log.
std::vector<StationSetEntry> SetChecksDue(const std::string& dataFile);
// The set was checked: the entries found due are freed (those still as
// they were found), and in a sweep the set is entered as checked.
void SetChecked(const std::vector<StationSetEntry>& due);
// The own station ends cleanly: every set it entered is synced (data,
// index and journal), then its open entries are freed. A set that cannot
// be synced keeps its entry, so that it is checked after this end.
void FreeOwnSets();

// What the user is told of a damaged register, once per start; empty when
// there is nothing (more) to tell (code page 437).
std::string TakeStationSetsNotice();

}  // namespace foundation
