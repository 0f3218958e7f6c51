// Network locking of a set: region locks on its network file admit many
// readers or one writer, and each station's row in that file lists the parts
// of the set (data header, key k) that other stations changed since it last
// looked, so it re-reads only those headers and drops only those pages.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

#include "foundation/isamintern.h"

namespace foundation::isam::detail {

namespace {

constexpr int kChunkBytes = 513;

NetBlock& Net(IsamFileBlock* fb) {
  return *fb->net;
}

int64_t RowOffset(const IsamFileBlock* fb) {
  return kRowsOffset + int64_t{fb->net->station} * fb->net->rowBytes;
}

uint32_t SummaryBit(const IsamFileBlock* fb) {
  return 1u << (fb->keys + 1);
}
uint32_t AllParts(const IsamFileBlock* fb) {
  return (SummaryBit(fb) << 1) - 1;
}

uint32_t BitsOf(const uint8_t* row, int rowBytes) {
  uint32_t bits = 0;
  for (int i = 0; i < rowBytes; ++i) bits |= uint32_t{row[i]} << (8 * i);
  return bits;
}

// Station rows the lock method asks for: the station count, or one row
// (station 0) without a lock method; never fewer than the own station needs.
int WantedRowsLess1(const IsamFileBlock* fb) {
  const int count = engine().lockType == kNoLockMethod ? 0 : isamSettings().stationCount;
  return std::max<int>(count, fb->net->station);
}

// Writes the header and rows 0..rowsLess1 afresh, every bit set; `keep`
// bytes of old rows stay as they are and `zeroOwn` clears the own row. A
// longer file keeps its length in whole rows, every bit set too: a station
// whose row lies past the rows wanted here may hold the set open, and it
// reads its row out of a map of the file, where a row cut away would read
// as a row with nothing changed. Only without a lock method the file holds
// exactly one row, and no file keeps more rows than there are stations.
bool WriteRows(IsamFileBlock* fb, int rowsLess1, const std::vector<uint8_t>& keep, bool zeroOwn) {
  const int64_t old = fb->network.size();
  if (old < 0) {
    FailOs(fb->network.error(), kOpFileSize);
    return false;
  }
  const int rowBytes = Net(fb).rowBytes;
  int64_t rows = int64_t{rowsLess1} + 1;
  if (engine().lockType != kNoLockMethod) {
    const int64_t oldRows = (old - kRowsOffset + rowBytes - 1) / rowBytes;
    rows = std::max(rows, std::min<int64_t>(oldRows, kIsamStationRows + 1));
  }
  const int64_t size = kRowsOffset + rows * rowBytes;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(size), 0xFF);
  std::copy(keep.begin(), keep.begin() + std::min<std::ptrdiff_t>(keep.size(), size), bytes.begin());
  bytes[0] = 0;
  Store16(bytes.data() + 1, kNetMarker);
  if (zeroOwn) std::fill_n(bytes.begin() + RowOffset(fb), rowBytes, uint8_t{0});
  if (!WriteExact(fb->network, 0, bytes.data(), bytes.size())) return false;
  if (old > size && !fb->network.truncate(size)) {
    FailOs(fb->network.error(), kOpWrite);
    return false;
  }
  return true;
}

// The data header again; a different record length or key count is damage.
bool RereadDataHeader(IsamFileBlock* fb, uint8_t& marker) {
  const int32_t length = fb->recordLength();
  fb->journal.othersChanged = true;
  if (!ReadDataHeader(fb, marker)) return false;
  if (fb->recordLength() != length || fb->dataPart().keyCount != fb->keys) {
    FlagDamaged(fb);
    return false;
  }
  return true;
}

// Whether an update marker on disk may be that of a change whose station
// died: with a lock method, and with no change of this fileblock under way.
bool MayUndo(const IsamFileBlock* fb) {
  return engine().lockType != kNoLockMethod && !fb->readOnly && !fb->journal.active;
}

// Re-reads the headers of the changed parts; `dataMarker` gets the data
// header's update marker when that header was read.
bool Reread(IsamFileBlock* fb, uint32_t changed, int* dataMarker) {
  uint8_t marker = 0;
  if ((changed & 1u) && !RereadDataHeader(fb, marker)) return false;
  if ((changed & 1u) && dataMarker) *dataMarker = marker;
  // Every change tells the other stations of its data header before its
  // first overwrite: the marker of one whose station died is seen here.
  if (marker != 0 && MayUndo(fb) && !JournalPending(fb, true, Net(fb).deadChange)) return false;
  // Nor is one a station left for the repair (it found the set damaged):
  // this fileblock writes no more, so that no change of its clears the mark
  // before the repair.
  if (marker != 0 && MayUndo(fb) && !Net(fb).deadChange && !fb->markerWritten) fb->damaged = true;
  // A read-only station meeting a dead writer's change waits for a station
  // that can undo it (while its row is held no writer is at work).
  if (marker != 0 && fb->readOnly && engine().lockType != kNoLockMethod) {
    bool pending = false;
    if (!JournalPending(fb, true, pending)) return false;
    if (pending) {
      Fail(kIsamReadLockNotObtained);
      return false;
    }
  }
  const uint32_t keyMask = changed & ~1u & ~SummaryBit(fb) & (AllParts(fb));
  for (int k = 1; k <= fb->keys; ++k) {
    if (keyMask & (1u << k)) {
      engine().cache.drop(fb, k);
      InvalidatePosition(fb->parts[k]);
    }
  }
  return ReadKeyHeaders(fb, keyMask);
}

// Every header again, every page and position dropped.
bool RereadAll(IsamFileBlock* fb, uint8_t& marker) {
  if (!RereadDataHeader(fb, marker)) return false;
  engine().cache.drop(fb, 0);
  for (int k = 1; k <= fb->keys; ++k) InvalidatePosition(fb->parts[k]);
  return ReadKeyHeaders(fb, AllParts(fb) & ~1u & ~SummaryBit(fb));
}

// Gives up a lock region but keeps the open gate, byte 3, when it is held.
bool UnlockRows(IsamFileBlock* fb, bool keepGate) {
  const int64_t from = keepGate ? kGateOffset + 1 : kRowsOffset;
  return ReleaseRegion(fb->network, from, kRowsOffset + kAllRowsLength - from);
}

// The network file is not as it should be: renewed under a lock on every
// row, with every other station's row all ones and the own row zero.
bool Renew(IsamFileBlock* fb, bool allRowsHeld, int* dataMarker) {
  NetBlock& net = Net(fb);
  net.heldFileKnown = false;
  if (!allRowsHeld) {
    // The own row is held shared; the rest must be had at once.
    if (!LockRegion(fb->network, kRowsOffset, kAllRowsLength, WriterKind(fb), 0)) {
      Fail(kIsamReadLockNotObtained);  // the read-lock retry covers a passing conflict
      return false;
    }
  }
  // A read-only fileblock cannot write the file; the next writer renews it.
  uint8_t marker = 0;
  bool ok = RereadAll(fb, marker) && (fb->readOnly || WriteRows(fb, WantedRowsLess1(fb), {}, true));
  if (ok && dataMarker) *dataMarker = marker;
  if (!ok) net.allChanged = true;
  if (!allRowsHeld) {
    // Back to the own row alone, shared.
    const int64_t row = RowOffset(fb);
    if (!LockRegion(fb->network, row, net.rowBytes, plat::LockKind::Shared, 0) ||
        !ReleaseRegion(fb->network, kRowsOffset, row - kRowsOffset) ||
        !ReleaseRegion(fb->network, row + net.rowBytes, kRowsOffset + kAllRowsLength - row - net.rowBytes)) {
      if (ok) Fail(kIsamReadLockNotObtained);
      ok = false;
    }
  }
  return ok;
}

// Under the write lock: the whole network file in one read (one that comes
// back short has met the file's end), kept for telling the other stations
// of the change. The bytes read, or -1.
int64_t ReadHeldFile(IsamFileBlock* fb) {
  NetBlock& net = Net(fb);
  net.heldFileKnown = false;
  // Room for the rows of every station count, so one read finds the end.
  constexpr std::size_t kRoom = 1024;
  if (net.heldFile.size() < kRoom) net.heldFile.resize(kRoom);
  int64_t got = fb->network.readOnce(0, net.heldFile.data(), net.heldFile.size());
  while (got == static_cast<int64_t>(net.heldFile.size())) {
    net.heldFile.resize(net.heldFile.size() * 2);
    const int64_t more = fb->network.readUpTo(got, net.heldFile.data() + got, net.heldFile.size() - got);
    if (more <= 0) {
      if (more < 0) return -1;
      break;
    }
    got += more;
  }
  if (got < 0) return -1;
  net.heldFileSize = static_cast<std::size_t>(got);
  net.heldFileKnown = true;
  return got;
}

// Steps 2 and 3 of the lock procedures: the own row tells what is stale.
// `dataMarker` gets the data header's update marker when the header was read.
bool Refresh(IsamFileBlock* fb, bool allRowsHeld, int* dataMarker = nullptr) {
  NetBlock& net = Net(fb);
  const std::size_t needed = static_cast<std::size_t>(RowOffset(fb) + net.rowBytes - 1);
  uint8_t buf[2 + 2 * 256 + 8];
  std::vector<uint8_t> large;
  uint8_t* bytes = buf;
  int64_t got = 0;
  if (allRowsHeld) {
    // The bytes from offset 1 on, as the reader below reads them.
    got = ReadHeldFile(fb);
    bytes = net.heldFile.data() + 1;
    if (got > 0) --got;
  } else {
    if (needed > sizeof buf) {
      large.resize(needed);
      bytes = large.data();
    }
    got = fb->network.readUpTo(1, bytes, needed);
  }
  if (got < 0) {
    FailOs(fb->network.error(), kOpRead);
    net.allChanged = true;
    return false;
  }
  if (static_cast<std::size_t>(got) < needed || Load16(bytes) != kNetMarker)
    return Renew(fb, allRowsHeld, dataMarker);

  const uint8_t* row = bytes + needed - net.rowBytes;
  const uint32_t rowBits = BitsOf(row, net.rowBytes);
  uint32_t changed = rowBits | net.pendingChanged;
  if (net.allChanged || isamSettings().wholeFileReadLock) changed |= AllParts(fb);
  net.allChanged = false;
  net.pendingChanged = 0;
  if (!(changed & SummaryBit(fb))) return true;

  bool ok = true;
  if (rowBits != 0 && !fb->readOnly && allRowsHeld && net.heldFileKnown) {
    // Under the write lock the own row is cleared by the change's own write
    // of the network file, or at the unlock: one write fewer while the other
    // stations wait. A station that dies first leaves the row set, and its
    // next lock reads the headers again, no more.
    std::fill_n(net.heldFile.begin() + RowOffset(fb), net.rowBytes, uint8_t{0});
    net.ownRowDue = true;
  } else if (rowBits != 0 && !fb->readOnly) {
    const uint8_t zeros[4] = {};
    ok = WriteExact(fb->network, RowOffset(fb), zeros, static_cast<std::size_t>(net.rowBytes));
    if (ok && net.heldFileKnown) std::fill_n(net.heldFile.begin() + RowOffset(fb), net.rowBytes, uint8_t{0});
  }
  if (rowBits != 0) NotifySiblings(fb, rowBits);
  ok = ok && Reread(fb, changed, dataMarker);
  if (!ok) net.allChanged = true;
  return ok;
}

// The same from the network file as held under the write lock: one write
// of the whole file, no read.
bool PropagateHeld(IsamFileBlock* fb, uint32_t changed) {
  NetBlock& net = Net(fb);
  uint8_t* bytes = net.heldFile.data();
  const std::size_t size = net.heldFileSize;
  bytes[0] = 0;
  Store16(bytes + 1, kNetMarker);
  for (std::size_t i = kRowsOffset, column = 0; i < size; ++i) {
    bytes[i] |= static_cast<uint8_t>(changed >> (8 * column));
    if (++column == static_cast<std::size_t>(net.rowBytes)) column = 0;
  }
  std::fill_n(bytes + RowOffset(fb), net.rowBytes, uint8_t{0});
  if (WriteExact(fb->network, 0, bytes, size)) {
    net.ownRowDue = false;
    return true;
  }
  net.heldFileKnown = false;
  return false;
}

// Writes the changed-part set into every other station's row and clears the
// own row, a chunk at a time from the file's start, marker included.
bool Propagate(IsamFileBlock* fb, uint32_t changed) {
  NetBlock& net = Net(fb);
  if (net.heldFileKnown) return PropagateHeld(fb, changed);
  const int64_t own = RowOffset(fb);
  // The changed-part bytes laid out as the rows lie, from a row's start:
  // a chunk ORs a stretch of them, starting at its first row byte's column.
  uint8_t pattern[kChunkBytes + 4];
  for (int i = 0; i < kChunkBytes + net.rowBytes; ++i)
    pattern[i] = static_cast<uint8_t>(changed >> (8 * (i % net.rowBytes)));
  uint8_t chunk[kChunkBytes];
  if (!SendGathered()) return false;
  for (int64_t offset = 0;; offset += kChunkBytes) {
    const int64_t got = fb->network.readUpTo(offset, chunk, kChunkBytes);
    if (got < 0) {
      FailOs(fb->network.error(), kOpRead);
      return false;
    }
    if (got == 0) break;
    int64_t i = 0;
    for (; i < got && offset + i < kRowsOffset; ++i) {
      const int64_t at = offset + i;
      chunk[i] = at == 0 ? 0 : static_cast<uint8_t>(kNetMarker >> (8 * (at - 1)));
    }
    if (i < got) {
      const uint8_t* rows = pattern + (offset + i - kRowsOffset) % net.rowBytes;
      for (int64_t j = 0; i < got; ++i, ++j) chunk[i] |= rows[j];
    }
    const int64_t ownFrom = std::max(own, offset), ownTo = std::min(own + net.rowBytes, offset + got);
    if (ownFrom < ownTo) std::fill(chunk + (ownFrom - offset), chunk + (ownTo - offset), uint8_t{0});
    if (!WriteExact(fb->network, offset, chunk, static_cast<std::size_t>(got))) return false;
    if (got < kChunkBytes) break;
  }
  net.ownRowDue = false;
  return true;
}

bool WriteBackIndex(IsamFileBlock* fb) {
  return engine().cache.writeBack(fb) && WriteKeyHeaders(fb);
}

// Under the write-lock region, with the data header's `marker` just read:
// a change whose station died (its marker set, its journal under way) is
// undone, every station re-reads every part of the set, and `marker` is the
// restored one.
bool UndoDeadChange(IsamFileBlock* fb, uint8_t& marker) {
  bool pending = false;
  if (marker == 0 || !MayUndo(fb)) return true;
  if (!JournalPending(fb, true, pending)) return false;
  if (!pending) return true;
  if (!RestoreJournal(fb, true)) {
    if (isamStatus().code == kIsamDamaged) FlagDamaged(fb);
    return false;
  }
  fb->markerWritten = false;
  Net(fb).allChanged = true;
  Net(fb).heldFileKnown = false;
  NotifySiblings(fb, ~0u);
  return MarkEveryRowChanged(fb->network) && RereadAll(fb, marker);
}

// The change met an error: what of it reached the files is undone from its
// journal, and the fileblock reads the set afresh. False when that fails
// too: the update marker stays set for the next station to undo the change.
bool RollBackChange(IsamFileBlock* fb) {
  Journal& j = fb->journal;
  engine().cache.drop(fb, 0);
  DropAppends(fb);
  fb->markerDue = false;
  // Nothing reached the files before the journal's first write.
  const bool restored = j.end == 0 || RestoreJournal(fb, true, true);
  DropJournalChange(fb);
  if (!restored) return false;
  fb->markerWritten = false;
  uint8_t marker = 0;
  if (fb->net) Net(fb).allChanged = true;
  if (fb->net) Net(fb).heldFileKnown = false;
  NotifySiblings(fb, ~0u);
  return MarkEveryRowChanged(fb->network) && RereadAll(fb, marker);
}

// Two bytes beyond every region of the set, which no station writes, make the
// write lock fair. A station that writes now and then (or a read-only
// handle) holds the due byte (shared, so several can) while it waits blocked
// for the rows, and while another holds it no station takes the rows at
// once: the kernel hands them on to the claims. The line byte orders the
// stations that are busy with a run of changes: the one holding it is next
// and waits blocked for the rows, the others wait for it. Every wait is a
// lock call blocked until the holder lets go or the limit is reached, so the
// next station has the lock the moment it is free: no turn waits on a sleep.
constexpr int64_t kDueOffset = kWriteQueueOffset;
constexpr int64_t kLineOffset = kWriteQueueOffset + 1;

// A station back for the rows this soon after it let them go is busy with a
// run of changes. Handing the rows on costs more than many changes (the
// changed headers and dropped pages read again, caches filled afresh), so
// such a station keeps them for a run while only other busy stations wait in
// line; they wait blocked in their lock calls and have the rows the moment
// the run ends. A station that writes now and then waits only for the change
// under way. After its run a busy station queues in line.
constexpr auto kStraightBack = std::chrono::microseconds(500);
constexpr auto kHoldersRun = std::chrono::milliseconds(3);

using LockClock = std::chrono::steady_clock;

int MsLeft(LockClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - LockClock::now());
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

// Whether another station waits for the rows: one that writes now and then
// (the due byte), or with `inLine` also a busy one (the line byte).
bool ClaimedElsewhere(IsamFileBlock* fb, bool inLine) {
  return plat::RegionLockedByOther(fb->network, kDueOffset, inLine ? 2 : 1, plat::LockKind::Exclusive);
}

// The rows, blocked in the lock call until their holder lets go, under the
// due byte.
bool ClaimRows(IsamFileBlock* fb, LockClock::time_point deadline) {
  if (!LockRegion(fb->network, kDueOffset, 1, plat::LockKind::Shared, MsLeft(deadline))) return false;
  const bool locked = LockRegion(fb->network, kRowsOffset, kAllRowsLength, WriterKind(fb), MsLeft(deadline));
  (void)ReleaseRegion(fb->network, kDueOffset, 1);  // fails only on a file not open
  return locked;
}

// The write lock, fair between stations: free rows are taken at once unless
// another station has claimed them (in its run, a busy station lets only one
// that writes now and then go first); otherwise the station claims them, a
// busy one at the head of the line. No wait goes beyond the limit for all
// rows.
bool LockAllRowsInTurn(IsamFileBlock* fb) {
  if (engine().lockType == kNoLockMethod) return true;
  NetBlock& net = Net(fb);
  const LockClock::time_point asked = LockClock::now();
  const LockClock::time_point deadline = asked + std::chrono::milliseconds(isamSettings().timing.fileLimitMs);
  const bool straightBack = asked - net.lastWriteTurn < kStraightBack;
  const bool inRun = straightBack && asked - net.runStart < kHoldersRun;
  if (!ClaimedElsewhere(fb, !inRun) &&
      LockRegion(fb->network, kRowsOffset, kAllRowsLength, WriterKind(fb), 0)) {
    if (!straightBack) net.runStart = asked;
    return true;
  }
  bool locked = false;
  // A read-only handle cannot hold the line byte; it claims the rows at once.
  if (straightBack && !fb->readOnly) {
    if (!LockRegion(fb->network, kLineOffset, 1, plat::LockKind::Exclusive, MsLeft(deadline))) return false;
    locked = LockRegion(fb->network, kRowsOffset, kAllRowsLength, WriterKind(fb), MsLeft(deadline));
    (void)ReleaseRegion(fb->network, kLineOffset, 1);  // as above
  } else {
    locked = ClaimRows(fb, deadline);
  }
  if (locked) net.runStart = LockClock::now();
  return locked;
}

// The parts the change under the write lock has touched.
uint32_t ChangedParts(const IsamFileBlock* fb) {
  uint32_t changed = 0;
  for (int p = 0; p <= fb->keys; ++p) {
    if (fb->parts[p].touched || fb->parts[p].headerModified) changed |= 1u << p;
  }
  return changed;
}

// Tells the other stations (and this process's other fileblocks) of the
// changed parts that the change's announcement did not name yet (all of
// them without the journal).
bool TellChangedParts(IsamFileBlock* fb, uint32_t changed) {
  if (changed == 0) return true;
  NetBlock& net = Net(fb);
  changed |= SummaryBit(fb);
  const bool told = (changed & ~net.announced) == 0 || Propagate(fb, changed);
  if (told) net.announced |= changed;
  NotifySiblings(fb, changed);
  return told;
}

}  // namespace

