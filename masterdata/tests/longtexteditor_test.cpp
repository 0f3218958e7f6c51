#include "masterdata/longtexteditor.h"

#include <gtest/gtest.h>

#include "forms/widarray.h"
#include "foundation/startconfig.h"
#include "masterdata/articlefile.h"
#include "masterdata/articlemask.h"
#include "masterdata/servicefile.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

class LongTextEditorTest : public testing::MasterFileTest {
 protected:
};

TEST_F(LongTextEditorTest, ServiceLinesAreInsertedDeletedAndKeepTheirBytes) {
  auto& lines = serviceState().textTable;
  for (int i = 0; i < 150; ++i) lines[i] = "Z" + std::to_string(i + 1);
  lines[5] = "M\x81ller";  // code page 437
  plat::ModalScript script;
  script.onForm("TLANGTEXT_L", [](plat::Form& f) {
    EXPECT_EQ(f.caption(), "Langtext");
    plat::ui::key(plat::VK_F9);   // line 150 in use: refused
    plat::ui::key(plat::VK_F10);  // line 1 goes
    plat::ui::key(plat::VK_F5);   // the full-screen editor: every line 43 wide afterwards
    plat::ui::clickTag(f, 10);
  });
  script.onMessage({.text = "Die letzte Zeile ist bereits belegt!"}, plat::ModalResult::Ok);
  script.onForm("TFTextEditor", [](plat::Form&) { plat::ui::key(plat::VK_ESCAPE); });
  RunLongTextEditor(std::make_unique<TLANGTEXT_L>(nullptr));
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(lines[0], "Z2" + std::string(41, ' '));
  EXPECT_EQ(lines[4], "M\x81ller" + std::string(37, ' '));
  EXPECT_EQ(lines[148], "Z150" + std::string(39, ' '));
  EXPECT_EQ(lines[149], std::string(43, ' '));
}

TEST_F(LongTextEditorTest, ArticleMaskF5EditsTheLongTextThroughTheSeam) {
  InstallMasterSeams();
  foundation::config().options.extendedArticleRecord = true;  // text records hang on the extension
  OpenArticleFile();
  ClearArticleRecord();
  articleState().main.text1 = "Ventil";
  ASSERT_TRUE(SaveArticle("V1"));
  plat::ModalScript script;
  script.onForm("TFMaterial", [](plat::Form& f) {
    auto& m = dynamic_cast<TMatMaske&>(f);
    plat::ui::typeInto(f, 100, "V1");
    plat::ui::focusTag(f, 103);
    plat::ui::key(plat::VK_F5);
    EXPECT_EQ(m.MaskState(), 1);
    EXPECT_EQ(f.activeControl()->tag(), 103);
    plat::ui::key(plat::VK_ESCAPE);
    plat::ui::key(plat::VK_ESCAPE);
  });
  script.onForm("TLANGTEXT_M", [](plat::Form& f) {
    auto& e = dynamic_cast<TLANGTEXT_M&>(f);
    EXPECT_EQ(e.Editor().MaxLength(), 40);
    EXPECT_TRUE(e.Editor().CellField().focused());
    plat::ui::type("Zusatz");
    plat::ui::clickTag(f, 1);
  });
  ShowArticleMask(nullptr, false);
  EXPECT_EQ(script.pending(), 0u);
  FindArticleByNumber("V1");
  EXPECT_EQ(articleState().main.textKey, 'D');
}

}  // namespace
}  // namespace masterdata
