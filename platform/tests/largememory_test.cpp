#include "platform/largememory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace plat {
namespace {

// Arrays below, at and past the size of a huge page hold what is put in
// them, grown and moved as any vector's, and are aligned as the heap's.
TEST(LargeMemory, VectorsOfEverySizeKeepTheirValuesAndAlignment) {
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, std::size_t{1} << 18,
                                  (std::size_t{1} << 18) + 3, std::size_t{3} << 20}) {
    std::vector<uint64_t, LargeAllocator<uint64_t>> values;
    values.reserve(count / 2);
    for (std::size_t i = 0; i < count; ++i) values.push_back(i * 7);  // grows past the reserve
    if (count > 0)
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u)
          << count;
    auto moved = std::move(values);
    ASSERT_EQ(moved.size(), count);
    uint64_t expected = 0;
    for (std::size_t i = 0; i < count; ++i) expected += i * 7;
    EXPECT_EQ(std::accumulate(moved.begin(), moved.end(), uint64_t{0}), expected) << count;
  }
}

}  // namespace
}  // namespace plat
