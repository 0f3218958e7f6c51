/*
 * Files, lists, renames, deletes, upgrades and rebuilds info store entries in real files and
 * checks what is left. Tests save through SaveInfoStoreEntry, then look through Hits and
 * IndexKeys, which open the store files and close them again around one question. A hit carries a
 * ref, so a test that formats its line opens the store once more and leaves the closing to
 * TearDown. The switch identifyByNumber in the shared storeState() decides whether a save adds an
 * entry or replaces one, and has to be set before the first save.
 */
#include "masterdata/storefile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/daynumber.h"
#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/io/testsupport/tempdir.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

using foundation::IsamRef;
using foundation::Real48;

class StoreFileTest : public testing::MasterFileTest {
 protected:
  // Tests that end on StoreListLine leave the store files open, so they are closed here before the
  // base fixture tears down.
  void TearDown() override {
    CloseStoreFiles();
    MasterFileTest::TearDown();
  }
  // Designation and subject are fixed, so two calls with the same arguments give the same entry,
  // and a test varies just the argument it is about.
  static InfoStoreRecord Entry(const std::string& customer, uint16_t date, const std::string& number,
                               long double amount = 10) {
    InfoStoreRecord r;
    r.customerKey = customer;
    r.date = date;
    r.designation = "RECHNUNG";
    r.number = number;
    r.amount = Real48(amount);
    r.subject = "Heizung";
    return r;
  }
  // The hits are a copy that outlives the close, but reading through their refs needs the store
  // open again. The default filter ' ' takes every designation.
  static std::vector<StoreHit> Hits(const std::string& customer, char filter = ' ') {
    EXPECT_TRUE(OpenStoreFiles());
    auto hits = CollectStoreHits(customer, filter);
    CloseStoreFiles();
    return hits;
  }
  // Counts the keys of one index through a file block of its own while the store is open. In these
  // tests index 1 counts the entries marked for resubmission and index 8 counts all entries.
  static int32_t IndexKeys(int keyNr) {
    EXPECT_TRUE(OpenStoreFiles());
    IsamRef ref = 0;
    // Any set handle of "VOS2" counts its keys.
    foundation::IsamFileBlock* fb = nullptr;
    foundation::IsamOpenFile(fb, StoreIndexSetName());
    const int32_t count = foundation::isam::UsedKeys(fb, keyNr);
    foundation::IsamCloseFile(fb);
    CloseStoreFiles();
    (void)ref;
    return count;
  }
};

TEST_F(StoreFileTest, FilingTheSameEntryTwiceLeavesOne) {
  ASSERT_TRUE(SaveInfoStoreEntry(Entry("kunde", 40000, "R1")));
  ASSERT_TRUE(SaveInfoStoreEntry(Entry("kunde", 40000, "R1")));
  EXPECT_EQ(Hits("kunde").size(), 1u);
  ASSERT_TRUE(SaveInfoStoreEntry(Entry("kunde", 40000, "R1", 20)));  // another amount: another entry
  EXPECT_EQ(Hits("kunde").size(), 2u);
  // An entry without a customer key is refused with false, not filed under an empty key.
  EXPECT_FALSE(SaveInfoStoreEntry(Entry("", 40000, "R9")));
}

TEST_F(StoreFileTest, WithTheNumberSettingANewAmountReplacesTheEntry) {
  // From here the amount no longer tells two entries apart: saving R1 with 99 after R1 with 10
  // leaves one hit, where the test above gets two.
  storeState().identifyByNumber = true;
  ASSERT_TRUE(SaveInfoStoreEntry(Entry("kunde", 40000, "R1")));
  ASSERT_TRUE(SaveInfoStoreEntry(Entry("kunde", 40000, "R1", 99)));
  const auto hits = Hits("kunde");
  ASSERT_EQ(hits.size(), 1u);
  ASSERT_TRUE(OpenStoreFiles());
  // The blanks belong to the match: a longer amount such as 199.00 would not pass.
  EXPECT_NE(StoreListLine(hits[0].ref).find("    99.00"), std::string::npos);
}

