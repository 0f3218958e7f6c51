#include "masterdata/browserstate.h"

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

}  // namespace masterdata
