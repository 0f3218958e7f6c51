#pragma once
// The containers of the table family: a sparse array of owned items over the
// indexes 0 .. 319999 that allocates only the 32-index pages holding
// something, a sorted set of cell addresses (the cells waiting to be
// repainted) and the selection list (row ranges per column plus the pending
// rectangle that follows the mouse or the extended keys).

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "forms/widexcpt.h"

namespace forms {

inline constexpr int32_t kSparseMaxItems = 320000;
inline constexpr int32_t kSparsePageSize = 32;

// Raises the sparse array's exception for its error code: 1 full, 2 out of
// bounds, anything else unknown.
[[noreturn]] void RaiseSparseArrayError(int code);

template <class T>
class TWidSparseArray {
 public:
  using Item = std::unique_ptr<T>;

  // The item at index, or nullptr.
  T* Get(int32_t index) const {
    Check(index);
    auto it = FindPage(index / kSparsePageSize);
    return it == pages_.end() || it->number != index / kSparsePageSize
               ? nullptr
               : (*it->items)[index % kSparsePageSize].get();
  }

  // Stores (and owns) the item; the item held there before is freed. Storing
  // nothing removes a page that became empty.
  void Put(int32_t index, Item item) {
    Check(index);
    const int32_t number = index / kSparsePageSize;
    auto it = FindPage(number);
    if (it == pages_.end() || it->number != number) {
      if (!item) return;
      it = pages_.insert(it, Page{number, std::make_unique<Slots>()});
    }
    (*it->items)[index % kSparsePageSize] = std::move(item);
    if (PageEmpty(*it)) pages_.erase(it);
    Recount();
  }

  // Takes the item out (the slot becomes empty) and hands it over.
  Item Take(int32_t index) {
    Check(index);
    const int32_t number = index / kSparsePageSize;
    auto it = FindPage(number);
    if (it == pages_.end() || it->number != number) return nullptr;
    Item out = std::move((*it->items)[index % kSparsePageSize]);
    if (PageEmpty(*it)) pages_.erase(it);
    Recount();
    return out;
  }

  // Frees the item at index and moves every later item down one place.
  void Delete(int32_t index) {
    Check(index);
    if (index >= count_) return;
    auto moved = TakeFrom(index);
    for (auto& [i, item] : moved)
      if (i > index) PutRaw(i - 1, std::move(item));
    Recount();
  }

  // Moves the items from index on up one place and stores the item there.
  void Insert(int32_t index, Item item) {
    if (count_ >= kSparseMaxItems) RaiseSparseArrayError(1);
    Check(index);
    if (index >= count_) {
      Put(index, std::move(item));
      return;
    }
    auto moved = TakeFrom(index);
    for (auto& [i, it] : moved) PutRaw(i + 1, std::move(it));
    if (item) PutRaw(index, std::move(item));
    Recount();
  }

  void Exchange(int32_t i, int32_t j) {
    if (i == j) return;
    Item a = Take(i);
    Item b = Take(j);
    Put(i, std::move(b));
    Put(j, std::move(a));
  }

  void Clear() {
    pages_.clear();
    count_ = 0;
  }

  // Calls action(index, item) for every item in index order (descending
  // with backwards) until one answers false; returns that index, or -1.
  int32_t ForAll(const std::function<bool(int32_t, T&)>& action, bool backwards = false) const {
    auto visit = [&](const Page& p) -> int32_t {
      for (int s = 0; s < kSparsePageSize; ++s) {
        const int slot = backwards ? kSparsePageSize - 1 - s : s;
        const int32_t index = p.number * kSparsePageSize + slot;
        if ((*p.items)[slot] && !action(index, *(*p.items)[slot])) return index;
      }
      return -1;
    };
    if (backwards) {
      for (auto it = pages_.rbegin(); it != pages_.rend(); ++it)
        if (int32_t r = visit(*it); r >= 0) return r;
    } else {
      for (const Page& p : pages_)
        if (int32_t r = visit(p); r >= 0) return r;
    }
    return -1;
  }

  int32_t ActiveCount() const {
    int32_t n = 0;
    ForAll([&n](int32_t, T&) {
      ++n;
      return true;
    });
    return n;
  }

  // One more than the highest index holding an item.
  int32_t Count() const { return count_; }
  // Pages allocated now (each 32 slots).
  size_t PageCount() const { return pages_.size(); }

 private:
  using Slots = std::array<Item, kSparsePageSize>;
  struct Page {
    int32_t number;
    std::unique_ptr<Slots> items;
  };

