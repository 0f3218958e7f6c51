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

// Whether the root of the key's tree can be it: none only for an empty
// index; a leaf holds every key the header counts, an inner page fewer.
bool RootFits(IsamFileBlock* fb, int key) {
  const Part& p = fb->parts[key];
  if (p.root == 0) return p.keyCount == 0 || Damaged();
  uint8_t head[6];
  if (!ReadExact(fb, fb->index, int64_t{p.root} * fb->rowSize + p.areaOffset, head, sizeof head)) {
    if (isamStatus().code == kIsamShortRead) Fail(kIsamDamaged);
    return false;
  }
  const int items = Load16(head);
  const bool leaf = Load32(head + 2) == 0;
  if (items > p.itemsPerPage) return Damaged();
  return (leaf ? items == p.keyCount : items >= 1 && items < p.keyCount) || Damaged();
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