TEST_F(StoreFileTest, EntriesAreListedOldestFirstWithTheirLine) {
  // Filed as 40100, 40000, 39000, so the ascending dates in the hits cannot come from the order of
  // filing.
  ASSERT_TRUE(SaveInfoStoreEntry(Entry("k", 40100, "B")));
  ASSERT_TRUE(SaveInfoStoreEntry(Entry("k", 40000, "A")));
  auto other = Entry("k", 39000, "C");
  other.designation = "ANGEBOT";
  ASSERT_TRUE(SaveInfoStoreEntry(other));
  const auto hits = Hits("k");
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(static_cast<long>(hits[0].date), 39000);
  EXPECT_EQ(static_cast<long>(hits[2].date), 40100);
  // The filter compares with the designation: 'R' keeps the two RECHNUNG entries and drops
  // ANGEBOT.
  EXPECT_EQ(Hits("k", 'R').size(), 2u);
  EXPECT_TRUE(Hits("niemand").empty());
  ASSERT_TRUE(OpenStoreFiles());
  // hits[1] is the entry of day 40000. Its line has fixed columns: 13 characters of designation, 9
  // of number, the date and a blank, 34 of subject, and the amount right-aligned in 10.
  EXPECT_EQ(StoreListLine(hits[1].ref), "RECHNUNG     A        " +
                                            foundation::DateToMaskStr("dd.mm.yyyy", 40000) + " " +
                                            foundation::FitToLength("Heizung", 34) + "     10.00");
}

TEST_F(StoreFileTest, ResubmissionDateIsKeyedOnlyWhenSet) {
  ASSERT_TRUE(SaveInfoStoreEntry(Entry("k", 40000, "A")));
  // An entry without resubmission adds no key to index 1. After the second save index 1 holds one
  // key and index 8 holds two.
  EXPECT_EQ(IndexKeys(1), 0);
  auto due = Entry("k", 40000, "B");
  due.resubmission = 1;
  due.resubmissionDate = 40010;
  ASSERT_TRUE(SaveInfoStoreEntry(due));
  EXPECT_EQ(IndexKeys(1), 1);
  EXPECT_EQ(IndexKeys(8), 2);
}

TEST_F(StoreFileTest, AnEntryThatCannotBeFiledKeepsTheSameOldOne) {
  storeState().identifyByNumber = true;
  ASSERT_TRUE(SaveInfoStoreEntry(Entry("k", 40000, "R1", 10)));
  const auto names = foundation::IsamSetFileNames(StoreSetName());
  {
    // The limit is the present size of the data file, so the second save fails as soon as it has
    // to make that file longer. The block ends the limit before the store is read again.
    testing::FileSizeLimit full(std::filesystem::file_size(names.data));
    ASSERT_TRUE(full.active());
    // The save may report the failure as false or as EIsam; both are accepted, because the test is
    // about the old entry surviving.
    try {
      EXPECT_FALSE(SaveInfoStoreEntry(Entry("k", 40000, "R1", 99)));
    } catch (const foundation::EIsam&) {
    }
  }
  plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);  // a rebuild after the failed write-back
  const auto hits = Hits("k");
  ASSERT_EQ(hits.size(), 1u);
  ASSERT_TRUE(OpenStoreFiles());
  EXPECT_NE(StoreListLine(hits[0].ref).find("    10.00"), std::string::npos);
}

