#pragma once
// Inside the ISAM engine: the fileblock, the page cache, the B-tree and the
// network protocol share these declarations. Nothing outside the engine
// includes this file.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/isam.h"
#include "foundation/isamoserror.h"
#include "foundation/shortstring.h"
#include "platform/io/file.h"
#include "platform/io/filebatch.h"

namespace foundation::isam::detail {

inline constexpr int kMaxDepth = 8;  // levels of a current position
inline constexpr int kMaxStride = kIsamMaxKeyLength + 9;
inline constexpr int kMaxPageSize = kMaxStride * kIsamItemsPerPage + 6;
// A page buffer's room behind the widest page: a key in a page can be read
// as two 16-byte vectors wherever it stands.
inline constexpr int kPageSlack = 32;
inline constexpr int kMaxParts = kIsamMaxKeys + 1;  // part 0 the data file, 1..n the keys

// Regions of the network file. Byte 0 is the sentinel every open fileblock
// holds shared and an exclusive claim holds exclusively; byte 3 is the open
// gate; the station rows follow from byte 3; the write lock covers every byte
// a station row could ever occupy, below the one-time test region.
inline constexpr int64_t kSentinelOffset = 0;
inline constexpr int64_t kGateOffset = 3;
inline constexpr int64_t kRowsOffset = 3;
inline constexpr int64_t kTestLockOffset = 0x7FFF0001;
inline constexpr int64_t kTestLockLength = 65535;
inline constexpr int64_t kAllRowsLength = kTestLockOffset - kRowsOffset;
// Beyond every region: the byte a station holds while it waits for the
// write lock, so that the holder cannot take it straight back.
inline constexpr int64_t kWriteQueueOffset = kTestLockOffset + kTestLockLength;
inline constexpr uint16_t kNetMarker = 2000;

inline int32_t Load32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Store32(uint8_t* p, int32_t v) {
  std::memcpy(p, &v, 4);
}
inline uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void Store16(uint8_t* p, uint16_t v) {
  std::memcpy(p, &v, 2);
}

// Where Next and Previous stand in one index: a path from the root; the
// levels above the last hold the child pointer taken (0 = left of the first
// item, i = right of item i-1), the last level the item's index.
struct Position {
  enum class State : uint8_t { Cleared, Valid, Lost };
  struct Level {
    int32_t page = 0;
    int index = 0;
  };
  State state = State::Cleared;
  int depth = 0;
  std::array<Level, kMaxDepth> path{};
  const struct PageBuffer* buffer = nullptr;  // where the page stood in the cache (checked before use)
  int32_t walked = 0;                         // keys returned since the walk began or turned
  bool fromEnd = false;   // the walk began at an end of the index and nothing changed it since
  bool forward = true;    // the walk's direction
  bool haveLast = false;  // lastKey/lastRef hold the last key returned
  ShortString<kIsamMaxKeyLength> lastKey;
  IsamRef lastRef = 0;
};

// Page numbers of one index, a bit each.
class PageBits {
 public:
  [[nodiscard]] bool contains(int32_t page) const {
    const auto word = static_cast<std::size_t>(page) >> 6;
    return page >= 0 && word < bits_.size() && (bits_[word] >> (page & 63) & 1u) != 0;
  }
  void set(int32_t page, bool on) {
    if (page < 0) return;
    const auto word = static_cast<std::size_t>(page) >> 6;
    if (word >= bits_.size()) {
      if (!on) return;
      try {
        bits_.resize(word + 1, 0);
      } catch (const std::bad_alloc&) {
        return;  // not remembered: the page is checked again when read
      }
    }
    const uint64_t bit = uint64_t{1} << (page & 63);
    bits_[word] = on ? bits_[word] | bit : bits_[word] & ~bit;
  }
  void clear() { bits_.clear(); }

