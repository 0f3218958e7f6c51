// The repairs of the article and bill-of-materials files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/helpers.h"
#include "masterdata/articlefile.h"
#include "masterdata/bomfile.h"
#include "masterdata/longtextfile.h"
#include "masterdata/sampledata.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/testsupport/harness.h"
#include "platform/io/testsupport/tempdir.h"

namespace masterdata {
namespace {

using foundation::IsamFileBlock;
using foundation::IsamRef;

constexpr auto kAnswerEveryBox = plat::ModalScript::OtherMessages::Answer;

class ReorganisationTest : public testing::MasterFileTest {
 protected:
  // Writes records straight into a new set, as a damaged file holds them.
  template <typename Record>
  static void WriteSet(const ShortStr& name, int keyCount, const std::vector<Record>& records) {
    foundation::IsamKeyTable keys = foundation::MasterFileLayoutOf(foundation::MasterFile::Articles).keys;
    foundation::isam::CreateSet(name, sizeof(Record), keyCount, keys);
    IsamFileBlock* fb = foundation::isam::OpenSet(name);
    ASSERT_TRUE(foundation::IsamOK()) << foundation::IsamError();
    foundation::isam::WriteLock(fb);
    for (const auto& r : records) foundation::isam::AddRecord(fb, r);
    foundation::isam::Unlock(fb);
    foundation::isam::CloseSet(fb);
  }
  static ArticleRecord Main(const std::string& number, IsamRef link, const std::string& text = "") {
    ArticleRecord r;
    r.header.key = number;
    r.header.link = link;
    r.header.type = kArticleMain;
    r.text1 = text;
    return r;
  }
  static ArticleRecord Follower(const std::string& number, IsamRef link, uint16_t type) {
    ArticleRecord r = Main(number, link);
    r.header.type = type;
    return r;
  }
  // Number → the types of its chain, for every article key 1 lists.
  static std::map<std::string, std::vector<int>> Articles() {
    std::map<std::string, std::vector<int>> out;
    IsamFileBlock* fb = ArticleFileBlock();
    testing::ForEachKey(fb, 1, [&](IsamRef ref, const ShortStr& key) {
      auto& types = out[key];
      for (IsamRef at = ref; at > 0 && types.size() < 10;) {
        ArticleRecord r;
        foundation::isam::GetRecord(fb, at, r);
        types.push_back(r.header.type);
        at = r.header.link;
      }
    });
    return out;
  }
  static foundation::IsamFileNames Names() { return foundation::IsamSetFileNames(ArticleSetName()); }
};

TEST_F(ReorganisationTest, ArticleChainsAreRewrittenInOrderAndDuplicatesKeepTheFirst) {
  std::vector<ArticleRecord> records = {
      Main("A1", 2, "erstes"),               // 1
      Follower("A1", 3, kArticleExtension),  // 2
      Follower("A1", -1, kArticleDatanormText),
      Main("A2", 4, "zweites"),               // 4: links to itself
      Main("A1", -1, "doppelt"),              // 5
      Main("A3", 7, "drittes"),               // 6
      Follower("XX", -1, kArticleExtension),  // 7: another article's record
  };
  records[0].text2.length = 99;  // a damaged length byte empties the line
  WriteSet(ArticleSetName(), 2, records);
  plat::ModalScript boxes(kAnswerEveryBox);
  ASSERT_TRUE(ReorganiseArticleFile());
  EXPECT_EQ(boxes.messages().size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(Names().backup));

  OpenArticleFile();
  ASSERT_TRUE(articleState().open);
  const auto articles = Articles();
  EXPECT_EQ(articles.at("A1"), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(articles.at("A2"), (std::vector<int>{1}));
  EXPECT_EQ(articles.at("A3"), (std::vector<int>{1}));
  FindArticleByNumber("A1");
  EXPECT_EQ(articleState().main.text1, "erstes");
  EXPECT_TRUE(articleState().main.text2.empty());
  EXPECT_EQ(foundation::isam::FileLength(ArticleFileBlock()) - 1, 6);  // the second A1 kept in the data
}

// A backup whose chains a damaged byte broke: a chain record whose number
// lost one byte is restored with its article under the article's number,
// and a record no chain reaches any more is counted; whenever the copy
// changed or left out a record, the user is told how many and the backup is
// kept as it was.
TEST_F(ReorganisationTest, ARecordOfABrokenChainIsRestoredOrKeptAndTold) {
  const auto record = [](const std::string& number, IsamRef link, uint16_t type, const std::string& text) {
    ArticleRecord r = Main(number, link, text);
    r.header.type = type;
    return r;
  };
  const std::vector<ArticleRecord> sound = {
      record("A0000027", 2, kArticleMain, "Siphon"),            // 1
      record("A0000027", 3, kArticleExtension, "Erweiterung"),  // 2
      record("A0000027", 4, kArticleDatanormText, "Siphon aus Rotguss"),
      record("A0000027", -1, kArticleDatanormText, "Nennweite 10"),
      record("A0000028", 6, kArticleMain, "Bogen"),  // 5
      record("A0000028", -1, kArticleExtension, "Bogen-Erweiterung"),
  };
  const std::vector<std::string> siphon = {"Siphon", "Erweiterung", "Siphon aus Rotguss", "Nennweite 10"};
  const std::vector<std::string> bogen = {"Bogen", "Bogen-Erweiterung"};
  struct Case {
    const char* what;
    std::function<void(std::vector<ArticleRecord>&)> damage;
    std::vector<std::string> siphon, bogen;  // each chain's texts after the repair
    const char* told;                        // empty: nothing changed or left out
  };
  const std::vector<Case> cases = {
      {"one bit of the second record's number", [](auto& r) { r[1].header.key.chars[0] ^= 4; }, siphon, bogen,
       "1 Satz mit besch"},
      {"one bit inside a text record's number", [](auto& r) { r[2].header.key.chars[4] ^= 0x10; }, siphon,
       bogen, "1 Satz mit besch"},
      {"the last character of the last record's number", [](auto& r) { r[3].header.key.chars[7] ^= 1; },
       siphon, bogen, "1 Satz mit besch"},
      {"a link that leads outside the file",
       [](auto& r) { r[2].header.link = 99; },
       {"Siphon", "Erweiterung", "Siphon aus Rotguss"},
       bogen,
       "1 Satz lie"},
      {"a link into another article's chain",
       [](auto& r) { r[4].header.link = 3; },
       siphon,
       {"Bogen"},
       "1 Satz lie"},
      {"nothing", [](auto&) {}, siphon, bogen, ""},
  };
  const std::string aside = foundation::IsamForceExtension(Names().data, "S01");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CloseMasterFiles();
    foundation::IsamDeleteFileSet(ArticleSetName());
    std::filesystem::remove(aside);
    std::vector<ArticleRecord> records = sound;
    c.damage(records);
    WriteSet(ArticleSetName(), 2, records);
    std::filesystem::rename(Names().data, Names().backup);
    const std::string backup = plat::testkit::ReadFileBytes(Names().backup);

    plat::ModalScript boxes(kAnswerEveryBox);
    OpenArticleFile();
    ASSERT_TRUE(articleState().open);
    for (const auto& [number, texts] : {std::pair{"A0000027", c.siphon}, std::pair{"A0000028", c.bogen}}) {
      std::vector<std::string> chain;
      IsamRef ref = 0;
      foundation::IsamFindKey(ArticleFileBlock(), 1, ref, number);
      for (; ref > 0 && chain.size() < 10;) {
        ArticleRecord r;
        foundation::isam::GetRecord(ArticleFileBlock(), ref, r);
        EXPECT_EQ(r.header.key, std::string_view(number)) << r.text1.str();
        chain.push_back(r.text1.str());
        ref = r.header.link;
      }
      EXPECT_EQ(chain, texts) << number;
    }
    ASSERT_FALSE(boxes.messages().empty());
    const std::string told = boxes.messages().back().text;
    EXPECT_EQ(told.find("Reorganisation beendet!"), 0u) << told;
    EXPECT_EQ(std::filesystem::exists(aside), *c.told != '\0');
    if (*c.told == '\0') {
      EXPECT_EQ(told, "Reorganisation beendet!");
      continue;
    }
    EXPECT_NE(told.find(c.told), std::string::npos) << told;
    EXPECT_NE(told.find(aside), std::string::npos) << told;
    if (std::filesystem::exists(aside)) {
      EXPECT_EQ(plat::testkit::ReadFileBytes(aside), backup);
    }
    EXPECT_FALSE(std::filesystem::exists(Names().backup));
  }
}

// The demo's articles restored from a backup alone, sound or with one bit
// flipped in the number of an article's second chain record: every article
// comes back with its whole text, its long text too; a sound backup ends
// with the bare notice and is erased, a damaged one is told and kept.
TEST_F(ReorganisationTest, TheDemoArticlesComeBackWholeFromTheirBackup) {
  constexpr std::size_t kFlipped = 80 * sizeof(ArticleRecord) + 5;  // A0000027's second record, its number
  std::string error;
  ASSERT_TRUE(WriteSampleMasterData(0, error)) << error;
  const auto textOf = [](const std::string& number) {
    FindArticleByNumber(number);
    std::string text;
    for (int line = 0, lines = BuildArticleText(); line < lines; ++line)
      text += articleState().textLines[static_cast<std::size_t>(line)] + "|";
    return text;
  };
  OpenArticleFile();
  const std::string siphon = textOf("A0000027");
  ASSERT_NE(siphon.find("Siphon aus Rotguss, Nennweite 10"), std::string::npos) << siphon;
  const auto before = Articles();
  CloseMasterFiles();
  const std::string sound = plat::testkit::ReadFileBytes(Names().data);
  ArticleRecord second;
  std::memcpy(&second, sound.data() + 80 * sizeof(ArticleRecord), sizeof second);
  ASSERT_EQ(second.header.key, std::string_view("A0000027"));
  const auto secondType = second.header.type;  // a copy: the record is packed
  ASSERT_NE(secondType, kArticleMain);
  const std::string aside = foundation::IsamForceExtension(Names().data, "S01");

  for (const bool flipped : {false, true}) {
    SCOPED_TRACE(flipped ? "one bit flipped" : "sound");
    std::string backup = sound;
    if (flipped) backup[kFlipped] = static_cast<char>(backup[kFlipped] ^ 4);
    plat::testkit::WriteFileBytes(Names().backup, backup);
    std::filesystem::remove(Names().data);
    std::filesystem::remove(aside);

    plat::ModalScript boxes(kAnswerEveryBox);
    OpenArticleFile();
    ASSERT_TRUE(articleState().open);
    EXPECT_EQ(Articles(), before);
    EXPECT_EQ(textOf("A0000027"), siphon);
    CloseMasterFiles();
    ASSERT_FALSE(boxes.messages().empty());
    const std::string told = boxes.messages().back().text;
    EXPECT_FALSE(std::filesystem::exists(Names().backup));
    if (!flipped) {
      EXPECT_EQ(told, "Reorganisation beendet!");
      EXPECT_FALSE(std::filesystem::exists(aside));
      continue;
    }
    EXPECT_NE(told.find("1 Satz mit besch"), std::string::npos) << told;
    EXPECT_NE(told.find(aside), std::string::npos) << told;
    if (std::filesystem::exists(aside)) {
      EXPECT_EQ(plat::testkit::ReadFileBytes(aside), backup);
    }
  }
}

TEST_F(ReorganisationTest, OpeningADamagedArticleFileRepairsIt) {
  WriteSet(ArticleSetName(), 2, std::vector<ArticleRecord>{Main("R1", -1, "Rohr")});
  foundation::isam::WriteUpdateMarker(ArticleSetName(), true);
  plat::ModalScript boxes(kAnswerEveryBox);
  OpenArticleFile();
  ASSERT_TRUE(articleState().open);
  FindArticleByNumber("R1");
  EXPECT_TRUE(articleState().found);
  EXPECT_EQ(boxes.messages().front().text, "Fehler in Datenbank (Material)! Reorganisation (J/N) ?");
}

// A backup beside a data file marked changed: the copy that loses nothing
// is used, the other set aside under a new name, and the user told which.
TEST_F(ReorganisationTest, ABackupBesideAMarkedDataFileIsSettledWithoutLoss) {
  struct Case {
    const char* what;
    bool cutData;           // the data file lost its last records
    const char* usedText;   // what the notice says
    const char* asideName;  // the copy set aside
  };
  const std::vector<Case> cases = {
      {"whole data file", false, "Die Datei wird reorganisiert", "S01"},
      {"data file cut short", true, "unvollst", "D01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    foundation::IsamDeleteFileSet(ArticleSetName());
    std::filesystem::remove(Names().backup);
    for (const char* ext : {"S01", "D01"})
      std::filesystem::remove(foundation::IsamForceExtension(Names().data, ext));
    // The backup holds three articles; the data file the same three, or
    // (cut) only the first of them while its head counts all three.
    WriteSet(ArticleSetName(), 2, std::vector<ArticleRecord>{Main("Z1", -1), Main("Z2", -1), Main("Z3", -1)});
    std::filesystem::copy_file(Names().data, Names().backup);
    foundation::isam::WriteUpdateMarker(ArticleSetName(), foundation::kIsamMarkerChanging);
    if (c.cutData) std::filesystem::resize_file(Names().data, 2 * sizeof(ArticleRecord));
    const std::string asideSource = c.cutData ? Names().data : Names().backup;
    const auto asideBytes = plat::testkit::ReadFileBytes(asideSource);
    const std::string aside = foundation::IsamForceExtension(Names().data, c.asideName);

    plat::ModalScript boxes(kAnswerEveryBox);
    OpenArticleFile();
    ASSERT_TRUE(articleState().open);
    EXPECT_EQ(Articles().size(), 3u);
    CloseMasterFiles();
    EXPECT_FALSE(std::filesystem::exists(Names().backup));
    EXPECT_EQ(plat::testkit::ReadFileBytes(aside), asideBytes);
    bool told = false;
    for (const auto& m : boxes.messages())
      told =
          told || (m.text.find(c.usedText) != std::string::npos && m.text.find(aside) != std::string::npos);
    EXPECT_TRUE(told);
  }
}

// A data file marked changed and cut short beside a backup cut shorter or
// longer: where both are copies of one set, the data file's records win and
// the backup adds those the data file lost; copies of different sets are
// not mixed, the one with more whole records is used. Both are kept.
TEST_F(ReorganisationTest, TwoDamagedCopiesGiveTheRicherStateAndAreBothKept) {
  constexpr std::size_t kSlot = sizeof(ArticleRecord);
  const auto articles = [](const std::string& prefix, const std::string& text) {
    std::vector<ArticleRecord> records;
    for (int i = 1; i <= 6; ++i) records.push_back(Main(prefix + std::to_string(i), -1, text));
    return records;
  };
  struct Case {
    const char* what;
    std::vector<ArticleRecord> backup, data;
    std::size_t backupWhole, dataWhole;  // records left whole in each
    std::map<std::string, std::string> restored;
  };
  std::vector<ArticleRecord> changed = articles("Z", "alt");
  changed[0].text1 = "neu";
  const std::vector<Case> cases = {
      {"the data file newer and shorter",
       articles("Z", "alt"),
       changed,
       5,
       3,
       {{"Z1", "neu"}, {"Z2", "alt"}, {"Z3", "alt"}, {"Z4", "alt"}, {"Z5", "alt"}}},
      {"the data file newer and longer",
       articles("Z", "alt"),
       changed,
       2,
       5,
       {{"Z1", "neu"}, {"Z2", "alt"}, {"Z3", "alt"}, {"Z4", "alt"}, {"Z5", "alt"}}},
      {"copies of different sets",
       articles("Y", "y"),
       articles("Z", "z"),
       4,
       3,
       {{"Y1", "y"}, {"Y2", "y"}, {"Y3", "y"}, {"Y4", "y"}}},
  };
  std::vector<std::string> asides;
  for (const char* extension : {"S01", "S02", "D01"})
    asides.push_back(foundation::IsamForceExtension(Names().data, extension));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CloseMasterFiles();
    foundation::IsamDeleteFileSet(ArticleSetName());
    for (const auto& aside : asides) std::filesystem::remove(aside);
    WriteSet(ArticleSetName(), 2, c.backup);
    std::string backup = plat::testkit::ReadFileBytes(Names().data);
    backup.resize((1 + c.backupWhole) * kSlot + kSlot / 2);
    WriteSet(ArticleSetName(), 2, c.data);
    foundation::isam::WriteUpdateMarker(ArticleSetName(), foundation::kIsamMarkerChanging);
    std::string data = plat::testkit::ReadFileBytes(Names().data);
    data.resize((1 + c.dataWhole) * kSlot + kSlot / 2);
    plat::testkit::WriteFileBytes(Names().data, data);
    plat::testkit::WriteFileBytes(Names().backup, backup);

    plat::ModalScript boxes(kAnswerEveryBox);
    OpenArticleFile();
    ASSERT_TRUE(articleState().open);
    std::map<std::string, std::string> restored;
    for (const auto& [number, types] : Articles()) {
      FindArticleByNumber(number);
      restored[number] = articleState().main.text1.str();
    }
    EXPECT_EQ(restored, c.restored);
    CloseMasterFiles();
    std::string told;
    for (const auto& m : boxes.messages()) told += m.text + "\n";
    EXPECT_NE(told.find("(" + std::to_string(c.dataWhole) + " ganze S"), std::string::npos) << told;
    EXPECT_NE(told.find("(" + std::to_string(c.backupWhole) + " ganze S"), std::string::npos) << told;
    EXPECT_FALSE(std::filesystem::exists(Names().backup));
    std::vector<std::string> kept;
    for (const auto& aside : asides)
      if (std::filesystem::exists(aside)) kept.push_back(plat::testkit::ReadFileBytes(aside));
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> originals = {data, backup};
    std::sort(originals.begin(), originals.end());
    EXPECT_EQ(kept, originals);
  }
}

TEST_F(ReorganisationTest, ABackupAloneIsTheSource) {
  WriteSet(ArticleSetName(), 2, std::vector<ArticleRecord>{Main("B1", -1, "aus Sicherung")});
  std::filesystem::rename(Names().data, Names().backup);
  plat::ModalScript boxes(kAnswerEveryBox);
  ASSERT_TRUE(ReorganiseArticleFile());
  EXPECT_FALSE(std::filesystem::exists(Names().backup));
  OpenArticleFile();
  FindArticleByNumber("B1");
  EXPECT_TRUE(articleState().found);
}

// A damaged backup gives back every whole record it holds, and the user
// learns how many its head promised and how many came back; the next open
// finds a sound set. Beside it no data file, or the unfinished copy of a run.
TEST_F(ReorganisationTest, ADamagedBackupIsRestoredAsFarAsItHoldsWholeRecords) {
  constexpr int kArticles = 6;
  constexpr std::size_t kSlot = sizeof(ArticleRecord);
  struct Case {
    const char* what;
    std::function<void(std::string& bytes)> damage;
    std::size_t restored;
    const char* told;
  };
  const std::vector<Case> cases = {
      {"cut inside a record", [](std::string& b) { b.resize(4 * kSlot + 50); }, 3, "Kopfsatz nennt 6 S"},
      {"cut at a record end", [](std::string& b) { b.resize(5 * kSlot); }, 4, "Kopfsatz nennt 6 S"},
      {"wild record length",
       [](std::string& b) {
         b[12] = '\xFF', b[13] = '\xFF', b[14] = '\xFF', b[15] = '\x7F';  // the head's record length
       },
       kArticles, "Kopfsatz ist unlesbar"},
  };
  for (const bool besideUnfinishedCopy : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (besideUnfinishedCopy ? ", beside an unfinished copy" : ""));
      CloseMasterFiles();
      foundation::IsamDeleteFileSet(ArticleSetName());
      std::filesystem::remove(foundation::IsamForceExtension(Names().data, "S01"));
      std::vector<ArticleRecord> records;
      for (int i = 1; i <= kArticles; ++i) records.push_back(Main("D" + std::to_string(i), -1));
      WriteSet(ArticleSetName(), 2, records);
      auto bytes = plat::testkit::ReadFileBytes(Names().data);
      c.damage(bytes);
      plat::testkit::WriteFileBytes(Names().backup, bytes);
      std::filesystem::remove(Names().data);
      if (besideUnfinishedCopy) {
        WriteSet(ArticleSetName(), 2, std::vector<ArticleRecord>{Main("D1", -1)});
        foundation::isam::WriteUpdateMarker(ArticleSetName(), foundation::kIsamMarkerRebuilding);
      }

      plat::ModalScript boxes(kAnswerEveryBox);
      OpenArticleFile();
      ASSERT_TRUE(articleState().open);
      EXPECT_EQ(Articles().size(), c.restored);
      ASSERT_FALSE(boxes.messages().empty());
      const std::string told = boxes.messages().back().text;
      EXPECT_NE(told.find(c.told), std::string::npos) << told;
      EXPECT_NE(told.find("wiederhergestellt wurden " + std::to_string(c.restored)), std::string::npos)
          << told;
      // The damaged backup is kept aside, never used again as a backup.
      EXPECT_FALSE(std::filesystem::exists(Names().backup));
      EXPECT_EQ(plat::testkit::ReadFileBytes(foundation::IsamForceExtension(Names().data, "S01")), bytes);
      CloseMasterFiles();
      plat::ModalScript again(kAnswerEveryBox);
      OpenArticleFile();
      EXPECT_TRUE(articleState().open);
      EXPECT_TRUE(again.messages().empty());
    }
  }
}

