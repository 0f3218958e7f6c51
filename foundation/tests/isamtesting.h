#pragma once
// Shared pieces of the ISAM engine tests: a fresh engine in a temporary
// directory, a small test record with two keys, and a full consistency check
// of a set (every live record once in every index, nothing else there).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/isam.h"
#include "foundation/isamrebuild.h"
#include "platform/io/filetap.h"
#include "platform/io/testsupport/tempdir.h"

namespace foundation::isamtest {

// 64-byte record: the engine's chain word, an id, two key texts.
#pragma pack(push, 1)
struct TestRecord {
  int32_t chain = 0;
  int32_t id = 0;
  char key1[20] = {};
  char key2[20] = {};
  int32_t version = 0;
  char filler[12] = {};
};
#pragma pack(pop)
static_assert(sizeof(TestRecord) == 64);

inline constexpr int kKey1Length = 18;  // unique
inline constexpr int kKey2Length = 15;  // duplicates

inline IsamKeyTable TwoKeys() {
  IsamKeyTable t{};
  t[0] = {kKey1Length, 0};
  t[1] = {kKey2Length, 1};
  return t;
}

inline std::string Key1(int id) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "A%08d", id);
  return buf;
}
inline std::string Key2(int id) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "G%03d", id % 97);
  return buf;
}

inline TestRecord MakeRecord(int id, int version = 0) {
  TestRecord r;
  r.id = id;
  r.version = version;
  const std::string k1 = Key1(id), k2 = Key2(id);
  std::memcpy(r.key1, k1.data(), k1.size());
  std::memcpy(r.key2, k2.data(), k2.size());
  return r;
}

inline std::string KeyOf(const TestRecord& r, int keyNr) {
  const char* text = keyNr == 1 ? r.key1 : r.key2;
  return std::string(text, strnlen(text, 20));
}

// The same for a test record's bytes, as the rebuild builds its keys.
inline std::string RecordKey(const uint8_t* record, int keyNr) {
  TestRecord r;
  std::memcpy(&r, record, sizeof r);
  return KeyOf(r, keyNr);
}

// The value of type T at `offset` of a file's bytes.
template <typename T>
T At(const std::string& bytes, std::size_t offset) {
  T v{};
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

// Sets opened meanwhile read as on a file system that maps no file: every
// read is a system call.
class FileMapsOff {
 public:
  FileMapsOff() { plat::SetFileMaps(false); }
  ~FileMapsOff() { plat::SetFileMaps(true); }
  FileMapsOff(const FileMapsOff&) = delete;
  FileMapsOff& operator=(const FileMapsOff&) = delete;
};

// A started engine (region locks, short waits) and a temporary directory.
class IsamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetKnownLayouts();
    Restart(isam::kRegionLocks);
  }
  void TearDown() override {
    if (isam::EngineStarted()) isam::StopEngine();
    isamSettings() = IsamEngineSettings{};
    // A layout another test entered for its "art" would judge this one's.
    ForgetKnownLayouts();
  }
  void Restart(int lockType, int buffers = kIsamDefaultPageBuffers) {
    if (isam::EngineStarted()) isam::StopEngine();
    isamSettings() = IsamEngineSettings{};
    isamSettings().stationNumber = 1;
    isamSettings().timing = {1, 12, 48};
    ASSERT_EQ(isam::StartEngine(lockType, buffers), buffers);
  }
  std::string Set(const std::string& base = "art") const { return dir_ / base; }

  // Creates the two-key test set and opens it.
  IsamFileBlock* CreateOpen(const std::string& name) {
    isam::CreateSet(name, sizeof(TestRecord), 2, TwoKeys());
    EXPECT_TRUE(IsamOK()) << IsamError();
    IsamFileBlock* fb = isam::OpenSet(name);
    EXPECT_TRUE(IsamOK()) << IsamError();
    return fb;
  }

  // Adds a record with both keys under a write lock of its own.
  static IsamRef AddWithKeys(IsamFileBlock* fb, const TestRecord& r) {
    isam::WriteLock(fb);
    const IsamRef ref = isam::AddRecord(fb, r);
    EXPECT_TRUE(IsamOK()) << IsamError();
    isam::AddKey(fb, 1, ref, KeyOf(r, 1));
    EXPECT_TRUE(IsamOK()) << IsamError();
    isam::AddKey(fb, 2, ref, KeyOf(r, 2));
    EXPECT_TRUE(IsamOK()) << IsamError();
    isam::Unlock(fb);
    return ref;
  }

  plat::testkit::TempDir dir_;
};

