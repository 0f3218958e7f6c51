// A journal acts only on the set in the state it was written for, whatever
// made that state: a set made before the stamp gets its identity before its
// first journalled change, a change outside the journal (under an exclusive
// claim, a rebuild's) makes a new set, and a journal found beside a set it
// does not belong to, durable or kill-safe, is set aside and told of, never
// applied. Every process is a station with a number of its own from the
// station log.

#include <signal.h>

#include <filesystem>
#include <functional>
#include <map>

#include "foundation/isamdurable.h"
#include "foundation/isamintern.h"
#include "foundation/isamrebuild.h"
#include "foundation/stationslots.h"
#include "foundation/tests/isamstations.h"
#include "foundation/tests/isamtesting.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/io/testsupport/tempdir.h"

namespace foundation {
namespace {

using isamtest::KeyOf;
using isamtest::KillAtWrite;
using isamtest::LockForWrite;
using isamtest::MakeRecord;
using isamtest::OpenRetried;
using isamtest::TestRecord;
using plat::testkit::ReadFileBytes;
using plat::testkit::WaitChild;
using plat::testkit::WriteFileBytes;

constexpr int kRecords = 150;
constexpr int kAddedId = 9000;

IsamRef Add(IsamFileBlock* fb, const TestRecord& r) {
  const IsamRef ref = isam::AddRecord(fb, r);
  isam::AddKey(fb, 1, ref, KeyOf(r, 1));
  isam::AddKey(fb, 2, ref, KeyOf(r, 2));
  return ref;
}

// Removes the record of `id` (in slot `id`, as the sets here are made).
void Remove(IsamFileBlock* fb, int id) {
  const TestRecord r = MakeRecord(id);
  isam::DeleteKey(fb, 1, id, KeyOf(r, 1));
  isam::DeleteKey(fb, 2, id, KeyOf(r, 2));
  isam::DeleteRecord(fb, id);
}

std::map<int, int> Ids(int first, int count) {
  std::map<int, int> ids;
  for (int id = first; id < first + count; ++id) ids[id] = 0;
  return ids;
}

// The data file as a set made before the stamp has it: zeros where the
// stamp lies.
std::string WithoutStamp(std::string dat) {
  std::fill_n(dat.begin() + kIsamStampOffset, sizeof(IsamSetStamp), '\0');
  return dat;
}

// The journal as a station of the build before the set's identity came
// first wrote it for a set without one: naming the stamp (0, 0) as the
// state its change began with, every checksum made afresh.
std::string NamingNoIdentity(std::string journal) {
  constexpr std::size_t kHeader = 112, kStampBefore = 40, kChecksum = 72, kEntryHead = 24;
  auto* bytes = reinterpret_cast<uint8_t*>(journal.data());
  std::fill_n(bytes + kStampBefore, sizeof(IsamSetStamp), uint8_t{0});
  std::string header = journal.substr(0, kHeader);
  std::fill_n(header.begin() + 8, 4, '\0');  // the state
  std::fill(header.begin() + kChecksum, header.end(), '\0');
  const uint64_t seed =
      isam::detail::JournalChecksum(0, reinterpret_cast<const uint8_t*>(header.data()), header.size());
  std::memcpy(bytes + kChecksum, &seed, sizeof seed);
  const uint32_t salt = isamtest::At<uint32_t>(journal, 12);
  for (std::size_t at = kHeader; at + kEntryHead <= journal.size();) {
    const auto length = isamtest::At<uint32_t>(journal, at + 4);
    if (isamtest::At<uint32_t>(journal, at + 16) != salt || at + kEntryHead + length + 8 > journal.size())
      break;
    const uint64_t sum = isam::detail::JournalChecksum(seed, bytes + at, kEntryHead + length);
    std::memcpy(bytes + at + kEntryHead + length, &sum, sizeof sum);
    at += kEntryHead + length + 8;
  }
  return journal;
}

// A set's two files as they were at one moment.
struct Copy {
  std::string dat, ix;
};

class IsamStamp : public isamtest::IsamTest {
 protected:
  void SetUp() override {
    IsamTest::SetUp();
    ResetStationState();
    TakeStationNumber(Log());
    ASSERT_TRUE(IsamOK()) << IsamError();
  }
  void TearDown() override {
    IsamTest::TearDown();
    FreeStationNumber();
    ResetStationState();
  }
  std::string Log() const { return dir_ / kStationLogName; }

  // A station: a process that takes its number from the station log and
  // runs `body` with its engine started, durable or kill-safe.
  pid_t Station(const std::function<int()>& body, bool durable = true) const {
    return isamtest::StartLoggedStation(Log(), body, durable);
  }