// A data file shorter than its head beside its backup (a kill between the
// creation of a run's new file and its head): discarded, and the set rebuilt
// from the backup.
TEST_F(ReorganisationTest, AShortDataFileBesideItsBackupIsRebuiltFromTheBackup) {
  WriteSet(ArticleSetName(), 2, std::vector<ArticleRecord>{Main("S1", -1, "Sicher"), Main("S2", -1)});
  std::filesystem::rename(Names().data, Names().backup);
  plat::testkit::WriteFileBytes(Names().data, std::string(10, '\0'));
  plat::ModalScript boxes(kAnswerEveryBox);
  OpenArticleFile();
  ASSERT_TRUE(articleState().open);
  EXPECT_EQ(Articles().size(), 2u);
  FindArticleByNumber("S1");
  EXPECT_EQ(articleState().main.text1, "Sicher");
  EXPECT_FALSE(std::filesystem::exists(Names().backup));
}

TEST_F(ReorganisationTest, ASetOpenElsewhereIsNotReorganised) {
  WriteSet(ArticleSetName(), 2, std::vector<ArticleRecord>{Main("O1", -1)});
  IsamFileBlock* other = foundation::isam::OpenSet(ArticleSetName());
  ASSERT_TRUE(foundation::IsamOK());
  const auto before = plat::testkit::ReadFileBytes(Names().data);
  plat::ModalScript boxes(kAnswerEveryBox);
  EXPECT_FALSE(ReorganiseArticleFile());
  EXPECT_NE(boxes.messages().back().text.find("anderen Station"), std::string::npos);
  EXPECT_EQ(plat::testkit::ReadFileBytes(Names().data), before);
  EXPECT_FALSE(std::filesystem::exists(Names().backup));
  foundation::isam::CloseSet(other);
}

