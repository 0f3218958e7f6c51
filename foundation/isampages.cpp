// The page cache: a fixed number of page buffers shared by all open sets,
// reused least recently used first. A page is kept as it lies on disk, in the
// key's own item stride.

#include <algorithm>
#include <array>
#include <new>
#include <utility>
#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "foundation/isamintern.h"

namespace foundation::isam::detail {

namespace {

// Asks for a cache line to be fetched for writing (without waiting for it),
// where the processor has the instruction; else for reading.
void PrefetchForWrite(const uint8_t* at) {
#if defined(__x86_64__)
  static const bool prefetchW = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(0x80000001u, &a, &b, &c, &d) != 0 && (c & bit_PRFCHW) != 0;
  }();
  if (prefetchW) {
    asm volatile("prefetchw %0" : : "m"(*at));
    return;
  }
#endif
  __builtin_prefetch(at, 1);
}

// Whether a page read from disk needs no check: it was in order when the
// cache let it go, and nobody changed the index since, as far as this
// station knows. Its count is looked at all the same: a writer that does
// not keep to the locks, or a damaged disk, must not send a search past the
// buffer.
bool InOrderBefore(const Part& part, int32_t page, const uint8_t* bytes) {
  return part.orderedPages.contains(page) && Load16(bytes) <= part.itemsPerPage;
}

}  // namespace

void PageIndex::init(int buffers) {
  // At most half full: probes stay short.
  std::size_t size = 16;
  int bits = 4;
  while (size < static_cast<std::size_t>(buffers) * 2) size <<= 1, ++bits;
  slots_.assign(size, Slot{});
  mask_ = size - 1;
  shift_ = 64 - bits;
}

void PageIndex::insert(uint64_t id, int buffer) {
  std::size_t i = home(id);
  while (slots_[i].id != 0 && slots_[i].id != id) i = (i + 1) & mask_;
  slots_[i] = {id, buffer};
}

void PageIndex::erase(uint64_t id) {
  if (slots_.empty()) return;
  std::size_t i = home(id);
  while (slots_[i].id != id) {
    if (slots_[i].id == 0) return;
    i = (i + 1) & mask_;
  }
  // Backward shift: every later entry of the run that may sit in the hole
  // moves into it, so no look-up stops short of its entry.
  for (std::size_t j = (i + 1) & mask_; slots_[j].id != 0; j = (j + 1) & mask_) {
    const std::size_t h = home(slots_[j].id);
    const bool reachesHole = i <= j ? (h <= i || h > j) : (h <= i && h > j);
    if (reachesHole) {
      slots_[i] = slots_[j];
      i = j;
    }
  }
  slots_[i] = Slot{};
}

bool PageCache::init(int count) {
  clear();
  try {
    // One block more than there are buffers: the landing block.
    memory_.assign(static_cast<std::size_t>(count + 1) * (kMaxPageSize + kPageSlack), 0);
    buffers_.assign(static_cast<std::size_t>(count), PageBuffer{});
    map_.init(count);
  } catch (const std::bad_alloc&) {
    clear();
    return false;
  }
  for (int i = 0; i < count; ++i) {
    buffers_[i].bytes = memory_.data() + static_cast<std::size_t>(i) * (kMaxPageSize + kPageSlack);
    pushBack(i);
  }
  landing_ = memory_.data() + static_cast<std::size_t>(count) * (kMaxPageSize + kPageSlack);
  return true;
}

void PageCache::clear() {
  buffers_.clear();
  modified_.clear();
  memory_.clear();
  map_.clear();
  landing_ = nullptr;
  head_ = tail_ = -1;
}

void PageCache::unlink(int i) {
  PageBuffer& b = buffers_[i];
  (b.prev >= 0 ? buffers_[b.prev].next : head_) = b.next;
  (b.next >= 0 ? buffers_[b.next].prev : tail_) = b.prev;
  b.prev = b.next = -1;
}

void PageCache::pushBack(int i) {
  PageBuffer& b = buffers_[i];
  b.prev = tail_;
  b.next = -1;
  (tail_ >= 0 ? buffers_[tail_].next : head_) = i;
  tail_ = i;
}

void PageCache::release(int i) {
  PageBuffer& b = buffers_[i];
  if (b.fb) {
    map_.erase(Id(b.fb, b.key, b.page));
    b.fb->parts[b.key].orderedPages.set(b.page, false);
  }
  b.fb = nullptr;
  b.modified = false;
  // A free buffer is the first to be taken again.
  unlink(i);
  b.next = head_;
  (head_ >= 0 ? buffers_[head_].prev : tail_) = i;
  head_ = i;
}