bool WriteBack(IsamFileBlock* fb) {
  if (fb->readOnly || fb->damaged) return true;
  if (const IsamErrorCode failed = fb->journal.failed; failed != kIsamOk) {
    if (!RollBackChange(fb)) fb->damaged = true;
    Fail(failed);
    return false;
  }
  {
    // The writes into the set go out together, after the journal's.
    GatherScope gather(fb);
    if (!JournalBeforeWriteBack(fb) || !WriteAppends(fb) || !WriteBackIndex(fb)) return false;
    // Under the write lock the other stations learn of every part changed
    // before the data header ends the change, as at the unlock: a station
    // that dies between this write-back and its unlock leaves none of them
    // with pages of the keys as they were.
    if (fb->net && fb->net->writeLock && !TellChangedParts(fb, ChangedParts(fb))) return false;
    if (fb->dataPart().headerModified || fb->markerWritten || fb->keptMarker != kIsamMarkerClean) {
      if (!WriteDataHeader(fb, fb->keptMarker)) return false;
    }
    if (!WriteJournalFinish(fb) || !SendGathered()) return false;
  }
  return FinishJournal(fb);
}

bool EnsureUpdateMarker(IsamFileBlock* fb) {
  if (fb->markerWritten || fb->save) return true;
  if (JournalUsed(fb)) {
    // With the journal the marker follows just before the first overwrite.
    return BeginJournal(fb);
  }
  // Without the journal the marker follows just before the change's first
  // write, when the parts it changes are mostly known (WriteDueMarker).
  if (!SettleJournal(fb)) return false;
  fb->markerDue = true;
  return true;
}