// The same, with the rebuild's state (progress procedure, buffers, report)
// reset around every test.
class IsamRebuildTestBase : public IsamTest {
 protected:
  void SetUp() override {
    IsamTest::SetUp();
    ResetRebuildState();
  }
  void TearDown() override {
    ResetRebuildState();
    IsamTest::TearDown();
  }
};

// Every index holds each live record exactly once under its key, in key
// order, and nothing else; returns the ids of the live records.
inline std::multiset<int> VerifySet(IsamFileBlock* fb) {
  std::multiset<int> ids;
  const int32_t slots = isam::FileLength(fb) - 1;
  std::set<IsamRef> live;
  for (IsamRef ref = 1; ref <= slots; ++ref) {
    TestRecord r;
    isam::GetRecord(fb, ref, r);
    EXPECT_TRUE(IsamOK()) << "get " << ref << ": " << IsamError();
    if (r.chain == 0) {
      live.insert(ref);
      ids.insert(r.id);
    }
  }
  for (int k = 1; k <= 2; ++k) {
    isam::ClearKey(fb, k);
    std::set<IsamRef> seen;
    std::string lastKey;
    IsamRef lastRef = 0;
    for (;;) {
      IsamRef ref = 0;
      ShortStr key;
      isam::NextKey(fb, k, ref, key);
      if (!IsamOK()) {
        EXPECT_EQ(IsamError(), kIsamNoNextKey);
        break;
      }
      EXPECT_TRUE(live.count(ref)) << "key " << k << " names slot " << ref << " that holds no record";
      EXPECT_TRUE(seen.insert(ref).second) << "key " << k << " lists slot " << ref << " twice";
      TestRecord r;
      isam::GetRecord(fb, ref, r);
      EXPECT_EQ(key, KeyOf(r, k));
      if (!seen.empty() && seen.size() > 1) {
        EXPECT_TRUE(lastKey < key || (lastKey == key && k == 2 && lastRef < ref)) << lastKey << " / " << key;
      }
      lastKey = key;
      lastRef = ref;
    }
    EXPECT_EQ(seen.size(), live.size()) << "key " << k;
    EXPECT_EQ(isam::UsedKeys(fb, k), static_cast<int32_t>(live.size()));
  }
  return ids;
}

// Checks an open set as VerifySet does (and that no record is there twice),
// and returns its live records by id with their versions.
inline std::map<int, int> LiveRecordsOf(IsamFileBlock* fb) {
  std::map<int, int> live;
  const std::multiset<int> ids = VerifySet(fb);
  EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size()) << "a record is there twice";
  for (IsamRef ref = 1; ref < isam::FileLength(fb); ++ref) {
    TestRecord r;
    isam::GetRecord(fb, ref, r);
    if (r.chain == 0) live[r.id] = r.version;
  }
  return live;
}

// The same of the set opened afresh.
inline std::map<int, int> LiveRecords(const std::string& set) {
  IsamFileBlock* fb = isam::OpenSet(set);
  EXPECT_TRUE(fb != nullptr) << "refused with " << IsamError();
  if (!fb) return {};
  std::map<int, int> live = LiveRecordsOf(fb);
  isam::CloseSet(fb);
  return live;
}

}  // namespace foundation::isamtest
