#pragma once
// The ISAM record-file engine under every master and business file. A file
// set is a data file of fixed-length records (.DAT), an index file of up to
// ten B-trees of short-string keys (.IX) and a network file (.DIA) whose bytes
// are the targets of region locks and which tells each station what other
// stations changed. Every call leaves the engine status (an OK flag and an
// error code); callers test it after each call.
//
// The program reaches the engine through the retry layer (isamretry.h); the
// rebuild tools and the network start-up use the engine directly.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/shortstr.h"
#include "platform/io/file.h"

namespace foundation {

using IsamErrorCode = int32_t;
using IsamRef = int32_t;  // a record reference: slot number >= 1

inline constexpr int kIsamMaxKeys = 10;
inline constexpr int kIsamMaxKeyLength = 30;
inline constexpr int kIsamItemsPerPage = 62;
inline constexpr int kIsamMinRecordLength = 21;
inline constexpr int kIsamMaxRecordLength = 65535;  // the longest record a rebuild can copy
// The longest block, and the longest whole record, of variable-length records.
inline constexpr int kIsamMaxVarRecordLength = 65520;
inline constexpr int kIsamDefaultPageBuffers = 30;
inline constexpr int kIsamMinPageBuffers = 8;
inline constexpr int kIsamStationRows = 250;  // station rows of the lock method, or 150
inline constexpr uint32_t kIsamFileBlockTag = 0x11195851;

// Error codes of the engine and of the layers directly on it.
enum : IsamErrorCode {
  kIsamOk = 0,
  kIsamPathNotFound = 9900,
  kIsamTooManyOpenFiles = 9901,
  kIsamFileNotFound = 9903,
  kIsamInvalidHandle = 9904,
  kIsamAccessDenied = 9908,
  kIsamTooFewBuffers = 10000,
  kIsamSaveAddRecordFailed = 10001,
  kIsamSaveDeleteRecordFailed = 10002,
  kIsamSaveAddKeyFailed = 10003,
  kIsamSaveDeleteKeyFailed = 10004,
  kIsamDamaged = 10010,         // index damaged, or the set was not closed properly
  kIsamRecordTooShort = 10020,  // also too long
  kIsamNoMemoryForKeys = 10030,
  kIsamTooManyKeys = 10050,
  kIsamBadKeyLength = 10055,
  kIsamTooManyKeysInHeader = 10060,
  kIsamReadOnly = 10065,
  kIsamShortRead = 10070,
  kIsamShortWrite = 10075,
  kIsamNotOpen = 10080,
  kIsamNoMemoryAtCreate = 10090,
  kIsamNoMemoryAtOpen = 10100,
  kIsamIndexOpen = 10110,
  kIsamPageSizeNotWhole = 10120,
  kIsamDerivedKeyLength = 10121,
  kIsamTooManyItems = 10122,
  kIsamKeyTooLong = 10125,
  kIsamBadReference = 10130,
  kIsamReferenceOutside = 10135,
  kIsamOsFailure = 10140,
  kIsamCloseFailed = 10160,
  kIsamBadKeyNumber = 10164,
  kIsamFreeChainDamaged = 10170,
  kIsamTooFewHandles = 10192,
  kIsamKeyNotFound = 10200,
  kIsamNoKeyAtOrAbove = 10210,
  kIsamDataFileMismatch = 10215,  // the rebuild's check of a data file against its header
  kIsamBrokenChains = 10216,      // chains of variable-length records broken: not carried over
  kIsamDeleteKeyMissing = 10220,
  kIsamKeyExists = 10230,
  kIsamNoNextKey = 10250,
  kIsamPositionLostNext = 10255,
  kIsamNoPrevKey = 10260,
  kIsamPositionLostPrev = 10265,
  kIsamDirectionZero = 10270,
  kIsamNoFreeStation = 10303,
  kIsamStationLogNotOpened = 10305,
  kIsamLockMethodRefused = 10310,
  kIsamLockMethodShutdown = 10315,
  kIsamUnlockAtClose = 10322,
  kIsamRecordLockAtClose = 10323,
  kIsamWriteLockNotObtained = 10330,
  kIsamReadLockNotObtained = 10332,
  kIsamUnlockFailed = 10340,
  kIsamTempLockRelease = 10341,
  kIsamGateRelease = 10342,
  kIsamRecordLockRelease = 10345,
  kIsamLockedByOther = 10355,
  kIsamNoMemoryForNetBlock = 10356,
  kIsamRegionLocksUnsupported = 10360,
  kIsamOsFailureShared = 10397,
  kIsamNoWriteLock = 10398,
  kIsamHeaderReread = 10399,
  kIsamNetFileRepair = 10430,
  kIsamNetFileMissingReadOnly = 10440,
  kIsamNotAFileBlock = 10445,
  kIsamReentered = 10446,
  kIsamAlreadyStarted = 10450,
  kIsamTooFewBuffersAsked = 10451,
  kIsamNotStarted = 10455,
};

// The classes callers test: 0 none, 1 not found or end of index, 2 conflict
// or refusal (may succeed later), 3 severe failure in save mode, 4 severe.
enum class IsamErrorClass : int { None = 0, NotFound = 1, Conflict = 2, SaveMode = 3, Severe = 4 };
IsamErrorClass IsamErrorClassOf(IsamErrorCode code);
// The German text of a code, as the database exception shows it.
ShortStr IsamErrorText(IsamErrorCode code);

// The engine status, process-wide; every public operation resets it first.
struct IsamStatus {
  bool ok = true;
  IsamErrorCode code = kIsamOk;
  uint16_t osError = 0;      // first operating-system error of the operation (DOS code)
  uint16_t osOperation = 0;  // its operation code: 0x3F00 read, 0x4000 write, 0x5C00 lock, ...
  std::string osFile;        // the file it concerned, where the engine knows it

