// Reading records: the region test of the record read lock, and the slots
// read around a record while the station holds its read lock.

#include <algorithm>
#include <cstdlib>
#include <new>

#include "foundation/isamintern.h"

namespace foundation::isam::detail {

namespace {

// About one page of the file: a read of it costs hardly more than a read
// of one record.
constexpr int64_t kWindowBytes = 2048;

// While this station holds its row (read lock) or every row (write lock)
// no other station can take the write lock, and no station of the program
// locks a record for itself: the record's region needs no test. Under the
// entry guard's temporary lock the test stays, as the lock protocol has it.
bool LockHeld(const IsamFileBlock* fb) {
  return fb->net && (fb->net->readLock || fb->net->writeLock);
}

bool RegionTestPasses(IsamFileBlock* fb, int64_t offset) {
  if (!fb->net || LockHeld(fb) || isamSettings().wholeFileReadLock || engine().lockType == kNoLockMethod)
    return true;
  int err = 0;
  if (plat::RegionFree(fb->data, offset, 4, plat::LockKind::Shared, &err)) return true;
  NoteOsError(err, kOpLock);
  Fail(kIsamOsFailure);
  return false;
}

// Whether the window read under the held read lock holds the record.
bool WindowHolds(const IsamFileBlock* fb, int64_t offset, int64_t length) {
  const RecordWindow& w = fb->window;
  return w.valid && offset >= w.offset && offset + length <= w.offset + static_cast<int64_t>(w.bytes.size());
}

// Reads the slots around `ref` (about kWindowBytes, as many before as after
// it, within the slots handed out) into the window; false when the window
// cannot be had, and the record is read alone.
bool FillWindow(IsamFileBlock* fb, IsamRef ref) {
  RecordWindow& w = fb->window;
  w.valid = false;
  const int64_t length = fb->recordLength();
  const int64_t slots = std::max<int64_t>(1, kWindowBytes / length);
  const int64_t used = fb->dataPart().used;
  if (ref > used) return false;
  const int64_t first = std::max<int64_t>(1, ref - (slots - 1) / 2);
  const int64_t last = std::min<int64_t>(used, first + slots - 1);
  const auto bytes = static_cast<std::size_t>((last - first + 1) * length);
  try {
    w.bytes.resize(bytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const int64_t got = fb->data.readUpTo(first * length, w.bytes.data(), bytes);
  if (got < 0) return false;  // read again alone, for the error of that read
  w.bytes.resize(static_cast<std::size_t>(got));
  w.offset = first * length;
  w.valid = true;
  return WindowHolds(fb, ref * length, length);
}

// Whether to read around the record at `offset` that the window does not
// hold, learning from the window before.
bool WindowPays(IsamFileBlock* fb, int64_t offset) {
  RecordWindow& w = fb->window;
  if (w.pays && !w.bytes.empty() && !w.served) {
    w.pays = false;
    w.bytes.clear();  // its lesson is learnt
  } else if (!w.pays && w.lastAlone >= 0 && std::abs(offset - w.lastAlone) < kWindowBytes / 2) {
    w.pays = true;
  }
  return w.pays;
}

}  // namespace

bool ReadRecord(IsamFileBlock* fb, IsamRef ref, void* buffer) {
  const int64_t length = fb->recordLength();
  const int64_t offset = int64_t{ref} * length;
  // Without a lock method the read lock keeps no writer out (another
  // fileblock of this process may write meanwhile): records are read alone.
  // So they are out of a map of the file, where reading costs no call.
  const bool windowed = !fb->data.readsMapped() && fb->net && fb->net->readLock &&
                        engine().lockType != kNoLockMethod && !isamSettings().wholeFileReadLock;
  // A record still gathered is read where it waits; the slots around a
  // record are read once those gathered are written.
  if (Pending(fb, ref)) {
    const PendingAppends& a = fb->appends;
    std::copy_n(a.bytes.data() + (offset - a.offset), length, static_cast<uint8_t*>(buffer));
    return true;
  }
  if (windowed && !WriteAppends(fb)) return false;
  RecordWindow& w = fb->window;
  if (windowed && WindowHolds(fb, offset, length)) {
    w.served = true;
  } else if (windowed && WindowPays(fb, offset) && FillWindow(fb, ref)) {
    w.served = false;
  } else {
    w.lastAlone = offset;
    return RegionTestPasses(fb, offset) &&
           ReadExact(fb, fb->data, offset, buffer, static_cast<std::size_t>(length));
  }
  std::copy_n(w.bytes.data() + (offset - w.offset), length, static_cast<uint8_t*>(buffer));
  return true;
}

namespace {

// A change that appends no more than a few writes them at once, saving the
// calls that take and give back the room.
constexpr int kDirectAppends = 16;

// Whether the disk has room for the slot appended at `offset`, taken ahead.
bool Reserved(IsamFileBlock* fb, int64_t offset, int length) {
  PendingAppends& a = fb->appends;
  if (offset + length <= a.reservedEnd) return true;
  if (a.refused || ++a.direct <= kDirectAppends) return false;
  if (!fb->data.reserve(offset, static_cast<int64_t>(kAppendsBytes))) {
    a.refused = true;  // this and the change's further appends are written at once
    return false;
  }
  a.reservedEnd = offset + static_cast<int64_t>(kAppendsBytes);
  return true;
}

// Whether the slot appended at `offset` may wait to be written with others:
// only in a change the journal undoes whole if the write fails, and with no
// other fileblock of this process on the set to read the file meanwhile.
bool AppendMayWait(IsamFileBlock* fb, int64_t offset) {
  const PendingAppends& a = fb->appends;
  if (!a.bytes.empty()) return a.offset + static_cast<int64_t>(a.bytes.size()) == offset;
  if (fb->save || !JournalUsed(fb)) return false;
  return std::none_of(engine().openList.begin(), engine().openList.end(), [fb](const auto& other) {
    return other.get() != fb && other->names.data == fb->names.data;
  });
}

}  // namespace

bool GatherAppended(IsamFileBlock* fb, int64_t offset, const uint8_t* record, bool& gathered) {
  const int length = fb->recordLength();
  gathered = AppendMayWait(fb, offset) && Reserved(fb, offset, length);
  if (!gathered) return WriteAppends(fb);
  PendingAppends& a = fb->appends;
  if (a.bytes.empty()) a.offset = offset;
  a.bytes.insert(a.bytes.end(), record, record + length);
  return a.bytes.size() < kAppendsBytes || WriteAppends(fb);
}

bool WriteAppends(IsamFileBlock* fb) {
  PendingAppends& a = fb->appends;
  if (a.bytes.empty()) return true;
  const bool written = WriteExact(fb->data, a.offset, a.bytes.data(), a.bytes.size());
  a.bytes.clear();
  // Whichever operation wrote them, the change lacks its records now.
  if (!written && fb->journal.active && fb->journal.failed == kIsamOk) fb->journal.failed = isamStatus().code;
  return written;
}

bool EndAppends(IsamFileBlock* fb) {
  if (!WriteAppends(fb)) return false;
  PendingAppends& a = fb->appends;
  const int64_t end = (int64_t{fb->dataPart().used} + 1) * fb->recordLength();
  const bool cut = a.reservedEnd <= end || fb->data.truncate(end);
  a = {};
  if (!cut) FailOs(fb->data.error(), kOpWrite);
  return cut;
}

}  // namespace foundation::isam::detail
