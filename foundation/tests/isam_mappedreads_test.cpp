// Records and pages read out of maps of the set's files: a file another
// process cuts under the map gives the short-read error, never a crash, and
// its records come back with the file; a file another station grows far
// past the map is read with its new records; plain look-ups that meet pages
// half rewritten never crash and never hand out a record that is not there;
// a station's row in the network file is read out of its map at each lock.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "foundation/tests/isamstations.h"
#include "foundation/tests/isamtesting.h"
#include "platform/io/filecalls.h"
#include "platform/io/testsupport/childprocess.h"

namespace foundation {
namespace {

using isamtest::IsamTest;
using isamtest::Key1;
using isamtest::MakeRecord;
using isamtest::TestRecord;
using plat::testkit::ReadFileBytes;
using plat::testkit::WaitChild;

class IsamMappedReads : public IsamTest {
 protected:
  // Records 1..count under one write lock.
  IsamFileBlock* SetOf(int count) {
    IsamFileBlock* fb = CreateOpen(Set());
    isam::WriteLock(fb);
    for (int id = 1; id <= count; ++id) {
      const TestRecord r = MakeRecord(id);
      const IsamRef ref = isam::AddRecord(fb, r);
      isam::AddKey(fb, 1, ref, isamtest::KeyOf(r, 1));
      isam::AddKey(fb, 2, ref, isamtest::KeyOf(r, 2));
    }
    isam::Unlock(fb);
    EXPECT_TRUE(IsamOK()) << IsamError();
    return fb;
  }
  // Another process cuts the file to `length`, or writes `bytes` over it.
  static void CutElsewhere(const std::string& path, off_t length) {
    ASSERT_EQ(
        WaitChild(plat::testkit::ForkChild([&] { return ::truncate(path.c_str(), length) == 0 ? 0 : 1; })),
        0);
  }
  // Station `station`, wanting `stationCount` rows, adds record `id` in a
  // process of its own.
  void AddElsewhere(uint16_t station, int id, int stationCount = kIsamStationRows) {
    const pid_t other = isamtest::StartStation(station, [&] {
      isamSettings().stationCount = stationCount;
      IsamFileBlock* own = isamtest::OpenRetried(Set());
      if (!own) return 1;
      AddWithKeys(own, MakeRecord(id));
      const bool ok = IsamOK();
      isam::CloseSet(own);
      return ok ? 0 : 2;
    });
    ASSERT_EQ(WaitChild(other), 0);
  }
  static void WriteElsewhere(const std::string& path, const std::string& bytes) {
    ASSERT_EQ(WaitChild(plat::testkit::ForkChild([&] {
                const int fd = ::open(path.c_str(), O_WRONLY);
                const bool written = fd >= 0 && ::pwrite(fd, bytes.data(), bytes.size(), 0) ==
                                                    static_cast<ssize_t>(bytes.size());
                return written && ::close(fd) == 0 ? 0 : 1;
              })),
              0);
  }
};

TEST_F(IsamMappedReads, ARecordCutUnderTheMapIsAShortReadAndComesBackWithTheFile) {
  IsamFileBlock* fb = SetOf(200);
  const std::string data = Set() + ".DAT";
  const std::string whole = ReadFileBytes(data);
  TestRecord r;
  isam::ReadLock(fb);
  isam::GetRecord(fb, 150, r);
  ASSERT_TRUE(IsamOK()) << IsamError();
  isam::Unlock(fb);

  // As a rollback cuts a dead writer's appends, here past page 1.
  CutElsewhere(data, 4096);
  const uint64_t readsBefore = plat::FileCalls().reads;
  isam::ReadLock(fb);
  isam::GetRecord(fb, 150, r);
  EXPECT_EQ(IsamError(), kIsamShortRead);
  isam::GetRecord(fb, 10, r);
  EXPECT_TRUE(IsamOK()) << IsamError();
  EXPECT_EQ(r.id, 10);
  isam::Unlock(fb);
  EXPECT_GT(plat::FileCalls().reads, readsBefore) << "the cut record was read again with a call";

  WriteElsewhere(data, whole);
  isam::ReadLock(fb);
  for (IsamRef ref : {150, 200, 1}) {
    isam::GetRecord(fb, ref, r);
    EXPECT_TRUE(IsamOK()) << IsamError();
    EXPECT_EQ(r.id, ref);
  }
  EXPECT_EQ(isam::FindKey(fb, 1, Key1(177)), 177);
  isam::Unlock(fb);
  isam::CloseSet(fb);
}

// The index cut to its headers under a station with the smallest cache:
// every look-up finds its record or fails, none finds another.
TEST_F(IsamMappedReads, LookupsInAnIndexCutUnderTheMapFindTheirRecordOrFail) {
  Restart(isam::kRegionLocks, kIsamMinPageBuffers);
  IsamFileBlock* fb = SetOf(1000);
  const std::string index = Set() + ".IX";
  const std::string whole = ReadFileBytes(index);
  isam::ReadLock(fb);
  for (int id = 1; id <= 1000; id += 7) EXPECT_EQ(isam::FindKey(fb, 1, Key1(id)), id);
  isam::Unlock(fb);

  CutElsewhere(index, 2 * 4096);
  int failed = 0;
  for (int id = 1; id <= 1000; ++id) {
    const IsamRef ref = isam::FindKey(fb, 1, Key1(id));
    if (IsamOK()) {
      EXPECT_EQ(ref, id);
    } else {
      ++failed;
      EXPECT_EQ(ref, 0) << "a failed look-up hands out no record";
    }
  }
  EXPECT_GT(failed, 0);

  WriteElsewhere(index, whole);
  isam::CloseSet(fb);
  EXPECT_EQ(isamtest::LiveRecords(Set()).size(), 1000u) << "nothing lost";
}

// Another station adds records of 60,000 bytes until the data file is
// larger than this station's map has room for: the new records are read.
TEST_F(IsamMappedReads, RecordsAStationAddsFarPastTheMapAreRead) {
  constexpr int kLength = 60000, kAdded = 400;  // 24 MB
  IsamKeyTable keys{};
  keys[0] = {isamtest::kKey1Length, 0};
  isam::CreateSet(Set(), kLength, 1, keys);
  IsamFileBlock* fb = isam::OpenSet(Set());
  ASSERT_TRUE(IsamOK()) << IsamError();
  std::vector<uint8_t> record(kLength);
  const auto fill = [&](int id) {
    std::fill(record.begin(), record.end(), static_cast<uint8_t>(id));
    std::fill_n(record.begin(), 4, uint8_t{0});
  };
  const pid_t other = isamtest::StartStation(2, [&] {
    IsamFileBlock* own = isamtest::OpenRetried(Set());
    if (!own || !isamtest::LockForWrite(own)) return 1;
    for (int id = 1; id <= kAdded; ++id) {
      fill(id);
      const IsamRef ref = isam::AddRecord(own, record.data(), record.size());
      isam::AddKey(own, 1, ref, Key1(id));
    }
    isam::Unlock(own);
    const bool ok = IsamOK();
    isam::CloseSet(own);
    return ok ? 0 : 2;
  });
  ASSERT_EQ(WaitChild(other), 0);
  std::vector<uint8_t> read(kLength);
  isam::ReadLock(fb);
  for (const int id : {kAdded, 1, kAdded / 2}) {
    const IsamRef ref = isam::FindKey(fb, 1, Key1(id));
    isam::GetRecord(fb, ref, read.data(), read.size());
    ASSERT_TRUE(IsamOK()) << IsamError();
    fill(id);
    EXPECT_EQ(read, record) << id;
  }
  isam::Unlock(fb);
  isam::CloseSet(fb);
}

// Plain look-ups and walks (a set for one station, no lock) while pages of
// the index and slots of the data file are half overwritten under them, as
// by a station in the middle of its writes: whatever they answer, they
// neither crash nor read out of bounds nor walk without end, and a record
// they hand out is one the set holds. Out of the map and read the ordinary
// way, pages that were in order when the cache let them go among them.
TEST_F(IsamMappedReads, PlainLookupsThatMeetHalfWrittenPagesNeverCrash) {
  Restart(isam::kRegionLocks, kIsamMinPageBuffers);
  constexpr int kCount = 3000;
  IsamFileBlock* fb = SetOf(kCount);
  isam::CloseSet(fb);
  const std::string index = Set() + ".IX", data = Set() + ".DAT";
  const std::string indexBytes = ReadFileBytes(index), dataBytes = ReadFileBytes(data);
  const int rowSize = IsamPageSize(isamtest::kKey1Length) + IsamPageSize(isamtest::kKey2Length);
  for (const bool mapped : {false, true}) {
    std::optional<isamtest::FileMapsOff> mapsOff;
    if (!mapped) mapsOff.emplace();
    // As built: the damage found in the round before marked the set.
    plat::testkit::WriteFileBytes(index, indexBytes);
    plat::testkit::WriteFileBytes(data, dataBytes);
    fb = isam::OpenSet(Set(), false, false, false, false);
    ASSERT_TRUE(IsamOK()) << IsamError();
    plat::File writer, dataWriter;
    ASSERT_TRUE(writer.open(index, plat::OpenMode::ReadWrite));
    ASSERT_TRUE(dataWriter.open(data, plat::OpenMode::ReadWrite));
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
      // Half of a row of pages: random bytes, or the bytes of another row.
      const int64_t at = rng() % indexBytes.size();
      const std::size_t n = std::min<std::size_t>(rowSize / 2, indexBytes.size() - at);
      std::string torn(n, '\0');
      if (round % 2) {
        for (char& c : torn) c = static_cast<char>(rng());
      } else {
        torn = indexBytes.substr(rng() % (indexBytes.size() - n), n);
      }
      ASSERT_TRUE(writer.writeAt(at, torn.data(), torn.size()));
      // Within a slot, past its chain word.
      const int64_t slot = 1 + rng() % kCount;
      const std::size_t inSlot = std::min<std::size_t>(n, 48);
      ASSERT_TRUE(dataWriter.writeAt(slot * 64 + 8, torn.data(), inSlot));
      for (int i = 0; i < 20; ++i) {
        const int id = 1 + static_cast<int>(rng() % kCount);
        const IsamRef ref = isam::FindKey(fb, 1 + i % 2, i % 2 ? isamtest::Key2(id) : Key1(id));
        if (!IsamOK()) continue;
        EXPECT_GE(ref, 1) << mapped;
        EXPECT_LE(ref, kCount) << mapped;
        TestRecord r;
        isam::GetRecord(fb, ref, r);
      }
      IsamRef ref = 0;
      ShortStr key;
      isam::ClearKey(fb, 1);
      for (int step = 0; step <= kCount + 1; ++step) {
        isam::NextKey(fb, 1, ref, key);
        if (!IsamOK()) break;
        ASSERT_LT(step, kCount + 1) << "the walk ends";
      }
      ASSERT_TRUE(writer.writeAt(at, indexBytes.data() + at, n));
      ASSERT_TRUE(dataWriter.writeAt(slot * 64 + 8, dataBytes.data() + slot * 64 + 8, inSlot));
    }
    isam::CloseSet(fb);
  }
}

// The network file's rows are read out of the map too: a run of look-ups
// under one read lock costs the lock and its release, nothing more, and a
// change another station made meanwhile reaches it all the same.
TEST_F(IsamMappedReads, AReadLockReadsItsRowOutOfTheMapAndLearnsOfAnotherStationsChange) {
  IsamFileBlock* fb = SetOf(10);
  TestRecord r;
  const auto lookUp = [&](int id) {
    const plat::FileCallCounts before = plat::FileCalls();
    isam::ReadLock(fb);
    const IsamRef ref = isam::FindKey(fb, 1, Key1(id));
    isam::GetRecord(fb, ref, r);
    EXPECT_TRUE(IsamOK()) << IsamError();
    EXPECT_EQ(r.id, id);
    isam::Unlock(fb);
    const plat::FileCallCounts after = plat::FileCalls();
    EXPECT_EQ(after.reads, before.reads) << id;
    return after.total() - before.total();
  };
  lookUp(5);
  EXPECT_EQ(lookUp(7), 2u) << "the lock and its release";

  AddElsewhere(2, 11);
  lookUp(11);
  EXPECT_EQ(ReadFileBytes(Set() + ".DIA")[3 + 1], '\0') << "the own row cleared";
  isam::CloseSet(fb);
}

// Another process cuts the network file under the map: the next read lock
// meets the cut (the file's end, or the marker cut in half) and renews the
// file, as a read would.
TEST_F(IsamMappedReads, ANetworkFileCutUnderTheMapIsRenewedAtTheNextReadLock) {
  for (const off_t length : {0, 2}) {
    IsamFileBlock* fb = SetOf(10);
    const std::string network = Set() + ".DIA";
    const std::size_t size = ReadFileBytes(network).size();
    isam::ReadLock(fb);
    isam::Unlock(fb);
    CutElsewhere(network, length);
    EXPECT_EQ(isam::FindKey(fb, 1, Key1(3)), 3) << length;
    EXPECT_TRUE(IsamOK()) << IsamError();
    const std::string renewed = ReadFileBytes(network);
    ASSERT_EQ(renewed.size(), size) << length;
    EXPECT_EQ(renewed.substr(1, 2), std::string("\xD0\x07", 2)) << length;
    EXPECT_EQ(renewed[3 + 2], '\xFF') << "every other row told";
    isam::CloseSet(fb);
  }
}

// A station that renews the network file with fewer rows than another
// station's number (a smaller station count) keeps that station's row: the
// other station, reading its row out of the map, learns of the changes.
TEST_F(IsamMappedReads, ARenewalWithFewerRowsKeepsTheRowOfAStationPastThem) {
  isamSettings().stationNumber = 200;
  IsamFileBlock* fb = SetOf(10);
  const std::string network = Set() + ".DIA";
  std::string dia = ReadFileBytes(network);
  ASSERT_EQ(dia.size(), 3u + 251);
  ASSERT_EQ(isam::FindKey(fb, 1, Key1(4)), 4);
  dia[1] = 'x';
  WriteElsewhere(network, dia);

  AddElsewhere(1, 11, 3);
  EXPECT_EQ(ReadFileBytes(network).size(), 3u + 251);
  EXPECT_EQ(isam::FindKey(fb, 1, Key1(11)), 11);
  EXPECT_TRUE(IsamOK()) << IsamError();
  isam::CloseSet(fb);
}

}  // namespace
}  // namespace foundation
