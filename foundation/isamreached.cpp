// A record reached by a key. Where the program knows a set's layout, the
// record a find or a step of a key returns is compared with the key before
// anyone sees or writes it: an entry that names no slot handed out, a
// deleted slot or a record that does not give the entry's key is damage of
// the index (a bit of a page on the disk), refused with 10010 and marked on
// the disk, so that the next open offers the repair. Without the check such
// an entry shows another record under the key, and a save overwrites it.
// An index set's keys name the records of another set, which the caller
// reads there: its entries are compared with those records at the find.
// A look-up that does not find its key looks behind the counts of the pages
// where the key would stand: an entry a damaged count hid is told as the
// damage, not as a key that does not exist (which invites adding it twice).

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "foundation/isamintern.h"
#include "platform/io/paths.h"

namespace foundation::isam::detail {

namespace {

std::string_view ReachedEntry(const Part& part) {
  return {part.reachedText.data(), part.reachedLength};
}

// Whether the entry that reached the record is still in the index: another
// station may have changed the record and its keys between the find and the
// read, each under its own lock. Then the record is not the entry's any
// more: no damage, but the key no longer finds it (10200).
bool EntryStands(IsamFileBlock* fb, int key, IsamRef ref) {
  Part& part = fb->parts[key];
  const IsamStatus kept = isamStatus();
  bool stands = true;
  if (part.duplicates != 0) {
    bool exists = false;
    stands = !TreeExists(fb, key, ReachedEntry(part), ref, exists) || exists;
  } else {
    // A unique key may name another slot now: found, it must name this one.
    const Position position = part.position;
    IsamRef found = 0;
    stands =
        TreeFind(fb, key, ReachedEntry(part), found) ? found == ref : isamStatus().code != kIsamKeyNotFound;
    part.position = position;
  }
  isamStatus() = kept;
  return stands;
}

// The record at `ref` of the set whose records the index set `fb` keys,
// into `record`; `inFile` false for a slot never handed out. The records
// are read as this process changes them where it holds that set's write
// lock (or works without locks), else as the disk has them: a change of
// both sets publishes the index set and then the records before it lets
// the index set's lock go. False with the status set where they cannot be
// read, or with nothing set where the data file is not of the layout (its
// own open refuses it).
bool ReadRecordElsewhere(IsamFileBlock* fb, IsamRef ref, std::vector<uint8_t>& record, bool& inFile) {
  const std::string data = IsamSetFileNames(fb->knownLayout.recordsIn).data;
  record.assign(static_cast<std::size_t>(fb->recordLength()), 0);
  for (const auto& other : engine().openList) {
    if (other->names.data != data || (other->net && !other->net->writeLock)) continue;
    if (other->recordLength() != fb->recordLength()) return false;
    inFile = ref >= 1 && ref <= other->dataPart().used;
    return !inFile || ReadRecord(other.get(), ref, record.data());
  }
  plat::File& file = fb->recordsFile;
  if (!file.isOpen() && !file.open(data, plat::OpenMode::Read)) {
    FailOs(file.error(), kOpOpenRead, true, data);
    return false;
  }
  IsamDataHeader header;
  if (!ReadExact(fb, file, 0, &header, offsetof(IsamDataHeader, keyCount))) return false;
  if (header.recordLength != fb->recordLength()) return false;
  inFile = ref >= 1 && ref <= header.slotsUsed;
  return !inFile || ReadExact(fb, file, int64_t{ref} * fb->recordLength(), record.data(), record.size());
}

// An index set's entry compared with the record it names in the other set,
// under the read lock of the find: a change of both sets holds the index
// set's write lock from before its first write until both are published,
// so the entry just found is no half-made change.
bool RecordElsewhereGives(IsamFileBlock* fb, int key, IsamRef ref, std::string_view entry) {
  const IsamKnownLayout& layout = fb->knownLayout;
  // While a change of both sets is left half published, the keys may still
  // name records as they were; the next use of the sets puts them right.
  if (!layout.unsettledWhile.empty() && plat::FileExists(layout.unsettledWhile)) return true;
  std::vector<uint8_t> record;
  bool inFile = false;
  if (!ReadRecordElsewhere(fb, ref, record, inFile)) return isamStatus().ok;
  if (inFile && Load32(record.data()) == 0 &&
      layout.keyOf(record.data(), key).gives(entry, static_cast<std::size_t>(fb->parts[key].keyLength)))
    return true;
  FlagDamaged(fb);
  return false;
}

// Whether the record at `ref` is live and gives `k` as its key `key` and no
// other form, while the index holds no entry of `k` for it: then an entry
// `k` naming it was lost. Nothing is told where that cannot be read.
bool LostEntry(IsamFileBlock* fb, int key, std::string_view k, IsamRef ref) {
  const IsamKnownLayout& layout = fb->knownLayout;
  std::vector<uint8_t> record;
  bool inFile = false;
  if (layout.recordsIn.empty()) {
    inFile = ref >= 1 && ref <= fb->dataPart().used;
    record.resize(static_cast<std::size_t>(fb->recordLength()));
    if (inFile && !ReadRecord(fb, ref, record.data())) return false;
  } else {
    if (!layout.unsettledWhile.empty() && plat::FileExists(layout.unsettledWhile)) return false;
    if (!ReadRecordElsewhere(fb, ref, record, inFile)) return false;
  }
  if (!inFile || Load32(record.data()) != 0 ||
      !layout.keyOf(record.data(), key).givesOnly(k, static_cast<std::size_t>(fb->parts[key].keyLength)))
    return false;
  // A stale copy of an entry the index still holds is no loss.
  bool exists = true;
  return TreeExists(fb, key, k, ref, exists) && !exists;
}

// What the record's bytes say of the entries that reached its slot.
enum class Reach {
  Fits,     // it gives each of them
  Gone,     // an entry it does not give is no longer in the index
  Damaged,  // an entry it does not give stands in the index
};
Reach CompareReached(IsamFileBlock* fb, IsamRef ref, const uint8_t* record) {
  const bool deleted = Load32(record) != 0;
  Reach reach = Reach::Fits;
  for (int key = 1; key <= fb->keys; ++key) {
    Part& part = fb->parts[key];
    if (part.reached != ref) continue;
    const bool gives = !deleted && fb->knownLayout.keyOf(record, key)
                                       .gives(ReachedEntry(part), static_cast<std::size_t>(part.keyLength));
    if (!gives && EntryStands(fb, key, ref)) return Reach::Damaged;
    if (!gives) reach = Reach::Gone;
    part.reached = 0;
  }
  return reach;
}

bool Reached(const IsamFileBlock* fb, IsamRef ref) {
  for (int key = 1; key <= fb->keys; ++key) {
    if (fb->parts[key].reached == ref) return true;
  }
  return false;
}

}  // namespace

bool NoteReached(IsamFileBlock* fb, int key, IsamRef ref, std::string_view k) {
  if (!fb->layoutKnown) return true;
  if (!fb->knownLayout.recordsIn.empty()) return RecordElsewhereGives(fb, key, ref, k);
  Part& part = fb->parts[key];
  if (ref < 1 || ref > fb->dataPart().used) {
    part.reached = 0;
    FlagDamaged(fb);
    return false;
  }
  part.reached = ref;
  part.reachedLength = static_cast<uint8_t>(std::min(k.size(), part.reachedText.size()));
  std::copy_n(k.data(), part.reachedLength, part.reachedText.data());
  return true;
}

bool ReachedRecordFits(IsamFileBlock* fb, IsamRef ref, uint8_t* record) {
  if (!fb->layoutKnown || ref == 0 || !Reached(fb, ref)) return true;
  const Reach reach = CompareReached(fb, ref, record);
  if (reach == Reach::Fits) return true;
  // The record is not the key's: never handed out under it.
  std::fill_n(record, fb->recordLength(), uint8_t{0});
  ForgetReached(fb, ref);
  if (reach == Reach::Damaged) {
    FlagDamaged(fb);
  } else {
    Fail(kIsamKeyNotFound);  // changed meanwhile, its key taken out
  }
  return false;
}

bool ReachedSlotFits(IsamFileBlock* fb, IsamRef ref) {
  if (!fb->layoutKnown || ref == 0 || !Reached(fb, ref)) return true;
  std::vector<uint8_t> record(static_cast<std::size_t>(fb->recordLength()));
  if (!ReadRecord(fb, ref, record.data())) return false;
  return ReachedRecordFits(fb, ref, record.data());
}

namespace {

// Whether a change of the set by a fileblock of this process is under way
// (which may have written a record before its keys).
bool ChangeUnderWay(const IsamFileBlock* fb) {
  return std::any_of(engine().openList.begin(), engine().openList.end(), [fb](const auto& other) {
    return (other.get() == fb || other->names.data == fb->names.data) &&
           (other->journal.active || other->markerDue || other->markerWritten);
  });
}

}  // namespace

bool KeyNotLost(IsamFileBlock* fb, int key, std::string_view k) {
  // Only a set at rest (or one found damaged already) is judged.
  if (!fb->layoutKnown || !fb->parts[key].searchPastCount || k.empty() ||
      (!fb->damaged && ChangeUnderWay(fb)))
    return true;
  const IsamStatus kept = isamStatus();
  std::array<IsamRef, 8> refs{};
  int found = 0;
  if (!TreeHidden(fb, key, k, refs.data(), static_cast<int>(refs.size()), found)) return false;
  for (int i = 0; i < found; ++i) {
    const bool lost = LostEntry(fb, key, k, refs[static_cast<std::size_t>(i)]);
    isamStatus() = kept;
    if (lost) {
      FlagDamaged(fb);
      return false;
    }
  }
  return true;
}

bool WalkPassedNothingLost(IsamFileBlock* fb, int key, std::string_view lo, IsamRef loRef,
                           const std::string_view* hi, IsamRef hiRef) {
  if (!fb->layoutKnown || (!fb->damaged && ChangeUnderWay(fb))) return true;
  const IsamStatus kept = isamStatus();
  std::array<HiddenItem, 8> items{};
  int found = 0;
  if (!TreeHiddenBetween(fb, key, lo, loRef, hi, hiRef, items.data(), static_cast<int>(items.size()), found))
    return false;
  for (int i = 0; i < found; ++i) {
    const HiddenItem& item = items[static_cast<std::size_t>(i)];
    const bool lost = LostEntry(fb, key, item.key.view(), item.ref);
    isamStatus() = kept;
    if (lost) {
      FlagDamaged(fb);
      return false;
    }
  }
  return true;
}

void FlagDamaged(IsamFileBlock* fb) {
  // The mark goes to disk as well, so that the next open of any station
  // offers the repair instead of meeting the damage again. A marker already
  // there (a rebuild's own) stays.
  uint8_t marker = kIsamMarkerClean;
  if (!fb->damaged && !fb->readOnly && fb->data.isOpen() &&
      fb->data.readAt(offsetof(IsamDataHeader, updateMarker), &marker, 1) && marker == kIsamMarkerClean) {
    marker = kIsamMarkerChanging;
    // The other stations learn of the marker first, as of every change's:
    // they read the data header again only when told.
    if (fb->net) fb->net->heldFileKnown = false;
    if ((!fb->net || MarkEveryRowChanged(fb->network)) &&
        WriteExact(fb->data, offsetof(IsamDataHeader, updateMarker), &marker, 1)) {
      fb->keptMarker = marker;
      fb->markerWritten = true;  // this station's own mark, no sign of a dead one
    }
  }
  fb->damaged = true;
  Fail(kIsamDamaged);
}

void ForgetReached(IsamFileBlock* fb, IsamRef ref) {
  for (int key = 1; key <= fb->keys; ++key) {
    if (fb->parts[key].reached == ref) fb->parts[key].reached = 0;
  }
}

void ForgetReachedEntry(IsamFileBlock* fb, int key, IsamRef ref) {
  if (fb->parts[key].reached == ref) fb->parts[key].reached = 0;
}

}  // namespace foundation::isam::detail
