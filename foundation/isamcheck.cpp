// The check of a set after a station's unclean end while changes were only
// kill-safe: a power cut may have kept some of a change's writes and lost
// others, which no journal undoes then. A set is checked when the sets file
// beside the station log names it as open by a station that ended so (by
// any station that opens it, whatever its own durability, until a check
// found it whole), and by a kill-safe station that found such an end in the
// station log at its first open of each set. The check: the chain of
// deleted slots; the live word of every other slot handed out; every key
// walked in order, each entry naming a slot handed out that is not on that
// chain, as many as its key header counts, and where the program knows the
// set's layout naming a record whose bytes give that key. A set that holds
// no records of its own (an index over another set's) is held against the
// records of that set. A set found damaged is marked so on disk and its
// open refused with the damage (10010), which offers the repair.

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "foundation/isamdurable.h"
#include "foundation/isamintern.h"
#include "foundation/stationsets.h"
#include "platform/io/paths.h"

namespace foundation {

namespace {

std::map<std::string, IsamKnownLayout>& KnownLayouts() {
  static std::map<std::string, IsamKnownLayout> layouts;
  return layouts;
}

std::vector<std::string>& SetsOpened() {
  static std::vector<std::string> sets;
  return sets;
}

std::string BaseNameOf(std::string_view path) {
  const auto slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  path = path.substr(0, path.find('.'));
  std::string name(path);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name;
}

}  // namespace

void RegisterKnownLayout(std::string_view baseName, IsamKnownLayout layout) {
  KnownLayouts()[BaseNameOf(baseName)] = std::move(layout);
}

void ForgetKnownLayouts() {
  KnownLayouts().clear();
}

bool IsamRecordKey::gives(std::string_view entry, std::size_t keyLength) const {
  if (unknown_) return true;
  return std::any_of(texts_.begin(), texts_.end(), [&](const ShortStr& text) {
    const std::string_view cut = std::string_view(text).substr(0, keyLength);
    return prefix_ ? entry.substr(0, cut.size()) == cut : entry == cut;
  });
}

bool IsamRecordKey::givesOnly(std::string_view entry, std::size_t keyLength) const {
  return !unknown_ && !prefix_ && texts_.size() == 1 && gives(entry, keyLength);
}

std::vector<std::string> IsamSetsOpened() {
  return SetsOpened();
}

const IsamKnownLayout* KnownLayoutOf(std::string_view dataFile, int recordLength, int keyCount) {
  const auto it = KnownLayouts().find(BaseNameOf(dataFile));
  if (it == KnownLayouts().end() || !it->second.keyOf || it->second.recordLength != recordLength ||
      it->second.keyCount < keyCount)
    return nullptr;
  return &it->second;
}

}  // namespace foundation

