// The before-image journal of a set. A change (from its first write to the
// write-back that clears the update marker) first puts the old bytes of
// every data slot, index page and header it overwrites into the journal
// beside the data file, then sets the update marker, then overwrites them.
// A station that dies on the way leaves the marker set and the journal
// marked as under way; whoever next takes a lock on the set or opens it
// writes the old bytes back, cuts the files to their sizes before the change
// and finishes the journal, so the set is as it was. A journal under way
// beside a cleared marker belongs to a change that never overwrote anything.
//
// With durability on (the default) the journal reaches the disk before the
// first overwrite (and again before each later overwrite that new entries
// precede), the set's files reach it before the journal is marked finished,
// and that mark reaches it before the unlock returns: after a power cut a
// journal under way is always the last, unacknowledged change, and it is
// undone even where the update marker did not reach the disk. Kill-safe only
// leaves the syncs out, and on a set with a stamp the finished mark too: the
// data header, written last, carries the stamp the journal names as the
// change's end, and a journal whose end stamp the set carries is finished.
//
// Layout (little-endian): a header of 112 bytes (magic "ISAMJNL1", a state
// word: 0 finished, 1 under way, 2 under way and synced before every
// overwrite, 3 under way and finished once the set carries its end stamp; a salt new for every change, the
// record length, the key count, the data and index file sizes before the change, four words once the two
// files' device and inode numbers, which the clients of a file server see
// otherwise: now the set's stamp before and after the change and a tag that
// says they are there (0 where the set has no room for a stamp); a checksum
// over all of it but the state), then the entries one after the
// other: target (0 data, 1 index), three zero bytes, length, offset, the
// salt, a sequence number from 0, the old bytes, and a checksum of the entry
// seeded with the header's. The file is kept between changes (finishing
// rewrites the state word); entries of earlier changes after the last one
// of this change carry another salt.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <random>
#include <string>

#include "foundation/bookjournal.h"
#include "foundation/isamdurable.h"
#include "foundation/isamintern.h"
#include "platform/io/paths.h"

