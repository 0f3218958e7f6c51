// Network locking between two stations in one process: two fileblocks that
// play two stations, each with its row in the network file.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "foundation/tests/isamtesting.h"
#include "platform/io/testsupport/tempdir.h"

namespace foundation {
namespace {

using namespace isamtest;
using plat::testkit::ReadFileBytes;
using plat::testkit::WriteFileBytes;

// The descriptor this process has open on `path`, -1 when none.
int FindDescriptor(const std::string& path) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(entry.path(), ec).string() == path)
      return std::stoi(entry.path().filename());
  }
  return -1;
}

// ---- network locking between two stations (two fileblocks, two rows) ----

class IsamStations : public IsamTest {
 protected:
  IsamFileBlock* OpenAs(uint16_t station) {
    isamSettings().stationNumber = station;
    IsamFileBlock* fb = isam::OpenSet(Set());
    EXPECT_TRUE(IsamOK()) << IsamError();
    return fb;
  }
  std::string Row(int station, int rowBytes = 1) {
    return ReadFileBytes(Set() + ".DIA").substr(3 + station * rowBytes, rowBytes);
  }
};

TEST_F(IsamStations, ANewNetworkFileHasARowPerStation) {
  isam::CreateSet(Set(), sizeof(TestRecord), 2, TwoKeys());
  EXPECT_EQ(ReadFileBytes(Set() + ".DIA"), std::string(1, '\0'));
  IsamFileBlock* fb = OpenAs(1);
  const std::string dia = ReadFileBytes(Set() + ".DIA");
  EXPECT_EQ(dia.size(), 3u + 251);
  EXPECT_EQ(At<uint16_t>(dia, 1), 2000);
  EXPECT_EQ(dia.substr(3), std::string(251, '\xFF'));
  isam::CloseSet(fb);

  // Seven keys need two bytes per row.
  IsamKeyTable seven{};
  seven.fill({10, 1});
  isam::CreateSet(Set("seven"), 64, 7, seven);
  isamSettings().stationCount = 150;
  fb = isam::OpenSet(Set("seven"));
  EXPECT_EQ(ReadFileBytes(Set("seven") + ".DIA").size(), 3u + 151 * 2);
  isam::CloseSet(fb);
}

// Two-byte rows over a file longer than one piece of 513 bytes: every other
// row gets the changed parts in both its bytes, the own row is cleared, and
// the marker stays.
TEST_F(IsamStations, TwoByteRowsLearnWhatChangedAcrossThePieces) {
  IsamKeyTable eight{};
  eight.fill({10, 1});
  isam::CreateSet(Set(), 64, 8, eight);
  isamSettings().stationCount = 250;
  IsamFileBlock* fb = OpenAs(255);
  std::string dia = ReadFileBytes(Set() + ".DIA");
  ASSERT_EQ(dia.size(), 3u + 256 * 2);
  std::fill(dia.begin() + 3, dia.end(), '\0');
  WriteFileBytes(Set() + ".DIA", dia);

  isam::WriteLock(fb);
  isam::AddKey(fb, 8, 1, "K");
  isam::Unlock(fb);
  ASSERT_TRUE(IsamOK()) << IsamError();
  dia = ReadFileBytes(Set() + ".DIA");
  EXPECT_EQ(At<uint16_t>(dia, 1), 2000);
  for (int station = 0; station < 256; ++station) {
    // The data header (bit 0, written back with every change), key 8 (bit 8)
    // and the summary bit 9.
    const std::string expected = station == 255 ? std::string(2, '\0') : std::string("\x01\x03", 2);
    EXPECT_EQ(dia.substr(3 + station * 2, 2), expected) << "station " << station;
  }
  isam::CloseSet(fb);
}

