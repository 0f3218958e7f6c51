// A record reached by a key of a set whose layout the program knows is
// compared with the key. An index entry whose reference a damaged byte
// turned to another record, a deleted slot or a slot beyond the file is
// refused as damage (10010) when the key is read, walked or written: the
// record's bytes never reach the caller, no other record is overwritten,
// and the next open offers the repair. A set of no known layout reads as
// before, and so does a record whose entry another station changed between
// the find and the read.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/isam.h"
#include "foundation/tests/isamtesting.h"

namespace foundation {
namespace {

using isamtest::Key1;
using isamtest::KeyOf;
using isamtest::MakeRecord;
using isamtest::TestRecord;

constexpr int kRecords = 6;

class IsamReachedTest : public isamtest::IsamTest {
 protected:
  void SetUp() override {
    IsamTest::SetUp();
    RegisterKnownLayout("teile", {sizeof(TestRecord), 2, [](const uint8_t* record, int keyNr) {
                                    return IsamRecordKey(ShortStr(isamtest::RecordKey(record, keyNr)));
                                  }});
  }

  // Records 1..kRecords, the last one deleted with its keys: its slot lies
  // on the chain of deleted slots.
  void Fill(const std::string& name) {
    IsamFileBlock* fb = CreateOpen(name);
    ASSERT_NE(fb, nullptr);
    for (int id = 1; id <= kRecords; ++id) AddWithKeys(fb, MakeRecord(id));
    const TestRecord last = MakeRecord(kRecords);
    isam::WriteLock(fb);
    isam::DeleteKey(fb, 1, kRecords, KeyOf(last, 1));
    isam::DeleteKey(fb, 2, kRecords, KeyOf(last, 2));
    isam::DeleteRecord(fb, kRecords);
    ASSERT_TRUE(IsamOK()) << IsamError();
    isam::Unlock(fb);
    isam::CloseSet(fb);
  }

  // Turns the reference of key 1's entry for the record `id` to `ref`, in
  // the bytes of the index file, as a damaged disk leaves it.
  static void PointEntry(const std::string& name, int id, IsamRef ref) {
    const std::string index = IsamSetFileNames(name).index;
    std::string bytes = plat::testkit::ReadFileBytes(index);
    const std::string key = Key1(id);
    const std::size_t at = bytes.find(std::string(1, static_cast<char>(key.size())) + key);
    ASSERT_NE(at, std::string::npos);
    ASSERT_GE(at, 8u);
    std::memcpy(bytes.data() + at - 8, &ref, sizeof ref);
    plat::testkit::WriteFileBytes(index, bytes);
  }

  // The set filled anew, key 1's entry of record 2 turned to `ref`, opened.
  IsamFileBlock* OpenDamaged(IsamRef ref) {
    const std::string name = Set("teile");
    isam::DeleteSet(name);
    Fill(name);
    PointEntry(name, 2, ref);
    IsamFileBlock* fb = isam::OpenSet(name);
    EXPECT_NE(fb, nullptr) << IsamError();
    return fb;
  }

  // The bytes of the slot as the data file holds them (none beyond it).
  static std::string SlotBytes(const std::string& name, IsamRef ref) {
    const std::string bytes = plat::testkit::ReadFileBytes(IsamSetFileNames(name).data);
    const std::size_t at = static_cast<std::size_t>(ref) * sizeof(TestRecord);
    return at < bytes.size() ? bytes.substr(at, sizeof(TestRecord)) : std::string();
  }
};

// Where the damaged entry of record 2 leads.
struct Damage {
  const char* what;
  IsamRef ref;
};
const Damage kDamages[] = {
    {"another record", 3},
    {"a deleted slot", kRecords},
    {"a slot beyond the file", kRecords + 40},
};

TEST_F(IsamReachedTest, AReadByAKeyThatNamesAnotherSlotIsRefusedAsDamage) {
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.what);
    const std::string name = Set("teile");
    IsamFileBlock* fb = OpenDamaged(d.ref);
    ASSERT_NE(fb, nullptr);
    TestRecord r = MakeRecord(99);
    const IsamRef ref = isam::FindKey(fb, 1, Key1(2));
    if (IsamOK()) isam::GetRecord(fb, ref, r);
    EXPECT_EQ(IsamError(), kIsamDamaged);
    EXPECT_NE(r.id, 3) << "another record's bytes handed out";
    EXPECT_NE(r.id, kRecords) << "a deleted record's bytes handed out";
    // Records the index names rightly still read.
    isam::GetRecord(fb, isam::FindKey(fb, 1, Key1(4)), r);
    EXPECT_TRUE(IsamOK()) << IsamError();
    EXPECT_EQ(r.id, 4);
    isam::CloseSet(fb);
    // The mark on the disk offers the repair at the next open.
    fb = isam::OpenSet(name);
    EXPECT_EQ(fb, nullptr);
    EXPECT_EQ(IsamError(), kIsamDamaged);
    if (fb) isam::CloseSet(fb);
  }
}

