#include "foundation/stationsets.h"

#include <filesystem>
#include <system_error>

#include "foundation/stationslots.h"
#include "platform/io/paths.h"
#include "platform/io/system.h"

namespace foundation {

namespace {

constexpr std::size_t kNameOffset = 6;
constexpr std::size_t kNameRoom = kStationSetEntryBytes - kNameOffset;

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Every entry of the file; an entry cut short by a crash reads as free.
std::vector<StationSetEntry> ReadEntries(plat::File& file, bool& readable) {
  std::vector<StationSetEntry> entries;
  readable = false;
  const int64_t size = file.size();
  if (size < 0) return entries;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
  if (!bytes.empty() && !file.readAt(0, bytes.data(), bytes.size())) return entries;
  readable = true;
  for (std::size_t at = 0; at + kStationSetEntryBytes <= bytes.size(); at += kStationSetEntryBytes) {
    const uint8_t* e = bytes.data() + at;
    StationSetEntry entry;
    entry.index = static_cast<int>(at / kStationSetEntryBytes);
    entry.station = static_cast<uint16_t>(e[0] | e[1] << 8);
    const uint8_t state = e[2];
    const std::size_t length = std::min<std::size_t>(e[4] | e[5] << 8, kNameRoom);
    if (state == static_cast<uint8_t>(StationSetState::Open) ||
        state == static_cast<uint8_t>(StationSetState::Unchecked)) {
      entry.state = static_cast<StationSetState>(state);
      entry.set.assign(reinterpret_cast<const char*>(e + kNameOffset), length);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool WriteEntry(plat::File& file, const StationSetEntry& entry) {
  uint8_t e[kStationSetEntryBytes] = {};
  e[0] = static_cast<uint8_t>(entry.station);
  e[1] = static_cast<uint8_t>(entry.station >> 8);
  e[2] = static_cast<uint8_t>(entry.state);
  const std::size_t length = std::min(entry.set.size(), kNameRoom);
  e[4] = static_cast<uint8_t>(length);
  e[5] = static_cast<uint8_t>(length >> 8);
  entry.set.copy(reinterpret_cast<char*>(e + kNameOffset), length);
  return file.writeAt(int64_t{entry.index} * kStationSetEntryBytes, e, sizeof e);
}

// The sets file of the own station, opened once; `create` makes it when
// missing (its name synced into the directory).
plat::File* OwnSetsFile(bool create) {
  StationState& state = stationState();
  if (!state.taken) return nullptr;
  if (state.setsFile.isOpen()) return &state.setsFile;
  const std::string path = StationSetsPath(state.slotFileName);
  if (create) {
    if (!state.setsFile.createOrOpenExisting(path)) return nullptr;
    if (state.setsFile.created() && plat::SyncDirectoryOf(path) != 0) {
      state.setsFile.close();
      return nullptr;
    }
  } else if (!plat::FileExists(path) || !state.setsFile.open(path, plat::OpenMode::ReadWrite)) {
    return nullptr;
  }
  return &state.setsFile;
}

bool SameEntry(const StationSetEntry& a, const StationSetEntry& b) {
  return a.station == b.station && a.state == b.state && a.set == b.set;
}

}  // namespace

std::string StationSetsPath(const std::string& logName) {
  return DirectoryOf(logName) + kStationSetsName;
}

std::string StationSetName(const std::string& dataFile) {
  namespace fs = std::filesystem;
  std::error_code error;
  const std::string resolved = plat::ResolvePath(dataFile);
  fs::path path = fs::canonical(resolved, error);
  if (error) path = fs::absolute(resolved, error).lexically_normal();
  std::string name = path.string();
  return name.size() > kNameRoom ? name.substr(name.size() - kNameRoom) : name;
}

int MarkSetsOfEndedStations(const plat::File& log, const std::string& logName) {
  const std::string path = StationSetsPath(logName);
  if (!plat::FileExists(path)) return 0;
  plat::File file;
  if (!file.open(path, plat::OpenMode::ReadWrite)) return kStationIoErrorBase + plat::DosIoCode(file.error());
  bool readable = false, marked = false;
  for (StationSetEntry& entry : ReadEntries(file, readable)) {
    if (entry.state != StationSetState::Open || StationIsLive(log, entry.station)) continue;
    entry.state = StationSetState::Unchecked;
    if (!WriteEntry(file, entry)) return kStationIoErrorBase + plat::DosIoCode(file.error());
    marked = true;
  }
  if (!readable || (marked && !file.flush())) return kStationIoErrorBase + plat::DosIoCode(file.error());
  return 0;
}

bool EnterOpenSet(const std::string& dataFile) {
  StationState& state = stationState();
  if (!state.taken) return true;
  if (state.setsEntered.contains(dataFile)) return true;
  const std::string name = StationSetName(dataFile);
  plat::File* file = OwnSetsFile(true);
  if (!file) return false;
  const StationLogLock lock(state.slotFile);
  if (lock.code()) return false;
  bool readable = false;
  const std::vector<StationSetEntry> entries = ReadEntries(*file, readable);
  if (!readable) return false;
  StationSetEntry mine{static_cast<int>(entries.size()), state.ownStation, StationSetState::Open, name};
  for (const StationSetEntry& entry : entries) {
    if (entry.state == StationSetState::Open && entry.station == mine.station && entry.set == name) {
      mine.index = -1;  // there already
      break;
    }
    if (entry.state == StationSetState::Free && mine.index == static_cast<int>(entries.size())) {
      mine.index = entry.index;
    }
  }
  if (mine.index >= 0 && (!WriteEntry(*file, mine) || !file->flush())) return false;
  state.setsEntered.insert(dataFile);
  return true;
}

std::vector<StationSetEntry> SetChecksDue(const std::string& dataFile) {
  std::vector<StationSetEntry> due;
  plat::File* file = OwnSetsFile(false);
  if (!file) return due;
  bool readable = false;
  std::vector<StationSetEntry> entries = ReadEntries(*file, readable);
  std::string name;
  for (StationSetEntry& entry : entries) {
    if (entry.state == StationSetState::Free) continue;
    if (entry.state == StationSetState::Open &&
        (entry.station == stationState().ownStation || StationIsLive(stationState().slotFile, entry.station)))
      continue;
    if (name.empty()) name = StationSetName(dataFile);
    if (entry.set == name) due.push_back(std::move(entry));
  }
  return due;
}

void SetChecked(const std::vector<StationSetEntry>& due) {
  plat::File* file = due.empty() ? nullptr : OwnSetsFile(false);
  if (!file) return;
  const StationLogLock lock(stationState().slotFile);
  if (lock.code()) return;  // checked again at the next open
  bool readable = false;
  const std::vector<StationSetEntry> entries = ReadEntries(*file, readable);
  for (const StationSetEntry& checked : due) {
    if (checked.index >= static_cast<int>(entries.size())) continue;
    const StationSetEntry& now = entries[static_cast<std::size_t>(checked.index)];
    // An open entry of the dead station may have become unchecked since.
    if (now.station != checked.station || now.set != checked.set ||
        (!SameEntry(now, checked) && now.state != StationSetState::Unchecked))
      continue;
    WriteEntry(*file, StationSetEntry{checked.index, 0, StationSetState::Free, {}});
  }
}

void FreeOwnSets() {
  StationState& state = stationState();
  plat::File* file = state.setsEntered.empty() ? nullptr : OwnSetsFile(false);
  if (!file) return;
  const StationLogLock lock(state.slotFile);
  if (lock.code()) return;
  bool readable = false;
  for (const StationSetEntry& entry : ReadEntries(*file, readable)) {
    if (entry.state == StationSetState::Open && entry.station == state.ownStation)
      WriteEntry(*file, StationSetEntry{entry.index, 0, StationSetState::Free, {}});
  }
}

}  // namespace foundation