namespace foundation::isam::detail {

namespace {

constexpr char kMagic[8] = {'I', 'S', 'A', 'M', 'J', 'N', 'L', '1'};
constexpr uint32_t kUnderWay = 1;
constexpr uint32_t kUnderWaySynced = 2;  // entries after a torn one were never acted on
// Kill-safe on a set with a stamp: finished once the set carries the stamp
// the header names as the change's end (no finished mark follows). Older
// programs, which knew only the mark, take it for no journal of theirs: with
// the update marker set they refuse the set instead of applying it.
constexpr uint32_t kUnderWayToldByStamp = 3;
constexpr uint32_t kFinished = 0;
constexpr int64_t kMaxEntryBytes = int64_t{1} << 20;
constexpr uint64_t kStampTag = 0x504D415453544553ull;  // "SETSTAMP"

#pragma pack(push, 1)
struct Header {
  char magic[8] = {};
  uint32_t state = kFinished;
  uint32_t salt = 0;
  int32_t recordLength = 0;
  int32_t keys = 0;
  int64_t dataSize = 0, indexSize = 0;
  // Device and inode numbers in older journals; now the stamps and their tag.
  SetStamp stampBefore, stampAfter;
  uint64_t stampTag = 0;
  uint64_t unused = 0;
  uint64_t checksum = 0;  // of every field above but the state
  // The data header the change ends with, when the journal went out in one
  // write at its end; then no "finished" write follows: the header on disk
  // tells. `endCheck` 0: not known.
  uint8_t endHeader[24] = {};
  uint64_t endCheck = 0;
};
struct EntryHead {
  uint8_t target = 0;
  uint8_t batch[3] = {};  // synced: the syncs of the journal before the entry was written (0 kill-safe)
  uint32_t length = 0;
  int64_t offset = 0;
  uint32_t salt = 0;
  uint32_t sequence = 0;
};
#pragma pack(pop)
static_assert(sizeof(Header) == 112);
static_assert(sizeof(EntryHead) == 24);
constexpr int64_t kStateOffset = offsetof(Header, state);
constexpr std::size_t kEntryOverhead = sizeof(EntryHead) + sizeof(uint64_t);

// A fast 64-bit checksum: eight bytes a step, every bit mixed in.
uint64_t Mix(uint64_t h, uint64_t word) {
  h ^= word;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}
// Two words side by side, added or compared in one instruction.
using Pair = uint64_t __attribute__((vector_size(16)));

// Running sums and sums of sums of the words in four lanes, added two lanes
// to an instruction (additions only), mixed at the end: every changed, lost
// or moved word changes the result.
uint64_t Checksum(uint64_t seed, const uint8_t* p, std::size_t n) {
  Pair sum[2] = {Pair{seed, seed ^ 1}, Pair{seed ^ 2, seed ^ 3}};
  Pair sumOfSums[2] = {Pair{n, 0}, Pair{0, 0}};
  for (; n >= 32; p += 32, n -= 32) {
    Pair w[2];
    std::memcpy(w, p, sizeof w);
    sum[0] += w[0];
    sum[1] += w[1];
    sumOfSums[0] += sum[0];
    sumOfSums[1] += sum[1];
  }
  uint64_t h = seed;
  for (int i = 0; i < 2; ++i) {
    for (int lane = 0; lane < 2; ++lane) h = Mix(Mix(h, sum[i][lane]), sumOfSums[i][lane]);
  }
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = Mix(h, w);
  }
  uint64_t tail = 0;
  for (std::size_t i = 0; i < n; ++i) tail |= uint64_t{p[i]} << (8 * i);
  return Mix(h, tail ^ (uint64_t{n} << 56));
}

uint64_t HeaderChecksum(const Header& h) {
  Header copy = h;
  copy.state = 0;
  copy.checksum = 0;
  std::memset(copy.endHeader, 0, sizeof copy.endHeader);
  copy.endCheck = 0;
  return Checksum(0, reinterpret_cast<const uint8_t*>(&copy), sizeof copy);
}

// A header as read back: a kill-safe change is under way whichever way its
// end is told (the stamp or the finished mark).
Header ReadBack(const uint8_t* bytes) {
  Header h;
  std::memcpy(&h, bytes, sizeof h);
  if (h.state == kUnderWayToldByStamp) h.state = kUnderWay;
  return h;
}

uint32_t NewSalt() {
  static uint32_t counter = 0;
  const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // The monotonic clock differs between any two changes of the set (they
  // follow one another under its write lock); the counter between two of
  // one process within one tick.
  return static_cast<uint32_t>(Mix(now, ++counter));
}

// The stamp on the set's disk now; false when the set has no room for one
// or it cannot be read.
bool StampOnDisk(IsamFileBlock* fb, SetStamp& stamp) {
  return HasStampRoom(fb->recordLength()) && fb->data.readAt(kStampOffset, &stamp, sizeof stamp);
}

plat::File& TargetFile(IsamFileBlock* fb, JournalTarget target) {
  return target == JournalTarget::Data ? fb->data : fb->index;
}

bool Durable() {
  return isamDurable();
}

bool Used(const IsamFileBlock* fb) {
  return fb->journal.used && isamSettings().journal && fb->keptMarker == kIsamMarkerClean;
}

Header HeaderOf(IsamFileBlock* fb, uint32_t salt, int64_t dataSize, int64_t indexSize, bool synced,
                const SetStamp* before) {
  Header h;
  if (before) {
    h.stampBefore = *before;
    h.stampAfter = fb->journal.endStamp;
    h.stampTag = kStampTag;
  }
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.state = synced ? kUnderWaySynced : before ? kUnderWayToldByStamp : kUnderWay;
  h.salt = salt;
  h.recordLength = fb->recordLength();
  h.keys = fb->keys;
  h.dataSize = dataSize;
  h.indexSize = indexSize;
  h.checksum = HeaderChecksum(h);
  return h;
}

bool FileSize(plat::File& f, int64_t& size) {
  size = f.isOpen() ? f.size() : 0;
  if (size >= 0) return true;
  FailOs(f.error(), kOpFileSize);
  return false;
}

int64_t Region(JournalTarget target, int64_t offset) {
  return offset * 2 + static_cast<int64_t>(target);
}

// An entry for the region, its old bytes to be filled in at `bytes`; none
// (nullptr) beyond the files' sizes before the change or once per region.
uint8_t* NewEntry(Journal& j, JournalTarget target, int64_t offset, int64_t& length) {
  const int64_t size = target == JournalTarget::Data ? j.dataSize : j.indexSize;
  if (offset >= size || length <= 0) return nullptr;
  if (!j.covered.insert(Region(target, offset))) return nullptr;
  length = std::min(length, size - offset);
  EntryHead head;
  head.target = static_cast<uint8_t>(target);
  head.length = static_cast<uint32_t>(length);
  head.offset = offset;
  head.salt = j.salt;
  head.sequence = j.sequence++;
  for (int i = 0; i < 3; ++i) head.batch[i] = static_cast<uint8_t>(j.batch >> (8 * i));
  uint8_t* at = j.pending.grow(sizeof head + static_cast<std::size_t>(length) + sizeof(uint64_t));
  std::memcpy(at, &head, sizeof head);
  return at + sizeof head;
}

// The entry whose old bytes were just filled in gets its checksum.
void SealEntry(Journal& j, int64_t length) {
  uint8_t* end = j.pending.data() + j.pending.size() - sizeof(uint64_t);
  uint8_t* entry = end - length - sizeof(EntryHead);
  const uint64_t sum = Checksum(j.seed, entry, sizeof(EntryHead) + static_cast<std::size_t>(length));
  std::memcpy(end, &sum, sizeof sum);
}

void AddBytes(Journal& j, JournalTarget target, int64_t offset, const void* bytes, int64_t length) {
  if (uint8_t* at = NewEntry(j, target, offset, length)) {
    std::memcpy(at, bytes, static_cast<std::size_t>(length));
    SealEntry(j, length);
  }
}

// Adds the old bytes of a region, as read from its file.
bool Add(IsamFileBlock* fb, JournalTarget target, int64_t offset, int64_t length) {
  Journal& j = fb->journal;
  uint8_t* at = NewEntry(j, target, offset, length);
  if (!at) return true;
  if (!ReadExact(fb, TargetFile(fb, target), offset, at, static_cast<std::size_t>(length))) {
    j.pending.shrinkTo(static_cast<std::size_t>(at - j.pending.data()) - sizeof(EntryHead));
    j.covered.erase(Region(target, offset));
    --j.sequence;
    return false;
  }
  SealEntry(j, length);
  return true;
}

// Writes the pending entries; before an `overwrite` they reach the disk
// (when durable) and the update marker follows when this change has not
// written it yet. An append overwrites nothing: the journal's header with
// the sizes is enough (the restore cuts the files back to them); kill-safe,
// the marker follows at once all the same, so that the next lock of any
// station cuts the slot away.
bool WritePending(IsamFileBlock* fb, bool overwrite) {
  Journal& j = fb->journal;
  if (!j.pending.empty()) {
    if (!WriteExact(j.file, j.end, j.pending.data(), j.pending.size())) return false;
    j.end += static_cast<int64_t>(j.pending.size());
    j.pending.clear();
    j.unsynced = j.synced;
  }
  if (j.synced && !overwrite) return true;
  if (j.unsynced) {
    if (!SyncData(j.file)) return false;
    j.unsynced = false;
    ++j.batch;
  }
  if (fb->markerWritten) return true;
  if (!AnnounceChange(fb)) return false;
  const uint8_t marker = kIsamMarkerChanging;
  j.dataWritten = true;
  if (!WriteExact(fb->data, offsetof(IsamDataHeader, updateMarker), &marker, 1)) return false;
  fb->markerWritten = true;
  return true;
}

// ---- reading a journal back ----

struct Entry {
  JournalTarget target;
  int64_t offset;
  const uint8_t* bytes;
  uint32_t length;
  uint32_t batch;
};

uint32_t BatchOf(const EntryHead& head) {
  return head.batch[0] | uint32_t{head.batch[1]} << 8 | uint32_t{head.batch[2]} << 16;
}

// The entry at `at` when it is whole and of this change; its end in `next`.
bool EntryAt(const std::vector<uint8_t>& bytes, std::size_t at, const Header& h, uint32_t sequence,
             Entry& out, std::size_t& next) {
  if (bytes.size() - at < kEntryOverhead) return false;
  EntryHead head;
  std::memcpy(&head, bytes.data() + at, sizeof head);
  if (head.salt != h.salt || head.sequence != sequence || head.length > kMaxEntryBytes) return false;
  if (bytes.size() - at - kEntryOverhead < head.length) return false;
  uint64_t sum;
  std::memcpy(&sum, bytes.data() + at + sizeof head + head.length, sizeof sum);
  if (sum != Checksum(h.checksum, bytes.data() + at, sizeof head + head.length)) return false;
  out = {static_cast<JournalTarget>(head.target), head.offset, bytes.data() + at + sizeof head, head.length,
         BatchOf(head)};
  next = at + kEntryOverhead + head.length;
  return true;
}

// Whether any whole entry of this change with a sequence number from
// `sequence` on, written in batch `fromBatch` or later, lies at or after
// `from`: then the journal is damaged before its last entry, not torn.
bool LaterEntry(const std::vector<uint8_t>& bytes, std::size_t from, const Header& h, uint32_t sequence,
                uint32_t fromBatch) {
  for (std::size_t at = from; at + kEntryOverhead <= bytes.size(); ++at) {
    EntryHead head;
    std::memcpy(&head, bytes.data() + at, sizeof head);
    if (head.salt != h.salt || head.sequence < sequence) continue;
    Entry e;
    std::size_t next = 0;
    if (EntryAt(bytes, at, h, head.sequence, e, next) && e.batch >= fromBatch) return true;
  }
  return false;
}

uint64_t EndCheck(const Header& h) {
  return Checksum(h.checksum, h.endHeader, sizeof h.endHeader) | 1;
}

// The data header as the change leaves it, the marker cleared.
std::array<uint8_t, sizeof(Header::endHeader)> EndHeaderOf(const IsamFileBlock* fb) {
  std::array<uint8_t, sizeof(Header::endHeader)> bytes{};
  const IsamDataHeader h = DataHeaderOf(fb, kIsamMarkerClean);
  std::memcpy(bytes.data(), &h, kDataHeaderBytes);
  return bytes;
}

// Whether the set carries the stamp the journal's change ends with: its
// data header, written last, went out, so the change is whole. The stamp is
// new with every change, so no other state of the set carries it.
bool EndStampOnDisk(IsamFileBlock* fb, const Header& h) {
  SetStamp now;
  return h.stampTag == kStampTag && h.checksum == HeaderChecksum(h) && StampOnDisk(fb, now) &&
         now == h.stampAfter;
}

enum class StoredState { None, Finished, UnderWay, UnderWaySynced, Foreign };

// What the journal's header says. Shorter than its state word it is none
// (the first write of a change cut before any overwrite); a kill-safe change
// whose end header or end stamp is on the set's data file now (as read into
// `fb`) is finished.
bool ReadState(IsamFileBlock* fb, StoredState& state) {
  Header read;
  const int64_t got = fb->journal.file.readUpTo(0, &read, sizeof read);
  if (got < 0) {
    FailOs(fb->journal.file.error(), kOpRead);
    return false;
  }
  const Header h = ReadBack(reinterpret_cast<const uint8_t*>(&read));
  if (got < kStateOffset + 4) {
    state = StoredState::None;
  } else if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) {
    state = StoredState::Foreign;
  } else if (h.state == kFinished) {
    state = StoredState::Finished;
  } else if (h.state == kUnderWaySynced) {
    state = StoredState::UnderWaySynced;
  } else if (h.state != kUnderWay) {
    state = StoredState::Foreign;
  } else {
    const bool whole = got == static_cast<int64_t>(sizeof h);
    const bool ended =
        whole &&
        ((h.endCheck != 0 && h.endCheck == EndCheck(h) && EndHeaderOf(fb) == std::to_array(h.endHeader)) ||
         EndStampOnDisk(fb, h));
    state = ended ? StoredState::Finished : StoredState::UnderWay;
  }
  return true;
}

