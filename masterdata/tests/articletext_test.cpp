/*
 * Checks how an article's printed lines are put together from its short texts, long texts and
 * Datanorm halves, and how long-text chains come through damage and repair. The fixture opens both
 * ISAM files, AddLongText writes a chain record by record, and MakeArticle stores an article and
 * leaves it loaded in articleState(). BuildArticleText works on that shared state, so the article
 * has to be made before Built() is called. The later tests need no article: they hand a chain's
 * head to ReadLongText, after writing bad links into stored records or reorganising the file.
 */
#include <gtest/gtest.h>

#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "masterdata/articlefile.h"
#include "masterdata/longtextfile.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

using foundation::IsamRef;
using foundation::Real48;

class ArticleTextTest : public testing::MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    // Set before the article file is opened; MakeArticle later follows the main record's link to
    // an extension record.
    foundation::config().options.extendedArticleRecord = true;
    OpenArticleFile();
    ASSERT_TRUE(openLongTextFile());
  }
  // Adds a long text of (line1, line2) records; line2 "\0" marks a one-line record.
  static void AddLongText(const std::string& key,
                          const std::vector<std::pair<std::string, std::string>>& records) {
    auto* fb = foundation::masterDataGlobals()[foundation::MasterFile::LongTexts].fileBlock;
    ASSERT_NE(fb, nullptr);
    foundation::IsamLockFile(fb);
    IsamRef next = kNoLink;
    // Written from the last record to the first, because a record stores the reference of its
    // successor, which is known once that one has been added. With two records, the second goes in
    // with kNoLink, the first with the second's reference, and next ends as the head.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
      LongTextRecord r;
      r.key = key;
      r.link = next;
      SetChars(r.line1, it->first);
      // The mark is a string of length one. Built from the plain literal "\0" it would be empty,
      // as that constructor stops at the NUL. An empty second line is therefore not the mark and
      // goes through SetChars.
      if (it->second == std::string(1, '\0')) {
        r.line2[0] = 0;
      } else {
        SetChars(r.line2, it->second);
      }
      // In reverse order this holds in the last pass, for records.front(); the head gets kind 1
      // and its followers 0.
      const bool first = it + 1 == records.rend();
      r.kind = first ? 1 : 0;
      foundation::IsamAddRecord(fb, next, r);
    }
    // One key for the whole chain, on its head; the other records are reached through their links.
    foundation::IsamAddKey(fb, 1, next, key);
    foundation::IsamUnlockFile(fb);
  }
  // An article with a text key, a long-text key and Datanorm halves.
  static void MakeArticle(char textKey, const std::string& longTextKey,
                          const std::vector<std::tuple<char, std::string, std::string>>& halves = {}) {
    // Saves the article, then its Datanorm texts, then patches markers and keys into the stored
    // halves, since textLines carries text alone.
    ClearArticleRecord();
    articleState().main.text1 = "Kurz eins";
    articleState().main.text2 = "Kurz zwei";
    articleState().main.longTextKey = longTextKey;
    ASSERT_TRUE(SaveArticle("ART"));
    if (!halves.empty()) {
      // Emptied first, so that lines left by an earlier BuildArticleText are not saved along with
      // the halves.
      articleState().textLines = {};
      for (std::size_t i = 0; i < halves.size(); ++i) articleState().textLines[i] = std::get<2>(halves[i]);
      ASSERT_TRUE(SaveArticleDatanormText("ART"));
      // Set the markers and keys of the stored halves.
      auto* fb = ArticleFileBlock();
      IsamRef ref = 0;
      // The way to the halves: key ART to the main record, its link to the extension record, and
      // that one's link to the first text record.
      foundation::IsamFindKey(fb, 1, ref, "ART");
      ArticleRecord main;
      foundation::isam::GetRecord(fb, ref, main);
      ArticleExtensionRecord ext;
      foundation::isam::GetRecord(fb, main.header.link, ext);
      std::size_t i = 0;
      foundation::IsamLockFile(fb);
      // The index i runs on from record to record, so the tuples fill the halves in chain order.
      // The walk stops at the chain's end or when the tuples are used up.
      for (IsamRef at = ext.header.link; at > 0 && i < halves.size();) {
        DatanormTextRecord text;
        foundation::isam::GetRecord(fb, at, text);
        for (auto& h : text.halves) {
          // The last record can have more halves than tuples are left; those keep what was saved.
          if (i >= halves.size()) break;
          h.marker = std::get<0>(halves[i]);
          h.key = std::get<1>(halves[i]);
          ++i;
        }
        foundation::IsamPutRecord(fb, at, text);
        at = text.header.link;
      }
      foundation::IsamUnlockFile(fb);
    }
    FindArticleByNumber("ART");
    // Set after the lookup, so that loading the stored article cannot replace it. The key stays in
    // memory and is not written to the file.
    articleState().main.textKey = textKey;
  }
  static std::vector<std::string> Built() {
    // The returned count says how much of textLines belongs to this article; entries behind it are
    // left out of the comparison.
    const int count = BuildArticleText();
    return {articleState().textLines.begin(), articleState().textLines.begin() + count};
  }
  // Gives a braced list a type that EXPECT_EQ can compare, and the parentheses keep its commas
  // from splitting the macro's arguments.
  static std::vector<std::string> V(std::initializer_list<std::string> l) { return l; }
};