int PageCache::beside(const PageBuffer& b, bool after) const {
  // Each row holds a page of every key in key order; rows follow each other.
  const int keys = b.fb->keys;
  int key = b.key + (after ? 1 : -1);
  int32_t page = b.page;
  if (key > keys) key = 1, ++page;
  if (key < 1) key = keys, --page;
  if (page < 1) return -1;
  const int i = map_.find(Id(b.fb, key, page));
  return i >= 0 && buffers_[i].modified && buffers_[i].pins == 0 ? i : -1;
}

void PageCache::inFileOrder(std::vector<int>& buffers) const {
  // Each row holds a page of every key in key order.
  std::sort(buffers.begin(), buffers.end(), [this](int a, int b) {
    const PageBuffer &x = buffers_[a], &y = buffers_[b];
    return x.page != y.page ? x.page < y.page : x.key < y.key;
  });
}

bool PageCache::writePages(const int* pages, int count) {
  if (count == 0) return true;
  IsamFileBlock* fb = buffers_[pages[0]].fb;
  regions_.clear();
  pieces_.clear();
  for (int n = 0; n < count; ++n) {
    const PageBuffer& b = buffers_[pages[n]];
    const Part& part = fb->parts[b.key];
    const int64_t offset = static_cast<int64_t>(b.page) * fb->rowSize + part.areaOffset;
    regions_.push_back({offset, part.unitSize});
    pieces_.push_back({&fb->index, offset, b.bytes, static_cast<std::size_t>(part.unitSize)});
  }
  if (!JournalBefore(fb, JournalTarget::Index, regions_.data(), count) ||
      !WriteScattered(writer_, pieces_.data(), count)) {
    return false;
  }
  for (int n = 0; n < count; ++n) buffers_[pages[n]].modified = false;
  return true;
}

bool PageCache::writeWithNeighbours(int i) {
  writing_.clear();
  writing_.push_back(i);
  for (const bool after : {false, true}) {
    int n = 0;
    for (int j = beside(buffers_[i], after); j >= 0 && n < kMaxRun / 2; j = beside(buffers_[j], after), ++n)
      writing_.push_back(j);
  }
  inFileOrder(writing_);
  return writePages(writing_.data(), static_cast<int>(writing_.size()));
}

PageBuffer* PageCache::take(IsamFileBlock* fb, int key, int32_t page) {
  int victim = head_;
  while (victim >= 0 && buffers_[victim].pins > 0) victim = buffers_[victim].next;
  if (victim < 0) {
    Fail(kIsamTooFewBuffers);
    return nullptr;
  }
  PageBuffer& b = buffers_[victim];
  if (b.fb && b.modified && !writeWithNeighbours(victim)) {
    b.fb->damaged = true;
    return nullptr;
  }
  if (b.fb) {
    map_.erase(Id(b.fb, b.key, b.page));
    // What the set's disk holds now is what the buffer held.
    b.fb->parts[b.key].orderedPages.set(b.page, b.checked);
  }
  b.fb = fb;
  b.key = key;
  b.page = page;
  b.modified = false;
  b.checked = false;
  map_.insert(Id(fb, key, page), victim);
  unlink(victim);
  pushBack(victim);
  return &b;
}

PageBuffer* PageCache::fetch(IsamFileBlock* fb, int key, int32_t page) {
  if (const int i = map_.find(Id(fb, key, page)); i >= 0) {
    if (i != tail_) {
      unlink(i);
      pushBack(i);
    }
    return &buffers_[i];
  }
  PageBuffer* b = take(fb, key, page);
  if (!b) return nullptr;
  const Part& part = fb->parts[key];
  const int64_t offset = static_cast<int64_t>(page) * fb->rowSize + part.areaOffset;
  const auto size = static_cast<std::size_t>(part.unitSize);
  // The page is read into the landing block, which is in the processor's
  // cache, and the block becomes the buffer's: the buffer's own memory,
  // untouched since its page was last used, becomes the landing block and
  // is fetched for writing while the caller goes on with the page.
  if (!ReadExact(fb, fb->index, offset, landing_, size)) {
    release(static_cast<int>(b - buffers_.data()));
    return nullptr;
  }
  std::swap(b->bytes, landing_);
  for (std::size_t at = 0; at < size; at += 64) PrefetchForWrite(landing_ + at);
  b->checked = InOrderBefore(part, page, b->bytes);
  return b;
}

