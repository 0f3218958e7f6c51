/*
 * Drives the article list and the text search through their forms, with scripted keys and clicks
 * in place of a user. SetUp stores three articles and builds the word index over their texts. A
 * test registers handlers with ModalScript before it calls a picker, because the picker runs its
 * forms modally and returns only when they are closed. The choice comes back in the number passed
 * in or, for the search with marking, in articleState().
 */
#include <gtest/gtest.h>

#include "forms/entryform.h"
#include "foundation/isamretry.h"
#include "masterdata/articlefile.h"
#include "masterdata/tests/masterfixture.h"
#include "masterdata/wordindex.h"
#include "masterdata/wordsearch.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

using foundation::IsamRef;
using foundation::Real48;

class ArticleListsTest : public testing::MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    OpenArticleFile();
    // The order by number is 100, 200, 300, but by search key 200, 300, 100, so the chosen row
    // shows which key the list used.
    const std::vector<std::tuple<std::string, std::string, std::string>> articles = {
        {"100", "ZETA", "Kupferrohr 15mm"},
        {"200", "ALPHA", "Messingnippel"},
        {"300", "MITTE", "Kupferbogen 90"}};
    WordIndexBuilder builder;
    for (const auto& [number, search, text] : articles) {
      ClearArticleRecord();
      articleState().main.searchKey = search;
      articleState().main.text1 = text;
      ASSERT_TRUE(SaveArticle(number));
      IsamRef ref = 0;
      // The word index leads to records, not numbers, so each text is added with the reference of
      // its saved article.
      foundation::IsamFindKey(ArticleFileBlock(), 1, ref, number);
      builder.addText(text, ref);
    }
    ASSERT_TRUE(builder.write(WordIndexKind::Articles));
  }
  // Counts from the row the list opens on, so 0 takes the first entry.
  static void ChooseRow(int downs) {
    for (int i = 0; i < downs; ++i) plat::ui::key(plat::VK_DOWN);
    plat::ui::key(plat::VK_RETURN);
  }
  // Keys go to the control with the focus, so the list needs it before any are sent.
  static void FocusList(plat::Form& f) {
    static_cast<plat::Control*>(f.findComponent("Crt1"))->setFocus();
    plat::ui::pump();
  }
};

TEST_F(ArticleListsTest, ListsByNumberAndBySearchKey) {
  plat::ModalScript script;
  script.onForm("TBrowser", [](plat::Form& f) {
    FocusList(f);
    EXPECT_EQ(f.text(), "Liste Artikel nach Artikel-Nummer");
    ChooseRow(1);
  });
  ShortStr number;
  PickArticleFromList(nullptr, 1, number);
  EXPECT_EQ(number, "200");
  script.onForm("TBrowser", [](plat::Form& f) {
    FocusList(f);
    ChooseRow(0);  // ALPHA comes first
  });
  PickArticleFromList(nullptr, 2, number);
  EXPECT_EQ(number, "200");
  script.onForm("TBrowser", [](plat::Form& f) {
    FocusList(f);
    plat::ui::key(plat::VK_ESCAPE);
  });
  // The variable still holds "200", so this also shows that Escape empties it.
  PickArticleFromList(nullptr, 1, number);
  EXPECT_EQ(number, "");
  EXPECT_TRUE(browserGlobals().buttonCaptions[7].empty());
}

TEST_F(ArticleListsTest, TextSearchFindsArticlesByPiecesOfTheirText) {
  plat::ModalScript script;
  script.onForm("TBLITZSUCH", [](plat::Form& f) {
    EXPECT_EQ(f.text(), "Suche im Text der Artikel");
    // A piece in small letters finds both "Kupferrohr" and "Kupferbogen"; "Messingnippel" stays
    // out, so the second row is 300.
    plat::ui::typeInto(f, 100, "kupf");
    plat::ui::clickTag(f, 1);
  });
  script.onForm("TBrowser", [](plat::Form& f) {
    FocusList(f);
    EXPECT_EQ(static_cast<plat::Control*>(f.findComponent("Crt1")) != nullptr, true);
    ChooseRow(1);  // the hits in reference order: 100, 300
  });
  ShortStr number;
  PickArticleByText(nullptr, false, number);
  EXPECT_EQ(number, "300");
  EXPECT_TRUE(KeptSearchWords().empty());
  script.onForm("TBLITZSUCH", [](plat::Form& f) { plat::ui::clickTag(f, 2); });
  PickArticleByText(nullptr, false, number);
  EXPECT_EQ(number, "");
}

TEST_F(ArticleListsTest, TextSearchWithMarkingTakesTheFirstMarkedArticle) {
  plat::ModalScript script;
  script.onForm("TBLITZSUCH", [](plat::Form& f) {
    plat::ui::typeInto(f, 100, "kupf");
    plat::ui::clickTag(f, 1);
  });
  script.onForm("TBrowser", [](plat::Form& f) {
    FocusList(f);
    plat::ui::key(plat::VK_DOWN);
    plat::ui::key(plat::VK_RETURN);  // marks 300 and moves down
    // With marking, Return does not close the list. Escape does, and the marked article is still
    // taken.
    plat::ui::key(plat::VK_ESCAPE);
  });
  ShowArticleTextSearch(nullptr, 1, nullptr);
  EXPECT_EQ(articleState().editNumber, "300");
  EXPECT_EQ(browserGlobals().markLists[2].count, 1);
  EXPECT_TRUE(KeptSearchWords().empty());
}

TEST_F(ArticleListsTest, NoMatchingRecordsIsTold) {
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  script.onForm("TBLITZSUCH", [](plat::Form& f) {
    plat::ui::typeInto(f, 100, "Zinkblech");
    plat::ui::clickTag(f, 1);
  });
  // After the message the search form comes up again, so a second handler has to cancel it.
  script.onForm("TBLITZSUCH", [](plat::Form& f) { plat::ui::clickTag(f, 2); });
  ShortStr number;
  PickArticleByText(nullptr, true, number);
  EXPECT_EQ(number, "");
  ASSERT_EQ(script.messages().size(), 1u);
  EXPECT_EQ(script.messages()[0].text, "Keine übereinstimmenden Datensätze!");
}

}  // namespace
}  // namespace masterdata