bool Damaged() {
  Fail(kIsamDamaged);
  return false;
}

bool MarkFinished(plat::File& journal) {
  const uint32_t finished = kFinished;
  return WriteExact(journal, kStateOffset, &finished, sizeof finished) && (!Durable() || SyncData(journal));
}

// A journal fits the set beside it: made for its record length and key
// count, its sizes not beyond the files now (a change only ever lets them
// grow), and its data header's old bytes agreeing with the sizes.
bool Fits(IsamFileBlock* fb, const Header& h, const std::vector<Entry>& entries) {
  if (h.recordLength != fb->recordLength() || h.keys != fb->keys || h.dataSize < h.recordLength ||
      h.indexSize < 0 || (fb->keys == 0) != (h.indexSize == 0)) {
    return false;
  }
  for (const auto& [target, before] :
       {std::pair{JournalTarget::Data, h.dataSize}, std::pair{JournalTarget::Index, h.indexSize}}) {
    int64_t now = 0;
    plat::File& f = TargetFile(fb, target);
    if (f.isOpen() && (!FileSize(f, now) || now < before)) return false;
  }
  for (const Entry& e : entries) {
    if (e.target != JournalTarget::Data || e.offset != 0 || e.length < kDataHeaderBytes) continue;
    IsamDataHeader old;
    std::memcpy(&old, e.bytes, sizeof old);
    return old.recordLength == h.recordLength && (old.keyCount & 0xFF) == h.keys &&
           (int64_t{old.slotsUsed} + 1) * h.recordLength == h.dataSize;
  }
  return true;
}

