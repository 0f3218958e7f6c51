#include "foundation/stationsets.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/isamintern.h"
#include "foundation/stationslots.h"
#include "platform/io/paths.h"
#include "platform/io/system.h"

namespace foundation {

namespace {

constexpr char kMark[8] = {'U', 'S', 'E', 'T', 'S', '0', '0', '2'};
constexpr std::size_t kHeaderBytes = kStationSetsHeaderBytes;
constexpr std::size_t kEntryBytes = kStationSetEntryBytes;
constexpr std::size_t kSweepOffset = 8;
constexpr std::size_t kNameOffset = 8;  // station 16, state 8, reserved 8, length 16, reserved 16
constexpr std::size_t kChecksumOffset = kEntryBytes - 8;
constexpr std::size_t kNameRoom = kChecksumOffset - kNameOffset;
// Seeds of the checksums: the header's, an entry's plus its place, so that
// a zeroed entry, or one written at another place, does not pass.
constexpr uint64_t kHeaderSeed = 0x5553455448454144ull;
constexpr uint64_t kEntrySeed = 0x55534554454e5452ull;

uint64_t ChecksumOf(const uint8_t* bytes, std::size_t size, uint64_t seed) {
  return isam::detail::JournalChecksum(seed, bytes, size - 8);
}

bool ChecksumFits(const uint8_t* bytes, std::size_t size, uint64_t seed) {
  uint64_t stored = 0;
  std::memcpy(&stored, bytes + size - 8, 8);
  return stored == ChecksumOf(bytes, size, seed);
}

void SealChecksum(uint8_t* bytes, std::size_t size, uint64_t seed) {
  const uint64_t sum = ChecksumOf(bytes, size, seed);
  std::memcpy(bytes + size - 8, &sum, 8);
}

// Whether anything (a file, a folder, a link) stands under the name.
bool Present(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(plat::ResolvePath(path), error));
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The register as read. Not whole: its header or an entry fails its
// checksum, or the file is cut inside an entry; the entries that pass are
// kept in their places, the others read as free.
struct Register {
  bool readable = false;
  bool whole = false;
  bool sweep = false;
  std::vector<StationSetEntry> entries;
};

Register ReadRegister(plat::File& file) {
  Register reg;
  const int64_t size = file.size();
  if (size < 0) return reg;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
  if (!bytes.empty() && !file.readAt(0, bytes.data(), bytes.size())) return reg;
  reg.readable = true;
  reg.whole = bytes.size() >= kHeaderBytes && (bytes.size() - kHeaderBytes) % kEntryBytes == 0 &&
              std::memcmp(bytes.data(), kMark, sizeof kMark) == 0 &&
              ChecksumFits(bytes.data(), kHeaderBytes, kHeaderSeed);
  reg.sweep = reg.whole && bytes[kSweepOffset] != 0;
  for (std::size_t at = kHeaderBytes; at + kEntryBytes <= bytes.size(); at += kEntryBytes) {
    const uint8_t* e = bytes.data() + at;
    StationSetEntry entry;
    entry.index = static_cast<int>((at - kHeaderBytes) / kEntryBytes);
    const std::size_t length = static_cast<std::size_t>(e[4] | e[5] << 8);
    if (!ChecksumFits(e, kEntryBytes, kEntrySeed + static_cast<uint64_t>(entry.index)) || e[2] > 3 ||
        length > kNameRoom) {
      reg.whole = false;
    } else if (e[2] != static_cast<uint8_t>(StationSetState::Free)) {
      entry.station = static_cast<uint16_t>(e[0] | e[1] << 8);
      entry.state = static_cast<StationSetState>(e[2]);
      entry.set.assign(reinterpret_cast<const char*>(e + kNameOffset), length);
    }
    reg.entries.push_back(std::move(entry));
  }
  return reg;
}

bool WriteEntry(plat::File& file, const StationSetEntry& entry) {
  std::vector<uint8_t> e(kEntryBytes, 0);
  e[0] = static_cast<uint8_t>(entry.station);
  e[1] = static_cast<uint8_t>(entry.station >> 8);
  e[2] = static_cast<uint8_t>(entry.state);
  const std::size_t length = std::min(entry.set.size(), kNameRoom);
  e[4] = static_cast<uint8_t>(length);
  e[5] = static_cast<uint8_t>(length >> 8);
  entry.set.copy(reinterpret_cast<char*>(e.data() + kNameOffset), length);
  SealChecksum(e.data(), kEntryBytes, kEntrySeed + static_cast<uint64_t>(entry.index));
  return file.writeAt(static_cast<int64_t>(kHeaderBytes) + int64_t{entry.index} * kEntryBytes, e.data(),
                      e.size());
}

bool WriteHeader(plat::File& file, bool sweep) {
  uint8_t h[kHeaderBytes] = {};
  std::memcpy(h, kMark, sizeof kMark);
  h[kSweepOffset] = sweep ? 1 : 0;
  SealChecksum(h, kHeaderBytes, kHeaderSeed);
  return file.writeAt(0, h, sizeof h);
}

// Writes the register whole again (under the log's lock): the entries that
// passed in their places, a sweep started (whose checked entries of an
// earlier sweep count no more), synced. The user learns of it.
bool Rewrite(plat::File& file, Register& reg) {
  StationState& state = stationState();
  state.setsNoticeDue = !state.setsNoticeTold;
  for (StationSetEntry& entry : reg.entries) {
    if (entry.state == StationSetState::Checked)
      entry = StationSetEntry{entry.index, 0, StationSetState::Free, {}};
    if (!WriteEntry(file, entry)) return false;
  }
  const int64_t size = static_cast<int64_t>(kHeaderBytes + reg.entries.size() * kEntryBytes);
  if (!file.truncate(size) || !WriteHeader(file, true) || !file.flush()) return false;
  reg.whole = reg.sweep = true;
  return true;
}

// Made anew (under the log's lock), with or without a sweep, synced with
// its name.
bool MakeRegister(plat::File& file, const std::string& path, bool sweep) {
  if (!file.createOrOpenExisting(path) || !file.truncate(0) || !WriteHeader(file, sweep) || !file.flush() ||
      plat::SyncDirectoryOf(path) != 0)
    return false;
  if (sweep) stationState().setsNoticeDue = !stationState().setsNoticeTold;
  return true;
}

// The register cannot be read or written whole: this station checks every
// set at every open, and the user learns of it.
void GiveUpRegister() {
  StationState& state = stationState();
  state.setsFile.release();
  state.setsUnusable = true;
  state.setsNoticeDue = !state.setsNoticeTold;
}

// The own station's register, whole (written whole again, or made anew,
// under the log's lock when it was not); nullptr when it cannot be had so.
plat::File* OwnRegister(Register& reg) {
  StationState& state = stationState();
  if (!state.taken || state.setsUnusable) return nullptr;
  const std::string path = StationSetsPath(state.slotFileName);
  // An open that fails leaves the register to the steps below.
  if (!state.setsFile.isOpen() && plat::FileExists(path))
    (void)state.setsFile.open(path, plat::OpenMode::ReadWrite);
  if (state.setsFile.isOpen()) {
    reg = ReadRegister(state.setsFile);
    if (reg.whole) return &state.setsFile;
  }
  const StationLogLock lock(state.slotFile);
  if (lock.code()) return nullptr;
  if (state.setsFile.isOpen()) {
    reg = ReadRegister(state.setsFile);
    if (reg.whole || (reg.readable && Rewrite(state.setsFile, reg))) return &state.setsFile;
  } else if (!Present(path) && MakeRegister(state.setsFile, path, true)) {
    // Gone while this station ran: what it named may be lost.
    reg = Register{true, true, true, {}};
    return &state.setsFile;
  }
  GiveUpRegister();
  return nullptr;
}

bool SameEntry(const StationSetEntry& a, const StationSetEntry& b) {
  return a.station == b.station && a.state == b.state && a.set == b.set;
}

bool SyncSet(const std::string& dataFile) {
  const IsamFileNames names = IsamSetFileNames(dataFile);
  for (const std::string* path : {&names.data, &names.index, &names.journal}) {
    if (!plat::FileExists(*path)) continue;
    plat::File file;
    if (!file.open(*path, plat::OpenMode::Read) || !file.flush()) return false;
  }
  return true;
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
  return path.string();
}

int SettleEndedStations(const plat::File& log, const std::string& logName, std::vector<uint8_t>& slots) {
  std::vector<int> dead;
  for (std::size_t s = 1; s <= slots.size(); ++s) {
    if (slots[s - 1] != 0 && !StationIsLive(log, static_cast<int>(s))) dead.push_back(static_cast<int>(s));
  }
  const std::string path = StationSetsPath(logName);
  plat::File file;
  Register reg;
  if (!Present(path)) {
    // Made by the first station: from then on, a register missing where a
    // station died may have lost what it named.
    if (!MakeRegister(file, path, !dead.empty())) return kStationIoErrorBase + plat::DosIoCode(file.error());
    reg = Register{true, true, !dead.empty(), {}};
  } else if (!file.open(path, plat::OpenMode::ReadWrite)) {
    GiveUpRegister();
    return 0;
  } else {
    reg = ReadRegister(file);
    if (!reg.whole && !(reg.readable && Rewrite(file, reg))) {
      GiveUpRegister();
      return 0;
    }
  }
  bool marked = false;
  for (StationSetEntry& entry : reg.entries) {
    if (entry.state != StationSetState::Open || StationIsLive(log, entry.station)) continue;
    entry.state = StationSetState::Unchecked;
    if (!WriteEntry(file, entry)) return kStationIoErrorBase + plat::DosIoCode(file.error());
    marked = true;
  }
  if (marked && !file.flush()) return kStationIoErrorBase + plat::DosIoCode(file.error());
  for (const int s : dead) {
    const bool waits = std::any_of(reg.entries.begin(), reg.entries.end(), [s](const StationSetEntry& e) {
      return e.station == s && (e.state == StationSetState::Open || e.state == StationSetState::Unchecked);
    });
    if (!waits) slots[static_cast<std::size_t>(s - 1)] = 0;
  }
  return 0;
}

bool EnterOpenSet(const std::string& dataFile) {
  StationState& state = stationState();
  if (!state.taken) return true;
  if (state.setsEntered.contains(dataFile)) return true;
  const std::string name = StationSetName(dataFile);
  if (name.size() > kNameRoom) return false;
  Register reg;
  plat::File* file = OwnRegister(reg);
  if (!file) return false;
  const StationLogLock lock(state.slotFile);
  if (lock.code()) return false;
  reg = ReadRegister(*file);
  if (!reg.whole) return false;  // told at the next open, which writes it whole
  StationSetEntry mine{static_cast<int>(reg.entries.size()), state.ownStation, StationSetState::Open, name};
  for (const StationSetEntry& entry : reg.entries) {
    if (entry.state == StationSetState::Open && entry.station == mine.station && entry.set == name) {
      mine.index = -1;  // there already
      break;
    }
    if (entry.state == StationSetState::Free && mine.index == static_cast<int>(reg.entries.size())) {
      mine.index = entry.index;
    }
  }
  if (mine.index >= 0 && (!WriteEntry(*file, mine) || !file->flush())) return false;
  state.setsEntered.insert(dataFile);
  return true;
}

std::vector<StationSetEntry> SetChecksDue(const std::string& dataFile) {
  std::vector<StationSetEntry> due;
  StationState& state = stationState();
  if (!state.taken) return due;
  Register reg;
  const plat::File* file = OwnRegister(reg);
  const std::string name = StationSetName(dataFile);
  if (!file) {
    due.push_back(StationSetEntry{-1, 0, StationSetState::Free, name});
    return due;
  }
  bool checked = false;
  for (StationSetEntry& entry : reg.entries) {
    if (entry.state == StationSetState::Free || entry.set != name) continue;
    if (entry.state == StationSetState::Checked) {
      checked = true;
      continue;
    }
    if (entry.state == StationSetState::Open &&
        (entry.station == state.ownStation || StationIsLive(state.slotFile, entry.station)))
      continue;
    due.push_back(std::move(entry));
  }
  if (reg.sweep && !checked) due.push_back(StationSetEntry{-1, 0, StationSetState::Free, name});
  return due;
}

void SetChecked(const std::vector<StationSetEntry>& due) {
  if (due.empty()) return;
  Register reg;
  plat::File* file = OwnRegister(reg);
  if (!file) return;
  const StationLogLock lock(stationState().slotFile);
  if (lock.code()) return;  // checked again at the next open
  reg = ReadRegister(*file);
  if (!reg.whole) return;
  for (const StationSetEntry& checked : due) {
    if (checked.index < 0) {
      // A set of the sweep: entered as checked, in the first free place.
      if (!reg.sweep) continue;
      const bool there = std::any_of(reg.entries.begin(), reg.entries.end(), [&](const StationSetEntry& e) {
        return e.state == StationSetState::Checked && e.set == checked.set;
      });
      if (there) continue;
      StationSetEntry entry{static_cast<int>(reg.entries.size()), 0, StationSetState::Checked, checked.set};
      for (const StationSetEntry& e : reg.entries) {
        if (e.state == StationSetState::Free) {
          entry.index = e.index;
          break;
        }
      }
      if (!WriteEntry(*file, entry)) return;
      if (entry.index == static_cast<int>(reg.entries.size())) {
        reg.entries.push_back(entry);
      } else {
        reg.entries[static_cast<std::size_t>(entry.index)] = entry;
      }
      continue;
    }
    if (checked.index >= static_cast<int>(reg.entries.size())) continue;
    StationSetEntry& now = reg.entries[static_cast<std::size_t>(checked.index)];
    // An open entry of the dead station may have become unchecked since.
    if (now.station != checked.station || now.set != checked.set ||
        (!SameEntry(now, checked) && now.state != StationSetState::Unchecked))
      continue;
    now = StationSetEntry{checked.index, 0, StationSetState::Free, {}};
    if (!WriteEntry(*file, now)) return;
  }
}

void FreeOwnSets() {
  StationState& state = stationState();
  if (state.setsEntered.empty()) return;
  // The sets first: an entry freed may reach the disk before the pages of
  // the set, and then no station would check a set a power cut cut short.
  bool synced = true;
  for (const std::string& dataFile : state.setsEntered) synced = SyncSet(dataFile) && synced;
  if (!synced) return;
  Register reg;
  plat::File* file = OwnRegister(reg);
  if (!file) return;
  const StationLogLock lock(state.slotFile);
  if (lock.code()) return;
  reg = ReadRegister(*file);
  for (const StationSetEntry& entry : reg.entries) {
    if (entry.state == StationSetState::Open && entry.station == state.ownStation)
      WriteEntry(*file, StationSetEntry{entry.index, 0, StationSetState::Free, {}});
  }
}

std::string TakeStationSetsNotice() {
  StationState& state = stationState();
  if (!state.setsNoticeDue) return {};
  state.setsNoticeDue = false;
  state.setsNoticeTold = true;
  return "Die Datei " + StationSetsPath(state.slotFileName) +
         " war besch\x84"
         "digt. Jede Datenbank wird vor ihrer Benutzung gepr\x81"
         "ft.";
}

}  // namespace foundation
