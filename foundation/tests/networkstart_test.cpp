// The network start and end of the program, station numbers in the engine
// status, and the master-data globals that start the engine.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/network.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "foundation/stationslots.h"
#include "foundation/tests/lockfiles.h"
#include "foundation/tests/networkfixture.h"
#include "platform/io/filetap.h"
#include "platform/io/testsupport/boxscript.h"
#include "platform/io/testsupport/hooks.h"
#include "platform/io/testsupport/tempdir.h"

namespace foundation {
namespace {

using plat::testkit::ReadFileBytes;
using plat::testkit::TempDir;
using plat::testkit::Terminated;
using plat::testkit::WriteFileBytes;
using testing::Lock;
using testing::ReadLockFile;
using testing::WriteLockFile;

// A program start without network: the configuration read, the engine as
// the master-data globals leave it.
class NetworkStartTest : public ::testing::Test {
 protected:
  // The path is set after the reset, because the reset also puts the configuration back to its
  // defaults and would wipe it.
  void SetUp() override {
    Reset();
    config().pathTable[foundation::kSystemDirectory] = dir_.path();
  }
  void TearDown() override { Reset(); }
  static void Reset() { testing::ResetNetworkStart(); }
  // Starts the network and expects the program to end after one box.
  void ExpectEnd(const std::string& caption, const std::string& text) {
    // The trap turns the end of the program into a Terminated exception, so StartNetwork stops at
    // the point of the error and the test process lives on. Any other exception passes through and
    // fails the test.
    try {
      StartNetwork();
      ADD_FAILURE() << "the program did not end";
    } catch (const Terminated&) {
    }
    // Checked before lastMessage is used, which needs a box to exist. The count covers all boxes
    // since the last clearMessages, so a test that calls this helper repeatedly has to clear them
    // in between.
    ASSERT_EQ(boxes_.messages().size(), 1u);
    EXPECT_EQ(boxes_.lastMessage().caption, caption);
    EXPECT_EQ(boxes_.lastMessage().text, text);
  }