// Whether the journal names the stamp of a set made before the stamp
// (written by a station of an earlier build), which every such set shares.
bool NamesNoIdentity(const Header& h) {
  return h.stampTag == kStampTag && h.stampBefore.identity == 0;
}

// A journal that names the set's stamps was written for this set in the
// state it is in: the one its change began with, or the one it ends with
// when its data header was written.
bool OfThisState(IsamFileBlock* fb, const Header& h) {
  if (h.stampTag != kStampTag) return true;  // the set had no room for one
  SetStamp now;
  return StampOnDisk(fb, now) && (now == h.stampBefore || now == h.stampAfter);
}

// A journal naming no identity belongs to a set still without one only
// where that set is in the state the journal saved: its data header (the
// update marker aside) as the journal's first entry holds it, and its files
// as long as the sizes the journal's header gives at least. `saved` is
// that entry, null when the journal holds none.
bool SavedStateOnDisk(IsamFileBlock* fb, const Header& h, const Entry* saved) {
  SetStamp now;
  if (!NamesNoIdentity(h) || !StampOnDisk(fb, now) || !(now == h.stampBefore)) return true;
  if (!saved || saved->target != JournalTarget::Data || saved->offset != 0 ||
      saved->length < kDataHeaderBytes)
    return false;
  IsamDataHeader onDisk, old;
  if (!ReadExact(fb, fb->data, 0, &onDisk, sizeof onDisk)) return false;
  std::memcpy(&old, saved->bytes, sizeof old);
  onDisk.updateMarker = old.updateMarker = kIsamMarkerClean;
  if (std::memcmp(&onDisk, &old, sizeof old) != 0 || old.recordLength != h.recordLength ||
      (int64_t{old.slotsUsed} + 1) * h.recordLength != h.dataSize) {
    return false;
  }
  for (const auto& [target, before] :
       {std::pair{JournalTarget::Data, h.dataSize}, std::pair{JournalTarget::Index, h.indexSize}}) {
    int64_t size = 0;
    plat::File& f = TargetFile(fb, target);
    if (f.isOpen() && (!FileSize(f, size) || size < before)) return false;
  }
  return true;
}