TEST_F(ArticleTextTest, TextKeyDecidesTheLines) {
  AddLongText("LT1", {{"Lang eins", "Lang zwei"}, {"Lang drei", std::string(1, '\0')}});
  // With '1' the long text takes the place of the first short line and the second follows; with
  // '4' it comes after both. Its two records give three lines, as the second is a one-line record.
  // 'X' still yields one empty line.
  const std::vector<std::pair<char, std::vector<std::string>>> cases = {
      {' ', V({"Kurz eins", "Kurz zwei"})},
      {'0', V({"Kurz eins", "Kurz zwei"})},
      {'1', V({"Lang eins", "Lang zwei", "Lang drei", "Kurz zwei"})},
      {'4', V({"Kurz eins", "Kurz zwei", "Lang eins", "Lang zwei", "Lang drei"})},
      {'X', V({""})},
  };
  for (const auto& [key, expected] : cases) {
    SCOPED_TRACE(std::string(1, key));
    MakeArticle(key, "LT1");
    EXPECT_EQ(Built(), expected);
  }
}

TEST_F(ArticleTextTest, MissingLongTextIsNamedAndNumberGoesAbove) {
  MakeArticle('1', "FEHLT");
  // The error text stands where the long text would, and the second short line still follows.
  EXPECT_EQ(Built(), V({"FEHLER: LANGTEXT NICHT VORHANDEN!", "Kurz zwei"}));
  articleTextOptions().numberAbove = true;
  MakeArticle('0', "");
  const auto lines = Built();
  // The number line is padded to 40 characters: 16 of text and 24 blanks.
  EXPECT_EQ(lines.front(), "Artikel-Nr.: ART" + std::string(24, ' '));
}

TEST_F(ArticleTextTest, DatanormHalvesAddLinesLongTextsAndFilledPlaceholders) {
  AddLongText("T", {{"Eingefuegt", std::string(1, '\0')}});
  AddLongText("E", {{"Mass $$$$ mal $$ cm", std::string(1, '\0')}});
  AddLongText("E2", {{"Zweites $$", std::string(1, '\0')}});
  MakeArticle('D', "",
              {{'F', "", "Zeile"},
               {'T', "T", ""},
               {'E', "E", "12$"},
               {'E', "E", "34$"},
               {'E', "E2", "7$"},
               {'F', "", "Ende"}});
  // Two halves with key E fill one text: "12$" goes into the four-character gap and is padded to
  // "12  ", "34$" fills the next gap. Key E2 starts a new text, where "7$" becomes "7 ". The
  // closing $ of a value is not printed, so six halves give five lines.
  EXPECT_EQ(Built(), V({"Zeile", "Eingefuegt", "Mass 12   mal 34 cm", "Zweites 7 ", "Ende"}));
}

TEST_F(ArticleTextTest, OverlongTextIsCutWithANotice) {
  // 100 records of two lines make 200 lines, more than the text may have.
  std::vector<std::pair<std::string, std::string>> records(100, {"a", "b"});
  AddLongText("LANG", records);
  MakeArticle('1', "LANG");
  plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
  EXPECT_EQ(BuildArticleText(), kArticleTextLineCount);
  ASSERT_EQ(boxes.messages().size(), 1u);
  EXPECT_EQ(boxes.messages()[0].text, "Text zu lang - wird abgeschnitten");
}