  TempDir dir_;
  // Both act for as long as the fixture lives: the trap replaces the end of the program, and the
  // script answers message boxes that would otherwise wait for a user.
  plat::testkit::TerminateTrap trap_;
  plat::testkit::BoxScript boxes_{plat::testkit::BoxScript::OtherMessages::Answer};
};

TEST_F(NetworkStartTest, StartTakesAStationAndSwitchesTheEngineToRegionLocks) {
  // Starts the engine without a lock method, so the network start below has to switch an engine
  // that is already running.
  InitMasterDataGlobals();
  ASSERT_EQ(isam::LockMethodType(), isam::kNoLockMethod);
  WriteFileBytes(dir_ / "Tambik", "3\r\n\r\n");
  StartNetwork();
  EXPECT_EQ(boxes_.messages().size(), 0u);
  EXPECT_TRUE(networkState().networkMode);
  EXPECT_EQ(networkState().networkType, 3);
  EXPECT_EQ(stationState().ownStation, 1);
  EXPECT_EQ(isamSettings().stationNumber, 1);
  EXPECT_EQ(isamSettings().stationCount, 250);
  EXPECT_EQ(isam::LockMethodType(), isam::kRegionLocks);
  // The station log has one byte per possible station: the first of 250 is set for station 1, the
  // others are zero.
  EXPECT_EQ(ReadFileBytes(dir_ / "usernr.log"), "\1" + std::string(249, '\0'));
  EXPECT_EQ(ReadLockFile(dir_ / "semaphor.log").size(), 1u);

  // The key is left locked, so the check after StopNetwork shows that the stop itself frees the
  // station's records along with its slot.
  LockRecordByKey("rabuch");
  EXPECT_EQ(ReadLockFile(dir_ / "semaphor.log").size(), 2u);
  StopNetwork();
  EXPECT_FALSE(networkState().networkMode);
  EXPECT_FALSE(stationState().taken);
  EXPECT_EQ(ReadFileBytes(dir_ / "usernr.log"), std::string(250, '\0'));
  for (const auto& record : ReadLockFile(dir_ / "semaphor.log"))
    EXPECT_EQ(static_cast<long long>(record.station), 0);
}

TEST_F(NetworkStartTest, SlotSwitchLowersTheStationsTo150) {
  // The 1 in the third line is the slot switch. It limits the stations to 150, and the station log
  // is created with that many bytes instead of 250.
  WriteFileBytes(dir_ / "Tambik", "3\r\nMS-Net\r\n1\r\n");
  StartNetwork();
  EXPECT_EQ(isamSettings().stationCount, 150);
  EXPECT_EQ(ReadFileBytes(dir_ / "usernr.log").size(), 150u);
  EXPECT_EQ(networkState().slotSwitch, 1);
}

TEST_F(NetworkStartTest, LocksLeftUnderTheNewNumberAreCleared) {
  WriteFileBytes(dir_ / "Tambik", "3\r\n");
  // There is no station log yet, so the start gets number 1 and the two records under 1 must stem
  // from an ended station. Left in place, they would count as this station's own locks: it would
  // obtain those keys without having locked them and keep others out while it runs. The lock of
  // station 5 is not touched, although that station is not running either.
  WriteLockFile(dir_ / "semaphor.log", {Lock("", 0), Lock("rabuch", 1), Lock("nummer", 5), Lock("QOVx", 1)});
  StartNetwork();
  ASSERT_EQ(stationState().ownStation, 1);
  const auto records = ReadLockFile(dir_ / "semaphor.log");
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(static_cast<long long>(records[1].station), 0);
  EXPECT_EQ(static_cast<long long>(records[2].station), 5);
  EXPECT_EQ(static_cast<long long>(records[3].station), 0);
}

// The lock file is synced when a start clears locks in it, not when it
// finds none of its number: a sync of nothing still waits for the disk.
TEST_F(NetworkStartTest, OnlyAStartThatClearsLocksSyncsTheLockFile) {
  // The tap takes a plain function and a context pointer, so the counter is handed over through
  // the context instead of a capture.
  struct Syncs {
    static int Count(const plat::FileEvent& event, void* context) {
      if (event.kind == plat::FileEvent::Kind::Sync && event.path.ends_with("semaphor.log"))
        ++*static_cast<int*>(context);
      return 0;
    }
  };
  for (const bool ownLockLeft : {false, true}) {
    // Each round begins like a fresh program start. The station log is removed as well, so that
    // the number taken is 1 again and the record under 1 is the station's own.
    Reset();
    config().pathTable[foundation::kSystemDirectory] = dir_.path();
    WriteFileBytes(dir_ / "Tambik", "3\r\n");
    std::filesystem::remove(dir_ / "usernr.log");
    WriteLockFile(dir_ / "semaphor.log", {Lock("", 0), Lock("nummer", 5), Lock("QOVx", ownLockLeft ? 1 : 6)});
    int syncs = 0;
    // The tap covers StartNetwork alone, so syncs made while preparing the files or by StopNetwork
    // are not counted. It is taken off before the next ASSERT, which could leave the test while
    // the tap still pointed to the local counter.
    plat::SetFileTap(Syncs::Count, &syncs);
    StartNetwork();
    plat::SetFileTap(nullptr, nullptr);
    ASSERT_EQ(stationState().ownStation, 1);
    EXPECT_EQ(syncs, ownLockLeft ? 1 : 0) << ownLockLeft;
    EXPECT_EQ(static_cast<long long>(ReadLockFile(dir_ / "semaphor.log")[2].station), ownLockLeft ? 0 : 6);
    StopNetwork();
  }
}

TEST_F(NetworkStartTest, MissingOrWrongTambikEndsTheProgram) {
  ExpectEnd("", "Datei TAMBIK fehlt!");
  EXPECT_FALSE(networkState().networkMode);
  // A number other than 3, an empty first line and a word all get the same message; the last two
  // are read as type 0. Only the missing file has a message of its own.
  for (const char* text : {"2\r\n", "\r\n", "drei\r\n"}) {
    boxes_.clearMessages();
    WriteFileBytes(dir_ / "Tambik", text);
    ExpectEnd("", "Falscher Eintrag in Datei TAMBIK!");
  }
  // The network type is checked before a station number is taken, so a refused start leaves no
  // station log behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "usernr.log"));
}

TEST_F(NetworkStartTest, EveryStationSlotTakenEndsTheProgram) {
  // With the slot switch on there are 150 slots, so the 150 bytes locked below are all of them;
  // without it, stations 151 to 250 would still be free.
  WriteFileBytes(dir_ / "Tambik", "3\r\n\r\n1\r\n");
  WriteFileBytes(dir_ / "usernr.log", std::string(150, '\1'));
  plat::File running;  // 150 running stations
  ASSERT_TRUE(running.open(dir_ / "usernr.log", plat::OpenMode::ReadWrite));
  // The lock makes these stations running ones. The bytes set to 1 would not be enough, since a
  // killed station leaves its byte set too and its number can be taken again.
  ASSERT_TRUE(plat::TryLockRegion(running, 0, 150, plat::LockKind::Exclusive));
  ExpectEnd("Hinweis", "Zu viele Tasks!");
}

TEST_F(NetworkStartTest, UnusableLockFileEndsTheProgram) {
  WriteFileBytes(dir_ / "Tambik", "3\r\n");
  // A directory of that name cannot be opened as a file, whatever rights the user running the test
  // has.
  std::filesystem::create_directory(dir_ / "semaphor.log");
  ExpectEnd("", "Fehler öffnen semaphor.log!");
}

TEST_F(NetworkStartTest, UnusableStationLogRaisesTheDatabaseError) {
  WriteFileBytes(dir_ / "Tambik", "3\r\n");
  std::filesystem::create_directory(dir_ / "usernr.log");
  // Unlike the other failed starts, this one is reported by an exception, not by a box and the end
  // of the program. The comparison with rfind at position 0 is a test of the prefix: only the
  // number is fixed, the wording after it is left open.
  try {
    StartNetwork();
    ADD_FAILURE() << "no database error";
  } catch (const EIsam& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Datenbankfehler: 10305 ", 0), 0u) << e.what();
  }
}

TEST_F(NetworkStartTest, StationNumberIsTakenOnceAndFreedInTheEngineStatus) {
  const std::string log = dir_ / "usernr.log";
  // Freeing without a number taken is no error and leaves the status good.
  FreeStationNumber();
  EXPECT_TRUE(IsamOK());
  TakeStationNumber(log);
  ASSERT_TRUE(IsamOK()) << IsamError();
  EXPECT_EQ(stationState().ownStation, 1);
  EXPECT_EQ(stationState().slotFileName, log);
  TakeStationNumber(log);  // already taken: nothing happens
  // The second byte is still zero, so the repeated call took no second slot. The length is given
  // because a C string would end at the zero byte.
  EXPECT_EQ(ReadFileBytes(log).substr(0, 2), std::string("\1\0", 2));
  FreeStationNumber();
  EXPECT_TRUE(IsamOK());
  EXPECT_FALSE(stationState().taken);
  EXPECT_EQ(ReadFileBytes(log), std::string(250, '\0'));

  // The directory does not exist, so the log cannot be created. The failure is left in the engine
  // status, and no number counts as taken.
  TakeStationNumber(dir_ / "fehlt/usernr.log");
  EXPECT_EQ(IsamError(), kStationLogNotOpened);
  EXPECT_FALSE(stationState().taken);
}

TEST_F(NetworkStartTest, MasterDataGlobalsFillTheKeyTablesAndStartTheEngineOnce) {
  InitMasterDataGlobals();
  const auto& globals = masterDataGlobals();
  ASSERT_TRUE(isam::EngineStarted());
  EXPECT_EQ(isam::LockMethodType(), isam::kNoLockMethod);
  EXPECT_TRUE(isamRetryState().networkRequest);
  // Each key is given as its length and whether duplicates are allowed. The tables list all
  // possible keys: Articles has six here, although a file in the ordinary format is created with
  // two.
  const struct {
    MasterFile file;
    std::size_t recordLength;
    std::vector<std::pair<int, int>> keys;
  } cases[] = {
      {MasterFile::Articles, 172, {{18, 0}, {15, 1}, {18, 1}, {18, 1}, {8, 1}, {18, 1}}},
      {MasterFile::Services, 505, {{18, 0}, {15, 1}}},
      {MasterFile::BillsOfMaterials, 82, {{18, 0}, {15, 1}}},
      {MasterFile::LongTexts, 115, {{18, 0}, {15, 1}}},
      {MasterFile::Contents, 98, {{18, 0}}},
      {MasterFile::Addresses, 316, {{18, 0}, {10, 0}, {18, 1}}},
  };
  for (const auto& c : cases) {
    const auto& file = masterDataGlobals()[c.file];
    EXPECT_EQ(file.record.size(), c.recordLength);
    EXPECT_EQ(file.fileBlock, nullptr);
    // Runs over the whole table and not just the listed keys, so entries past the last key must be
    // zero in both fields.
    for (std::size_t k = 0; k < kIsamMaxKeys; ++k) {
      const auto expected = k < c.keys.size() ? c.keys[k] : std::pair<int, int>{0, 0};
      EXPECT_EQ(file.keyTable[k].length, expected.first) << static_cast<int>(c.file) << " key " << k + 1;
      EXPECT_EQ(file.keyTable[k].duplicates, expected.second) << static_cast<int>(c.file) << " key " << k + 1;
    }
  }
  EXPECT_FALSE(globals.masterFilesOff);
  // A second start of the running engine would show up as an error in the status, which is checked
  // next.
  InitMasterDataGlobals();  // only the first initialisation does anything
  EXPECT_TRUE(IsamOK()) << IsamError();
}

TEST_F(NetworkStartTest, MasterFilesAreNamedByPathSlotAndDatabaseFormat) {
  config().pathTable[foundation::kMasterDataDirectory] = "/k/stamm/";
  config().pathTable[foundation::kAddressDirectory] = "/k/adressen/";
  EXPECT_EQ(MasterFileSetName(MasterFile::Articles), "/k/stamm/material");
  EXPECT_EQ(MasterFileSetName(MasterFile::Addresses), "/k/adressen/adress1");
  // Contents belongs to neither directory, so its name stays relative.
  EXPECT_EQ(MasterFileSetName(MasterFile::Contents), "inhalt");
  EXPECT_EQ(MasterCreateKeyCount(MasterFile::Articles), 2);
  EXPECT_EQ(MasterCreateKeyCount(MasterFile::Addresses), 3);
  // The extended format changes both results below: the name comes from the configured base name,
  // still in the master data directory, and Articles is created with all six keys instead of two.
  config().options.extendedDatabase = true;
  config().articleBaseName = "MATERNEU";
  config().serviceBaseName = "LEISTNEU";
  EXPECT_EQ(MasterFileSetName(MasterFile::Services), "/k/stamm/LEISTNEU");
  EXPECT_EQ(MasterCreateKeyCount(MasterFile::Articles), 6);
}

TEST_F(NetworkStartTest, ExtendHandlesReportsTooFewHandles) {
  // The handle limit belongs to the whole process, so it is put back at the end for the tests that
  // follow.
  rlimit saved{};
  ::getrlimit(RLIMIT_NOFILE, &saved);
  ExtendHandles(30);
  EXPECT_TRUE(IsamOK());
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  // At least 30 and not exactly 30, since the process may have had a higher limit already.
  EXPECT_GE(limit.rlim_cur, 30u);
  // More handles than the system grants. The refusal is reported in the engine status and not by
  // an exception.
  ExtendHandles(1 << 30);
  EXPECT_EQ(IsamError(), kIsamTooFewHandles);
  ::setrlimit(RLIMIT_NOFILE, &saved);
}

}  // namespace
}  // namespace foundation
