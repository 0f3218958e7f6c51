#include "platform/io/largememory.h"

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
    if (count > 0) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u)
          << count;
    }
    auto moved = std::move(values);
    ASSERT_EQ(moved.size(), count);
    uint64_t expected = 0;
    for (std::size_t i = 0; i < count; ++i) expected += i * 7;
    EXPECT_EQ(std::accumulate(moved.begin(), moved.end(), uint64_t{0}), expected) << count;
  }
}

// With a smaller threshold an array from that size on lies in huge pages of
// its own (aligned to one), a smaller one on the heap; both hold what is put
// in them, grown and moved.
TEST(LargeMemory, ASmallerThresholdPutsSmallerArraysInHugePages) {
  constexpr std::size_t kFrom = std::size_t{64} << 10;
  using Bytes = std::vector<unsigned char, LargeAllocator<unsigned char, kFrom>>;
  for (const std::size_t count : {std::size_t{100}, kFrom - 1, kFrom, std::size_t{3} << 20}) {
    Bytes bytes(count / 2);
    for (std::size_t i = bytes.size(); i < count; ++i) bytes.push_back(static_cast<unsigned char>(i));
    bytes.shrink_to_fit();
    const auto address = reinterpret_cast<std::uintptr_t>(bytes.data());
    EXPECT_EQ(address % kHugePageBytes == 0, count >= kFrom) << count;
    const Bytes moved = std::move(bytes);
    ASSERT_EQ(moved.size(), count);
    EXPECT_EQ(moved.back(), static_cast<unsigned char>(count - 1)) << count;
  }
}

}  // namespace
}  // namespace plat