  void reset() { *this = IsamStatus{}; }
  void fail(IsamErrorCode c) {
    ok = false;
    code = c;
  }
};
IsamStatus& isamStatus();
[[nodiscard]] inline bool IsamOK() {
  return isamStatus().ok;
}
inline IsamErrorCode IsamError() {
  return isamStatus().code;
}
// The class of the current error code (0..4).
[[nodiscard]] inline int ClassifyIsamError() {
  return static_cast<int>(IsamErrorClassOf(isamStatus().code));
}

// Keeps the ISAM status of the moment it is made and puts it back when it
// goes out of scope, so that the calls in between (unlocking, closing) leave
// the status the caller is about to test as it was.
class IsamStatusKeeper {
 public:
  IsamStatusKeeper() : kept_(isamStatus()) {}
  ~IsamStatusKeeper() {
    if (keeping_) isamStatus() = kept_;
  }
  IsamStatusKeeper(const IsamStatusKeeper&) = delete;
  IsamStatusKeeper& operator=(const IsamStatusKeeper&) = delete;

  // Leaves the status the calls in between set.
  void release() { keeping_ = false; }

 private:
  IsamStatus kept_;
  bool keeping_ = true;
};

// Key table given at creation: per key its length (1..30) and whether
// duplicates are allowed; 20 bytes as stored by the callers.
#pragma pack(push, 1)
struct IsamKeyDesc {
  uint8_t length = 0;
  uint8_t duplicates = 0;
};
#pragma pack(pop)
using IsamKeyTable = std::array<IsamKeyDesc, kIsamMaxKeys>;
static_assert(sizeof(IsamKeyTable) == 20);

// Slot 0 of a data file. Little-endian, as on disk.
#pragma pack(push, 1)
struct IsamDataHeader {
  int32_t firstFree = -1;  // head of the chain of deleted slots, -1 when empty
  int32_t freeCount = 0;   // slots on that chain
  int32_t slotsUsed = 0;   // slots handed out: the highest record reference
  int32_t recordLength = 0;
  int32_t keyCount = 0;      // readers take the low byte
  uint8_t updateMarker = 0;  // kIsamMarkerClean, kIsamMarkerChanging or kIsamMarkerRebuilding
};
// Update markers of a data header. Any marker but 0 refuses the open, so a
// set carrying one is offered for rebuild, by older programs as well.
inline constexpr uint8_t kIsamMarkerClean = 0;     // a cleanly closed file
inline constexpr uint8_t kIsamMarkerChanging = 1;  // changes not yet written back
// The new data file of a rebuild until its data pass completes: beside the
// backup it is a partial copy, which the next rebuild discards.
inline constexpr uint8_t kIsamMarkerRebuilding = 2;

// Row 0 of an index file holds one of these per key, at the key's area offset.
struct IsamKeyHeader {
  int32_t firstFree = -1;  // head of the chain of free pages, -1 when none
  int32_t freeCount = 0;
  int32_t pagesUsed = 0;  // pages handed out: the highest page number
  int32_t pageSize = 0;
  int32_t root = 0;  // 0 for an empty tree
  uint8_t duplicates = 0;
  uint8_t reserved = 0;
  int32_t keyCount = 0;                       // keys stored in this index
  uint16_t itemsPerPage = kIsamItemsPerPage;  // a stored 0 reads as 62
};
#pragma pack(pop)
// Behind the data header in slot 0, where the record length leaves room
// (zero in a set made without one): the set's stamp, an identity drawn when
// the set is made (or, in a set made without one, before its first
// journalled change) and a count of its journalled changes. Every change
// that is not journalled (a set held exclusively, a rebuild, a conversion)
// makes a new set with a new identity. A copy of another set, or an older
// or newer copy of this one, carries another.
struct IsamSetStamp {
  uint32_t identity = 0;
  uint32_t changes = 0;
  [[nodiscard]] bool operator==(const IsamSetStamp&) const = default;
};
inline constexpr int64_t kIsamStampOffset = 24;
// Gives slot 0 of a data file written outside the engine (`length` bytes,
// the record length) the stamp of a new set, where it leaves room.
void IsamStampNewSet(uint8_t* slot0, int length);
static_assert(sizeof(IsamDataHeader) == 21);
static_assert(sizeof(IsamKeyHeader) == 28);

// Page size of a key of that length: (length + 9) * 62 + 6 bytes.
constexpr int IsamPageSize(int keyLength, int itemsPerPage = kIsamItemsPerPage) {
  return (keyLength + 9) * itemsPerPage + 6;
}

// The files of a set named `setName`: leading and trailing blanks dropped; a
// ';' separates the data part from the index part; the extension is forced
// (DAT, IX, DIA and SAV, or EAT, EIX, EIA and EAV with euro names). The
// journal of a change (JNL, or EJN with euro names) lies beside the data file.
struct IsamFileNames {
  std::string data, index, network, backup, journal;
};
IsamFileNames IsamSetFileNames(std::string_view setName);
// Replaces everything from the '.' after the last path separator by '.' plus
// the extension, or appends it.
std::string IsamForceExtension(std::string_view name, std::string_view extension);

// Engine settings, set before the engine starts (start-up configuration and
// network start-up) and read by it.
struct IsamLockTiming {
  int stepMs = 64;         // wait between two attempts at a region
  int rowLimitMs = 768;    // own station row (read lock): 12 attempts
  int fileLimitMs = 3072;  // all rows (write lock) and the open gate: 48 attempts
};
struct IsamEngineSettings {
  bool euroNames = false;               // option 54: extensions EAT/EIX/EIA/EAV
  bool wholeFileReadLock = false;       // every read of a data or index file locks it whole
  int stationCount = kIsamStationRows;  // station rows of a new network file (250 or 150)
  uint16_t stationNumber = 0;           // this station's row with region locks
  IsamLockTiming timing;
  // Changes go through the before-image journal; only benchmarks turn it off.
  bool journal = true;
  // A station ended without freeing its number (killed, or a power cut):
  // with changes only kill-safe, each set is checked at its first open.
  bool checkAfterUncleanEnd = false;
};
IsamEngineSettings& isamSettings();

// The key `keyNr` (1..n) of a record as the program adds it, from the
// record's bytes as stored.
using IsamKeyBuilder = std::function<ShortStr(const uint8_t* record, int keyNr)>;

// What a record tells of one of its keys, as the check after an unclean end
// compares a key entry naming the record with it: the text the program
// writes into the key for the record, with every other form it has ever
// written for it (a repair may write another form than a save), or only the
// key's beginning where the record holds no more of it; no key where the
// record carries none of that number, so an entry naming it is damage; or
// unknown where the record alone does not tell the key (it comes from
// elsewhere), so that key is not compared.
class IsamRecordKey {
 public:
  IsamRecordKey(ShortStr text) : texts_{std::move(text)} {}  // NOLINT(google-explicit-constructor)
  static IsamRecordKey NoKey() { return IsamRecordKey(); }
  static IsamRecordKey Unknown() {
    IsamRecordKey key;
    key.unknown_ = true;
    return key;
  }
  static IsamRecordKey StartingWith(ShortStr prefix) {
    IsamRecordKey key(std::move(prefix));
    key.prefix_ = true;
    return key;
  }
  IsamRecordKey& orAlso(ShortStr text) {
    if (!unknown_ && std::find(texts_.begin(), texts_.end(), text) == texts_.end())
      texts_.push_back(std::move(text));
    return *this;
  }
  [[nodiscard]] bool known() const { return !unknown_; }
  // Whether an entry of a key `keyLength` characters long that holds
  // `entry` may name this record (the key holds a text cut to its length).
  [[nodiscard]] bool gives(std::string_view entry, std::size_t keyLength) const;
  // Whether the record gives that entry and no other: one whole text, known.
  [[nodiscard]] bool givesOnly(std::string_view entry, std::size_t keyLength) const;

