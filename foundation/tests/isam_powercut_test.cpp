// A power cut at any moment of a run of changes: the files as the disk may
// hold them afterwards (every write that a later sync of its file covers, and
// of the writes since that file's last sync a random prefix of those into
// each 4 KiB page) open as a whole set that holds every change whose unlock
// returned.

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/isamdurable.h"
#include "foundation/tests/isamtesting.h"
#include "foundation/tests/powercut.h"
#include "platform/io/filetap.h"
#include "platform/io/testsupport/tempdir.h"

namespace foundation {
namespace {

namespace fs = std::filesystem;
using isamtest::IsamTest;
using isamtest::KeyOf;
using isamtest::MakeRecord;
using isamtest::TestRecord;
using plat::testkit::ReadFileBytes;
using plat::testkit::WriteFileBytes;

constexpr int kRecords = 60;
constexpr int kChanges = 6;
using powercut::AfterCut;
using powercut::Event;
using powercut::Files;
using powercut::Record;

class IsamPowerCut : public IsamTest {
 protected:
  void TearDown() override {
    plat::SetFileTap(nullptr, nullptr);
    IsamTest::TearDown();
  }
  static void AddWithKeysLocked(IsamFileBlock* fb, const TestRecord& r) {
    const IsamRef ref = isam::AddRecord(fb, r);
    isam::AddKey(fb, 1, ref, KeyOf(r, 1));
    isam::AddKey(fb, 2, ref, KeyOf(r, 2));
  }
  void RunAndReplayEveryCut(bool journalMade);
  Files Snapshot() const {
    Files files;
    for (const auto& entry : fs::directory_iterator(fs::path(dir_.path()))) {
      if (entry.is_regular_file())
        files[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
    }
    return files;
  }
};

// Each run of changes either adds a record, changes one and deletes one in
// every change, or only adds one, as the program adds them (nothing of such
// a change is written before its unlock). With `journalMade` the run's first
// open makes the set's journal, whose name a cut may lose with the
// directory's entries.
void IsamPowerCut::RunAndReplayEveryCut(bool journalMade) {
  for (const bool addOnly : {false, true}) {
    SCOPED_TRACE(addOnly ? "adds only" : "adds, changes and deletes");
    for (const auto& entry : fs::directory_iterator(fs::path(dir_.path()))) fs::remove_all(entry.path());
    std::map<int, int> live;
    IsamFileBlock* fb = CreateOpen(Set());
    isam::WriteLock(fb);
    for (int id = 1; id <= kRecords; ++id) {
      AddWithKeysLocked(fb, MakeRecord(id));
      live[id] = 0;
    }
    isam::Unlock(fb);
    isam::CloseSet(fb);
    ASSERT_TRUE(IsamOK()) << IsamError();
    if (journalMade) fs::remove(Set() + ".JNL");
    const Files before = Snapshot();
    std::vector<Event> events;
    std::vector<std::size_t> returned;  // events made when each unlock returned
    std::vector<std::map<int, int>> states{live};
    plat::SetFileTap(Record, &events);
    fb = isam::OpenSet(Set());
    ASSERT_TRUE(fb != nullptr) << IsamError();
    for (int change = 0; change < kChanges; ++change) {
      isam::WriteLock(fb);
      const int added = 1000 + change, changed = 1 + change, deleted = 30 + change;
      AddWithKeysLocked(fb, MakeRecord(added));
      live[added] = 0;
      if (!addOnly) {
        isam::PutRecord(fb, changed, MakeRecord(changed, 1));
        const TestRecord gone = MakeRecord(deleted);
        isam::DeleteKey(fb, 1, deleted, KeyOf(gone, 1));
        isam::DeleteKey(fb, 2, deleted, KeyOf(gone, 2));
        isam::DeleteRecord(fb, deleted);
        live[changed] = 1;
        live.erase(deleted);
      }
      isam::Unlock(fb);
      ASSERT_TRUE(IsamOK()) << IsamError();
      returned.push_back(events.size());
      states.push_back(live);
    }
    isam::CloseSet(fb);
    plat::SetFileTap(nullptr, nullptr);
    ASSERT_GT(events.size(), 20u);

    std::mt19937 random(37);
    const fs::path cutDir = fs::path(dir_.path()) / "cut";
    fs::create_directory(cutDir);
    for (std::size_t cut = 0; cut <= events.size(); ++cut) {
      const std::size_t acknowledged = static_cast<std::size_t>(
          std::upper_bound(returned.begin(), returned.end(), cut) - returned.begin());
      for (int trial = 0; trial < 3; ++trial) {
        for (const auto& entry : fs::directory_iterator(cutDir)) fs::remove(entry.path());
        for (const auto& [name, bytes] : AfterCut(before, events, cut, random))
          WriteFileBytes((cutDir / name).string(), bytes);
        IsamFileBlock* opened = isam::OpenSet((cutDir / "art").string());
        ASSERT_TRUE(opened != nullptr) << "cut " << cut << " refused with " << IsamError();
        const std::map<int, int> found = isamtest::LiveRecordsOf(opened);
        isam::CloseSet(opened);
        ASSERT_FALSE(HasFailure()) << "cut " << cut << ", trial " << trial;
        const bool whole = found == states[acknowledged] ||
                           (acknowledged < returned.size() && found == states[acknowledged + 1]);
        ASSERT_TRUE(whole) << "cut " << cut << " of " << events.size() << ", " << acknowledged
                           << " changes acknowledged, trial " << trial;
      }
    }
  }
}

TEST_F(IsamPowerCut, EveryCutLeavesTheSetWholeWithEveryChangeWhoseUnlockReturned) {
  RunAndReplayEveryCut(false);
}

// The journal made by the open whose changes the cut interrupts: its name
// is on the disk before the set's first overwrite.
TEST_F(IsamPowerCut, ACutThatLosesUnsyncedNamesLeavesTheSetWholeWhenTheOpenMadeTheJournal) {
  RunAndReplayEveryCut(true);
}

// Changes only kill-safe: a power cut may keep part of a change, which no
// journal undoes. The next start after such an unclean end checks each set
// it opens: every cut either opens whole (a change may be lost) or is
// refused with the damage, which offers the repair; none opens damaged.
TEST_F(IsamPowerCut, AfterACutOfKillSafeChangesTheNextStartFindsTheDamage) {
  isamDurable() = false;
  IsamFileBlock* fb = CreateOpen(Set());
  isam::WriteLock(fb);
  for (int id = 1; id <= kRecords; ++id) AddWithKeysLocked(fb, MakeRecord(id));
  isam::Unlock(fb);
  isam::CloseSet(fb);
  ASSERT_TRUE(IsamOK()) << IsamError();

  const Files before = Snapshot();
  std::vector<Event> events;
  plat::SetFileTap(Record, &events);
  fb = isam::OpenSet(Set());
  ASSERT_TRUE(fb != nullptr) << IsamError();
  for (int change = 0; change < kChanges; ++change) {
    isam::WriteLock(fb);
    AddWithKeysLocked(fb, MakeRecord(1000 + change));
    const TestRecord gone = MakeRecord(30 + change);
    isam::DeleteKey(fb, 1, 30 + change, KeyOf(gone, 1));
    isam::DeleteKey(fb, 2, 30 + change, KeyOf(gone, 2));
    isam::DeleteRecord(fb, 30 + change);
    isam::Unlock(fb);
    ASSERT_TRUE(IsamOK()) << IsamError();
  }
  isam::CloseSet(fb);
  plat::SetFileTap(nullptr, nullptr);
  isamDurable() = true;

  std::mt19937 random(41);
  const fs::path cutDir = fs::path(dir_.path()) / "cut";
  fs::create_directory(cutDir);
  int refused = 0;
  for (std::size_t cut = 0; cut <= events.size(); ++cut) {
    for (const auto& entry : fs::directory_iterator(cutDir)) fs::remove(entry.path());
    for (const auto& [name, bytes] : AfterCut(before, events, cut, random))
      WriteFileBytes((cutDir / name).string(), bytes);
    Restart(isam::kRegionLocks);
    isamDurable() = false;
    isamSettings().checkAfterUncleanEnd = true;
    IsamFileBlock* opened = isam::OpenSet((cutDir / "art").string());
    if (opened == nullptr) {
      ASSERT_EQ(IsamError(), kIsamDamaged) << "cut " << cut;
      ++refused;
    } else {
      isamtest::VerifySet(opened);
      isam::CloseSet(opened);
    }
    isamDurable() = true;
    ASSERT_FALSE(HasFailure()) << "cut " << cut << " of " << events.size() << " opened damaged";
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace foundation
