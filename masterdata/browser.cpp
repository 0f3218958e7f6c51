/*
 * Runs a scrolling list over the keys of an index, or over plain ordinals in array mode, holding
 * just the visible page in memory. HandleCommand turns a key into a command, RunListCommand or
 * RunArrayCommand moves cursor and page, and Finish either stores a result that ends the list or
 * repaints. Options, hooks, results and marks are shared through browserGlobals(), while the
 * engine keeps its own place in the index, from which Next and Prev step. OpenList or OpenArray
 * has to come first, and SetRows before them, since they work out the page size.
 */
#include "masterdata/browser.h"

#include <algorithm>
#include <cstring>

#include "foundation/daynumber.h"
#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/shortstr.h"
#include "masterdata/articlefile.h"
#include "masterdata/masterseams.h"
#include "masterdata/servicefile.h"
#include "platform/io/application_hooks.h"

namespace masterdata {

using foundation::IsamFileBlock;
using foundation::ShortStr;

namespace {

constexpr int kLongTextLines = 150;
constexpr std::size_t kSearchMax = 18;

// The file's read lock for one command.
class ReadLock {
 public:
  // A null block makes a lock that does nothing, which lets RunListCommand declare one for
  // commands that need no reading.
  explicit ReadLock(IsamFileBlock* fb) : fb_(fb) {
    if (fb_) foundation::IsamReadLockFile(fb_);
  }
  ~ReadLock() {
    if (fb_) foundation::IsamUnlockFile(fb_);
  }
  // A copy would release the same lock a second time.
  ReadLock(const ReadLock&) = delete;
  ReadLock& operator=(const ReadLock&) = delete;

