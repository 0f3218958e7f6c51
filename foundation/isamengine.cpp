// The public operations of the engine: start and stop, create, delete, open
// and close of sets, records, keys, and the entry guard around each call.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <limits>
#include <new>
#include <utility>

#include "foundation/isamdurable.h"
#include "foundation/isamintern.h"
#include "foundation/stationsets.h"

namespace foundation {

using namespace isam::detail;

// The exclusive claims this process holds, by network-file identity.
struct IsamClaims {
  static std::vector<IsamExclusiveClaim*>& list() {
    static std::vector<IsamExclusiveClaim*> claims;
    return claims;
  }
  // A child process started by fork does not hold its parent's claims.
  static bool has(const plat::FileIdentity& id) {
    return std::any_of(list().begin(), list().end(), [&](const IsamExclusiveClaim* c) {
      return c->identity_ == id && c->owner_ == ::getpid();
    });
  }
  // A new set's network file is a single 0 byte.
  static bool resetNetworkFile(IsamExclusiveClaim& claim) {
    const uint8_t zero = 0;
    if (claim.file_.truncate(0) && claim.file_.writeAt(0, &zero, 1)) return true;
    FailOs(claim.file_.error(), kOpWrite);
    return false;
  }
};

namespace isam::detail {

bool ClaimedByThisProcess(const plat::FileIdentity& id) {
  return IsamClaims::has(id);
}

}  // namespace isam::detail

void IsamStampNewSet(uint8_t* slot0, int length) {
  if (!HasStampRoom(length)) return;
  const SetStamp stamp{NewSetIdentity(), 0};
  std::memcpy(slot0 + kStampOffset, &stamp, sizeof stamp);
}

bool IsamExclusiveClaim::acquire(std::string_view setName) {
  release();
  const std::string network = IsamSetFileNames(setName).network;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!file_.createOrOpenExisting(network)) {
      FailOs(file_.error(), kOpOpenReadWriteExclusive, true);
      return false;
    }
    const uint8_t zero = 0;
    if (file_.created() && !file_.writeAt(0, &zero, 1)) {
      FailOs(file_.error(), kOpWrite);
      file_.release();
      return false;
    }
    if (!file_.identity(identity_)) {
      FailOs(file_.error(), kOpAttributes);
      file_.release();
      return false;
    }
    if (IsamClaims::has(identity_)) return true;  // inside a claim of this process
    int err = 0;
    if (!plat::TryLockRegion(file_, kSentinelOffset, 1, plat::LockKind::Exclusive, &err)) {
      file_.release();
      if (err == EAGAIN) {
        Fail(kIsamLockedByOther);
      } else {
        FailOs(err, kOpLock);
      }
      return false;
    }
    plat::FileIdentity now;
    if (plat::PathIdentity(file_.path(), now) && now == identity_) {
      registered_ = true;
      owner_ = ::getpid();
      IsamClaims::list().push_back(this);
      return true;
    }
    file_.release();  // the file was replaced meanwhile
  }
  Fail(kIsamLockedByOther);
  return false;
}

void IsamExclusiveClaim::release() {
  if (!file_.isOpen()) return;
  if (registered_) {
    // This process's own fileblocks of the set take their shared sentinel
    // before the claim goes, so no other station slips in between.
    (void)plat::TryLockRegion(file_, kSentinelOffset, 1, plat::LockKind::Shared);
    for (const auto& fb : engine().openList) {
      if (!fb->holdsSentinel && fb->network.isOpen() && fb->networkIdentity == identity_) {
        fb->holdsSentinel = plat::TryLockRegion(fb->network, kSentinelOffset, 1, plat::LockKind::Shared);
      }
    }
    auto& claims = IsamClaims::list();
    claims.erase(std::remove(claims.begin(), claims.end(), this), claims.end());
    registered_ = false;
  }
  file_.release();
}

namespace isam {

namespace {

// Status reset, engine started, no re-entry.
class EngineEntry {
 public:
  EngineEntry() {
    isamStatus().reset();
    Engine& e = engine();
    if (!e.initialised) {
      Fail(kIsamNotStarted);
    } else if (e.entered) {
      Fail(kIsamReentered);
    } else {
      e.entered = true;
      owns_ = true;
    }
  }
  ~EngineEntry() {
    if (owns_) engine().entered = false;
  }
  EngineEntry(const EngineEntry&) = delete;
  EngineEntry& operator=(const EngineEntry&) = delete;
  explicit operator bool() const { return owns_; }