// Whether a kill-safe journal under way, found beside a set without its
// update marker, was written for another set or another state of it (its
// header whole, so that it is a journal of this engine's).
bool ForeignUnderWay(IsamFileBlock* fb) {
  std::vector<uint8_t> bytes(sizeof(Header) + kEntryOverhead + kDataHeaderBytes);
  const int64_t got = fb->journal.file.readUpTo(0, bytes.data(), bytes.size());
  if (got < static_cast<int64_t>(sizeof(Header))) return false;
  bytes.resize(static_cast<std::size_t>(got));
  const Header h = ReadBack(bytes.data());
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.state != kUnderWay ||
      h.checksum != HeaderChecksum(h))
    return false;
  if (!OfThisState(fb, h)) return true;
  Entry first;
  std::size_t next = 0;
  const bool whole = EntryAt(bytes, sizeof h, h, 0, first, next);
  return !SavedStateOnDisk(fb, h, whole ? &first : nullptr);
}

// A journal not written for the set in its state is never applied: its
// bytes are kept under a name of their own, the journal is finished (other
// stations may hold it open, so it keeps its name) and the caller is to
// tell the user. A set carrying the update marker is offered for repair.
bool SetAside(IsamFileBlock* fb, const std::vector<uint8_t>& bytes, bool markerSet) {
  const std::string keptAs = FreeDamagedJournalPath(fb->names.journal);
  if (!WriteNewFile(keptAs, bytes, Durable()) || !MarkFinished(fb->journal.file)) return false;
  engine().setAside.push_back({fb->names.journal, keptAs});
  return markerSet ? Damaged() : true;
}

// Writes the old bytes back and cuts the files to their sizes before the
// change; the data header, which clears the update marker, goes last, and
// the journal is marked finished only after it, so that a restorer that dies
// at any write leaves the journal to be applied again from the start (every
// entry puts back the same bytes). Durable, the files reach the disk before
// the marker is cleared and before the mark.
bool ApplyJournal(IsamFileBlock* fb, const Header& h, const std::vector<Entry>& entries) {
  const Entry* dataHeader = nullptr;
  for (const Entry& e : entries) {
    if (e.target == JournalTarget::Data && e.offset == 0) {
      dataHeader = &e;
    } else if (!WriteExact(TargetFile(fb, e.target), e.offset, e.bytes, e.length)) {
      return false;
    }
  }
  for (const auto& [target, before] :
       {std::pair{JournalTarget::Data, h.dataSize}, std::pair{JournalTarget::Index, h.indexSize}}) {
    plat::File& f = TargetFile(fb, target);
    int64_t now = 0;
    if (!f.isOpen()) continue;
    if (!FileSize(f, now)) return false;
    if (now > before && !f.truncate(before)) {
      FailOs(f.error(), kOpWrite);
      return false;
    }
    if (Durable() && !SyncData(f)) return false;
  }
  if (dataHeader && (!WriteExact(fb->data, 0, dataHeader->bytes, dataHeader->length) ||
                     (Durable() && !SyncData(fb->data)))) {
    return false;
  }
  return MarkFinished(fb->journal.file);
}

}  // namespace

