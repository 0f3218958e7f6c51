// After a kill-safe station's unclean end every set it had open is checked
// before use. The layout of every master file the program writes is known
// to that check once the program opens the file: each key is compared with
// the bytes of the record it names, except a key the record alone does not
// tell. The demo's master files pass whole; a key that names another
// record's bytes is refused as damage (10010), which offers the repair.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/isamdurable.h"
#include "masterdata/addressfile.h"
#include "masterdata/articlefile.h"
#include "masterdata/bomfile.h"
#include "masterdata/contentsfile.h"
#include "masterdata/longtextfile.h"
#include "masterdata/sampledata.h"
#include "masterdata/serialfile.h"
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

// Every master kind the program writes, whose layout the check knows.
struct KnownKind {
  foundation::ShortStr (*setName)();
  int recordLength;
  int keyCount;  // of the demo's set
};
const KnownKind kKnownKinds[] = {
    {ServiceSetName, kServiceRecordLength, 2}, {LongTextSetName, kLongTextRecordLength, 1},
    {StoreSetName, kStoreRecordLength, 3},     {ArticleSetName, kArticleRecordLength, 2},
    {AddressSetName, kAddressRecordLength, 3}, {CustomerSerialSetName, kSerialRecordLength, 3},
    {BomSetName, kBomRecordLength, 2},         {ContentsSetName, kContentsRecordLength, 1},
};

std::string DataFileOf(const foundation::ShortStr& name) {
  return foundation::IsamSetFileNames(name).data;
}

// Where the records of the first two entries of the key lie whose texts
// differ, read from the set as it stands.
std::pair<IsamRef, IsamRef> TwoKeyedRecords(const foundation::ShortStr& name, int keyNr = 1) {
  IsamFileBlock* fb = foundation::isam::OpenSet(name);
  EXPECT_NE(fb, nullptr) << name;
  if (!fb) return {0, 0};
  std::pair<IsamRef, IsamRef> refs{0, 0};
  foundation::ShortStr first;
  testing::ForEachKey(fb, keyNr, [&](IsamRef ref, const foundation::ShortStr& key) {
    if (refs.first == 0) {
      refs.first = ref;
      first = key;
    } else if (refs.second == 0 && key != first) {
      refs.second = ref;
    }
  });
  foundation::isam::CloseSet(fb);
  return refs;
}

// The records at `refs` change places in the data file; their keys stay.
void SwapRecords(const foundation::ShortStr& name, int recordLength, std::pair<IsamRef, IsamRef> refs) {
  const std::string data = DataFileOf(name);
  const std::size_t length = static_cast<std::size_t>(recordLength),
                    a = static_cast<std::size_t>(refs.first) * length,
                    b = static_cast<std::size_t>(refs.second) * length;
  std::string bytes = plat::testkit::ReadFileBytes(data);
  ASSERT_TRUE(a > 0 && b > 0 && a + length <= bytes.size() && b + length <= bytes.size()) << name;
  for (std::size_t i = 0; i < length; ++i) std::swap(bytes[a + i], bytes[b + i]);
  plat::testkit::WriteFileBytes(data, bytes);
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
    SwapRecords(name, kind.recordLength, TwoKeyedRecords(name));
    IsamFileBlock* fb = OpenChecked(name);
    if (fb) foundation::isam::CloseSet(fb);
    EXPECT_EQ(fb, nullptr) << name;
    EXPECT_EQ(foundation::IsamError(), foundation::kIsamDamaged) << name;
  }
}

}  // namespace
}  // namespace masterdata