TEST_F(IsamStations, AWriterTellsTheOtherStationsWhatChanged) {
  isam::CreateSet(Set(), sizeof(TestRecord), 2, TwoKeys());
  IsamFileBlock* one = OpenAs(1);
  IsamFileBlock* two = OpenAs(2);
  isam::ReadLock(two);  // clears station 2's row
  isam::Unlock(two);
  EXPECT_EQ(Row(2), std::string(1, '\0'));

  // Station 1 adds a record and its entry in key 1.
  isam::WriteLock(one);
  TestRecord r = MakeRecord(5);
  const IsamRef ref = isam::AddRecord(one, r);
  isam::AddKey(one, 1, ref, KeyOf(r, 1));
  isam::Unlock(one);
  EXPECT_EQ(Row(2), std::string(1, '\x0B'));  // bits 0, 1 and the summary bit 3
  EXPECT_EQ(Row(1), std::string(1, '\0'));
  EXPECT_EQ(Row(7), std::string(1, '\xFF'));

  // Station 2 re-reads exactly those parts and clears its row.
  EXPECT_EQ(isam::FindKey(two, 1, Key1(5)), ref);
  EXPECT_EQ(Row(2), std::string(1, '\0'));
  EXPECT_EQ(isam::FileLength(two), 2);
  isam::CloseSet(one);
  isam::CloseSet(two);
}

TEST_F(IsamStations, AnotherStationsWriteMovesTheWalkOn) {
  isam::CreateSet(Set(), sizeof(TestRecord), 2, TwoKeys());
  IsamFileBlock* one = OpenAs(1);
  IsamFileBlock* two = OpenAs(2);
  for (int id = 10; id <= 1000; id += 10) AddWithKeys(one, MakeRecord(id));
  IsamRef ref = 0;
  ShortStr key;
  for (int i = 0; i < 3; ++i) isam::NextKey(two, 1, ref, key);
  EXPECT_EQ(key, Key1(30));
  // Station 1 deletes the key after and adds one between.
  isam::WriteLock(one);
  isam::DeleteKey(one, 1, isam::FindKey(one, 1, Key1(40)), Key1(40));
  isam::AddKey(one, 1, 999, Key1(35));
  isam::Unlock(one);
  isam::NextKey(two, 1, ref, key);
  EXPECT_EQ(key, Key1(35));
  isam::NextKey(two, 1, ref, key);
  EXPECT_EQ(key, Key1(50));
  isam::CloseSet(one);
  isam::CloseSet(two);
}

TEST_F(IsamStations, ReadersShareAndAWriterWaitsForThem) {
  isam::CreateSet(Set(), sizeof(TestRecord), 2, TwoKeys());
  IsamFileBlock* one = OpenAs(1);
  IsamFileBlock* two = OpenAs(2);
  AddWithKeys(one, MakeRecord(1));
  isam::ReadLock(one);
  isam::ReadLock(two);
  EXPECT_TRUE(IsamOK());
  TestRecord r;
  isam::GetRecord(two, 1, r);  // the record's read lock is shared
  EXPECT_TRUE(IsamOK()) << IsamError();
  isam::WriteLock(two);  // lets its read lock go, then waits for station 1
  EXPECT_EQ(IsamError(), kIsamWriteLockNotObtained);
  isam::Unlock(one);
  isam::WriteLock(two);
  EXPECT_TRUE(IsamOK());
  // Now station 1 waits: for a read lock, and for a read within its guard.
  isam::ReadLock(one);
  EXPECT_EQ(IsamError(), kIsamReadLockNotObtained);
  isam::FindKey(one, 1, Key1(1));
  EXPECT_EQ(IsamError(), kIsamReadLockNotObtained);
  isamSettings().stationNumber = 3;
  EXPECT_EQ(isam::OpenSet(Set()), nullptr);  // the open gate lies under the write lock
  EXPECT_EQ(IsamError(), kIsamLockedByOther);
  isam::Unlock(two);
  EXPECT_EQ(isam::FindKey(one, 1, Key1(1)), 1);
  isam::CloseSet(one);
  isam::CloseSet(two);
}

