// After a kill-safe station's unclean end every set it had open is checked
// before use. The layouts of the service, long-text and store files are
// known to that check once the program opens the file: each key is compared
// with the bytes of the record it names. The demo's master files pass whole; a key
// that names another record's bytes is refused as damage (10010), which
// offers the repair.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/isamdurable.h"
#include "masterdata/articlefile.h"
#include "masterdata/bomfile.h"
#include "masterdata/contentsfile.h"
#include "masterdata/longtextfile.h"
#include "masterdata/sampledata.h"
#include "masterdata/servicefile.h"
#include "masterdata/storefile.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/testsupport/tempdir.h"

namespace masterdata {
namespace {

using foundation::IsamFileBlock;

class KnownLayoutCheckTest : public testing::MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    std::string error;
    ASSERT_TRUE(WriteSampleMasterData(0, error)) << error;
    CloseMasterFiles();
  }
  void TearDown() override {
    foundation::isamDurable() = true;
    MasterFileTest::TearDown();
  }
  // Opens the set (the service set unless named) as a kill-safe station
  // that found an unclean end at its start: the set is checked first. The
  // engine status tells why it was refused.
  IsamFileBlock* OpenChecked(const foundation::ShortStr& name = ServiceSetName()) const {
    foundation::isam::StopEngine();
    foundation::isamSettings().checkAfterUncleanEnd = true;
    foundation::isamDurable() = false;
    EXPECT_EQ(foundation::isam::StartEngine(foundation::isam::kRegionLocks, 30), 30);
    return foundation::isam::OpenSet(name);
  }
};

// The master kinds whose layout the check knows, each with two keys of the
// demo's records.
struct KnownKind {
  foundation::ShortStr (*setName)();
  int recordLength;
  int keyCount;
  const char* first;
  const char* second;
};
const KnownKind kKnownKinds[] = {
    {ServiceSetName, kServiceRecordLength, 2, "L1001", "L1002"},
    {LongTextSetName, kLongTextRecordLength, 1, "HEIZ1", "ROHR1"},
    {StoreSetName, kStoreRecordLength, 3, "schulz1", "bauer2"},
};

std::string DataFileOf(const foundation::ShortStr& name) {
  return foundation::IsamSetFileNames(name).data;
}

// Where the record with key 1 `key` lies, read from the set as it stands.
IsamRef RefOf(const foundation::ShortStr& name, const char* key) {
  IsamFileBlock* fb = foundation::isam::OpenSet(name);
  EXPECT_NE(fb, nullptr) << name;
  if (!fb) return 0;
  IsamRef ref = 0;
  foundation::IsamFindKey(fb, 1, ref, key);
  EXPECT_TRUE(foundation::IsamOK()) << name << " " << key;
  foundation::isam::CloseSet(fb);
  return ref;
}

TEST_F(KnownLayoutCheckTest, TheDemoSetOfEachKnownLayoutPassesTheCheckWithEveryKeyComparedToItsRecord) {
  for (const KnownKind& kind : kKnownKinds) {
    const foundation::ShortStr name = kind.setName();
    EXPECT_NE(foundation::KnownLayoutOf(DataFileOf(name), kind.recordLength, kind.keyCount), nullptr)
        << name << ": the check would compare no key with its record";
    IsamFileBlock* fb = OpenChecked(name);
    EXPECT_NE(fb, nullptr) << name << ": " << foundation::IsamError();
    if (fb) foundation::isam::CloseSet(fb);
  }
}

// The master files whose records behind a keyed head carry no key
// (articles, long texts, addresses) open whole as well: only a layout known
// to key every record has its live records counted against key 1.
TEST_F(KnownLayoutCheckTest, EveryWholeDemoMasterFileOpens) {
  using foundation::MasterFile;
  for (const foundation::ShortStr& name :
       {ArticleSetName(), ServiceSetName(), BomSetName(), ContentsSetName(),
        foundation::MasterFileSetName(MasterFile::LongTexts),
        foundation::MasterFileSetName(MasterFile::Addresses)}) {
    IsamFileBlock* fb = OpenChecked(name);
    EXPECT_NE(fb, nullptr) << name << ": " << foundation::IsamError();
    if (fb) foundation::isam::CloseSet(fb);
  }
}

TEST_F(KnownLayoutCheckTest, AKeyNamingAnotherRecordsBytesIsRefusedAsDamage) {
  for (const KnownKind& kind : kKnownKinds) {
    const foundation::ShortStr name = kind.setName();
    const std::string data = DataFileOf(name);
    // The records of two keyed entries change places; their keys stay.
    const std::size_t length = static_cast<std::size_t>(kind.recordLength),
                      a = static_cast<std::size_t>(RefOf(name, kind.first)) * length,
                      b = static_cast<std::size_t>(RefOf(name, kind.second)) * length;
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

}  // namespace
}  // namespace masterdata
