// Damage in the body of the demo's master files, as a disk or a careless
// copy leaves it. An index entry of any kind whose layout the program knows
// that names another record, a deleted slot or a slot beyond the file is
// refused as damage (10010) when it is read, walked or written: no record
// shows under a key that does not name it, none is overwritten, and the
// next open offers the repair, which puts every key right again.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "masterdata/articlefile.h"
#include "masterdata/sampledata.h"
#include "masterdata/tests/keydamage.h"
#include "masterdata/tests/knownkinds.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/io/testsupport/tempdir.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

using foundation::IsamFileBlock;
using testing::Damage;
using testing::kDamages;
using testing::kKnownKinds;
using testing::KnownKind;
using testing::PointEntry;
using testing::SlotBytes;
using testing::TwoEntries;

constexpr auto kAnswerEveryBox = plat::ModalScript::OtherMessages::Answer;

class DamagedKeysTest : public testing::DemoMasterFileTest {};

// What is done with the damaged entry, on a freshly damaged set each.
enum class Use { Read, List, Save };

TEST_F(DamagedKeysTest, EveryKnownKindRefusesADamagedEntryWhenReadListedOrSavedAndOffersTheRepair) {
  for (const KnownKind& kind : kKnownKinds) {
    const foundation::ShortStr name = kind.setName();
    const auto names = foundation::IsamSetFileNames(name);
    // An index set's keys name another set's records, which are read there.
    const bool recordsElsewhere = testing::KeysNameAnotherSet(name);
    const auto recordNames = foundation::IsamSetFileNames(testing::RecordsSetOf(name));
    const std::string soundData = plat::testkit::ReadFileBytes(names.data);
    const std::string soundIndex = plat::testkit::ReadFileBytes(names.index);
    const std::string soundRecords = plat::testkit::ReadFileBytes(recordNames.data);
    const std::string soundRecordIndex = plat::testkit::ReadFileBytes(recordNames.index);
    const auto putBack = [&] {
      plat::testkit::WriteFileBytes(recordNames.data, soundRecords);
      plat::testkit::WriteFileBytes(recordNames.index, soundRecordIndex);
      plat::testkit::WriteFileBytes(names.data, soundData);
      plat::testkit::WriteFileBytes(names.index, soundIndex);
    };
    for (const Damage& damage : kDamages) {
      for (const Use use : {Use::Read, Use::List, Use::Save}) {
        SCOPED_TRACE(name + ": " + damage.what + ", " +
                     (use == Use::Read   ? "read"
                      : use == Use::List ? "listed"
                                         : "saved"));
        putBack();
        const auto [entry, slot] = damage.apply(name);
        const std::string there = SlotBytes(name, kind.recordLength, slot);
        std::vector<uint8_t> record(static_cast<std::size_t>(kind.recordLength), 0xEE);
        const auto handedOut = [&] {
          return !there.empty() && std::memcmp(record.data(), there.data(), record.size()) == 0;
        };
        IsamFileBlock* fb = foundation::isam::OpenSet(name);
        ASSERT_NE(fb, nullptr) << foundation::IsamError();
        IsamFileBlock* records =
            recordsElsewhere ? foundation::isam::OpenSet(testing::RecordsSetOf(name)) : fb;
        ASSERT_NE(records, nullptr) << foundation::IsamError();
        IsamRef ref = 0;
        if (use == Use::Read) {
          foundation::IsamFindKey(fb, entry.keyNr, ref, entry.key);
          if (foundation::IsamOK()) foundation::IsamGetRecord(records, ref, record.data(), record.size());
          EXPECT_EQ(foundation::IsamError(), foundation::kIsamDamaged);
          EXPECT_FALSE(handedOut()) << "the record the entry names was handed out";
        } else if (use == Use::List) {
          // Every other entry reads, the damaged one is refused.
          int refused = 0;
          foundation::IsamRewindKey(fb, entry.keyNr);
          for (int step = 0; step < 10000; ++step) {
            foundation::ShortStr key;
            foundation::IsamNextKey(fb, entry.keyNr, ref, key);
            if (foundation::IsamOK()) foundation::IsamGetRecord(records, ref, record.data(), record.size());
            if (foundation::IsamError() == foundation::kIsamNoNextKey) break;
            if (!foundation::IsamOK()) {
              EXPECT_EQ(foundation::IsamError(), foundation::kIsamDamaged);
              ++refused;
            } else {
              EXPECT_NE(key, entry.key) << "the damaged entry listed a record";
            }
          }
          EXPECT_EQ(refused, 1);
        } else {
          // Saved over without a read first: the slot stays as it was.
          if (records != fb) foundation::IsamLockFile(records);
          foundation::IsamLockFile(fb);
          foundation::IsamFindKey(fb, entry.keyNr, ref, entry.key);
          if (foundation::IsamOK()) foundation::IsamPutRecord(records, ref, record.data(), record.size());
          EXPECT_FALSE(foundation::IsamOK());
          foundation::IsamUnlockFile(fb);
          if (records != fb) foundation::IsamUnlockFile(records);
        }
        if (records != fb) foundation::isam::CloseSet(records);
        foundation::isam::CloseSet(fb);
        EXPECT_EQ(SlotBytes(name, kind.recordLength, slot), there);
        // The next open offers the repair.
        fb = foundation::isam::OpenSet(name);
        EXPECT_EQ(fb, nullptr);
        EXPECT_EQ(foundation::IsamError(), foundation::kIsamDamaged);
        if (fb) foundation::isam::CloseSet(fb);
      }
    }
    putBack();
  }
}

// The article of the report: its number's entry damaged to name the next
// article. The look-up tells the damage instead of showing the other
// article, the save overwrites nothing, and the repair the next open offers
// brings both articles back under their own numbers.
TEST_F(DamagedKeysTest, AnArticleWhoseEntryNamesTheNextArticleIsNeitherShownNorSavedOverAndTheRepairMendsIt) {
  const foundation::ShortStr name = ArticleSetName();
  const auto [first, second] = TwoEntries(name);
  OpenArticleFile();
  FindArticleByNumber(first.key);
  const foundation::ShortStr firstText = articleState().main.text1.str();
  FindArticleByNumber(second.key);
  const foundation::ShortStr secondText = articleState().main.text1.str();
  ASSERT_NE(firstText, secondText);
  CloseMasterFiles();
  PointEntry(name, first, second.ref);
  const std::string secondBytes = SlotBytes(name, kArticleRecordLength, second.ref);

  OpenArticleFile();
  ASSERT_TRUE(articleState().open);
  EXPECT_THROW(FindArticleByNumber(first.key), foundation::EIsam);
  EXPECT_NE(articleState().main.text1.str(), secondText);
  ClearArticleRecord();
  articleState().main.text1 = "ueberschrieben";
  EXPECT_THROW((void)SaveArticle(first.key), foundation::EIsam);
  CloseMasterFiles();
  EXPECT_EQ(SlotBytes(name, kArticleRecordLength, second.ref), secondBytes);

  plat::ModalScript boxes(kAnswerEveryBox);
  OpenArticleFile();
  ASSERT_TRUE(articleState().open);
  EXPECT_FALSE(boxes.messages().empty()) << "no repair offered";
  FindArticleByNumber(first.key);
  EXPECT_TRUE(articleState().found);
  EXPECT_EQ(articleState().main.text1.str(), firstText);
  FindArticleByNumber(second.key);
  EXPECT_EQ(articleState().main.text1.str(), secondText);
}

}  // namespace
}  // namespace masterdata
