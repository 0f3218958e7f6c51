#include "masterdata/wordindex.h"

#include <gtest/gtest.h>

#include "foundation/isamretry.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

using foundation::IsamRef;

TEST(WordIndexFolding, FoldsAndCutsIntoPieces) {
  struct Case {
    std::string text;
    std::vector<std::string> pieces;
  };
  const std::vector<Case> cases = {
      {"\x84rger", {"AERG", "RGER"}},  // Ärger typed in lower case
      {"Schraube", {"SCHR", "AUBE"}},
      {"a-b", {}},
      {"Rohr", {"ROHR"}},
      {"Rohre", {"ROHR", "OHRE"}},
      {"  Gro\xE1"
       "e 15mm  x ",
       {"GROS", "OSSE", "15MM"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SearchPieces(normaliseSearchWord(c.text)), c.pieces) << c.text;
  }
  EXPECT_EQ(normaliseSearchWord("\x8E\x99\x9A\xE1-x"), "AEOEUESS X");
  // Umlauts fold to two letters: more than 15 pieces are cut to 15.
  EXPECT_EQ(SearchPieces(normaliseSearchWord(std::string(20, ' ') + "ab cd ef gh ij kl mn op qr st uv wx yz "
                                                                    "ab cd ef gh"))
                .size(),
            15u);
}

class WordIndexTest : public testing::MasterFileTest {
 protected:
  void TearDown() override {
    CloseWordIndex();
    MasterFileTest::TearDown();
  }
  static void Build(const std::vector<std::pair<std::string, std::vector<IsamRef>>>& runs) {
    WordIndexBuilder builder;
    for (const auto& [piece, refs] : runs) {
      for (IsamRef ref : refs) builder.add(piece, ref);
    }
    ASSERT_TRUE(builder.write(WordIndexKind::Articles));
  }
  static std::vector<IsamRef> Range(IsamRef from, IsamRef to) {
    std::vector<IsamRef> refs;
    for (IsamRef r = from; r <= to; ++r) refs.push_back(r);
    return refs;
  }
  static WordIndexResult Search(const std::string& text) {
    EXPECT_TRUE(OpenWordIndex(WordIndexKind::Articles));
    auto result = FindWordIndexHits(text);
    CloseWordIndex();
    return result;
  }
  // Changes the stored start and count of a piece.
  static void Damage(const std::string& piece, int32_t start, int32_t count) {
    foundation::IsamFileBlock* fb = nullptr;
    foundation::IsamOpenFile(fb, WordIndexSetName(WordIndexKind::Articles));
    IsamRef ref = 0;
    foundation::IsamFindKey(fb, 1, ref, piece);
    WordIndexRecord r;
    foundation::IsamGetRecord(fb, ref, r);
    r.start = start;
    r.count = count;
    foundation::IsamLockFile(fb);
    foundation::IsamPutRecord(fb, ref, r);
    foundation::IsamUnlockFile(fb);
    foundation::IsamCloseFile(fb);
  }
};

TEST_F(WordIndexTest, MergesRunsAcrossBlocks) {
  Build({{"ROHR", Range(1, 40000)}, {"KUPF", {2, 15001, 20000, 39999, 50000}}, {"MESS", {7}}});
  auto result = Search("Kupf-Rohr");
  EXPECT_EQ(result.hits, (std::vector<IsamRef>{2, 15001, 20000, 39999}));
  EXPECT_FALSE(result.tooMany);
  EXPECT_TRUE(Search("Messing Kupf").hits.empty());
  EXPECT_TRUE(Search("Kupfer").hits.empty());     // KUPF and PFER
  EXPECT_TRUE(Search("Rohr Zink").hits.empty());  // a piece no key begins with
  EXPECT_FALSE(Search("a b").searched);
}

TEST_F(WordIndexTest, TooManyCommonHitsAreCutWithANotice) {
  Build({{"ROHR", Range(1, 20000)}, {"KUPF", Range(1, 20000)}});
  plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
  auto result = Search("Kupf Rohr");
  EXPECT_EQ(result.hits.size(), 15000u);
  EXPECT_TRUE(result.tooMany);
  ASSERT_EQ(boxes.messages().size(), 1u);
  EXPECT_EQ(boxes.messages()[0].text, "Schnittmenge zu groß!");
  result = Search("Rohr");
  EXPECT_EQ(result.hits.size(), 15000u);
  EXPECT_FALSE(result.tooMany);
  EXPECT_EQ(boxes.messages().size(), 1u);
}

TEST_F(WordIndexTest, DamagedIndexesAreReadSafely) {
  Build({{"ROHR", Range(1, 10)}, {"KUPF", Range(5, 12)}});
  Damage("KUPF", 10, -3);
  EXPECT_TRUE(Search("Kupf").hits.empty());  // a negative count reads as none
  // Runs lie in piece order: KUPF's 8 references, then ROHR's 10.
  Damage("KUPF", 15, 1000000);  // a run past the end of the file
  EXPECT_EQ(Search("Kupf").hits, (std::vector<IsamRef>{8, 9, 10}));
  Damage("KUPF", -4, 3);
  EXPECT_TRUE(Search("Kupf").hits.empty());
  // References beyond the article file are skipped.
  OpenArticleFile();
  for (int i = 0; i < 6; ++i) {
    ClearArticleRecord();
    ASSERT_TRUE(SaveArticle("A" + std::to_string(i)));
  }
  EXPECT_EQ(Search("Rohr").hits, Range(1, 6));
  // A cut reference file ends the run.
  CloseMasterFiles();
  const auto list = WordIndexListName(WordIndexKind::Articles);
  auto bytes = plat::testkit::ReadFileBytes(list);
  plat::testkit::WriteFileBytes(list, bytes.substr(0, 4 * (8 + 3) + 2));
  EXPECT_EQ(Search("Rohr").hits, Range(1, 3));
}

}  // namespace
}  // namespace masterdata