TEST_F(IsamStations, AnOverwrittenMarkerIsRenewedByTheNextReadLock) {
  isam::CreateSet(Set(), sizeof(TestRecord), 2, TwoKeys());
  IsamFileBlock* one = OpenAs(1);
  AddWithKeys(one, MakeRecord(1));
  isam::ReadLock(one);
  isam::Unlock(one);
  std::string dia = ReadFileBytes(Set() + ".DIA");
  dia[1] = 'x';
  WriteFileBytes(Set() + ".DIA", dia);
  EXPECT_EQ(isam::FindKey(one, 1, Key1(1)), 1);
  dia = ReadFileBytes(Set() + ".DIA");
  EXPECT_EQ(At<uint16_t>(dia, 1), 2000);
  EXPECT_EQ(Row(1), std::string(1, '\0'));
  EXPECT_EQ(Row(2), std::string(1, '\xFF'));
  isam::CloseSet(one);
}

TEST_F(IsamStations, ARenewalThatMeetsAReaderIsAPassingReadLockConflict) {
  isam::CreateSet(Set(), sizeof(TestRecord), 2, TwoKeys());
  IsamFileBlock* one = OpenAs(1);
  IsamFileBlock* two = OpenAs(2);
  isam::ReadLock(one);
  std::string dia = ReadFileBytes(Set() + ".DIA");
  dia[1] = 'x';
  WriteFileBytes(Set() + ".DIA", dia);
  // The renewal needs every row, station 1 holds its own: the read-lock
  // retry repeats this until station 1 lets go.
  isam::ReadLock(two);
  EXPECT_EQ(IsamError(), kIsamReadLockNotObtained);
  isam::Unlock(one);
  isam::ReadLock(two);
  EXPECT_TRUE(IsamOK()) << IsamError();
  isam::Unlock(two);
  EXPECT_EQ(At<uint16_t>(ReadFileBytes(Set() + ".DIA"), 1), 2000);
  isam::CloseSet(one);
  isam::CloseSet(two);
}

TEST_F(IsamStations, AStationBeyondTheRowsOfAnOlderNetworkFileGrowsIt) {
  isam::CreateSet(Set(), sizeof(TestRecord), 2, TwoKeys());
  isamSettings().stationCount = 150;
  IsamFileBlock* one = OpenAs(1);
  AddWithKeys(one, MakeRecord(1));
  EXPECT_EQ(ReadFileBytes(Set() + ".DIA").size(), 3u + 151);
  isamSettings().stationCount = 250;
  IsamFileBlock* far = OpenAs(200);
  EXPECT_EQ(ReadFileBytes(Set() + ".DIA").size(), 3u + 251);
  // Both see each other's changes.
  AddWithKeys(far, MakeRecord(2));
  EXPECT_EQ(isam::FindKey(one, 1, Key1(2)), 2);
  AddWithKeys(one, MakeRecord(3));
  EXPECT_EQ(isam::FindKey(far, 1, Key1(3)), 3);
  isam::CloseSet(one);
  isam::CloseSet(far);
}

TEST_F(IsamStations, NoLockMethodUsesOneRow) {
  Restart(isam::kNoLockMethod);
  IsamFileBlock* fb = CreateOpen(Set());
  EXPECT_EQ(ReadFileBytes(Set() + ".DIA").size(), 3u + 1);
  isam::ReadLock(fb);
  EXPECT_TRUE(IsamOK());
  isam::Unlock(fb);
  AddWithKeys(fb, MakeRecord(1));
  EXPECT_EQ(isam::FindKey(fb, 1, Key1(1)), 1);
  isam::CloseSet(fb);
}