namespace foundation::isam::detail {

namespace {

// The slots the keys of a set name: its own data file's, or those of the
// set whose records its keys name.
struct Slots {
  plat::File* file = nullptr;
  int32_t used = 0, firstFree = -1, freeCount = 0, unitSize = 0;
  std::vector<bool> free;  // on the chain of deleted slots
};

Slots OwnSlots(IsamFileBlock* fb) {
  const Part& data = fb->dataPart();
  return {&fb->data, data.used, data.firstFree, data.freeCount, data.unitSize, {}};
}

// The slots on the chain of deleted slots; false when the chain leaves the
// slots handed out, runs round or does not hold as many as its count says.
bool FreeSlots(IsamFileBlock* fb, Slots& slots) {
  slots.free.assign(static_cast<std::size_t>(std::max(slots.used, 0)) + 1, false);
  IsamRef slot = slots.firstFree;
  for (int32_t n = 0; n < slots.freeCount; ++n) {
    if (slot < 1 || slot > slots.used || slots.free[static_cast<std::size_t>(slot)]) return false;
    slots.free[static_cast<std::size_t>(slot)] = true;
    int32_t next = 0;
    if (!ReadExact(fb, *slots.file, int64_t{slot} * slots.unitSize, &next, sizeof next)) return false;
    slot = next;
  }
  return slot == -1;
}

// Every slot handed out and not on that chain holds a record: its live word
// is 0. Read a run of slots at a time.
bool LiveWordsClear(IsamFileBlock* fb, const Slots& slots) {
  constexpr int32_t kRun = 256;
  std::vector<uint8_t> bytes;
  for (int32_t first = 1; first <= slots.used; first += kRun) {
    const int32_t count = std::min(kRun, slots.used - first + 1);
    bytes.resize(static_cast<std::size_t>(count) * slots.unitSize);
    if (!ReadExact(fb, *slots.file, int64_t{first} * slots.unitSize, bytes.data(), bytes.size()))
      return false;
    for (int32_t i = 0; i < count; ++i) {
      if (!slots.free[static_cast<std::size_t>(first + i)] &&
          Load32(bytes.data() + static_cast<std::size_t>(i) * slots.unitSize) != 0)
        return false;
    }
  }
  return true;
}

// The slots of the set whose data file `other` is opened: its header as it
// lies on the disk, its chain and live words.
bool OtherSlots(IsamFileBlock* fb, plat::File& other, Slots& slots) {
  uint8_t header[sizeof(int32_t) * 4];
  if (!ReadExact(fb, other, 0, header, sizeof header)) return false;
  const auto at = [&header](int offset) { return static_cast<int32_t>(Load32(header + offset)); };
  slots = {&other, at(8), at(0), at(4), at(12), {}};
  return slots.unitSize >= 4 && slots.used >= 0 && FreeSlots(fb, slots) && LiveWordsClear(fb, slots);
}

// Whether the record at `ref` gives the key `k` under the known layout.
bool RecordGivesKey(IsamFileBlock* fb, const Slots& slots, const IsamKnownLayout& layout, int key,
                    IsamRef ref, const ShortStr& k, std::vector<uint8_t>& record) {
  record.resize(static_cast<std::size_t>(slots.unitSize));
  if (!ReadExact(fb, *slots.file, int64_t{ref} * slots.unitSize, record.data(), record.size())) return false;
  return layout.keyOf(record.data(), key).gives(k, static_cast<std::size_t>(fb->parts[key].keyLength));
}

// Every entry of the key in order: each names a live slot not named before
// (whose record gives the entry's key, where the layout is known), and
// there are as many as the key header counts; the first key names every
// live slot, unless the known layout keys only the heads of chains. The
// walk itself finds pages out of order. Without `slots` (records that may
// not be settled yet) the entries are only counted.
bool KeyWhole(IsamFileBlock* fb, int key, const Slots* slots, const IsamKnownLayout* layout) {
  Part& part = fb->parts[key];
  ClearPosition(part);
  std::vector<bool> named(slots ? slots->free.size() : 0, false);
  std::vector<uint8_t> record;
  int32_t count = 0;
  IsamRef ref = 0;
  ShortStr k;
  while (TreeNext(fb, key, ref, k)) {
    if (ref < 1 || ++count > part.keyCount) return false;
    if (!slots) continue;
    if (ref > slots->used || slots->free[static_cast<std::size_t>(ref)] ||
        named[static_cast<std::size_t>(ref)])
      return false;
    named[static_cast<std::size_t>(ref)] = true;
    if (layout && !RecordGivesKey(fb, *slots, *layout, key, ref, k, record)) return false;
  }
  const bool walked = isamStatus().code == kIsamNoNextKey;
  ClearPosition(part);
  const bool countsEveryRecord = key == 1 && slots && layout && layout->everyRecordKeyed;
  return walked && count == part.keyCount && (!countsEveryRecord || count == slots->used - slots->freeCount);
}

bool SetWhole(IsamFileBlock* fb) {
  Slots own = OwnSlots(fb);
  if (!FreeSlots(fb, own) || !LiveWordsClear(fb, own)) return false;
  const IsamKnownLayout* layout = KnownLayoutOf(fb->names.data, fb->recordLength(), fb->keys);
  const Slots* named = &own;
  Slots others;
  plat::File other;
  if (layout && !layout->recordsIn.empty()) {
    named = nullptr;
    if (layout->unsettledWhile.empty() || !plat::FileExists(layout->unsettledWhile)) {
      // Under this set's read lock no change of both sets is under way.
      const std::string data = IsamSetFileNames(layout->recordsIn).data;
      if (!other.open(data, plat::OpenMode::Read) || !OtherSlots(fb, other, others)) return false;
      named = &others;
    }
  }
  for (int key = 1; key <= fb->keys; ++key) {
    if (!KeyWhole(fb, key, named, named ? layout : nullptr)) return false;
  }
  return true;
}

}  // namespace

void NoteSetOpened(const std::string& dataFile) {
  std::vector<std::string>& sets = SetsOpened();
  if (std::find(sets.begin(), sets.end(), dataFile) == sets.end()) sets.push_back(dataFile);
}

bool CheckAfterUncleanEnd(IsamFileBlock* fb) {
  // This station's own start found an unclean end: it checks each set it
  // opens for writing once.
  const bool ownStartFoundIt = isamSettings().checkAfterUncleanEnd && !isamDurable() && !fb->readOnly &&
                               engine().checkedSets.insert(fb->names.data).second;
  const std::vector<StationSetEntry> due = SetChecksDue(fb->names.data);
  if (!ownStartFoundIt && due.empty()) return true;
  // Under a read lock, so that no writer is at work meanwhile.
  const bool locked = !fb->net || NetReadLock(fb, false);
  if (!locked) {
    engine().checkedSets.erase(fb->names.data);  // checked at its next open
    return false;
  }
  const bool whole = SetWhole(fb);
  if (fb->net) (void)NetUnlock(fb);  // the answer stands; the close frees any lock left
  isamStatus().reset();
  if (!whole) FlagDamaged(fb);
  // A set found damaged carries the mark on disk from now on; a read-only
  // handle cannot write it, so the next open checks again.
  if (whole || !fb->readOnly) SetChecked(due);
  return whole;
}

}  // namespace foundation::isam::detail