 private:
  bool owns_ = false;
};

bool IsOpen(const IsamFileBlock* fb) {
  if (fb == nullptr) return false;
  const auto& list = engine().openList;
  return std::any_of(list.begin(), list.end(), [fb](const auto& p) { return p.get() == fb; }) &&
         fb->tag == kIsamFileBlockTag;
}

enum GuardOption : unsigned {
  kWrite = 1,           // refused on a read-only set
  kNeedsWriteLock = 2,  // a networked set must hold the write lock
  kKeyNumber = 4,       // key number 1..n
  kReread = 8,          // headers another station changed are re-read first
  kKeepOsCode = 16,     // lock operations report operating-system failures as they are
};

// Around every public operation on an open set.
class Guard {
 public:
  Guard(IsamFileBlock* fb, unsigned options, int keyNr = 0) : fb_(fb), options_(options) {
    if (!entry_) return;
    if (!IsOpen(fb)) {
      Fail(kIsamNotAFileBlock);
      return;
    }
    valid_ = true;
    if ((options & kWrite) && fb->readOnly) {
      Fail(kIsamReadOnly);
    } else if ((options & kNeedsWriteLock) && fb->net && !fb->net->writeLock) {
      Fail(kIsamNoWriteLock);
    } else if ((options & kWrite) && fb->damaged) {
      Fail(kIsamDamaged);
    } else if ((options & kKeyNumber) && (keyNr < 1 || keyNr > fb->keys)) {
      Fail(kIsamBadKeyNumber);
    } else {
      const bool reread = (options & kReread) && fb->net && !fb->net->readLock && !fb->net->writeLock &&
                          !fb->net->allReadOnly;
      ready_ = !reread || NetReadLock(fb, true);
    }
  }
  ~Guard() {
    if (!valid_) return;
    IsamStatus& s = isamStatus();
    // A change that met a write or read error may be half on disk: it is
    // rolled back, never published (at the unlock, flush or close).
    const bool ioError =
        s.osError != 0 || s.code == kIsamShortWrite || s.code == kIsamShortRead || s.code == kIsamOsFailure;
    if ((options_ & kWrite) && !s.ok && ioError && fb_->journal.active && fb_->journal.failed == kIsamOk) {
      fb_->journal.failed = s.code;
    }
    if (!s.ok && s.code == kIsamOsFailure && !(options_ & kKeepOsCode) && (fb_->readOnly || fb_->net)) {
      s.code = kIsamOsFailureShared;
    }
    if (fb_->net && fb_->net->tempLock && !NetReleaseTemp(fb_) && s.ok) Fail(kIsamTempLockRelease);
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  explicit operator bool() const { return ready_; }

 private:
  EngineEntry entry_;
  IsamFileBlock* fb_;
  unsigned options_;
  bool valid_ = false;
  bool ready_ = false;
};

bool RemoveIfPresent(const std::string& path) {
  int err = 0;
  if (plat::RemoveFile(path, &err) || err == ENOENT) return true;
  FailOs(err, kOpDelete);
  return false;
}

bool CheckKeyTable(int keyCount, const IsamKeyTable& keys) {
  if (keyCount < 0 || keyCount > kIsamMaxKeys) {
    Fail(kIsamTooManyKeys);
    return false;
  }
  for (int k = 0; k < keyCount; ++k) {
    if (keys[k].length < 1 || keys[k].length > kIsamMaxKeyLength) {
      Fail(kIsamBadKeyLength);
      return false;
    }
  }
  return true;
}

// Row 0 of a new index file: every key's header at its area offset.
bool WriteNewIndex(const std::string& path, int keyCount, const IsamKeyTable& keys) {
  std::vector<uint8_t> row;
  for (int k = 0; k < keyCount; ++k) {
    IsamKeyHeader h;
    h.pageSize = IsamPageSize(keys[k].length);
    h.duplicates = keys[k].duplicates ? 1 : 0;
    const std::size_t at = row.size();
    row.resize(at + static_cast<std::size_t>(h.pageSize), 0);
    std::memcpy(row.data() + at, &h, sizeof h);
  }
  return WriteNewFile(path, row);
}

bool WriteNewDataFile(const std::string& path, int recordLength, int keyCount, uint8_t updateMarker) {
  std::vector<uint8_t> slot0(static_cast<std::size_t>(recordLength), 0);
  IsamDataHeader h;
  h.recordLength = recordLength;
  h.keyCount = keyCount;
  h.updateMarker = updateMarker;
  std::memcpy(slot0.data(), &h, sizeof h);
  IsamStampNewSet(slot0.data(), recordLength);
  return WriteNewFile(path, slot0);
}

// ---- open and close ----

// Opens (or, when missing and needed, creates) the network file and takes
// the shared sentinel that marks the set as open.
bool OpenNetworkFile(IsamFileBlock& fb, bool needed, bool& created) {
  const std::string& path = fb.names.network;
  if (!fb.network.open(path, fb.readOnly ? plat::OpenMode::Read : plat::OpenMode::ReadWrite)) {
    const int err = fb.network.error();
    if (err != ENOENT && err != ENOTDIR) {  // the file or its directory is missing
      FailOs(err, fb.readOnly ? kOpOpenRead : kOpOpenReadWrite, true, path);
      return false;
    }
    if (fb.readOnly) {
      if (!needed) return true;
      Fail(kIsamNetFileMissingReadOnly);
      return false;
    }
    if (!fb.network.createOrOpenExisting(path)) {
      FailOs(fb.network.error(), kOpCreate, true, path);
      return false;
    }
    created = fb.network.created();
    const uint8_t zero = 0;
    if (created && !WriteExact(fb.network, 0, &zero, 1)) return false;
  }
  if (!fb.network.identity(fb.networkIdentity)) {
    FailOs(fb.network.error(), kOpAttributes);
    return false;
  }
  // The own row, read at every lock, comes out of a map of the file as the
  // records and pages do: a read lock then costs the lock calls alone.
  (void)fb.network.mapReads();  // unmapped, the row is read by calls
  if (ClaimedByThisProcess(fb.networkIdentity)) return true;
  int err = 0;
  if (!plat::TryLockRegion(fb.network, kSentinelOffset, 1, plat::LockKind::Shared, &err)) {
    if (err == EAGAIN) {
      Fail(kIsamLockedByOther);
    } else {
      FailOs(err, kOpLock);
    }
    return false;
  }
  fb.holdsSentinel = true;
  plat::FileIdentity now;
  if (!plat::PathIdentity(fb.network.path(), now) || !(now == fb.networkIdentity)) {
    Fail(kIsamLockedByOther);  // deleted or replaced while we looked: try again
    return false;
  }
  return true;
}

// A failed open leaves nothing behind: a network file it created goes again
// unless another fileblock has opened it meanwhile.
IsamFileBlock* Abandon(IsamFileBlock& fb, bool netCreated) {
  if (netCreated && fb.holdsSentinel &&
      plat::TryLockRegion(fb.network, kSentinelOffset, 1, plat::LockKind::Exclusive)) {
    plat::FileIdentity now;
    if (plat::PathIdentity(fb.network.path(), now) && now == fb.networkIdentity) {
      (void)plat::RemoveFile(fb.network.path());  // one left is reused by the next open
    }
  }
  return nullptr;
}

// A change that a station left unfinished is undone before the set is
// read: in network mode under the write-lock region, so that no writer is
// at work (one that is holds the open off with 10355 until it is done); with
// no lock method only this process can be writing the set.
bool RecoverAtOpen(IsamFileBlock* fb, bool networkMode, uint8_t& marker) {
  bool pending = false;
  if (!JournalPending(fb, marker != 0, pending)) return false;
  if (!pending) return true;
  if (!networkMode) {
    for (const auto& other : engine().openList) {
      if (other->networkIdentity == fb->networkIdentity && other->journal.active) return true;
    }
  } else {
    const LockResult rows = AcquireRegion(fb->network, kGateOffset + 1, kAllRowsLength - 1, WriterKind(fb),
                                          isamSettings().timing.fileLimitMs);
    if (rows != LockResult::Locked) {
      Fail(rows == LockResult::Conflict ? kIsamLockedByOther : kIsamOsFailure);
      return false;
    }
  }
  // A writer at work when the open began has finished meanwhile.
  bool ok = ReadDataHeader(fb, marker) && JournalPending(fb, marker != 0, pending);
  if (ok && pending) {
    ok = RestoreJournal(fb, marker != 0) && MarkEveryRowChanged(fb->network) && ReadDataHeader(fb, marker);
    if (ok) NotifySiblings(fb, ~0u);
  }
  if (networkMode && !ReleaseRegion(fb->network, kGateOffset + 1, kAllRowsLength - 1) && ok) {
    Fail(kIsamOsFailure);
    ok = false;
  }
  return ok;
}

IsamFileBlock* OpenInternal(std::string_view name, const OpenOptions& options) {
  Engine& e = engine();
  std::unique_ptr<IsamFileBlock> owner;
  try {
    owner = std::make_unique<IsamFileBlock>();
  } catch (const std::bad_alloc&) {
    Fail(kIsamNoMemoryAtOpen);
    return nullptr;
  }
  IsamFileBlock& fb = *owner;
  fb.readOnly = options.readOnly || options.allReadOnly;
  fb.save = options.save && !fb.readOnly;
  const bool networkMode = options.network && e.lockType != kNoLockMethod;
  const plat::OpenMode mode = fb.readOnly ? plat::OpenMode::Read : plat::OpenMode::ReadWrite;
  const OsOp openOp = fb.readOnly ? kOpOpenRead : kOpOpenReadWrite;
  fb.names = IsamSetFileNames(name);

  bool netCreated = false;
  if (!OpenNetworkFile(fb, options.network, netCreated)) return Abandon(fb, netCreated);
  if (networkMode) {
    const LockResult gate =
        AcquireRegion(fb.network, kGateOffset, 1, WriterKind(&fb), isamSettings().timing.fileLimitMs);
    if (gate != LockResult::Locked) {
      Fail(gate == LockResult::Conflict ? kIsamLockedByOther : kIsamOsFailure);
      return Abandon(fb, netCreated);
    }
  }

  if (!fb.data.open(fb.names.data, mode)) {
    FailOs(fb.data.error(), openOp, true, fb.names.data);
    return Abandon(fb, netCreated);
  }
  // Records and pages are read out of a map of each file, without a system
  // call while the system caches them; where the system maps no such file,
  // they are read as before.
  (void)fb.data.mapReads();
  uint8_t marker = 0;
  if (!ReadDataHeader(&fb, marker)) return Abandon(fb, netCreated);
  fb.keys = fb.dataPart().keyCount;
  if (fb.keys > kIsamMaxKeys) {
    Fail(options.layout ? kIsamDamaged : kIsamTooManyKeysInHeader);
    return Abandon(fb, netCreated);
  }
  if (fb.recordLength() < kIsamMinRecordLength || fb.recordLength() > kIsamMaxRecordLength ||
      fb.dataPart().used < 0 || fb.dataPart().freeCount < 0) {
    Fail(kIsamDamaged);
    return Abandon(fb, netCreated);
  }
  if (fb.keys > 0 && !fb.index.open(fb.names.index, mode)) {
    FailOs(fb.index.error(), openOp, true, fb.names.index);
    if (isamStatus().code != kIsamTooManyOpenFiles) Fail(kIsamDamaged);
    return Abandon(fb, netCreated);
  }
  if (fb.keys > 0) (void)fb.index.mapReads();  // as the data file: a map only saves calls
  // The rebuild's own opens neither journal nor undo: their mark is their
  // recovery, and they replace the files a journal would restore. Nor does
  // a set held exclusively (a reorganisation, the euro conversion) journal
  // its changes: no other station sees them, and a kill must leave its
  // mark for the next start, not an undone (empty) set beside the backup.
  if (!fb.readOnly && !options.acceptUpdateMarker) {
    const bool journalled = !fb.save && !ClaimedByThisProcess(fb.networkIdentity);
    if (!OpenJournal(&fb, journalled) || !RecoverAtOpen(&fb, networkMode, marker))
      return Abandon(fb, netCreated);
  }
  if (fb.readOnly) OpenJournalToRead(&fb);
  if (marker != 0) {
    if (!options.acceptUpdateMarker) {
      // A read-only station cannot undo a dead writer's change: it waits for
      // one that can, as for a set another station holds.
      bool pending = false;
      Fail(fb.readOnly && JournalPending(&fb, true, pending) && pending ? kIsamLockedByOther : kIsamDamaged);
      return Abandon(fb, netCreated);
    }
    fb.markerWritten = true;
  }
  if (options.layout && !DataFitsLayout(&fb, *options.layout)) return Abandon(fb, netCreated);
  try {
    fb.scratch.resize(static_cast<std::size_t>(fb.recordLength()));
  } catch (const std::bad_alloc&) {
    Fail(kIsamNoMemoryAtOpen);
    return Abandon(fb, netCreated);
  }
  if (fb.keys > 0) {
    if (!ReadKeyLayout(&fb)) {
      // Where the layout is known, a key header the engine cannot read is
      // damage like any other: the index is built anew from the data file.
      const IsamErrorCode code = isamStatus().code;
      if (code == kIsamShortRead ||
          (options.layout && code >= kIsamPageSizeNotWhole && code <= kIsamTooManyItems))
        Fail(kIsamDamaged);
      return Abandon(fb, netCreated);
    }
    if (options.layout && !KeysFitLayout(&fb, *options.layout)) return Abandon(fb, netCreated);
  }

  if (options.network) {
    try {
      fb.net = std::make_unique<NetBlock>();
    } catch (const std::bad_alloc&) {
      Fail(kIsamNoMemoryForNetBlock);
      return Abandon(fb, netCreated);
    }
    fb.net->station = networkMode ? isamSettings().stationNumber : 0;
    fb.net->allReadOnly = options.allReadOnly;
    if (!NetOpenCheck(&fb, networkMode, netCreated)) return Abandon(fb, netCreated);
  }
  if (networkMode && !ReleaseRegion(fb.network, kGateOffset, 1)) {
    Fail(kIsamGateRelease);
    return Abandon(fb, netCreated);
  }

  fb.tag = kIsamFileBlockTag;
  fb.serial = e.nextSerial++;
  e.openList.push_back(std::move(owner));
  return &fb;
}

// A kill-safe change told finished by the set's stamp alone leaves its
// journal under way; the close marks it, under the write lock so that no
// other station's change is under way meanwhile. Where the lock is not to
// be had the journal stays as it is: still told by the stamp, never applied
// to the set it was written for.
void FinishToldJournalAtClose(IsamFileBlock* fb) {
  if (!fb->journal.toldByStamp) return;
  IsamStatusKeeper keep;
  if (fb->net && fb->net->readLock) return;
  const bool lockHere = fb->net && !fb->net->writeLock;
  if (lockHere && !NetWriteLock(fb)) return;
  (void)FinishJournalToldByStamp(fb);  // failing, it stays told by the stamp
  if (lockHere) (void)NetUnlock(fb);
}

// Closes an open set; the error code of the close, 0 on success. The set
// stays open only when the unlock call itself failed (to be repeated).
IsamErrorCode CloseInternal(IsamFileBlock* fb) {
  IsamErrorCode error = kIsamOk;
  FinishToldJournalAtClose(fb);
  if (fb->net && (fb->net->readLock || fb->net->writeLock)) {
    if (!NetUnlock(fb)) {
      if (isamStatus().code == kIsamUnlockFailed) return kIsamUnlockAtClose;
      error = isamStatus().code;
    }
  }
  if (!WriteBack(fb) && error == kIsamOk) error = isamStatus().code;
  engine().cache.drop(fb, 0);
  bool closed = fb->network.close();
  closed = fb->index.close() && closed;
  closed = fb->data.close() && closed;
  if (!closed && error == kIsamOk) error = kIsamCloseFailed;
  fb->tag = 0;
  auto& list = engine().openList;
  list.erase(std::remove_if(list.begin(), list.end(), [fb](const auto& p) { return p.get() == fb; }),
             list.end());
  return error;
}

}  // namespace

// ---- engine ----

int StartEngine(int lockMethodType, int pageBuffers) {
  isamStatus().reset();
  Engine& e = engine();
  if (e.initialised) return Fail(kIsamAlreadyStarted), 0;
  if (pageBuffers < kIsamMinPageBuffers) return Fail(kIsamTooFewBuffersAsked), 0;
  if (lockMethodType != kNoLockMethod && lockMethodType != kRegionLocks)
    return Fail(kIsamLockMethodRefused), 0;
  if (!e.cache.init(pageBuffers)) return Fail(kIsamTooFewBuffers), 0;
  e.lockType = lockMethodType;
  e.initialised = true;
  e.entered = false;
  e.setAside.clear();
  e.checkedSets.clear();
  return e.cache.size();
}

void StopEngine() {
  EngineEntry entry;
  if (!entry) return;
  Engine& e = engine();
  IsamErrorCode error = kIsamOk;
  while (!e.openList.empty()) {
    IsamFileBlock* fb = e.openList.front().get();
    if (IsamErrorCode code = CloseInternal(fb); code != kIsamOk) {
      if (error == kIsamOk) error = code;
      if (code == kIsamUnlockAtClose) {  // give up the set: its locks fall with its files
        fb->tag = 0;
        e.cache.drop(fb, 0);
        e.openList.erase(e.openList.begin());
      }
    }
  }
  e.cache.clear();
  e.initialised = false;
  e.lockType = kNoLockMethod;
  isamStatus().reset();
  if (error != kIsamOk) Fail(error);
}

bool EngineStarted() {
  return engine().initialised;
}
int LockMethodType() {
  return engine().lockType;
}

// ---- sets ----

void CreateSet(std::string_view name, int recordLength, int keyCount, const IsamKeyTable& keys,
               uint8_t updateMarker) {
  EngineEntry entry;
  if (!entry) return;
  if (recordLength < kIsamMinRecordLength || recordLength > kIsamMaxRecordLength)
    return Fail(kIsamRecordTooShort);
  if (!CheckKeyTable(keyCount, keys)) return;
  // Older files of the set go only when no station has it open.
  IsamExclusiveClaim claim;
  if (!claim.acquire(name)) return;
  const IsamFileNames names = IsamSetFileNames(name);
  if (!RemoveIfPresent(names.journal) || !RemoveIfPresent(names.index) || !RemoveIfPresent(names.data))
    return;
  if (!IsamClaims::resetNetworkFile(claim)) return;
  if (!WriteNewDataFile(names.data, recordLength, keyCount, updateMarker)) {
    (void)plat::RemoveFile(names.data);  // the failed write is the error told
    return;
  }
  if (keyCount > 0 && !WriteNewIndex(names.index, keyCount, keys)) {
    (void)plat::RemoveFile(names.index);
    (void)plat::RemoveFile(names.data);
  }
}

void CreateIndexFile(std::string_view name, int keyCount, const IsamKeyTable& keys) {
  EngineEntry entry;
  if (!entry) return;
  if (!CheckKeyTable(keyCount, keys)) return;
  IsamExclusiveClaim claim;
  if (!claim.acquire(name)) return;
  const IsamFileNames names = IsamSetFileNames(name);
  // A journal of the old index would restore pages into the new one.
  if (!RemoveIfPresent(names.journal)) return;
  if (!WriteNewIndex(names.index, keyCount, keys))
    (void)plat::RemoveFile(names.index);  // the failed write is told
}

void DeleteSet(std::string_view name) {
  EngineEntry entry;
  if (!entry) return;
  IsamExclusiveClaim claim;
  if (!claim.acquire(name)) return;
  const IsamFileNames names = IsamSetFileNames(name);
  if (!RemoveIfPresent(names.journal) || !RemoveIfPresent(names.index) || !RemoveIfPresent(names.network))
    return;
  int err = 0;
  if (!plat::RemoveFile(names.data, &err)) FailOs(err, kOpDelete);
}

void WriteUpdateMarker(std::string_view name, uint8_t marker) {
  EngineEntry entry;
  if (!entry) return;
  const IsamFileNames names = IsamSetFileNames(name);
  const std::string& path = names.data;
  plat::File f;
  if (!f.open(path, plat::OpenMode::ReadWrite)) return FailOs(f.error(), kOpOpenReadWrite, true);
  // Like every change, a marker set reaches the stations through their
  // rows first: they read the data header again only when told.
  if (marker != kIsamMarkerClean) {
    plat::File network;
    if (network.open(names.network, plat::OpenMode::ReadWrite) && !MarkEveryRowChanged(network)) return;
  }
  if (WriteExact(f, offsetof(IsamDataHeader, updateMarker), &marker, 1) && !f.close()) {
    FailOs(f.error(), kOpClose);
  }
}

IsamFileBlock* OpenSet(std::string_view name, const OpenOptions& options) {
  EngineEntry entry;
  if (!entry) return nullptr;
  IsamFileBlock* fb = OpenInternal(name, options);
  if (fb) {
    NoteSetOpened(fb->names.data);
    // A read by key is held against the record it reaches: the set's own,
    // or for an index set the record of the set whose records it keys.
    const IsamKnownLayout* known = KnownLayoutOf(fb->names.data, fb->recordLength(), fb->keys);
    if (known) {
      fb->knownLayout = *known;
      fb->layoutKnown = true;
    }
  }
  if (fb && !options.acceptUpdateMarker && !CheckAfterUncleanEnd(fb)) {
    CloseInternal(fb);
    Fail(kIsamDamaged);
    return nullptr;
  }
  // Changes that only survive a kill: until this station ends cleanly, the
  // other stations learn from the sets file that a power cut may have left
  // the set damaged. Without the entry the set is used as before.
  if (fb && !fb->readOnly && !isamDurable()) (void)EnterOpenSet(fb->names.data);
  return fb;
}

void CloseSet(IsamFileBlock*& fb) {
  EngineEntry entry;
  if (!entry) return;
  if (!IsOpen(fb)) return Fail(kIsamNotOpen);
  const IsamErrorCode error = CloseInternal(fb);
  if (error == kIsamUnlockAtClose) return Fail(error);
  fb = nullptr;
  if (error != kIsamOk) Fail(error);
}

// ---- locks ----

void ReadLock(IsamFileBlock* fb) {
  Guard g(fb, kKeepOsCode);
  if (!g || !fb->net || fb->net->readLock || fb->net->writeLock) return;
  (void)NetReadLock(fb, false);  // the engine status tells the caller
}

void WriteLock(IsamFileBlock* fb) {
  Guard g(fb, kKeepOsCode);
  if (!g || !fb->net || fb->net->writeLock) return;
  (void)NetWriteLock(fb);  // the engine status tells the caller
}

bool HoldsLock(const IsamFileBlock* fb) {
  return fb && fb->net && (fb->net->readLock || fb->net->writeLock);
}

bool YieldReadLock(IsamFileBlock* fb) {
  Guard g(fb, kKeepOsCode);
  if (!g || !fb->net || !fb->net->readLock) return false;
  return NetYieldReadLock(fb);
}

void Unlock(IsamFileBlock* fb) {
  Guard g(fb, kKeepOsCode);
  if (!g || !fb->net) return;
  (void)NetUnlock(fb);  // the engine status tells the caller
}

// ---- records ----

void GetRecord(IsamFileBlock* fb, IsamRef ref, void* buffer, std::size_t bufferLength) {
  Guard g(fb, kReread);
  if (!g) return;
  const int length = fb->recordLength();
  if (bufferLength != static_cast<std::size_t>(length)) return Fail(kIsamShortRead);
  if (ref <= 0) return Fail(kIsamBadReference);
  // The room taken for appends holds no records yet.
  if (ref > fb->dataPart().used && fb->appends.reservedEnd > 0) return Fail(kIsamShortRead);
  const bool read = ReadRecord(fb, ref, buffer) && ReachedRecordFits(fb, ref, static_cast<uint8_t*>(buffer));
  if (read && fb->hook) fb->hook(buffer, length, 1, fb->hookValue);
}

namespace {

// Writes a record into its slot (one appended possibly later, with others):
// the hook sees it first, and the free-chain word is 0 in a live record.
bool WriteRecord(IsamFileBlock* fb, IsamRef ref, const void* buffer) {
  const int length = fb->recordLength();
  uint8_t* record = fb->scratch.data();
  std::memcpy(record, buffer, static_cast<std::size_t>(length));
  if (fb->hook) fb->hook(record, length, 0, fb->hookValue);
  Store32(record, 0);
  const int64_t offset = int64_t{ref} * length;
  bool gathered = false;
  if (ref == fb->dataPart().used + 1) {
    // The slot appended overwrites nothing: the journal needs no old bytes.
    if (!JournalBefore(fb, JournalTarget::Data, offset, length) ||
        !GatherAppended(fb, offset, record, gathered))
      return false;
  } else if ((Pending(fb, ref) && !WriteAppends(fb)) ||
             !JournalBefore(fb, JournalTarget::Data, offset, length)) {
    return false;
  }
  if (!gathered && !WriteExact(fb->data, offset, record, static_cast<std::size_t>(length))) return false;
  if (fb->hook && !fb->suppressHookAfterWrite) fb->hook(record, length, 1, fb->hookValue);
  return true;
}

bool ReadChainWord(IsamFileBlock* fb, IsamRef ref, int32_t& word) {
  if (Pending(fb, ref) && !WriteAppends(fb)) return false;
  uint8_t bytes[4];
  if (!ReadExact(fb, fb->data, int64_t{ref} * fb->recordLength(), bytes, 4)) return false;
  word = Load32(bytes);
  return true;
}

void HeaderChanged(IsamFileBlock* fb) {
  fb->dataPart().headerModified = true;
  fb->dataPart().touched = true;
}

bool FitsRecord(IsamFileBlock* fb, std::size_t length) {
  if (length == static_cast<std::size_t>(fb->recordLength())) return true;
  Fail(kIsamShortWrite);
  return false;
}

}  // namespace

void PutRecord(IsamFileBlock* fb, IsamRef ref, const void* buffer, std::size_t length) {
  Guard g(fb, kWrite | kNeedsWriteLock);
  if (!g || !FitsRecord(fb, length)) return;
  if (ref <= 0) return Fail(kIsamBadReference);
  if (ref > fb->dataPart().used) return Fail(kIsamReferenceOutside);
  // A record a key reached unread is compared with the key first: an entry
  // naming another record or a deleted slot is damage, and nothing there is
  // overwritten.
  if (!ReachedSlotFits(fb, ref)) return;
  // A deleted slot is on the free chain: writing it would cut the chain.
  int32_t word = 0;
  if (!ReadChainWord(fb, ref, word)) return;
  if (word != 0) return Fail(kIsamReferenceOutside);
  ForgetReached(fb, ref);
  if (EnsureUpdateMarker(fb)) WriteRecord(fb, ref, buffer);
}

IsamRef AddRecord(IsamFileBlock* fb, const void* buffer, std::size_t length) {
  Guard g(fb, kWrite | kNeedsWriteLock);
  if (!g || !FitsRecord(fb, length) || !EnsureUpdateMarker(fb)) return 0;
  Part& data = fb->dataPart();
  if (data.firstFree != -1) {
    // Reuse the head of the chain of deleted slots. A live slot holds 0 in
    // its chain word, so a chain that runs into one is damaged.
    const IsamRef ref = data.firstFree;
    int32_t next = 0;
    if (ref < 1 || ref > data.used || data.freeCount < 1) return Fail(kIsamFreeChainDamaged), 0;
    if (!ReadChainWord(fb, ref, next)) return 0;
    if (next == 0 || next < -1 || next > data.used || next == ref) return Fail(kIsamFreeChainDamaged), 0;
    if (!WriteRecord(fb, ref, buffer)) {
      // The slot stays on the chain; a word left wrong is told as a damaged chain.
      uint8_t link[4];
      Store32(link, next);
      (void)fb->data.writeAt(int64_t{ref} * fb->recordLength(), link, 4);
      return 0;
    }
    data.firstFree = next;
    data.freeCount -= 1;
    HeaderChanged(fb);
    ForgetReached(fb, ref);
    return ref;
  }
  const IsamRef ref = data.used + 1;
  if (!WriteRecord(fb, ref, buffer)) {
    // The appended slot is taken back, and any room taken beyond it; what is left
    // beyond the count of slots is written over by the next append.
    (void)fb->data.truncate(int64_t{ref} * fb->recordLength());
    fb->appends.reservedEnd = 0;
    fb->appends.refused = true;
    return 0;
  }
  data.used = ref;
  HeaderChanged(fb);
  return ref;
}

void DeleteRecord(IsamFileBlock* fb, IsamRef ref) {
  Guard g(fb, kWrite | kNeedsWriteLock);
  if (!g) return;
  Part& data = fb->dataPart();
  if (ref < 1 || ref > data.used) return Fail(kIsamReferenceOutside);
  // A slot already on the chain is not deleted twice.
  int32_t word = 0;
  if (!ReadChainWord(fb, ref, word)) return;
  if (word != 0) return Fail(kIsamReferenceOutside);
  if (!EnsureUpdateMarker(fb)) return;
  ForgetReached(fb, ref);
  uint8_t link[4];
  Store32(link, data.firstFree);
  const int64_t slot = int64_t{ref} * fb->recordLength();
  if (!JournalBefore(fb, JournalTarget::Data, slot, fb->recordLength()) ||
      !WriteExact(fb->data, slot, link, 4))
    return;
  data.firstFree = ref;
  data.freeCount += 1;
  HeaderChanged(fb);
}

IsamRef AppendRecords(IsamFileBlock* fb, const void* records, std::size_t bytes) {
  Guard g(fb, kWrite | kNeedsWriteLock);
  if (!g) return 0;
  const int64_t length = fb->recordLength();
  if (bytes == 0 || bytes % static_cast<std::size_t>(length) != 0) return Fail(kIsamShortWrite), 0;
  if (!EnsureUpdateMarker(fb) || !WriteAppends(fb)) return 0;
  Part& data = fb->dataPart();
  const IsamRef first = data.used + 1;
  if (!WriteAppends(fb) ||
      !JournalBefore(fb, JournalTarget::Data, first * length, static_cast<int64_t>(bytes)) ||
      !WriteExact(fb->data, first * length, records, bytes)) {
    (void)fb->data.truncate(first * length);  // as for one record above
    return 0;
  }
  data.used += static_cast<int32_t>(bytes / static_cast<std::size_t>(length));
  HeaderChanged(fb);
  return first;
}

// ---- keys ----

void AddKey(IsamFileBlock* fb, int keyNr, IsamRef ref, std::string_view key) {
  Guard g(fb, kWrite | kNeedsWriteLock | kKeyNumber, keyNr);
  if (!g) return;
  if (static_cast<int>(key.size()) > fb->parts[keyNr].keyLength) return Fail(kIsamKeyTooLong);
  ForgetReachedEntry(fb, keyNr, ref);
  if (EnsureUpdateMarker(fb)) (void)TreeInsert(fb, keyNr, key, ref);  // the engine status tells the caller
}

void DeleteKey(IsamFileBlock* fb, int keyNr, IsamRef ref, std::string_view key) {
  Guard g(fb, kWrite | kNeedsWriteLock | kKeyNumber, keyNr);
  if (!g) return;
  ForgetReachedEntry(fb, keyNr, ref);
  if (EnsureUpdateMarker(fb)) (void)TreeDelete(fb, keyNr, key, ref);  // the engine status tells the caller
}

namespace {

// A search for `sought` landed on the entry (`key`, `ref`): another key is
// held against an entry of `sought` lost behind a page's count (a look-up
// that did not find its key tells that damage, never "not found"), the
// entry against its record.
void LandedOn(IsamFileBlock* fb, int keyNr, IsamRef& ref, const ShortStr& key, std::string_view sought) {
  if (key != sought && !KeyNotLost(fb, keyNr, sought)) {
    ClearPosition(fb->parts[keyNr]);
    ref = 0;
  } else if (!NoteReached(fb, keyNr, ref, key)) {
    ref = 0;
  }
}

// The key a search is asked for, kept in place (a longer one is no entry's
// and is sought by none behind a count).
struct Sought {
  explicit Sought(std::string_view key) : kept(key), fits(key.size() <= kIsamMaxKeyLength) {}
  std::string_view view() const { return fits ? kept.view() : std::string_view(); }
  ShortString<kIsamMaxKeyLength> kept;
  bool fits;
};

}  // namespace

IsamRef FindKey(IsamFileBlock* fb, int keyNr, std::string_view key) {
  Guard g(fb, kKeyNumber | kReread, keyNr);
  IsamRef ref = 0;
  if (!g) return 0;
  if (TreeFind(fb, keyNr, key, ref)) return NoteReached(fb, keyNr, ref, key) ? ref : 0;
  if (isamStatus().code == kIsamKeyNotFound) (void)KeyNotLost(fb, keyNr, key);  // the status tells
  return 0;
}

void SearchKey(IsamFileBlock* fb, int keyNr, IsamRef& ref, ShortStr& key) {
  Guard g(fb, kKeyNumber | kReread, keyNr);
  if (!g) return;
  const Sought sought(key);
  // Every entry of the key sought or above it, before the one found.
  constexpr IsamRef kBeforeEveryRef = std::numeric_limits<IsamRef>::min();
  if (!TreeSearch(fb, keyNr, ref, key)) {
    if (isamStatus().code == kIsamNoKeyAtOrAbove && KeyNotLost(fb, keyNr, sought.view()) && sought.fits)
      (void)WalkPassedNothingLost(fb, keyNr, sought.view(), kBeforeEveryRef, nullptr, 0);  // the status tells
    return;
  }
  const std::string_view landed = key;
  if (key != sought.view() && sought.fits &&
      !WalkPassedNothingLost(fb, keyNr, sought.view(), kBeforeEveryRef, &landed, ref)) {
    ClearPosition(fb->parts[keyNr]);
    ref = 0;
    return;
  }
  LandedOn(fb, keyNr, ref, key, sought.view());
}

void FindKeyDirection(IsamFileBlock* fb, int keyNr, IsamRef& ref, ShortStr& key, int direction) {
  Guard g(fb, kKeyNumber | kReread, keyNr);
  if (!g) return;
  const Sought sought(key);
  if (!TreeFindDirection(fb, keyNr, ref, key, direction)) {
    const IsamErrorCode code = isamStatus().code;
    if (code == kIsamNoNextKey || code == kIsamNoPrevKey || code == kIsamDirectionZero)
      (void)KeyNotLost(fb, keyNr, sought.view());  // the status tells
    return;
  }
  LandedOn(fb, keyNr, ref, key, sought.view());
}

bool KeyExists(IsamFileBlock* fb, int keyNr, std::string_view key, IsamRef ref) {
  Guard g(fb, kKeyNumber | kReread, keyNr);
  bool exists = false;
  if (!g || !TreeExists(fb, keyNr, key, ref, exists)) return false;
  if (!exists) (void)KeyNotLost(fb, keyNr, key);  // the status tells
  return exists;
}

bool EntryNamesItsRecord(IsamFileBlock* fb, int keyNr, IsamRef ref, std::string_view key) {
  Guard g(fb, kKeyNumber | kReread, keyNr);
  if (!g || !NoteReached(fb, keyNr, ref, key)) return false;
  // An index set's entry was held against the other set's record just now.
  if (!fb->layoutKnown || !fb->knownLayout.recordsIn.empty()) return true;
  return ReachedSlotFits(fb, ref);
}

namespace {

// The entry a walk of the key returned last, before its next step; kept
// only where the layout lets the keys after it be judged.
struct WalkedFrom {
  explicit WalkedFrom(const IsamFileBlock* fb, int keyNr) {
    const Position& pos = fb->parts[keyNr].position;
    valid = fb->layoutKnown && pos.state != Position::State::Cleared && pos.haveLast;
    if (!valid) return;
    key = pos.lastKey;
    ref = pos.lastRef;
  }
  bool valid = false;
  ShortString<kIsamMaxKeyLength> key;
  IsamRef ref = 0;
};

// A step of a walk from `from` to (`key`, `ref`) that left a page: keys a
// damaged count hid between the two are told as the damage, never passed
// over without a word (a list would show the keys around them).
bool StepLostNothing(IsamFileBlock* fb, int keyNr, const WalkedFrom& from, IsamRef ref, const ShortStr& key,
                     bool forward) {
  Part& part = fb->parts[keyNr];
  if (!from.valid || !part.stepLeftPage) return true;
  const std::string_view reached = key;
  const std::string_view before = from.key.view();
  if (forward ? WalkPassedNothingLost(fb, keyNr, before, from.ref, &reached, ref)
              : WalkPassedNothingLost(fb, keyNr, reached, ref, &before, from.ref))
    return true;
  ClearPosition(part);
  return false;
}

}  // namespace

void NextKey(IsamFileBlock* fb, int keyNr, IsamRef& ref, ShortStr& key) {
  Guard g(fb, kKeyNumber | kReread, keyNr);
  if (!g) return;
  const WalkedFrom from(fb, keyNr);
  fb->parts[keyNr].stepLeftPage = false;
  if (TreeNext(fb, keyNr, ref, key)) {
    if (!StepLostNothing(fb, keyNr, from, ref, key, true) || !NoteReached(fb, keyNr, ref, key)) ref = 0;
  } else if (from.valid && isamStatus().code == kIsamNoNextKey) {
    // The keys after the last one counted.
    (void)WalkPassedNothingLost(fb, keyNr, from.key.view(), from.ref, nullptr, 0);  // the status tells
  }
}

void PrevKey(IsamFileBlock* fb, int keyNr, IsamRef& ref, ShortStr& key) {
  Guard g(fb, kKeyNumber | kReread, keyNr);
  if (!g) return;
  const WalkedFrom from(fb, keyNr);
  fb->parts[keyNr].stepLeftPage = false;
  if (!TreePrev(fb, keyNr, ref, key)) return;
  // A walk back from the end starts at the last key counted: the keys after
  // it are those a damaged count may hide.
  const bool fromEnd = !from.valid && WalkPassedNothingLost(fb, keyNr, key, ref, nullptr, 0);
  if ((!from.valid && !fromEnd) || !StepLostNothing(fb, keyNr, from, ref, key, false) ||
      !NoteReached(fb, keyNr, ref, key))
    ref = 0;
}

void ClearKey(IsamFileBlock* fb, int keyNr) {
  Guard g(fb, kKeyNumber | kReread, keyNr);
  if (g) ClearPosition(fb->parts[keyNr]);
}

int32_t UsedKeys(IsamFileBlock* fb, int keyNr) {
  Guard g(fb, kKeyNumber | kReread, keyNr);
  return g ? fb->parts[keyNr].keyCount : 0;
}

int32_t FileLength(IsamFileBlock* fb) {
  Guard g(fb, kReread);
  return g ? fb->dataPart().used + 1 : 0;
}

int32_t RecordLength(IsamFileBlock* fb) {
  Guard g(fb, 0);
  return g ? fb->recordLength() : 0;
}

int KeyCount(IsamFileBlock* fb) {
  Guard g(fb, 0);
  return g ? fb->keys : 0;
}

void Flush(IsamFileBlock* fb) {
  Guard g(fb, 0);
  if (!g || fb->readOnly || fb->save || (fb->net && !fb->net->writeLock)) return;
  if (!WriteBack(fb)) return;
  if (!fb->data.flush()) return FailOs(fb->data.error(), kOpFlush);
  if (fb->keys > 0 && !fb->index.flush()) FailOs(fb->index.error(), kOpFlush);
}

void SetRecordHook(IsamFileBlock* fb, IsamRecordHook hook, intptr_t value, bool suppressAfterWrite) {
  Guard g(fb, 0);
  if (!g) return;
  fb->hook = hook;
  fb->hookValue = value;
  fb->suppressHookAfterWrite = suppressAfterWrite;
}

void SetAutoReposition(IsamFileBlock* fb, int keyNr, bool on) {
  Guard g(fb, kKeyNumber, keyNr);
  if (g) fb->parts[keyNr].autoReposition = on;
}

void KeepUpdateMarker(IsamFileBlock* fb, uint8_t marker) {
  Guard g(fb, 0);
  if (!g) return;
  if (fb->readOnly) return Fail(kIsamReadOnly);
  // A journal left under way by the last whole change (kill-safe: its
  // data header told) is finished first: the marker must not bring it back.
  // Only the write lock's holder may write it.
  if (marker != kIsamMarkerClean && (!fb->net || fb->net->writeLock) && !SettleJournal(fb)) return;
  fb->keptMarker = marker;
  // The other stations learn of it first, as of every change's marker.
  if (marker != kIsamMarkerClean && fb->net) {
    fb->net->heldFileKnown = false;
    if (!MarkEveryRowChanged(fb->network)) return;
  }
  if (marker != kIsamMarkerClean && WriteExact(fb->data, offsetof(IsamDataHeader, updateMarker), &marker, 1))
    fb->markerWritten = true;
}

std::vector<IsamSetAsideJournal> TakeSetAsideJournals() {
  return std::exchange(engine().setAside, {});
}

void MarkDamaged(IsamFileBlock* fb) {
  KeepUpdateMarker(fb, kIsamMarkerChanging);
}

}  // namespace isam
}  // namespace foundation
