#pragma once
// The record-list browser's list: one page of entries of an index of an
// ISAM file in key order (list mode), or of a numbered set of the caller's
// (array mode), painted on a character screen by the caller's line
// callback. Commands move the cursor, page, search, mark and end the run;
// only one page of keys is ever held.

#include <cstdint>
#include <vector>

#include "masterdata/browserstate.h"
#include "output/crt.h"

namespace masterdata {

enum BrowserCommand : int {
  kBrowserNone = 0,
  kBrowserUp = 1,
  kBrowserDown = 2,
  kBrowserLeft = 3,
  kBrowserRight = 4,
  kBrowserFirst = 5,
  kBrowserLast = 6,
  kBrowserPageUp = 7,
  kBrowserPageDown = 8,
  kBrowserChoose = 9,
  kBrowserEnd = 10,
  kBrowserSearchChar = 11,
  kBrowserToggle = 12,
  kBrowserClick = 13,
  kBrowserJump = 14,
  kBrowserInsert = 15,
  kBrowserHelp = 21,
  kBrowserLongText = 29,
};

// The command of a key code of the list area (0: none).
int BrowserCommandOfKey(output::CrtKeyCode code);
// A typed date search ("12": the 12th of this month) as its index key.
ShortStr DateSearchKey(ShortStr text);

class BrowserList {
 public:
  explicit BrowserList(output::TCrt& crt) : crt_(crt) {}

  // The screen rows of the list; before opening.
  void SetRows(int firstRow, int lastRow);
  void OpenList(BrowserLineCallback callback, foundation::IsamFileBlock* fb, int listNumber,
                bool startKeyFlag, int keyNumber);
  void OpenArray(BrowserLineCallback callback, int32_t total, int listNumber);

  // Runs one command (a key code when fromKey). True when the run is over:
  // the result is in the browser's globals.
  bool HandleCommand(bool fromKey, int code);
  void ToggleMark(IsamRef ref, const ShortStr& key);
  void ToggleArrayMark(int32_t ordinal);
  // The scroll bar's thumb was dragged there (command 14 follows).
  void SetScrollTarget(int32_t target) { scrollTarget_ = target; }

  void Paint();
  // Whether the run met a damaged index entry it has not told yet, and the
  // telling: "Datenbankfehler: 10010" raised as the engine's error.
  [[nodiscard]] bool DamageUntold() const { return !damaged_.empty() && !damageTold_; }
  void TellDamage();

  int cursor() const { return cursor_; }
  int count() const { return static_cast<int>(page_.size()); }
  int rowsPerPage() const { return rows_; }
  const std::vector<BrowserEntry>& page() const { return page_; }
  int32_t position() const { return position_; }
  int32_t scrollMax() const { return scrollMax_; }
  int32_t scrollPosition() const { return scrollPosition_; }
  int horizontalOffset() const { return offset_; }
  const ShortStr& searchText() const { return search_; }
  [[nodiscard]] bool longTextOpen() const { return longTextOpen_; }
  // The long-text window reported its closing (message 0x401).
  void LongTextClosed() { longTextOpen_ = false; }

 private:
  [[nodiscard]] bool InRange(const ShortStr& key) const;
  [[nodiscard]] bool First(IsamRef& ref, ShortStr& key);
  [[nodiscard]] bool Next(IsamRef& ref, ShortStr& key);
  [[nodiscard]] bool Prev(IsamRef& ref, ShortStr& key);
  [[nodiscard]] bool StepFrom(const BrowserEntry& edge, bool forward, IsamRef& ref, ShortStr& key);
  bool StepDown();
  bool StepUp();
  void FillFrom(IsamRef ref, ShortStr key, bool wrap);
  void Rejoin(bool fromFront);
  void RunListCommand(int command);
  void RunArrayCommand(int command);
  void MoveCursor(int to);
  void Jump();
  void ShowLongText(int& command);
  void Last();
  void Search(int code);
  bool Finish(int command);
  void PaintEntry(int index);
  [[nodiscard]] bool EntryReadable(const BrowserEntry& entry);
  [[nodiscard]] bool KnownDamaged(const BrowserEntry& entry) const;

  output::TCrt& crt_;
  BrowserLineCallback callback_;
  foundation::IsamFileBlock* fb_ = nullptr;
  int listNumber_ = 0;
  bool startKeyFlag_ = false;
  int keyNumber_ = 1;
  int firstRow_ = 1, lastRow_ = 1, rows_ = 1;
  std::vector<BrowserEntry> page_;
  int cursor_ = 1;
  int32_t position_ = 1;
  int32_t scrollMax_ = 1, scrollPosition_ = 1, scrollTarget_ = 1;
  int offset_ = 0;
  ShortStr search_;
  bool arrayMode_ = false;
  int32_t total_ = 0;
  bool longTextOpen_ = false;
  int lastKeyCode_ = 0;
  // Entries of the run whose index entry names a record of another key, a
  // deleted slot or none: the index is damaged there (10010, as first met).
  std::vector<BrowserEntry> damaged_;
  foundation::IsamStatus damage_;
  bool damageTold_ = false;
  bool opening_ = false;
};

}  // namespace masterdata
