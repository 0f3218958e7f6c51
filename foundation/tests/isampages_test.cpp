// The table that finds a cached page's buffer: look-ups stay right through
// long runs of inserts and erases that collide and wrap around the table.

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "foundation/isamintern.h"

namespace foundation::isam::detail {
namespace {

TEST(PageIndexTest, AgreesWithAMapThroughChurn) {
  for (const int buffers : {1, 30, 1024}) {
    PageIndex index;
    index.init(buffers);
    std::unordered_map<uint64_t, int> expected;
    std::mt19937_64 rng(static_cast<uint64_t>(buffers));
    // Ids as the cache makes them: few sets and keys, many pages.
    const auto randomId = [&rng] {
      return (uint64_t{1 + rng() % 3} << 36) | (uint64_t{1 + rng() % 4} << 32) | (rng() % 5000 + 1);
    };
    for (int step = 0; step < 200000; ++step) {
      const uint64_t id = randomId();
      if (expected.size() < static_cast<std::size_t>(buffers) && !expected.contains(id)) {
        const int buffer = static_cast<int>(rng() % buffers);
        index.insert(id, buffer);
        expected[id] = buffer;
      } else if (!expected.empty()) {
        const uint64_t gone = expected.begin()->first;
        index.erase(gone);
        expected.erase(gone);
        EXPECT_EQ(index.find(gone), -1);
      }
      index.erase(randomId() | (uint64_t{7} << 36));  // never present: changes nothing
      if (step % 1000 == 0) {
        for (const auto& [key, buffer] : expected) ASSERT_EQ(index.find(key), buffer) << step;
      }
    }
    for (const auto& [key, buffer] : expected) EXPECT_EQ(index.find(key), buffer);
  }
}

TEST(PageIndexTest, EmptyTableFindsNothing) {
  PageIndex index;
  EXPECT_EQ(index.find(1), -1);
  index.erase(1);
  index.init(4);
  index.clear();
  EXPECT_EQ(index.find(1), -1);
}

}  // namespace
}  // namespace foundation::isam::detail