TEST_F(IsamStations, TwoFileblocksOfOneStationSeeEachOthersChanges) {
  isam::CreateSet(Set(), sizeof(TestRecord), 2, TwoKeys());
  IsamFileBlock* a = OpenAs(1);
  IsamFileBlock* b = OpenAs(1);
  AddWithKeys(a, MakeRecord(1));
  EXPECT_EQ(isam::FindKey(b, 1, Key1(1)), 1);
  AddWithKeys(b, MakeRecord(2));
  EXPECT_EQ(isam::FindKey(a, 1, Key1(2)), 2);
  EXPECT_EQ(isam::FileLength(a), 3);
  isam::CloseSet(a);
  isam::CloseSet(b);
}

TEST_F(IsamStations, ADeadWritersMarkerStopsTheNextWriter) {
  isam::CreateSet(Set(), sizeof(TestRecord), 2, TwoKeys());
  IsamFileBlock* one = OpenAs(1);
  AddWithKeys(one, MakeRecord(1));
  // What a station leaves that died inside its write lock.
  isam::WriteUpdateMarker(Set(), true);
  isam::WriteLock(one);
  EXPECT_EQ(IsamError(), kIsamDamaged);
  TestRecord r = MakeRecord(2);
  isam::AddRecord(one, r);
  EXPECT_NE(IsamError(), kIsamOk);
  isam::CloseSet(one);
  EXPECT_EQ(At<uint8_t>(ReadFileBytes(Set() + ".DAT"), 20), 1);  // still flagged for rebuild
  EXPECT_EQ(isam::OpenSet(Set()), nullptr);
  EXPECT_EQ(IsamError(), kIsamDamaged);
  IsamFileBlock* rebuild = isam::OpenSet(Set(), {.acceptUpdateMarker = true});
  ASSERT_TRUE(IsamOK());
  isam::CloseSet(rebuild);
  EXPECT_EQ(At<uint8_t>(ReadFileBytes(Set() + ".DAT"), 20), 0);
}

TEST_F(IsamStations, MarkDamagedKeepsTheMarkerThroughAClose) {
  IsamFileBlock* fb = CreateOpen(Set());
  isam::WriteLock(fb);
  isam::AddKey(fb, 1, 1, "A");
  isam::MarkDamaged(fb);
  isam::Unlock(fb);
  isam::CloseSet(fb);
  EXPECT_EQ(At<uint8_t>(ReadFileBytes(Set() + ".DAT"), 20), 1);
}

// A failed write of pages or headers at the unlock releases the locks and
// says so; the fileblock takes no more writes, and the next open undoes what
// of the change reached the files.
TEST_F(IsamStations, AFailedWriteBackAtUnlockIsReportedAndUndone) {
  IsamFileBlock* one = CreateOpen(Set());
  AddWithKeys(one, MakeRecord(1));
  isam::WriteLock(one);
  isam::AddKey(one, 2, 1, "CHANGED");
  // From here on the index file takes no writes through this fileblock.
  const int index = FindDescriptor(Set() + ".IX");
  ASSERT_GE(index, 0);
  const int readOnly = ::open((Set() + ".IX").c_str(), O_RDONLY);
  ASSERT_EQ(::dup2(readOnly, index), index);
  ::close(readOnly);
  isam::Unlock(one);
  EXPECT_EQ(IsamError(), kIsamOsFailure);
  EXPECT_EQ(At<uint8_t>(ReadFileBytes(Set() + ".DAT"), 20), 1);
  TestRecord r = MakeRecord(2);
  isam::WriteLock(one);
  EXPECT_EQ(isam::AddRecord(one, r), 0);
  EXPECT_FALSE(IsamOK());
  isam::Unlock(one);
  isam::CloseSet(one);
  IsamFileBlock* again = isam::OpenSet(Set());
  ASSERT_NE(again, nullptr) << IsamError();
  EXPECT_EQ(At<uint8_t>(ReadFileBytes(Set() + ".DAT"), 20), 0);
  EXPECT_FALSE(isam::KeyExists(again, 2, "CHANGED", 1));
  EXPECT_EQ(isamtest::VerifySet(again), std::multiset<int>{1});
  isam::CloseSet(again);
}

