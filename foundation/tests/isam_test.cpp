// Single-process tests of the ISAM engine: file formats, records, keys,
// the error codes of each operation, and exclusive access.

#include <algorithm>
#include <map>
#include <random>

#include "foundation/tests/isamtesting.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/tempdir.h"

namespace foundation {
namespace {

using isamtest::At;
using isamtest::IsamTest;
using isamtest::Key1;
using isamtest::Key2;
using isamtest::KeyOf;
using isamtest::MakeRecord;
using isamtest::TestRecord;
using isamtest::TwoKeys;
using plat::testkit::ReadFileBytes;
using plat::testkit::WriteFileBytes;

// Whatever extension the caller gives is replaced: "ART.OLD" yields the same four names as "ART".
// A dot in a directory does not count, so "/srv/v1.2/art" keeps its path whole. A semicolon splits
// off the place of the index; the data and network files follow the first part, and a third part,
// as in "a;b;c", is ignored. Blanks are trimmed at both ends but kept inside.
TEST(IsamNames, ExtensionsAreForcedAndTheIndexPartSplitOff) {
  const struct {
    const char* name;
    const char* data;
    const char* index;
    const char* network;
  } cases[] = {
      {"ART", "ART.DAT", "ART.IX", "ART.DIA"},
      {"ART.OLD", "ART.DAT", "ART.IX", "ART.DIA"},
      {"C:\\DATA\\ART;D:\\IDX\\ART", "C:\\DATA\\ART.DAT", "D:\\IDX\\ART.IX", "C:\\DATA\\ART.DIA"},
      {"/srv/v1.2/art", "/srv/v1.2/art.DAT", "/srv/v1.2/art.IX", "/srv/v1.2/art.DIA"},
      {"a;b;c", "a.DAT", "b.IX", "a.DIA"},
      {"  material  ", "material.DAT", "material.IX", "material.DIA"},
      // Blanks inside a path belong to it.
      {"/home/x/Meine Daten/art", "/home/x/Meine Daten/art.DAT", "/home/x/Meine Daten/art.IX",
       "/home/x/Meine Daten/art.DIA"},
  };
  for (const auto& c : cases) {
    const IsamFileNames n = IsamSetFileNames(c.name);
    EXPECT_EQ(n.data, c.data) << c.name;
    EXPECT_EQ(n.index, c.index) << c.name;
    EXPECT_EQ(n.network, c.network) << c.name;
  }
  EXPECT_EQ(IsamSetFileNames("ART").backup, "ART.SAV");
}

TEST(IsamNames, LongNamesAreNeverCut) {
  // The directory has 252 characters, so the data file's name comes to 259, more than a one-byte
  // length could count.
  const std::string dir = "/" + std::string(250, 'd') + "/";
  EXPECT_EQ(IsamSetFileNames(dir + "art").data, dir + "art.DAT");
}

TEST(IsamNames, EuroModeUsesItsOwnExtensions) {
  // The settings are global to the process. They go back to their defaults as soon as the names
  // are formed, or later tests would look for their files under the euro extensions.
  isamSettings().euroNames = true;
  const IsamFileNames n = IsamSetFileNames("art");
  isamSettings() = IsamEngineSettings{};
  EXPECT_EQ(n.data, "art.EAT");
  EXPECT_EQ(n.index, "art.EIX");
  EXPECT_EQ(n.network, "art.EIA");
  EXPECT_EQ(n.backup, "art.EAV");
}

// The class cannot be told from the range a code lies in: 10200 and 10250 are NotFound while 10215
// between them is Severe, and 10332 is a Conflict while 10340 is Severe. Neighbours of different
// classes are therefore listed on purpose-built rows and compared one by one.
TEST(IsamErrors, ClassesFollowTheTable) {
  const struct {
    IsamErrorCode code;
    IsamErrorClass cls;
  } cases[] = {
      {0, IsamErrorClass::None},         {9903, IsamErrorClass::NotFound},  {10200, IsamErrorClass::NotFound},
      {10250, IsamErrorClass::NotFound}, {10410, IsamErrorClass::NotFound}, {10215, IsamErrorClass::Severe},
      {9900, IsamErrorClass::Conflict},  {10330, IsamErrorClass::Conflict}, {10332, IsamErrorClass::Conflict},
      {10355, IsamErrorClass::Conflict}, {10397, IsamErrorClass::Conflict}, {10399, IsamErrorClass::Conflict},
      {10001, IsamErrorClass::SaveMode}, {10004, IsamErrorClass::SaveMode}, {10010, IsamErrorClass::Severe},
      {10140, IsamErrorClass::Severe},   {10340, IsamErrorClass::Severe},   {9901, IsamErrorClass::Severe},
  };
  for (const auto& c : cases) EXPECT_EQ(IsamErrorClassOf(c.code), c.cls) << c.code;
  EXPECT_EQ(IsamErrorText(10200), "Schluessel nicht gefunden");
}

// The keeper lets cleanup code call the engine without losing the error that led to it: leaving
// its scope restores the error code and both operating system fields. After release() it restores
// nothing, so a failure raised inside the scope stays.
TEST(IsamErrors, StatusKeeperPutsTheWholeStatusBackUnlessReleased) {
  isamStatus().reset();
  isamStatus().fail(kIsamKeyNotFound);
  isamStatus().osError = 5;
  isamStatus().osOperation = 0x3F00;
  const IsamStatus kept = isamStatus();
  {
    const IsamStatusKeeper keeper;
    // This clears the status inside the scope, so the checks after it pass only if the keeper's
    // end brings the old status back.
    isamStatus().reset();
  }
  EXPECT_FALSE(IsamOK());
  EXPECT_EQ(IsamError(), kIsamKeyNotFound);
  EXPECT_EQ(isamStatus().osError, kept.osError);
  EXPECT_EQ(isamStatus().osOperation, kept.osOperation);
  {
    IsamStatusKeeper keeper;
    isamStatus().fail(kIsamShortWrite);
    keeper.release();
  }
  EXPECT_EQ(IsamError(), kIsamShortWrite);
  // The status outlives the test, so the failure raised here must not be left for the next one to
  // find.
  isamStatus().reset();
}

// StartEngine returns the number of page buffers it got, or 0 when it refuses. A refused start
// leaves the engine stopped, which is why the attempts with 7 buffers and with lock method 1 can
// be followed by a good one that does not report "already started".
TEST(IsamEngine, StartAndStopAreGuarded) {
  // An engine left running by an earlier test would make the first OpenSet fail for another reason
  // than kIsamNotStarted.
  if (isam::EngineStarted()) isam::StopEngine();
  isam::OpenSet("/nonexistent/x");
  EXPECT_EQ(IsamError(), kIsamNotStarted);
  EXPECT_EQ(isam::StartEngine(isam::kNoLockMethod, 7), 0);
  EXPECT_EQ(IsamError(), kIsamTooFewBuffersAsked);
  EXPECT_EQ(isam::StartEngine(1, 30), 0);
  EXPECT_EQ(IsamError(), kIsamLockMethodRefused);
  EXPECT_EQ(isam::StartEngine(isam::kRegionLocks, 30), 30);
  EXPECT_TRUE(IsamOK());
  isam::StartEngine(isam::kRegionLocks, 30);
  EXPECT_EQ(IsamError(), kIsamAlreadyStarted);
  isam::StopEngine();
  EXPECT_TRUE(IsamOK());
  isam::StopEngine();
  EXPECT_EQ(IsamError(), kIsamNotStarted);
}

// Pins the bytes on disk, since sets must stay readable by any program that knows the format. Slot
// 0 of the data file is the header and takes one whole record length, so record n starts at n *
// 64. The index gives each key its own page in every row, 1680 bytes for key 1 and 1494 for key 2,
// and row 0 holds the headers.
TEST_F(IsamTest, CreateWritesTheHeadersOfTheFormat) {
  isam::CreateSet(Set(), sizeof(TestRecord), 2, TwoKeys());
  ASSERT_TRUE(IsamOK()) << IsamError();
  const std::string data = ReadFileBytes(Set() + ".DAT");
  ASSERT_EQ(data.size(), sizeof(TestRecord));  // slot 0
  // The header words in order: the head of the free chain (-1 when empty), an unused-so-far 0, the
  // highest slot handed out, the record length and the number of keys. Byte 20 is the update
  // marker.
  EXPECT_EQ(At<int32_t>(data, 0), -1);
  EXPECT_EQ(At<int32_t>(data, 4), 0);
  EXPECT_EQ(At<int32_t>(data, 8), 0);
  EXPECT_EQ(At<int32_t>(data, 12), 64);
  EXPECT_EQ(At<int32_t>(data, 16), 2);
  EXPECT_EQ(data[20], 0);
  const std::string index = ReadFileBytes(Set() + ".IX");
  ASSERT_EQ(index.size(), 3174u);  // 1680 + 1494
  EXPECT_EQ(At<int32_t>(index, 0), -1);
  EXPECT_EQ(At<int32_t>(index, 12), 1680);
  EXPECT_EQ(At<uint8_t>(index, 20), 0);
  // A page is 6 bytes plus 62 items, and an item is 9 bytes plus the key text. Key 1 with 18
  // characters gives 6 + 62 * 27 = 1680, key 2 with 15 gives 6 + 62 * 24 = 1494.
  EXPECT_EQ(At<uint16_t>(index, 26), 62);
  EXPECT_EQ(At<int32_t>(index, 1680 + 12), 1494);
  // This byte is 0 for key 1, which refuses duplicates, and 1 for key 2, which takes them.
  EXPECT_EQ(At<uint8_t>(index, 1680 + 20), 1);

  // The first key of key 2 lands on page 1 at one row plus key 2's offset.
  IsamFileBlock* fb = isam::OpenSet(Set());
  ASSERT_TRUE(IsamOK());
  AddWithKeys(fb, MakeRecord(7));
  isam::CloseSet(fb);
  ASSERT_TRUE(IsamOK());
  const std::string grown = ReadFileBytes(Set() + ".IX");
  // One key in each tree needs one page each, and both fit in row 1, so the file grows by exactly
  // one row.
  ASSERT_EQ(grown.size(), 2u * 3174);
  EXPECT_EQ(At<uint16_t>(grown, 3174 + 1680), 1);                          // one item
  EXPECT_EQ(At<int32_t>(grown, 3174 + 1680 + 6), 1);                       // reference 1
  EXPECT_EQ(std::string(grown.data() + 3174 + 1680 + 6 + 9, 4), Key2(7));  // after ref, right, length
  // After a clean close the update marker is 0 again; a set found with it set is refused at open.
  EXPECT_EQ(At<uint8_t>(ReadFileBytes(Set() + ".DAT"), 20), 0);
}

// A refused shape must leave no data file behind. A record of 20 bytes is too short because the
// header in slot 0 has its update marker at offset 20 and so needs at least 21.
TEST_F(IsamTest, CreateRefusesBadShapes) {
  const struct {
    int length;
    int keys;
    int keyLength;
    IsamErrorCode code;
  } cases[] = {
      {20, 1, 10, kIsamRecordTooShort},
      {64, 11, 10, kIsamTooManyKeys},
      {64, 1, 0, kIsamBadKeyLength},
      {64, 1, 31, kIsamBadKeyLength},
  };
  for (const auto& c : cases) {
    IsamKeyTable t{};
    // Each entry of the table gets the same length, so the case with 11 keys fails on the number
    // of keys and not on an empty entry.
    t.fill({static_cast<uint8_t>(c.keyLength), 0});
    isam::CreateSet(Set(), c.length, c.keys, t);
    EXPECT_EQ(IsamError(), c.code);
    EXPECT_FALSE(plat::FileExists(Set() + ".DAT"));
  }
}

// With no keys there is nothing to index, and the open must not miss the .IX file. The first
// record gets reference 1, as slot 0 is the header.
TEST_F(IsamTest, ASetWithoutKeysHasNoIndexFile) {
  isam::CreateSet(Set(), 30, 0, {});
  ASSERT_TRUE(IsamOK());
  EXPECT_FALSE(plat::FileExists(Set() + ".IX"));
  IsamFileBlock* fb = isam::OpenSet(Set());
  ASSERT_TRUE(IsamOK()) << IsamError();
  isam::WriteLock(fb);
  char rec[30] = "x";
  EXPECT_EQ(isam::AddRecord(fb, rec), 1);
  isam::Unlock(fb);
  isam::CloseSet(fb);
  EXPECT_TRUE(IsamOK());
}

TEST_F(IsamTest, OpenReportsMissingAndDamagedSets) {
  isam::OpenSet(Set("missing"));
  EXPECT_EQ(IsamError(), kIsamFileNotFound);
  EXPECT_FALSE(plat::FileExists(Set("missing") + ".DIA"));  // a failed open leaves nothing behind
  // A missing directory is told apart from a missing file in a directory that exists.
  isam::OpenSet(dir_ / "nodir/art");
  EXPECT_EQ(IsamError(), kIsamPathNotFound);

  // Each case damages a fresh set in one place.
  const struct {
    const char* file;
    std::size_t offset;
    // The strings are built with an explicit length because some hold zero bytes, at which a plain
    // literal would end.
    std::string bytes;
    IsamErrorCode code;
  } cases[] = {
      {".DAT", 20, std::string(1, '\1'), kIsamDamaged},  // update marker set
      {".DAT", 16, std::string(1, '\13'), kIsamTooManyKeysInHeader},
      {".DAT", 12, std::string(4, '\0'), kIsamDamaged},         // record length 0
      {".IX", 26, std::string("\77\0", 2), kIsamTooManyItems},  // 63 items per page
      {".IX", 12, std::string("\123\6\0\0", 4), kIsamPageSizeNotWhole},
      {".IX", 12, std::string("\x34\2\0\0", 4), kIsamDerivedKeyLength},  // 564 bytes: key length 0
      {".IX", 16, std::string("\11\0\0\0", 4), kIsamDamaged},            // root beyond the pages handed out
  };
  // The set is created anew for each case, so one damage cannot hide another. Offsets below 1680
  // in the index lie in key 1's header. The page size 1619 is refused since 1619 - 6 does not
  // divide by 62; 564 does divide, to 9 bytes an item, which leaves no room for key text.
  for (const auto& c : cases) {
    isam::CreateSet(Set(), sizeof(TestRecord), 2, TwoKeys());
    ASSERT_TRUE(IsamOK());
    std::string bytes = ReadFileBytes(Set() + c.file);
    // As many bytes are replaced as are put in, so the file keeps its length and the fields after
    // them their offsets.
    bytes.replace(c.offset, c.bytes.size(), c.bytes);
    WriteFileBytes(Set() + c.file, bytes);
    EXPECT_EQ(isam::OpenSet(Set()), nullptr);
    EXPECT_EQ(IsamError(), c.code) << c.file << " at " << c.offset;
  }
  // A truncated data header is a short read.
  isam::CreateSet(Set(), sizeof(TestRecord), 2, TwoKeys());
  WriteFileBytes(Set() + ".DAT", std::string(10, '\0'));
  isam::OpenSet(Set());
  EXPECT_EQ(IsamError(), kIsamShortRead);
}

// Deleted slots form a chain through the first word of each record, with its head in the header.
// Adds take from the head and extend the file once the chain is empty.
TEST_F(IsamTest, FreeSlotsAreReusedLastInFirstOut) {
  IsamFileBlock* fb = CreateOpen(Set());
  isam::WriteLock(fb);
  for (int i = 1; i <= 10; ++i) {
    TestRecord r = MakeRecord(i);
    EXPECT_EQ(isam::AddRecord(fb, r), i);
  }
  // Deleting 5 makes it the head with -1 behind it; deleting 9 then puts 9 in front, pointing to
  // 5. A deleted slot can still be read with GetRecord, so a caller tells a live record by its
  // chain word of 0.
  isam::DeleteRecord(fb, 5);
  isam::DeleteRecord(fb, 9);
  TestRecord r;
  isam::GetRecord(fb, 9, r);
  EXPECT_EQ(r.chain, 5);  // the chain 9 -> 5 -> -1
  isam::GetRecord(fb, 5, r);
  EXPECT_EQ(r.chain, -1);
  TestRecord n = MakeRecord(100);
  n.chain = 77;  // the engine stores 0 in a live record's chain word
  EXPECT_EQ(isam::AddRecord(fb, n), 9);
  EXPECT_EQ(isam::AddRecord(fb, n), 5);
  // The chain gave 9 and 5 and is now empty, so this add takes the next new slot after 10.
  EXPECT_EQ(isam::AddRecord(fb, n), 11);
  isam::GetRecord(fb, 5, r);
  EXPECT_EQ(r.chain, 0);
  EXPECT_EQ(static_cast<long long>(r.id), 100);
  // The length counts slot 0 too: 11 records and the header make 12.
  EXPECT_EQ(isam::FileLength(fb), 12);
  isam::Unlock(fb);
  isam::CloseSet(fb);
  const std::string data = ReadFileBytes(Set() + ".DAT");
  EXPECT_EQ(At<int32_t>(data, 0), -1);
  EXPECT_EQ(At<int32_t>(data, 8), 11);
}

// Only slots 1 and 2 exist here, so 3 is the first reference beyond the end. Which code a bad
// reference gives depends on the operation: 0 is kIsamBadReference for a put or get but
// kIsamReferenceOutside for a delete, and a get beyond the end shows up as a short read.
TEST_F(IsamTest, RecordOperationsRefuseBadReferences) {
  IsamFileBlock* fb = CreateOpen(Set());
  TestRecord r = MakeRecord(1);
  isam::WriteLock(fb);
  isam::AddRecord(fb, r);
  isam::AddRecord(fb, r);
  const std::string before = ReadFileBytes(Set() + ".DAT");
  // One byte longer than the record of 64, so a put that took the length from its argument would
  // run into slot 2.
  const char longer[65] = {};
  const struct {
    const char* what;
    std::function<void()> call;
    IsamErrorCode code;
  } cases[] = {
      {"put 0", [&] { isam::PutRecord(fb, 0, r); }, kIsamBadReference},
      {"put -3", [&] { isam::PutRecord(fb, -3, r); }, kIsamBadReference},
      {"put beyond", [&] { isam::PutRecord(fb, 3, r); }, kIsamReferenceOutside},
      {"get 0", [&] { isam::GetRecord(fb, 0, r); }, kIsamBadReference},
      {"get beyond the end", [&] { isam::GetRecord(fb, 3, r); }, kIsamShortRead},
      {"delete 0", [&] { isam::DeleteRecord(fb, 0); }, kIsamReferenceOutside},
      {"delete beyond", [&] { isam::DeleteRecord(fb, 3); }, kIsamReferenceOutside},
      // A buffer that is not one record of the set long.
      {"get into a shorter buffer", [&] { isam::GetRecord(fb, 1, &r, 60); }, kIsamShortRead},
      {"put a longer record", [&] { isam::PutRecord(fb, 1, longer); }, kIsamShortWrite},
      {"add a shorter record", [&] { isam::AddRecord(fb, &r, 63); }, kIsamShortWrite},
  };
  for (const auto& c : cases) {
    c.call();
    EXPECT_EQ(IsamError(), c.code) << c.what;
    // The first 21 bytes are the header with its update marker, which may change under the write
    // lock; the records behind it must not.
    EXPECT_EQ(ReadFileBytes(Set() + ".DAT").substr(21), before.substr(21)) << c.what;
  }
  // A double delete leaves the free chain alone.
  isam::DeleteRecord(fb, 2);
  EXPECT_TRUE(IsamOK());
  isam::DeleteRecord(fb, 2);
  EXPECT_EQ(IsamError(), kIsamReferenceOutside);
  // A put into a deleted slot would cut the free chain (every later add then
  // fails with 10170): it is refused and nothing is written.
  const std::string deleted = ReadFileBytes(Set() + ".DAT");
  isam::PutRecord(fb, 2, r);
  EXPECT_EQ(IsamError(), kIsamReferenceOutside);
  EXPECT_EQ(ReadFileBytes(Set() + ".DAT"), deleted);
  // Slot 2 is handed out once and the next add gets 3. Had the second delete chained it again,
  // slot 2 would point to itself and two records would share it.
  EXPECT_EQ(isam::AddRecord(fb, r), 2);
  EXPECT_EQ(isam::AddRecord(fb, r), 3);
  isam::Unlock(fb);
  isam::CloseSet(fb);
  EXPECT_TRUE(IsamOK());
}

// A write is refused for want of a lock or of a writable set, each with its own code. AddRecord
// returns 0 then, which is no valid reference, and the data file stays byte for byte the same.
TEST_F(IsamTest, WritesNeedTheWriteLockAndAWritableSet) {
  IsamFileBlock* fb = CreateOpen(Set());
  TestRecord r = MakeRecord(1);
  const std::string before = ReadFileBytes(Set() + ".DAT");
  EXPECT_EQ(isam::AddRecord(fb, r), 0);
  EXPECT_EQ(IsamError(), kIsamNoWriteLock);
  isam::AddKey(fb, 1, 1, "X");
  EXPECT_EQ(IsamError(), kIsamNoWriteLock);
  EXPECT_EQ(ReadFileBytes(Set() + ".DAT"), before);
  isam::CloseSet(fb);

  // Also with no lock method installed.
  Restart(isam::kNoLockMethod);
  fb = isam::OpenSet(Set());
  EXPECT_EQ(isam::AddRecord(fb, r), 0);
  EXPECT_EQ(IsamError(), kIsamNoWriteLock);
  isam::CloseSet(fb);

  IsamFileBlock* ro = isam::OpenSet(Set(), true, false, false, true);
  ASSERT_TRUE(IsamOK()) << IsamError();
  // The lock is asked for first so that the add fails because the set is read-only and not because
  // no lock is held.
  isam::WriteLock(ro);
  EXPECT_EQ(isam::AddRecord(ro, r), 0);
  EXPECT_EQ(IsamError(), kIsamReadOnly);
  isam::Unlock(ro);
  isam::CloseSet(ro);
  EXPECT_EQ(ReadFileBytes(Set() + ".DAT"), before);
}

// CloseSet sets the caller's pointer to null, but other copies of it keep the old value. The
// engine has to recognise such a copy and report an error: kIsamNotAFileBlock for a read,
// kIsamNotOpen for a second close.
TEST_F(IsamTest, CallsOnAFileblockThatIsNotOpenAreRefused) {
  IsamFileBlock* fb = CreateOpen(Set());
  IsamFileBlock* copy = fb;
  isam::CloseSet(fb);
  EXPECT_EQ(fb, nullptr);
  TestRecord r;
  isam::GetRecord(copy, 1, r);
  EXPECT_EQ(IsamError(), kIsamNotAFileBlock);
  isam::CloseSet(copy);
  EXPECT_EQ(IsamError(), kIsamNotOpen);
  fb = isam::OpenSet(Set());
  // The set has keys 1 and 2, so 3 and 0 are the nearest numbers outside.
  isam::FindKey(fb, 3, "X");
  EXPECT_EQ(IsamError(), kIsamBadKeyNumber);
  isam::FindKey(fb, 0, "X");
  EXPECT_EQ(IsamError(), kIsamBadKeyNumber);
}

// The hook gets direction 0 before a record is written and 1 for a read, and may change the
// buffer. The value given when it was set, here 7, comes back with each call.
TEST_F(IsamTest, RecordHookSeesEveryReadAndWrite) {
  IsamFileBlock* fb = CreateOpen(Set());
  // The hook is a plain function pointer, so its lambda can capture nothing and the list has to be
  // static. It is cleared in case the test runs more than once in a process.
  static std::vector<int> calls;
  calls.clear();
  isam::SetRecordHook(
      fb,
      [](void* rec, int length, int direction, intptr_t value) {
        calls.push_back(direction * 100 + static_cast<int>(value));
        if (direction == 0) static_cast<TestRecord*>(rec)->version += 1;  // changes what is written
      },
      7, false);
  TestRecord r = MakeRecord(1);
  isam::WriteLock(fb);
  const IsamRef ref = isam::AddRecord(fb, r);
  isam::Unlock(fb);
  TestRecord back;
  isam::GetRecord(fb, ref, back);
  EXPECT_EQ(back.version, 1);
  // Each entry is direction * 100 + 7: one write gives 7, and direction 1 gives 107. There are two
  // of the latter although the test reads the record back once.
  EXPECT_EQ(calls, (std::vector<int>{7, 107, 107}));
  isam::CloseSet(fb);
}

// The records go in as 30, 10, 20, 40 and get references 1 to 4, so key order and reference order
// differ and a mix-up of the two would show.
TEST_F(IsamTest, KeysAreFoundSearchedAndWalked) {
  IsamFileBlock* fb = CreateOpen(Set());
  for (int id : {30, 10, 20, 40}) AddWithKeys(fb, MakeRecord(id));
  IsamRef ref = 0;
  ShortStr key;

  EXPECT_EQ(isam::FindKey(fb, 1, Key1(20)), 3);
  EXPECT_EQ(isam::FindKey(fb, 1, Key1(21)), 0);
  EXPECT_EQ(IsamError(), kIsamKeyNotFound);
  EXPECT_EQ(isam::FindKey(fb, 1, "A"), 0);  // a prefix is not the key

  key = "A000000150";
  // SearchKey takes the first key at or above the one given and writes what it found into ref and
  // key. The text here lies between the keys of 10 and 20, so it lands on 20.
  isam::SearchKey(fb, 1, ref, key);
  EXPECT_EQ(key, Key1(20));
  EXPECT_EQ(ref, 3);
  isam::NextKey(fb, 1, ref, key);
  EXPECT_EQ(key, Key1(30));
  // From 30 the first step back reaches 20 and the second 10; the step after that fails and clears
  // the position.
  isam::PrevKey(fb, 1, ref, key);
  isam::PrevKey(fb, 1, ref, key);
  EXPECT_EQ(key, Key1(10));
  isam::PrevKey(fb, 1, ref, key);
  EXPECT_EQ(IsamError(), kIsamNoPrevKey);
  isam::PrevKey(fb, 1, ref, key);  // without a position: the last key
  EXPECT_EQ(key, Key1(40));
  key = "B";
  isam::SearchKey(fb, 1, ref, key);
  EXPECT_EQ(IsamError(), kIsamNoKeyAtOrAbove);

  // Next past the last key fails and clears the position; the next Next
  // gives the first key again.
  key = Key1(40);
  // FindKey also sets the position for Next and Prev, so the Next after it starts from the last
  // key.
  EXPECT_EQ(isam::FindKey(fb, 1, key), 4);
  isam::NextKey(fb, 1, ref, key);
  EXPECT_EQ(IsamError(), kIsamNoNextKey);
  isam::NextKey(fb, 1, ref, key);
  EXPECT_EQ(key, Key1(10));
  isam::ClearKey(fb, 1);
  isam::PrevKey(fb, 1, ref, key);
  EXPECT_EQ(key, Key1(40));

  EXPECT_TRUE(isam::KeyExists(fb, 1, Key1(30), 99));  // unique: the reference does not matter
  EXPECT_FALSE(isam::KeyExists(fb, 1, Key1(31), 1));
  EXPECT_EQ(isam::UsedKeys(fb, 1), 4);
  isam::CloseSet(fb);
}

// Equal keys are kept in order of their references, so an entry is identified by key and reference
// together. Key 2 ends up as ALPHA/1, SAME/2, SAME/5, SAME/7, SAME/9, ZULU/3. The references need
// no records behind them, as AddKey does not look at the data file.
TEST_F(IsamTest, DuplicatesAreOrderedByReference) {
  IsamFileBlock* fb = CreateOpen(Set());
  isam::WriteLock(fb);
  for (IsamRef ref : {5, 2, 9, 7}) isam::AddKey(fb, 2, ref, "SAME");
  isam::AddKey(fb, 2, 1, "ALPHA");
  isam::AddKey(fb, 2, 3, "ZULU");
  // Even where duplicates are allowed, the same key with the same reference is refused.
  isam::AddKey(fb, 2, 7, "SAME");
  EXPECT_EQ(IsamError(), kIsamKeyExists);
  isam::AddKey(fb, 1, 8, "ALPHA");
  isam::AddKey(fb, 1, 9, "ALPHA");
  EXPECT_EQ(IsamError(), kIsamKeyExists);  // no duplicates in key 1
  isam::Unlock(fb);

  EXPECT_EQ(isam::FindKey(fb, 2, "SAME"), 2);  // the first of equal keys
  IsamRef ref = 0;
  ShortStr key;
  std::vector<IsamRef> order;
  for (int i = 0; i < 4; ++i) {
    isam::NextKey(fb, 2, ref, key);
    order.push_back(ref);
  }
  // FindKey stood on SAME/2, so four steps give the other three equal keys and then ZULU's 3.
  EXPECT_EQ(order, (std::vector<IsamRef>{5, 7, 9, 3}));
  EXPECT_TRUE(isam::KeyExists(fb, 2, "SAME", 9));
  EXPECT_FALSE(isam::KeyExists(fb, 2, "SAME", 3));

  // Find with direction: the pair itself, else its neighbour.
  const struct {
    const char* key;
    IsamRef ref;
    int direction;
    const char* wantKey;
    IsamRef wantRef;
    IsamErrorCode code;
  } cases[] = {
      {"SAME", 7, 0, "SAME", 7, kIsamOk},      {"SAME", 6, 1, "SAME", 7, kIsamOk},
      {"SAME", 6, -1, "SAME", 5, kIsamOk},     {"SAME", 6, 0, "", 0, kIsamDirectionZero},
      {"ALPHA", 0, -1, "", 0, kIsamNoPrevKey}, {"ZULU", 4, 1, "", 0, kIsamNoNextKey},
      {"ZZZ", 0, -1, "ZULU", 3, kIsamOk},
  };
  // SAME/6 does not exist: direction 1 gives SAME/7, -1 gives SAME/5 and 0 an error. Nothing lies
  // below ALPHA/0 or above ZULU/4, so those searches run off the ends.
  for (const auto& c : cases) {
    ShortStr k = c.key;
    IsamRef r = c.ref;
    isam::FindKeyDirection(fb, 2, r, k, c.direction);
    EXPECT_EQ(IsamError(), c.code) << c.key << " " << c.ref << " " << c.direction;
    if (c.code == kIsamOk) {
      EXPECT_EQ(k, c.wantKey);
      EXPECT_EQ(r, c.wantRef);
    }
  }
  isam::WriteLock(fb);
  isam::DeleteKey(fb, 2, 9, "SAME");
  EXPECT_TRUE(IsamOK());
  isam::DeleteKey(fb, 2, 9, "SAME");
  EXPECT_EQ(IsamError(), kIsamDeleteKeyMissing);
  isam::DeleteKey(fb, 1, 9, "ALPHA");  // key 1's ALPHA belongs to reference 8
  EXPECT_EQ(IsamError(), kIsamDeleteKeyMissing);
  isam::Unlock(fb);
  isam::CloseSet(fb);
}

// Key 1 holds at most 18 characters. A longer key is refused and not cut, since two long keys with
// the same beginning would otherwise become equal.
TEST_F(IsamTest, KeysLongerThanTheIndexAreRefused) {
  IsamFileBlock* fb = CreateOpen(Set());
  isam::WriteLock(fb);
  isam::AddKey(fb, 1, 1, std::string(19, 'K'));
  EXPECT_EQ(IsamError(), kIsamKeyTooLong);
  isam::AddKey(fb, 1, 1, std::string(18, 'K'));
  EXPECT_TRUE(IsamOK());
  isam::Unlock(fb);
  isam::CloseSet(fb);
}

// Many keys in random order, deleted in random order: the trees split,
// spread, borrow and merge, and must always agree with a plain model.
TEST_F(IsamTest, LargeRandomWorkloadAgreesWithAModel) {
  Restart(isam::kRegionLocks, 8);  // few buffers: pages go to disk and come back
  IsamFileBlock* fb = CreateOpen(Set());
  std::mt19937 rng(42);
  std::map<int, IsamRef> model;
  std::vector<int> ids(6000);
  // The ids are distinct and run from 1 to 41994, which leaves those from 100000 on free for the
  // last part of the test.
  for (int i = 0; i < static_cast<int>(ids.size()); ++i) ids[i] = i * 7 + 1;
  std::shuffle(ids.begin(), ids.end(), rng);
  isam::WriteLock(fb);
  for (int id : ids) {
    TestRecord r = MakeRecord(id);
    const IsamRef ref = isam::AddRecord(fb, r);
    isam::AddKey(fb, 1, ref, KeyOf(r, 1));
    isam::AddKey(fb, 2, ref, KeyOf(r, 2));
    ASSERT_TRUE(IsamOK()) << IsamError();
    model[id] = ref;
  }
  std::shuffle(ids.begin(), ids.end(), rng);
  // Three quarters go, 4500 of 6000, so that pages run low enough to be merged and freed while
  // 1500 records remain to compare.
  for (std::size_t i = 0; i < ids.size() * 3 / 4; ++i) {
    const int id = ids[i];
    const IsamRef ref = model[id];
    isam::DeleteKey(fb, 1, ref, Key1(id));
    isam::DeleteKey(fb, 2, ref, Key2(id));
    isam::DeleteRecord(fb, ref);
    ASSERT_TRUE(IsamOK()) << IsamError() << " at " << i;
    model.erase(id);
  }
  isam::Unlock(fb);
  isam::CloseSet(fb);
  ASSERT_TRUE(IsamOK()) << IsamError();

  // Opening the set again makes the checks read what was written to disk and not what the first
  // fileblock still held.
  fb = isam::OpenSet(Set());
  ASSERT_TRUE(IsamOK());
  const std::multiset<int> ids2 = isamtest::VerifySet(fb);
  EXPECT_EQ(ids2.size(), model.size());
  for (const auto& [id, ref] : model) EXPECT_EQ(isam::FindKey(fb, 1, Key1(id)), ref);

  // Walking backwards gives the same keys in reverse.
  std::vector<std::string> forward, backward;
  ShortStr key;
  IsamRef ref = 0;
  isam::ClearKey(fb, 2);
  for (isam::NextKey(fb, 2, ref, key); IsamOK(); isam::NextKey(fb, 2, ref, key)) forward.push_back(key);
  // The forward walk ended in a failed Next, which cleared the position, so this walk starts at
  // the last key without a ClearKey.
  for (isam::PrevKey(fb, 2, ref, key); IsamOK(); isam::PrevKey(fb, 2, ref, key)) backward.push_back(key);
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(forward, backward);
  EXPECT_EQ(forward.size(), model.size());

  // Freed pages are reused before the index file grows.
  const auto sizeBefore = ReadFileBytes(Set() + ".IX").size();
  isam::WriteLock(fb);
  // These 500 keys fit into the pages freed by the deletes. Equal file sizes before and after show
  // that those pages came from the free chain.
  for (int id = 100000; id < 100500; ++id) {
    isam::AddKey(fb, 1, id, Key1(id));
    ASSERT_TRUE(IsamOK());
  }
  isam::Unlock(fb);
  isam::CloseSet(fb);
  EXPECT_EQ(ReadFileBytes(Set() + ".IX").size(), sizeBefore);
}

// Deleting the current key during a walk neither skips nor repeats a key: Next finds its place
// again from the last key it returned, even when pages have merged in between. In a fresh set
// reference and id agree, so deleting the even references removes 150 of the 300 keys.
TEST_F(IsamTest, WalkingWhileDeletingContinuesFromTheLastKey) {
  IsamFileBlock* fb = CreateOpen(Set());
  for (int id = 1; id <= 300; ++id) AddWithKeys(fb, MakeRecord(id));
  isam::WriteLock(fb);
  IsamRef ref = 0;
  ShortStr key;
  int seen = 0;
  isam::ClearKey(fb, 1);
  for (isam::NextKey(fb, 1, ref, key); IsamOK(); isam::NextKey(fb, 1, ref, key)) {
    ++seen;
    if (ref % 2 == 0) isam::DeleteKey(fb, 1, ref, key);
    ASSERT_TRUE(IsamOK());
  }
  EXPECT_EQ(seen, 300);
  EXPECT_EQ(isam::UsedKeys(fb, 1), 150);
  // Without auto-reposition a changed index loses the place.
  isam::SetAutoReposition(fb, 1, false);
  isam::ClearKey(fb, 1);
  isam::NextKey(fb, 1, ref, key);
  // With repositioning off, this change to the tree makes the place unknown, and both directions
  // report it, each with its own code, until a new position is set.
  isam::DeleteKey(fb, 1, ref, key);
  isam::NextKey(fb, 1, ref, key);
  EXPECT_EQ(IsamError(), kIsamPositionLostNext);
  isam::PrevKey(fb, 1, ref, key);
  EXPECT_EQ(IsamError(), kIsamPositionLostPrev);
  isam::Unlock(fb);
  isam::CloseSet(fb);
}

// A set opened with the last argument false belongs to one station, so adds and key changes work
// without WriteLock, which a networked set refuses.
TEST_F(IsamTest, SetsOpenedWithoutNetworkWriteBackAtClose) {
  isam::CreateSet(Set(), sizeof(TestRecord), 2, TwoKeys());
  IsamFileBlock* fb = isam::OpenSet(Set(), false, false, false, false);
  ASSERT_TRUE(IsamOK());
  for (int id = 1; id <= 100; ++id) {
    TestRecord r = MakeRecord(id);
    const IsamRef ref = isam::AddRecord(fb, r);
    isam::AddKey(fb, 1, ref, KeyOf(r, 1));
    isam::AddKey(fb, 2, ref, KeyOf(r, 2));
  }
  // Only appended so far: the set on disk is still the empty one, unmarked.
  EXPECT_EQ(At<uint8_t>(ReadFileBytes(Set() + ".DAT"), 20), 0);
  isam::Flush(fb);
  EXPECT_EQ(At<uint8_t>(ReadFileBytes(Set() + ".DAT"), 20), 0);
  // The set is reopened after this to prove that all 100 records and their keys reached the disk.
  isam::CloseSet(fb);
  ASSERT_TRUE(IsamOK());
  fb = isam::OpenSet(Set());
  EXPECT_EQ(isamtest::VerifySet(fb).size(), 100u);
  isam::CloseSet(fb);
}

// ---- exclusive access ----

TEST_F(IsamTest, CreateAndDeleteNeedTheSetClosedEverywhere) {
  // The open fileblock holds a shared lock on the set. Create, delete and a claim each need it
  // exclusively, so all three fail even though the holder is this same process.
  IsamFileBlock* fb = CreateOpen(Set());
  AddWithKeys(fb, MakeRecord(1));
  isam::CreateSet(Set(), sizeof(TestRecord), 2, TwoKeys());
  EXPECT_EQ(IsamError(), kIsamLockedByOther);
  isam::DeleteSet(Set());
  EXPECT_EQ(IsamError(), kIsamLockedByOther);
  {
    IsamExclusiveClaim claim;
    EXPECT_FALSE(claim.acquire(Set()));
    EXPECT_EQ(IsamError(), kIsamLockedByOther);
  }
  // The refused calls must not have touched the files: the one record and its keys are still
  // there.
  EXPECT_EQ(isamtest::VerifySet(fb).size(), 1u);
  isam::CloseSet(fb);

  // Under a claim no one else opens the set, but this process may.
  IsamExclusiveClaim claim;
  ASSERT_TRUE(claim.acquire(Set()));
  fb = isam::OpenSet(Set());
  ASSERT_TRUE(IsamOK()) << IsamError();
  claim.release();
  // The open fileblock took its own shared sentinel when the claim went.
  isam::DeleteSet(Set());
  // If the release had dropped the lock without leaving a shared one for fb, this delete would
  // remove the files under an open set.
  EXPECT_EQ(IsamError(), kIsamLockedByOther);
  isam::CloseSet(fb);
  isam::DeleteSet(Set());
  EXPECT_TRUE(IsamOK()) << IsamError();
  EXPECT_FALSE(plat::FileExists(Set() + ".DAT"));
  EXPECT_FALSE(plat::FileExists(Set() + ".IX"));
  EXPECT_FALSE(plat::FileExists(Set() + ".DIA"));
  isam::DeleteSet(Set());
  EXPECT_EQ(IsamError(), kIsamFileNotFound);
}

}  // namespace
}  // namespace foundation
