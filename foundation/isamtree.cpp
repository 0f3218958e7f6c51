// The B-trees of the index file: search, stepping, insertion with spreading
// to a neighbour before a split, deletion with borrowing before a merge, and
// the free-page chain. Every page is checked when it is read (once while no
// one else changes it on disk), so a damaged index gives 10010 and never a
// crash.

#include <algorithm>
#include <climits>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/isamintern.h"

namespace foundation::isam::detail {

namespace {

// Search target below every reference: the first of equal keys.
constexpr IsamRef kBeforeAll = INT32_MIN;

// Unsigned byte order over keys of at most 30 bytes: eight bytes at a time,
// compared as big-endian numbers.
[[gnu::always_inline]] inline int CompareKeys(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  const auto word = [](const char* at) {
    uint64_t x;
    std::memcpy(&x, at, 8);
    return __builtin_bswap64(x);
  };
  std::size_t i = 0;
  for (; i + 8 <= common; i += 8) {
    const uint64_t x = word(a.data() + i), y = word(b.data() + i);
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < common) {
    if (common >= 8) {
      // The last eight bytes, overlapping bytes already found equal.
      const uint64_t x = word(a.data() + common - 8), y = word(b.data() + common - 8);
      if (x != y) return x < y ? -1 : 1;
    } else {
      for (; i < common; ++i) {
        const auto x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
        if (x != y) return x < y ? -1 : 1;
      }
    }
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

[[gnu::always_inline]] inline int CompareItems(std::string_view ka, IsamRef ra, std::string_view kb,
                                               IsamRef rb) {
  if (const int c = CompareKeys(ka, kb); c != 0) return c;
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

// Two keys that both stand in page buffers, which have room to read 32 bytes
// from any key: the first differing byte found sixteen at a time.
[[gnu::always_inline]] inline int ComparePageKeys(std::string_view a, std::string_view b) {
#if defined(__SSE2__)
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t at = 0; at < common; at += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data() + at));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data() + at));
    const unsigned differ = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
    if (differ != 0) {
      const std::size_t i = at + static_cast<std::size_t>(__builtin_ctz(differ));
      if (i >= common) break;
      return static_cast<uint8_t>(a[i]) < static_cast<uint8_t>(b[i]) ? -1 : 1;
    }
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
#else
  return CompareKeys(a, b);
#endif
}

// A key of at most 30 characters into the caller's string, by copies of
// fixed length (a walk does this for every key it returns).
void AssignKey(ShortStr& out, std::string_view key) {
  const std::size_t n = key.size();
  out.resize(n);
  char* d = out.data();
  const char* s = key.data();
  if (n >= 16) {
    std::memcpy(d, s, 16);
    std::memcpy(d + n - 16, s + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(d, s, 8);
    std::memcpy(d + n - 8, s + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(d, s, 4);
    std::memcpy(d + n - 4, s + n - 4, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) d[i] = s[i];
  }
}

// A page seen through its key's layout: count, left child, items of
// (reference, right child, key as a short string).
class Node {
 public:
  Node(uint8_t* bytes, const Part& part) : b_(bytes), stride_(part.stride), keyLength_(part.keyLength) {}
  int count() const { return Load16(b_); }
  void setCount(int n) { Store16(b_, static_cast<uint16_t>(n)); }
  uint8_t* item(int i) const { return b_ + 6 + static_cast<std::ptrdiff_t>(i) * stride_; }
  IsamRef ref(int i) const { return Load32(item(i)); }
  int32_t right(int i) const { return Load32(item(i) + 4); }
  void setRight(int i, int32_t page) { Store32(item(i) + 4, page); }
  std::string_view key(int i) const { return KeyOf(item(i), keyLength_); }
  int32_t child(int pointer) const { return pointer == 0 ? Load32(b_ + 2) : right(pointer - 1); }
  void setLeft(int32_t page) { Store32(b_ + 2, page); }
  bool leaf() const { return Load32(b_ + 2) == 0; }

  static std::string_view KeyOf(const uint8_t* item, int keyLength) {
    const int len = std::min<int>(item[8], keyLength);
    return {reinterpret_cast<const char*>(item + 9), static_cast<std::size_t>(len)};
  }

  // The first item not below (key, ref), the key sought with room behind it
  // (SoughtKey).
  int lowerBound(std::string_view key, IsamRef ref) const {
    int lo = 0, hi = count();
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      int c = ComparePageKeys(this->key(mid), key);
      if (c == 0) c = this->ref(mid) < ref ? -1 : (this->ref(mid) > ref ? 1 : 0);
      if (c < 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  }

 private:
  uint8_t* b_;
  int stride_;
  int keyLength_;
};

// A key sought in the pages, copied with room behind it, so that it is
// compared sixteen bytes at a time like the keys in a page buffer. A key in
// a page has at most 30 bytes: a longer one sought compares as its first 31.
class SoughtKey {
 public:
  explicit SoughtKey(std::string_view key) : size_(std::min<std::size_t>(key.size(), kIsamMaxKeyLength + 1)) {
    if (size_ > 0) std::memcpy(room_, key.data(), size_);
  }
  std::string_view view() const { return {room_, size_}; }

 private:
  char room_[kIsamMaxKeyLength + 32] = {};
  std::size_t size_;
};

// Items outside a page, for the reshuffles of splits, spreads and merges.
struct ItemRun {
  int stride = 0;
  int32_t left = 0;
  std::vector<uint8_t> bytes;

  int count() const { return static_cast<int>(bytes.size()) / stride; }
  uint8_t* item(int i) { return bytes.data() + static_cast<std::ptrdiff_t>(i) * stride; }
  void append(const uint8_t* items, int n) {
    bytes.insert(bytes.end(), items, items + static_cast<std::ptrdiff_t>(n) * stride);
  }
};

ItemRun RunOf(const Node& n, const Part& part) {
  ItemRun run{part.stride, n.child(0), {}};
  run.append(n.item(0), n.count());
  return run;
}

// Fills a page with items [from, to) of a run and the given left child.
void FillPage(Node& n, ItemRun& run, int from, int to, int32_t left) {
  n.setLeft(left);
  n.setCount(to - from);
  if (to > from) std::memcpy(n.item(0), run.item(from), static_cast<std::size_t>(to - from) * run.stride);
}

// The key's pages, checked as they are fetched.
class Tree {
 public:
  // `changing`: the pages loaded are for a change, whose journal keeps
  // the old bytes of the leaves as they are loaded.
  Tree(IsamFileBlock* fb, int key, bool changing = false)
      : fb_(fb), key_(key), part_(fb->parts[key]), cache_(engine().cache), changing_(changing) {}

  Part& part() { return part_; }
  bool unique() const { return part_.duplicates == 0; }

  bool load(int32_t page, PageRef& out) {
    if (!loadRaw(page, out)) return false;
    PageBuffer* b = out.get();
    if (b->checked) return true;
    // A page read from disk: at most a page of items, in ascending order.
    const Node n(b->bytes, part_);
    const int count = n.count();
    if (count > part_.itemsPerPage) return damaged();
    const bool byKeyOnly = unique();
    std::string_view before = count > 0 ? n.key(0) : std::string_view();
    IsamRef beforeRef = count > 0 && !byKeyOnly ? n.ref(0) : 0;
    for (int i = 1; i < count; ++i) {
      const std::string_view key = n.key(i);
      const IsamRef ref = byKeyOnly ? 0 : n.ref(i);
      const int c = ComparePageKeys(before, key);
      if (c > 0 || (c == 0 && beforeRef >= ref)) return damaged();
      before = key;
      beforeRef = ref;
    }
    b->checked = true;
    return true;
  }
  // A page as it is, also a free one.
  bool loadRaw(int32_t page, PageRef& out) {
    if (page < 1 || page > part_.used) return damaged();
    // The page of the last load is often wanted again at once; its buffer
    // still holds it unless the buffer was taken for another page.
    PageBuffer* b = last_;
    if (!b || b->fb != fb_ || b->key != key_ || b->page != page) {
      b = cache_.fetch(fb_, key_, page);
      if (!b) return false;
      last_ = b;
    }
    if (changing_ && !b->modified) JournalCapturePage(fb_, key_, *b);
    out = PageRef(cache_, b);
    return true;
  }
  Node node(const PageRef& r) const { return Node(r.bytes(), part_); }

  // A walk goes on from the buffer its page stood in, without asking the
  // cache, as long as the buffer still holds that page.
  void resume(const PageBuffer* b) { last_ = const_cast<PageBuffer*>(b); }
  const PageBuffer* lastLoaded() const { return last_; }

  bool damaged() {
    FlagDamaged(fb_);
    return false;
  }

  // A walk that has come down to a leaf reads the leaves it will come to
  // next under the same parent (all leaves lie at one depth) in few calls.
  // The pages are cached as any page read under this lock.
  void readAheadBeside(const Position& pos, bool forward) {
    if (changing_ || pos.depth == 0) return;
    const Position::Level& parent = pos.path[pos.depth - 1];
    const PageBuffer* b = cache_.cached(fb_, key_, parent.page);
    if (!b || !b->checked) return;
    const Node n(b->bytes, part_);
    std::array<int32_t, 32> pages{};
    int count = 0;
    const int limit = std::min<int>(cache_.readAheadLimit(), static_cast<int>(pages.size()));
    for (int i = parent.index + (forward ? 1 : -1); i >= 0 && i <= n.count() && count < limit;
         i += forward ? 1 : -1)
      pages[count++] = n.child(i);
    // The next leaf cached: the last read ahead fetched it, and the read
    // waits until the walk comes to one that is not.
    if (count == 0 || cache_.cached(fb_, key_, pages[0])) return;
    cache_.readAhead(fb_, key_, pages.data(), count);
  }

  // ---- positions ----

  enum class Seek { Found, End, Error };

  // Puts pos on the first item not below (key, ref).
  Seek lowerBound(std::string_view key, IsamRef ref, Position& pos) {
    pos.depth = 0;
    pos.walked = 0;
    pos.fromEnd = false;
    part_.searchPastCount = false;
    int32_t page = part_.root;
    if (page == 0) return Seek::End;
    const SoughtKey sought(key);
    key = sought.view();
    for (;;) {
      if (pos.depth == kMaxDepth) return damaged(), Seek::Error;
      PageRef r;
      if (!load(page, r)) return Seek::Error;
      const Node n = node(r);
      const int i = n.lowerBound(key, ref);
      part_.searchPastCount |= i == n.count();
      pos.path[pos.depth++] = {page, i};
      if (i < n.count() && CompareItems(n.key(i), n.ref(i), key, ref) == 0) return Seek::Found;
      const int32_t child = n.child(i);
      if (child == 0) return i < n.count() ? Seek::Found : ascendForward(pos);
      page = child;
    }
  }

  // From a leaf position past its last item to the following item above it.
  Seek ascendForward(Position& pos) {
    for (int level = pos.depth - 2; level >= 0; --level) {
      PageRef r;
      if (!load(pos.path[level].page, r)) return Seek::Error;
      if (pos.path[level].index < node(r).count()) {
        pos.depth = level + 1;
        return Seek::Found;
      }
    }
    pos.depth = 0;
    return Seek::End;
  }

  // Descends from `page` along the leftmost (or rightmost) children to an item.
  Seek descend(int32_t page, bool leftmost, Position& pos) {
    for (;;) {
      if (pos.depth == kMaxDepth) return damaged(), Seek::Error;
      PageRef r;
      if (!load(page, r)) return Seek::Error;
      const Node n = node(r);
      const int pointer = leftmost ? 0 : n.count();
      const int32_t child = n.child(pointer);
      if (child == 0) {
        if (n.count() == 0) return damaged(), Seek::Error;
        readAheadBeside(pos, leftmost);
        pos.path[pos.depth++] = {page, leftmost ? 0 : n.count() - 1};
        return Seek::Found;
      }
      pos.path[pos.depth++] = {page, pointer};
      page = child;
    }
  }

  Seek first(Position& pos) {
    pos.depth = 0;
    return part_.root == 0 ? Seek::End : descend(part_.root, true, pos);
  }
  Seek last(Position& pos) {
    pos.depth = 0;
    return part_.root == 0 ? Seek::End : descend(part_.root, false, pos);
  }

  Seek next(Position& pos) {
    Position::Level& at = pos.path[pos.depth - 1];
    PageRef r;
    if (!load(at.page, r)) return Seek::Error;
    const Node n = node(r);
    if (at.index >= n.count()) return damaged(), Seek::Error;
    if (const int32_t child = n.child(at.index + 1); child != 0) {
      at.index += 1;
      return descend(child, true, pos);
    }
    at.index += 1;
    return at.index < n.count() ? Seek::Found : ascendForward(pos);
  }

  Seek prev(Position& pos) {
    Position::Level& at = pos.path[pos.depth - 1];
    PageRef r;
    if (!load(at.page, r)) return Seek::Error;
    const Node n = node(r);
    if (at.index >= n.count()) return damaged(), Seek::Error;
    if (const int32_t child = n.child(at.index); child != 0) return descend(child, false, pos);
    if (at.index > 0) {
      at.index -= 1;
      return Seek::Found;
    }
    for (int level = pos.depth - 2; level >= 0; --level) {
      if (pos.path[level].index > 0) {
        pos.path[level].index -= 1;
        pos.depth = level + 1;
        return Seek::Found;
      }
    }
    pos.depth = 0;
    return Seek::End;
  }

  // The item under pos: remembered as the last one returned.
  bool read(Position& pos, IsamRef& ref, ShortStr& key) {
    std::string_view found;
    if (!look(pos, ref, found)) return false;
    AssignKey(key, found);
    return true;
  }
  // The same, the key seen in its page (valid while the page stays cached).
  bool look(Position& pos, IsamRef& ref, std::string_view& found) {
    PageRef r;
    const Position::Level& at = pos.path[pos.depth - 1];
    if (!load(at.page, r)) return false;
    const Node n = node(r);
    if (at.index >= n.count()) return damaged();
    ref = n.ref(at.index);
    found = n.key(at.index);
    pos.state = Position::State::Valid;
    pos.haveLast = true;
    // A copy of fixed length (the buffer holds a page of the widest stride
    // behind every item): the bytes after the key are never looked at.
    pos.lastKey.length = static_cast<uint8_t>(found.size());
    std::memcpy(pos.lastKey.chars, found.data(), kIsamMaxKeyLength);
    pos.lastRef = ref;
    return true;
  }

  // ---- items behind a count ----

  // The references of the items that carry exactly `k` and stand behind the
  // count of a page on the key's way down, where `k` would stand, and in
  // the pages such items of an inner page lead to: items a count lowered
  // by damage no longer counts, or stale copies the engine left behind
  // (the caller tells them apart). False with the status set when a page
  // on the way cannot be read or is damaged.
  bool hidden(std::string_view k, IsamRef* refs, int room, int& found) {
    found = 0;
    const SoughtKey sought(k);
    const std::string_view key = sought.view();
    return wayDown(key, kBeforeAll, [&](const Node& n, int& i, int depth) {
      if (i == n.count()) {
        const int32_t shadow = behindCount(n, key, refs, room, found);
        if (shadow != 0) shadowSearch(shadow, key, kMaxDepth - depth - 1, refs, room, found);
      }
      return true;
    });
  }

  // The way down from the root to where (key, ref) stands or would stand:
  // `visit(page, index, depth)` at each page, which may move the index the
  // way goes on by, or end the way with false. False with the status set
  // when a page cannot be read.
  template <typename Visit>
  bool wayDown(std::string_view key, IsamRef ref, Visit visit) {
    int32_t page = part_.root;
    for (int depth = 0; page != 0; ++depth) {
      if (depth == kMaxDepth) return damaged();
      PageRef r;
      if (!load(page, r)) return false;
      const Node n = node(r);
      int i = n.lowerBound(key, ref);
      if (!visit(n, i, depth)) return true;
      page = n.child(i);
    }
    return true;
  }

  // The uncounted items of the pages on the way to the item (lo, loRef)
  // that stand after it and before (hi, hiRef) in order (no bound where
  // `hi` is null): where a walk stepped from the one to the other, items a
  // count lowered by damage hid, or stale copies (the caller tells them
  // apart). Only the pages where the item's successor is not counted are
  // looked into. False with the status set when a page cannot be read.
  bool hiddenBetween(std::string_view lo, IsamRef loRef, const std::string_view* hi, IsamRef hiRef,
                     HiddenItem* items, int room, int& found) {
    found = 0;
    const bool byKeyOnly = unique();
    const auto refOf = [byKeyOnly](IsamRef ref) { return byKeyOnly ? IsamRef{0} : ref; };
    const SoughtKey from(lo);
    const SoughtKey to(hi ? *hi : std::string_view());
    const IsamRef fromRef = byKeyOnly ? kBeforeAll : loRef;
    // Whether an item stands after (lo, loRef), and before (hi, hiRef); a
    // noted one takes the place of the next.
    const auto after = [&](std::string_view at, IsamRef ref) {
      return CompareItems(at, refOf(ref), lo, refOf(loRef)) > 0;
    };
    const auto before = [&](std::string_view at, IsamRef ref) {
      return !hi || CompareItems(at, refOf(ref), to.view(), refOf(hiRef)) < 0;
    };
    const auto note = [&](std::string_view at, IsamRef ref) {
      HiddenItem& item = items[found++];
      item.key.length = static_cast<uint8_t>(at.size());
      std::memcpy(item.key.chars, at.data(), at.size());
      item.ref = ref;
    };
    return wayDown(from.view(), fromRef, [&](const Node& n, int& i, int depth) {
      if (i < n.count() && !after(n.key(i), n.ref(i))) {
        // Its successor is the first item below it, or the next in its page.
        if (!n.leaf() || i + 1 < n.count()) return false;
        i += 1;
      }
      if (i != n.count()) return true;
      int32_t shadow = 0;
      for (int j = n.count(); j < part_.itemsPerPage && found < room; ++j) {
        if (n.item(j)[8] > part_.keyLength) break;  // no item the engine wrote
        const std::string_view at = n.key(j);
        if (j > 0 && CompareItems(n.key(j - 1), refOf(n.ref(j - 1)), at, refOf(n.ref(j))) >= 0) break;
        if (!before(at, n.ref(j))) break;
        if (after(at, n.ref(j))) {
          note(at, n.ref(j));
        } else if (!n.leaf()) {
          shadow = n.right(j);  // the keys after it stand below
        }
      }
      // The way on below an uncounted item: such a page may since have been
      // freed or taken for another place, so nothing there is damage.
      const IsamStatus kept = isamStatus();
      for (int levels = kMaxDepth - depth - 1; shadow >= 1 && shadow <= part_.used && levels > 0; --levels) {
        PageRef r;
        if (!loadRaw(shadow, r)) break;
        const Node below = node(r);
        if (below.count() > part_.itemsPerPage) break;
        const int k = below.lowerBound(from.view(), fromRef);
        for (int j = k; j < below.count() && found < room && before(below.key(j), below.ref(j)); ++j) {
          if (after(below.key(j), below.ref(j))) note(below.key(j), below.ref(j));
        }
        shadow = below.child(k);
      }
      isamStatus() = kept;
      return true;
    });
  }

  // Whether `page` holds an item behind its count that stands between
  // (lo, loRef) and (hi, hiRef) in order: only such an item can be a key a
  // damaged count hid where a walk stepped out of the page or into it. True
  // where the page cannot be read, for the whole look to tell.
  bool holdsHiddenBetween(int32_t page, std::string_view lo, IsamRef loRef, std::string_view hi,
                          IsamRef hiRef) {
    const IsamStatus kept = isamStatus();
    PageRef r;
    const bool read = load(page, r);
    isamStatus() = kept;
    if (!read) return true;
    const Node n = node(r);
    const bool byKeyOnly = unique();
    const auto refOf = [byKeyOnly](IsamRef ref) { return byKeyOnly ? IsamRef{0} : ref; };
    for (int j = n.count(); j < part_.itemsPerPage; ++j) {
      if (n.item(j)[8] > part_.keyLength) break;  // no item the engine wrote
      const std::string_view at = n.key(j);
      if (j > 0 && CompareItems(n.key(j - 1), refOf(n.ref(j - 1)), at, refOf(n.ref(j))) >= 0) break;
      if (CompareItems(at, refOf(n.ref(j)), hi, refOf(hiRef)) >= 0) break;
      if (CompareItems(at, refOf(n.ref(j)), lo, refOf(loRef)) > 0) return true;
    }
    return false;
  }

  // The uncounted items of a page that follow its counted ones in order,
  // up to the sought key: those carrying it noted; of an inner page, the
  // child left of where the key would stand among them (0: none).
  int32_t behindCount(const Node& n, std::string_view key, IsamRef* refs, int room, int& found) const {
    const int count = n.count();
    const bool byKeyOnly = unique();
    int32_t shadow = 0;
    for (int j = count; j < part_.itemsPerPage; ++j) {
      if (n.item(j)[8] > part_.keyLength) break;  // no item the engine wrote
      const std::string_view at = n.key(j);
      if (j > 0) {
        const int order =
            CompareItems(n.key(j - 1), byKeyOnly ? 0 : n.ref(j - 1), at, byKeyOnly ? 0 : n.ref(j));
        if (order >= 0) break;
      }
      const int c = ComparePageKeys(at, key);
      if (c > 0) break;
      if (c == 0 && found < room) refs[found++] = n.ref(j);
      if (c < 0 && !n.leaf()) shadow = n.right(j);
    }
    return shadow;
  }

  // The way down from a page an uncounted item leads to, at most `levels`
  // pages: the items carrying the key noted. Such a page may since have been
  // freed or taken for another place, so nothing in it is trusted and
  // nothing there is damage.
  void shadowSearch(int32_t page, std::string_view key, int levels, IsamRef* refs, int room, int& found) {
    const IsamStatus kept = isamStatus();
    for (; page >= 1 && page <= part_.used && levels > 0; --levels) {
      PageRef r;
      if (!loadRaw(page, r)) break;
      const Node n = node(r);
      if (n.count() > part_.itemsPerPage) break;
      const int i = n.lowerBound(key, kBeforeAll);
      for (int j = i; j < n.count() && ComparePageKeys(n.key(j), key) == 0; ++j) {
        if (found < room) refs[found++] = n.ref(j);
      }
      page = n.child(i);
    }
    isamStatus() = kept;
  }

  // ---- pages ----

  bool checkFreeChain() {
    std::vector<bool> seen(static_cast<std::size_t>(part_.used) + 1, false);
    int32_t page = part_.firstFree;
    int32_t n = 0;
    for (; page != -1; ++n) {
      if (n >= part_.freeCount || page < 1 || page > part_.used || seen[page]) return damaged();
      seen[page] = true;
      PageRef r;
      if (!loadRaw(page, r)) return false;
      page = Load32(r.bytes());
    }
    if (n != part_.freeCount) return damaged();
    part_.freeChainChecked = true;
    return true;
  }

  bool allocate(PageRef& out) {
    if (part_.firstFree != -1) {
      if (!part_.freeChainChecked && !checkFreeChain()) return false;
      if (!loadRaw(part_.firstFree, out)) return false;
      part_.firstFree = Load32(out.bytes());
      part_.freeCount -= 1;
      std::fill_n(out.bytes(), part_.unitSize, uint8_t{0});
    } else {
      const int32_t page = part_.used + 1;
      if (page > fb_->rows && !growIndexFile(page)) return false;
      part_.used = page;
      PageBuffer* b = cache_.fresh(fb_, key_, page);
      if (!b) return false;
      out = PageRef(cache_, b);
    }
    out.setModified();
    changed();
    return true;
  }

  void release(PageRef& r) {
    Store32(r.bytes(), part_.firstFree);
    r.get()->checked = false;  // a free page holds no items
    r.setModified();
    part_.firstFree = r.page();
    part_.freeCount += 1;
    changed();
  }

  // The file grows by whole zero-filled rows; never shrinks.
  bool growIndexFile(int32_t page) {
    const int64_t needed = (static_cast<int64_t>(page) + 1) * fb_->rowSize;
    const int64_t size = fb_->index.size();
    if (size < 0) {
      FailOs(fb_->index.error(), kOpFileSize);
      return false;
    }
    if (size < needed && !fb_->index.truncate(needed)) {
      FailOs(fb_->index.error(), kOpWrite);
      return false;
    }
    fb_->rows = page;
    return true;
  }

  void changed() {
    part_.headerModified = true;
    part_.touched = true;
  }

  // ---- insertion ----

  bool insert(std::string_view key, IsamRef ref) {
    const SoughtKey sought(key);
    const std::size_t stride = static_cast<std::size_t>(part_.stride);
    uint8_t item[kMaxStride] = {};
    Store32(item, ref);
    item[8] = static_cast<uint8_t>(key.size());
    std::memcpy(item + 9, key.data(), key.size());

    if (part_.root == 0) {
      PageRef r;
      if (!allocate(r)) return false;
      Node n = node(r);
      n.setCount(1);
      std::memcpy(n.item(0), item, stride);
      part_.root = r.page();
      return counted(+1);
    }

    // Down to the leaf, refusing a key that is there already.
    Position path;
    const IsamRef target = unique() ? kBeforeAll : ref;
    int32_t page = part_.root;
    for (;;) {
      if (path.depth == kMaxDepth) return damaged();
      PageRef r;
      if (!load(page, r)) return false;
      const Node n = node(r);
      const int i = n.lowerBound(sought.view(), target);
      if (i < n.count() && CompareKeys(n.key(i), key) == 0 && (unique() || n.ref(i) == ref)) {
        Fail(kIsamKeyExists);
        return false;
      }
      path.path[path.depth++] = {page, i};
      const int32_t child = n.child(i);
      if (child == 0) break;
      page = child;
    }

    // Insert at the leaf; overflow moves up.
    for (int level = path.depth - 1;; --level) {
      const int32_t pageNr = path.path[level].page;
      const int at = path.path[level].index;
      PageRef r;
      if (!load(pageNr, r)) return false;
      Node n = node(r);
      if (n.count() < part_.itemsPerPage) {
        uint8_t* slot = n.item(at);
        std::memmove(slot + part_.stride, slot, static_cast<std::size_t>(n.count() - at) * part_.stride);
        std::memcpy(slot, item, stride);
        n.setCount(n.count() + 1);
        r.setModified();
        changed();
        return counted(+1);
      }
      ItemRun run{part_.stride, n.child(0), {}};
      run.append(n.item(0), at);
      run.append(item, 1);
      run.append(n.item(at), n.count() - at);

      if (level == 0) return splitRoot(r, run) && counted(+1);

      Sibling sib;
      if (!sibling(path, level, sib)) return false;
      const Node parent = node(sib.parentRef);
      const Node neighbour = node(sib.neighbourRef);
      if (neighbour.count() < part_.itemsPerPage) {
        ItemRun all = sib.onTheRight ? joined(run, parent, sib.sep, RunOf(neighbour, part_))
                                     : joined(RunOf(neighbour, part_), parent, sib.sep, run);
        const int leftCount = (all.count() - 1) / 2;
        spread(all, leftCount, sib.left(r), sib.right(r), sib.parentRef, sib.sep);
        return counted(+1);
      }

      // Split: the middle item moves up into the parent.
      PageRef qr;
      if (!allocate(qr)) return false;
      const int mid = part_.itemsPerPage / 2;
      Node q = node(qr);
      FillPage(n, run, 0, mid, run.left);
      FillPage(q, run, mid + 1, run.count(), Load32(run.item(mid) + 4));
      r.setModified();
      std::memcpy(item, run.item(mid), stride);
      Store32(item + 4, qr.page());  // goes into the parent right of the pointer taken
    }
  }

  // The neighbour of the page at `level` under the same parent: the one to
  // its right, or to its left when it is the parent's last child.
  struct Sibling {
    PageRef parentRef, neighbourRef;
    int sep = 0;              // the parent's item between the two pages
    bool onTheRight = false;  // the neighbour is the right one of the two
    PageRef& left(PageRef& page) { return onTheRight ? page : neighbourRef; }
    PageRef& right(PageRef& page) { return onTheRight ? neighbourRef : page; }
  };
  bool sibling(const Position& path, int level, Sibling& out) {
    const Position::Level parentAt = path.path[level - 1];
    if (!load(parentAt.page, out.parentRef)) return false;
    const Node parent = node(out.parentRef);
    if (parent.count() == 0) return damaged();
    out.onTheRight = parentAt.index < parent.count();
    out.sep = out.onTheRight ? parentAt.index : parentAt.index - 1;
    return load(parent.child(out.onTheRight ? out.sep + 1 : out.sep), out.neighbourRef);
  }

  // Left run, the parent's separator (taking the right page's left child),
  // right run: everything two sibling pages and their separator hold.
  ItemRun joined(ItemRun left, const Node& parent, int sep, ItemRun right) {
    left.append(parent.item(sep), 1);
    Store32(left.item(left.count() - 1) + 4, right.left);
    left.append(right.bytes.data(), right.count());
    return left;
  }

  // Shares a joined run between two sibling pages: `leftCount` items left,
  // the next one up as the separator, the rest right.
  void spread(ItemRun& all, int leftCount, PageRef& leftRef, PageRef& rightRef, PageRef& parentRef, int sep) {
    Node left = node(leftRef), right = node(rightRef), parent = node(parentRef);
    FillPage(left, all, 0, leftCount, all.left);
    FillPage(right, all, leftCount + 1, all.count(), Load32(all.item(leftCount) + 4));
    const int32_t rightPage = parent.right(sep);
    std::memcpy(parent.item(sep), all.item(leftCount), static_cast<std::size_t>(part_.stride));
    parent.setRight(sep, rightPage);
    leftRef.setModified();
    rightRef.setModified();
    parentRef.setModified();
    changed();
  }

  bool splitRoot(PageRef& r, ItemRun& run) {
    PageRef qr, rootRef;
    if (!allocate(qr) || !allocate(rootRef)) return false;
    const int mid = part_.itemsPerPage / 2;
    Node n = node(r), q = node(qr), root = node(rootRef);
    FillPage(n, run, 0, mid, run.left);
    FillPage(q, run, mid + 1, run.count(), Load32(run.item(mid) + 4));
    root.setLeft(r.page());
    root.setCount(1);
    std::memcpy(root.item(0), run.item(mid), static_cast<std::size_t>(part_.stride));
    root.setRight(0, qr.page());
    r.setModified();
    part_.root = rootRef.page();
    changed();
    return true;
  }

  bool counted(int delta) {
    part_.keyCount += delta;
    changed();
    return true;
  }

  // ---- deletion ----

  bool remove(std::string_view key, IsamRef ref) {
    const SoughtKey sought(key);
    Position path;
    const IsamRef target = unique() ? kBeforeAll : ref;
    int32_t page = part_.root;
    int foundLevel = -1;
    for (;;) {
      if (page == 0) break;
      if (path.depth == kMaxDepth) return damaged();
      PageRef r;
      if (!load(page, r)) return false;
      const Node n = node(r);
      const int i = n.lowerBound(sought.view(), target);
      path.path[path.depth++] = {page, i};
      if (i < n.count() && CompareKeys(n.key(i), key) == 0 && n.ref(i) == ref) {
        foundLevel = path.depth - 1;
        break;
      }
      if (unique() && i < n.count() && CompareKeys(n.key(i), key) == 0) break;  // another record's key
      page = n.child(i);
    }
    if (foundLevel < 0) {
      Fail(kIsamDeleteKeyMissing);
      return false;
    }

    PageRef r;
    if (!load(path.path[foundLevel].page, r)) return false;
    Node n = node(r);
    const int at = path.path[foundLevel].index;
    int level = foundLevel;
    if (!n.leaf()) {
      // An inner item is replaced by its predecessor from a leaf.
      int32_t child = n.child(at);
      PageRef lr;
      for (;;) {
        if (path.depth == kMaxDepth) return damaged();
        if (!load(child, lr)) return false;
        const Node l = node(lr);
        path.path[path.depth++] = {child, l.count()};
        if (l.leaf()) break;
        child = l.child(l.count());
      }
      Node l = node(lr);
      if (l.count() == 0) return damaged();
      const int32_t right = n.right(at);
      std::memcpy(n.item(at), l.item(l.count() - 1), static_cast<std::size_t>(part_.stride));
      n.setRight(at, right);
      l.setCount(l.count() - 1);
      r.setModified();
      lr.setModified();
      level = path.depth - 1;
    } else {
      std::memmove(n.item(at), n.item(at + 1), static_cast<std::size_t>(n.count() - at - 1) * part_.stride);
      n.setCount(n.count() - 1);
      r.setModified();
    }
    counted(-1);
    return rebalance(path, level);
  }

  // A page that fell below half full borrows from a neighbour or merges with
  // it; the parent may fall short in turn. An empty root gives way to its child.
  bool rebalance(Position& path, int level) {
    const int minimum = part_.itemsPerPage / 2;
    for (;; --level) {
      PageRef r;
      if (!load(path.path[level].page, r)) return false;
      Node n = node(r);
      if (level == 0) {
        if (n.count() == 0) {
          part_.root = n.child(0);
          release(r);
        }
        return true;
      }
      if (n.count() >= minimum) return true;

      Sibling sib;
      if (!sibling(path, level, sib)) return false;
      Node parent = node(sib.parentRef);
      const int sep = sib.sep;
      PageRef& leftRef = sib.left(r);
      PageRef& rightRef = sib.right(r);
      ItemRun all = joined(RunOf(node(leftRef), part_), parent, sep, RunOf(node(rightRef), part_));

      const int moving = (node(sib.neighbourRef).count() + 1 - minimum) / 2;
      if (moving >= 1) {
        const int own = n.count() + moving;
        spread(all, sib.onTheRight ? own : all.count() - 1 - own, leftRef, rightRef, sib.parentRef, sep);
        return true;
      }
      if (all.count() > part_.itemsPerPage) return damaged();
      Node left = node(leftRef);
      FillPage(left, all, 0, all.count(), all.left);
      leftRef.setModified();
      release(rightRef);
      std::memmove(parent.item(sep), parent.item(sep + 1),
                   static_cast<std::size_t>(parent.count() - sep - 1) * part_.stride);
      parent.setCount(parent.count() - 1);
      sib.parentRef.setModified();
      changed();
    }
  }

 private:
  IsamFileBlock* fb_;
  int key_;
  Part& part_;
  PageCache& cache_;
  PageBuffer* last_ = nullptr;
  bool changing_ = false;
};

}  // namespace

bool TreeInsert(IsamFileBlock* fb, int key, std::string_view k, IsamRef ref) {
  Tree tree(fb, key, true);
  InvalidatePosition(tree.part());
  return tree.insert(k, ref);
}

bool TreeDelete(IsamFileBlock* fb, int key, std::string_view k, IsamRef ref) {
  Tree tree(fb, key, true);
  InvalidatePosition(tree.part());
  return tree.remove(k, ref);
}

bool TreeFind(IsamFileBlock* fb, int key, std::string_view k, IsamRef& ref) {
  Tree tree(fb, key);
  Position& pos = tree.part().position;
  const Tree::Seek s = tree.lowerBound(k, kBeforeAll, pos);
  if (s == Tree::Seek::Error) return false;
  std::string_view found;
  if (s == Tree::Seek::Found && tree.look(pos, ref, found)) {
    if (found == k) return true;
  } else if (s == Tree::Seek::Found) {
    return false;
  }
  ClearPosition(tree.part());
  Fail(kIsamKeyNotFound);
  return false;
}

bool TreeSearch(IsamFileBlock* fb, int key, IsamRef& ref, ShortStr& k) {
  Tree tree(fb, key);
  Position& pos = tree.part().position;
  const Tree::Seek s = tree.lowerBound(k, kBeforeAll, pos);
  if (s == Tree::Seek::Found) return tree.read(pos, ref, k);
  ClearPosition(tree.part());
  if (s == Tree::Seek::End) Fail(kIsamNoKeyAtOrAbove);
  return false;
}

bool TreeFindDirection(IsamFileBlock* fb, int key, IsamRef& ref, ShortStr& k, int direction) {
  Tree tree(fb, key);
  Position& pos = tree.part().position;
  Tree::Seek s = tree.lowerBound(k, ref, pos);
  if (s == Tree::Seek::Error) return false;
  if (s == Tree::Seek::Found) {
    IsamRef foundRef = 0;
    ShortStr foundKey;
    if (!tree.read(pos, foundRef, foundKey)) return false;
    if (foundRef == ref && foundKey == k) return true;
  }
  if (direction == 0) {
    ClearPosition(tree.part());
    Fail(kIsamDirectionZero);
    return false;
  }
  if (direction < 0) s = s == Tree::Seek::End ? tree.last(pos) : tree.prev(pos);
  if (s == Tree::Seek::Found) return tree.read(pos, ref, k);
  ClearPosition(tree.part());
  if (s == Tree::Seek::End) Fail(direction > 0 ? kIsamNoNextKey : kIsamNoPrevKey);
  return false;
}

bool TreeHidden(IsamFileBlock* fb, int key, std::string_view k, IsamRef* refs, int room, int& found) {
  Tree tree(fb, key);
  return tree.hidden(k, refs, room, found);
}

bool TreeHiddenBetween(IsamFileBlock* fb, int key, std::string_view lo, IsamRef loRef,
                       const std::string_view* hi, IsamRef hiRef, HiddenItem* items, int room, int& found) {
  Tree tree(fb, key);
  return tree.hiddenBetween(lo, loRef, hi, hiRef, items, room, found);
}

bool TreeExists(IsamFileBlock* fb, int key, std::string_view k, IsamRef ref, bool& exists) {
  Tree tree(fb, key);
  Position pos;
  const Tree::Seek s = tree.lowerBound(k, tree.unique() ? kBeforeAll : ref, pos);
  exists = false;
  if (s == Tree::Seek::Error) return false;
  if (s == Tree::Seek::End) return true;
  PageRef r;
  if (!tree.load(pos.path[pos.depth - 1].page, r)) return false;
  const Node n = tree.node(r);
  const int i = pos.path[pos.depth - 1].index;
  if (i >= n.count()) return tree.damaged();
  exists = CompareKeys(n.key(i), k) == 0 && (tree.unique() || n.ref(i) == ref);
  return true;
}

namespace {

// A step to the neighbouring item of the same leaf, while the buffer the
// walk last stood in still holds that leaf: no page is looked up, pinned or
// checked again (its order was checked when it was read). False when the
// step needs the full way.
bool StepInLeaf(IsamFileBlock* fb, int key, IsamRef& ref, ShortStr& k, bool forward) {
  Part& part = fb->parts[key];
  Position& pos = part.position;
  if (pos.state != Position::State::Valid || pos.depth <= 0 || !pos.haveLast || pos.forward != forward)
    return false;
  const PageBuffer* b = pos.buffer;
  Position::Level& at = pos.path[pos.depth - 1];
  if (!b || b->fb != fb || b->key != key || b->page != at.page || !b->checked) return false;
  const Node n(b->bytes, part);
  const int count = n.count();
  if (at.index >= count) return false;
  if (forward ? at.index + 1 >= count || n.right(at.index) != 0 : at.index == 0 || n.child(at.index) != 0)
    return false;
  if (pos.walked + 1 > std::max(fb->dataPart().used, part.keyCount)) return false;
  at.index += forward ? 1 : -1;
  ref = n.ref(at.index);
  const std::string_view found = n.key(at.index);
  pos.walked += 1;
  pos.lastKey.length = static_cast<uint8_t>(found.size());
  std::memcpy(pos.lastKey.chars, found.data(), kIsamMaxKeyLength);
  pos.lastRef = ref;
  AssignKey(k, found);
  return true;
}

// Whether a step of a walk that left its page, from (lastKey, lastRef) to
// (k, ref), may have passed keys a damaged count hid: out of a leaf's end
// up to its parent, or back down into a leaf's end, only if that leaf holds
// an uncounted item between the two; over several levels, or from a
// position found again, the whole look decides. A step down to a first
// item or up from one passes no page's end.
bool MayPassHidden(Tree& tree, bool forward, bool wasValid, int depthBefore, const Position::Level& before,
                   const Position& pos, std::string_view lastKey, IsamRef lastRef, std::string_view k,
                   IsamRef ref) {
  const int moved = pos.depth - depthBefore;
  if (!wasValid || moved == 0 || moved <= -2 || moved >= 2) return true;
  if (forward && moved == -1) return tree.holdsHiddenBetween(before.page, lastKey, lastRef, k, ref);
  if (!forward && moved == 1)
    return tree.holdsHiddenBetween(pos.path[pos.depth - 1].page, k, ref, lastKey, lastRef);
  return false;
}

// Next (forward) or Previous from the current position of the key, the full way.
[[gnu::noinline]] bool Step(IsamFileBlock* fb, int key, IsamRef& ref, ShortStr& k, bool forward) {
  Tree tree(fb, key);
  Part& part = tree.part();
  Position& pos = part.position;
  tree.resume(pos.buffer);
  struct KeepBuffer {
    Tree& tree;
    Position& pos;
    ~KeepBuffer() { pos.buffer = tree.lastLoaded(); }
  } keep{tree, pos};
  // A walk only moves on: a step back to a key not beyond the last one
  // returned means a damaged tree (which could make the walk endless).
  const bool continuing = pos.state != Position::State::Cleared && pos.haveLast;
  const ShortString<kIsamMaxKeyLength> lastKey = continuing ? pos.lastKey : ShortString<kIsamMaxKeyLength>();
  const IsamRef lastRef = pos.lastRef;
  // Where a valid position stood: a step to the neighbouring item of the
  // same page needs no order check (a page is checked for order when read).
  const bool wasValid = pos.state == Position::State::Valid && pos.depth > 0;
  const int depthBefore = pos.depth;
  const Position::Level before = wasValid ? pos.path[pos.depth - 1] : Position::Level{};
  Tree::Seek s = Tree::Seek::End;
  switch (pos.state) {
    case Position::State::Cleared:
      pos.walked = 0;
      pos.fromEnd = true;
      pos.forward = forward;
      s = forward ? tree.first(pos) : tree.last(pos);
      break;
    case Position::State::Valid:
      s = forward ? tree.next(pos) : tree.prev(pos);
      break;
    case Position::State::Lost: {
      pos.fromEnd = false;
      if (!part.autoReposition) {
        Fail(forward ? kIsamPositionLostNext : kIsamPositionLostPrev);
        return false;
      }
      // Re-find the place of the last key returned.
      s = tree.lowerBound(lastKey.view(), lastRef, pos);
      if (s == Tree::Seek::Error) return false;
      bool onLast = false;
      if (s == Tree::Seek::Found) {
        IsamRef r = 0;
        ShortStr kk;
        if (!tree.read(pos, r, kk)) return false;
        onLast = r == lastRef && kk == lastKey.view();
      }
      if (forward) {
        if (onLast) s = tree.next(pos);
      } else {
        s = s == Tree::Seek::End ? tree.last(pos) : tree.prev(pos);
      }
      break;
    }
  }
  if (s == Tree::Seek::Found) {
    if (!tree.read(pos, ref, k)) return false;
    // Each record stands once in an index: a walk that returns more keys
    // in one direction than the set has slots (or the index keys) goes
    // round a damaged index.
    const bool sameWalk = continuing && pos.forward == forward;
    pos.walked = sameWalk ? pos.walked + 1 : 1;
    pos.fromEnd = pos.fromEnd && (sameWalk || !continuing);
    pos.forward = forward;
    const Position::Level& now = pos.path[pos.depth - 1];
    const bool besideInPage = wasValid && pos.depth == depthBefore && now.page == before.page &&
                              now.index == before.index + (forward ? 1 : -1);
    const int32_t bound = std::max(fb->dataPart().used, part.keyCount);
    const bool inOrder = !continuing || besideInPage ||
                         (forward ? CompareItems(k, ref, lastKey.view(), lastRef) > 0
                                  : CompareItems(k, ref, lastKey.view(), lastRef) < 0);
    if (inOrder && pos.walked <= bound) {
      part.stepLeftPage =
          continuing && !besideInPage &&
          MayPassHidden(tree, forward, wasValid, depthBefore, before, pos, lastKey.view(), lastRef, k, ref);
      return true;
    }
    ClearPosition(part);
    return tree.damaged();
  }
  // A walk from one end of the index to the other, which nothing changed
  // meanwhile (a change loses the position), returns every key the header
  // counts. Fewer: a page gives fewer items than it holds (a bit of its
  // count), and the keys behind them would be missed without a word.
  const bool shortWalk =
      s == Tree::Seek::End && pos.fromEnd && pos.forward == forward && pos.walked < part.keyCount;
  ClearPosition(part);
  if (shortWalk) return tree.damaged();
  if (s == Tree::Seek::End) Fail(forward ? kIsamNoNextKey : kIsamNoPrevKey);
  return false;
}

}  // namespace

bool TreeNext(IsamFileBlock* fb, int key, IsamRef& ref, ShortStr& k) {
  return StepInLeaf(fb, key, ref, k, true) || Step(fb, key, ref, k, true);
}
bool TreePrev(IsamFileBlock* fb, int key, IsamRef& ref, ShortStr& k) {
  return StepInLeaf(fb, key, ref, k, false) || Step(fb, key, ref, k, false);
}

}  // namespace foundation::isam::detail
