#pragma once
// Network mode and record locks by key. Business objects (a master record by
// its key, a document by its name, the invoice book by "rabuch") are locked by
// name: a lock is a 21-byte record of the shared lock file semaphor.log in the
// system directory, holding the key and the station number of its holder.
// Every read-modify-write of that file runs under a region lock on its bytes
// 0-999, and the record written is flushed before the region is released.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/shortstring.h"
#include "platform/io/file.h"

namespace foundation {

inline constexpr char kTambikName[] = "Tambik";
inline constexpr char kLockFileName[] = "semaphor.log";
inline constexpr int kLockKeyLength = 18;
inline constexpr int kNetworkTypeMsNet = 3;  // the only accepted network type
inline constexpr int64_t kLockFileRegionLength = 1000;
inline constexpr int kLockFileRegionWaitMs = 100;
inline constexpr int kLockRetryIntervalMs = 500;  // retry timer of the conflict dialog
// How long the region lock of semaphor.log, and a start the station log,
// are waited for before the user is told and asked whether to wait on.
inline constexpr int kLockFileRegionWaitLimitMs = 5000;
inline const char kLockFileHeldQuestion[] =
    "Die Datei SEMAPHOR.LOG wird von einem anderen Prozess gesperrt. Weiter warten?";
inline const char kStationLogHeldQuestion[] =
    "Die Datei USERNR.LOG wird von einem anderen Prozess gesperrt. Weiter warten?";

#pragma pack(push, 1)
// One lock of semaphor.log. Record 0 is a free record written at creation;
// scans start at record 1.
struct SemaphoreRecord {
  ShortString<kLockKeyLength> key;  // length 0 in a free record
  int16_t station = 0;              // holder; 0 in a free record
};
#pragma pack(pop)
static_assert(sizeof(SemaphoreRecord) == 21);
static_assert(offsetof(SemaphoreRecord, station) == 19);

// The network configuration file Tambik in the system directory.
struct TambikFile {
  int networkType = 0;  // line 1
  int slotSwitch = 0;   // line 3 (optional): 1 lowers the station slots to 150
};
// Reads `path`; false when the file cannot be read. A line that holds no
// number reads as 0.
[[nodiscard]] bool ReadTambikFile(const std::string& path, TambikFile& tambik);

// Shown when another station holds the key that LockRecordByKey wants: the
// "Netzwerk-Konflikt" dialog. It calls `retry` every 500 ms until that
// returns true (the key is now held) or the user gives up. The entry forms
// install the dialog; without a handler the conflict is reported at once.
using LockConflictHandler = std::function<void(const std::function<bool()>& retry)>;

struct NetworkState {
  bool networkMode = false;
  uint8_t networkType = 0;
  int16_t slotSwitch = 0;
  std::string currentKey;  // the key being locked, at most 18 characters
  SemaphoreRecord record;  // record buffer of the lock file
  bool attemptObtained = false;
  int lockStatus = 0;  // 0 obtained (or network mode off), 1 held by another station
  // The last attempt failed on the lock file itself (it could not be read,
  // written or locked, and the user was told): waiting cannot help.
  bool lockFileFailed = false;
  plat::File lockFile;  // open from StartNetwork to StopNetwork
  LockConflictHandler conflictHandler;
};
NetworkState& networkState();
// Drops the open lock file and restores the defaults (tests).
void ResetNetworkState();

// True when the last LockRecordByKey did not obtain its lock.
[[nodiscard]] inline bool NetworkLockRefused() {
  return networkState().lockStatus != 0;
}

// Creates semaphor.log (one free record) when it does not exist, else opens
// it, and keeps it open as the lock file. False when it cannot be opened.
[[nodiscard]] bool OpenLockFile(const std::string& path);

// One attempt to lock the current key; sets the attempt result and status.
// A failed read, write or flush of the lock file gives status 1 and an error
// box, and takes back the record written.
void TryLockKey();
// TryLockKey once more; true when the key is now held (the conflict dialog's
// retry).
[[nodiscard]] bool RetryLockKey();
// Locks the first 18 characters of `key` for this station; on a conflict the
// conflict handler runs. The caller then reads the lock status.
void LockRecordByKey(const std::string& key);
// Repeats LockRecordByKey until the status is 0; false (nothing held) when
// the lock file failed, which no wait mends: the caller ends its command.
[[nodiscard]] bool LockRecordUntilFree(const std::string& key);
// Releases every lock of this key held by the own station.
void UnlockRecordByKey(const std::string& key);
// Releases every lock held by `station` (the own ones at the end, stale ones
// of a station number just taken at the start). False on an I/O failure.
[[nodiscard]] bool ClearStationLocks(int station);

// The network start of the program, once at start-up: Tambik must exist in
// the system directory and name network type 3; the station number is taken
// from usernr.log there, semaphor.log is opened (locks an earlier program
// with this number left behind are cleared), and the engine is restarted
// with region locks. A failure ends the program after its message.
void StartNetwork();
// At program end: releases the own locks, closes the lock file and frees
// the station number.
void StopNetwork();

// Helpers of the system information, kept for the callers that name the station and its user.
char FirstChar(const std::string& s);
std::string GetWindowsUserName();
std::string GetComputerNameStr();
std::string GetClientName();

}  // namespace foundation