 private:
  std::vector<uint64_t> bits_;
};

// Index 0 describes the data file, index k the index of key k.
struct Part {
  // Header fields as stored.
  int32_t firstFree = -1;
  int32_t freeCount = 0;
  int32_t used = 0;      // slots or pages handed out
  int32_t unitSize = 0;  // record length or page size
  int32_t root = 0;
  uint8_t duplicates = 0;
  int32_t keyCount = 0;
  int itemsPerPage = kIsamItemsPerPage;
  // Derived.
  int keyLength = 0;
  int stride = 0;  // bytes per item: keyLength + 9
  int64_t areaOffset = 0;
  // State.
  bool headerModified = false;  // header differs from disk
  bool touched = false;         // changed since the write lock was taken (for the other stations)
  bool freeChainChecked = false;
  bool autoReposition = true;
  Position position;
  // The last search by key went past the last counted item of a page on
  // its way: only there can a damaged count have hidden the key sought.
  bool searchPastCount = false;
  // The last step of a walk left the page of the item before it: only then
  // can a damaged count have hidden keys between the two.
  bool stepLeftPage = false;
  // Where the set's layout is known: the entry this key's last find or step
  // returned, until the record it names is read or changed. The record read
  // there must give the entry's key (isamreached.cpp).
  IsamRef reached = 0;
  uint8_t reachedLength = 0;
  std::array<char, kIsamMaxKeyLength> reachedText{};
  // Pages found in order when read, or written in order from the cache, and
  // not changed on disk by anyone else since: one that comes back into the
  // cache needs no new check. Forgotten with the key's cached pages.
  PageBits orderedPages;
};

struct NetBlock {
  bool writeLock = false;
  bool readLock = false;
  bool tempLock = false;
  bool allReadOnly = false;
  bool allChanged = true;  // the first lock re-reads every header
  int rowBytes = 1;        // bytes of a station row
  uint16_t station = 0;
  uint32_t pendingChanged = 0;  // parts changed by another fileblock of this process
  uint32_t announced = 0;       // parts this write lock's change told the other stations of
  bool deadChange = false;      // the last refresh met the update marker of a change nobody finished
  std::chrono::steady_clock::time_point lastWriteTurn{};  // when this fileblock last let the write lock go
  std::chrono::steady_clock::time_point runStart{};       // when its present run of write locks began
  // The network file as read when the write lock was taken and as this
  // fileblock wrote it since: while all rows are locked no other station
  // writes it, so telling the others of a change needs no read. Valid only
  // under the write lock (`heldFileKnown`).
  std::vector<uint8_t> heldFile;
  std::size_t heldFileSize = 0;
  bool heldFileKnown = false;
  // Under the write lock: the own row is cleared in `heldFile` but not yet in
  // the file; the next write of the whole file clears it there, or the unlock
  // does when nothing was written.
  bool ownRowDue = false;
};

// The before-image journal of a set: while a change is under way, the old
// bytes of every data slot, index page and header it overwrites, written to
// the journal before the overwrite (isamjournal.cpp).
enum class JournalTarget : uint8_t { Data = 0, Index = 1 };
struct JournalRegion {
  int64_t offset, length;
};

// The regions a change has journalled. A change under one write lock mostly
// covers a handful: those stay in a small list that keeps its memory from
// change to change; a large change spills into a hash set.
class CoveredRegions {
 public:
  // False when the region was covered already.
  [[nodiscard]] bool insert(int64_t region) {
    if (std::find(few_.begin(), few_.end(), region) != few_.end()) return false;
    if (!many_.empty() && many_.contains(region)) return false;
    if (few_.size() < kFew) {
      few_.push_back(region);
      return true;
    }
    return many_.insert(region).second;
  }
  void erase(int64_t region) {
    if (const auto it = std::find(few_.begin(), few_.end(), region); it != few_.end()) {
      few_.erase(it);
    } else {
      many_.erase(region);
    }
  }
  void clear() {
    few_.clear();
    if (!many_.empty()) many_.clear();
  }

