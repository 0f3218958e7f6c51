// What a station reads and writes around a change: a write lock that finds
// the set as it left it reads only the network file; one after another
// station's change reads what that station changed, and its add writes no
// more than one after this station's own; the unlock reads nothing and
// writes what a change touched in a handful of calls. Counted by the
// platform's file layer.

#include <filesystem>
#include <string>

#include "foundation/isamdurable.h"
#include "foundation/tests/isamstations.h"
#include "foundation/tests/isamtesting.h"
#include "platform/io/filebatch.h"
#include "platform/io/filecalls.h"
#include "platform/io/filetap.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/io/testsupport/tempdir.h"

namespace foundation {
namespace {

using isamtest::IsamTest;
using isamtest::Key1;
using isamtest::KeyOf;
using isamtest::MakeRecord;
using isamtest::StartStation;
using isamtest::TestRecord;
using plat::testkit::WaitChild;

class IsamChangeCalls : public IsamTest {
 protected:
  // Reads of the platform's file layer made by `work`.
  template <typename Work>
  static uint64_t ReadsOf(Work work) {
    const uint64_t before = plat::FileCalls().reads;
    work();
    return plat::FileCalls().reads - before;
  }
  // Writes of the platform's file layer made by `work`.
  template <typename Work>
  static uint64_t WritesOf(Work work) {
    const uint64_t before = plat::FileCalls().writes;
    work();
    return plat::FileCalls().writes - before;
  }
  // Bytes read by `work`, with a call or out of a map of the file.
  template <typename Work>
  static uint64_t BytesOf(Work work) {
    const uint64_t before = plat::FileBytesRead();
    work();
    return plat::FileBytesRead() - before;
  }
  // A record with both keys added by station 2, a process of its own.
  void AddFromAnotherStation(int id) {
    const pid_t pid = StartStation(2, [&] {
      IsamFileBlock* fb = isamtest::OpenRetried(Set());
      if (!fb || !isamtest::LockForWrite(fb)) return 1;
      const TestRecord r = MakeRecord(id);
      const IsamRef ref = isam::AddRecord(fb, r);
      isam::AddKey(fb, 1, ref, KeyOf(r, 1));
      isam::AddKey(fb, 2, ref, KeyOf(r, 2));
      isam::Unlock(fb);
      isam::CloseSet(fb);
      return IsamOK() ? 0 : 2;
    });
    ASSERT_EQ(WaitChild(pid), 0);
  }
};

TEST_F(IsamChangeCalls, AWriteLockRereadsOnlyWhatAnotherStationChanged) {
  IsamFileBlock* fb = CreateOpen(Set());
  for (int id = 1; id <= 5; ++id) AddWithKeys(fb, MakeRecord(id));
  IsamRef found = 0;
  const auto lockAndFind = [&](int id) {
    isam::WriteLock(fb);
    found = isam::FindKey(fb, 1, Key1(id));
    isam::Unlock(fb);
  };

  // Nobody else changed the set: the network file is the one read; the
  // headers and the cached page stay as they are.
  uint64_t networkFile = 0;
  EXPECT_EQ(ReadsOf([&] { networkFile = BytesOf([&] { lockAndFind(3); }); }), 1u);
  EXPECT_EQ(found, 3);

  // Another station added a record: its data header, key headers and the
  // page it changed are read again (out of the maps of the files, without
  // a call), and its record is found.
  AddFromAnotherStation(6);
  EXPECT_GT(BytesOf([&] { lockAndFind(6); }), networkFile + isamtest::kKey1Length * kIsamItemsPerPage);
  EXPECT_EQ(found, 6);
  EXPECT_EQ(isam::FileLength(fb), 7);

  // Then the set is this station's again: the lock that changed nothing
  // cleared the station's row, so the next reads the network file alone.
  uint64_t reads = 0;
  EXPECT_EQ(BytesOf([&] { reads = ReadsOf([&] { lockAndFind(2); }); }), networkFile);
  EXPECT_EQ(reads, 1u);
  EXPECT_EQ(found, 2);
  isam::CloseSet(fb);
}

// While the other stations wait for the write lock, an add after another
// station's change makes no write beyond those of an add after this
// station's own: the station's row in the network file is cleared by the
// change's own write of that file.
TEST_F(IsamChangeCalls, AnAddAfterAnotherStationsChangeWritesNoMoreThanAfterItsOwn) {
  IsamFileBlock* fb = CreateOpen(Set());
  for (int id = 1; id <= 3; ++id) AddWithKeys(fb, MakeRecord(id));
  const uint64_t afterOwn = WritesOf([&] { AddWithKeys(fb, MakeRecord(4)); });
  AddFromAnotherStation(5);
  EXPECT_EQ(WritesOf([&] { AddWithKeys(fb, MakeRecord(6)); }), afterOwn);
  // The other station's record and this one's are both found, and the next
  // lock finds nothing changed.
  uint64_t bytes = 0;
  const auto lockAndFind = [&](int id) {
    bytes = BytesOf([&] {
      isam::WriteLock(fb);
      EXPECT_EQ(isam::FindKey(fb, 1, Key1(id)), id);
      isam::Unlock(fb);
    });
  };
  lockAndFind(5);
  const uint64_t settled = bytes;
  lockAndFind(6);
  EXPECT_EQ(bytes, settled);
  EXPECT_EQ(isam::FileLength(fb), 7);
  isam::CloseSet(fb);
}

// A station that marks the set for rebuild tells the others, which read the
// data header again and write no more, so none clears the mark.
TEST_F(IsamChangeCalls, AMarkSetByAnotherStationStopsThisStationsWrites) {
  IsamFileBlock* fb = CreateOpen(Set());
  AddWithKeys(fb, MakeRecord(1));
  const pid_t pid = StartStation(2, [&] {
    IsamFileBlock* other = isamtest::OpenRetried(Set());
    if (!other || !isamtest::LockForWrite(other)) return 1;
    isam::MarkDamaged(other);
    isam::Unlock(other);
    isam::CloseSet(other);
    return 0;
  });
  ASSERT_EQ(WaitChild(pid), 0);
  isam::WriteLock(fb);
  EXPECT_EQ(IsamError(), kIsamDamaged);
  TestRecord r = MakeRecord(2);
  isam::AddRecord(fb, r);
  EXPECT_NE(IsamError(), kIsamOk);
  isam::Unlock(fb);
  isam::CloseSet(fb);
  EXPECT_EQ(plat::testkit::ReadFileBytes(Set() + ".DAT").at(20), 1);  // still flagged for rebuild
}

TEST_F(IsamChangeCalls, AnUnlockWritesAChangeInAFewCallsAndReadsNothing) {
  constexpr int kAdded = 40;
  const std::string set = Set("plain");
  IsamFileBlock* fb = CreateOpen(set);
  AddWithKeys(fb, MakeRecord(1));
  isam::WriteLock(fb);
  for (int id = 2; id <= kAdded + 1; ++id) {
    const TestRecord r = MakeRecord(id);
    const IsamRef ref = isam::AddRecord(fb, r);
    isam::AddKey(fb, 1, ref, KeyOf(r, 1));
    isam::AddKey(fb, 2, ref, KeyOf(r, 2));
  }
  const plat::FileCallCounts before = plat::FileCalls();
  isam::Unlock(fb);
  ASSERT_TRUE(IsamOK()) << IsamError();
  // The other stations' rows are known from the write lock: nothing is read.
  EXPECT_EQ(plat::FileCalls().reads, before.reads);
  // The journal, the other stations' rows, the update marker, the pages (a
  // page of each key, side by side in one row), both key headers, the data
  // header and the journal's finished mark (with the syncs between them):
  // one write each.
  EXPECT_LE(plat::FileCalls().writes - before.writes, 7u);
  isam::CloseSet(fb);

  // Another station finds every record with its keys.
  const pid_t pid = StartStation(2, [&] {
    IsamFileBlock* other = isamtest::OpenRetried(set);
    return other && isamtest::VerifySet(other).size() == kAdded + 1 ? 0 : 1;
  });
  EXPECT_EQ(WaitChild(pid), 0);
}

// A record added with both keys under a write lock of its own, as the
// program adds them, its index pages cached: the write lock reads the
// network file and nothing else. Journalled, the record goes out as it is
// added, after the journal's header (a change's first records are written
// at once, which saves taking room for them ahead: a full disk fails the
// add); the unlock writes everything else: the journal's old bytes (durable:
// and its sync), the change's announcement, the update marker, the pages,
// the key headers, the data header, (durable: the syncs of the set's files,)
// the journal's finished mark (and its sync). Without the journal the record
// and its marker go out as it is added, the rest at the unlock. Each stretch
// of a file costs a vectored write and each sync a call.
TEST_F(IsamChangeCalls, ARecordAddedUnderItsOwnLockCostsAFewCalls) {
  struct Case {
    bool journal;
    uint64_t writes;  // at most
  };
  for (const Case c : {Case{true, 10}, Case{false, 7}}) {
    SCOPED_TRACE(c.journal);
    isamSettings().journal = c.journal;
    const std::string set = Set(c.journal ? "on" : "off");
    IsamFileBlock* fb = CreateOpen(set);
    for (int id = 1; id <= 5; ++id) AddWithKeys(fb, MakeRecord(id));
    // The syncs reach the disk, as outside tests.
    plat::SetDiskSyncs(true);
    const plat::FileCallCounts before = plat::FileCalls();
    AddWithKeys(fb, MakeRecord(6));
    plat::SetDiskSyncs(false);
    ASSERT_TRUE(IsamOK()) << IsamError();
    EXPECT_EQ(plat::FileCalls().reads - before.reads, 1u);
    EXPECT_LE(plat::FileCalls().writes - before.writes, c.writes);
    // Each sync is a call of its own (the journal, the data and index files,
    // the finished mark).
    EXPECT_EQ(plat::FileCalls().syncs - before.syncs, c.journal ? 4u : 0u);
    isam::CloseSet(fb);
    EXPECT_EQ(isamtest::LiveRecords(set).size(), 6u);
  }
}

// A record rewritten under a write lock of its own, kill-safe: the journal
// is the one write more than with the journal switched off. The data header
// ends the change with the set's new stamp, which tells it whole: no
// finished mark follows.
TEST_F(IsamChangeCalls, AKillSafeChangeWritesOnlyItsJournalMoreThanWithoutOne) {
  uint64_t writes[2] = {};
  isamDurable() = false;
  for (const bool journal : {false, true}) {
    SCOPED_TRACE(journal ? "kill-safe" : "journal switched off");
    isamSettings().journal = journal;
    const std::string set = Set(journal ? "on" : "off");
    IsamFileBlock* fb = CreateOpen(set);
    for (int id = 1; id <= 5; ++id) AddWithKeys(fb, MakeRecord(id));
    TestRecord r = MakeRecord(3);
    r.version = 1;
    const plat::FileCallCounts before = plat::FileCalls();
    isam::WriteLock(fb);
    isam::PutRecord(fb, 3, r);
    isam::Unlock(fb);
    EXPECT_TRUE(IsamOK()) << IsamError();
    writes[journal] = plat::FileCalls().writes - before.writes;
    EXPECT_EQ(plat::FileCalls().syncs - before.syncs, 0u);
    isam::CloseSet(fb);
  }
  isamDurable() = true;
  EXPECT_EQ(writes[true], writes[false] + 1);
}

// A change that adds many records under one write lock holds them back only
// a stretch at a time: the data file grows while the lock is held, and
// every record is there after it.
TEST_F(IsamChangeCalls, ManyRecordsAddedUnderOneLockGoOutAStretchAtATime) {
  IsamFileBlock* fb = CreateOpen(Set());
  constexpr int kAdded = 6000;  // about 400 KB of records
  isam::WriteLock(fb);
  for (int id = 1; id <= kAdded; ++id) {
    const TestRecord r = MakeRecord(id);
    ASSERT_NE(isam::AddRecord(fb, r), 0) << IsamError();
  }
  EXPECT_GT(std::filesystem::file_size(Set() + ".DAT"), 256u * 1024);
  isam::Unlock(fb);
  ASSERT_TRUE(IsamOK()) << IsamError();
  EXPECT_EQ(std::filesystem::file_size(Set() + ".DAT"), (kAdded + 1) * sizeof(TestRecord));
  for (const IsamRef ref : {1, 2000, kAdded}) {
    TestRecord r;
    isam::GetRecord(fb, ref, r);
    EXPECT_EQ(r.id, ref);
  }
  isam::CloseSet(fb);
}

}  // namespace
}  // namespace foundation