  static void Check(int32_t index) {
    if (index < 0 || index >= kSparseMaxItems) RaiseSparseArrayError(2);
  }
  [[nodiscard]] static bool PageEmpty(const Page& p) {
    return std::all_of(p.items->begin(), p.items->end(), [](const Item& i) { return !i; });
  }
  auto FindPage(int32_t number) const {
    auto& pages = const_cast<std::vector<Page>&>(pages_);
    return std::lower_bound(pages.begin(), pages.end(), number,
                            [](const Page& p, int32_t n) { return p.number < n; });
  }
  void Recount() {
    count_ = 0;
    if (pages_.empty()) return;
    const Page& last = pages_.back();
    for (int s = kSparsePageSize - 1; s >= 0; --s)
      if ((*last.items)[s]) {
        count_ = last.number * kSparsePageSize + s + 1;
        return;
      }
  }
  // Removes every item from index on, in index order.
  std::vector<std::pair<int32_t, Item>> TakeFrom(int32_t index) {
    std::vector<std::pair<int32_t, Item>> out;
    auto it = FindPage(index / kSparsePageSize);
    for (auto p = it; p != pages_.end(); ++p)
      for (int s = 0; s < kSparsePageSize; ++s) {
        const int32_t i = p->number * kSparsePageSize + s;
        if (i >= index && (*p->items)[s]) out.emplace_back(i, std::move((*p->items)[s]));
      }
    pages_.erase(std::remove_if(it, pages_.end(), [](const Page& p) { return PageEmpty(p); }), pages_.end());
    return out;
  }
  void PutRaw(int32_t index, Item item) {
    const int32_t number = index / kSparsePageSize;
    auto it = FindPage(number);
    if (it == pages_.end() || it->number != number)
      it = pages_.insert(it, Page{number, std::make_unique<Slots>()});
    (*it->items)[index % kSparsePageSize] = std::move(item);
  }

  std::vector<Page> pages_;  // sorted by page number
  int32_t count_ = 0;
};

// ---- cell addresses ---------------------------------------------------------

struct TWidCellAddr {
  int32_t row = 0, col = 0;
  auto operator<=>(const TWidCellAddr&) const = default;
};

class TWidCellArray {
 public:
  void AddCell(int32_t row, int32_t col);
  bool DeleteCell(int32_t row, int32_t col);
  [[nodiscard]] bool Contains(int32_t row, int32_t col) const;
  // {0, 0} outside 0 .. Count()-1.
  TWidCellAddr GetCellAddr(int32_t index) const;
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  void MarkUnusedArea() { unusedArea_ = true; }
  [[nodiscard]] bool UnusedAreaMarked() const { return unusedArea_; }
  void Clear() {
    items_.clear();
    unusedArea_ = false;
  }
  [[nodiscard]] bool IsEmpty() const { return items_.empty() && !unusedArea_; }
  // The union of both (each address once).
  void Merge(const TWidCellArray& other);
  const std::vector<TWidCellAddr>& Items() const { return items_; }

 private:
  std::vector<TWidCellAddr> items_;  // sorted by row, then column
  bool unusedArea_ = false;
};

// ---- the selection -------------------------------------------------------------

class TWidSelectionList {
 public:
  TWidSelectionList(int32_t rowCount, int32_t colCount);

  int32_t RowCount() const { return rowCount_; }
  void SetRowCount(int32_t n);
  int32_t ColCount() const { return static_cast<int32_t>(columns_.size()); }
  void SetColCount(int32_t n);

  void Clear();
  void StartAt(int32_t row, int32_t col, bool keep);
  void ExtendTo(int32_t row, int32_t col, bool select);
  void SelectRange(int32_t row1, int32_t col1, int32_t row2, int32_t col2);
  void DeselectRange(int32_t row1, int32_t col1, int32_t row2, int32_t col2);
  void SelectAll();
  [[nodiscard]] bool HasSelection() const;
  [[nodiscard]] bool IsSelected(int32_t row, int32_t col) const;
  // Commits the pending rectangle, then calls back once per range (first
  // row, column, last row), column by column, until the callback says
  // false.
  void Iterate(const std::function<bool(int32_t firstRow, int32_t col, int32_t lastRow)>& callback);

  // The pending rectangle (empty when the current cell is the anchor).
  [[nodiscard]] bool PendingEmpty() const { return pendingEmpty_; }
  int32_t AnchorRow() const { return anchorRow_; }
  int32_t AnchorCol() const { return anchorCol_; }
  // Columns holding ranges (the lists the original kept alive).
  int32_t ListCount() const;
  // Ranges of one column (tests).
  std::vector<std::pair<int32_t, int32_t>> Ranges(int32_t col) const;

 private:
  struct Range {
    int32_t first, last;
  };
  [[nodiscard]] bool Inside(int32_t row, int32_t col) const {
    return row >= 0 && row < rowCount_ && col >= 0 && col < ColCount();
  }
  void CommitPending();
  [[nodiscard]] bool InPending(int32_t row, int32_t col) const;

  std::vector<std::vector<Range>> columns_;
  int32_t rowCount_;
  int32_t curRow_ = 0, curCol_ = 0, anchorRow_ = 0, anchorCol_ = 0;
  int32_t pendFirstCol_ = 0, pendLastCol_ = -1, pendFirstRow_ = 0, pendLastRow_ = -1;
  bool pendingMode_ = true;
  bool pendingEmpty_ = true;
};

}  // namespace forms