bool WriteDueMarker(IsamFileBlock* fb) {
  if (!fb->markerDue || fb->markerWritten) return true;
  // The other stations learn of the data header before its marker is set,
  // as with the journal: they read it again at their next lock.
  if (!AnnounceChange(fb)) return false;
  const uint8_t marker = fb->keptMarker != kIsamMarkerClean ? fb->keptMarker : kIsamMarkerChanging;
  if (!WriteExact(fb->data, offsetof(IsamDataHeader, updateMarker), &marker, 1)) return false;
  fb->markerWritten = true;
  fb->markerDue = false;
  return true;
}

bool NetOpenCheck(IsamFileBlock* fb, bool networkMode, bool created) {
  NetBlock& net = Net(fb);
  net.rowBytes = (fb->keys + 1) / 8 + 1;
  const int64_t size = fb->network.size();
  if (size < 0) {
    FailOs(fb->network.error(), kOpFileSize);
    return false;
  }
  uint8_t head[3] = {};
  bool valid = !created && size >= 3 && (size - 3) % net.rowBytes == 0;
  if (valid && !ReadExact(nullptr, fb->network, 0, head, 3)) return false;
  const int64_t rows = valid ? (size - 3) / net.rowBytes : 0;
  valid =
      valid && Load16(head + 1) == kNetMarker && (engine().lockType == kNoLockMethod ? rows == 1 : rows > 1);
  if (valid && (!networkMode || net.station < rows)) return true;
  if (fb->readOnly) {
    Fail(kIsamNetFileMissingReadOnly);
    return false;
  }
  if (networkMode) {
    if (!LockRegion(fb->network, kTestLockOffset, kTestLockLength, plat::LockKind::Exclusive, 0) ||
        !ReleaseRegion(fb->network, kTestLockOffset, kTestLockLength)) {
      Fail(kIsamRegionLocksUnsupported);
      return false;
    }
    // Other stations may hold the set open: rewrite only while none holds a row.
    const LockResult lock = AcquireRegion(fb->network, kRowsOffset, kAllRowsLength, plat::LockKind::Exclusive,
                                          isamSettings().timing.fileLimitMs);
    if (lock != LockResult::Locked) {
      Fail(lock == LockResult::Conflict ? kIsamLockedByOther : kIsamNetFileRepair);
      return false;
    }
  }
  // A valid file too short for the own station grows and keeps its rows.
  std::vector<uint8_t> keep;
  if (valid) {
    keep.resize(static_cast<std::size_t>(size));
    if (!ReadExact(nullptr, fb->network, 0, keep.data(), keep.size())) keep.clear();
  }
  const bool ok = WriteRows(fb, WantedRowsLess1(fb), keep, false);
  if (!ok && valid) Fail(kIsamNetFileRepair);
  if (networkMode && !UnlockRows(fb, true) && ok) {
    Fail(kIsamNetFileRepair);
    return false;
  }
  return ok;
}