 private:
  IsamFileBlock* fb_;
};

}  // namespace

// Extended keys carry their code in the high byte with a zero low byte; typed characters use the
// low byte alone.
int BrowserCommandOfKey(output::CrtKeyCode code) {
  switch (code) {
    case 0x4800:
      return kBrowserUp;
    case 0x5000:
      return kBrowserDown;
    case 0x4B00:
      return kBrowserLeft;
    case 0x4D00:
      return kBrowserRight;
    case 0x4700:
      return kBrowserFirst;
    case 0x4F00:
      return kBrowserLast;
    case 0x4900:
      return kBrowserPageUp;
    case 0x5100:
      return kBrowserPageDown;
    case 13:
      return kBrowserChoose;
    case 27:
      return kBrowserEnd;
    case 8:
      return kBrowserSearchChar;
    case 0x4200:
      return kBrowserToggle;
    case output::kCrtMouseDown:
      return kBrowserClick;
    case 0x5200:
      return kBrowserInsert;
    case 0x3B00:
      return kBrowserHelp;
    case 0x4300:
      return kBrowserLongText;
    case output::kCrtRightMouseDown:
      return kBrowserEnd;
    default:
      break;
  }
  // Maps a run of keys to consecutive commands: 0x3C00 gives 22 and 0x4100 gives 27. Finish ends
  // the list with these and hands the number to the caller.
  if (code >= 0x3C00 && code <= 0x4100 && (code & 0xFF) == 0) return 22 + ((code >> 8) - 0x3C);
  if ((code & 0xFF00) == 0 && (code & 0xFF) >= 32) return kBrowserSearchChar;
  return kBrowserNone;
}

// Completes a partly typed date from today's and turns it into the form date keys are stored in.
// If today is 17.03.24, "05" takes the rest ".03.24" and becomes "05.03.24". Commas at the two
// separator places count as points.
ShortStr DateSearchKey(ShortStr text) {
  const ShortStr today = foundation::TodayAsText("dd.mm.yy");
  if (text.size() < 8) text += today.substr(std::min(text.size(), today.size()));
  for (std::size_t at : {2u, 5u}) {
    if (text.size() > at && text[at] == ',') text[at] = '.';
  }
  return foundation::WordToChars(foundation::MaskStrToDate("dd.mm.yy", text));
}

void BrowserList::SetRows(int firstRow, int lastRow) {
  firstRow_ = firstRow;
  lastRow_ = std::max(firstRow, lastRow);
}

namespace {

// Whether the index moved to a key. Its end and other failures stop the move
// quietly; a damaged index stops it with the damaged-index error, so that
// the list never ends short without a word.
bool Moved() {
  if (foundation::IsamError() == foundation::kIsamDamaged) foundation::CheckIsamError();
  return foundation::IsamOK();
}

}  // namespace

// Fills the first page either from the start of the index or, with startKeyFlag, from the start
// key within the range. With resumePosition set, it starts from the key and cursor row that Finish
// saved when a list was last left.
void BrowserList::OpenList(BrowserLineCallback callback, IsamFileBlock* fb, int listNumber, bool startKeyFlag,
                           int keyNumber) {
  auto& g = browserGlobals();
  callback_ = std::move(callback);
  fb_ = fb;
  listNumber_ = listNumber;
  startKeyFlag_ = startKeyFlag;
  keyNumber_ = keyNumber;
  arrayMode_ = false;
  damaged_.clear();
  damageTold_ = false;
  position_ = 1;
  g.normalAttribute = ListColours::normal;
  search_.clear();
  cursor_ = g.resumePosition ? std::max(1, g.savedRow) : 1;
  page_.clear();
  ClearMarkList(listNumber);
  // An area of 20 rows with 4 lines per entry holds 5 entries. The clamp keeps at least one, even
  // when the area is smaller than an entry.
  rows_ = std::clamp((lastRow_ - firstRow_ + 1) / std::max(1, g.linesPerEntry), 1, kBrowserPageEntries);
  {
    // Held just while the page is read; the block ends before Paint calls the line callback.
    ReadLock lock(fb_);
    IsamRef ref = 0;
    ShortStr key;
    bool found = false;
    if (!startKeyFlag_) {
      foundation::IsamRewindKey(fb_, keyNumber_);
      if (g.resumePosition) {
        ref = g.savedRef;
        key = g.savedKey;
        foundation::IsamFindKeyDirection(fb_, keyNumber_, ref, key, 1);
        // Back one, so that the next step yields the saved entry.
        if (foundation::IsamOK()) foundation::IsamPrevKey(fb_, keyNumber_, ref, key);
        // Reached also when the saved entry is the very first and has nothing before it; after the
        // rewind the next step yields that first entry.
        if (!foundation::IsamOK()) foundation::IsamRewindKey(fb_, keyNumber_);
      }
      g.startKey.clear();
      found = Next(ref, key);
    } else {
      key = g.resumePosition ? g.savedKey : g.startKey;
      foundation::IsamSearchKey(fb_, keyNumber_, ref, key);
      // The search can land on a later key than the one asked for, so the hit has to be checked
      // against the range.
      found = Moved() && InRange(key);
    }
    if (found) FillFrom(ref, key, false);
  }
  // Fewer entries may follow the saved one now than when its row was saved.
  if (count() < cursor_) cursor_ = std::max(1, count());
  // Counts the keys of the whole index, even when the list shows just a range of it.
  scrollMax_ = fb_ ? std::max<int32_t>(1, foundation::IsamKeyCount(fb_, keyNumber_)) : 1;
  scrollPosition_ = 1;
  // Filling a page can run into the end of the index and leave a failed status behind, which a
  // later check would take for its own.
  foundation::isamStatus().reset();
  opening_ = true;
  Paint();
  opening_ = false;
}

// Shows the ordinals 1 to total instead of index entries: `ref` holds the ordinal and the key
// stays empty. There is no file block, so scrolling is mere counting.
void BrowserList::OpenArray(BrowserLineCallback callback, int32_t total, int listNumber) {
  auto& g = browserGlobals();
  callback_ = std::move(callback);
  fb_ = nullptr;
  listNumber_ = listNumber;
  arrayMode_ = true;
  total_ = std::max(0, total);
  position_ = 1;
  g.normalAttribute = ListColours::normal;
  search_.clear();
  cursor_ = 1;
  ClearMarkList(listNumber);
  rows_ = std::clamp((lastRow_ - firstRow_ + 1) / std::max(1, g.linesPerEntry), 1, kBrowserPageEntries);
  page_.clear();
  for (int32_t i = 1; i <= std::min<int32_t>(rows_, total_); ++i) page_.push_back({ShortStr(), i});
  scrollMax_ = std::max<int32_t>(1, total_);
  scrollPosition_ = 1;
  Paint();
}

// Compares just as many characters as the bound has, so an end key "M" still admits "MEIER", and a
// start key "MB" shuts out "MA". An empty bound is open on that side.
bool BrowserList::InRange(const ShortStr& key) const {
  if (!startKeyFlag_) return true;
  const auto& g = browserGlobals();
  if (!g.endKey.empty() && key.substr(0, g.endKey.size()) > g.endKey) return false;
  if (!g.startKey.empty() && key.substr(0, g.startKey.size()) < g.startKey) return false;
  return true;
}

// Leaves the engine's place on the entry found, so that Next can carry on from it.
bool BrowserList::First(IsamRef& ref, ShortStr& key) {
  if (!startKeyFlag_) {
    foundation::IsamRewindKey(fb_, keyNumber_);
    return Next(ref, key);
  }
  key = browserGlobals().startKey;
  foundation::IsamSearchKey(fb_, keyNumber_, ref, key);
  return Moved() && InRange(key);
}

bool BrowserList::Next(IsamRef& ref, ShortStr& key) {
  foundation::IsamNextKey(fb_, keyNumber_, ref, key);
  return Moved() && InRange(key);
}

bool BrowserList::Prev(IsamRef& ref, ShortStr& key) {
  foundation::IsamPrevKey(fb_, keyNumber_, ref, key);
  return Moved() && InRange(key);
}

// The key after (forward) or before the page's edge entry. When another
// station deleted that entry, the key that follows (or precedes) it in its
// place is the step, so the page goes on instead of stopping for good.
bool BrowserList::StepFrom(const BrowserEntry& edge, bool forward, IsamRef& ref, ShortStr& key) {
  ref = edge.ref;
  key = edge.key;
  foundation::IsamFindKeyDirection(fb_, keyNumber_, ref, key, forward ? 1 : -1);
  if (!foundation::IsamOK()) return false;
  // An exact hit is the edge itself and needs one step more. If the edge "C" is gone and the find
  // lands on "D", then "D" is already the step, and moving on would skip it.
  if (ref == edge.ref && key == edge.key) return forward ? Next(ref, key) : Prev(ref, key);
  return InRange(key);
}

// Entry 1 is the key given; the page fills by next keys, and from the start
// of the range when `wrap` and the range ends first.
void BrowserList::FillFrom(IsamRef ref, ShortStr key, bool wrap) {
  page_.assign(1, {key, ref});
  bool wrapped = false;
  while (count() < rows_) {
    if (!Next(ref, key)) {
      if (!wrap || wrapped || !First(ref, key)) break;
      // One wrap is enough; a second would list the range again.
      wrapped = true;
    }
    // A range smaller than the page: the wrap stops where the page began.
    if (wrapped && ref == page_.front().ref && key == page_.front().key) break;
    page_.push_back({key, ref});
  }
}

// The page made a run of the index as it now is, from its first entry on
// (or up to its last): entries other stations deleted while the page was
// shown leave it, the keys that follow close the gap. An edge entry that
// is gone itself gives way to its neighbour.
void BrowserList::Rejoin(bool fromFront) {
  if (page_.empty()) return;
  const BrowserEntry& edge = fromFront ? page_.front() : page_.back();
  // Copies, because FillFrom replaces the page that `edge` refers to.
  IsamRef ref = edge.ref;
  ShortStr key = edge.key;
  foundation::IsamFindKeyDirection(fb_, keyNumber_, ref, key, fromFront ? 1 : -1);
  // Without a usable neighbour the page stays as it was.
  if (!Moved() || !InRange(key)) return;
  if (fromFront) {
    FillFrom(ref, key, false);
    cursor_ = 1;
    return;
  }
  std::vector<BrowserEntry> entries{{key, ref}};
  while (static_cast<int>(entries.size()) < rows_ && Prev(ref, key)) entries.push_back({key, ref});
  // The entries were collected backwards from the last line, so they go into the page in reverse.
  page_.assign(entries.rbegin(), entries.rend());
  cursor_ = count();
}

// Moves the cursor within the page and scrolls by one entry when it is on the last line. False
// means there was nowhere to go, which ends the loop of a page command. position_ follows each
// step for the scroll bar.
bool BrowserList::StepDown() {
  if (page_.empty()) return false;
  if (arrayMode_) {
    if (cursor_ < count()) {
      ++cursor_;
    } else if (page_.back().ref < total_) {
      // Scrolling shifts the ordinals under a cursor that stays on the last line.
      for (auto& e : page_) ++e.ref;
    } else {
      return false;
    }
    ++position_;
    return true;
  }
  if (cursor_ < count()) {
    ++cursor_;
    ++position_;
    return true;
  }
  IsamRef ref = 0;
  ShortStr key;
  if (!StepFrom(page_.back(), true, ref, key)) return false;
  // A page that is not yet full grows instead of losing its first entry.
  if (count() >= rows_) page_.erase(page_.begin());
  page_.push_back({key, ref});
  cursor_ = count();
  ++position_;
  return true;
}

bool BrowserList::StepUp() {
  if (page_.empty()) return false;
  if (arrayMode_) {
    if (cursor_ > 1) {
      --cursor_;
    } else if (page_.front().ref > 1) {
      for (auto& e : page_) --e.ref;
    } else {
      return false;
    }
    --position_;
    return true;
  }
  if (cursor_ > 1) {
    --cursor_;
    --position_;
    return true;
  }
  IsamRef ref = 0;
  ShortStr key;
  if (!StepFrom(page_.front(), false, ref, key)) return false;
  if (count() >= rows_) page_.pop_back();
  page_.insert(page_.begin(), {key, ref});
  --position_;
  return true;
}

// Builds the last page backwards from the end of the range, or of the index when there is no end
// key.
void BrowserList::Last() {
  auto& g = browserGlobals();
  position_ = scrollMax_;
  IsamRef ref = 0;
  ShortStr key;
  if (startKeyFlag_ && !g.endKey.empty()) {
    key = g.endKey;
    // Raises the last character to get past every key that begins with the end key: "M" becomes
    // "N", and the step back from there lands on the last key under "M".
    key.back() = static_cast<char>(static_cast<uint8_t>(key.back()) + 1);
    foundation::IsamSearchKey(fb_, keyNumber_, ref, key);
    // No key lies beyond the range, so its end is the end of the index. After a rewind, Prev
    // yields the last key just as Next yields the first.
    if (!foundation::IsamOK()) foundation::IsamRewindKey(fb_, keyNumber_);
  } else {
    foundation::IsamRewindKey(fb_, keyNumber_);
  }
  if (!Prev(ref, key)) return;
  std::vector<BrowserEntry> entries{{key, ref}};
  while (static_cast<int>(entries.size()) < rows_ && Prev(ref, key)) entries.push_back({key, ref});
  page_.assign(entries.rbegin(), entries.rend());
  cursor_ = count();
}

void BrowserList::MoveCursor(int to) {
  cursor_ = std::clamp(to, 1, std::max(1, count()));
}

// Adds the typed character to the search text, or takes one off for a backspace, and puts the page
// at the key found. The text builds up over several calls until a move clears it.
void BrowserList::Search(int code) {
  auto& g = browserGlobals();
  const char c = static_cast<char>(code & 0xFF);
  if (c == 8) {
    if (!search_.empty()) search_.pop_back();
  } else {
    search_ += c;
  }
  // Text that has grown too long is dropped whole, so the next character starts a new search.
  if (search_.size() > kSearchMax || search_.empty()) {
    search_.clear();
    return;
  }
  ShortStr key = (g.searchPrefix + search_).substr(0, 30);
  if (g.dateSearch) key = DateSearchKey(key);
  // Text below the range would find a key outside it, so the search begins at the start key
  // instead.
  if (startKeyFlag_ && key < g.startKey) key = g.startKey;
  IsamRef ref = 0;
  foundation::IsamSearchKey(fb_, keyNumber_, ref, key);
  if (foundation::IsamOK() && InRange(key)) {
    FillFrom(ref, key, true);
    cursor_ = 1;
  } else if (!g.dateSearch) {
    // Without a hit the page stays and the text starts afresh. A date is kept, since its further
    // characters may still lead to one.
    search_.clear();
  }
}

void BrowserList::Jump() {
  const int32_t target = std::clamp(scrollTarget_, 1, scrollMax_);
  int32_t d = target - position_;
  position_ = target;
  if (page_.empty() || d == 0) return;
  if (d > 0) {
    const int move = static_cast<int>(std::min<int32_t>(d, count() - cursor_));
    cursor_ += move;
    d -= move;
  } else {
    const int move = static_cast<int>(std::min<int32_t>(-d, cursor_ - 1));
    cursor_ -= move;
    d += move;
  }
  if (d == 0) return;
  IsamRef ref = 0;
  ShortStr key;
  bool ok = StepFrom(d > 0 ? page_.back() : page_.front(), d > 0, ref, key);
  // Starts at 1 because StepFrom has already made the first step.
  for (int32_t i = 1; ok && i < (d > 0 ? d : -d); ++i) ok = d > 0 ? Next(ref, key) : Prev(ref, key);
  if (!ok) {
    // Beyond either end: the first or the last page.
    if (d > 0) return Last();
    position_ = 1;
    cursor_ = 1;
    if (First(ref, key)) FillFrom(ref, key, false);
    return;
  }
  if (d < 0) {
    FillFrom(ref, key, false);
    cursor_ = 1;
    return;
  }
  // After a move down the target becomes the last line, so the page is collected backwards from
  // it. After a move up it is the first line.
  std::vector<BrowserEntry> entries{{key, ref}};
  while (static_cast<int>(entries.size()) < count() && Prev(ref, key)) entries.push_back({key, ref});
  page_.assign(entries.rbegin(), entries.rend());
  cursor_ = count();
}

// Opens or closes the window; its text is supplied by Finish, which runs afterwards. The command
// is cleared so that the list goes on.
void BrowserList::ShowLongText(int& command) {
  command = kBrowserNone;
  if (!browserGlobals().longTextAvailable) return;
  auto& seams = masterSeams();
  if (!longTextOpen_) {
    if (seams.openLongTextWindow) seams.openLongTextWindow();
    longTextOpen_ = true;
  } else {
    if (seams.closeLongTextWindow) seams.closeLongTextWindow();
    longTextOpen_ = false;
  }
}

void BrowserList::RunListCommand(int command) {
  auto& g = browserGlobals();
  // An empty page has no entry under the cursor, and page_[cursor_ - 1] below relies on one.
  if (page_.empty()) command = kBrowserEnd;
  // A damaged entry's slot is another record's, or none: it is neither
  // chosen, marked, handed to a hook nor shown as long text.
  const bool takesEntry =
      command == kBrowserChoose || command == kBrowserInsert || command == kBrowserLongText;
  if (takesEntry && !EntryReadable(page_[cursor_ - 1])) return TellDamage();
  // Hands the entry to the hook through the result globals, then turns the command into a step
  // down, so the list stays open and moves on to the next entry.
  const auto hooked = [&](const std::function<void()>& hook) {
    g.resultKey = page_[cursor_ - 1].key;
    g.resultRef = page_[cursor_ - 1].ref;
    hook();
    command = kBrowserDown;
  };
  if (command == kBrowserChoose && g.chooseHook) hooked(g.chooseHook);
  if (command == kBrowserInsert && g.insertHook) hooked(g.insertHook);
  // Taken after the hooks, so that they run without this lock. Commands that do not move through
  // the index pass null and take none.
  ReadLock lock(command == kBrowserUp || command == kBrowserDown ||
                        (command >= kBrowserFirst && command <= 8) || command == kBrowserSearchChar ||
                        command == kBrowserJump
                    ? fb_
                    : nullptr);
  switch (command) {
    case kBrowserUp:
    case kBrowserDown:
      if (command == kBrowserUp ? StepUp() : StepDown()) search_.clear();
      break;
    case kBrowserFirst: {
      position_ = 1;
      cursor_ = 1;
      IsamRef ref = 0;
      ShortStr key;
      if (First(ref, key)) FillFrom(ref, key, false);
      break;
    }
    case kBrowserLast:
      Last();
      break;
    case kBrowserPageUp:
    case kBrowserPageDown:
      for (int i = count(); i > 0; --i) {
        if (!(command == kBrowserPageUp ? StepUp() : StepDown())) break;
      }
      Rejoin(command == kBrowserPageUp);
      search_.clear();
      break;
    case kBrowserSearchChar:
      Search(lastKeyCode_);
      break;
    case kBrowserClick: {
      const int entry = (crt_.MouseLine - 1) / std::max(1, g.linesPerEntry) + 1;
      if (entry >= 1 && entry <= count()) MoveCursor(entry);
      break;
    }
    case kBrowserJump:
      Jump();
      break;
    default:
      break;
  }
  foundation::isamStatus().reset();
  Finish(command);
}

// The commands of array mode, which need no lock and no damage check. The first and last pages
// come from renumbering the entries in place.
void BrowserList::RunArrayCommand(int command) {
  auto& g = browserGlobals();
  switch (command) {
    case kBrowserUp:
      StepUp();
      break;
    case kBrowserDown:
      StepDown();
      break;
    case kBrowserFirst:
      for (int i = 0; i < count(); ++i) page_[i].ref = i + 1;
      cursor_ = 1;
      position_ = 1;
      break;
    case kBrowserLast:
      // With 30 entries and a page of 10, the ordinals become 21 to 30.
      for (int i = 0; i < count(); ++i) page_[i].ref = total_ - count() + 1 + i;
      cursor_ = count();
      position_ = total_;
      break;
    case kBrowserPageUp:
    case kBrowserPageDown:
      for (int i = count(); i > 0; --i) {
        if (!(command == kBrowserPageUp ? StepUp() : StepDown())) break;
      }
      break;
    case kBrowserClick: {
      const int entry = (crt_.MouseLine - 1) / std::max(1, g.linesPerEntry) + 1;
      if (entry >= 1 && entry <= count()) MoveCursor(entry);
      break;
    }
    default:
      break;
  }
  Finish(command);
}

// The common end of the commands in both modes. It carries out those that do not move the cursor,
// refreshes an open long text window, and decides whether the list ends. True means that a result
// has been stored.
bool BrowserList::Finish(int command) {
  auto& g = browserGlobals();
  switch (command) {
    case kBrowserLeft:
      if (!arrayMode_ && offset_ > 0) offset_ -= 10;
      break;
    case kBrowserRight:
      if (!arrayMode_) offset_ += 10;
      break;
    case kBrowserToggle:
      g.displayToggle = !g.displayToggle;
      if (arrayMode_) command = kBrowserNone;
      break;
    case kBrowserHelp:
      if (arrayMode_) {
        foundation::ShowHelp(0, 0);
      } else {
        plat::ShowHelpContext("wglossar.hlp", g.helpContext ? g.helpContext : 9901);
      }
      // Cleared because help would otherwise count as an ending command further down.
      command = kBrowserNone;
      break;
    case kBrowserLongText:
      ShowLongText(command);
      break;
    default:
      break;
  }
  const BrowserEntry* entry = page_.empty() ? nullptr : &page_[cursor_ - 1];
  if (longTextOpen_ && entry && EntryReadable(*entry)) {
    std::vector<ShortStr> lines(kLongTextLines);
    if (g.longTextHook) g.longTextHook(lines, entry->ref, *entry);
    // Cuts the blank lines at the end of the text; those between its lines stay.
    std::size_t last = lines.size();
    while (last > 0 && foundation::TrimBlanks(lines[last - 1]).empty()) --last;
    std::vector<ShortStr> shown;
    for (std::size_t i = 0; i < last; ++i) shown.push_back(foundation::ConvertOemToAnsi(lines[i]));
    if (masterSeams().showLongTextLines) masterSeams().showLongTextLines(shown);
  }
  // In a list with a number, choosing sets or removes a mark and the list goes on; without one, it
  // ends the list with the entry as result.
  if ((command == kBrowserChoose || command == kBrowserInsert) && listNumber_ > 0 && entry) {
    if (arrayMode_) {
      ToggleArrayMark(entry->ref);
    } else {
      ToggleMark(entry->ref, entry->key);
    }
    command = kBrowserNone;
  }
  if (command == kBrowserChoose || command == kBrowserInsert || command == kBrowserEnd ||
      command >= kBrowserHelp) {
    g.resultCode = command;
    const bool chosen = (command == kBrowserChoose || command == kBrowserInsert) && entry;
    g.resultKey = chosen ? entry->key : ShortStr();
    // A list left without a choice reports -1 and an empty key.
    g.resultRef = chosen ? entry->ref : -1;
    if (arrayMode_) {
      // The ordinal is also given for commands from 22 on, so the caller can act on the entry
      // under the cursor; otherwise it is 0.
      g.arrayResult = entry && (command == kBrowserChoose || command >= 22) ? entry->ref : 0;
    } else if (!page_.empty()) {
      // The first entry and the cursor row are enough for OpenList to rebuild this page on
      // resuming.
      g.savedKey = page_.front().key;
      g.savedRef = page_.front().ref;
      g.savedRow = cursor_;
    }
  } else {
    g.resultCode = 0;
  }
  scrollPosition_ = std::clamp(position_, 1, scrollMax_);
  if (g.resultCode == 0) Paint();
  return g.resultCode != 0;
}

// The entry point for both keys and ready commands, as fromKey tells. True means the list has
// ended and its result stands in the globals.
bool BrowserList::HandleCommand(bool fromKey, int code) {
  if (fromKey && code == output::kCrtMouseDoubleClick) {
    if (HandleCommand(false, kBrowserClick) || HandleCommand(false, kBrowserChoose)) return true;
    // Moves on to the next entry after a mark. With a choose hook, RunListCommand has already made
    // that step, and a second would skip an entry.
    return !browserGlobals().chooseHook && HandleCommand(false, kBrowserDown);
  }
  const int command = fromKey ? BrowserCommandOfKey(static_cast<output::CrtKeyCode>(code)) : code;
  // Must be kept before the command runs, as Search takes the typed character from it.
  if (fromKey) lastKeyCode_ = code;
  if (arrayMode_) {
    RunArrayCommand(command);
  } else {
    RunListCommand(command);
  }
  if (browserGlobals().resultCode != 0) return true;
  if (fromKey && code == 13 && !browserGlobals().chooseHook) return HandleCommand(false, kBrowserDown);
  return false;
}

// A mark is known by its record slot alone. A new one goes to the end of the list, and nothing
// happens once the list is full.
void BrowserList::ToggleMark(IsamRef ref, const ShortStr& key) {
  if (listNumber_ < 1 || listNumber_ > 2) return;
  auto& list = browserGlobals().markLists[listNumber_];
  int found = -1;
  for (int i = 0; i < list.count && i < kBrowserMarks; ++i) {
    if (list.slots[i].ref == ref) found = i;
  }
  if (found < 0) {
    if (list.count >= kBrowserMarks) return;
    list.slots[list.count++] = {key.substr(0, 18), ref};
    return;
  }
  RemoveMarkAt(list, found);
}

// An ordinal has no key of its own, so the record is read from the service file (list 1) or the
// article file (list 2) and its header supplies the key for the mark.
void BrowserList::ToggleArrayMark(int32_t ordinal) {
  const auto& refs = browserGlobals().arrayRefs;
  // Ordinals count from 1, so the element at index 0 is not used.
  if (ordinal < 1 || ordinal >= static_cast<int32_t>(refs.size())) return;
  const IsamRef ref = refs[ordinal];
  IsamFileBlock* fb = listNumber_ == 1 ? ServiceFileBlock() : listNumber_ == 2 ? ArticleFileBlock() : nullptr;
  if (!fb) return;
  std::vector<uint8_t> record(static_cast<std::size_t>(foundation::isam::RecordLength(fb)));
  // A shorter record would let the copy below read past the buffer.
  if (record.size() < sizeof(MasterRecordHeader)) return;
  foundation::IsamGetRecord(fb, ref, record.data(), record.size());
  if (!foundation::IsamOK()) return;
  MasterRecordHeader header;
  std::memcpy(&header, record.data(), sizeof header);
  ToggleMark(ref, header.key.str());
}

bool BrowserList::KnownDamaged(const BrowserEntry& entry) const {
  return std::any_of(damaged_.begin(), damaged_.end(),
                     [&](const BrowserEntry& e) { return e.ref == entry.ref && e.key == entry.key; });
}

// Whether the line of a page entry may be read by its slot: the page holds
// entries read before, and an entry damaged to name another record would
// show that record's line, and hand its slot on to a choice or a mark.
bool BrowserList::EntryReadable(const BrowserEntry& entry) {
  if (arrayMode_ || !fb_) return true;
  if (KnownDamaged(entry)) return false;
  if (foundation::IsamEntryFits(fb_, keyNumber_, entry.ref, entry.key)) return true;
  if (foundation::IsamError() != foundation::kIsamDamaged)
    return true;  // changed meanwhile: its line as it is now
  // Remembered so that later paints skip the entry without asking the engine again. The status is
  // kept too, because the commands reset the shared one.
  damaged_.push_back(entry);
  damage_ = foundation::isamStatus();
  return false;
}

// The damage as the engine reported it, so that the repair is offered.
void BrowserList::TellDamage() {
  damageTold_ = true;
  // CheckIsamError reports from the shared status, so the kept one has to be put back first.
  foundation::isamStatus() = damage_;
  foundation::CheckIsamError();
}

void BrowserList::Paint() {
  const int lines = std::max(1, browserGlobals().linesPerEntry);
  for (int i = 1; i <= count(); ++i) PaintEntry(i);
  // Clears what a fuller page left behind: with 3 of 5 entries at 4 lines each, rows 13 to 20.
  for (int row = count() * lines + 1; row <= rows_ * lines; ++row) {
    crt_.WriteTextAttr(ShortStr(output::kCrtColumns, ' '), row, 1, 0);
    crt_.MarkRangeAttribute(output::kCrtColumns, row, 1, 31);
  }
  // Told once the whole page stands, and once a run: the other lines are
  // sound and the user may go on with them. The opening page's damage is
  // told by the list's window once it is shown.
  if (DamageUntold() && !opening_) TellDamage();
}

void BrowserList::PaintEntry(int index) {
  auto& g = browserGlobals();
  // The callback may change this colour for its own line. It is read for the line and then put
  // back, so that the next entry starts with the usual one.
  const uint8_t kept = g.normalAttribute;
  const bool readable = EntryReadable(page_[index - 1]);
  const ShortStr text = callback_ && readable ? callback_(index, page_) : ShortStr();
  const uint8_t attribute = index == cursor_ ? ListColours::cursor : g.normalAttribute;
  g.normalAttribute = kept;
  const int font = attribute == ListColours::marked ? 1 : 0;
  const int highlight = attribute == ListColours::cursor ? ListColours::cursor : 31;
  const auto write = [&](const ShortStr& line, int row) {
    crt_.WriteTextAttr(foundation::FitToLength(line, output::kCrtColumns), row, 1, font);
    crt_.MarkRangeAttribute(output::kCrtColumns, row, 1, highlight);
  };
  if (g.linesPerEntry == 4) {
    // Three rows of 80 characters and a rule of dashes; entry 2 takes rows 5 to 8. The sideways
    // offset does not apply here.
    const int first = (index - 1) * 4 + 1;
    for (int k = 0; k < 3; ++k)
      write(text.size() > k * 80u ? text.substr(k * 80, 80) : ShortStr(), first + k);
    write(ShortStr(output::kCrtColumns, '-'), first + 3);
    return;
  }
  // Scrolled sideways past its end, a line is shown blank, since there is nothing left to cut from
  // it.
  write(static_cast<std::size_t>(offset_) < text.size() ? text.substr(offset_) : ShortStr(), index);
}

}  // namespace masterdata