void PageCache::readAhead(IsamFileBlock* fb, int key, const int32_t* pages, int count) {
  // With the whole-file read lock every read holds the file: pages are read
  // one by one, as asked for; so are pages out of a map of the file, which
  // cost no call.
  if (isamSettings().wholeFileReadLock || fb->index.readsMapped()) return;
  const Part& part = fb->parts[key];
  count = std::min(count, readAheadLimit());
  std::array<std::pair<int64_t, int32_t>, kMaxReadAhead> wanted{};  // (offset, page)
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const int32_t page = pages[i];
    if (page < 1 || page > part.used || map_.find(Id(fb, key, page)) >= 0) continue;
    wanted[n++] = {static_cast<int64_t>(page) * fb->rowSize + part.areaOffset, page};
  }
  std::sort(wanted.begin(), wanted.begin() + n);
  n = static_cast<int>(std::unique(wanted.begin(), wanted.begin() + n) - wanted.begin());
  if (n == 0) return;
  std::array<plat::ReadPiece, kMaxReadAhead> pieces{};
  std::array<int, kMaxReadAhead> taken{};
  // Reading ahead never fails the operation that asked: a buffer that
  // cannot be had (a write-back that fails is reported when it is tried
  // again) ends it.
  struct KeepStatus {
    IsamStatus kept = isamStatus();
    ~KeepStatus() { isamStatus() = kept; }
  } keepStatus;
  int got = 0;
  for (; got < n; ++got) {
    PageBuffer* b = take(fb, key, wanted[got].second);
    if (!b) break;
    pin(b);  // not taken again for a later page of this read
    taken[got] = static_cast<int>(b - buffers_.data());
    pieces[got] = {wanted[got].first, b->bytes, static_cast<std::size_t>(part.unitSize)};
  }
  if (got == 0) return;
  const bool read = reader_.read(fb->index, pieces.data(), got);
  for (int i = 0; i < got; ++i) {
    PageBuffer& b = buffers_[taken[i]];
    unpin(&b);
    if (read) {
      b.checked = InOrderBefore(part, wanted[i].second, b.bytes);
    } else {
      release(taken[i]);
    }
  }
}

PageBuffer* PageCache::fresh(IsamFileBlock* fb, int key, int32_t page) {
  PageBuffer* b = nullptr;
  if (const int i = map_.find(Id(fb, key, page)); i >= 0) {
    b = &buffers_[i];
    unlink(i);
    pushBack(i);
  } else {
    b = take(fb, key, page);
    if (!b) return nullptr;
  }
  std::fill_n(b->bytes, fb->parts[key].unitSize, uint8_t{0});
  markModified(b);
  b->checked = true;
  return b;
}

void PageCache::modifiedOf(const IsamFileBlock* fb, std::vector<int>& out) {
  std::size_t kept = 0;
  for (const int i : modified_) {
    PageBuffer& b = buffers_[static_cast<std::size_t>(i)];
    if (!b.modified) {
      b.listed = false;
      continue;
    }
    modified_[kept++] = i;
    if (b.fb == fb) out.push_back(i);
  }
  modified_.resize(kept);
}

bool PageCache::writeBack(IsamFileBlock* fb) {
  // In file order, in as few calls as the pages allow.
  writing_.clear();
  modifiedOf(fb, writing_);
  inFileOrder(writing_);
  return writePages(writing_.data(), static_cast<int>(writing_.size()));
}

void PageCache::drop(IsamFileBlock* fb, int key) {
  for (int i = 0; i < size(); ++i) {
    if (buffers_[i].fb == fb && (key == 0 || buffers_[i].key == key)) release(i);
  }
  // The pages may have changed on disk: each is checked again when read.
  for (int k = key == 0 ? 1 : key; k <= (key == 0 ? fb->keys : key); ++k) fb->parts[k].orderedPages.clear();
}

const std::vector<std::pair<int, int32_t>>& PageCache::modifiedPages(const IsamFileBlock* fb) {
  found_.clear();
  modifiedOf(fb, found_);
  pages_.clear();
  for (const int i : found_) pages_.emplace_back(buffers_[i].key, buffers_[i].page);
  return pages_;
}

bool PageCache::hasModified(const IsamFileBlock* fb) {
  return std::any_of(modified_.begin(), modified_.end(), [&](int i) {
    const PageBuffer& b = buffers_[static_cast<std::size_t>(i)];
    return b.fb == fb && b.modified;
  });
}

}  // namespace foundation::isam::detail
