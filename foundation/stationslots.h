#pragma once
// Station numbers: every workstation on the shared data takes a number of its
// own from the station log usernr.log, a byte array in which byte s-1 belongs
// to station s (0 free, 1 taken).
//
// A running station keeps the log open and holds an exclusive region lock on
// its own byte s-1, so a slot marked taken without a live holder is known to
// be stale (its program ended without freeing it) and is handed out again.
// The read-modify-write of the array is made atomic across stations by an
// exclusive lock on a sentinel byte beyond the slot bytes, never on the slot
// bytes themselves, which the running stations hold.

#include <cstdint>
#include <string>
#include <unordered_set>

#include "foundation/isam.h"
#include "platform/io/file.h"

namespace foundation {

inline constexpr int kStationSlots = kIsamStationRows;
inline constexpr int kReducedStationSlots = 150;  // when Tambik asks for fewer
inline constexpr int64_t kStationLogSentinel = 4096;
// The exclusive open waits in short steps for up to two seconds.
inline constexpr int kStationLogWaitStepMs = 10;
inline constexpr int kStationLogWaitLimitMs = 2000;
inline constexpr char kStationLogName[] = "usernr.log";

// Error codes of the station-number layer (engine status codes).
inline constexpr int kNoFreeStationSlot = 10303;
inline constexpr int kStationLogNotOpened = 10305;
inline constexpr int kStationIoErrorBase = 9500;  // plus the DOS I/O result

struct StationState {
  uint16_t ownStation = 0;   // 0 while none is taken; also the engine's station
  std::string slotFileName;  // the log the number was taken from
  bool taken = false;
  plat::File slotFile;                          // kept open while running: holds the lock on byte s-1
  plat::File setsFile;                          // the sets file beside it (stationsets.h), once opened
  std::unordered_set<std::string> setsEntered;  // data files this start entered as open
  bool setsUnusable = false;    // the sets file cannot be had whole: every set is checked at every open
  bool setsNoticeDue = false;   // the user is still to learn of a damaged sets file
  bool setsNoticeTold = false;  // and was told this start
};
StationState& stationState();
// Frees nothing; drops the held log and restores the defaults (tests).
void ResetStationState();

// Holds the station log's sentinel lock (waiting as the exclusive open
// does) for as long as it lives; code() is 0 when it is held.
class StationLogLock {
 public:
  explicit StationLogLock(const plat::File& log);
  ~StationLogLock();
  StationLogLock(const StationLogLock&) = delete;
  StationLogLock& operator=(const StationLogLock&) = delete;
  int code() const { return code_; }

 private:
  const plat::File& log_;
  int code_;
};

// Takes a slot of the station log `name` with `slotCount` slots: the first
// slot that is free or stale. Returns 0 and the station number, with `holder`
// left open and holding the slot's lock, or an error code: 10305 when the log
// cannot be opened or stays held by another station for two seconds, 10303
// when every slot is taken, 9500 + the DOS I/O result for a failed read,
// write or lock call. `staleSeen` tells whether a slot was marked taken
// without a running holder: a station ended without freeing it.
[[nodiscard]] int TakeStationSlot(const std::string& name, int slotCount, uint16_t& station, plat::File& holder,
                    bool* staleSeen = nullptr);
// Frees slot `station` of the log `name` (which is not created). Returns 0 or
// an error code as above.
[[nodiscard]] int FreeStationSlot(const std::string& name, int slotCount, uint16_t station);

// True when station `station` is held by a running program other than this
// open file description: its byte of the station log is write-locked (a
// read lock, which anyone who may read the log can take, counts for nothing).
[[nodiscard]] bool StationIsLive(const plat::File& log, int station);

// Takes the own station number from the log `name` when none is taken yet,
// with the station-slot count of the engine settings (250, or 150), and hands
// it to the engine; the result is left in the engine status.
void TakeStationNumber(const std::string& name);
// Frees the own slot when one is taken; the result goes to the engine status.
void FreeStationNumber();

}  // namespace foundation