bool NetReadLock(IsamFileBlock* fb, bool temporary) {
  NetBlock& net = Net(fb);
  for (int attempt = 0;; ++attempt) {
    const LockResult lock = AcquireRegion(fb->network, RowOffset(fb), net.rowBytes, plat::LockKind::Shared,
                                          isamSettings().timing.rowLimitMs);
    if (lock != LockResult::Locked) {
      Fail(temporary && lock == LockResult::Failed ? kIsamHeaderReread : kIsamReadLockNotObtained);
      return false;
    }
    net.deadChange = false;
    if (!Refresh(fb, false)) {
      if (temporary && isamStatus().code == kIsamOsFailure) Fail(kIsamHeaderReread);
      (void)ReleaseRegion(fb->network, RowOffset(fb), net.rowBytes);  // the refresh failure is told
      return false;
    }
    if (!net.deadChange) break;
    // While this station holds its row no writer is at work: a change under
    // way is one whose station died. It is undone under the write-lock
    // region, and the row read again.
    net.deadChange = false;
    (void)ReleaseRegion(fb->network, RowOffset(fb), net.rowBytes);  // fails only on a file not open
    if (attempt > 1) return Fail(kIsamReadLockNotObtained), false;
    if (!LockRegion(fb->network, kRowsOffset, kAllRowsLength, WriterKind(fb),
                    isamSettings().timing.fileLimitMs)) {
      Fail(kIsamReadLockNotObtained);
      return false;
    }
    uint8_t marker = 0;
    const bool undone = RereadDataHeader(fb, marker) && UndoDeadChange(fb, marker);
    if (!UnlockRows(fb, false) && undone) return Fail(kIsamReadLockNotObtained), false;
    if (!undone) return false;
  }
  (temporary ? net.tempLock : net.readLock) = true;
  ForgetRecordWindow(fb);
  return true;
}

