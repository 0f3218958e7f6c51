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
  const bool windowed = fb->net && fb->net->readLock && engine().lockType != kNoLockMethod &&
                        !isamSettings().wholeFileReadLock && !fb->data.readsMapped();
  const HeldRecords& held = fb->held;
  if (held.count > 0 && ref >= held.first && ref < held.first + held.count) {
    std::copy_n(held.bytes.data() + (ref - held.first) * length, length, static_cast<uint8_t*>(buffer));
    return true;
  }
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

uint8_t* HoldAppended(IsamFileBlock* fb, IsamRef ref) {
  // A change that adds many records writes them a stretch at a time.
  constexpr std::size_t kMaxHeldBytes = 256 * 1024;
  HeldRecords& held = fb->held;
  if (!fb->net || !fb->net->writeLock || !fb->journal.active) return nullptr;
  if (held.count > 0 && ref != held.first + held.count) return nullptr;
  if (held.bytes.size() + static_cast<std::size_t>(fb->recordLength()) > kMaxHeldBytes) return nullptr;
  if (held.count == 0) held.first = ref;
  held.count += 1;
  return held.bytes.grow(static_cast<std::size_t>(fb->recordLength()));
}

bool WriteHeldRecords(IsamFileBlock* fb) {
  HeldRecords& held = fb->held;
  if (held.count == 0) return true;
  const int64_t offset = int64_t{held.first} * fb->recordLength();
  const auto bytes = static_cast<int64_t>(held.bytes.size());
  const bool written = JournalBefore(fb, JournalTarget::Data, offset, bytes) &&
                       WriteExact(fb->data, offset, held.bytes.data(), static_cast<std::size_t>(bytes));
  DropHeldRecords(fb);
  // The records are gone: their change is rolled back whole at the unlock.
  if (!written && fb->journal.failed == kIsamOk) fb->journal.failed = isamStatus().code;
  return written;
}

}  // namespace foundation::isam::detail