TEST_F(IsamStations, TheWholeFileReadLockStillServesReadersAndWriters) {
  isam::CreateSet(Set(), sizeof(TestRecord), 2, TwoKeys());
  isamSettings().wholeFileReadLock = true;
  IsamFileBlock* one = OpenAs(1);
  IsamFileBlock* two = OpenAs(2);
  for (int id = 1; id <= 200; ++id) AddWithKeys(one, MakeRecord(id));
  EXPECT_EQ(isamtest::VerifySet(two).size(), 200u);
  AddWithKeys(two, MakeRecord(500));
  EXPECT_EQ(isam::FindKey(one, 1, Key1(500)), 201);
  isam::CloseSet(one);
  isam::CloseSet(two);
}

// The rebuild works step by step under one exclusive claim: the
// data file moved aside, a new set, the records appended, the index built
// with the update marker set until it is complete.
TEST_F(IsamStations, RebuildStepsWorkUnderOneClaim) {
  IsamFileBlock* fb = CreateOpen(Set());
  for (int id = 1; id <= 50; ++id) AddWithKeys(fb, MakeRecord(id));
  isam::CloseSet(fb);
  const IsamFileNames names = IsamSetFileNames(Set());
  std::vector<TestRecord> records;
  for (int id = 1; id <= 50; ++id) records.push_back(MakeRecord(id));

  IsamExclusiveClaim claim;
  ASSERT_TRUE(claim.acquire(Set()));
  ASSERT_TRUE(plat::RenameFile(names.data, names.backup));
  isam::CreateSet(Set(), sizeof(TestRecord), 2, TwoKeys());
  ASSERT_TRUE(IsamOK()) << IsamError();
  fb = isam::OpenSet(Set());
  ASSERT_TRUE(IsamOK()) << IsamError();
  isam::WriteLock(fb);
  EXPECT_EQ(isam::AppendRecords(fb, records.data(), records.size() * sizeof(TestRecord)), 1);
  isam::Unlock(fb);
  isam::CloseSet(fb);
  ASSERT_TRUE(IsamOK());

  // The index pass: flagged from the start, cleared on success only.
  isam::WriteUpdateMarker(Set(), true);
  isam::CreateIndexFile(Set(), 2, TwoKeys());
  fb = isam::OpenSet(Set(), {.acceptUpdateMarker = true});
  ASSERT_TRUE(IsamOK()) << IsamError();
  isam::WriteLock(fb);
  for (int id = 1; id <= 50; ++id) {
    isam::AddKey(fb, 1, id, Key1(id));
    isam::AddKey(fb, 2, id, Key2(id));
  }
  isam::Unlock(fb);
  isam::CloseSet(fb);
  claim.release();
  EXPECT_TRUE(plat::RemoveFile(names.backup));
  EXPECT_EQ(At<uint8_t>(ReadFileBytes(names.data), 20), 0);
  fb = isam::OpenSet(Set());
  ASSERT_TRUE(IsamOK()) << IsamError();
  EXPECT_EQ(isamtest::VerifySet(fb).size(), 50u);
  isam::CloseSet(fb);

  // An index pass that fails leaves the set flagged.
  ASSERT_TRUE(claim.acquire(Set()));
  isam::WriteUpdateMarker(Set(), true);
  isam::CreateIndexFile(Set(), 2, TwoKeys());
  fb = isam::OpenSet(Set(), {.acceptUpdateMarker = true});
  isam::WriteLock(fb);
  isam::AddKey(fb, 1, 1, Key1(1));
  isam::MarkDamaged(fb);
  isam::Unlock(fb);
  isam::CloseSet(fb);
  claim.release();
  EXPECT_EQ(isam::OpenSet(Set()), nullptr);
  EXPECT_EQ(IsamError(), kIsamDamaged);
}

}  // namespace
}  // namespace foundation