uint64_t JournalChecksum(uint64_t seed, const uint8_t* bytes, std::size_t n) {
  return Checksum(seed, bytes, n);
}

uint32_t NewSetIdentity() {
  static const uint32_t seed = std::random_device{}();
  for (uint32_t identity = 0;;) {
    identity = seed ^ NewSalt();
    if (identity != 0) return identity;
  }
}

// A journal that cannot be opened reads as none: nothing of it is applied.
void OpenJournalToRead(IsamFileBlock* fb) {
  (void)fb->journal.file.open(fb->names.journal, plat::OpenMode::Read);
}

bool OpenJournal(IsamFileBlock* fb, bool used) {
  Journal& j = fb->journal;
  if (!j.file.createOrOpenExisting(fb->names.journal)) {
    // A directory where the station may change the set but not create
    // files refuses a journal that is not there yet: the message names the
    // file, so that the user knows which right to ask for.
    const OsOp op = plat::FileExists(fb->names.journal) ? kOpOpenReadWrite : kOpCreate;
    FailOs(j.file.error(), op, true, fb->names.journal);
    return false;
  }
  j.used = used;
  // Durable, a journal made now is one the set will depend on: its name
  // reaches the disk before any change could overwrite the set, so that a
  // power cut cannot lose the journal and keep the overwrites.
  if (used && j.file.created() && Durable()) {
    if (const int err = plat::SyncDirectoryOf(fb->names.journal)) {
      FailOs(err, kOpFlush, true, fb->names.journal);
      return false;
    }
  }
  return true;
}

bool JournalUsed(const IsamFileBlock* fb) {
  return Used(fb);
}

// The sizes before the change follow from the headers: nothing the set
// holds lies beyond them, and the restore cuts the files back to them.
bool BeginJournal(IsamFileBlock* fb) {
  Journal& j = fb->journal;
  if (j.active || !Used(fb)) return true;
  SetStamp before;
  j.stamped = StampOnDisk(fb, before);
  if (j.stamped && before.identity == 0) {
    // A set made before the stamp gets its identity before its first
    // journal names it, on the disk as a step of its own: a journal naming
    // none would fit every other such set.
    before = {NewSetIdentity(), 0};
    if (!WriteExact(fb->data, kStampOffset, &before, sizeof before) || !SyncData(fb->data)) return false;
  }
  j.dataSize = (int64_t{fb->dataPart().used} + 1) * fb->recordLength();
  j.indexSize = fb->keys > 0 ? (int64_t{fb->rows} + 1) * fb->rowSize : 0;
  j.salt = NewSalt();
  j.sequence = 0;
  j.synced = Durable();
  j.unsynced = false;
  j.batch = 0;
  j.dataWritten = j.indexWritten = false;
  // Each change leaves a state no other set reaches: two copies of one set
  // that made as many changes as each other still carry other stamps.
  if (j.stamped) j.endStamp = {NewSetIdentity(), before.changes + 1};
  const Header h = HeaderOf(fb, j.salt, j.dataSize, j.indexSize, j.synced, j.stamped ? &before : nullptr);
  j.seed = h.checksum;
  j.pending.clear();
  std::memcpy(j.pending.grow(sizeof h), &h, sizeof h);
  j.end = 0;
  j.covered.clear();
  j.endKnown = false;
  j.finishWritten = false;
  j.endStampWritten = false;
  j.beganWith = EndHeaderOf(fb);
  j.active = true;
  // The headers as on disk: written back at the last unlock or close.
  const IsamDataHeader data = DataHeaderOf(fb, fb->markerWritten ? kIsamMarkerChanging : kIsamMarkerClean);
  AddBytes(j, JournalTarget::Data, 0, &data, kDataHeaderBytes);
  for (int k = 1; k <= fb->keys; ++k) {
    const IsamKeyHeader key = KeyHeaderOf(fb, k);
    AddBytes(j, JournalTarget::Index, fb->parts[k].areaOffset, &key, kKeyHeaderBytes);
  }
  return true;
}

void JournalCapturePage(IsamFileBlock* fb, int key, const PageBuffer& page) {
  Journal& j = fb->journal;
  if (!j.active || Load32(page.bytes + 2) != 0) return;  // inner pages are read when written
  // Only the items are significant: the bytes after the last one need no
  // restoring.
  const Part& part = fb->parts[key];
  const int64_t length = std::min<int64_t>(part.unitSize, 6 + int64_t{Load16(page.bytes)} * part.stride);
  AddBytes(j, JournalTarget::Index, static_cast<int64_t>(page.page) * fb->rowSize + part.areaOffset,
           page.bytes, length);
}

bool JournalBefore(IsamFileBlock* fb, JournalTarget target, int64_t offset, int64_t length) {
  const JournalRegion region{offset, length};
  return JournalBefore(fb, target, &region, 1);
}

