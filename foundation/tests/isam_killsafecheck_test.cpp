// A station changing only kill-safe dies in a power cut: its changes may be
// on the disk in part, which no journal undoes. Every station that opens a
// set the dead one had open checks it first, whatever its own durability,
// and even when another station started in between and took the dead one's
// number: each damaged state is refused (10010, which offers the repair) at
// its first open, each whole one opens. The check compares every key with
// the bytes of the record it names (the test layout is known to the
// stations) and the live word of every slot counted live.

#include <gtest/gtest-spi.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/isamdurable.h"
#include "foundation/stationsets.h"
#include "foundation/stationslots.h"
#include "foundation/tests/isamtesting.h"
#include "foundation/tests/powercut.h"
#include "platform/io/testsupport/childprocess.h"

namespace foundation {
namespace {

namespace fs = std::filesystem;
using isamtest::IsamTest;
using isamtest::KeyOf;
using isamtest::MakeRecord;
using isamtest::TestRecord;
using plat::testkit::ReadFileBytes;
using plat::testkit::WriteFileBytes;
using powercut::Files;

constexpr int kRecords = 60;
constexpr int kChanges = 6;

// What a station found at its open of the set.
enum Found : int { kOpenedWhole = 0, kRefused = 1, kOpenedDamaged = 2, kOtherFailure = 3 };

// Whether the consistency check of the test sets finds nothing wrong.
bool Verified(IsamFileBlock* fb) {
  testing::TestPartResultArray failures;
  {
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    isamtest::VerifySet(fb);
  }
  return failures.size() == 0;
}

// The chain of deleted slots of a data file's bytes holds exactly the slots
// that hold no record, as many as its header counts.
bool FreeChainWhole(const std::string& data) {
  using isamtest::At;
  if (data.size() < sizeof(IsamDataHeader)) return false;
  const int32_t length = At<int32_t>(data, offsetof(IsamDataHeader, recordLength));
  const int32_t used = At<int32_t>(data, offsetof(IsamDataHeader, slotsUsed));
  const int32_t count = At<int32_t>(data, offsetof(IsamDataHeader, freeCount));
  if (length != sizeof(TestRecord) || int64_t{used + 1} * length > static_cast<int64_t>(data.size()))
    return false;
  std::set<int32_t> chain;
  int32_t slot = At<int32_t>(data, offsetof(IsamDataHeader, firstFree));
  for (int32_t n = 0; n < count; ++n) {
    if (slot < 1 || slot > used || !chain.insert(slot).second) return false;
    slot = At<int32_t>(data, static_cast<std::size_t>(slot) * length);
  }
  if (slot != -1) return false;
  for (int32_t ref = 1; ref <= used; ++ref) {
    if ((At<int32_t>(data, static_cast<std::size_t>(ref) * length) == 0) == chain.contains(ref)) return false;
  }
  return true;
}

// A station of its own: it takes a number from the station log, changes
// kill-safe or durably, opens the other set first when asked to and then
// the set, and ends cleanly.
struct Station {
  bool durable;
  bool opensTheSet;  // else only the other set
};

int RunStation(const std::string& dir, const Station& station) {
  if (isam::EngineStarted()) isam::StopEngine();
  isamSettings() = IsamEngineSettings{};
  isamSettings().timing = {1, 12, 48};
  ResetStationState();
  isamDurable() = station.durable;
  const auto keyOf = [](const uint8_t* record, int keyNr) {
    return ShortStr(isamtest::RecordKey(record, keyNr));
  };
  RegisterKnownLayout("art", {sizeof(TestRecord), 2, keyOf});
  RegisterKnownLayout("adr", {sizeof(TestRecord), 2, keyOf});
  TakeStationNumber(dir + "/" + kStationLogName);
  if (!IsamOK() || isam::StartEngine(isam::kRegionLocks, kIsamDefaultPageBuffers) != kIsamDefaultPageBuffers)
    return kOtherFailure;
  int found = kOpenedWhole;
  IsamFileBlock* other = isam::OpenSet(dir + "/adr");
  if (!other || !Verified(other)) found = kOtherFailure;
  if (other) isam::CloseSet(other);
  if (found == kOpenedWhole && station.opensTheSet) {
    IsamFileBlock* fb = isam::OpenSet(dir + "/art");
    if (!fb) {
      found = IsamError() == kIsamDamaged ? kRefused : kOtherFailure;
    } else {
      found = Verified(fb) ? kOpenedWhole : kOpenedDamaged;
      isam::CloseSet(fb);
    }
  }
  isam::StopEngine();
  FreeStationNumber();
  return found;
}

class IsamKillSafeCheck : public IsamTest {
 protected:
  void TearDown() override {
    plat::SetFileTap(nullptr, nullptr);
    isamDurable() = true;
    ResetStationState();
    IsamTest::TearDown();
  }
  std::string Live() const { return dir_ / "live"; }
  Files Snapshot() const {
    Files files;
    for (const auto& entry : fs::directory_iterator(Live()))
      files[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
    return files;
  }
  void Put(const Files& files) const {
    for (const auto& entry : fs::directory_iterator(Live())) fs::remove(entry.path());
    for (const auto& [name, bytes] : files) WriteFileBytes(Live() + "/" + name, bytes);
  }
  void MakeSet(const std::string& name) {
    IsamFileBlock* fb = CreateOpen(Live() + "/" + name);
    isam::WriteLock(fb);
    for (int id = 1; id <= kRecords; ++id) AddWithKeysLocked(fb, MakeRecord(id));
    isam::Unlock(fb);
    isam::CloseSet(fb);
    ASSERT_TRUE(IsamOK()) << IsamError();
  }
  static void AddWithKeysLocked(IsamFileBlock* fb, const TestRecord& r) {
    const IsamRef ref = isam::AddRecord(fb, r);
    isam::AddKey(fb, 1, ref, KeyOf(r, 1));
    isam::AddKey(fb, 2, ref, KeyOf(r, 2));
  }
  // Whether the set of the files put in place is whole, by the test's own
  // reading: every key against the records, the chain of deleted slots.
  void ReplayPowerCuts(bool cleanEnd);
  bool Whole(const Files& files) {
    Put(files);
    IsamFileBlock* fb = isam::OpenSet(Live() + "/art");
    if (!fb) return false;
    const bool verified = Verified(fb);
    isam::CloseSet(fb);
    return verified && FreeChainWhole(ReadFileBytes(Live() + "/art.DAT"));
  }
};

// The kill-safe station's changes, recorded with the station's end
// (killed, or a clean end) and replayed as power cuts at every moment of
// them: every station opening the set next refuses each damaged state and
// opens each whole one.
void IsamKillSafeCheck::ReplayPowerCuts(bool cleanEnd) {
  fs::create_directory(Live());
  MakeSet("art");
  MakeSet("adr");
  // The station that dies: kill-safe, its number from the station log.
  TakeStationNumber(Live() + "/" + kStationLogName);
  ASSERT_TRUE(IsamOK()) << IsamError();
  isamDurable() = false;
  const Files before = Snapshot();
  std::vector<powercut::Event> events;
  plat::SetFileTap(powercut::Record, &events);
  IsamFileBlock* fb = isam::OpenSet(Live() + "/art");
  ASSERT_TRUE(fb != nullptr) << IsamError();
  for (int change = 0; change < kChanges; ++change) {
    isam::WriteLock(fb);
    AddWithKeysLocked(fb, MakeRecord(1000 + change));
    isam::PutRecord(fb, 1 + change, MakeRecord(1 + change, 1));
    const TestRecord gone = MakeRecord(30 + change);
    isam::DeleteKey(fb, 1, 30 + change, KeyOf(gone, 1));
    isam::DeleteKey(fb, 2, 30 + change, KeyOf(gone, 2));
    isam::DeleteRecord(fb, 30 + change);
    isam::Unlock(fb);
    ASSERT_TRUE(IsamOK()) << IsamError();
  }
  isam::CloseSet(fb);
  const std::size_t ended = events.size();  // the clean end's events follow
  if (cleanEnd) FreeStationNumber();
  plat::SetFileTap(nullptr, nullptr);
  isamDurable() = true;
  ResetStationState();  // else it dies: its number stays taken in the log
  Restart(isam::kRegionLocks);

  // Every state a cut of each model leaves, once, with the test's verdict.
  struct State {
    Files files;
    bool whole;
    std::string what;
  };
  std::vector<State> states;
  std::set<Files> met;
  int damaged = 0;
  for (const powercut::Model model : {powercut::Model::Pages, powercut::Model::Writes}) {
    std::mt19937 random(43);
    for (std::size_t cut = 0; cut <= events.size(); ++cut) {
      // A cut during or after the clean end keeps many mixes of the
      // change's writes and the freeing: each is drawn several times.
      for (int draw = 0; draw < (cleanEnd && cut > ended ? 24 : 1); ++draw) {
        Files files = powercut::AfterCut(before, events, cut, random, model);
        if (!met.insert(files).second) continue;
        const bool whole = Whole(files);
        damaged += whole ? 0 : 1;
        states.push_back({std::move(files), whole,
                          std::string(model == powercut::Model::Pages ? "pages" : "writes") + " cut " +
                              std::to_string(cut) + " of " + std::to_string(events.size())});
      }
    }
  }
  ASSERT_GT(damaged, 0);
  ASSERT_LT(damaged, static_cast<int>(states.size()));

  // The starts after the cut, one after the other in a process of their
  // own; the last opens the set.
  struct Case {
    const char* what;
    std::vector<Station> starts;
  };
  const Case cases[] = {
      {"a kill-safe station opens only the other set and ends, then another kill-safe station opens the set",
       {{false, false}, {false, true}}},
      {"a durable station opens the other set first, then the set", {{true, true}}},
      {"a kill-safe station opens the other set first, then the set", {{false, true}}},
  };
  for (const Case& c : cases) {
    const pid_t child = plat::testkit::ForkChild([&] {
      int wrong = 0;
      for (const State& state : states) {
        Put(state.files);
        int found = kOpenedWhole;
        for (std::size_t i = 0; i < c.starts.size() && found == kOpenedWhole; ++i)
          found = RunStation(Live(), c.starts[i]);
        if (found != (state.whole ? kOpenedWhole : kRefused)) {
          std::fprintf(stderr, "%s: found %d, the state is %s\n", state.what.c_str(), found,
                       state.whole ? "whole" : "damaged");
          ++wrong;
        }
      }
      return std::min(wrong, 100);
    });
    EXPECT_EQ(plat::testkit::WaitChild(child), 0) << c.what << ": states refused or opened wrongly";
  }
}

TEST_F(IsamKillSafeCheck, EveryStationRefusesADamagedSetAtItsFirstOpenAndOpensAWholeOne) {
  ReplayPowerCuts(false);
}

// A clean end frees the station's entries only once the sets it changed are
// on the disk: a cut after the freeing finds them whole.
TEST_F(IsamKillSafeCheck, APowerCutAfterACleanEndLeavesNoDamagedSetUnchecked) {
  ReplayPowerCuts(true);
}

// The entries of the sets file as its bytes hold them: the state of each
// (0 free, 1 open, 2 unchecked).
std::string EntryStates(const std::string& setsFile) {
  const std::string bytes = ReadFileBytes(setsFile);
  std::string states;
  for (std::size_t at = kStationSetsHeaderBytes; at + kStationSetEntryBytes <= bytes.size();
       at += kStationSetEntryBytes)
    states += static_cast<char>('0' + bytes[at + 2]);
  return states;
}

// A set stays named from a kill-safe station's first open of it until that
// station ends cleanly or, after its unclean end, until a check found the
// set whole or marked it damaged on disk.
TEST_F(IsamKillSafeCheck, ASetIsNamedUntilItsStationEndsCleanlyOrACheckSettledIt) {
  fs::create_directory(Live());
  MakeSet("art");
  const std::string log = Live() + "/" + kStationLogName, sets = Live() + "/" + kStationSetsName;
  const auto start = [&](bool durable) {
    Restart(isam::kRegionLocks);
    ResetStationState();
    isamDurable() = durable;
    TakeStationNumber(log);
    ASSERT_TRUE(IsamOK()) << IsamError();
  };
  const auto open = [&] {
    IsamFileBlock* fb = isam::OpenSet(Live() + "/art");
    const IsamErrorCode code = IsamError();
    if (fb) isam::CloseSet(fb);
    return code;
  };

  start(false);
  EXPECT_EQ(open(), kIsamOk);
  EXPECT_EQ(EntryStates(sets), "1");
  FreeStationNumber();
  EXPECT_EQ(EntryStates(sets), "0") << "a clean end";

  start(false);
  EXPECT_EQ(open(), kIsamOk);
  start(true);  // the kill-safe station died; a durable one takes its number
  EXPECT_EQ(EntryStates(sets), "2");
  EXPECT_EQ(open(), kIsamOk);
  EXPECT_EQ(EntryStates(sets), "0") << "checked whole";

  start(false);
  EXPECT_EQ(open(), kIsamOk);
  // Slot 5 keeps a deleted slot's link in its live word, all else as it was.
  std::string data = ReadFileBytes(Live() + "/art.DAT");
  data[5 * sizeof(TestRecord)] = 7;
  WriteFileBytes(Live() + "/art.DAT", data);
  start(true);
  EXPECT_EQ(open(), kIsamDamaged);
  EXPECT_EQ(EntryStates(sets), "0") << "marked damaged on disk";
  EXPECT_EQ(open(), kIsamDamaged);
  FreeStationNumber();
}

}  // namespace
}  // namespace foundation
