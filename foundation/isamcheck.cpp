// The check of a set after a station's unclean end while changes were only
// kill-safe: a power cut may have kept some of a change's writes and lost
// others, which no journal undoes then. Each set is checked once by the
// first open of it after such a start: its chain of deleted slots, and
// every key walked in order, each entry naming a slot handed out that is
// not on that chain, as many as its key header counts. A set found damaged
// is marked so on disk and its open refused with the damage (10010), which
// offers the repair.

#include <vector>

#include "foundation/isamdurable.h"
#include "foundation/isamintern.h"

namespace foundation::isam::detail {

namespace {

// The slots on the chain of deleted slots; false when the chain leaves the
// slots handed out, runs round or does not hold as many as its count says.
bool FreeSlots(IsamFileBlock* fb, std::vector<bool>& free) {
  const Part& data = fb->dataPart();
  free.assign(static_cast<std::size_t>(data.used) + 1, false);
  IsamRef slot = data.firstFree;
  for (int32_t n = 0; n < data.freeCount; ++n) {
    if (slot < 1 || slot > data.used || free[static_cast<std::size_t>(slot)]) return false;
    free[static_cast<std::size_t>(slot)] = true;
    int32_t next = 0;
    if (!ReadExact(fb, fb->data, int64_t{slot} * data.unitSize, &next, sizeof next)) return false;
    slot = next;
  }
  return slot == -1;
}

// Every entry of the key in order: each names a live slot not named before,
// and there are as many as the key header counts; the first key, which
// every record has, names every live slot. The walk itself finds pages out
// of order.
bool KeyWhole(IsamFileBlock* fb, int key, const std::vector<bool>& free) {
  Part& part = fb->parts[key];
  const Part& data = fb->dataPart();
  ClearPosition(part);
  std::vector<bool> named(free.size(), false);
  int32_t count = 0;
  IsamRef ref = 0;
  ShortStr k;
  while (TreeNext(fb, key, ref, k)) {
    if (ref < 1 || ref > data.used || free[static_cast<std::size_t>(ref)] ||
        named[static_cast<std::size_t>(ref)] || ++count > part.keyCount)
      return false;
    named[static_cast<std::size_t>(ref)] = true;
  }
  const bool walked = isamStatus().code == kIsamNoNextKey;
  ClearPosition(part);
  return walked && count == part.keyCount && (key != 1 || count == data.used - data.freeCount);
}

bool SetWhole(IsamFileBlock* fb) {
  std::vector<bool> free;
  if (!FreeSlots(fb, free)) return false;
  for (int key = 1; key <= fb->keys; ++key) {
    if (!KeyWhole(fb, key, free)) return false;
  }
  return true;
}

}  // namespace

bool CheckAfterUncleanEnd(IsamFileBlock* fb) {
  if (!isamSettings().checkAfterUncleanEnd || isamDurable() || fb->readOnly) return true;
  if (!engine().checkedSets.insert(fb->names.data).second) return true;
  // Under a read lock, so that no writer is at work meanwhile.
  const bool locked = !fb->net || NetReadLock(fb, false);
  if (!locked) {
    engine().checkedSets.erase(fb->names.data);  // checked at its next open
    return false;
  }
  const bool whole = SetWhole(fb);
  if (fb->net) NetUnlock(fb);
  isamStatus().reset();
  if (whole) return true;
  FlagDamaged(fb);
  return false;
}

}  // namespace foundation::isam::detail
