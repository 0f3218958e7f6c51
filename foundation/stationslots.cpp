#include "foundation/stationslots.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "foundation/stationsets.h"
#include "platform/io/system.h"

namespace foundation {

namespace {

using Slots = std::vector<uint8_t>;

int IoFailure(int err) {
  return kStationIoErrorBase + plat::DosIoCode(err == 0 ? EIO : err);
}

// The exclusive open of the log: the sentinel lock, retried with short waits
// while another station holds it. Returns 0 or an error code.
int LockLogExclusively(const plat::File& log) {
  const uint32_t start = plat::TickCount();
  for (;;) {
    int err = 0;
    if (plat::TryLockRegion(log, kStationLogSentinel, 1, plat::LockKind::Exclusive, &err)) return 0;
    if (err != EAGAIN) return IoFailure(err);
    if (plat::TickCount() - start >= kStationLogWaitLimitMs) return kStationLogNotOpened;
    plat::SleepMs(kStationLogWaitStepMs);
  }
}

// Reads the slot array; a log shorter than slotCount bytes is extended with
// zero bytes, the bytes it had kept.
int ReadSlots(plat::File& log, int slotCount, Slots& slots) {
  const int64_t size = log.size();
  if (size < 0) return IoFailure(log.error());
  slots.assign(static_cast<std::size_t>(slotCount), 0);
  const auto have = static_cast<std::size_t>(std::min<int64_t>(size, slotCount));
  if (have > 0 && !log.readAt(0, slots.data(), have)) return IoFailure(log.error());
  if (have < slots.size() && !log.writeAt(0, slots.data(), slots.size())) return IoFailure(log.error());
  return 0;
}

int WriteSlots(plat::File& log, const Slots& slots) {
  return log.writeAt(0, slots.data(), slots.size()) ? 0 : IoFailure(log.error());
}

// Clears byte station-1 of an open log under its exclusive lock.
int FreeSlotIn(plat::File& log, int slotCount, uint16_t station) {
  const StationLogLock lock(log);
  if (lock.code()) return lock.code();
  Slots slots;
  int code = ReadSlots(log, slotCount, slots);
  if (code == 0 && station >= 1 && station <= slots.size()) {
    slots[station - 1] = 0;
    code = WriteSlots(log, slots);
  }
  return code;
}

}  // namespace

StationLogLock::StationLogLock(const plat::File& log) : log_(log), code_(LockLogExclusively(log)) {}

StationLogLock::~StationLogLock() {
  if (code_ == 0) (void)plat::UnlockRegion(log_, kStationLogSentinel, 1);  // fails only on a file not open
}

StationState& stationState() {
  static StationState state;
  return state;
}

void ResetStationState() {
  stationState() = StationState{};
}

bool StationIsLive(const plat::File& log, int station) {
  // Only a write lock, which needs write access to the log, is a station's
  // mark: a read lock anyone who may read the log can take counts for
  // nothing, so it neither keeps a dead station alive nor stops a start.
  return station >= 1 && log.isOpen() &&
         plat::RegionLockedByOther(log, station - 1, 1, plat::LockKind::Shared);
}

int TakeStationSlot(const std::string& name, int slotCount, uint16_t& station, plat::File& holder,
                    bool* staleSeen) {
  station = 0;
  if (staleSeen) *staleSeen = false;
  plat::File log;
  if (!log.createOrOpenExisting(name)) return kStationLogNotOpened;
  if (const int code = LockLogExclusively(log)) return code;

  Slots slots;
  int code = ReadSlots(log, slotCount, slots);
  if (code == 0) code = SettleEndedStations(log, name, slots);
  for (int s = 1; code == 0 && staleSeen && s <= slotCount; ++s) {
    if (slots[s - 1] != 0 && !StationIsLive(log, s)) *staleSeen = true;
  }
  for (int s = 1; code == 0 && station == 0 && s <= slotCount; ++s) {
    if (slots[s - 1] != 0 && StationIsLive(log, s)) continue;
    // Lock the slot before marking it, so that it is never taken and unheld.
    int err = 0;
    if (!plat::TryLockRegion(log, s - 1, 1, plat::LockKind::Exclusive, &err)) {
      if (err != EAGAIN) code = IoFailure(err);
      continue;  // held by a running program although marked free: not ours to take
    }
    slots[s - 1] = 1;
    code = WriteSlots(log, slots);
    if (code == 0) {
      station = static_cast<uint16_t>(s);
    } else {
      (void)plat::UnlockRegion(log, s - 1, 1);  // as above
    }
  }
  (void)plat::UnlockRegion(log, kStationLogSentinel, 1);  // as above
  if (code != 0) return code;
  if (station == 0) return kNoFreeStationSlot;
  holder = std::move(log);
  return 0;
}

int FreeStationSlot(const std::string& name, int slotCount, uint16_t station) {
  plat::File log;
  if (!log.open(name, plat::OpenMode::ReadWrite)) return kStationLogNotOpened;
  return FreeSlotIn(log, slotCount, station);
}

void TakeStationNumber(const std::string& name) {
  isamStatus().reset();
  auto& state = stationState();
  if (state.taken) return;
  uint16_t station = 0;
  bool staleSeen = false;
  if (const int code =
          TakeStationSlot(name, isamSettings().stationCount, station, state.slotFile, &staleSeen)) {
    return isamStatus().fail(code);
  }
  isamSettings().checkAfterUncleanEnd = staleSeen;
  state.ownStation = station;
  state.slotFileName = name;
  state.taken = true;
  isamSettings().stationNumber = station;
}

void FreeStationNumber() {
  isamStatus().reset();
  auto& state = stationState();
  if (!state.taken) return;
  FreeOwnSets();
  // The slot is freed in the log it was taken from, which this station has
  // held open since, even if the name now leads to another file.
  if (const int code = FreeSlotIn(state.slotFile, isamSettings().stationCount, state.ownStation)) {
    return isamStatus().fail(code);
  }
  state.slotFile.release();  // the slot is freed above
  state.setsFile.release();
  state.setsEntered.clear();
  state.setsUnusable = false;
  state.taken = false;
}

}  // namespace foundation