TEST_F(ReorganisationTest, BillsKeepTheirComponentsInOrder) {
  auto head = [](const std::string& number, IsamRef link) {
    BomRecord r;
    r.type = kBomHead;
    r.number = number;
    r.link = link;
    r.text = "Bill " + number;
    return r;
  };
  auto component = [](const std::string& number, IsamRef link) {
    BomRecord r;
    r.type = kBomComponent;
    r.number = number;
    r.link = link;
    return r;
  };
  std::vector<BomRecord> records = {
      head("S1", 2),        // 1
      component("K1", 3),   // 2
      head("X", 4),         // 3: a foreign record, passed over
      component("", 5),     // 4: empty, dropped
      component("K2", -1),  // 5
      head("S2", 6),        // 6: links to itself
  };
  records[2].chain = 0;
  WriteSet(BomSetName(), 2, records);
  plat::ModalScript boxes(kAnswerEveryBox);
  ASSERT_TRUE(ReorganiseBomFile());
  ASSERT_TRUE(OpenBomFile());
  Bom bom;
  ASSERT_TRUE(FindBom("S1", bom)) << foundation::IsamError();
  ASSERT_EQ(bom.components.size(), 2u);
  EXPECT_EQ(bom.components[0].number, "K1");
  EXPECT_EQ(bom.components[1].number, "K2");
  ASSERT_TRUE(FindBom("S2", bom));
  EXPECT_TRUE(bom.components.empty());
  EXPECT_EQ(bom.head.text, "Bill S2");
  CloseBomFile();
}

}  // namespace
}  // namespace masterdata
