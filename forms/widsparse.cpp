/*
 * Implements the non-template parts of the table containers: the error raiser, the sorted set of
 * cell addresses and the selection. The selection keeps, per column, a sorted list of row ranges
 * that neither overlap nor touch, plus one pending rectangle between anchor and current cell.
 * StartAt sets the anchor, ExtendTo reshapes the rectangle, and CommitPending folds it into the
 * columns through SelectRange or DeselectRange. Until then IsSelected lays the rectangle over the
 * stored ranges.
 */
#include "forms/widsparse.h"

namespace forms {

// Every path throws, as the noreturn declaration demands; a new case must not fall out of the
// switch.
void RaiseSparseArrayError(int code) {
  switch (code) {
    case 1:
      throw ESAEAtMaxSize();
    case 2:
      throw ESAEOutOfBounds();
    default:
      throw ESparseArrayError();
  }
}

// ---- cell array -------------------------------------------------------------

void TWidCellArray::AddCell(int32_t row, int32_t col) {
  const TWidCellAddr a{row, col};
  auto it = std::lower_bound(items_.begin(), items_.end(), a);
  // Inserting at the lower bound keeps the order that the binary searches and Merge depend on; an
  // address already present is left alone.
  if (it == items_.end() || *it != a) items_.insert(it, a);
}

bool TWidCellArray::DeleteCell(int32_t row, int32_t col) {
  const TWidCellAddr a{row, col};
  auto it = std::lower_bound(items_.begin(), items_.end(), a);
  if (it == items_.end() || *it != a) return false;
  items_.erase(it);
  return true;
}

bool TWidCellArray::Contains(int32_t row, int32_t col) const {
  return std::binary_search(items_.begin(), items_.end(), TWidCellAddr{row, col});
}

TWidCellAddr TWidCellArray::GetCellAddr(int32_t index) const {
  if (index < 0 || index >= Count()) return {};
  return items_[index];
}

void TWidCellArray::Merge(const TWidCellArray& other) {
  std::vector<TWidCellAddr> merged;
  // Rounds the capacity up to a multiple of 128: 100 and 50 addresses reserve 256.
  merged.reserve((items_.size() + other.items_.size() + 127) / 128 * 128);
  std::set_union(items_.begin(), items_.end(), other.items_.begin(), other.items_.end(),
                 std::back_inserter(merged));
  items_ = std::move(merged);
  unusedArea_ = unusedArea_ || other.unusedArea_;
}

// ---- selection list ----------------------------------------------------------

TWidSelectionList::TWidSelectionList(int32_t rowCount, int32_t colCount)
    : columns_(std::max(colCount, 0)), rowCount_(std::max(rowCount, 0)) {}

void TWidSelectionList::SetRowCount(int32_t n) {
  if (n >= 0) rowCount_ = n;
}

void TWidSelectionList::SetColCount(int32_t n) {
  if (n >= 0) columns_.resize(n);
}

void TWidSelectionList::Clear() {
  // Swapping with an empty vector releases the storage, which clear() would keep.
  for (auto& c : columns_) std::vector<Range>().swap(c);
  pendingEmpty_ = true;
  pendFirstCol_ = 0, pendLastCol_ = -1, pendFirstRow_ = 0, pendLastRow_ = -1;
}

void TWidSelectionList::CommitPending() {
  if (pendingEmpty_) return;
  if (pendingMode_)
    SelectRange(pendFirstRow_, pendFirstCol_, pendLastRow_, pendLastCol_);
  else
    DeselectRange(pendFirstRow_, pendFirstCol_, pendLastRow_, pendLastCol_);
  // Only this flag retires the rectangle; its coordinates stay behind and mean nothing while it is
  // set.
  pendingEmpty_ = true;
}

void TWidSelectionList::StartAt(int32_t row, int32_t col, bool keep) {
  if (!Inside(row, col)) return;
  if (keep)
    CommitPending();
  else
    Clear();
  anchorRow_ = curRow_ = row;
  anchorCol_ = curCol_ = col;
  pendingEmpty_ = true;
}

// Replaces the pending rectangle instead of adding to it, so moving back towards the anchor
// shrinks it and uncovers the stored ranges unchanged. Back on the anchor itself nothing is
// pending.
void TWidSelectionList::ExtendTo(int32_t row, int32_t col, bool select) {
  if (!Inside(row, col)) return;
  curRow_ = row;
  curCol_ = col;
  pendingMode_ = select;
  pendFirstRow_ = std::min(anchorRow_, row);
  pendLastRow_ = std::max(anchorRow_, row);
  pendFirstCol_ = std::min(anchorCol_, col);
  pendLastCol_ = std::max(anchorCol_, col);
  pendingEmpty_ = row == anchorRow_ && col == anchorCol_;
}

void TWidSelectionList::SelectRange(int32_t row1, int32_t col1, int32_t row2, int32_t col2) {
  if (row1 > row2) std::swap(row1, row2);
  if (col1 > col2) std::swap(col1, col2);
  if (!Inside(row1, col1) || !Inside(row2, col2)) return;
  for (int32_t c = col1; c <= col2; ++c) {
    auto& list = columns_[c];
    Range merged{row1, row2};
    std::vector<Range> out;
    out.reserve(list.size() + 1);
    bool placed = false;
    for (const Range& r : list) {
      // The + 1 makes adjacent ranges join too: with 2-4 and 8-9 stored, adding 5-7 grows to 2-7
      // and then to 2-9, leaving one range.
      if (r.last + 1 < merged.first) {
        out.push_back(r);
      } else if (merged.last + 1 < r.first) {
        if (!placed) out.push_back(merged), placed = true;
        out.push_back(r);
      } else {
        merged.first = std::min(merged.first, r.first);
        merged.last = std::max(merged.last, r.last);
      }
    }
    // Still unplaced when no stored range lies beyond the merged one, including when the list was
    // empty.
    if (!placed) out.push_back(merged);
    list = std::move(out);
  }
}

void TWidSelectionList::DeselectRange(int32_t row1, int32_t col1, int32_t row2, int32_t col2) {
  if (row1 > row2) std::swap(row1, row2);
  if (col1 > col2) std::swap(col1, col2);
  // Columns are clipped here, whereas SelectRange ignores a rectangle with a corner outside.
  col1 = std::max(col1, 0);
  col2 = std::min(col2, ColCount() - 1);
  for (int32_t c = col1; c <= col2; ++c) {
    auto& list = columns_[c];
    std::vector<Range> out;
    for (const Range& r : list) {
      if (r.last < row1 || r.first > row2) {
        out.push_back(r);
        continue;
      }
      // A range can leave a piece on both sides: removing 4-5 from 2-9 leaves 2-3 and 6-9.
      if (r.first < row1) out.push_back({r.first, row1 - 1});
      if (r.last > row2) out.push_back({row2 + 1, r.last});
    }
    if (out.empty())
      std::vector<Range>().swap(list);
    else
      list = std::move(out);
  }
}

void TWidSelectionList::SelectAll() {
  // Without rows the range would be 0 to -1, and ListCount would count the columns as selected.
  if (rowCount_ == 0) return;
  for (auto& c : columns_) c.assign(1, Range{0, rowCount_ - 1});
}

bool TWidSelectionList::HasSelection() const {
  return !pendingEmpty_ || ListCount() > 0;
}

bool TWidSelectionList::InPending(int32_t row, int32_t col) const {
  return !pendingEmpty_ && row >= pendFirstRow_ && row <= pendLastRow_ && col >= pendFirstCol_ &&
         col <= pendLastCol_;
}

bool TWidSelectionList::IsSelected(int32_t row, int32_t col) const {
  if (!Inside(row, col)) return false;
  // The pending rectangle overrides the stored ranges, so a deselecting one hides them before it
  // is committed.
  if (InPending(row, col)) return pendingMode_;
  const auto& list = columns_[col];
  // Finds the first range ending at or after the row; with 2-3 and 6-9, row 5 finds 6-9, which
  // starts too late, so it is not selected.
  auto it =
      std::lower_bound(list.begin(), list.end(), row, [](const Range& r, int32_t v) { return r.last < v; });
  return it != list.end() && it->first <= row;
}

void TWidSelectionList::Iterate(const std::function<bool(int32_t, int32_t, int32_t)>& callback) {
  CommitPending();
  for (int32_t c = 0; c < ColCount(); ++c)
    for (const Range& r : columns_[c])
      if (!callback(r.first, c, r.last)) return;
}

int32_t TWidSelectionList::ListCount() const {
  return static_cast<int32_t>(
      std::count_if(columns_.begin(), columns_.end(), [](const auto& l) { return !l.empty(); }));
}

std::vector<std::pair<int32_t, int32_t>> TWidSelectionList::Ranges(int32_t col) const {
  std::vector<std::pair<int32_t, int32_t>> out;
  if (col >= 0 && col < ColCount())
    for (const Range& r : columns_[col]) out.emplace_back(r.first, r.last);
  return out;
}

}  // namespace forms