  // Makes the set with `count` records from id `first` in one change.
  Copy MakeSet(const std::string& set, int first, int count) {
    IsamFileBlock* fb = CreateOpen(set);
    isam::WriteLock(fb);
    for (int id = first; id < first + count; ++id) Add(fb, MakeRecord(id));
    isam::Unlock(fb);
    isam::CloseSet(fb);
    EXPECT_TRUE(IsamOK()) << IsamError();
    return Now(set);
  }
  static Copy Now(const std::string& set) {
    return {ReadFileBytes(set + ".DAT"), ReadFileBytes(set + ".IX")};
  }
  static void Put(const std::string& set, const Copy& copy) {
    WriteFileBytes(set + ".DAT", copy.dat);
    WriteFileBytes(set + ".IX", copy.ix);
  }
  static void Forget(const std::string& set) {
    for (const char* extension : {".JNL", ".JNL.bad", ".DIA"}) std::filesystem::remove(set + extension);
  }

  // A station's change of the set killed at its `n`th write: it overwrites
  // records in place, adds one and removes one.
  int KilledChange(const std::string& set, int n, bool durable) const {
    return WaitChild(Station(
        [set, n] {
          IsamFileBlock* fb = OpenRetried(set);
          if (!fb || !LockForWrite(fb)) return 1;
          KillAtWrite(n);
          for (int id = 1; id <= 10; ++id) isam::PutRecord(fb, id, MakeRecord(id, 3));
          Add(fb, MakeRecord(kAddedId));
          Remove(fb, 20);
          isam::Unlock(fb);
          return 2;
        },
        durable));
  }

  // A station opens the set: 0 when it opened it and was told of its
  // journal, set aside under the name of one.
  int OpenedAndTold(const std::string& set) const {
    return WaitChild(Station([set] {
      IsamFileBlock* fb = OpenRetried(set);
      if (!fb) return 1;
      isam::CloseSet(fb);
      const std::vector<IsamSetAsideJournal> told = isam::TakeSetAsideJournals();
      return told.size() == 1 && told[0].journal == set + ".JNL" && told[0].keptAs == set + ".JNL.bad" ? 0
                                                                                                       : 2;
    }));
  }

