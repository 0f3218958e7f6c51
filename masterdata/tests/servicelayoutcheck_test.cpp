// After a kill-safe station's unclean end every set it had open is checked
// before use. The service file's layout is known to that check once the
// program opens the file: each key is compared with the bytes of the record
// it names. The demo's master files pass whole; a key that names another
// service's bytes is refused as damage (10010), which offers the repair.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/isamdurable.h"
#include "masterdata/articlefile.h"
#include "masterdata/bomfile.h"
#include "masterdata/contentsfile.h"
#include "masterdata/sampledata.h"
#include "masterdata/servicefile.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/testsupport/tempdir.h"

namespace masterdata {
namespace {

using foundation::IsamFileBlock;

class ServiceLayoutCheckTest : public testing::MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    std::string error;
    ASSERT_TRUE(WriteSampleMasterData(0, error)) << error;
    // Where the services lie, read before the files are closed.
    for (const char* number : {"L1001", "L1002"}) {
      IsamRef ref = 0;
      foundation::IsamFindKey(ServiceFileBlock(), 1, ref, number);
      ASSERT_TRUE(foundation::IsamOK()) << number;
      refs_.push_back(ref);
    }
    CloseMasterFiles();
    data_ = foundation::IsamSetFileNames(ServiceSetName()).data;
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

  std::vector<IsamRef> refs_;
  std::string data_;
};

TEST_F(ServiceLayoutCheckTest, TheDemoServicesPassTheCheckWithEveryKeyComparedToItsRecord) {
  ASSERT_NE(foundation::KnownLayoutOf(data_, kServiceRecordLength, 2), nullptr)
      << "the check would compare no key with its record";
  IsamFileBlock* fb = OpenChecked();
  ASSERT_NE(fb, nullptr) << foundation::IsamError();
  foundation::isam::CloseSet(fb);
}

// The master files whose records behind a keyed head carry no key
// (articles, long texts, addresses) open whole as well: only a layout known
// to key every record has its live records counted against key 1.
TEST_F(ServiceLayoutCheckTest, EveryWholeDemoMasterFileOpens) {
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

TEST_F(ServiceLayoutCheckTest, AKeyNamingAnotherServicesBytesIsRefusedAsDamage) {
  // The records of two services change places; their keys stay.
  std::string bytes = plat::testkit::ReadFileBytes(data_);
  const std::size_t a = static_cast<std::size_t>(refs_[0]) * kServiceRecordLength,
                    b = static_cast<std::size_t>(refs_[1]) * kServiceRecordLength;
  ASSERT_LE(b + kServiceRecordLength, bytes.size());
  for (std::size_t i = 0; i < kServiceRecordLength; ++i) std::swap(bytes[a + i], bytes[b + i]);
  plat::testkit::WriteFileBytes(data_, bytes);
  IsamFileBlock* fb = OpenChecked();
  if (fb) foundation::isam::CloseSet(fb);
  EXPECT_EQ(fb, nullptr);
  EXPECT_EQ(foundation::IsamError(), foundation::kIsamDamaged);
}

}  // namespace
}  // namespace masterdata
