/*
 * Exercises the calls that wrap the isam:: engine: they cut keys to the index length, repeat an
 * attempt that met another station's lock and show a message box while they wait. A station is
 * played by a block opened under its own station number, or by a child process that reports
 * through files, gates and its exit code. Where one thread plays both sides, the lock is released
 * from inside the message box callback, the one point at which the test regains control while a
 * call is waiting. Settings, retry state and error status are shared by the whole process, so the
 * order in which a test sets them matters.
 */
#include "foundation/isamretry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "foundation/helpers.h"
#include "foundation/tests/isamtesting.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/io/testsupport/boxscript.h"

namespace foundation {
namespace {

using isamtest::IsamTest;
using isamtest::MakeRecord;
using isamtest::TestRecord;
using isamtest::TwoKeys;
using plat::testkit::ChildRoleRegistration;
using plat::testkit::Gate;
using plat::testkit::SpawnChild;
using plat::testkit::WaitAtGate;
using plat::testkit::WaitChild;

constexpr char kConflictText[] = "Datei durch andere Station gelockt. Neu versuchen!";

// The conflict boxes have only OK, which answers them.
constexpr auto kAnswerEveryBox = plat::testkit::BoxScript::OtherMessages::Answer;

class IsamRetryTest : public IsamTest {
 protected:
  void SetUp() override {
    IsamTest::SetUp();
    // The retry state outlives a single test. Without the reset, a network request or lock method
    // set by one test would carry over into the next.
    isamRetryState() = IsamRetryState{};
  }
  void TearDown() override {
    isamRetryState() = IsamRetryState{};
    IsamTest::TearDown();
  }
  IsamFileBlock* OpenAs(uint16_t station) {
    // The station is a setting and not an argument of the open, so it has to be set just before.
    // It keeps the last number given.
    isamSettings().stationNumber = station;
    IsamFileBlock* fb = nullptr;
    IsamOpenFile(fb, Set());
    EXPECT_TRUE(IsamOK()) << IsamError();
    return fb;
  }
  void CreateSet(int keyLength = 18) {
    IsamKeyTable keys = TwoKeys();
    // Only index 1 gets the length asked for; index 2 keeps the one from TwoKeys.
    keys[0].length = static_cast<uint8_t>(keyLength);
    isam::CreateSet(Set(), sizeof(TestRecord), 2, keys);
    ASSERT_TRUE(IsamOK()) << IsamError();
  }
};

TEST_F(IsamRetryTest, KeysAreCutTo30Characters) {
  CreateSet(30);
  IsamFileBlock* fb = OpenAs(1);
  const std::string longKey(35, 'K');
  IsamLockFile(fb);
  IsamRef ref = 0;
  IsamAddRecord(fb, ref, MakeRecord(1));
  // 35 characters for an index of 30. The call cuts the key first; the engine would refuse it as
  // kIsamKeyTooLong.
  IsamAddKey(fb, 1, ref, longKey);
  EXPECT_TRUE(IsamOK()) << IsamError();
  IsamUnlockFile(fb);

  IsamRef found = 0;
  // 38 characters, which differ from the stored key only after the 30th, so both are cut to the
  // same text.
  IsamFindKey(fb, 1, found, longKey + "xyz");
  EXPECT_TRUE(IsamOK()) << IsamError();
  EXPECT_EQ(found, ref);
  EXPECT_TRUE(IsamHasKey(fb, 1, ref, longKey));
  EXPECT_TRUE(IsamHasKeyLocked(fb, longKey));
  ShortStr key;
  IsamRewindKey(fb, 1);
  IsamNextKey(fb, 1, found, key);
  // The walk returns what is really stored: 30 characters, not 35.
  EXPECT_EQ(key, std::string(30, 'K'));
  IsamLockFile(fb);
  IsamDeleteKey(fb, 1, ref, longKey);
  EXPECT_TRUE(IsamOK()) << IsamError();
  IsamUnlockFile(fb);
  EXPECT_FALSE(IsamHasKeyLocked(fb, longKey));
  IsamCloseFile(fb);
}

TEST_F(IsamRetryTest, LongNamesAreOpenedAsGivenNeverCut) {
  const std::string dir = dir_ / std::string(120, 'd') + "/" + std::string(60, 'e') + "/";
  ASSERT_TRUE(std::filesystem::create_directories(dir));
  const std::string name = dir + "artikelstamm";
  // A name of 192 characters or fewer would not show whether long names are cut, so the test
  // insists on the length.
  ASSERT_GT(name.size(), 192u);
  IsamFileBlock* fb = nullptr;
  IsamCreateAndOpen(fb, name, sizeof(TestRecord), 2, TwoKeys());
  ASSERT_TRUE(IsamOK()) << IsamError();
  IsamCloseFile(fb);
  // Looked up under the full name, because a cut name would have put the file somewhere else.
  EXPECT_TRUE(std::filesystem::exists(name + ".DAT"));
  IsamOpenFile(fb, name);
  EXPECT_TRUE(IsamOK()) << IsamError();
  IsamCloseFile(fb);
}

TEST_F(IsamRetryTest, CreateAndOpenOpensOnlyWhatWasCreated) {
  IsamFileBlock* fb = nullptr;
  // A record length of 10 is refused before anything is created, so there is no block and no file,
  // and the open is not attempted.
  IsamCreateAndOpen(fb, Set(), 10, 2, TwoKeys());
  EXPECT_EQ(IsamError(), kIsamRecordTooShort);
  EXPECT_EQ(fb, nullptr);
  EXPECT_FALSE(std::filesystem::exists(Set() + ".DAT"));
  IsCreateAndOpen(fb, Set(), sizeof(TestRecord), 2, TwoKeys());
  ASSERT_TRUE(IsamOK()) << IsamError();
  ASSERT_NE(fb, nullptr);
  IsCloseFile(fb);
  EXPECT_EQ(fb, nullptr);
}

TEST_F(IsamRetryTest, PermanentOpenFailureIsNotRetried) {
  plat::testkit::BoxScript boxes{kAnswerEveryBox};
  IsamFileBlock* fb = nullptr;
  IsamOpenFile(fb, Set("fehlt"));
  EXPECT_EQ(IsamError(), kIsamFileNotFound);
  EXPECT_EQ(ClassifyIsamError(), 1);
  // Waiting cannot bring a missing file back, so the call returns at once with class 1 and shows
  // no box.
  EXPECT_TRUE(boxes.messages().empty());
}

// A lock held by another station makes the retry loop show the box after
// every 1024 failed attempts, and return normally once the lock is free.
TEST_F(IsamRetryTest, LockHeldElsewhereShowsTheBoxEvery1024AttemptsUntilFree) {
  // The count says at which box the holder lets go: 3 boxes stand for 3072 failed attempts, 1 box
  // for 1024. Any number above 1 also shows that the loop goes on after a box.
  const struct {
    const char* name;
    void (*holderLock)(IsamFileBlock*);
    void (*waiterLock)(IsamFileBlock*);
    int boxesUntilFree;
  } cases[] = {
      {"write lock against a reader", IsamReadLockFile, IsamLockFile, 3},
      {"read lock against a writer", IsamLockFile, IsamReadLockFile, 1},
  };
  CreateSet();
  for (const auto& c : cases) {
    IsamFileBlock* holder = OpenAs(1);
    IsamFileBlock* waiter = OpenAs(2);
    isamSettings().timing = {0, 0, 0};  // one attempt per engine call
    c.holderLock(holder);
    ASSERT_TRUE(IsamOK()) << c.name;
    plat::testkit::BoxScript boxes{kAnswerEveryBox};
    boxes.whileMessageShown([&](const plat::MessageBoxRequest&) {
      // The waiter is blocked inside its lock call, so without this release the loop would not
      // end.
      if (boxes.messages().size() == static_cast<std::size_t>(c.boxesUntilFree)) isam::Unlock(holder);
    });
    c.waiterLock(waiter);
    EXPECT_TRUE(IsamOK()) << c.name << ": " << IsamError();
    // Fatal because the first message is read next.
    ASSERT_EQ(boxes.messages().size(), static_cast<std::size_t>(c.boxesUntilFree)) << c.name;
    EXPECT_EQ(boxes.messages()[0].caption, " ");
    EXPECT_EQ(boxes.messages()[0].text, kConflictText);
    EXPECT_EQ(boxes.messages()[0].buttons, plat::MessageButtons::Ok);
    IsamUnlockFile(waiter);
    IsamCloseFile(waiter);
    IsamCloseFile(holder);
  }
}

// A read of index 1 that starts from `from`; true when it names `ref`.
using KeyWalk = void (*)(IsamFileBlock*, int, IsamRef&, ShortStr&);
std::function<bool(IsamFileBlock*, IsamRef)> Walk(KeyWalk walk, const char* from) {
  // Only the pointer is captured, so the text must outlive the returned function, as the string
  // literals passed below do. The key is built anew on every call because the walk may overwrite
  // it.
  return [walk, from](IsamFileBlock* fb, IsamRef ref) {
    IsamRef found = 0;
    ShortStr key = from;
    walk(fb, 1, found, key);
    return found == ref;
  };
}

// A read outside an explicit lock that finds the set held by a writer is
// repeated like the read lock, never reported as a missing record.
TEST_F(IsamRetryTest, ReadsOutsideALockWaitForABusyWriterAndShowTheBoxEvery1024Attempts) {
  const TestRecord stored = MakeRecord(7);
  // The table's functions hold this string by reference, so it must live as long as the table.
  const std::string key = isamtest::KeyOf(stored, 1);
  const struct {
    const char* name;
    std::function<bool(IsamFileBlock*, IsamRef)> read;  // true when it found what is there
  } cases[] = {
      {"get",
       [](IsamFileBlock* fb, IsamRef ref) {
         TestRecord r;
         IsamGetRecord(fb, ref, r);
         return r.id == 7;
       }},
      {"find",
       [&](IsamFileBlock* fb, IsamRef ref) {
         IsamRef found = 0;
         IsFindKey(fb, 1, found, key);
         return found == ref;
       }},
      {"search", Walk(IsSearchKey, "A")},
      {"find with direction",
       Walk([](IsamFileBlock* fb, int nr, IsamRef& r, ShortStr& k) { IsamFindKeyDirection(fb, nr, r, k, 1); },
            "A")},
      {"key exists", [&](IsamFileBlock* fb, IsamRef ref) { return IsamHasKey(fb, 1, ref, key); }},
      {"next", Walk(IsNextKey, "")},
      {"previous", Walk(IsamPrevKey, "")},
      {"rewind",
       [](IsamFileBlock* fb, IsamRef) {
         IsRewindKey(fb, 1);
         return true;
       }},
      {"used keys", [](IsamFileBlock* fb, IsamRef) { return IsamKeyCount(fb, 2) == 1; }},
  };
  CreateSet();
  IsamFileBlock* holder = OpenAs(1);
  IsamFileBlock* reader = OpenAs(2);
  IsamLockFile(holder);
  IsamRef ref = 0;
  IsamAddRecord(holder, ref, stored);
  // One key in each index is all there is, so after a rewind both a step forward and a step back
  // arrive at this record, and the key count is 1.
  IsamAddKey(holder, 1, ref, key);
  IsamAddKey(holder, 2, ref, isamtest::KeyOf(stored, 2));
  IsamUnlockFile(holder);
  ASSERT_TRUE(IsamOK()) << IsamError();
  isamSettings().timing = {0, 0, 0};  // one attempt per engine call
  for (const auto& c : cases) {
    // This must come before the holder takes its lock, or the rewind itself would wait with no
    // script to answer its boxes.
    IsamRewindKey(reader, 1);  // a walk starts at the end of the index
    IsamLockFile(holder);
    ASSERT_TRUE(IsamOK()) << c.name;
    plat::testkit::BoxScript boxes{kAnswerEveryBox};
    boxes.whileMessageShown([&](const plat::MessageBoxRequest&) {
      // Released at the second box, after 2048 failed attempts, so the loop is seen to go on after
      // the first.
      if (boxes.messages().size() == 2) isam::Unlock(holder);
    });
    EXPECT_TRUE(c.read(reader, ref)) << c.name;
    EXPECT_TRUE(IsamOK()) << c.name << ": " << IsamError();
    ASSERT_EQ(boxes.messages().size(), 2u) << c.name;
    EXPECT_EQ(boxes.messages()[1].text, kConflictText);
  }
  IsamCloseFile(reader);
  IsamCloseFile(holder);
}

TEST_F(IsamRetryTest, UnlockKeepsTheStatusItsCallerTests) {
  CreateSet();
  IsamFileBlock* fb = OpenAs(1);
  IsamReadLockFile(fb);
  IsamRef ref = 0;
  IsamFindKey(fb, 1, ref, "gibt es nicht");
  ASSERT_EQ(IsamError(), kIsamKeyNotFound);
  // Callers search, unlock and only then test the status. An unlock that succeeds must therefore
  // leave the not-found code standing.
  IsamUnlockFile(fb);
  EXPECT_FALSE(IsamOK());
  EXPECT_EQ(IsamError(), kIsamKeyNotFound);
  IsamCloseFile(fb);
}

TEST_F(IsamRetryTest, UnlockReportsAFailedWriteBackInsteadOfTheOldStatus) {
  CreateSet();
  IsamFileBlock* fb = OpenAs(1);
  IsamLockFile(fb);
  IsamRef ref = 0;
  IsamAddRecord(fb, ref, MakeRecord(1));
  IsamAddKey(fb, 1, ref, "NEU");  // its page reaches the index at the write-back
  ASSERT_TRUE(IsamOK()) << IsamError();
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // No byte beyond the index's row 0 can be written any more.
  const rlimit full{static_cast<rlim_t>(IsamPageSize(18) + IsamPageSize(15)), saved.rlim_max};
  // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the process.
  // Only the soft limit is lowered; the hard one stays, so the old value can be set again below.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
  IsamUnlockFile(fb);
  // Taken before the limits are restored and before the first expectation, whose failure message
  // could itself go to a file under the limit.
  const IsamErrorCode code = IsamError();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, SIG_DFL);
  EXPECT_FALSE(IsamOK());
  // A write that crosses the limit is cut short, while one that starts at the limit fails
  // outright, so either code may be reported.
  EXPECT_TRUE(code == kIsamOsFailure || code == kIsamShortWrite) << code;
  IsamCloseFile(fb);
  // The next open undoes what of the change reached the files: no rebuild.
  IsamOpenFile(fb, Set());
  ASSERT_TRUE(IsamOK()) << IsamError();
  IsamFindKey(fb, 1, ref, "NEU");
  EXPECT_EQ(IsamError(), kIsamKeyNotFound);
  IsamCloseFile(fb);
}

TEST_F(IsamRetryTest, AChangeUnderTheWriteLockIsStoredAndTheLockReleasedBeforeTheStepAfter) {
  CreateSet();
  IsamFileBlock* fb = OpenAs(1);
  // Both start with the opposite of what is expected, so a step that never runs makes the test
  // fail.
  bool lockedInChange = false, lockedAfter = true;
  const bool ok = IsamChangeUnderWriteLock(
      fb,
      [&] {
        lockedInChange = isam::HoldsLock(fb);
        IsamRef ref = 0;
        IsamAddRecord(fb, ref, MakeRecord(1));
        IsamAddKey(fb, 1, ref, "NEU");
        return IsamOK();
      },
      [&] { lockedAfter = isam::HoldsLock(fb); });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(lockedInChange);
  EXPECT_FALSE(lockedAfter);
  EXPECT_FALSE(isam::HoldsLock(fb));
  // A second station finds the key through its own block, so the change has been stored and not
  // merely kept in the first block.
  IsamFileBlock* other = OpenAs(2);
  IsamRef found = 0;
  IsamFindKey(other, 1, found, "NEU");
  EXPECT_TRUE(IsamOK()) << IsamError();
  EXPECT_EQ(found, 1);
  IsamCloseFile(other);
  IsamCloseFile(fb);
}

TEST_F(IsamRetryTest, AFailedChangeUnderTheWriteLockIsReportedWithItsOwnStatus) {
  CreateSet();
  IsamFileBlock* fb = OpenAs(1);
  IsamErrorCode seenAfter = kIsamOk;
  // The step after runs although the change failed, and it still sees the change's own status:
  // releasing the lock does not replace it.
  const bool ok = IsamChangeUnderWriteLock(
      fb,
      [&] {
        IsamRef ref = 0;
        IsamFindKey(fb, 1, ref, "gibt es nicht");
        return IsamOK();
      },
      [&] { seenAfter = IsamError(); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(IsamError(), kIsamKeyNotFound);
  EXPECT_EQ(seenAfter, kIsamKeyNotFound);
  EXPECT_FALSE(isam::HoldsLock(fb));
  // A change that gives up without an engine failure fails too.
  isamStatus().reset();
  EXPECT_FALSE(IsamChangeUnderWriteLock(fb, [] { return false; }));
  EXPECT_TRUE(IsamOK());
  EXPECT_FALSE(isam::HoldsLock(fb));
  IsamCloseFile(fb);
}

// args: set name, hold gate, a file to create once the set is held. Holds
// the set exclusively, as a rebuild does.
const ChildRoleRegistration claimSet("claim-set", [](const std::vector<std::string>& args) {
  // Held until the role returns, so the gate decides how long the set stays claimed.
  IsamExclusiveClaim claim;
  if (!claim.acquire(args[0])) return 2;
  // Written after the claim succeeded, so once the file exists the test can rely on the set being
  // held.
  std::ofstream(args[2]) << "held";
  WaitAtGate(args[1]);
  return 0;
});

TEST_F(IsamRetryTest, OpenIsRetriedWhileAnotherStationHoldsTheSet) {
  CreateSet();
  Gate hold;
  const std::string held = dir_ / "held";
  const pid_t other = SpawnChild("claim-set", {Set(), hold.token(), held});
  while (!std::filesystem::exists(held) && !plat::testkit::ChildEnded(other)) usleep(1000);
  // If the file is missing here, the wait above ended because the child did, so fetching its exit
  // code for the message does not block.
  ASSERT_TRUE(std::filesystem::exists(held)) << "child ended with " << WaitChild(other);
  plat::testkit::BoxScript boxes{kAnswerEveryBox};
  boxes.whileMessageShown([&](const plat::MessageBoxRequest&) {
    if (boxes.messages().size() == 2) {
      hold.open();
      // Waits until the child has ended and its claim is surely gone. The next attempt then
      // succeeds, which makes the count of exactly two boxes dependable.
      WaitChild(other);
    }
  });
  IsamFileBlock* fb = nullptr;
  IsamOpenFile(fb, Set());
  EXPECT_TRUE(IsamOK()) << IsamError();
  ASSERT_EQ(boxes.messages().size(), 2u);  // one box after every failed attempt
  EXPECT_EQ(boxes.messages()[1].text, kConflictText);
  IsamCloseFile(fb);
}

// args: set name, station, start gate, stop file, ready file. Keeps the set busy: every
// round takes the write lock, rewrites the station's own record and adds or
// removes a key of its own, until the stop file exists.
const ChildRoleRegistration busyWriter("busy-writer", [](const std::vector<std::string>& args) {
  // The exit codes 2 to 7 name the step that failed; the test expects 0 from every writer.
  const int station = std::stoi(args[1]);
  isamSettings().stationNumber = static_cast<uint16_t>(station);
  isamSettings().timing = {1, 12, 48};
  // A child is a process of its own, so it sets its station and starts its engine before it can
  // open anything.
  if (isam::StartEngine(isam::kRegionLocks, kIsamDefaultPageBuffers) == 0) return 2;
  plat::testkit::BoxScript boxes{kAnswerEveryBox};
  IsamFileBlock* fb = nullptr;
  IsamOpenFile(fb, args[0]);
  if (!IsamOK()) return 3;
  const std::string ownKey = "T" + std::to_string(station);
  std::ofstream(args[4]) << "ready";
  WaitAtGate(args[2]);
  for (int round = 1; !std::filesystem::exists(args[3]); ++round) {
    IsamLockFile(fb);
    IsamRef ref = 0;
    IsamFindKey(fb, 1, ref, isamtest::Key1(station));
    if (!IsamOK()) return 4;
    // The round is stored as the record's version, which lets the reading side see how far each
    // writer has come.
    IsamPutRecord(fb, ref, MakeRecord(station, round));
    // Odd rounds add the key and even rounds remove it, so it is never added twice and never
    // removed while absent.
    if (round % 2 == 1) {
      IsamAddKey(fb, 1, ref, ownKey);
    } else {
      IsamDeleteKey(fb, 1, ref, ownKey);
    }
    if (!IsamOK()) return 5;
    IsamUnlockFile(fb);
    // Checked again after the unlock because changed pages are written back there, and that can
    // fail by itself.
    if (!IsamOK()) return 6;
    usleep(300);
  }
  IsamCloseFile(fb);
  return IsamOK() ? 0 : 7;
});

// Eight stations write without pause while this one reads outside any lock
// and gives up on its row at the first conflict: every find, get and walk
// still finds what is there.
TEST_F(IsamRetryTest, ReadersUnderEightBusyWritersNeverSeeASpuriousConflict) {
  constexpr int kWriters = 8;
  CreateSet();
  // Stations 1 to 8 belong to the writers, so the reader takes 9.
  IsamFileBlock* fb = OpenAs(kWriters + 1);
  IsamLockFile(fb);
  for (int id = 1; id <= kWriters; ++id) {
    IsamRef ref = 0;
    IsamAddRecord(fb, ref, MakeRecord(id));
    // A writer looks up its record by this key in every round and gives up with code 4 if it is
    // missing, so all keys are in place before the children start.
    IsamAddKey(fb, 1, ref, isamtest::Key1(id));
  }
  IsamUnlockFile(fb);
  ASSERT_TRUE(IsamOK()) << IsamError();
  Gate start;
  const std::string stop = dir_ / "stop";
  std::vector<pid_t> writers;
  // However the test ends, the writers are let go, stopped and waited for.
  struct StopWriters {
    Gate& start;
    const std::string& stop;
    // A reference, so the destructor also waits for children added after this object was made.
    const std::vector<pid_t>& writers;
    ~StopWriters() {
      // The stop file comes before the gate: a writer still waiting at the gate then finds it at
      // once and ends without doing a round.
      std::ofstream(stop) << "stop";
      start.open();
      for (const pid_t writer : writers) EXPECT_EQ(WaitChild(writer), 0);
    }
  } stopWriters{start, stop, writers};
  std::vector<std::string> ready;
  for (int station = 1; station <= kWriters; ++station) {
    ready.push_back(dir_ / ("ready" + std::to_string(station)));
    writers.push_back(
        SpawnChild("busy-writer", {Set(), std::to_string(station), start.token(), stop, ready.back()}));
  }
  // Every wait below also ends when a writer does; otherwise a child that failed early would leave
  // the test waiting forever.
  const auto writerEnded = [&] {
    return std::any_of(writers.begin(), writers.end(), plat::testkit::ChildEnded);
  };
  const auto allReady = [&] {
    return std::all_of(ready.begin(), ready.end(),
                       [](const std::string& f) { return std::filesystem::exists(f); });
  };
  while (!allReady() && !writerEnded()) usleep(1000);
  ASSERT_TRUE(allReady());
  isamSettings().timing = {1, 1, 48};  // one attempt at the own row per engine call
  plat::testkit::BoxScript boxes{kAnswerEveryBox};
  start.open();
  int failures = 0;
  // Reads go on until every writer has been seen at work for a while.
  std::vector<int> seenRound(kWriters + 1, 0);
  // Slot 0 belongs to no writer and stays 0, so it is skipped; counting it would keep the minimum
  // at 0 and the loop would not end.
  const auto writersBusy = [&] { return *std::min_element(seenRound.begin() + 1, seenRound.end()) >= 30; };
  // Runs for at least 400 reads and until round 30 of every writer has been seen. Five failures or
  // a writer that ended cut it short.
  for (int read = 0; (read < 400 || !writersBusy()) && failures < 5 && !writerEnded(); ++read) {
    // Takes the writers in turn: reads 0 to 7 ask for ids 1 to 8, and read 8 for id 1 again.
    const int id = read % kWriters + 1;
    IsamRef ref = 0;
    IsamFindKey(fb, 1, ref, isamtest::Key1(id));
    TestRecord r;
    if (IsamOK()) IsamGetRecord(fb, ref, r);
    // The id is compared too, because a read that reports success could still have delivered
    // another record.
    if (!IsamOK() || r.id != id) {
      ADD_FAILURE() << "read " << read << ": " << IsamError();
      ++failures;
    }
    seenRound[id] = std::max(seenRound[id], r.version);
    // The full walk is made on reads 0, 50, 100 and so on.
    if (read % 50 != 0) continue;
    int keys = 0;
    IsamRewindKey(fb, 1);
    for (;;) {
      ShortStr key;
      IsamNextKey(fb, 1, ref, key);
      if (!IsamOK()) break;
      ++keys;
    }
    // Running out of keys is the regular end; any other code is a failure. The writers' own keys
    // come and go, so the walk may count more than 8 keys but not fewer.
    if (IsamError() != kIsamNoNextKey || keys < kWriters) {
      ADD_FAILURE() << "walk " << read << ": " << IsamError() << " after " << keys << " keys";
      ++failures;
    }
  }
  IsamCloseFile(fb);
}

TEST_F(IsamRetryTest, EngineStartsWithRegionLocksOnlyWhenNetworkUseIsRequested) {
  // Region locks need both the request and the lock method; either one alone leaves the engine
  // without locks.
  const struct {
    bool request;
    int method;
    int expected;
  } cases[] = {{false, isam::kRegionLocks, isam::kNoLockMethod},
               {true, isam::kNoLockMethod, isam::kNoLockMethod},
               {true, isam::kRegionLocks, isam::kRegionLocks}};
  for (const auto& c : cases) {
    // The fixture's engine or the one from the case before is ended first, since the request and
    // the method are set for the start that follows.
    IsamExitEngine();
    IsamSetNetMode(c.request);
    isamRetryState().lockMethodType = c.method;
    IsamInitEngine(kIsamDefaultPageBuffers);
    ASSERT_TRUE(IsamOK()) << IsamError();
    EXPECT_EQ(isam::LockMethodType(), c.expected);
  }
  IsamClearNetMode();
  EXPECT_FALSE(isamRetryState().networkRequest);
}

TEST_F(IsamRetryTest, CheckIsamErrorRaisesForSevereClassesOnly) {
  // A missing key and another station's lock are everyday results that the caller handles itself,
  // so they do not raise; the severe codes become an EIsam.
  const struct {
    IsamErrorCode code;
    bool raises;
  } cases[] = {{kIsamOk, false},          {kIsamKeyNotFound, false},     {kIsamLockedByOther, false},
               {kIsamOsFailure, true},    {kIsamSaveAddKeyFailed, true}, {kIsamDataFileMismatch, true},
               {kIsamNoFreeStation, true}};
  for (const auto& c : cases) {
    isamStatus().reset();
    if (c.code != kIsamOk) isamStatus().fail(c.code);
    if (c.raises) {
      try {
        CheckIsamError();
        // Reached only when nothing was thrown, which is the failure here.
        ADD_FAILURE() << c.code;
      } catch (const EIsam& e) {
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix. The blank after the number keeps a code from matching a longer one that begins
        // with the same digits.
        EXPECT_EQ(std::string(e.what()).rfind("Datenbankfehler: " + std::to_string(c.code) + " ", 0), 0u)
            << e.what();
      }
    } else {
      EXPECT_NO_THROW(CheckIsamError()) << c.code;
    }
  }
}

}  // namespace
}  // namespace foundation