bool NetReleaseTemp(IsamFileBlock* fb) {
  NetBlock& net = Net(fb);
  net.tempLock = false;
  return ReleaseRegion(fb->network, RowOffset(fb), net.rowBytes);
}

bool NetYieldReadLock(IsamFileBlock* fb) {
  NetBlock& net = Net(fb);
  if (!net.readLock || engine().lockType == kNoLockMethod || !ClaimedElsewhere(fb, true)) return false;
  if (!ReleaseRegion(fb->network, RowOffset(fb), net.rowBytes)) {
    Fail(kIsamUnlockFailed);
    return false;
  }
  net.readLock = false;
  // A waiting station lets go of its claim the moment it holds the rows;
  // until then this station's row, taken straight back, would keep them from
  // it. Then the row waits for the change to end.
  if (LockRegion(fb->network, kDueOffset, 2, plat::LockKind::Exclusive, isamSettings().timing.fileLimitMs))
    (void)ReleaseRegion(fb->network, kDueOffset, 2);  // fails only on a file not open
  (void)NetReadLock(fb, false);                       // the engine status tells whether the row came back
  return true;
}

bool NetWriteLock(IsamFileBlock* fb) {
  NetBlock& net = Net(fb);
  if (net.readLock) {
    if (!ReleaseRegion(fb->network, RowOffset(fb), net.rowBytes)) {
      Fail(kIsamUnlockFailed);
      return false;
    }
    net.readLock = false;
  }
  if (!LockAllRowsInTurn(fb)) {
    Fail(kIsamWriteLockNotObtained);
    return false;
  }
  // The data header is read again when another station changed it: every
  // change tells the other stations of its data header before it sets the
  // update marker, so one that no station touched carries no marker of a
  // station that died.
  int dataMarker = -1;
  net.ownRowDue = false;
  bool ok = Refresh(fb, true, &dataMarker);
  net.deadChange = false;
  if (ok && dataMarker >= 0) {
    // A marker left set by a station that died inside its write lock is
    // undone from the journal; without one it means the set is damaged.
    uint8_t marker = static_cast<uint8_t>(dataMarker);
    ok = UndoDeadChange(fb, marker);
    if (ok && marker != 0 && !fb->markerWritten) {
      FlagDamaged(fb);
      ok = false;
    }
  }
  if (!ok) {
    net.heldFileKnown = false;
    net.ownRowDue = false;
    UnlockRows(fb, false);
    return false;
  }
  for (int p = 0; p <= fb->keys; ++p) fb->parts[p].touched = false;
  net.announced = 0;
  net.writeLock = true;
  return true;
}

