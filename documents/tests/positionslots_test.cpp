/*
 * Checks that position records keep their material lists when slots are opened, closed and moved.
 * Positions fills the store with lettered records, a test shifts them, and Records reads the slots
 * back as one string to compare.
 */
#include "documents/positionslots.h"

#include <gtest/gtest.h>

#include "documents/tests/doc_fixture.h"

namespace documents::testing {
namespace {

class PositionSlotsTest : public DocumentTest {
 protected:
  // Position lines at 1, 3, 5 ... owning records named by letters.
  static void Positions(const std::string& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      SetLine(2 * static_cast<int>(i) + 1, kShortPosition, "");
      auto& r = lineStore().positions[i + 1];
      r.number = std::string(1, names[i]);
      MaterialNode node;
      node.name = std::string(1, names[i]);
      r.materials = {node};
    }
  }
  static std::string Records(int n) {
    std::string names;
    for (int k = 1; k <= n; ++k) {
      const auto& r = lineStore().positions[k];
      const bool travelled =
          r.materials.empty() ? r.number.str().empty() : r.materials[0].name.str() == r.number.str();
      // A dot marks a slot without a number; '!' follows when its first material does not match
      // the number.
      names += r.number.str().empty() ? "." : r.number.str();
      if (!travelled) names += "!";
    }
    return names;
  }
};

TEST_F(PositionSlotsTest, RecordsMoveWithTheirMaterialLists) {
  Positions("abc");
  ASSERT_TRUE(OpenPositionSlots(2, 2));
  EXPECT_EQ(Records(6), "a..bc.");
  ClosePositionSlots(2, 2);
  EXPECT_EQ(Records(6), "abc...");
  MovePositionRecord(1, 3);
  EXPECT_EQ(Records(4), "bca.");
  MovePositionRecord(3, 1);
  EXPECT_EQ(Records(4), "abc.");
  ClosePositionSlot(50);
  EXPECT_EQ(Records(3), "abc");
  EXPECT_TRUE(lineStore().positions[50].number.str().empty());
}

TEST_F(PositionSlotsTest, AFullStoreRefusesANewSlotUnchanged) {
  AllocateLineStore(200, 3);
  Positions("abc");
  EXPECT_FALSE(OpenPositionSlot(1));
  EXPECT_FALSE(OpenPositionSlots(4, 1));
  EXPECT_EQ(Records(3), "abc");
  ClosePositionSlot(2);
  SetLine(5, kFreeLine, "");
  EXPECT_TRUE(OpenPositionSlot(1));
  // Closing slot 2 left "ac"; opening slot 1 then moves both up by one.
  EXPECT_EQ(Records(3), ".ac");
  EXPECT_FALSE(OpenPositionSlots(5, 1));
}

}  // namespace
}  // namespace documents::testing