 private:
  static constexpr std::size_t kFew = 32;
  std::vector<int64_t> few_;
  std::unordered_set<int64_t> many_;
};

// Bytes gathered for one write: grows without clearing what it hands out
// (the caller fills it) and keeps its memory from change to change.
class ByteBuffer {
 public:
  // Room for `n` more bytes at the end, uninitialised.
  uint8_t* grow(std::size_t n) {
    if (size_ + n > capacity_) {
      const std::size_t capacity = std::max(size_ + n, capacity_ * 2);
      auto bigger = std::make_unique_for_overwrite<uint8_t[]>(capacity);
      if (size_ > 0) std::memcpy(bigger.get(), bytes_.get(), size_);
      bytes_ = std::move(bigger);
      capacity_ = capacity;
    }
    size_ += n;
    return bytes_.get() + size_ - n;
  }
  void shrinkTo(std::size_t n) { size_ = std::min(size_, n); }
  void clear() { size_ = 0; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  std::size_t size_ = 0, capacity_ = 0;
};

// The writes that end a change, gathered to go out together in order (as
// one submission where the kernel offers its queue and the change is
// durable, else one vectored write per run): while a fileblock's
// gather is open, the writes and syncs of its data, index, network and
// journal files only queue; a read, or a write or sync of any other file,
// sends them first (isamfiles.cpp).
struct WriteGather {
  struct Write {
    const plat::File* file;
    int64_t offset;
    std::size_t at, size;  // the bytes in `bytes`
    bool sync = false;     // or a sync of the file's data
  };
  IsamFileBlock* fb = nullptr;  // none: writes go out at once
  std::vector<Write> writes;
  ByteBuffer bytes;
  std::vector<plat::WritePiece> pieces;
  plat::BatchWriter writer;
};

// Opens the fileblock's gather for as long as it lives; the writes gathered
// go out at the latest when it ends (SendGathered to learn whether they did).
class GatherScope {
 public:
  explicit GatherScope(IsamFileBlock* fb);
  ~GatherScope();
  GatherScope(const GatherScope&) = delete;
  GatherScope& operator=(const GatherScope&) = delete;
};
// Sends what the open gather holds; false with the status set when a write
// fails (those before it are written, it and those after it not, or in part).
// The change they belong to then fails whole: its journal rolls it back at
// the unlock, and without one the set is written no more.
[[nodiscard]] bool SendGathered();

// The set's stamp (isam.h): a journal names the stamp its change began
// with and the one it ends with; beside a set with another stamp (a copy of
// another set, an older or newer copy of this one) it is not the set's
// change. Each journalled change's data header write raises the count.
using SetStamp = IsamSetStamp;
inline constexpr int64_t kStampOffset = kIsamStampOffset;
inline constexpr int64_t kStampedHeaderBytes = kStampOffset + sizeof(SetStamp);
[[nodiscard]] inline bool HasStampRoom(int32_t recordLength) {
  return recordLength >= kStampedHeaderBytes;
}
// A new identity, never 0.
uint32_t NewSetIdentity();
// The journal's checksum of `n` bytes: its header's seeded with 0 (the
// state word, the checksum and the end header zero), an entry's with the
// header's.
uint64_t JournalChecksum(uint64_t seed, const uint8_t* bytes, std::size_t n);

struct Journal {
  plat::File file;
  bool used = false;    // this fileblock journals its changes
  bool active = false;  // a change is under way: its entries go to the journal
  uint32_t salt = 0;
  uint32_t sequence = 0;
  uint64_t seed = 0;                               // the header's checksum, which seeds every entry's
  int64_t end = 0;                                 // where the next entry goes
  int64_t dataSize = 0, indexSize = 0;             // the files' sizes before the change
  bool synced = false;                             // durable: synced before every overwrite, finished on disk
  bool unsynced = false;                           // entries written since the last sync
  uint32_t batch = 0;                              // syncs of the journal in this change
  bool dataWritten = false, indexWritten = false;  // the change wrote into the file
  IsamErrorCode failed = kIsamOk;                  // the first write or read error the change met
  CoveredRegions covered;                          // regions whose old bytes are in
  ByteBuffer pending;                              // entries not yet written
  std::array<uint8_t, 24> beganWith{};             // the data header before the change, its marker cleared
  bool endKnown = false;                           // the journal names the data header the change ends with
  bool finishWritten = false;                      // the finished mark is written (or gathered)
  bool stamped = false;                            // the change writes `endStamp` with the data header
  SetStamp endStamp;
  bool endStampWritten = false;  // the data header with `endStamp` is written (or gathered)
  // A change of this fileblock ended told by its stamp alone, its journal
  // left under way: marked finished at the close.
  bool toldByStamp = false;
  // Another station may have changed the set (and left its journal under
  // way) since this fileblock last looked at the journal: true from the
  // open, and whenever the data header is read again.
  bool othersChanged = true;
};

// Appended slots gathered before they are written: about as many as one
// call writes at little more than the cost of one. The room taken for them
// on the disk is as long.
inline constexpr std::size_t kAppendsBytes = 64 * 1024;

// Slots a journalled change appended, not written yet (isamrecords.cpp):
// they go out together when enough have gathered, before the data file is
// read around them or written elsewhere, and with the rest of the change at
// its end. They lie in room taken on the disk ahead, so only an I/O error
// can fail their write; that fails the change, which its journal then
// undoes whole (and the unlock reports); a kill loses them with the change
// they belong to.
struct PendingAppends {
  int64_t offset = 0;  // of the first
  std::vector<uint8_t> bytes;
  // A change's first appends are written at once, as are all of a change
  // whose room the disk refused; the others wait in room taken on the disk
  // up to `reservedEnd`, so that a full disk fails the append it fails today.
  int direct = 0;
  bool refused = false;
  int64_t reservedEnd = 0;
};

// Data slots read around a record under a held read lock: while the station
// holds its row no other station can take the write lock, so the records
// beside the one asked for (a record's extension, the next links of its
// chain) are served from here until the lock ends (isamrecords.cpp).
struct RecordWindow {
  std::vector<uint8_t> bytes;
  int64_t offset = 0;  // where bytes[0] lies in the data file
  bool valid = false;  // read under the read lock held now
  // Whether reading around pays: records asked for lie near each other.
  // A window that served no other record turns it off (random look-ups
  // read their record alone); a record asked for near the last one read
  // alone turns it on again.
  bool pays = true;
  bool served = false;     // the window served a record besides the first
  int64_t lastAlone = -1;  // where the last record read alone lies
};

}  // namespace foundation::isam::detail

namespace foundation {

struct IsamFileBlock {
  uint32_t tag = 0;
  uint32_t serial = 0;  // identity in the page cache
  plat::File data, index, network;
  IsamFileNames names;
  plat::FileIdentity networkIdentity;
  bool holdsSentinel = false;
  int keys = 0;
  int64_t rowSize = 0;
  int32_t rows = 0;
  std::array<isam::detail::Part, isam::detail::kMaxParts> parts{};
  bool markerWritten = false;  // an update marker other than 0 is on disk
  bool markerDue = false;      // a change without the journal sets it before its first write
  bool readOnly = false;
  bool save = false;
  bool damaged = false;  // found damaged or a write-back failed: no more writes
  // A copy of the layout the program entered for the set, taken at the
  // open; with it a record reached by a key is compared with that key.
  bool layoutKnown = false;
  IsamKnownLayout knownLayout;
  // An index set's keys name the records of another set (the layout's
  // `recordsIn`): its data file, opened at the first read by key and kept
  // to the close (the program opens the index set only beside that set,
  // whose repair waits for every station to close it).
  plat::File recordsFile;
  uint8_t keptMarker = 0;  // written with every data header until the close; 0: none
  std::unique_ptr<isam::detail::NetBlock> net;
  isam::detail::Journal journal;
  IsamRecordHook hook = nullptr;
  intptr_t hookValue = 0;
  bool suppressHookAfterWrite = false;
  std::vector<uint8_t> scratch;  // one record
  isam::detail::RecordWindow window;
  isam::detail::PendingAppends appends;
  // Row 0 of the index file as read at open, up to the last key header: the
  // bytes between the headers, which nothing changes, let the headers of
  // neighbouring keys go out in one write.
  std::vector<uint8_t> headerRow;

