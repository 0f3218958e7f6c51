#include "foundation/network.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <vector>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/pathslots.h"
#include "foundation/settingsfile.h"
#include "foundation/startconfig.h"
#include "foundation/stationslots.h"
#include "platform/io/application_hooks.h"
#include "platform/io/messagebox.h"
#include "platform/io/paths.h"
#include "platform/io/system.h"

namespace foundation {

namespace {

constexpr int64_t kRecordSize = sizeof(SemaphoreRecord);

// The region lock on bytes 0-999 of the lock file, waited for in 100 ms steps
// while another process holds it. A wait past the limit is no longer
// silent: the user is asked whether to wait on; a "no" leaves the region
// unheld (error EAGAIN). Released by release() or at the end of the scope.
class LockFileRegion {
 public:
  explicit LockFileRegion(const plat::File& file) : file_(file) {
    uint32_t start = plat::TickCount();
    for (;;) {
      if (plat::TryLockRegion(file_, 0, kLockFileRegionLength, plat::LockKind::Exclusive, &error_)) {
        held_ = true;
        return;
      }
      if (error_ != EAGAIN) return;  // not a conflict: waiting would never end
      if (plat::TickCount() - start >= static_cast<uint32_t>(kLockFileRegionWaitLimitMs)) {
        if (!AskYesNo(kLockFileHeldQuestion)) {
          error_ = ECANCELED;  // the user stopped: told already
          return;
        }
        start = plat::TickCount();
      }
      plat::SleepMs(kLockFileRegionWaitMs);
    }
  }
  ~LockFileRegion() {
    if (held_) (void)plat::UnlockRegion(file_, 0, kLockFileRegionLength);  // the close frees one left
  }
  LockFileRegion(const LockFileRegion&) = delete;
  LockFileRegion& operator=(const LockFileRegion&) = delete;

  bool held() const { return held_; }
  int error() const { return error_; }
  bool release() {
    held_ = !plat::UnlockRegion(file_, 0, kLockFileRegionLength, &error_);
    return !held_;
  }

