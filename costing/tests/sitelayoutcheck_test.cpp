// After a kill-safe station's unclean end every set it had open is checked
// before use. The layouts of the booking, project and purchase-order files
// are known to that check once the program opens the file: each key is
// compared with the bytes of the record it names, except the project's key
// 2, which no record tells. Whole files open; a key that names another
// record's bytes is refused as damage (10010), which offers the repair.

#include <cstring>
#include <string>
#include <utility>

#include "costing/tests/site_fixture.h"
#include "foundation/daynumber.h"
#include "foundation/isamdurable.h"
#include "platform/io/testsupport/tempdir.h"

namespace costing {
namespace {

using foundation::IsamFileBlock;
using foundation::IsamRef;

class SiteLayoutCheckTest : public testing::SiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    const uint16_t day = foundation::DMYToDayNumber(15, 3, 2001);
    ASSERT_TRUE(OpenBookingFile());
    for (const char* item : {"g-1", "g-2"}) {
      BookingRecord b;
      b.site = "B1";
      b.kind = 4;
      b.item = item;
      b.date = day;
      std::memcpy(b.remark, kLongRemarkMark, sizeof b.remark);
      siteFiles().continuation.text = std::string("Bemerkung ") + item;
      ASSERT_TRUE(WriteBooking(b)) << item;
    }
    CloseBookingFile();
    StoreProject("B1");
    StoreProject("B2");
    for (const char* number : {"O1", "O2"}) {
      purchaseOrderTable() = PurchaseOrderTable{};
      purchaseOrderTable().entries[0].kind = 1;
      for (int i = 1; i <= 2; ++i) {
        purchaseOrderTable().entries[i].text = std::string("Rohr ") + number + std::to_string(i);
        purchaseOrderTable().entries[i].date = day;
      }
      ASSERT_TRUE(WritePurchaseOrder(number)) << number;
    }
  }
  void TearDown() override {
    foundation::isamDurable() = true;
    SiteTest::TearDown();
  }
  // Opens the set as a kill-safe station that found an unclean end at its
  // start: the set is checked first. The engine status tells why it was
  // refused.
  static IsamFileBlock* OpenChecked(const ShortStr& name) {
    foundation::isam::StopEngine();
    foundation::isamSettings().checkAfterUncleanEnd = true;
    foundation::isamDurable() = false;
    EXPECT_EQ(foundation::isam::StartEngine(foundation::isam::kRegionLocks, 30), 30);
    return foundation::isam::OpenSet(name);
  }
};

struct SiteKind {
  ShortStr (*setName)();
  int recordLength;
  int keyCount;
};
const SiteKind kSiteKinds[] = {
    {BookingSetName, kBookingRecordLength, 3},
    {ProjectSetName, kProjectRecordLength, 2},
    {PurchaseOrderSetName, kPurchaseOrderRecordLength, 3},
};

std::string DataFileOf(const ShortStr& name) {
  return foundation::IsamSetFileNames(name).data;
}

// The records of the first two entries of key 1, read from the set.
std::pair<IsamRef, IsamRef> TwoKeyedRecords(const ShortStr& name) {
  IsamFileBlock* fb = foundation::isam::OpenSet(name);
  EXPECT_NE(fb, nullptr) << name;
  if (!fb) return {0, 0};
  std::pair<IsamRef, IsamRef> refs{0, 0};
  ShortStr key;
  foundation::IsamRewindKey(fb, 1);
  foundation::IsamNextKey(fb, 1, refs.first, key);
  foundation::IsamNextKey(fb, 1, refs.second, key);
  EXPECT_TRUE(foundation::IsamOK()) << name;
  foundation::isamStatus().reset();
  foundation::isam::CloseSet(fb);
  return refs;
}

TEST_F(SiteLayoutCheckTest, EachWholeSetPassesTheCheckWithItsKeysComparedToTheirRecords) {
  for (const SiteKind& kind : kSiteKinds) {
    const ShortStr name = kind.setName();
    EXPECT_NE(foundation::KnownLayoutOf(DataFileOf(name), kind.recordLength, kind.keyCount), nullptr)
        << name << ": the check would compare no key with its record";
    IsamFileBlock* fb = OpenChecked(name);
    EXPECT_NE(fb, nullptr) << name << ": " << foundation::IsamError();
    if (fb) foundation::isam::CloseSet(fb);
  }
}

