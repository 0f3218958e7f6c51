#include "masterdata/browserstate.h"

#include <algorithm>

namespace masterdata {

BrowserGlobals& browserGlobals() {
  static BrowserGlobals globals;
  return globals;
}

void ResetBrowserGlobals() {
  browserGlobals() = BrowserGlobals{};
}

bool IsMarked(int listNumber, IsamRef ref) {
  if (listNumber < 0 || listNumber > 2) return false;
  const auto& list = browserGlobals().markLists[listNumber];
  for (int i = 0; i < list.count && i < kBrowserMarks; ++i) {
    if (list.slots[i].ref == ref) return true;
  }
  return false;
}

void ClearMarkList(int listNumber) {
  if (listNumber >= 0 && listNumber <= 2) browserGlobals().markLists[listNumber] = BrowserMarkList{};
}

void RemoveMarkAt(BrowserMarkList& list, int index) {
  const int count = std::min<int>(list.count, kBrowserMarks);
  if (index < 0 || index >= count) return;
  for (int i = index; i + 1 < count; ++i) list.slots[i] = list.slots[i + 1];
  list.slots[count - 1] = BrowserEntry{};
  list.count = count - 1;
}

ShortStr TakeFirstMark(int listNumber) {
  if (listNumber < 0 || listNumber > 2) return {};
  auto& list = browserGlobals().markLists[listNumber];
  if (list.count <= 0) return {};
  const ShortStr key = list.slots[0].key;
  RemoveMarkAt(list, 0);
  return key;
}

}  // namespace masterdata
