#pragma once
// The master kinds whose record layout the program enters for its checks,
// as the demo installation writes them, and the damage the tests of those
// checks do to a set's files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "foundation/isam.h"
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
#include "platform/io/testsupport/tempdir.h"

namespace masterdata::testing {

using foundation::IsamFileBlock;

// The demo installation's master files, written and closed.
class DemoMasterFileTest : public MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    std::string error;
    ASSERT_TRUE(WriteSampleMasterData(0, error)) << error;
    CloseMasterFiles();
  }
};

// Every master kind the program writes, whose layout the check knows.
struct KnownKind {
  foundation::ShortStr (*setName)();
  int recordLength;
  int keyCount;  // of the demo's set
};
inline const KnownKind kKnownKinds[] = {
    {ServiceSetName, kServiceRecordLength, 2},       {LongTextSetName, kLongTextRecordLength, 1},
    {StoreIndexSetName, kStoreRecordLength, 8},      {StoreSetName, kStoreRecordLength, 3},
    {ArticleSetName, kArticleRecordLength, 2},       {AddressSetName, kAddressRecordLength, 3},
    {CustomerSerialSetName, kSerialRecordLength, 3}, {BomSetName, kBomRecordLength, 2},
    {ContentsSetName, kContentsRecordLength, 1},
};

inline std::string DataFileOf(const foundation::ShortStr& name) {
  return foundation::IsamSetFileNames(name).data;
}

// The set that holds the records the set's keys name: itself, or the set
// its layout names.
inline foundation::ShortStr RecordsSetOf(const foundation::ShortStr& name) {
  const std::string data = DataFileOf(name);
  const std::string bytes = plat::testkit::ReadFileBytes(data);
  int32_t head[5] = {};
  std::memcpy(head, bytes.data(), std::min(bytes.size(), sizeof head));
  const foundation::IsamKnownLayout* layout = foundation::KnownLayoutOf(data, head[3], head[4] & 0xFF);
  return layout && !layout->recordsIn.empty() ? foundation::ShortStr(layout->recordsIn) : name;
}

// The data file that holds the records the set's keys name.
inline std::string RecordsFileOf(const foundation::ShortStr& name) {
  return DataFileOf(RecordsSetOf(name));
}

// Whether the set's keys name records of a set of their own (an index set).
inline bool KeysNameAnotherSet(const foundation::ShortStr& name) {
  return RecordsFileOf(name) != DataFileOf(name);
}

// Where the records of the first two entries of the key lie whose texts
// differ, read from the set as it stands; without a key number, of the
// first key that has two such.
inline std::pair<IsamRef, IsamRef> TwoKeyedRecords(const foundation::ShortStr& name, int keyNr = 0) {
  // As it stands: a set damaged on purpose before is not checked here.
  foundation::isamSettings().checkAfterUncleanEnd = false;
  IsamFileBlock* fb = foundation::isam::OpenSet(name);
  EXPECT_NE(fb, nullptr) << name;
  if (!fb) return {0, 0};
  std::pair<IsamRef, IsamRef> refs{0, 0};
  const int keys = foundation::isam::KeyCount(fb);
  for (int k = keyNr == 0 ? 1 : keyNr; k <= (keyNr == 0 ? keys : keyNr) && refs.second == 0; ++k) {
    refs = {0, 0};
    foundation::ShortStr first;
    ForEachKey(fb, k, [&](IsamRef ref, const foundation::ShortStr& key) {
      if (refs.first == 0) {
        refs.first = ref;
        first = key;
      } else if (refs.second == 0 && key != first) {
        refs.second = ref;
      }
    });
  }
  foundation::isam::CloseSet(fb);
  return refs;
}

// The records at `refs` change places in the data file that holds them;
// their keys stay.
inline void SwapRecords(const foundation::ShortStr& name, int recordLength,
                        std::pair<IsamRef, IsamRef> refs) {
  const std::string data = RecordsFileOf(name);
  const std::size_t length = static_cast<std::size_t>(recordLength),
                    a = static_cast<std::size_t>(refs.first) * length,
                    b = static_cast<std::size_t>(refs.second) * length;
  std::string bytes = plat::testkit::ReadFileBytes(data);
  ASSERT_TRUE(a > 0 && b > 0 && a + length <= bytes.size() && b + length <= bytes.size()) << name;
  for (std::size_t i = 0; i < length; ++i) std::swap(bytes[a + i], bytes[b + i]);
  plat::testkit::WriteFileBytes(data, bytes);
}

}  // namespace masterdata::testing
