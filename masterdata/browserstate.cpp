/*
 * Holds the one set of browser settings, results and mark lists that the whole process shares, and
 * looks up, clears and takes marks in its three lists; a list number outside 0 to 2 counts as an
 * empty list.
 */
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

ShortStr TakeFirstMark(int listNumber) {
  if (listNumber < 0 || listNumber > 2) return {};
  auto& list = browserGlobals().markLists[listNumber];
  const int count = std::clamp(list.count, 0, kBrowserMarks);
  if (count == 0) return {};
  const ShortStr key = list.slots[0].key;
  // Marks stay packed from slot 0: with three, the second and third move up and the freed third
  // slot is blanked.
  std::move(list.slots.begin() + 1, list.slots.begin() + count, list.slots.begin());
  list.slots[count - 1] = BrowserEntry{};
  list.count = count - 1;
  return key;
}

}  // namespace masterdata