bool JournalBefore(IsamFileBlock* fb, JournalTarget target, const JournalRegion* regions, int count) {
  if (!Used(fb)) return WriteDueMarker(fb);
  if (!BeginJournal(fb)) return false;
  Journal& j = fb->journal;
  (target == JournalTarget::Data ? j.dataWritten : j.indexWritten) = true;
  // A slot or page appended overwrites nothing: the restore cuts it off.
  const int64_t size = target == JournalTarget::Data ? j.dataSize : j.indexSize;
  bool overwrite = false;
  for (int i = 0; i < count; ++i) {
    if (regions[i].offset >= size) continue;
    overwrite = true;
    if (!Add(fb, target, regions[i].offset, regions[i].length)) return false;
  }
  return WritePending(fb, overwrite);
}

bool JournalBeforeWriteBack(IsamFileBlock* fb) {
  // Without a change under way there is nothing to write back (a close
  // after reading), and nothing may be written: another station may be
  // changing the set.
  if (!Used(fb) || !fb->journal.active) return true;
  Journal& j = fb->journal;
  for (const auto& [key, page] : engine().cache.modifiedPages(fb)) {
    const Part& part = fb->parts[key];
    if (!Add(fb, JournalTarget::Index, static_cast<int64_t>(page) * fb->rowSize + part.areaOffset,
             part.unitSize)) {
      return false;
    }
  }
  // Nothing of the change written yet: the journal goes out in one write,
  // naming the data header the change ends with, unless that is the one it
  // began with (then only the "finished" write can tell). Durable, the
  // finished mark is the change's commit and is always written.
  if (j.end == 0 && !j.synced) {
    const auto end = EndHeaderOf(fb);
    if (end != j.beganWith) {
      Header h;
      std::memcpy(&h, j.pending.data(), sizeof h);
      std::memcpy(h.endHeader, end.data(), end.size());
      h.endCheck = EndCheck(h);
      std::memcpy(j.pending.data(), &h, sizeof h);
      j.endKnown = true;
    }
  }
  return WritePending(fb, true);
}

bool WriteJournalFinish(IsamFileBlock* fb) {
  Journal& j = fb->journal;
  if (!j.active || j.finishWritten) return true;
  // Kill-safe, the end stamp that went out with the data header marks the
  // change finished: a kill cannot put it on the disk before the writes
  // ahead of it. Not where the set was marked for repair on the way: its
  // later headers go out without the journal and move the stamp on.
  const bool stampTells = !j.synced && j.endStampWritten && Used(fb);
  if (j.end > 0 && !j.endKnown && !stampTells) {
    // Durable: the set's files first, then the mark; once it is on the disk
    // the change is, and the journal can never undo it.
    if (j.synced && ((j.indexWritten && !SyncData(fb->index)) || (j.dataWritten && !SyncData(fb->data))))
      return false;
    const uint32_t finished = kFinished;
    if (!WriteExact(j.file, kStateOffset, &finished, sizeof finished) || (j.synced && !SyncData(j.file)))
      return false;
  }
  j.toldByStamp = stampTells;
  j.finishWritten = true;
  return true;
}

bool FinishJournal(IsamFileBlock* fb) {
  if (!fb->journal.active) return true;
  if (!WriteJournalFinish(fb)) return false;
  DropJournalChange(fb);
  return true;
}

bool SettleJournal(IsamFileBlock* fb) {
  Journal& j = fb->journal;
  // With the journal switched off only another station's change can have
  // left one under way since this fileblock last looked.
  if (!j.file.isOpen() || j.active || (!isamSettings().journal && !j.othersChanged)) return true;
  j.othersChanged = false;
  // The state word itself: a kill-safe change that ended without a
  // finished mark (its data header tells) leaves it under way, and a change
  // without the journal is about to move the stamp it is told by.
  Header read{};
  const int64_t got = j.file.readUpTo(0, &read, kStateOffset + sizeof read.state);
  if (got < 0) {
    FailOs(j.file.error(), kOpRead);
    return false;
  }
  const Header h = ReadBack(reinterpret_cast<const uint8_t*>(&read));
  if (got < kStateOffset + 4 || std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 ||
      (h.state != kUnderWay && h.state != kUnderWaySynced))
    return true;
  return MarkFinished(j.file);
}