  isam::detail::Part& dataPart() { return parts[0]; }
  int32_t recordLength() const { return parts[0].unitSize; }
};

}  // namespace foundation

namespace foundation::isam::detail {

// One page of one key of one set, held in a buffer of the cache.
struct PageBuffer {
  IsamFileBlock* fb = nullptr;
  int key = 0;
  int32_t page = 0;
  bool modified = false;
  bool listed = false;   // in the cache's list of modified buffers
  bool checked = false;  // its items were found in order since it was read
  int pins = 0;
  int prev = -1, next = -1;  // least recently used first
  uint8_t* bytes = nullptr;
};

// Where each cached page stands: an open-addressing table of (page id,
// buffer) with linear probing, sized once for the cache, so a look-up or a
// replacement allocates nothing. Id 0 marks a free slot (a set's serial is
// never 0).
class PageIndex {
 public:
  void init(int buffers);
  void clear() {
    slots_.clear();
    mask_ = 0;
  }
  // The buffer of the page, or -1.
  int find(uint64_t id) const {
    if (slots_.empty()) return -1;
    for (std::size_t i = home(id);; i = (i + 1) & mask_) {
      if (slots_[i].id == id) return slots_[i].buffer;
      if (slots_[i].id == 0) return -1;
    }
  }
  void insert(uint64_t id, int buffer);
  void erase(uint64_t id);

 private:
  struct Slot {
    uint64_t id = 0;
    int buffer = -1;
  };
  std::size_t home(uint64_t id) const { return (id * 0x9E3779B97F4A7C15ull) >> shift_ & mask_; }
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  int shift_ = 0;
};

// The ring of page buffers shared by all open sets.
class PageCache {
 public:
  [[nodiscard]] bool init(int count);
  void clear();
  int size() const { return static_cast<int>(buffers_.size()); }

  // The page, read from the index file when not cached; nullptr with the
  // status set on failure.
  PageBuffer* fetch(IsamFileBlock* fb, int key, int32_t page);
  // The page when it is cached, else nullptr; nothing is read.
  PageBuffer* cached(const IsamFileBlock* fb, int key, int32_t page) {
    const int i = map_.find(Id(fb, key, page));
    return i >= 0 ? &buffers_[i] : nullptr;
  }
  // A buffer for a page that is new (zero bytes, modified, not read).
  PageBuffer* fresh(IsamFileBlock* fb, int key, int32_t page);
  void pin(PageBuffer* b) { ++b->pins; }
  void unpin(PageBuffer* b) { --b->pins; }
  // Writes every modified page of the set; false with the status set.
  [[nodiscard]] bool writeBack(IsamFileBlock* fb);
  // The modified pages of the set, as (key, page); valid until the next call.
  const std::vector<std::pair<int, int32_t>>& modifiedPages(const IsamFileBlock* fb);
  // The buffer's page differs from the disk's from now on.
  void markModified(PageBuffer* b) {
    b->modified = true;
    if (!std::exchange(b->listed, true)) modified_.push_back(static_cast<int>(b - buffers_.data()));
  }
  // Forgets the pages of one key (or all keys: key 0) without writing them.
  void drop(IsamFileBlock* fb, int key);
  // Reads the pages of one key that are not cached into buffers of their
  // own, in as few calls as they allow (a walk's next leaves). At most
  // readAheadLimit() pages; one that cannot be read is left to be read alone
  // when it is wanted.
  void readAhead(IsamFileBlock* fb, int key, const int32_t* pages, int count);
  int readAheadLimit() const { return std::min(kMaxReadAhead, size() / 3); }
  [[nodiscard]] bool hasModified(const IsamFileBlock* fb);