namespace {

// Ends the change of a write lock, in this order: the journal's remaining
// entries, the index pages and key headers, the other stations told of the
// parts changed, the data header with the update marker cleared, the
// journal finished (durable: the files synced first). A change that met an
// error on the way, or earlier, is rolled back instead. The error of the
// change, or kIsamOk.
IsamErrorCode EndChange(IsamFileBlock* fb) {
  if (fb->readOnly || fb->damaged) return kIsamOk;
  IsamErrorCode error = fb->journal.failed;
  const uint32_t changed = ChangedParts(fb);
  if (error == kIsamOk && (changed != 0 || fb->markerWritten || engine().cache.hasModified(fb))) {
    // The writes into the set go out together, in this order, after the
    // journal's (and its sync).
    GatherScope gather(fb);
    if (!JournalBeforeWriteBack(fb) || !WriteAppends(fb) || !WriteBackIndex(fb)) error = isamStatus().code;
    // Parts the change's announcement did not name yet are told now.
    if (!TellChangedParts(fb, changed) && error == kIsamOk) error = isamStatus().code;
    // The data header with the marker cleared is written last: until then a
    // station that dies leaves the change to be undone from the journal
    // (without one, the set flagged for rebuild).
    if (error == kIsamOk && !WriteDataHeader(fb, fb->keptMarker)) error = isamStatus().code;
    // The journal's finished mark goes out with them (durable: after the
    // syncs of the set's files, and synced itself).
    if (error == kIsamOk && !WriteJournalFinish(fb)) error = isamStatus().code;
    if (!SendGathered() && error == kIsamOk) error = isamStatus().code;
  }
  // The change is whole on disk. (One that wrote nothing leaves nothing to
  // finish.)
  if (error == kIsamOk && !FinishJournal(fb)) error = isamStatus().code;
  if (error == kIsamOk) return kIsamOk;
  // Half a change is never published: without the journal (or when its
  // restore fails) the marker stays set and the set is written no more.
  if (!JournalUsed(fb) || !RollBackChange(fb)) fb->damaged = true;
  return error;
}

}  // namespace

