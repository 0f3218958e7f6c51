/*
 * Exercises a sparse array, a sorted list of cells and a table selection through their public
 * calls. The array keeps its items in pages of 32 that exist only while they hold something, so
 * the tests pick indexes around page borders. The selection holds row ranges per column plus one
 * pending rectangle, started by StartAt, stretched by ExtendTo and folded into the ranges by
 * Iterate.
 */
#include "forms/widsparse.h"

#include <gtest/gtest.h>

namespace forms {
namespace {

using Arr = TWidSparseArray<int>;
std::unique_ptr<int> I(int v) {
  return std::make_unique<int>(v);
}

std::vector<std::pair<int32_t, int>> Items(const Arr& a) {
  std::vector<std::pair<int32_t, int>> out;
  a.ForAll([&](int32_t i, int& v) {
    out.emplace_back(i, v);
    return true;
  });
  return out;
}

TEST(SparseArray, PutAndClearingTheLastItemReleasesThePage) {
  Arr a;
  a.Put(31, I(7));
  EXPECT_EQ(a.Count(), 32);
  EXPECT_EQ(a.PageCount(), 1u);
  // Storing null empties a slot. Index 31 was the highest one filled, so the count drops from 32
  // straight to 0.
  a.Put(31, nullptr);
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.PageCount(), 0u);
  EXPECT_EQ(a.Get(319999), nullptr);
}

TEST(SparseArray, BoundsAndFullArrayRaiseTheirErrors) {
  Arr a;
  EXPECT_THROW(a.Get(320000), ESAEOutOfBounds);
  EXPECT_THROW(a.Put(-1, I(1)), ESAEOutOfBounds);
  try {
    a.Get(320000);
  } catch (const ESparseArrayError& e) {
    EXPECT_STREQ(e.what(), "Index is out of bounds for sparse array");
  }
  // The directory holds all 10000 pages, not just 8191.
  a.Put(319999, I(1));
  a.Put(8191 * 32 + 5, I(2));
  EXPECT_EQ(*a.Get(8191 * 32 + 5), 2);
  EXPECT_EQ(a.Count(), 320000);
  // Slot 319999 is taken, so a shift would push its item past the end; the insert throws and
  // leaves that item in place.
  EXPECT_THROW(a.Insert(0, I(3)), ESAEAtMaxSize);
  EXPECT_EQ(*a.Get(319999), 1);
}

TEST(SparseArray, DeleteAndInsertShiftAcrossPageBorders) {
  Arr a;
  a.Put(0, I(1));
  a.Put(31, I(2));
  a.Put(64, I(3));
  // Items behind the deleted slot move down by one: 31 goes to 30, and 64 crosses from page 2 to
  // slot 63 on page 1.
  a.Delete(0);
  EXPECT_EQ(Items(a), (std::vector<std::pair<int32_t, int>>{{30, 2}, {63, 3}}));
  EXPECT_EQ(a.Count(), 64);
  a.Insert(31, I(9));  // the item at 63 carries into the next page
  EXPECT_EQ(Items(a), (std::vector<std::pair<int32_t, int>>{{30, 2}, {31, 9}, {64, 3}}));
  a.Insert(500, I(5));  // beyond the count: a plain put
  EXPECT_EQ(a.Count(), 501);
  a.Exchange(30, 500);
  EXPECT_EQ(*a.Get(30), 5);
  EXPECT_EQ(*a.Get(500), 2);
  EXPECT_EQ(a.ActiveCount(), 4);
  // ForAll returns the index where the action said false, here 64 for the value 3, and -1 if
  // nothing stopped it.
  EXPECT_EQ(a.ForAll([](int32_t, int& v) { return v != 3; }), 64);
  EXPECT_EQ(a.ForAll([](int32_t, int& v) { return v != 2; }, true), 500);
  a.Clear();
  EXPECT_EQ(a.ForAll([](int32_t, int&) { return false; }), -1);
}

TEST(CellArray, StaysSortedWithoutDuplicatesAndMerges) {
  TWidCellArray a;
  a.AddCell(5, 3);
  a.AddCell(5, 3);
  a.AddCell(5, 2);
  ASSERT_EQ(a.Count(), 2);
  EXPECT_EQ(a.GetCellAddr(0), (TWidCellAddr{5, 2}));
  EXPECT_EQ(a.GetCellAddr(7), (TWidCellAddr{0, 0}));
  TWidCellArray b;
  b.AddCell(1, 1);
  b.AddCell(5, 3);
  b.MarkUnusedArea();
  a.Merge(b);
  EXPECT_EQ(a.Count(), 3);
  EXPECT_EQ(a.GetCellAddr(0), (TWidCellAddr{1, 1}));
  EXPECT_TRUE(a.UnusedAreaMarked());
  EXPECT_TRUE(a.DeleteCell(5, 2));
  EXPECT_FALSE(a.DeleteCell(5, 2));
  a.Clear();
  EXPECT_TRUE(a.IsEmpty());
}

TEST(SelectionList, RangesMergeTouchingAndSplitOnDeselect) {
  TWidSelectionList s(20, 3);
  s.SelectRange(1, 0, 3, 0);
  s.SelectRange(4, 0, 6, 0);
  EXPECT_EQ(s.Ranges(0), (std::vector<std::pair<int32_t, int32_t>>{{1, 6}}));
  s.DeselectRange(3, 0, 4, 0);
  EXPECT_EQ(s.Ranges(0), (std::vector<std::pair<int32_t, int32_t>>{{1, 2}, {5, 6}}));
  s.DeselectRange(0, 0, 19, 0);
  EXPECT_EQ(s.ListCount(), 0);
  s.SelectRange(0, 0, 25, 0);  // outside the table: nothing
  EXPECT_FALSE(s.HasSelection());
  s.SelectAll();
  EXPECT_TRUE(s.IsSelected(19, 2));
  EXPECT_FALSE(s.IsSelected(20, 2));
}

TEST(SelectionList, PendingRectangleSelectsOrDeselectsAndCommitsOnIterate) {
  TWidSelectionList s(10, 5);
  s.StartAt(2, 1, false);
  s.ExtendTo(4, 2, true);
  EXPECT_TRUE(s.IsSelected(3, 2));
  EXPECT_FALSE(s.IsSelected(5, 2));
  // A Ctrl-click on a selected cell and a drag deselect.
  s.StartAt(3, 1, true);
  s.ExtendTo(4, 1, false);
  EXPECT_FALSE(s.IsSelected(4, 1));
  EXPECT_TRUE(s.IsSelected(2, 1));
  std::vector<std::tuple<int32_t, int32_t, int32_t>> seen;
  s.Iterate([&](int32_t first, int32_t col, int32_t last) {
    seen.emplace_back(first, col, last);
    return true;
  });
  // Column 1 loses rows 3 and 4 of 2 to 4; column 2 keeps all three.
  EXPECT_EQ(seen, (std::vector<std::tuple<int32_t, int32_t, int32_t>>{{2, 1, 2}, {2, 2, 4}}));
  EXPECT_TRUE(s.PendingEmpty());
  // Without the keep flag a new start drops the old selection, and a lone start cell does not
  // count as selected.
  s.StartAt(0, 0, false);
  EXPECT_FALSE(s.HasSelection());
}

}  // namespace
}  // namespace forms