 private:
  static uint64_t Id(const IsamFileBlock* fb, int key, int32_t page) {
    return (static_cast<uint64_t>(fb->serial) << 36) | (static_cast<uint64_t>(key) << 32) |
           static_cast<uint32_t>(page);
  }
  PageBuffer* take(IsamFileBlock* fb, int key, int32_t page);  // LRU victim, written back
  // The buffer of the modified, unpinned page that lies right after (or
  // before) the buffer's page in the index file, or -1.
  int beside(const PageBuffer& b, bool after) const;
  // Writes the pages of buffers of one set, in file order, in as few calls
  // as they allow; false with the status set.
  [[nodiscard]] bool writePages(const int* pages, int count);
  void inFileOrder(std::vector<int>& buffers) const;
  // The buffers of the set's modified pages into `out`; the list of
  // modified buffers drops those written or let go since.
  void modifiedOf(const IsamFileBlock* fb, std::vector<int>& out);
  // A modified page with the modified pages beside it, which the cache
  // would otherwise write one by one as it lets them go.
  [[nodiscard]] bool writeWithNeighbours(int i);
  void unlink(int i);
  void pushBack(int i);
  void release(int i);

  static constexpr int kMaxRun = 16;  // pages in one write of a page and its neighbours
  static constexpr int kMaxReadAhead = 32;
  plat::BatchReader reader_;
  // Pages let go are written one vectored write per run.
  plat::BatchWriter writer_;
  std::vector<int> writing_;  // the buffers of a write of several pages
  // Every buffer modified since it was last found not to be, once: a change
  // finds its pages here instead of among all buffers.
  std::vector<int> modified_;
  std::vector<int> found_;                      // the buffers of modifiedPages(), reused
  std::vector<std::pair<int, int32_t>> pages_;  // its result, reused
  std::vector<plat::WritePiece> pieces_;
  std::vector<JournalRegion> regions_;
  std::vector<PageBuffer> buffers_;
  std::vector<uint8_t> memory_;
  uint8_t* landing_ = nullptr;  // where a page is read before it takes a buffer's place
  PageIndex map_;
  int head_ = -1, tail_ = -1;  // LRU list: head least recently used
};

// Keeps a page buffer pinned while in use.
class PageRef {
 public:
  PageRef() = default;
  PageRef(PageCache& cache, PageBuffer* b) : cache_(&cache), b_(b) {
    if (b_) cache_->pin(b_);
  }
  ~PageRef() { reset(); }
  PageRef(PageRef&& o) noexcept : cache_(o.cache_), b_(o.b_) { o.b_ = nullptr; }
  PageRef& operator=(PageRef&& o) noexcept {
    if (this != &o) {
      reset();
      cache_ = o.cache_;
      b_ = o.b_;
      o.b_ = nullptr;
    }
    return *this;
  }
  PageRef(const PageRef&) = delete;
  PageRef& operator=(const PageRef&) = delete;
  void reset() {
    if (b_) cache_->unpin(b_);
    b_ = nullptr;
  }
  explicit operator bool() const { return b_ != nullptr; }
  PageBuffer* get() const { return b_; }
  uint8_t* bytes() const { return b_->bytes; }
  int32_t page() const { return b_->page; }
  void setModified() { cache_->markModified(b_); }