TEST_F(IsamReachedTest, AWalkOverTheKeyRefusesTheDamagedEntryAndHandsOutOnlyRecordsOfTheirKeys) {
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.what);
    IsamFileBlock* fb = OpenDamaged(d.ref);
    ASSERT_NE(fb, nullptr);
    int refused = 0;
    for (int step = 0; step < kRecords + 2; ++step) {
      IsamRef ref = 0;
      ShortStr key;
      isam::NextKey(fb, 1, ref, key);
      if (IsamOK()) {
        TestRecord r;
        isam::GetRecord(fb, ref, r);
        if (IsamOK()) {
          EXPECT_EQ(KeyOf(r, 1), key);
          continue;
        }
      }
      if (IsamError() == kIsamNoNextKey) break;
      EXPECT_EQ(IsamError(), kIsamDamaged);
      ++refused;
    }
    EXPECT_EQ(refused, 1);
    isam::CloseSet(fb);
  }
}

TEST_F(IsamReachedTest, AWriteToTheSlotADamagedEntryNamesLeavesTheRecordThereAsItWas) {
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.what);
    const std::string name = Set("teile");
    IsamFileBlock* fb = OpenDamaged(d.ref);
    ASSERT_NE(fb, nullptr);
    const std::string before = SlotBytes(name, d.ref);
    isam::WriteLock(fb);
    const IsamRef ref = isam::FindKey(fb, 1, Key1(2));
    if (IsamOK()) isam::PutRecord(fb, ref, MakeRecord(2, 7));
    EXPECT_FALSE(IsamOK());
    isam::Unlock(fb);
    isam::CloseSet(fb);
    EXPECT_EQ(SlotBytes(name, d.ref), before);
  }
}

// The entry is compared only while it stands: a record renamed and read
// again, and a set whose layout the program does not know, read as before.
TEST_F(IsamReachedTest, ARenamedRecordAndASetOfNoKnownLayoutReadAsBefore) {
  const std::string name = Set("teile");
  Fill(name);
  IsamFileBlock* fb = isam::OpenSet(name);
  ASSERT_NE(fb, nullptr) << IsamError();
  isam::WriteLock(fb);
  const IsamRef ref = isam::FindKey(fb, 1, Key1(2));
  TestRecord renamed = MakeRecord(50);
  isam::PutRecord(fb, ref, renamed);
  isam::DeleteKey(fb, 1, ref, Key1(2));
  isam::AddKey(fb, 1, ref, Key1(50));
  TestRecord r;
  isam::GetRecord(fb, ref, r);
  EXPECT_TRUE(IsamOK()) << IsamError();
  EXPECT_EQ(r.id, 50);
  isam::Unlock(fb);
  isam::CloseSet(fb);

  // Another set, the same bytes: nothing compares its keys.
  const std::string other = Set("fremd");
  Fill(other);
  PointEntry(other, 2, 3);
  fb = isam::OpenSet(other);
  ASSERT_NE(fb, nullptr) << IsamError();
  isam::GetRecord(fb, isam::FindKey(fb, 1, Key1(2)), r);
  EXPECT_TRUE(IsamOK()) << IsamError();
  EXPECT_EQ(r.id, 3);
  isam::CloseSet(fb);
}

// Another station renames the record between the find and the read: the
// key no longer finds it, and no damage is marked.
TEST_F(IsamReachedTest, ARecordAnotherFileblockRenamedBetweenTheFindAndTheReadIsNotFoundAndNoDamage) {
  const std::string name = Set("teile");
  Fill(name);
  IsamFileBlock* reader = isam::OpenSet(name);
  IsamFileBlock* writer = isam::OpenSet(name);
  ASSERT_TRUE(reader && writer) << IsamError();
  const IsamRef ref = isam::FindKey(reader, 1, Key1(2));
  ASSERT_TRUE(IsamOK()) << IsamError();
  isam::WriteLock(writer);
  isam::PutRecord(writer, ref, MakeRecord(60));
  isam::DeleteKey(writer, 1, ref, Key1(2));
  isam::AddKey(writer, 1, ref, Key1(60));
  isam::Unlock(writer);
  ASSERT_TRUE(IsamOK()) << IsamError();
  TestRecord r;
  isam::GetRecord(reader, ref, r);
  EXPECT_EQ(IsamError(), kIsamKeyNotFound);
  EXPECT_NE(r.id, 60);
  isam::GetRecord(reader, isam::FindKey(reader, 1, Key1(60)), r);
  EXPECT_TRUE(IsamOK()) << IsamError();
  EXPECT_EQ(r.id, 60);
  isam::CloseSet(writer);
  isam::CloseSet(reader);
  IsamFileBlock* again = isam::OpenSet(name);
  EXPECT_NE(again, nullptr) << IsamError();
  if (again) isam::CloseSet(again);
}

}  // namespace
}  // namespace foundation