// Key 2 of the project file is the program's no longer: an entry there
// tells the check nothing.
TEST_F(SiteLayoutCheckTest, AProjectKey2FromOutsidePassesTheCheck) {
  const ShortStr name = ProjectSetName();
  const IsamRef ref = TwoKeyedRecords(name).first;
  IsamFileBlock* fb = foundation::isam::OpenSet(name);
  ASSERT_NE(fb, nullptr);
  foundation::IsamLockFile(fb);
  foundation::IsamAddKey(fb, 2, ref, "FREMD");
  EXPECT_TRUE(foundation::IsamOK());
  foundation::IsamUnlockFile(fb);
  foundation::isam::CloseSet(fb);
  fb = OpenChecked(name);
  EXPECT_NE(fb, nullptr) << foundation::IsamError();
  if (fb) foundation::isam::CloseSet(fb);
}

TEST_F(SiteLayoutCheckTest, AKeyNamingAnotherRecordsBytesIsRefusedAsDamage) {
  for (const SiteKind& kind : kSiteKinds) {
    const ShortStr name = kind.setName();
    const auto [first, second] = TwoKeyedRecords(name);
    // The records of two keyed entries change places; their keys stay.
    const std::string data = DataFileOf(name);
    const std::size_t length = static_cast<std::size_t>(kind.recordLength),
                      a = static_cast<std::size_t>(first) * length,
                      b = static_cast<std::size_t>(second) * length;
    std::string bytes = plat::testkit::ReadFileBytes(data);
    ASSERT_TRUE(a > 0 && b > 0 && a + length <= bytes.size() && b + length <= bytes.size()) << name;
    for (std::size_t i = 0; i < length; ++i) std::swap(bytes[a + i], bytes[b + i]);
    plat::testkit::WriteFileBytes(data, bytes);
    IsamFileBlock* fb = OpenChecked(name);
    if (fb) foundation::isam::CloseSet(fb);
    EXPECT_EQ(fb, nullptr) << name;
    EXPECT_EQ(foundation::IsamError(), foundation::kIsamDamaged) << name;
  }
}

// Read by its key, an entry that names another record's bytes is refused
// as damage as well, whenever it is read: the other record is never handed
// out under the key, and the next open offers the repair.
TEST_F(SiteLayoutCheckTest, AReadByAKeyThatNamesAnotherRecordsBytesIsRefusedAsDamage) {
  for (const SiteKind& kind : kSiteKinds) {
    const ShortStr name = kind.setName();
    IsamFileBlock* fb = foundation::isam::OpenSet(name);
    ASSERT_NE(fb, nullptr) << name;
    IsamRef first = 0;
    ShortStr key;
    foundation::IsamRewindKey(fb, 1);
    foundation::IsamNextKey(fb, 1, first, key);
    ASSERT_TRUE(foundation::IsamOK()) << name;
    foundation::isam::CloseSet(fb);
    const IsamRef second = TwoKeyedRecords(name).second;
    const std::string data = DataFileOf(name);
    const std::size_t length = static_cast<std::size_t>(kind.recordLength);
    std::string bytes = plat::testkit::ReadFileBytes(data);
    for (std::size_t i = 0; i < length; ++i)
      std::swap(bytes[static_cast<std::size_t>(first) * length + i],
                bytes[static_cast<std::size_t>(second) * length + i]);
    plat::testkit::WriteFileBytes(data, bytes);
    const std::string there = bytes.substr(static_cast<std::size_t>(first) * length, length);

    fb = foundation::isam::OpenSet(name);
    ASSERT_NE(fb, nullptr) << name;
    std::string record(length, '\0');
    IsamRef ref = 0;
    foundation::IsamFindKey(fb, 1, ref, key);
    if (foundation::IsamOK()) foundation::IsamGetRecord(fb, ref, record.data(), record.size());
    EXPECT_EQ(foundation::IsamError(), foundation::kIsamDamaged) << name;
    EXPECT_NE(record, there) << name;
    foundation::isam::CloseSet(fb);
    fb = foundation::isam::OpenSet(name);
    EXPECT_EQ(fb, nullptr) << name;
    EXPECT_EQ(foundation::IsamError(), foundation::kIsamDamaged) << name;
    if (fb) foundation::isam::CloseSet(fb);
  }
}

}  // namespace
}  // namespace costing
