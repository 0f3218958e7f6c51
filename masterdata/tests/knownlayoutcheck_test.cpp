// After a kill-safe station's unclean end every set it had open is checked
// before use. The layout of every master file the program writes is known
// to that check once the program opens the file: each key is compared with
// the bytes of the record it names, except a key the record alone does not
// tell. The demo's master files pass whole; a key that names another
// record's bytes is refused as damage (10010), which offers the repair.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "masterdata/addressfile.h"
#include "masterdata/articlefile.h"
#include "masterdata/bomfile.h"
#include "masterdata/contentsfile.h"
#include "masterdata/longtextfile.h"
#include "masterdata/sampledata.h"
#include "masterdata/serialfile.h"
#include "masterdata/servicefile.h"
#include "masterdata/storefile.h"
#include "masterdata/tests/knownkinds.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/testsupport/harness.h"
#include "platform/io/testsupport/tempdir.h"

namespace masterdata {
namespace {

using foundation::IsamFileBlock;
using testing::DataFileOf;
using testing::kKnownKinds;
using testing::KnownKind;
using testing::SwapRecords;
using testing::TwoKeyedRecords;

class KnownLayoutCheckTest : public testing::DemoMasterFileTest {
 protected:
  // The set (the service set unless named), checked as it opens.
  static IsamFileBlock* OpenChecked(const foundation::ShortStr& name = ServiceSetName()) {
    return OpenSetChecked(name);
  }
};

TEST_F(KnownLayoutCheckTest, TheDemoSetOfEachKnownLayoutPassesTheCheckWithEveryKeyComparedToItsRecord) {
  for (const KnownKind& kind : kKnownKinds) {
    const foundation::ShortStr name = kind.setName();
    EXPECT_NE(foundation::KnownLayoutOf(DataFileOf(name), kind.recordLength, kind.keyCount), nullptr)
        << name << ": the check would compare no key with its record";
    IsamFileBlock* fb = OpenChecked(name);
    EXPECT_NE(fb, nullptr) << name << ": " << foundation::IsamError();
    if (fb) foundation::isam::CloseSet(fb);
  }
}

// The master files whose records behind a keyed head carry no key
// (articles, long texts, addresses) open whole as well: only a layout known
// to key every record has its live records counted against key 1.
TEST_F(KnownLayoutCheckTest, EveryWholeDemoMasterFileOpens) {
  using foundation::MasterFile;
  for (const foundation::ShortStr& name :
       {ArticleSetName(), ServiceSetName(), BomSetName(), ContentsSetName(),
        foundation::MasterFileSetName(MasterFile::LongTexts),
        foundation::MasterFileSetName(MasterFile::Addresses)}) {
    IsamFileBlock* fb = OpenChecked(name);
    EXPECT_NE(fb, nullptr) << name << ": " << foundation::IsamError();
    if (fb) foundation::isam::CloseSet(fb);
  }
}

TEST_F(KnownLayoutCheckTest, AKeyNamingAnotherRecordsBytesIsRefusedAsDamage) {
  for (const KnownKind& kind : kKnownKinds) {
    const foundation::ShortStr name = kind.setName();
    SwapRecords(name, kind.recordLength, TwoKeyedRecords(name));
    IsamFileBlock* fb = OpenChecked(name);
    if (fb) foundation::isam::CloseSet(fb);
    EXPECT_EQ(fb, nullptr) << name;
    EXPECT_EQ(foundation::IsamError(), foundation::kIsamDamaged) << name;
  }
}

// Stored files the program writes otherwise than its save, and keys that
// come from outside the program's records: each set opens whole.
struct AcceptedFile {
  const char* what;
  foundation::ShortStr (*setName)();
  void (*write)();
};

// Adds an entry to key `keyNr` of the set that names the record of the
// first entry of key 1.
void AddForeignKey(const foundation::ShortStr& name, int keyNr, const foundation::ShortStr& text) {
  const IsamRef ref = TwoKeyedRecords(name).first;
  IsamFileBlock* fb = foundation::isam::OpenSet(name);
  ASSERT_NE(fb, nullptr) << name;
  foundation::IsamLockFile(fb);
  foundation::IsamAddKey(fb, keyNr, ref, text);
  EXPECT_TRUE(foundation::IsamOK()) << name << " key " << keyNr;
  foundation::IsamUnlockFile(fb);
  foundation::isam::CloseSet(fb);
}

const AcceptedFile kAcceptedFiles[] = {
    {"a repaired address file: key 1 in lower case, the record's key name as saved", AddressSetName,
     [] {
       ASSERT_TRUE(OpenAddressFile());
       ClearAddressRecord();
       addressState().lines[2] = "Meier Bau";
       ASSERT_TRUE(WriteAddress("Meier-Bau"));
       CloseAddressFile();
       plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
       ASSERT_TRUE(ReorganizeAddressFile());
     }},
    {"a contents entry under a key longer than its record holds", ContentsSetName,
     [] {
       ASSERT_TRUE(OpenContentsFile());
       ASSERT_TRUE(WriteContentsEntryOf("HEIZUNGSWARTUNG", kContentsServices, "Wartung", "L1001", "L1010"));
       CloseContentsFile();
     }},
    {"a key 2 of the bills of materials from outside", BomSetName,
     [] { AddForeignKey(BomSetName(), 2, "FREMD"); }},
    {"keys 2 and 3 of the serial lines from outside", CustomerSerialSetName,
     [] {
       AddForeignKey(CustomerSerialSetName(), 2, "FREMD");
       AddForeignKey(CustomerSerialSetName(), 3, "FREMD");
     }},
};

TEST_F(KnownLayoutCheckTest, WhatTheProgramWritesAndKeysNoRecordTellsPassTheCheck) {
  for (const AcceptedFile& file : kAcceptedFiles) {
    file.write();
    CloseMasterFiles();
    IsamFileBlock* fb = OpenChecked(file.setName());
    EXPECT_NE(fb, nullptr) << file.what << ": " << foundation::IsamError();
    if (fb) foundation::isam::CloseSet(fb);
  }
}

// With the extended database the article file has six keys: the EAN (3) and
// the alternative number (4) name the extension record behind the article,
// key 6 the program never fills.
TEST_F(KnownLayoutCheckTest, TheKeysOfAnArticlesExtensionAreComparedWithItsRecord) {
  foundation::config().options.extendedDatabase = true;
  foundation::config().articleBaseName = "maternu";
  OpenArticleFile();
  for (const char* number : {"X1", "X2"}) {
    ClearArticleRecord();
    articleState().main.text1 = number;
    articleState().extension.ean = std::string("400") + number;
    articleState().extension.alternativeNumber = std::string("ALT-") + number;
    ASSERT_TRUE(SaveArticle(number)) << number;
  }
  CloseMasterFiles();
  const foundation::ShortStr name = ArticleSetName();
  AddForeignKey(name, 6, "FREMD");
  IsamFileBlock* fb = OpenChecked(name);
  EXPECT_NE(fb, nullptr) << foundation::IsamError();
  if (fb) foundation::isam::CloseSet(fb);
  for (int keyNr : {3, 4}) EXPECT_NE(TwoKeyedRecords(name, keyNr).second, 0) << "key " << keyNr;
  SwapRecords(name, kArticleRecordLength, TwoKeyedRecords(name, 3));
  fb = OpenChecked(name);
  if (fb) foundation::isam::CloseSet(fb);
  EXPECT_EQ(fb, nullptr);
  EXPECT_EQ(foundation::IsamError(), foundation::kIsamDamaged);
}

// The sets the engine opened since the start that lie in the test's
// directory.
std::vector<std::string> SetsOpenedIn(const std::string& dir) {
  std::vector<std::string> sets;
  for (const std::string& data : foundation::IsamSetsOpened())
    if (data.starts_with(dir) && plat::FileExists(data)) sets.push_back(data);
  return sets;
}

// A station of its own, killed in the middle: kill-safe, its number from
// the station log, every set open for writing.
void DieHolding(const std::string& log, const std::vector<std::string>& sets) {
  const pid_t child = plat::testkit::ForkChild([&] {
    foundation::isam::StopEngine();
    foundation::ResetStationState();
    foundation::isamDurable() = false;
    foundation::TakeStationNumber(log);
    if (!foundation::IsamOK() || foundation::isam::StartEngine(foundation::isam::kRegionLocks, 30) != 30)
      return 1;
    for (const std::string& set : sets) {
      if (!foundation::isam::OpenSet(set)) return 2;
    }
    ::raise(SIGKILL);
    return 3;
  });
  ASSERT_EQ(plat::testkit::WaitChild(child), 128 + SIGKILL);
}

// The next station, a process of its own, kill-safe or durable: how many of
// the sets it found damaged at its open (more than 100: another failure).
int RefusedByNextStation(const std::string& log, const std::vector<std::string>& sets, bool durable) {
  const pid_t child = plat::testkit::ForkChild([&] {
    foundation::isam::StopEngine();
    foundation::ResetStationState();
    foundation::isamDurable() = durable;
    foundation::TakeStationNumber(log);
    if (!foundation::IsamOK() || foundation::isam::StartEngine(foundation::isam::kRegionLocks, 30) != 30)
      return 101;
    int refused = 0;
    for (const std::string& set : sets) {
      IsamFileBlock* fb = foundation::isam::OpenSet(set);
      if (fb) {
        foundation::isam::CloseSet(fb);
      } else if (foundation::IsamError() == foundation::kIsamDamaged) {
        ++refused;
      } else {
        return 102;
      }
    }
    foundation::isam::StopEngine();
    foundation::FreeStationNumber();
    return refused;
  });
  return plat::testkit::WaitChild(child);
}

// Every set the program opened while it wrote the demo's master data, as
// the engine's own list has them (so a set added later is not missed): its
// layout is known to the check; after a kill-safe station died holding them
// all, the next station, kill-safe or durable, opens each whole one and
// refuses each with a key that names a record not giving it.
TEST_F(KnownLayoutCheckTest, EverySetTheProgramOpensPassesTheCheckAfterAnUncleanEndUnlessAKeyIsDamaged) {
  const std::vector<std::string> sets = SetsOpenedIn(dir_.path());
  for (const foundation::ShortStr& name : {StoreSetName(), StoreIndexSetName(), AddressSetName()})
    EXPECT_NE(std::find(sets.begin(), sets.end(), DataFileOf(name)), sets.end()) << name;
  std::map<std::string, std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    if (entry.is_regular_file()) kept[entry.path().string()] = plat::testkit::ReadFileBytes(entry.path());
  }
  for (const std::string& data : sets) {
    const std::string bytes = plat::testkit::ReadFileBytes(data);
    int32_t head[5] = {};
    std::memcpy(head, bytes.data(), std::min(bytes.size(), sizeof head));
    EXPECT_NE(foundation::KnownLayoutOf(data, head[3], head[4] & 0xFF), nullptr)
        << data << ": the check would compare no key with its record";
  }
  // The directory as the demo left it, without station log or register.
  const auto restore = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      if (entry.is_regular_file() && !kept.contains(entry.path().string()))
        std::filesystem::remove(entry.path());
    }
    for (const auto& [path, held] : kept) plat::testkit::WriteFileBytes(path, held);
  };
  const std::string log = Path(foundation::kStationLogName);
  for (const bool durable : {false, true}) {
    DieHolding(log, sets);
    EXPECT_EQ(RefusedByNextStation(log, sets, durable), 0) << (durable ? "durable" : "kill-safe");
  }
  for (const std::string& data : sets) {
    restore();
    const std::string bytes = plat::testkit::ReadFileBytes(data);
    int32_t head[5] = {};
    std::memcpy(head, bytes.data(), std::min(bytes.size(), sizeof head));
    SwapRecords(data, head[3], TwoKeyedRecords(data));
    DieHolding(log, sets);
    EXPECT_EQ(RefusedByNextStation(log, {data}, true), 1) << data;
  }
}

}  // namespace
}  // namespace masterdata
