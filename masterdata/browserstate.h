#pragma once
// The record-list browser's process-wide settings and results: callers set
// them before a run and read the outcome and the mark lists after it.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/shortstrtype.h"
#include "masterdata/masterrecord.h"

namespace masterdata {

inline constexpr int kBrowserMarks = 20;
inline constexpr int kBrowserPageEntries = 25;

// One entry of a page or of a mark list: the index key and the record
// reference (array mode: the ordinal).
struct BrowserEntry {
  ShortStr key;
  IsamRef ref = 0;
};

struct BrowserMarkList {
  int32_t count = 0;
  std::array<BrowserEntry, kBrowserMarks> slots;
};

// The display text of entry `index` (1-based) of the page; it may set the
// browser's normal attribute for the line.
using BrowserLineCallback = std::function<ShortStr(int index, const std::vector<BrowserEntry>& page)>;
// Fills the long-text lines of an entry.
using BrowserLongTextHook =
    std::function<void(std::vector<ShortStr>& lines, IsamRef ref, const BrowserEntry& entry)>;

// The six text attributes of the lists: normal, cursor and marked are the
// first, fourth and fifth.
struct ListColours {
  static constexpr uint8_t normal = 7;
  static constexpr uint8_t cursor = 112;
  static constexpr uint8_t marked = 14;
};

struct BrowserGlobals {
  ShortStr searchPrefix;  // BrowserSearchPrefix
  ShortStr headerText;    // BrowserHeaderText: column titles separated by '!'
  int linesPerEntry = 1;  // 1, or 4
  uint8_t normalAttribute = 31;
  bool displayToggle = true;  // BrowserDisplayToggle
  bool resumePosition = false;
  std::function<void()> chooseHook;
  std::function<void()> insertHook;
  bool dateSearch = false;
  bool longTextAvailable = false;
  BrowserLongTextHook longTextHook;
  int32_t helpContext = 0;
  std::array<ShortStr, 10> buttonCaptions;
  ShortStr startKey, endKey;
  ShortStr savedKey;
  IsamRef savedRef = 0;
  int savedRow = 1;
  int resultCode = 0;
  ShortStr resultKey;
  IsamRef resultRef = -1;
  int32_t arrayResult = 0;
  std::vector<IsamRef> arrayRefs;  // 1-based: element 0 unused
  std::array<BrowserMarkList, 3> markLists;
};
BrowserGlobals& browserGlobals();
void ResetBrowserGlobals();

// Whether a reference stands in the mark list.
[[nodiscard]] bool IsMarked(int listNumber, IsamRef ref);
void ClearMarkList(int listNumber);
// Removes the entry at `index` (0-based); the later ones move up one place.
void RemoveMarkAt(BrowserMarkList& list, int index);
// The key of the first entry of a mark list (1 services, 2 articles),
// removed from the list; empty when nothing is marked.
ShortStr TakeFirstMark(int listNumber);

}  // namespace masterdata
