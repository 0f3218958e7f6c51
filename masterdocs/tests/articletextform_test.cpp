/*
 * Tests the article text functions: the display options dialog, storing an edited long text, and
 * inserting and deleting editor lines. The tests work on shared state such as articleState() and
 * the operation table, so they set what they need and partly clean up afterwards. Dialogs and the
 * text editor are replaced by scripts and a callback.
 */
#include "masterdata/articletextform.h"

#include <gtest/gtest.h>

#include "documents/commandtable.h"
#include "foundation/isamretry.h"
#include "masterdata/articlefile.h"
#include "masterdata/longtextfile.h"
#include "masterdata/tests/masterfixture.h"
#include "masterdocs/masterdatacommands.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

class ArticleTextFormTest : public testing::MasterFileTest {
 protected:
  // The operations registered by a test live in a shared table and would otherwise still be there
  // for the next test.
  void TearDown() override {
    documents::ClearOperations();
    MasterFileTest::TearDown();
  }
};

TEST_F(ArticleTextFormTest, DisplayOptionsAreBoundToTheCheckBoxes) {
  RegisterMasterDataCommands();
  ASSERT_NE(documents::FindOperation(documents::OperationKind::SpecialFunction, 2), nullptr);
  ASSERT_NE(documents::FindOperation(documents::OperationKind::Command, 122), nullptr);
  // The script must exist before the operation runs, since it answers the dialog while that call
  // is in progress.
  plat::ModalScript script;
  script.onForm("TDATADARST", [](plat::Form& f) {
    EXPECT_EQ(f.text(), "Datanorm-Darstellung");
    plat::ui::clickTag(f, 104);
    plat::ui::clickTag(f, 101);
    plat::ui::clickTag(f, 1);
  });
  documents::RunSpecialFunctionOperation(2);
  EXPECT_TRUE(articleTextOptions().numberAbove);
  EXPECT_FALSE(articleTextOptions().showShortLine2);
  EXPECT_TRUE(articleTextOptions().showShortLine1);
}

TEST_F(ArticleTextFormTest, EditedLongTextIsStoredAsDatanormText) {
  foundation::config().options.extendedArticleRecord = true;
  OpenArticleFile();
  ClearArticleRecord();
  articleState().main.text1 = "Ventil";
  ASSERT_TRUE(SaveArticle("V1"));
  FindArticleByNumber("V1");
  articleState().main.textKey = 'D';
  articleState().editNumber = "V1";
  bool sawEditorMode = false;
  // Stands in for the interactive editor: it records the mode it was called in and changes the
  // first line, as a user would.
  masterSeams().runArticleLongTextEditor = [&] {
    sawEditorMode = articleTextOptions().textEditorMode;
    articleState().textLines[0] = "Neue Zeile";
  };
  EditArticleLongText();
  EXPECT_FALSE(sawEditorMode);
  EXPECT_EQ(articleState().main.textKey, 'D');
  articleTextOptions().showLongText = true;
  EXPECT_EQ(BuildArticleText(), 2);  // both halves of the record
  EXPECT_EQ(articleState().textLines[0], "Neue Zeile");
}

TEST_F(ArticleTextFormTest, EditorLinesAreInsertedAndDeleted) {
  auto& lines = articleState().textLines;
  lines = {};
  lines[0] = "eins";
  lines[1] = "zwei";
  // Insertion counts lines from 1, so 2 pushes "zwei" from index 1 to index 2.
  // DeleteArticleTextLine below takes the zero-based index instead: 1 removes the blank line just
  // inserted.
  ASSERT_TRUE(InsertArticleTextLine(2));
  EXPECT_EQ(lines[1], std::string(40, ' '));
  EXPECT_EQ(lines[2], "zwei");
  DeleteArticleTextLine(1);
  EXPECT_EQ(lines[1], "zwei");
  EXPECT_EQ(lines[149], std::string(40, ' '));
  // Inserting on an empty line 150 only blanks it.
  ASSERT_TRUE(InsertArticleTextLine(150));
  // Index 149 is the last line. With text there, an insertion further up is refused, because it
  // would push that text out.
  lines[149] = "voll";
  plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
  EXPECT_FALSE(InsertArticleTextLine(3));
  ASSERT_EQ(boxes.messages().size(), 1u);
  EXPECT_EQ(boxes.messages()[0].text, "Die letzte Zeile ist bereits belegt!");
  EXPECT_EQ(lines[1], "zwei");
  FitArticleTextLines();
  EXPECT_EQ(lines[1], "zwei" + std::string(36, ' '));
  ResetArticleState();
}

}  // namespace
}  // namespace masterdata