TEST_F(ArticleTextTest, LongTextChainInACircleEnds) {
  AddLongText("RING", {{"r1", "r2"}, {"r3", "r4"}});
  auto* fb = foundation::masterDataGlobals()[foundation::MasterFile::LongTexts].fileBlock;
  const IsamRef head = FindLongText("RING");
  LongTextRecord r;
  foundation::isam::GetRecord(fb, head, r);
  LongTextRecord second;
  foundation::isam::GetRecord(fb, r.link, second);
  // The second record now points back to the head, so following links never meets an end mark.
  second.link = head;
  foundation::IsamLockFile(fb);
  foundation::IsamPutRecord(fb, r.link, second);
  foundation::IsamUnlockFile(fb);
  // The walk ends after as many steps as the file has slots, and says so.
  plat::ModalScript boxes;
  boxes.onMessage({.text = "Der Langtext RING ist defekt und kann evtl. nicht komplett gelesen werden!"},
                  plat::ModalResult::Ok);
  // Six lines at most, three records' worth, although the chain has two records.
  EXPECT_LE(ReadLongText(head).size(), 2u * 2u + 2u);
}

// The link of a text's first record damaged: into another text's records,
// into a freed slot, beyond the file. The text shows its own lines up to
// the break, never another text's, and the user is told.
TEST_F(ArticleTextTest, ALongTextWhoseLinkIsDamagedShowsItsOwnLinesAndIsTold) {
  AddLongText("A", {{"a1", "a2"}, {"a3", "a4"}});
  AddLongText("B", {{"b1", "b2"}, {"b3", "b4"}});
  AddLongText("C", {{"c1", "c2"}, {"c3", "c4"}});
  auto* fb = foundation::masterDataGlobals()[foundation::MasterFile::LongTexts].fileBlock;
  const IsamRef a = FindLongText("A"), c = FindLongText("C");
  LongTextRecord head;
  foundation::isam::GetRecord(fb, FindLongText("B"), head);
  const IsamRef other = head.link;
  foundation::isam::GetRecord(fb, c, head);
  // Taken from C's head before the record is deleted; afterwards the number still names a slot,
  // but a free one.
  const IsamRef freed = head.link;
  foundation::IsamLockFile(fb);
  foundation::IsamDeleteRecord(fb, freed);
  foundation::IsamUnlockFile(fb);
  for (const IsamRef link : {other, freed, foundation::isam::FileLength(fb) + 5}) {
    SCOPED_TRACE(link);
    // Read again in each pass so that just the link changes; the head's own lines stay as they
    // were.
    foundation::isam::GetRecord(fb, a, head);
    head.link = link;
    foundation::IsamLockFile(fb);
    foundation::IsamPutRecord(fb, a, head);
    foundation::IsamUnlockFile(fb);
    plat::ModalScript boxes;
    boxes.onMessage({.text = "Der Langtext A ist defekt und kann evtl. nicht komplett gelesen werden!"},
                    plat::ModalResult::Ok);
    // a3 and a4 are lost to the reader, because the link that led to them has been overwritten.
    EXPECT_EQ(ReadLongText(a), V({"a1", "a2"}));
  }
}

TEST_F(ArticleTextTest, LongTextRepairKeepsReferencesAndFreeSlots) {
  AddLongText("A", {{"a1", "a2"}, {"a3", std::string(1, '\0')}});
  AddLongText("B", {{"b1", "b2"}});
  const IsamRef a = FindLongText("A"), b = FindLongText("B");
  auto* fb = foundation::masterDataGlobals()[foundation::MasterFile::LongTexts].fileBlock;
  foundation::IsamLockFile(fb);
  // Record and key are removed by separate calls; together they leave a free slot that no key
  // leads to.
  foundation::IsamDeleteRecord(fb, b);
  foundation::IsamDeleteKey(fb, 1, b, "B");
  foundation::IsamUnlockFile(fb);
  CloseLongTextFile();
  plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
  ASSERT_TRUE(ReorganiseLongTextFile());
  ASSERT_TRUE(openLongTextFile());
  // The head must keep its number through the repair: the reference taken beforehand is used again
  // below to read the text.
  EXPECT_EQ(FindLongText("A"), a);
  EXPECT_EQ(FindLongText("B"), kNoLink);
  EXPECT_EQ(ReadLongText(a), V({"a1", "a2", "a3"}));
}

}  // namespace
}  // namespace masterdata