bool NetUnlock(IsamFileBlock* fb) {
  NetBlock& net = Net(fb);
  if (net.writeLock) {
    const IsamErrorCode writeError = EndChange(fb);
    // A lock that wrote nothing to the network file clears the own row now;
    // should that write fail, the row left set costs the next lock a read of
    // the headers, no more.
    if (net.ownRowDue && net.heldFileKnown) {
      const uint8_t zeros[4] = {};
      (void)fb->network.writeAt(RowOffset(fb), zeros, static_cast<std::size_t>(net.rowBytes));
    }
    net.ownRowDue = false;
    DropAppends(fb);
    fb->markerDue = false;
    // A change not written back stays under way in the journal, for the
    // next lock of any station to undo; the next change begins afresh.
    DropJournalChange(fb);
    net.announced = 0;
    net.heldFileKnown = false;
    net.lastWriteTurn = std::chrono::steady_clock::now();
    if (!UnlockRows(fb, false)) {
      Fail(kIsamUnlockFailed);
      return false;
    }
    net.writeLock = false;
    for (int p = 0; p <= fb->keys; ++p) fb->parts[p].touched = false;
    if (writeError != kIsamOk) {
      Fail(writeError == kIsamShortWrite ? kIsamShortWrite : kIsamOsFailure);
      return false;
    }
    return true;
  }
  if (net.readLock) {
    if (!ReleaseRegion(fb->network, RowOffset(fb), net.rowBytes)) {
      Fail(kIsamUnlockFailed);
      return false;
    }
    net.readLock = false;
  }
  return true;
}

bool AnnounceChange(IsamFileBlock* fb) {
  if (!fb->net || !fb->net->writeLock) return true;
  uint32_t changed = 1u | SummaryBit(fb);
  for (int p = 0; p <= fb->keys; ++p) {
    if (fb->parts[p].touched || fb->parts[p].headerModified) changed |= 1u << p;
  }
  if (!Propagate(fb, changed)) return false;
  NotifySiblings(fb, changed);
  Net(fb).announced = changed;
  return true;
}

void NotifySiblings(IsamFileBlock* fb, uint32_t changed) {
  for (const auto& other : engine().openList) {
    if (other.get() != fb && other->net && other->networkIdentity == fb->networkIdentity) {
      other->net->pendingChanged |= changed | SummaryBit(other.get());
      ForgetRecordWindow(other.get());
    }
  }
}

}  // namespace foundation::isam::detail