 private:
  const plat::File& file_;
  bool held_ = false;
  int error_ = 0;
};

// The I/O error box for a failed access to the lock file.
void ReportLockFileError(int err) {
  networkState().lockFileFailed = true;
  if (err == ECANCELED) return;  // the user chose not to wait on
  const auto& file = networkState().lockFile;
  ShowIoError(plat::DosIoCode(err == 0 ? EIO : err), file.path().empty() ? kLockFileName : file.path());
}

// Reads the whole lock file; `size` is its length in bytes.
bool ReadLockRecords(plat::File& file, std::vector<SemaphoreRecord>& records, int64_t& size) {
  size = file.size();
  if (size < 0) return false;
  records.assign(static_cast<std::size_t>(size / kRecordSize), SemaphoreRecord{});
  return records.empty() || file.readAt(0, records.data(), records.size() * kRecordSize);
}

bool WriteLockRecord(plat::File& file, int64_t index, const SemaphoreRecord& record) {
  return file.writeAt(index * kRecordSize, &record, kRecordSize);
}

bool SameKey(const SemaphoreRecord& record, const std::string& key) {
  return record.key == key;
}

// A lock of another station whose program no longer runs: its slot of the
// station log is not held. Without an open station log every holder counts
// as live.
bool HeldByEndedStation(int station) {
  const auto& log = stationState().slotFile;
  return log.isOpen() && !StationIsLive(log, station);
}

// Only the first 18 characters of a key count.
std::string LockKeyOf(const std::string& key) {
  return key.substr(0, kLockKeyLength);
}

// Clears every record from record 1 on that `matches` accepts, under the
// region lock. False (after the error box) on an I/O failure.
template <typename Match>
bool ClearLockRecords(Match matches) {
  auto& file = networkState().lockFile;
  LockFileRegion region(file);
  if (!region.held()) {
    ReportLockFileError(region.error());
    return false;
  }
  std::vector<SemaphoreRecord> records;
  int64_t size = 0;
  bool ok = ReadLockRecords(file, records, size);
  bool cleared = false;
  for (std::size_t i = 1; ok && i < records.size(); ++i) {
    if (!matches(records[i])) continue;
    records[i].key.length = 0;
    records[i].station = 0;
    ok = WriteLockRecord(file, static_cast<int64_t>(i), records[i]);
    cleared = true;
  }
  // Every writer of the file syncs what it wrote: with nothing cleared
  // there is nothing to make durable (a start usually finds no lock of its
  // own number, and a sync of nothing still waits for the disk).
  ok = ok && (!cleared || file.flush());
  if (!ok) ReportLockFileError(file.error());
  if (!region.release() && ok) {
    ReportLockFileError(region.error());
    ok = false;
  }
  return ok;
}

// Start-up failures end the program after a plain message box or a notice.
[[noreturn]] void EndAfterBox(const char* text) {
  plat::MessageBoxRequest box;
  box.text = text;
  plat::MessageBox::show(box);
  plat::Terminate(1);
}

[[noreturn]] void EndAfterNotice(const char* text) {
  ShowNotice(text);
  plat::Terminate(1);
}

// Takes the station number; while the station log exists and opens but
// stays held (another process keeps its lock past the bounded wait), the
// user is asked whether to wait on. A "no" leaves the failure (10305).
void TakeStationNumberAskingToWait(const std::string& log) {
  for (;;) {
    TakeStationNumber(log);
    if (IsamError() != kStationLogNotOpened) return;
    plat::File probe;
    if (!probe.open(log, plat::OpenMode::ReadWrite)) return;  // not a wait: it cannot be opened
    if (!AskYesNo(kStationLogHeldQuestion)) return;
  }
}

int ParseLeadingInt(const std::string& line) {
  const char* p = line.data();
  const char* end = p + line.size();
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  if (p < end && *p == '+') ++p;
  int value = 0;
  if (std::from_chars(p, end, value).ec != std::errc{}) return 0;
  return value;
}

}  // namespace

NetworkState& networkState() {
  static NetworkState state;
  return state;
}

void ResetNetworkState() {
  networkState() = NetworkState{};
}

bool ReadTambikFile(const std::string& path, TambikFile& tambik) {
  tambik = TambikFile{};
  std::vector<ShortStr> lines;
  const bool read = ReadSettingsLines(path, 3, lines);
  IoResult();  // a damaged file is reported as a wrong entry, not as an I/O error
  if (!read) return false;
  if (lines.size() >= 1) tambik.networkType = ParseLeadingInt(lines[0]);
  if (lines.size() >= 3) tambik.slotSwitch = ParseLeadingInt(lines[2]);
  return true;
}

bool OpenLockFile(const std::string& path) {
  auto& file = networkState().lockFile;
  if (!file.createOrOpenExisting(path)) return false;
  // Record 0 is written under the region lock, so that a station opening the
  // file another one has just created never takes record 0 for a lock.
  LockFileRegion region(file);
  bool ok = region.held();
  if (ok) {
    const int64_t size = file.size();
    ok = size >= kRecordSize || (size >= 0 && WriteLockRecord(file, 0, SemaphoreRecord{}) && file.flush());
    ok = region.release() && ok;
  }
  if (!ok) file.release();  // the failure before it is the one told
  return ok;
}

void TryLockKey() {
  auto& state = networkState();
  auto& file = state.lockFile;
  state.attemptObtained = false;
  state.lockStatus = 1;
  state.lockFileFailed = false;

  LockFileRegion region(file);
  if (!region.held()) return ReportLockFileError(region.error());
  std::vector<SemaphoreRecord> records;
  int64_t size = 0;
  if (!ReadLockRecords(file, records, size)) return ReportLockFileError(file.error());

  const int own = stationState().ownStation;
  std::size_t freeRecord = 0;
  bool otherHolder = false;
  bool ownHolder = false;
  for (std::size_t i = 1; i < records.size() && !otherHolder; ++i) {
    const auto& record = records[i];
    if (record.station == 0) {
      freeRecord = i;  // the last free record seen wins
    } else if (SameKey(record, state.currentKey)) {
      if (record.station == own) {
        ownHolder = true;
      } else if (HeldByEndedStation(record.station)) {
        freeRecord = i;  // a stale lock: taken over
      } else {
        otherHolder = true;
      }
    }
  }

  // Takes back the record written when a later step fails; should the take-back
  // fail as well, the record is stale once this station ends, and taken over.
  std::size_t written = 0;
  auto takeBack = [&] {
    if (written == 0) return;
    if (written < records.size()) {
      (void)WriteLockRecord(file, static_cast<int64_t>(written), records[written]);
    } else {
      (void)file.truncate(size);
    }
    (void)file.flush();
  };

  if (!otherHolder && !ownHolder) {
    const std::size_t place = freeRecord != 0 ? freeRecord : std::max<std::size_t>(records.size(), 1);
    state.record.key = state.currentKey;
    state.record.station = static_cast<int16_t>(own);
    written = place;
    if (!WriteLockRecord(file, static_cast<int64_t>(place), state.record)) {
      const int err = file.error();
      takeBack();
      return ReportLockFileError(err);
    }
  }
  if (!file.flush()) {
    const int err = file.error();
    takeBack();
    return ReportLockFileError(err);
  }
  if (!region.release()) {
    takeBack();
    return ReportLockFileError(region.error());
  }
  state.lockStatus = otherHolder ? 1 : 0;
  state.attemptObtained = !otherHolder;
}

bool RetryLockKey() {
  TryLockKey();
  // A lock file that fails ends the conflict dialog, not obtained: its
  // retries would only repeat the error box.
  return networkState().attemptObtained || networkState().lockFileFailed;
}

void LockRecordByKey(const std::string& key) {
  auto& state = networkState();
  state.lockStatus = 0;
  if (!state.networkMode) return;
  state.currentKey = LockKeyOf(key);
  TryLockKey();
  if (state.attemptObtained || state.lockFileFailed || !state.conflictHandler) return;
  state.conflictHandler(RetryLockKey);
}

bool LockRecordUntilFree(const std::string& key) {
  auto& state = networkState();
  do {
    state.lockFileFailed = false;
    LockRecordByKey(key);
    if (state.lockFileFailed) return false;
  } while (state.lockStatus != 0);
  return true;
}

void UnlockRecordByKey(const std::string& key) {
  if (!networkState().networkMode) return;
  const std::string lockKey = LockKeyOf(key);
  const int own = stationState().ownStation;
  ClearLockRecords([&](const SemaphoreRecord& r) { return r.station == own && SameKey(r, lockKey); });
}

bool ClearStationLocks(int station) {
  return ClearLockRecords([&](const SemaphoreRecord& r) { return r.station == station; });
}

void StartNetwork() {
  auto& state = networkState();
  state.networkMode = false;
  const ShortStr systemDir = config().pathTable[foundation::kSystemDirectory];
  const std::string tambikPath = systemDir + kTambikName;
  if (!plat::FileExists(tambikPath)) EndAfterBox("Datei TAMBIK fehlt!");
  state.networkMode = true;
  TambikFile tambik;
  (void)ReadTambikFile(tambikPath, tambik);  // unread, the type 0 is refused below
  state.networkType = static_cast<uint8_t>(tambik.networkType);
  state.slotSwitch = static_cast<int16_t>(tambik.slotSwitch);

  if (isam::EngineStarted()) IsamExitEngine();
  CheckIsamError();
  IsamClearNetMode();
  isamSettings().stationCount = tambik.slotSwitch == 1 ? kReducedStationSlots : kStationSlots;
  if (tambik.networkType != kNetworkTypeMsNet) EndAfterBox("Falscher Eintrag in Datei TAMBIK!");

  TakeStationNumberAskingToWait(systemDir + kStationLogName);
  if (IsamError() == kStationIoErrorBase + 100) EndAfterNotice("Bitte Log-Dateien loeschen und neu starten!");
  if (IsamError() == kNoFreeStationSlot) EndAfterNotice("Zu viele Tasks!");
  CheckIsamError();

  if (!OpenLockFile(systemDir + kLockFileName)) EndAfterBox("Fehler öffnen semaphor.log!");
  // Locks under this number can only be left over from a program that ended
  // without releasing them: the number was free until now.
  // A lock file held past the wait the user gave it stops the start.
  if (!ClearStationLocks(stationState().ownStation)) plat::Terminate(1);

  IsamSetNetMode(true);
  isamRetryState().lockMethodType = isam::kRegionLocks;
  IsamInitEngine(kIsamDefaultPageBuffers);
  if (IsamError() == kIsamLockMethodRefused)
    EndAfterNotice("Share nicht geladen oder LOG-Dateien ungueltig?");
  CheckIsamError();
  static const bool stopRegistered = std::atexit(StopNetwork) == 0;
  (void)stopRegistered;
}

void StopNetwork() {
  auto& state = networkState();
  if (state.lockFile.isOpen()) {
    if (stationState().taken)
      (void)ClearStationLocks(stationState().ownStation);  // left ones are stale once it ends
    state.lockFile.release();
  }
  state.networkMode = false;
  FreeStationNumber();
}

char FirstChar(const std::string& s) {
  return s.empty() ? '\0' : s.front();
}

std::string GetWindowsUserName() {
  return plat::UserName().substr(0, 255);
}

std::string GetComputerNameStr() {
  return plat::ComputerName();
}

std::string GetClientName() {
  return plat::ClientName();
}

}  // namespace foundation