TEST_F(StoreFileTest, RenamingMovesAndDeletingRemovesTheEntries) {
  ASSERT_TRUE(SaveInfoStoreEntry(Entry("alt", 40000, "A")));
  ASSERT_TRUE(SaveInfoStoreEntry(Entry("alt", 40001, "B")));
  ASSERT_TRUE(SaveInfoStoreEntry(Entry("neu", 40002, "C")));
  // Two entries lie under "alt" and one under "neu", yet two are left afterwards, not three: with
  // true as the last argument the move does not simply add up.
  EXPECT_TRUE(RenameStoreEntries("alt", "neu", true));
  EXPECT_TRUE(Hits("alt").empty());
  EXPECT_EQ(Hits("neu").size(), 2u);
  EXPECT_TRUE(DeleteStoreEntriesOfCustomer("neu"));
  EXPECT_TRUE(Hits("neu").empty());
  // Counting index 8 also shows that neither customer key left a key behind.
  EXPECT_EQ(IndexKeys(8), 0);
}

TEST_F(StoreFileTest, OldRecordsAreUpgraded) {
  auto r = Entry("k", 40000, "A");
  r.version = 1;
  // A mark in the old type field, so that the blanking by the upgrade can be seen. The
  // resubmission date is filled from the entry's own date, 40000.
  r.type[0] = 'X';
  UpgradeStoreRecord(r);
  EXPECT_EQ(static_cast<long>(r.version), 2);
  EXPECT_EQ(static_cast<long>(r.resubmissionDate), 40000);
  EXPECT_EQ(CharsOf(r.type), std::string(10, ' '));
  EXPECT_EQ(r.fileName, "        ");
}

TEST_F(StoreFileTest, SettingsAreCreatedOrReadAsFarAsTheyGo) {
  LoadStoreSettings();
  EXPECT_EQ(storeState().criterionCaptions[2], "Suchkriterium 3");
  // Neither file is there at the first load, so both are created. A term record takes 44 bytes: 3
  // for the code and 41 for the text, each with its length byte.
  EXPECT_EQ(plat::testkit::ReadFileBytes(Path("suchbeg.vos")).size(), 250u * 44u);
  EXPECT_EQ(plat::testkit::ReadFileBytes(Path("vostpar.dat")).size(), 1064u);
  std::string terms;
  const ShortString<2> code("AB");
  const ShortString<40> text("Altbau");
  terms.append(reinterpret_cast<const char*>(&code), 3).append(reinterpret_cast<const char*>(&text), 41);
  terms.append("\x02XY", 3);  // a cut second record
  plat::testkit::WriteFileBytes(Path("suchbeg.vos"), terms);
  // Four bytes, a length of 3 and "Ort": enough for the first caption, while the second one reads
  // as empty.
  plat::testkit::WriteFileBytes(Path("vostpar.dat"), std::string("\x03"
                                                                 "Ort",
                                                                 4));
  LoadStoreSettings();
  EXPECT_EQ(LookUpSearchTermText(1, "AB"), "Altbau");
  EXPECT_EQ(LookUpSearchTermText(1, "XY"), "");
  EXPECT_EQ(LookUpSearchTermText(1, ""), "");
  EXPECT_EQ(storeState().criterionCaptions[0], "Ort");
  EXPECT_EQ(storeState().criterionCaptions[1], "");
}

TEST_F(StoreFileTest, RepairRebuildsBothSetsFromTheEntries) {
  ASSERT_TRUE(SaveInfoStoreEntry(Entry("k", 40000, "A")));
  auto due = Entry("k", 40001, "B");
  // No resubmission date is set here: the flag alone gives the entry its key in index 1, as the
  // count after the rebuild shows.
  due.resubmission = 1;
  ASSERT_TRUE(SaveInfoStoreEntry(due));
  // A note a dead station left names slots of the store before the rebuild.
  std::ofstream(Path("vos.VJN")) << "VOSNOTE1";
  plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
  ASSERT_TRUE(ReorganizeStoreFiles());
  EXPECT_EQ(boxes.messages()[0].text, "Fehler in Datenbank (VOS)! Reorganisation (J/N) ?");
  EXPECT_FALSE(std::filesystem::exists(Path("vos.VJN")));
  EXPECT_EQ(Hits("k").size(), 2u);
  EXPECT_EQ(IndexKeys(1), 1);
  EXPECT_EQ(IndexKeys(8), 2);
}

}  // namespace
}  // namespace masterdata
