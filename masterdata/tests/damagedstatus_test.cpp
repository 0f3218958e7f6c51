// A live record whose first word (the file manager's, 0 in a live record)
// a damaged bit turned, in the data file or in the backup a repair starts
// from: the slot is not on the chain of deleted slots, so the repair keeps
// the record, tells how many such records it kept and how many records the
// new set holds, and keeps the damaged original. Old copies that take
// every set-aside name never stop the repair: the user learns which
// copies fill the names and what to do, and the set is usable.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/isamretry.h"
#include "masterdata/tests/masterfixture.h"
#include "masterdata/tests/masterkinds.h"
#include "platform/io/paths.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

using foundation::IsamFileBlock;
using testing::Contents;
using testing::Kinds;
using testing::MasterKind;

constexpr auto kAnswerEveryBox = plat::ModalScript::OtherMessages::Answer;

class DamagedStatusTest : public testing::MasterFileTest {};

// The slot key 1's first entry names.
IsamRef FirstKeyedSlot(const ShortStr& name) {
  IsamFileBlock* fb = foundation::isam::OpenSet(name);
  EXPECT_NE(fb, nullptr) << name;
  IsamRef first = 0;
  testing::ForEachKey(fb, 1, [&](IsamRef ref, const ShortStr&) {
    if (first == 0) first = ref;
  });
  if (fb) foundation::isam::CloseSet(fb);
  return first;
}

// The set's bytes with the first word of the record at `ref` turned as one
// bit turns it (bytes 00 00 00 01) and the set marked changed, so that the
// next open repairs it.
std::string WithStatusWordFlipped(std::string bytes, IsamRef ref) {
  foundation::IsamDataHeader header;
  std::memcpy(&header, bytes.data(), sizeof header);
  const std::size_t at = static_cast<std::size_t>(ref) * static_cast<std::size_t>(header.recordLength);
  bytes[at + 3] = 1;
  bytes[offsetof(foundation::IsamDataHeader, updateMarker)] = foundation::kIsamMarkerChanging;
  return bytes;
}

int32_t LiveRecords(const std::string& bytes) {
  foundation::IsamDataHeader header;
  std::memcpy(&header, bytes.data(), sizeof header);
  return header.slotsUsed - header.freeCount;
}

std::string AllMessages(const plat::ModalScript& boxes) {
  std::string text;
  for (const auto& m : boxes.messages()) text += m.text + "\n";
  return text;
}

TEST_F(DamagedStatusTest, ALiveRecordWithItsStatusWordDamagedComesBackAndIsToldInDataFileAndBackup) {
  for (const MasterKind& kind : Kinds()) {
    const std::vector<std::string> before = testing::Filled(kind);
    const auto names = foundation::IsamSetFileNames(kind.setName());
    const std::string sound = plat::testkit::ReadFileBytes(names.data);
    const std::string soundIndex = plat::testkit::ReadFileBytes(names.index);
    const std::string damaged = WithStatusWordFlipped(sound, FirstKeyedSlot(kind.setName()));
    const std::string aside = foundation::IsamForceExtension(names.data, "S01");
    const std::string count =
        " " + std::to_string(LiveRecords(sound)) + " von " + std::to_string(LiveRecords(sound)) + " S";
    for (const bool asBackup : {false, true}) {
      SCOPED_TRACE(std::string(kind.what) + (asBackup ? " as backup" : " as data file"));
      foundation::IsamDeleteFileSet(kind.setName());
      (void)plat::RemoveFile(aside);  // not there in every case
      if (asBackup) {
        plat::testkit::WriteFileBytes(names.backup, damaged);
      } else {
        plat::testkit::WriteFileBytes(names.data, damaged);
        plat::testkit::WriteFileBytes(names.index, soundIndex);
      }
      plat::ModalScript boxes(kAnswerEveryBox);
      EXPECT_EQ(Contents(kind), before);
      const std::string told = AllMessages(boxes);
      EXPECT_NE(told.find("Statuswort wurde wiederhergestellt."), std::string::npos) << told;
      EXPECT_NE(told.find(names.data + " enth"), std::string::npos) << told;
      EXPECT_NE(told.find(count), std::string::npos) << told;
      EXPECT_NE(told.find(aside), std::string::npos) << told;
      ASSERT_TRUE(plat::FileExists(aside));
      EXPECT_EQ(plat::testkit::ReadFileBytes(aside), damaged);
      EXPECT_FALSE(plat::FileExists(names.backup));
    }
  }
}

// Every name from .S01 to .S99 taken by an old copy: the repair keeps the
// damaged original under the next number, says which names are taken and
// what to do, and the set opens with every record.
TEST_F(DamagedStatusTest, WhenEverySetAsideNameIsTakenTheRepairSaysSoAndTheSetStaysUsable) {
  const MasterKind kind = Kinds()[2];  // services
  const std::vector<std::string> before = testing::Filled(kind);
  const auto names = foundation::IsamSetFileNames(kind.setName());
  const std::string damaged =
      WithStatusWordFlipped(plat::testkit::ReadFileBytes(names.data), FirstKeyedSlot(kind.setName()));
  for (int n = 1; n <= 99; ++n) {
    plat::testkit::WriteFileBytes(foundation::IsamForceExtension(
                                      names.data, std::string("S") + (n < 10 ? "0" : "") + std::to_string(n)),
                                  "alt");
  }
  foundation::IsamDeleteFileSet(kind.setName());
  plat::testkit::WriteFileBytes(names.backup, damaged);
  const std::string next = foundation::IsamForceExtension(names.data, "S100");

  plat::ModalScript boxes(kAnswerEveryBox);
  EXPECT_EQ(Contents(kind), before);
  const std::string told = AllMessages(boxes);
  EXPECT_NE(
      told.find("Die Namen " + foundation::IsamForceExtension(names.data, "S01") + " bis " +
                foundation::IsamForceExtension(names.data, "S99") + " sind alle von alten Kopien belegt"),
      std::string::npos)
      << told;
  EXPECT_NE(told.find("die nicht mehr ben"), std::string::npos) << told;
  ASSERT_TRUE(plat::FileExists(next)) << told;
  EXPECT_EQ(plat::testkit::ReadFileBytes(next), damaged);
  // Opened again without a word.
  plat::ModalScript again(kAnswerEveryBox);
  EXPECT_EQ(Contents(kind), before);
  EXPECT_TRUE(again.messages().empty()) << AllMessages(again);
}

}  // namespace
}  // namespace masterdata