 private:
  IsamRecordKey() = default;
  std::vector<ShortStr> texts_;
  bool prefix_ = false;
  bool unknown_ = false;
};
using IsamRecordKeyOf = std::function<IsamRecordKey(const uint8_t* record, int keyNr)>;

// A record layout the program knows. The libraries that own layouts enter
// them at start, under the base name of the data file (no directory, no
// extension, any case); the check of a set after an unclean end compares
// every key with the bytes of the record it names where the set's record
// length is the layout's and its keys are among the layout's.
struct IsamKnownLayout {
  int recordLength = 0;
  int keyCount = 0;
  IsamRecordKeyOf keyOf;
  // Whether key 1 names every live record; false where records of a chain
  // behind a keyed head carry no key, so the check does not count them.
  bool everyRecordKeyed = true;
  // Where the set holds no records of its own and its keys name the
  // records of another set: that set's name as the program opens it. The
  // keys are held against its records.
  std::string recordsIn;
  // A file whose presence says the keys may still name records as they
  // were before a change of both sets that a station left half published
  // (put right when the sets are next used): while it is there the keys are
  // walked, but not held against those records.
  std::string unsettledWhile;
};
void RegisterKnownLayout(std::string_view baseName, IsamKnownLayout layout);
// Forgets every layout entered, so that a test of the engine starts from none.
void ForgetKnownLayouts();
// The layout entered for the set whose data file is `dataFile`, or none.
const IsamKnownLayout* KnownLayoutOf(std::string_view dataFile, int recordLength, int keyCount);
// The data file of every set opened since the program started, in the
// order first opened: every set the check after an unclean end may meet.
std::vector<std::string> IsamSetsOpened();

// Called after every write of the engine into a file, with the file's path
// (tests end a station there); none by default.
std::function<void(const std::string& path)>& isamWriteHook();

// A journal found beside a set it was not written for (another set's, or
// one of another state of this set): never applied, its bytes kept under
// `keptAs`, the journal itself finished.
struct IsamSetAsideJournal {
  std::string journal, keptAs;
};

// An open file set, owned by the engine; callers hold a pointer to it.
struct IsamFileBlock;

// Called with a record around every read and write: direction 0 before a
// write (the hook may change the bytes written), 1 after a read or write.
using IsamRecordHook = void (*)(void* record, int length, int direction, intptr_t value);

// What a caller knows of the sets of one kind it opens: the record length
// and the key table (the keys a set of it may carry, in order; the first
// entry of length 0 ends it).
struct IsamLayout {
  int recordLength = 0;
  IsamKeyTable keys{};
};

namespace isam {

// Lock-method types of the engine start.
inline constexpr int kNoLockMethod = 0;
inline constexpr int kRegionLocks = 2;

// Starts the engine with a lock method and `pageBuffers` page buffers (>= 8);
// returns the number of buffers obtained.
int StartEngine(int lockMethodType, int pageBuffers);
// Closes every set still open and stops the engine.
void StopEngine();
[[nodiscard]] bool EngineStarted();
// The journals set aside since the last call (the user is to be told of
// each); the list is empty afterwards.
std::vector<IsamSetAsideJournal> TakeSetAsideJournals();
int LockMethodType();

// The new data header carries `updateMarker` (the rebuild creates its new
// data file marked, so that no moment shows it unmarked beside the backup).
void CreateSet(std::string_view name, int recordLength, int keyCount, const IsamKeyTable& keys,
               uint8_t updateMarker = kIsamMarkerClean);
// Deletes the index, network and data files; refused (10355) while any
// station has the set open.
void DeleteSet(std::string_view name);

struct OpenOptions {
  bool readOnly = false;
  bool allReadOnly = false;  // implies readOnly; holds no locks at all
  bool save = false;
  bool network = true;  // with a network block and the lock protocol
  // Opens a set whose update marker is set (for the rebuild); a clean close
  // or unlock clears the marker.
  bool acceptUpdateMarker = false;
  // With a layout the open refuses as damaged (10010), so that the repair is
  // offered, a set whose files disagree with it or with themselves: another
  // record length or key length, a data file whose size is not that of the
  // slots its head counts, a head or root of a tree that cannot be, any key
  // header the engine cannot read.
  const IsamLayout* layout = nullptr;
};
IsamFileBlock* OpenSet(std::string_view name, const OpenOptions& options = {});
inline IsamFileBlock* OpenSet(std::string_view name, bool readOnly, bool allReadOnly, bool save,
                              bool network) {
  return OpenSet(name, OpenOptions{readOnly, allReadOnly, save, network});
}
// Closes the set; fb is cleared unless the close is to be repeated (10322).
void CloseSet(IsamFileBlock*& fb);

// Network locking: any number of readers or one writer per set.
void ReadLock(IsamFileBlock* fb);
void WriteLock(IsamFileBlock* fb);
void Unlock(IsamFileBlock* fb);
// Whether this station holds the set's read or write lock (false for a set
// opened without the network argument).
[[nodiscard]] bool HoldsLock(const IsamFileBlock* fb);
// A read lock held over many reads lets a station that waits for the write
// lock go first: when one waits, the lock is given back and taken again once
// that station's change is done (a wait as long as a read lock's, 10332 after
// it). True when the lock was given back: what was read before may have
// changed since. Nothing happens without a held read lock or a waiting writer.
[[nodiscard]] bool YieldReadLock(IsamFileBlock* fb);

// Records. The buffer must be exactly one record of the set long; another
// length is refused (10070 reading, 10075 writing) and nothing moves. Put and
// Delete refuse a deleted slot (10135).
void GetRecord(IsamFileBlock* fb, IsamRef ref, void* buffer, std::size_t length);
void PutRecord(IsamFileBlock* fb, IsamRef ref, const void* buffer, std::size_t length);
IsamRef AddRecord(IsamFileBlock* fb, const void* buffer, std::size_t length);
void DeleteRecord(IsamFileBlock* fb, IsamRef ref);
template <typename Record>
void GetRecord(IsamFileBlock* fb, IsamRef ref, Record& record) {
  static_assert(!std::is_pointer_v<Record>, "pass the record, not its address");
  GetRecord(fb, ref, &record, sizeof record);
}
template <typename Record>
void PutRecord(IsamFileBlock* fb, IsamRef ref, const Record& record) {
  static_assert(!std::is_pointer_v<Record>, "pass the record, not its address");
  PutRecord(fb, ref, &record, sizeof record);
}
template <typename Record>
IsamRef AddRecord(IsamFileBlock* fb, const Record& record) {
  static_assert(!std::is_pointer_v<Record>, "pass the record, not its address");
  return AddRecord(fb, &record, sizeof record);
}

// Keys (key numbers 1..n).
void AddKey(IsamFileBlock* fb, int keyNr, IsamRef ref, std::string_view key);
void DeleteKey(IsamFileBlock* fb, int keyNr, IsamRef ref, std::string_view key);
// The reference of the key (the first of equal keys with duplicates); 10200.
IsamRef FindKey(IsamFileBlock* fb, int keyNr, std::string_view key);
// The first key at or above `key`; 10210 when there is none.
void SearchKey(IsamFileBlock* fb, int keyNr, IsamRef& ref, ShortStr& key);
// Exactly key and ref, else the next (direction > 0) or previous (< 0) one.
void FindKeyDirection(IsamFileBlock* fb, int keyNr, IsamRef& ref, ShortStr& key, int direction);
[[nodiscard]] bool KeyExists(IsamFileBlock* fb, int keyNr, std::string_view key, IsamRef ref);
// Whether the record an entry (key, ref) of index keyNr names gives that
// key, for one that holds an entry it read earlier (a page of a list) before
// it shows the record. True where the set's layout is unknown. False with
// 10010 and the set flagged damaged when the entry names a slot never handed
// out, a deleted slot or a record of another key while it stands in the
// index; false with 10200 when another station changed the record and its
// key meanwhile.
[[nodiscard]] bool EntryNamesItsRecord(IsamFileBlock* fb, int keyNr, IsamRef ref, std::string_view key);
void NextKey(IsamFileBlock* fb, int keyNr, IsamRef& ref, ShortStr& key);
void PrevKey(IsamFileBlock* fb, int keyNr, IsamRef& ref, ShortStr& key);
void ClearKey(IsamFileBlock* fb, int keyNr);
int32_t UsedKeys(IsamFileBlock* fb, int keyNr);

int32_t FileLength(IsamFileBlock* fb);  // slots handed out + 1
int32_t RecordLength(IsamFileBlock* fb);
int KeyCount(IsamFileBlock* fb);
// Writes back what is buffered (with the write lock, if networked) and
// flushes the files to disk.
void Flush(IsamFileBlock* fb);

void SetRecordHook(IsamFileBlock* fb, IsamRecordHook hook, intptr_t value, bool suppressAfterWrite);
// Next and Previous re-find their place after another station changed the
// index (on for every set opened); without it they fail with 10255/10265.
void SetAutoReposition(IsamFileBlock* fb, int keyNr, bool on);

// For the rebuild tools.
// Appends whole records (`length` bytes, a multiple of the record length)
// in one write after the last slot handed out; the first new reference, 0 on
// failure. Needs the write lock like AddRecord.
IsamRef AppendRecords(IsamFileBlock* fb, const void* records, std::size_t length);
// Creates an empty index file for the set (replacing the old one); the data
// file is left alone. Needs exclusive access like CreateSet.
void CreateIndexFile(std::string_view name, int keyCount, const IsamKeyTable& keys);
// Leaves the update marker on disk at `marker` whatever happens until the
// close, so the set is offered for rebuild.
void KeepUpdateMarker(IsamFileBlock* fb, uint8_t marker);
// The same with the marker 1 (an index pass that failed).
void MarkDamaged(IsamFileBlock* fb);
// Writes the update marker into the data file of a set that is not open.
void WriteUpdateMarker(std::string_view name, uint8_t marker);

}  // namespace isam

// Exclusive access to a set, proved by an exclusive lock on the sentinel byte
// of its network file that every open fileblock holds shared. While held, no
// other station can open the set (10355), and this process may create,
// delete, rename and rebuild its files and open it itself.
class IsamExclusiveClaim {
 public:
  IsamExclusiveClaim() = default;
  ~IsamExclusiveClaim() { release(); }
  IsamExclusiveClaim(const IsamExclusiveClaim&) = delete;
  IsamExclusiveClaim& operator=(const IsamExclusiveClaim&) = delete;

  // False with the status 10355 when another fileblock has the set open, or
  // with the code of a failed file operation.
  [[nodiscard]] bool acquire(std::string_view setName);
  void release();
  [[nodiscard]] bool held() const { return file_.isOpen(); }

 private:
  plat::File file_;
  plat::FileIdentity identity_;
  bool registered_ = false;  // false inside a claim this process already holds
  int owner_ = 0;            // the process that holds it
  friend struct IsamClaims;
};

}  // namespace foundation