  // After a killed change that left `journal`, `copy` was put in the set's
  // place: the station that opens it next is told, the files stay as put,
  // the journal is kept as it was, and the set holds `live`.
  void ExpectSetAside(const std::string& set, const Copy& copy, const std::string& journal,
                      const std::map<int, int>& live) {
    EXPECT_EQ(OpenedAndTold(set), 0) << "opened and told";
    EXPECT_TRUE(ReadFileBytes(set + ".DAT") == copy.dat) << "the data file as put";
    EXPECT_TRUE(ReadFileBytes(set + ".IX") == copy.ix) << "the index as put";
    EXPECT_TRUE(std::filesystem::exists(set + ".JNL.bad") && ReadFileBytes(set + ".JNL.bad") == journal)
        << "the journal kept as it was";
    EXPECT_EQ(isamtest::LiveRecords(set), live);
  }
};

// Sets of one layout, made before the stamp or with it; the first change
// of one is killed at a write, another set (larger, or as large as it, its
// data header alike) is copied in its place.
TEST_F(IsamStamp, AJournalBesideAnotherSetOfTheLayoutIsSetAsideWhateverTheSetsAgeOrSetting) {
  const std::string set = Set();
  const Copy stamped = MakeSet(set, 1, kRecords), larger = MakeSet(Set("larger"), 5001, 2 * kRecords),
             asLarge = MakeSet(Set("aslarge"), 7001, kRecords);
  const auto preStamp = [](const Copy& c) { return Copy{WithoutStamp(c.dat), c.ix}; };
  const struct {
    const char* what;
    bool stamped;
    bool durable;
    int killAt;
    bool sameSize;
  } cases[] = {
      {"made before the stamp, durable", false, true, 2, false},
      {"made before the stamp, durable", false, true, 5, false},
      {"made before the stamp, durable", false, true, 12, false},
      {"made before the stamp, durable, another set as large", false, true, 5, true},
      {"made before the stamp, kill-safe, before the update marker", false, false, 2, false},
      {"made before the stamp, kill-safe", false, false, 4, false},
      {"made before the stamp, kill-safe", false, false, 12, false},
      {"made before the stamp, kill-safe, another set as large", false, false, 4, true},
      {"stamped, kill-safe, before the update marker", true, false, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", killed at write " + std::to_string(c.killAt));
    Forget(set);
    Put(set, c.stamped ? stamped : preStamp(stamped));
    ASSERT_EQ(KilledChange(set, c.killAt, c.durable), 128 + SIGKILL);
    const std::string journal = ReadFileBytes(set + ".JNL");
    ASSERT_GT(journal.size(), 112u) << "the change is in its journal";
    const Copy& other = c.sameSize ? asLarge : larger;
    const Copy in = c.stamped ? other : preStamp(other);
    Put(set, in);
    ExpectSetAside(set, in, journal, c.sameSize ? Ids(7001, kRecords) : Ids(5001, 2 * kRecords));
  }
}

// A journal written by a station of the build before this one for a set
// without its identity names no identity: it is applied to the set in the
// state it saved, and set aside beside another set of the layout.
TEST_F(IsamStamp, AJournalNamingNoIdentityIsAppliedOnlyToTheSetInTheStateItSaved) {
  const std::string set = Set(), other = Set("other");
  const Copy stamped = MakeSet(set, 1, kRecords), otherStamped = MakeSet(other, 5001, 2 * kRecords);
  const Copy preStamp{WithoutStamp(stamped.dat), stamped.ix};
  Put(set, preStamp);
  ASSERT_EQ(KilledChange(set, 7, true), 128 + SIGKILL);
  // The files as that station left them: it wrote no stamp.
  const Copy killed{WithoutStamp(ReadFileBytes(set + ".DAT")), ReadFileBytes(set + ".IX")};
  const std::string journal = NamingNoIdentity(ReadFileBytes(set + ".JNL"));
  ASSERT_NE(killed.dat, preStamp.dat);

  Put(set, killed);
  WriteFileBytes(set + ".JNL", journal);
  EXPECT_EQ(WaitChild(Station([set] {
              IsamFileBlock* fb = OpenRetried(set);
              if (!fb) return 1;
              isam::CloseSet(fb);
              return isam::TakeSetAsideJournals().empty() ? 0 : 2;
            })),
            0)
      << "opened, nothing set aside";
  EXPECT_TRUE(ReadFileBytes(set + ".DAT") == preStamp.dat) << "the change undone";
  EXPECT_FALSE(std::filesystem::exists(set + ".JNL.bad"));
  EXPECT_EQ(isamtest::LiveRecords(set), Ids(1, kRecords));

  const Copy otherPreStamp{WithoutStamp(otherStamped.dat), otherStamped.ix};
  Forget(set);
  Put(set, otherPreStamp);
  WriteFileBytes(set + ".JNL", journal);
  ExpectSetAside(set, otherPreStamp, journal, Ids(5001, 2 * kRecords));
}

// Between the backup and a killed change the set was changed outside the
// journal; the backup copied back is never touched by the journal.
TEST_F(IsamStamp, ABackupFromBeforeAChangeOutsideTheJournalIsNeverTouchedByALaterJournal) {
  const std::string set = Set();
  MakeSet(set, 1, kRecords);
  // Records deleted by a journalled change: the index is no longer as a
  // rebuild makes it.
  IsamFileBlock* fb = isam::OpenSet(set);
  isam::WriteLock(fb);
  for (int id = 50; id < 80; ++id) Remove(fb, id);
  isam::Unlock(fb);
  isam::CloseSet(fb);
  ASSERT_TRUE(IsamOK()) << IsamError();
  const Copy backup = Now(set);
  std::map<int, int> live = Ids(1, kRecords);
  for (int id = 50; id < 80; ++id) live.erase(id);

  const struct {
    const char* what;
    std::function<int()> between;
  } cases[] = {
      {"records deleted under an exclusive claim",
       [set] {
         IsamExclusiveClaim claim;
         if (!claim.acquire(set)) return 10;
         IsamFileBlock* fb = isam::OpenSet(set);
         if (!fb) return 11;
         isam::WriteLock(fb);
         for (int id = 100; id < 140; ++id) Remove(fb, id);
         isam::Unlock(fb);
         isam::CloseSet(fb);
         return IsamOK() ? 0 : 12;
       }},
      {"the index rebuilt",
       [set] {
         RebuildIndex(set, 2, isamtest::TwoKeys(), false, isamtest::RecordKey);
         return IsamOK() ? 0 : 13;
       }},
  };
  for (const auto& c : cases) {
    for (const int killAt : {3, 9}) {
      SCOPED_TRACE(std::string(c.what) + ", killed at write " + std::to_string(killAt));
      Forget(set);
      Put(set, backup);
      ASSERT_EQ(WaitChild(Station(c.between)), 0);
      ASSERT_EQ(KilledChange(set, killAt, true), 128 + SIGKILL);
      const std::string journal = ReadFileBytes(set + ".JNL");
      Put(set, backup);
      ExpectSetAside(set, backup, journal, live);
    }
  }
}

}  // namespace
}  // namespace foundation