bool FinishJournalToldByStamp(IsamFileBlock* fb) {
  Journal& j = fb->journal;
  if (!j.toldByStamp || j.active || !j.file.isOpen()) return true;
  Header h;
  const int64_t got = j.file.readUpTo(0, &h, sizeof h);
  if (got < 0) {
    FailOs(j.file.error(), kOpRead);
    return false;
  }
  j.toldByStamp = false;
  // Another station's change since, or a repair's, tells its own end; only
  // a whole change told by the stamp on the set now is marked.
  if (got != static_cast<int64_t>(sizeof h) || std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 ||
      h.state != kUnderWayToldByStamp || !EndStampOnDisk(fb, h))
    return true;
  return MarkFinished(j.file);
}

void DropJournalChange(IsamFileBlock* fb) {
  Journal& j = fb->journal;
  j.active = false;
  j.end = 0;
  j.covered.clear();
  j.pending.clear();
  j.endKnown = false;
  j.finishWritten = false;
  j.endStampWritten = false;
  j.unsynced = false;
  j.failed = kIsamOk;
}

bool JournalPending(IsamFileBlock* fb, bool markerSet, bool& pending) {
  pending = false;
  Journal& j = fb->journal;
  if (!j.file.isOpen() || j.active) return true;
  StoredState state;
  if (!ReadState(fb, state)) return false;
  pending = state == StoredState::UnderWaySynced ||
            (markerSet && (state == StoredState::UnderWay || state == StoredState::Foreign)) ||
            (state == StoredState::UnderWay && ForeignUnderWay(fb));
  return true;
}

bool RestoreJournal(IsamFileBlock* fb, bool markerSet, bool own) {
  Journal& j = fb->journal;
  int64_t size = 0;
  if (!FileSize(j.file, size)) return false;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
  if (!ReadExact(nullptr, j.file, 0, bytes.data(), bytes.size())) return false;
  // Without the update marker a journal that does not hold together is no
  // change of this set's that overwrote anything: the first write of a
  // change cut short, or one beside a copy of the set made since.
  const auto notOurs = [&] { return markerSet ? Damaged() : MarkFinished(j.file); };
  Header h;
  // Shorter than its header: the first write of a change was cut, before
  // any overwrite.
  if (bytes.size() < sizeof h) return MarkFinished(j.file);
  h = ReadBack(bytes.data());
  // The station's own change may have been marked finished on the way.
  if (own) h.state = j.synced ? kUnderWaySynced : kUnderWay;
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 ||
      (h.state != kUnderWay && h.state != kUnderWaySynced) || h.checksum != HeaderChecksum(h)) {
    return notOurs();
  }
  if (!OfThisState(fb, h)) return SetAside(fb, bytes, markerSet);

  std::vector<Entry> entries;
  std::size_t at = sizeof h;
  for (uint32_t sequence = 0;; ++sequence) {
    Entry e;
    std::size_t next = 0;
    if (!EntryAt(bytes, at, h, sequence, e, next)) {
      // The last entry torn by a station that died writing it: its overwrite
      // never began. A whole entry further on means damage instead. Synced
      // before every overwrite, the entries written since the last sync may
      // be torn apart by a power cut (page by page) and were never acted on:
      // only a whole entry written after a later sync means damage.
      const uint32_t fromBatch =
          h.state == kUnderWay ? 0 : (entries.empty() ? 0 : entries.back().batch + 1) + 1;
      if (LaterEntry(bytes, at + 1, h, sequence, fromBatch)) return notOurs();
      break;
    }
    const int64_t limit = e.target == JournalTarget::Data ? h.dataSize : h.indexSize;
    if ((e.target != JournalTarget::Data && e.target != JournalTarget::Index) || e.offset < 0 ||
        e.offset + e.length > limit || (e.target == JournalTarget::Index && !fb->index.isOpen())) {
      return notOurs();
    }
    entries.push_back(e);
    at = next;
  }
  const Entry* saved = entries.empty() ? nullptr : &entries.front();
  if (!SavedStateOnDisk(fb, h, saved)) return SetAside(fb, bytes, markerSet);
  if (!markerSet && h.state == kUnderWay) return true;  // of this set: it overwrote nothing
  if (!Fits(fb, h, entries)) return notOurs();
  return ApplyJournal(fb, h, entries);
}

bool MarkEveryRowChanged(plat::File& network) {
  int64_t size = 0;
  if (!FileSize(network, size)) return false;
  if (size <= kRowsOffset) return true;  // a new file: every bit is set when it is filled
  std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
  if (!ReadExact(nullptr, network, 0, bytes.data(), bytes.size())) return false;
  if (Load16(bytes.data() + 1) != kNetMarker) return true;  // renewed with every bit set
  std::fill(bytes.begin() + kRowsOffset, bytes.end(), uint8_t{0xFF});
  return WriteExact(network, kRowsOffset, bytes.data() + kRowsOffset, bytes.size() - kRowsOffset);
}

}  // namespace foundation::isam::detail
