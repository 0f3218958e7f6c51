#include "foundation/texttable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace foundation {
namespace {

std::string Number(int i) {
  return "A" + std::to_string(i);
}

// Numbers alike but for a character, long ones beside short ones, the
// empty text: each is found with its own value through every growth of
// the table, and what was never added is not found.
TEST(TextTable, FindsEveryTextAddedAndNoOther) {
  TextTable<int> table;
  EXPECT_EQ(table.find("A1"), nullptr);
  const int count = 20000;
  for (int i = 0; i < count; ++i) table.add(Number(i), i);
  table.add("", -1);
  table.add(std::string(40, 'x'), -2);
  EXPECT_EQ(table.size(), static_cast<std::size_t>(count + 2));
  for (int i = 0; i < count; ++i) {
    const int* value = table.find(Number(i));
    ASSERT_NE(value, nullptr) << Number(i);
    EXPECT_EQ(*value, i);
  }
  EXPECT_EQ(*table.find(""), -1);
  EXPECT_EQ(*table.find(std::string(40, 'x')), -2);
  for (const std::string& absent :
       std::vector<std::string>{"A", "A20000", "A1 ", " A1", "a1", "B1", std::string(39, 'x')})
    EXPECT_EQ(table.find(absent), nullptr) << absent;
}

// A value keeps its place while the table grows: what add returned still
// holds it, and changing it there changes what is found.
TEST(TextTable, ValuesStayInPlaceAsTheTableGrows) {
  TextTable<std::string> table;
  std::string& first = table.add("S1", "first");
  for (int i = 0; i < 5000; ++i) table.add(Number(i), Number(i));
  EXPECT_EQ(first, "first");
  first = "changed";
  EXPECT_EQ(*table.find("S1"), "changed");
}

// Emptied and filled again, as the costing's read cache is between
// commands: nothing of before is found, and a text added again has its new
// value, whether the table was large or small.
TEST(TextTable, AnEmptiedTableFindsOnlyWhatIsAddedAfter) {
  TextTable<std::string> table;
  for (const int size : {3000, 10, 0, 700}) {
    table.clear();
    EXPECT_TRUE(table.empty());
    for (int i = 0; i < 3000; ++i) EXPECT_EQ(table.find(Number(i)), nullptr) << size << " " << i;
    for (int i = 0; i < size; ++i) table.add(Number(i), "round " + std::to_string(size));
    for (int i = 0; i < size; ++i) EXPECT_EQ(*table.find(Number(i)), "round " + std::to_string(size));
    EXPECT_EQ(table.find(Number(size)), nullptr);
  }
}

}  // namespace
}  // namespace foundation
