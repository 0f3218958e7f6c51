// The repairs of the article and bill-of-materials files.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "foundation/helpers.h"
#include "masterdata/articlefile.h"
#include "masterdata/bomfile.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/testsupport/harness.h"
#include "platform/testsupport/tempdir.h"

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

TEST_F(ReorganisationTest, ARefusedRepairLeavesTheFileClosed) {
  WriteSet(ArticleSetName(), 2, std::vector<ArticleRecord>{Main("Z1", -1)});
  foundation::isam::WriteUpdateMarker(ArticleSetName(), true);
  std::filesystem::copy_file(Names().data, Names().backup);
  plat::ModalScript boxes(kAnswerEveryBox);
  OpenArticleFile();
  EXPECT_FALSE(articleState().open);
  EXPECT_EQ(ArticleFileBlock(), nullptr);
  EXPECT_NE(boxes.messages().back().text.find("liegt neben der Datei"), std::string::npos);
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

TEST_F(ReorganisationTest, RefusedRunsChangeNothing) {
  struct Case {
    const char* what;
    std::function<void(ReorganisationTest&)> arrange;
    const char* textPart;
  };
  const std::vector<Case> cases = {
      {"backup beside data",
       [](ReorganisationTest&) { std::filesystem::copy_file(Names().data, Names().backup); },
       "liegt neben der Datei"},
      {"foreign record length",
       [](ReorganisationTest&) {
         std::filesystem::rename(Names().data, Names().backup);
         auto bytes = plat::testkit::ReadFileBytes(Names().backup);
         bytes[12] = 100;  // the header's record length
         plat::testkit::WriteFileBytes(Names().backup, bytes);
       },
       "nicht die Satzl"},
      {"not whole records",
       [](ReorganisationTest&) {
         auto bytes = plat::testkit::ReadFileBytes(Names().data);
         plat::testkit::WriteFileBytes(Names().data, bytes + "xyz");
       },
       "nicht die Satzl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    foundation::IsamDeleteFileSet(ArticleSetName());
    std::filesystem::remove(Names().backup);
    WriteSet(ArticleSetName(), 2, std::vector<ArticleRecord>{Main("K1", -1)});
    c.arrange(*this);
    const bool hadData = std::filesystem::exists(Names().data);
    const auto before = plat::testkit::ReadFileBytes(hadData ? Names().data : Names().backup);
    plat::ModalScript boxes(kAnswerEveryBox);
    EXPECT_FALSE(ReorganiseArticleFile());
    ASSERT_FALSE(boxes.messages().empty());
    EXPECT_NE(boxes.messages().back().text.find(c.textPart), std::string::npos)
        << boxes.messages().back().text;
    EXPECT_EQ(plat::testkit::ReadFileBytes(hadData ? Names().data : Names().backup), before);
  }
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
