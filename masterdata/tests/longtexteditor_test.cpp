/*
 * Drives the long text editors of articles and services through scripted key strokes and clicks,
 * then compares the bytes left in the program-wide text tables. A test fills the table or saves an
 * article, registers a handler for each form and message it expects, and only then opens the form,
 * because the handlers run while the form is shown. An editor works on the shared article or
 * service state, so results are read from there after the form has closed. A pending count of zero
 * shows that the scripted dialogs did appear.
 */
#include "masterdata/longtexteditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "forms/widarray.h"
#include "foundation/startconfig.h"
#include "masterdata/articlefile.h"
#include "masterdata/articlemask.h"
#include "masterdata/servicefile.h"
#include "output/textforms.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

class LongTextEditorTest : public testing::MasterFileTest {
 protected:
};

TEST_F(LongTextEditorTest, ServiceLinesAreInsertedDeletedAndKeepTheirBytes) {
  auto& lines = serviceState().textTable;
  // Entry i holds Z(i+1), so a text tells where it stood before: after one deletion entry 0 must
  // hold Z2 and entry 148 Z150. The filled entry 149 is what makes F9 refuse to insert.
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
  // Padding brings a line to 43 bytes: 2 + 41 here, 6 + 37 for the name with the umlaut, which
  // moved up from entry 5 to 4.
  EXPECT_EQ(lines[0], "Z2" + std::string(41, ' '));
  EXPECT_EQ(lines[4], "M\x81ller" + std::string(37, ' '));
  EXPECT_EQ(lines[148], "Z150" + std::string(39, ' '));
  EXPECT_EQ(lines[149], std::string(43, ' '));
}

// Every German letter goes through the full-screen editor and back as it
// was; a euro sign typed there goes in as "EUR", code page 437 having none.
TEST_F(LongTextEditorTest, TheEditorKeepsEveryGermanLetterAndTakesTheEuroSignAsLetters) {
  // The literal is split after \xE1 because the following e is a hex digit and would be read as
  // part of the escape.
  const std::string german = "Gr\x81\xE1" "e \x8E\x99\x9A \x84\x94\x81 \xE1";  // code page 437
  struct Case {
    const char* form;
    std::function<std::unique_ptr<TLongTextEditor>()> make;
    // A view of the live state table, so writing through it sets what the editor shows, and its
    // result can be read back here.
    std::span<ShortStr> lines;
    int width, endTag;
  };
  for (const Case& c : {Case{"TLANGTEXT_M", [] { return std::make_unique<TLANGTEXT_M>(nullptr); },
                             articleState().textLines, 40, 1},
                        Case{"TLANGTEXT_L", [] { return std::make_unique<TLANGTEXT_L>(nullptr); },
                             serviceState().textTable, kServiceLineWidth, 10}}) {
    for (auto& line : c.lines) line = std::string(c.width, ' ');
    c.lines[0] = german;
    c.lines[1] = "Zeile zwei";
    std::string shown;
    plat::ModalScript script;
    script.onForm(c.form, [&c](plat::Form& f) {
      // The click opens the full-screen editor, whose handler runs before the next line ends the
      // outer form.
      plat::ui::click(dynamic_cast<plat::Control&>(*f.findTag(15)));  // "Editor"
      plat::ui::clickTag(f, c.endTag);
    });
    script.onForm("TFTextEditor", [&shown](plat::Form& f) {
      shown = dynamic_cast<output::TFTextEditor&>(f).Editor->GetParagraph(1);
      plat::ui::key(plat::VK_END);
      plat::ui::type(" 5 \x80");
      plat::ui::click(dynamic_cast<plat::Control&>(*f.findComponent("BtnEnde")));
    });
    RunLongTextEditor(c.make());
    EXPECT_EQ(script.pending(), 0u) << c.form;
    // The full-screen editor holds the text in Windows-1252, where ü is FC instead of 81; the byte
    // 80 typed above is the euro sign there.
    EXPECT_EQ(shown, "Gr\xFC\xDF" "e \xC4\xD6\xDC \xE4\xF6\xFC \xDF") << c.form;
    const std::string typed = german + " 5 EUR";
    EXPECT_EQ(c.lines[0], typed + std::string(c.width - typed.size(), ' ')) << c.form;
    EXPECT_EQ(c.lines[1], "Zeile zwei" + std::string(c.width - 10, ' ')) << c.form;
  }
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
    // Leaving the number field makes V1 the mask's record before F5 asks for its text.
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
  // Finds the article again after the mask has closed, so the check does not rest on what the mask
  // left in memory.
  FindArticleByNumber("V1");
  EXPECT_EQ(articleState().main.textKey, 'D');
}

}  // namespace
}  // namespace masterdata
