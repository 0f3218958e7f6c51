// After a kill-safe station's unclean end every set it had open is checked
// before use. The layout of every master file the program writes is known
// to that check once the program opens the file: each key is compared with
// the bytes of the record it names, except a key the record alone does not
// tell. The demo's master files pass whole; a key that names another
// record's bytes is refused as damage (10010), which offers the repair.

#include <gtest/gtest.h>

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
#include "masterdata/tests/masterfixture.h"
#include "platform/testsupport/harness.h"
#include "platform/io/testsupport/tempdir.h"

namespace masterdata {
namespace {

using foundation::IsamFileBlock;

class KnownLayoutCheckTest : public testing::MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    std::string error;
    ASSERT_TRUE(WriteSampleMasterData(0, error)) << error;
    CloseMasterFiles();
  }
  // The set (the service set unless named), checked as it opens.
  static IsamFileBlock* OpenChecked(const foundation::ShortStr& name = ServiceSetName()) {
    return OpenSetChecked(name);
  }
};

// Every master kind the program writes, whose layout the check knows.
struct KnownKind {
  foundation::ShortStr (*setName)();
  int recordLength;
  int keyCount;  // of the demo's set
};
const KnownKind kKnownKinds[] = {
    {ServiceSetName, kServiceRecordLength, 2}, {LongTextSetName, kLongTextRecordLength, 1},
    {StoreSetName, kStoreRecordLength, 3},     {ArticleSetName, kArticleRecordLength, 2},
    {AddressSetName, kAddressRecordLength, 3}, {CustomerSerialSetName, kSerialRecordLength, 3},
    {BomSetName, kBomRecordLength, 2},         {ContentsSetName, kContentsRecordLength, 1},
};

std::string DataFileOf(const foundation::ShortStr& name) {
  return foundation::IsamSetFileNames(name).data;
}

// Where the records of the first two entries of the key lie whose texts
// differ, read from the set as it stands.
std::pair<IsamRef, IsamRef> TwoKeyedRecords(const foundation::ShortStr& name, int keyNr = 1) {
  IsamFileBlock* fb = foundation::isam::OpenSet(name);
  EXPECT_NE(fb, nullptr) << name;
  if (!fb) return {0, 0};
  std::pair<IsamRef, IsamRef> refs{0, 0};
  foundation::ShortStr first;
  testing::ForEachKey(fb, keyNr, [&](IsamRef ref, const foundation::ShortStr& key) {
    if (refs.first == 0) {
      refs.first = ref;
      first = key;
    } else if (refs.second == 0 && key != first) {
      refs.second = ref;
    }
  });
  foundation::isam::CloseSet(fb);
  return refs;
}

// The records at `refs` change places in the data file; their keys stay.
void SwapRecords(const foundation::ShortStr& name, int recordLength, std::pair<IsamRef, IsamRef> refs) {
  const std::string data = DataFileOf(name);
  const std::size_t length = static_cast<std::size_t>(recordLength),
                    a = static_cast<std::size_t>(refs.first) * length,
                    b = static_cast<std::size_t>(refs.second) * length;
  std::string bytes = plat::testkit::ReadFileBytes(data);
  ASSERT_TRUE(a > 0 && b > 0 && a + length <= bytes.size() && b + length <= bytes.size()) << name;
  for (std::size_t i = 0; i < length; ++i) std::swap(bytes[a + i], bytes[b + i]);
  plat::testkit::WriteFileBytes(data, bytes);
}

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

}  // namespace
}  // namespace masterdata