 private:
  PageCache* cache_ = nullptr;
  PageBuffer* b_ = nullptr;
};

// Process-wide engine state.
struct Engine {
  bool initialised = false;
  bool entered = false;
  int lockType = kNoLockMethod;
  std::vector<std::unique_ptr<IsamFileBlock>> openList;  // opening order
  PageCache cache;
  WriteGather gather;
  uint32_t nextSerial = 1;
  std::vector<IsamSetAsideJournal> setAside;    // not yet taken by the caller
  std::unordered_set<std::string> checkedSets;  // data files checked after an unclean end
};
// Inline: every operation asks for it, a walk once per key.
inline Engine& engine() {
  static Engine e;
  return e;
}

// Status helpers (NoteOsError and FailOs in isamoserror.h; a file opened or
// created in a missing directory fails with ENOTDIR, which FailOs makes 9900).
void Fail(IsamErrorCode code);

// File access with the engine's error mapping. Short reads give 10070. A
// read sends what the open gather holds first; a write of a file the gather
// takes only queues its bytes.
[[nodiscard]] bool ReadExact(IsamFileBlock* fb, plat::File& f, int64_t offset, void* buf, std::size_t n);
[[nodiscard]] bool WriteExact(plat::File& f, int64_t offset, const void* buf, std::size_t n);
// Pieces written one after another from offset, in one write.
[[nodiscard]] bool WriteExact(plat::File& f, int64_t offset, const plat::File::Piece* pieces, int count);
// Brings what was written into `f` to the disk (its data): in its place
// among the writes of the open gather when that takes the file's, else at
// once (what the gather holds first). False with the status set.
[[nodiscard]] bool SyncData(plat::File& f);
// Pieces anywhere in one of the set's files (in ascending order, not
// overlapping): into the open gather, or in as few calls as the writer
// makes of them.
[[nodiscard]] bool WriteScattered(plat::BatchWriter& writer, const plat::WritePiece* pieces, int count);

// Region locks of the lock method: with no lock method installed every lock
// succeeds at once. A conflict waits until the holder lets go, at most
// `limitMs`; a limit of 0 makes one attempt.
enum class LockResult { Locked, Conflict, Failed };
LockResult AcquireRegion(plat::File& f, int64_t offset, int64_t length, plat::LockKind kind, int limitMs);
[[nodiscard]] inline bool LockRegion(plat::File& f, int64_t offset, int64_t length, plat::LockKind kind,
                                     int limitMs) {
  return AcquireRegion(f, offset, length, kind, limitMs) == LockResult::Locked;
}
[[nodiscard]] bool ReleaseRegion(plat::File& f, int64_t offset, int64_t length);
// The kind of the gate and all-rows locks: a read-only handle can hold
// shared locks only; it writes nothing anyway.
inline plat::LockKind WriterKind(const IsamFileBlock* fb) {
  return fb->readOnly ? plat::LockKind::Shared : plat::LockKind::Exclusive;
}

// Header I/O.
[[nodiscard]] bool ReadDataHeader(IsamFileBlock* fb, uint8_t& marker);
// Every key header at open: area offsets, key lengths, row size; the open's
// error codes for a bad layout.
[[nodiscard]] bool ReadKeyLayout(IsamFileBlock* fb);
[[nodiscard]] bool WriteDataHeader(IsamFileBlock* fb, uint8_t marker);
// The headers as the fileblock holds them, laid out as on disk.
IsamDataHeader DataHeaderOf(const IsamFileBlock* fb, uint8_t marker);
IsamKeyHeader KeyHeaderOf(const IsamFileBlock* fb, int key);
[[nodiscard]] bool ReadKeyHeaders(IsamFileBlock* fb, uint32_t keyMask);  // bit k: key k
[[nodiscard]] bool WriteKeyHeader(IsamFileBlock* fb, int key);
// Every modified key header; those of neighbouring keys in one write.
[[nodiscard]] bool WriteKeyHeaders(IsamFileBlock* fb);
void RecomputeRows(IsamFileBlock* fb);
// Checks a key header's fields after it was read; false with 10010.
[[nodiscard]] bool CheckKeyPart(IsamFileBlock* fb, int key);
// The open's checks against what the caller knows of the set (isamlayout.cpp),
// false with 10010 for a disagreement or with the status of a failed read:
// the data file once its head is read and a dead writer's change undone,
// the index once its key headers are read.
[[nodiscard]] bool DataFitsLayout(IsamFileBlock* fb, const IsamLayout& layout);
[[nodiscard]] bool KeysFitLayout(IsamFileBlock* fb, const IsamLayout& layout);
// Sets the update marker on disk before the first change.
[[nodiscard]] bool EnsureUpdateMarker(IsamFileBlock* fb);
// Without the journal: the marker of the change under way, before its first
// write (called by JournalBefore, which every write of a change passes).
[[nodiscard]] bool WriteDueMarker(IsamFileBlock* fb);
// Writes every modified page and header with update marker 0 (or 1 when the
// marker is to stay); false with the status set.
[[nodiscard]] bool WriteBack(IsamFileBlock* fb);
// Marks the set damaged (10010); a write in progress leaves its marker on disk.
void FlagDamaged(IsamFileBlock* fb);

// Records reached by a key (isamreached.cpp), where the set's layout is
// known. After a find or step of `key` returned `ref` and the entry `k`:
// false with the set flagged damaged (10010) when the entry names no slot
// handed out.
[[nodiscard]] bool NoteReached(IsamFileBlock* fb, int key, IsamRef ref, std::string_view k);
// After the record at `ref` was read (its bytes as stored): false with the
// record cleared when an entry reached it and the record does not give that
// entry's key, or its slot is deleted: with the set flagged damaged (10010)
// while the entry stands in the index, else with 10200 (another station
// changed the record and its keys since the find).
[[nodiscard]] bool ReachedRecordFits(IsamFileBlock* fb, IsamRef ref, uint8_t* record);
// Before a write to `ref`: the record there is read and compared when an
// entry reached it and it was not read since.
[[nodiscard]] bool ReachedSlotFits(IsamFileBlock* fb, IsamRef ref);
// After a look-up by key that did not find `k`: false with the set flagged
// damaged (10010) when an item behind a page's count carries `k` and names
// a live record that gives it, while the index finds no such entry: an item
// a damaged count lost. Stale copies the engine leaves behind a count name
// a record deleted, or one that gives another key, or an entry that stands.
[[nodiscard]] bool KeyNotLost(IsamFileBlock* fb, int key, std::string_view k);
// After a step of a walk from one entry to the next (or to the end where
// `hi` is null): false with the set flagged damaged (10010) when an item
// behind a page's count between the two was lost, as KeyNotLost judges it.
[[nodiscard]] bool WalkPassedNothingLost(IsamFileBlock* fb, int key, std::string_view lo, IsamRef loRef,
                                         const std::string_view* hi, IsamRef hiRef);
// The record at `ref` changes (written, added, deleted): no entry reached it.
void ForgetReached(IsamFileBlock* fb, IsamRef ref);
// An entry of `key` goes or comes: no entry of that key reached `ref`.
void ForgetReachedEntry(IsamFileBlock* fb, int key, IsamRef ref);

// Records (isamrecords.cpp). Reads the record at `ref` as get record does:
// its slot's region tested unless a lock of this station is held, and, under
// a held read lock, served from the slots read around it.
[[nodiscard]] bool ReadRecord(IsamFileBlock* fb, IsamRef ref, void* buffer);
// Writes the slots appended and gathered so far; false with the status set
// and the change failed.
[[nodiscard]] bool WriteAppends(IsamFileBlock* fb);
// Takes the record appended at `offset` among those gathered, when it may
// wait (a journalled change, room for it on the disk taken ahead): false
// when it is to be written at once (those gathered written first), or with
// the status set when their write failed.
[[nodiscard]] bool GatherAppended(IsamFileBlock* fb, int64_t offset, const uint8_t* record, bool& gathered);
// Whether the slot is among them (they are the last ones handed out).
[[nodiscard]] inline bool Pending(const IsamFileBlock* fb, IsamRef ref) {
  const PendingAppends& a = fb->appends;
  return !a.bytes.empty() && int64_t{ref} * fb->parts[0].unitSize >= a.offset && ref <= fb->parts[0].used;
}
// At the end of a change: writes them and gives back the room not used.
[[nodiscard]] bool EndAppends(IsamFileBlock* fb);
// Forgets them unwritten: the change is undone (the journal cuts the file).
inline void DropAppends(IsamFileBlock* fb) {
  fb->appends = {};
}
// The slots read around records are forgotten: a new lock, or a change
// another fileblock of this process made.
inline void ForgetRecordWindow(IsamFileBlock* fb) {
  fb->window.valid = false;
}
// B-tree (isamtree.cpp).
[[nodiscard]] bool TreeInsert(IsamFileBlock* fb, int key, std::string_view k, IsamRef ref);
[[nodiscard]] bool TreeDelete(IsamFileBlock* fb, int key, std::string_view k, IsamRef ref);
[[nodiscard]] bool TreeFind(IsamFileBlock* fb, int key, std::string_view k, IsamRef& ref);
[[nodiscard]] bool TreeSearch(IsamFileBlock* fb, int key, IsamRef& ref, ShortStr& k);
[[nodiscard]] bool TreeFindDirection(IsamFileBlock* fb, int key, IsamRef& ref, ShortStr& k, int direction);
[[nodiscard]] bool TreeExists(IsamFileBlock* fb, int key, std::string_view k, IsamRef ref, bool& exists);
// The references of items carrying exactly `k` that stand behind the count
// of a page where `k` would stand, or below such items of an inner page
// (at most `room`, `found` of them); false with the status set when a page
// on the key's way cannot be read.
[[nodiscard]] bool TreeHidden(IsamFileBlock* fb, int key, std::string_view k, IsamRef* refs, int room,
                              int& found);
// An item behind a page's count.
struct HiddenItem {
  ShortString<kIsamMaxKeyLength> key;
  IsamRef ref = 0;
};
// The items behind the counts of the pages on the way to (lo, loRef) that
// stand between it and (hi, hiRef), or after it where `hi` is null (at most
// `room`); false with the status set when a page cannot be read.
[[nodiscard]] bool TreeHiddenBetween(IsamFileBlock* fb, int key, std::string_view lo, IsamRef loRef,
                                     const std::string_view* hi, IsamRef hiRef, HiddenItem* items, int room,
                                     int& found);
[[nodiscard]] bool TreeNext(IsamFileBlock* fb, int key, IsamRef& ref, ShortStr& k);
[[nodiscard]] bool TreePrev(IsamFileBlock* fb, int key, IsamRef& ref, ShortStr& k);
inline void InvalidatePosition(Part& part) {
  if (part.position.state == Position::State::Valid) part.position.state = Position::State::Lost;
}
inline void ClearPosition(Part& part) {
  part.position.state = Position::State::Cleared;
  part.position.depth = 0;
}

// The before-image journal (isamjournal.cpp). Opens (creating it when
// missing) the journal of a set opened for writing; with `used` its
// changes are journalled.
[[nodiscard]] bool OpenJournal(IsamFileBlock* fb, bool used);
// Opens the journal of a set opened read-only, when there is one: such a
// station cannot undo a dead writer's change, but tells it from damage.
void OpenJournalToRead(IsamFileBlock* fb);
// Whether the fileblock's changes go through the journal.
[[nodiscard]] bool JournalUsed(const IsamFileBlock* fb);
// A change begins: the headers as they are on disk are taken from memory;
// the update marker goes to disk just before the first overwrite. A set
// without a stamp gets one first, written and synced on its own, so that
// no journal names the stamp every such set shares. False (status set)
// when that write fails.
[[nodiscard]] bool BeginJournal(IsamFileBlock* fb);
// A page loaded for a change, still as on disk: its bytes are kept as its
// old bytes (a leaf, which the change will most likely write).
void JournalCapturePage(IsamFileBlock* fb, int key, const PageBuffer& page);
// Puts the old bytes of a region into the journal before its first
// overwrite in the current change; regions beyond the files' sizes at the
// change's start need none (the restore cuts the files back).
[[nodiscard]] bool JournalBefore(IsamFileBlock* fb, JournalTarget target, int64_t offset, int64_t length);
// The same for several regions of one file, the journal written once.
[[nodiscard]] bool JournalBefore(IsamFileBlock* fb, JournalTarget target, const JournalRegion* regions,
                                 int count);
// The same for everything the write-back is about to write, in one write.
[[nodiscard]] bool JournalBeforeWriteBack(IsamFileBlock* fb);
// The change is wholly written: the journal's finished mark is written
// (durable: after the syncs of the set's files, and synced itself), in the
// open gather when there is one, whose failure then fails the change.
[[nodiscard]] bool WriteJournalFinish(IsamFileBlock* fb);
// The change is wholly on disk: the journal is finished (its mark written
// now unless WriteJournalFinish wrote it), the change forgotten.
[[nodiscard]] bool FinishJournal(IsamFileBlock* fb);
// Before a change that is not journalled sets the update marker: a journal
// that an earlier, whole change left under way is marked finished, so that
// the marker of this change, cut short, is never taken for that one's.
[[nodiscard]] bool SettleJournal(IsamFileBlock* fb);
// At the close, under the write lock: a journal that this fileblock's last
// kill-safe change left under way, told finished by the set's stamp alone,
// gets its finished mark, so that a copy of the set put back later (a
// backup restored) finds no journal under way beside it.
[[nodiscard]] bool FinishJournalToldByStamp(IsamFileBlock* fb);
// Forgets the change in memory; what of it is in the journal stays there.
void DropJournalChange(IsamFileBlock* fb);
// Whether the journal is under way; false with the status set when it
// cannot be read. One written kill-safe waits to be restored only while the
// data file's update marker is set (`markerSet`): without it the change
// overwrote nothing, unless it does not belong to the set beside it: then
// it waits all the same, to be set aside. One synced before every
// overwrite waits to be restored either way: a power cut may have lost the
// marker but kept overwrites.
[[nodiscard]] bool JournalPending(IsamFileBlock* fb, bool markerSet, bool& pending);
// Restores the old bytes of a pending journal and finishes it; one written
// for another set or another state of this one (a journal naming no
// identity: unless the set is in the state it saved) is set aside instead,
// kept under a name of its own for the user to be told. False with
// 10010 (and nothing applied) when the journal is damaged or does not fit
// the set while its update marker is set, or with the operating-system
// failure. Without the marker such a journal is only marked finished. The
// fileblock's `own` change is restored even when its journal was marked
// finished already (the change met an error after that).
[[nodiscard]] bool RestoreJournal(IsamFileBlock* fb, bool markerSet, bool own = false);
// Creates (or replaces) a file holding exactly `bytes`; durable, they and
// the file's name reach the disk.
[[nodiscard]] bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes,
                                bool durable = false);
// After a station's unclean end while changes are only kill-safe: the set
// just opened is checked when the sets file beside the station log asks for
// it, or once per start of a kill-safe station that found the end
// (isamcheck.cpp). False, the set marked damaged and 10010 set, when it is
// not whole, or when it could not be checked.
[[nodiscard]] bool CheckAfterUncleanEnd(IsamFileBlock* fb);
// Enters the set in the list of the sets opened since the start.
void NoteSetOpened(const std::string& dataFile);
// Every station row of the network file gets every changed-part bit.
[[nodiscard]] bool MarkEveryRowChanged(plat::File& network);
// The region of the data header and of a key header.
inline constexpr int64_t kDataHeaderBytes = 21;
inline constexpr int64_t kKeyHeaderBytes = 28;

// Network protocol (isamnet.cpp).
[[nodiscard]] bool NetOpenCheck(IsamFileBlock* fb, bool networkMode, bool created);
[[nodiscard]] bool NetReadLock(IsamFileBlock* fb, bool temporary);
[[nodiscard]] bool NetWriteLock(IsamFileBlock* fb);
[[nodiscard]] bool NetUnlock(IsamFileBlock* fb);
[[nodiscard]] bool NetReleaseTemp(IsamFileBlock* fb);
[[nodiscard]] bool NetYieldReadLock(IsamFileBlock* fb);
// Other open fileblocks of the same set in this process learn what changed.
void NotifySiblings(IsamFileBlock* fb, uint32_t changed);
// Under a write lock, before the first overwrite of a journalled change:
// every other station is told of the parts changed, so that one finding the
// update marker of a station that died undoes its change (isamnet.cpp).
[[nodiscard]] bool AnnounceChange(IsamFileBlock* fb);

// The process's exclusive claims, by network-file identity.
[[nodiscard]] bool ClaimedByThisProcess(const plat::FileIdentity& id);

}  // namespace foundation::isam::detail
