// The open's checks of a set whose layout the caller knows. The engine
// itself takes a head's word for what the files hold; a caller that knows the
// record length and keys of its sets learns here of a head or file that
// cannot be right (one bit of a length field, a file cut short) before a
// record is read at the wrong place, and offers the repair instead.

#include <algorithm>
#include <vector>

#include "foundation/isamintern.h"

namespace foundation::isam::detail {

namespace {

// The keys of the layout's table, up to the first empty entry.
int TableKeys(const IsamLayout& layout) {
  int n = 0;
  while (n < kIsamMaxKeys && layout.keys[static_cast<std::size_t>(n)].length != 0) ++n;
  return n;
}

bool Damaged() {
  Fail(kIsamDamaged);
  return false;
}

// Whether the file's size is that of its slots, or longer only by room the
// engine takes ahead for appended slots (zeros, less than one such room).
bool SizeFitsSlots(IsamFileBlock* fb) {
  const int64_t size = fb->data.size();
  if (size < 0) {
    FailOs(fb->data.error(), kOpFileSize);
    return false;
  }
  const int64_t slotsEnd = (int64_t{fb->dataPart().used} + 1) * fb->recordLength();
  if (size == slotsEnd) return true;
  if (size < slotsEnd || size - slotsEnd > static_cast<int64_t>(kAppendsBytes)) return Damaged();
  std::vector<uint8_t> beyond(static_cast<std::size_t>(size - slotsEnd));
  if (!ReadExact(fb, fb->data, slotsEnd, beyond.data(), beyond.size())) return false;
  return std::all_of(beyond.begin(), beyond.end(), [](uint8_t b) { return b == 0; }) || Damaged();
}

// The item count and left child of a page of the key.
bool PageHead(IsamFileBlock* fb, const Part& p, int32_t page, int& items, int32_t& left) {
  if (page < 1 || page > p.used) return Damaged();
  uint8_t head[6];
  if (!ReadExact(fb, fb->index, int64_t{page} * fb->rowSize + p.areaOffset, head, sizeof head)) {
    if (isamStatus().code == kIsamShortRead) Fail(kIsamDamaged);
    return false;
  }
  items = Load16(head);
  left = Load32(head + 2);
  return items <= p.itemsPerPage || Damaged();
}

// Whether the root of the key's tree can be it: none only for an empty
// index; a leaf holds every key the header counts, an inner page fewer.
// Where the root's children are leaves, the root and they hold every key
// the header counts (the header's count is what a walk is held against).
bool RootFits(IsamFileBlock* fb, int key) {
  const Part& p = fb->parts[key];
  if (p.root == 0) return p.keyCount == 0 || Damaged();
  int items = 0;
  int32_t left = 0;
  if (!PageHead(fb, p, p.root, items, left)) return false;
  if (left == 0) return items == p.keyCount || Damaged();
  if (items < 1 || items >= p.keyCount || 6 + items * p.stride > kMaxPageSize) return Damaged();
  uint8_t rights[kMaxPageSize];
  if (!ReadExact(fb, fb->index, int64_t{p.root} * fb->rowSize + p.areaOffset + 6, rights,
                 static_cast<std::size_t>(items) * static_cast<std::size_t>(p.stride))) {
    if (isamStatus().code == kIsamShortRead) Fail(kIsamDamaged);
    return false;
  }
  int64_t keys = items;
  for (int i = 0; i <= items; ++i) {
    const int32_t child = i == 0 ? left : Load32(rights + static_cast<std::ptrdiff_t>(i - 1) * p.stride + 4);
    int childItems = 0;
    int32_t childLeft = 0;
    if (!PageHead(fb, p, child, childItems, childLeft)) return false;
    if (childLeft != 0) return true;  // deeper: the walk holds the count
    keys += childItems;
  }
  return keys == p.keyCount || Damaged();
}

}  // namespace

bool DataFitsLayout(IsamFileBlock* fb, const IsamLayout& layout) {
  const Part& d = fb->dataPart();
  const int tableKeys = TableKeys(layout);
  const bool keysFit = tableKeys == 0 ? fb->keys == 0 : fb->keys >= 1 && fb->keys <= tableKeys;
  // The chain of deleted slots: empty, or a head among the slots and a count.
  const bool chainFits =
      d.freeCount >= 0 && d.freeCount <= d.used &&
      (d.firstFree == -1 ? d.freeCount == 0 : d.firstFree >= 1 && d.firstFree <= d.used && d.freeCount > 0);
  if (d.unitSize != layout.recordLength || !keysFit || !chainFits) return Damaged();
  return SizeFitsSlots(fb);
}

bool KeysFitLayout(IsamFileBlock* fb, const IsamLayout& layout) {
  for (int k = 1; k <= fb->keys; ++k) {
    const Part& p = fb->parts[k];
    const IsamKeyDesc& desc = layout.keys[static_cast<std::size_t>(k - 1)];
    // Whether equal keys may stand side by side decides how keys are found.
    if (p.keyLength != desc.length || (p.duplicates != 0) != (desc.duplicates != 0)) return Damaged();
    if ((p.firstFree == -1) != (p.freeCount == 0)) return Damaged();
  }
  if (fb->keys == 0) return true;
  // The file grows by whole rows as pages are handed out.
  const int64_t size = fb->index.size();
  if (size < 0) {
    FailOs(fb->index.error(), kOpFileSize);
    return false;
  }
  if (size < (int64_t{fb->rows} + 1) * fb->rowSize) return Damaged();
  for (int k = 1; k <= fb->keys; ++k) {
    if (!RootFits(fb, k)) return false;
  }
  return true;
}

}  // namespace foundation::isam::detail
