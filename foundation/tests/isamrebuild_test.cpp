/*
 * Builds small sets on disk, damages or interrupts them, runs the data pass, the index pass or
 * both, and checks the error status, the raw file bytes and what a fresh open finds. The tests
 * steer a pass through the shared rebuildState(), whose progress callback can stop it by returning
 * an error code. A set has to be closed before it is rebuilt, because an open block makes the
 * rebuild end with kIsamLockedByOther. Several checks read the header in slot 0 of the data file
 * directly: the head of the free chain at byte 0, the record count at 8, the record length at 12
 * and the marker at 20.
 */
#include "foundation/isamrebuild.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "foundation/tests/isamtesting.h"
#include "platform/io/testsupport/tempdir.h"

namespace foundation {
namespace {

using isamtest::At;
using isamtest::KeyOf;
using isamtest::MakeRecord;
using isamtest::RecordKey;
using isamtest::TestRecord;
using isamtest::TwoKeys;
using plat::testkit::ReadFileBytes;
using plat::testkit::WriteFileBytes;
namespace fs = std::filesystem;

// Data() and Backup() give the names under the default settings. A test that turns on euroNames
// has to spell out .EAT and .EAV itself.
class IsamRebuildTest : public isamtest::IsamRebuildTestBase {
 protected:
  // A set of `count` records with both keys, the ids in `deleted` removed again.
  void MakeSet(int count, const std::set<int>& deleted = {}) {
    IsamFileBlock* fb = CreateOpen(Set());
    // Deleting a key takes the record's slot as well as the key text, so the slots are remembered
    // by id.
    std::map<int, IsamRef> refs;
    for (int id = 1; id <= count; ++id) refs[id] = AddWithKeys(fb, MakeRecord(id));
    isam::WriteLock(fb);
    for (int id : deleted) {
      // The record is not read back: MakeRecord gives the same content for the same id, so the
      // keys derived here are the ones that were added.
      const TestRecord r = MakeRecord(id);
      isam::DeleteKey(fb, 1, refs[id], KeyOf(r, 1));
      isam::DeleteKey(fb, 2, refs[id], KeyOf(r, 2));
      isam::DeleteRecord(fb, refs[id]);
    }
    isam::Unlock(fb);
    isam::CloseSet(fb);
    // A fatal assertion in a helper leaves only the helper. The calling test runs on, though it is
    // already counted as failed.
    ASSERT_TRUE(IsamOK()) << IsamError();
  }
  // The set as the program sees it: opens cleanly and is consistent.
  std::multiset<int> Verify() {
    IsamFileBlock* fb = isam::OpenSet(Set());
    EXPECT_TRUE(IsamOK()) << IsamError();
    // The failed open has already been recorded, so the empty result cannot make a test pass that
    // expects an empty set.
    if (fb == nullptr) return {};
    // A multiset, so a record that was copied twice would show up as a repeated id.
    const auto ids = isamtest::VerifySet(fb);
    isam::CloseSet(fb);
    return ids;
  }
  void Rebuild(bool deleteFailing = false) {
    RebuildFileSet(Set(), sizeof(TestRecord), 2, TwoKeys(), RecordKey, deleteFailing);
  }
  std::string Data() const { return Set() + ".DAT"; }
  std::string Backup() const { return Set() + ".SAV"; }
  std::string KeyLogPath() const { return Set() + ".MSG"; }
};

TEST_F(IsamRebuildTest, LiveRecordsAreCopiedInOrderAndIndexedAgain) {
  MakeSet(60, {3, 10, 11, 59});
  isam::WriteUpdateMarker(Set(), true);  // a program that ended without closing
  EXPECT_EQ(isam::OpenSet(Set()), nullptr);
  EXPECT_EQ(IsamError(), kIsamDamaged);

  std::vector<std::pair<int32_t, int32_t>> progress;
  // The return value decides whether the pass goes on; kIsamOk lets it continue.
  rebuildState().progress = [&](int32_t record, int32_t total) {
    progress.emplace_back(record, total);
    return kIsamOk;
  };
  Rebuild();
  ASSERT_TRUE(IsamOK()) << IsamError();
  const auto ids = Verify();
  EXPECT_EQ(ids.size(), 56u);
  EXPECT_FALSE(ids.count(10));
  // The records stand in their old order without gaps, the chain is empty.
  IsamFileBlock* fb = isam::OpenSet(Set());
  // 56 records and the header, which takes slot 0: 57 slots.
  EXPECT_EQ(isam::FileLength(fb), 57);
  TestRecord r;
  // Id 3 was deleted, so ids 1, 2 and 4 move up into slots 1, 2 and 3.
  isam::GetRecord(fb, 3, r);
  EXPECT_EQ(static_cast<long long>(r.id), 4);
  isam::CloseSet(fb);
  const std::string data = ReadFileBytes(Data());
  // -1 at the head of the free chain means that no slot is free.
  EXPECT_EQ(At<int32_t>(data, 0), -1);
  // The marker written above made the open fail; a finished rebuild leaves it at 0.
  EXPECT_EQ(data[20], 0);
  EXPECT_FALSE(fs::exists(Backup()));
  EXPECT_FALSE(fs::exists(KeyLogPath()));
  // The data pass tells of the 60 old records, the index pass of the 56 new
  // ones, once per key.
  ASSERT_EQ(progress.size(), 60u + 2 * 56u);
  // The first call comes from the data pass, the last from the index pass. Each counts against its
  // own total, 60 old slots or 56 new ones.
  EXPECT_EQ(progress.front(), (std::pair<int32_t, int32_t>{1, 60}));
  EXPECT_EQ(progress.back(), (std::pair<int32_t, int32_t>{56, 56}));
}

TEST_F(IsamRebuildTest, SetWhoseEveryRecordIsDeletedBecomesEmpty) {
  MakeSet(5, {1, 2, 3, 4, 5});
  Rebuild();
  ASSERT_TRUE(IsamOK()) << IsamError();
  EXPECT_TRUE(Verify().empty());
  // What remains is the header alone, which is exactly one record long.
  EXPECT_EQ(fs::file_size(Data()), sizeof(TestRecord));
}

// Two records with one key in a unique index: the second is logged and, with
// the option, removed together with the keys it already had.
TEST_F(IsamRebuildTest, RecordWhoseKeyCannotBeAddedIsLoggedAndOnRequestDeleted) {
  IsamKeyTable unique = TwoKeys();
  unique[1].duplicates = 0;
  for (const bool deleteFailing : {false, true}) {
    isam::CreateSet(Set(), sizeof(TestRecord), 2, unique);
    IsamFileBlock* fb = isam::OpenSet(Set());
    isam::WriteLock(fb);
    TestRecord a = MakeRecord(1), b = MakeRecord(2);
    std::strcpy(a.key2, "DOPPELT");
    std::strcpy(b.key2, "DOPPELT");
    // Both records go in without keys, so the clash in index 2 is first met by the index pass and
    // not while the set is filled.
    isam::AddRecord(fb, a);
    isam::AddRecord(fb, b);
    isam::Unlock(fb);
    isam::CloseSet(fb);
    // The log is compared as a whole, so one left by the round before must be gone. Removing a
    // file that does not exist is no error here.
    fs::remove(KeyLogPath());

    RebuildFileSet(Set(), sizeof(TestRecord), 2, unique, RecordKey, deleteFailing);
    ASSERT_TRUE(IsamOK()) << IsamError();
    std::string expected = "Key:<DOPPELT> KeyNr: 2 Ref: 2 not added\r\n";
    if (deleteFailing) {
      // The dump is the raw record as it was added. Its length is given explicitly because the
      // bytes may contain zeros, which would end a C string early.
      expected += "Data record deleted - Dump follows\r\n" +
                  std::string(reinterpret_cast<const char*>(&b), sizeof b) + "\r\n";
    }
    EXPECT_EQ(ReadFileBytes(KeyLogPath()), expected);
    fb = isam::OpenSet(Set());
    ASSERT_TRUE(IsamOK()) << IsamError();
    // The second record's key in index 1 was added before index 2 refused it. It stays without the
    // option (2 keys) and is taken out again with it (1 key).
    EXPECT_EQ(isam::UsedKeys(fb, 1), deleteFailing ? 1 : 2);
    EXPECT_EQ(isam::UsedKeys(fb, 2), 1);
    TestRecord second;
    isam::GetRecord(fb, 2, second);
    // A chain field other than 0 marks the slot as deleted.
    EXPECT_EQ(second.chain != 0, deleteFailing);
    isam::CloseSet(fb);
  }
}

TEST_F(IsamRebuildTest, EmptyKeysAreAddedUnlessSwitchedOff) {
  for (const bool addEmpty : {true, false}) {
    MakeSet(4);
    rebuildState().addEmptyKeys = addEmpty;
    // The key routine returns an empty key for index 2 only, so the switch shows in that index
    // alone: 4 keys or 0, while index 1 keeps its 4.
    RebuildFileSet(
        Set(), sizeof(TestRecord), 2, TwoKeys(),
        [](const uint8_t* record, int keyNr) { return keyNr == 1 ? RecordKey(record, 1) : ShortStr(); },
        false);
    ASSERT_TRUE(IsamOK()) << IsamError();
    IsamFileBlock* fb = isam::OpenSet(Set());
    EXPECT_EQ(isam::UsedKeys(fb, 1), 4);
    EXPECT_EQ(isam::UsedKeys(fb, 2), addEmpty ? 4 : 0);
    isam::CloseSet(fb);
  }
}

TEST_F(IsamRebuildTest, LongRecordsAreRebuiltRecordByRecord) {
  RecordBuffer buffer;
  // The result is the number of records the block holds: 512 of 64 bytes and 2 of 16384 both make
  // 32768 bytes. At 16385 only one would fit; then the result is 0 and no block is kept.
  EXPECT_EQ(AllocRecordBuffer(64, buffer), 512);
  EXPECT_EQ(AllocRecordBuffer(16384, buffer), 2);
  EXPECT_EQ(AllocRecordBuffer(16385, buffer), 0);
  EXPECT_TRUE(buffer.block.empty());

  // Above 16384, so no block of records is available and the pass has to copy one record at a
  // time.
  constexpr int kLength = 20000;
  IsamKeyTable one{};
  one[0] = {18, 0};
  isam::CreateSet(Set(), kLength, 1, one);
  IsamFileBlock* fb = isam::OpenSet(Set());
  isam::WriteLock(fb);
  std::vector<uint8_t> record(kLength);
  for (int i = 1; i <= 3; ++i) {
    // Byte 4 is the first after the chain field and feeds the key. The last byte shows later that
    // the record was copied over its full length.
    record[4] = static_cast<uint8_t>('0' + i);
    record[kLength - 1] = static_cast<uint8_t>(i);
    isam::AddRecord(fb, record.data(), record.size());
  }
  isam::DeleteRecord(fb, 2);
  isam::Unlock(fb);
  isam::CloseSet(fb);
  const auto key = [](const uint8_t* r, int) { return ShortStr("K") + static_cast<char>(r[4]); };
  RebuildFileSet(Set(), kLength, 1, one, key, false);
  ASSERT_TRUE(IsamOK()) << IsamError();
  fb = isam::OpenSet(Set());
  ASSERT_TRUE(IsamOK()) << IsamError();
  EXPECT_EQ(isam::FileLength(fb), 3);
  // With slot 2 deleted, the third record moves from slot 3 to slot 2, and its key must name the
  // new place.
  EXPECT_EQ(isam::FindKey(fb, 1, "K3"), 2);
  isam::GetRecord(fb, 2, record.data(), record.size());
  EXPECT_EQ(record[kLength - 1], 3);
  isam::CloseSet(fb);
}

TEST_F(IsamRebuildTest, CopyRoutineAndKeepTestShapeTheNewDataFile) {
  MakeSet(6);
  constexpr int kLonger = 80;
  // With no keys in the table only the data file is written. The old records are shorter than 80
  // bytes, so the copy routine has to fill the rest, and the last argument picks the records that
  // are kept.
  RebuildDataFile(
      Set(), kLonger, 0, IsamKeyTable{}, false,
      [](const uint8_t* source, int sourceLength, uint8_t* target, int targetLength) {
        std::memset(target, '*', static_cast<std::size_t>(targetLength));
        std::memcpy(target, source, static_cast<std::size_t>(sourceLength));
      },
      [](const uint8_t* record, int) { return record[4] % 2 == 0; });  // even ids
  ASSERT_TRUE(IsamOK()) << IsamError();
  const std::string data = ReadFileBytes(Data());
  // The header and ids 2, 4 and 6 make 4 slots of 80 bytes, 320 in all. The assertion also keeps
  // the reads below inside the data.
  ASSERT_EQ(data.size(), 4u * kLonger);
  EXPECT_EQ(At<int32_t>(data, 12), kLonger);
  EXPECT_EQ(At<int32_t>(data, 8), 3);
  EXPECT_EQ(At<int32_t>(data, kLonger + 4), 2);
  // Bytes 144 to 159, the end of slot 1, lie beyond the old record and still hold the fill.
  EXPECT_EQ(data.substr(2 * kLonger - 16, 16), std::string(16, '*'));
  EXPECT_FALSE(fs::exists(Set() + ".IX"));
}

TEST_F(IsamRebuildTest, BackupBesideTheDataFileIsNeverTouched) {
  isamSettings().euroNames = true;
  MakeSet(3);
  // The data file beside it is complete and not marked as a partial copy, so this backup may be
  // the user's own and the rebuild refuses to start. A backup beside a marked copy is handled
  // differently, as FailedDataPassIsStartedAgainFromTheBackup shows.
  WriteFileBytes(Set() + ".EAV", "altes Backup");
  const std::string data = ReadFileBytes(Set() + ".EAT");
  Rebuild();
  EXPECT_EQ(IsamError(), kIsamShortWrite);
  EXPECT_EQ(ClassifyIsamError(), 4);
  EXPECT_EQ(ReadFileBytes(Set() + ".EAV"), "altes Backup");
  EXPECT_EQ(ReadFileBytes(Set() + ".EAT"), data);
}

TEST_F(IsamRebuildTest, SetOpenElsewhereIsNotRebuilt) {
  MakeSet(3);
  // An open block in the same process is enough to refuse both kinds of rebuild, and the refusal
  // comes before the data file is renamed to the backup.
  IsamFileBlock* other = isam::OpenSet(Set());
  ASSERT_TRUE(IsamOK());
  const std::string data = ReadFileBytes(Data());
  Rebuild();
  EXPECT_EQ(IsamError(), kIsamLockedByOther);
  RebuildIndex(Set(), 2, TwoKeys(), false, RecordKey);
  EXPECT_EQ(IsamError(), kIsamLockedByOther);
  EXPECT_EQ(ReadFileBytes(Data()), data);
  EXPECT_FALSE(fs::exists(Backup()));
  isam::CloseSet(other);
}

TEST_F(IsamRebuildTest, DataFileThatDoesNotMatchItsHeaderStopsTheIndexPass) {
  // Each case breaks one rule the index pass relies on: the size must match the count of 3
  // records, the free chain must be -1 or name a record slot (0x63 is 99, and slot 0 is the
  // header), and a whole header must be present.
  const struct {
    const char* damage;
    std::function<void(std::string&)> apply;
  } cases[] = {
      {"short file", [](std::string& d) { d.resize(d.size() - 10); }},
      {"longer file", [](std::string& d) { d += std::string(64, '\0'); }},
      {"free chain outside", [](std::string& d) { std::memcpy(d.data(), "\x63\0\0\0", 4); }},
      {"free chain at 0", [](std::string& d) { std::memset(d.data(), 0, 4); }},
      {"no header", [](std::string& d) { d.resize(12); }},
  };
  for (const auto& c : cases) {
    MakeSet(3);
    std::string data = ReadFileBytes(Data());
    c.apply(data);
    WriteFileBytes(Data(), data);
    // The index is compared byte for byte afterwards, since the check has to come before the old
    // index is touched.
    const std::string index = ReadFileBytes(Set() + ".IX");
    RebuildIndex(Set(), 2, TwoKeys(), false, RecordKey);
    EXPECT_EQ(IsamError(), kIsamDataFileMismatch) << c.damage;
    EXPECT_EQ(ClassifyIsamError(), 4) << c.damage;
    EXPECT_EQ(ReadFileBytes(Set() + ".IX"), index) << c.damage;
  }
}

TEST_F(IsamRebuildTest, FailedIndexPassLeavesTheSetMarkedForRebuild) {
  MakeSet(5);
  // A key longer than its index is a failure other than a duplicate.
  RebuildIndex(Set(), 2, TwoKeys(), false, [](const uint8_t*, int) { return ShortStr(25, 'X'); });
  EXPECT_EQ(IsamError(), kIsamKeyTooLong);
  // The marker stays at 1 after the failure, so OpenSet refuses the set until an index pass has
  // run to its end.
  EXPECT_EQ(ReadFileBytes(Data())[20], 1);
  EXPECT_EQ(isam::OpenSet(Set()), nullptr);
  EXPECT_EQ(IsamError(), kIsamDamaged);

  rebuildState().progress = [](int32_t record, int32_t) { return record == 3 ? kIsamOsFailure : kIsamOk; };
  // Starts from the set the failed pass left behind: marker 1 does not keep RebuildIndex from
  // trying again.
  RebuildIndex(Set(), 2, TwoKeys(), false, RecordKey);
  EXPECT_EQ(IsamError(), kIsamOsFailure);
  EXPECT_EQ(ReadFileBytes(Data())[20], 1);

  // Left in place, the callback would stop the last pass at record 3 too.
  rebuildState().progress = {};
  RebuildIndex(Set(), 2, TwoKeys(), false, RecordKey);
  ASSERT_TRUE(IsamOK()) << IsamError();
  EXPECT_EQ(Verify().size(), 5u);
}

// The data file's bytes but the set's stamp, which every new set draws
// afresh.
std::string WithoutStamp(std::string data) {
  // The data must reach past the stamp, or the fill would run beyond the end of the string.
  std::fill_n(data.begin() + kIsamStampOffset, sizeof(IsamSetStamp), '\0');
  return data;
}

// A data pass that stops keeps the backup beside a partial copy marked as
// such; the next rebuild discards the copy and starts again from the backup.
TEST_F(IsamRebuildTest, FailedDataPassIsStartedAgainFromTheBackup) {
  MakeSet(8, {3});
  const std::string original = ReadFileBytes(Data());
  rebuildState().progress = [](int32_t record, int32_t) { return record == 5 ? kIsamOsFailure : kIsamOk; };
  Rebuild();
  EXPECT_EQ(IsamError(), kIsamOsFailure);
  EXPECT_EQ(ReadFileBytes(Backup()), original);
  // This is not the 1 that a failed index pass leaves. RebuildIndex accepts that one but refuses
  // this one, because records are still missing from the copy.
  EXPECT_EQ(ReadFileBytes(Data())[20], kIsamMarkerRebuilding);
  EXPECT_EQ(isam::OpenSet(Set()), nullptr);
  EXPECT_EQ(IsamError(), kIsamDamaged);
  RebuildIndex(Set(), 2, TwoKeys(), false, RecordKey);  // a partial copy is nothing to index
  EXPECT_EQ(IsamError(), kIsamDataFileMismatch);

  Rebuild();  // stops again, at the same place
  EXPECT_EQ(IsamError(), kIsamOsFailure);
  rebuildState().progress = {};
  Rebuild();
  ASSERT_TRUE(IsamOK()) << IsamError();
  EXPECT_FALSE(fs::exists(Backup()));
  EXPECT_EQ(Verify(), (std::multiset<int>{1, 2, 4, 5, 6, 7, 8}));

  // A backup alone (a pass that stopped before its new file existed) is
  // copied as well.
  const std::string rebuilt = ReadFileBytes(Data());
  fs::rename(Data(), Backup());
  Rebuild();
  ASSERT_TRUE(IsamOK()) << IsamError();
  EXPECT_EQ(WithoutStamp(ReadFileBytes(Data())), WithoutStamp(rebuilt));
  EXPECT_FALSE(fs::exists(Backup()));

  // A new data file too short for its header (a pass that ended while
  // creating it) is a partial copy as well.
  fs::rename(Data(), Backup());
  // The marker is the byte at offset 20, so a file of 20 bytes ends just before it and cannot tell
  // that it is a partial copy.
  for (const std::size_t length : {std::size_t{0}, std::size_t{20}}) {
    WriteFileBytes(Data(), std::string(length, '\0'));
    Rebuild();
    ASSERT_TRUE(IsamOK()) << IsamError();
    EXPECT_EQ(WithoutStamp(ReadFileBytes(Data())), WithoutStamp(rebuilt));
    // The finished file becomes the backup for the next length; after the last round it is moved
    // back below.
    fs::rename(Data(), Backup());
  }
  fs::rename(Backup(), Data());
}

TEST_F(IsamRebuildTest, HostileDataFileIsCopiedWithoutHarm) {
  MakeSet(4);
  std::string data = ReadFileBytes(Data());
  std::memcpy(data.data() + 12, "\x07\0\0\0", 4);   // a record length below 21
  std::memcpy(data.data() + 8, "\xff\xff\0\0", 4);  // far more slots than the file has
  data += "abc";                                    // a torn record at the end
  WriteFileBytes(Data(), data);
  Rebuild();
  ASSERT_TRUE(IsamOK()) << IsamError();
  // The header claims a length of 7 and 65535 records, yet the four real ones come through, and
  // the three stray bytes do not become a fifth.
  EXPECT_EQ(Verify().size(), 4u);
}

TEST_F(IsamRebuildTest, VariableRecordBufferGrowsAndIsFreed) {
  EXPECT_TRUE(rebuildState().varRecBuffer.empty());
  EXPECT_TRUE(EnsureVarRecBuffer(100));
  EXPECT_EQ(rebuildState().varRecBuffer.size(), 100u);
  EXPECT_TRUE(EnsureVarRecBuffer(50));  // never shrunk
  EXPECT_EQ(rebuildState().varRecBuffer.size(), 100u);
  EXPECT_TRUE(GetVarRecBuffer(65535));
  // A refused size also drops the buffer held so far, so a caller must not go on using the old
  // one. A later request within the limit works again.
  EXPECT_FALSE(GetVarRecBuffer(65536));
  EXPECT_TRUE(rebuildState().varRecBuffer.empty());
  EXPECT_TRUE(GetVarRecBuffer(10));
  FreeVarRecBuffer();
  EXPECT_TRUE(rebuildState().varRecBuffer.empty());
}

}  // namespace
}  // namespace foundation
