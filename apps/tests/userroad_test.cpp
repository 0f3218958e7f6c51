// qov on the demo installation under a user's hands, keys and clicks only:
// German letters in a file name and in an article's long text come back as
// they were typed.

#include <gtest/gtest.h>

#include <string>

#include "apps/tests/qovdemotest.h"
#include "documents/program/qovmain.h"
#include "masterdata/articlefile.h"
#include "output/textforms.h"
#include "platform/application.h"
#include "platform/paths.h"
#include "platform/testsupport/road.h"

namespace {

namespace road = plat::road;

using UserRoadTest = apps::testing::QovRoadTest;

// Saved as "Müller Bad" through Qt's chooser (which gives the name in
// UTF-8): the title bar reads the name in its own letters.
TEST_F(UserRoadTest, AFileNameWithAnUmlautReadsRightInTheTitle) {
  Start(root_ + "ANGEBOTE/demo.qov");
  road::Walk walk;
  walk.act("Alt+D, S: Datei speichern",
           [] {
             road::Key('D', plat::kAlt);
             road::Key('S');
           })
      .until("the save chooser", [] { return road::ActiveTitle() == "Datei speichern"; })
      .act("the name typed, Return",
           [] {
             road::Key('A', plat::kCtrl);
             road::Type("M\xC3\xBCller Bad.qov");
             road::Key(plat::VK_RETURN);
           })
      .until("back in the document", [this] { return MainWindowActive(); })
      .check([] { EXPECT_EQ(road::ActiveTitle(), "Angebot/Rechnung : M\xC3\xBCller Bad"); });
  EXPECT_TRUE(walk.run());
  EXPECT_TRUE(plat::FileExists(root_ + "ANGEBOTE/M\xC3\xBCller Bad.qov"));
}

// » Diverse, Artikel, the long text (F5) through "Editor" and back: every
// German letter stays as typed, a euro sign typed in the editor is stored
// as "EUR" (code page 437 has none), and the file holds them in code page 437.
TEST_F(UserRoadTest, ALongTextKeepsItsLettersThroughTheEditor) {
  Start(root_ + "ANGEBOTE/demo.qov");
  const auto form = [] { return road::ActiveFormClass(); };
  const auto openLongText = [&](road::Walk& walk) {
    walk.act("Alt+V, 2: the article mask",
             [] {
               road::Key('V', plat::kAlt);
               road::Key('2');
             })
        .until("the article mask", [&] { return form() == "TFMaterial"; })
        .act("A0000001, Tab, F5",
             [] {
               road::Type("A0000001");
               road::Key(plat::VK_TAB);
               road::Key(plat::VK_F5);
             })
        .until("the long text", [&] { return form() == "TLANGTEXT_M"; });
  };
  const auto closeLongText = [&](road::Walk& walk) {
    walk.act("Ende", [] { EXPECT_TRUE(road::Click("Ende")); })
        .until("the article mask", [&] { return form() == "TFMaterial"; })
        .act("Escape stores, Escape closes",
             [] {
               road::Key(plat::VK_ESCAPE);
               road::Key(plat::VK_ESCAPE);
             })
        .until("back in the document", [this] { return MainWindowActive(); });
  };
  std::string shown;
  road::Walk walk;
  openLongText(walk);
  walk.act("the letters typed on the first line", [] { road::Type("Gr\xC3\xBC\xC3\x9F" "e \xC3\x84\xC3\x96\xC3\x9C \xC3\xA4\xC3\xB6\xC3\xBC \xC3\x9F "); })
      .act("Editor", [] { EXPECT_TRUE(road::Click("Editor")); })
      .until("the text editor", [&] { return form() == "TFTextEditor"; })
      .check([&] {
        auto* editor = dynamic_cast<output::TFTextEditor*>(plat::Application::instance().activeForm());
        ASSERT_NE(editor, nullptr);
        shown = editor->Editor->GetParagraph(1);
      })
      .act("Ctrl+Home, the euro sign typed",
           [] {
             road::Key(plat::VK_HOME, plat::kCtrl);
             road::Type("\xE2\x82\xAC ");
           })
      .act("Ende", [] { EXPECT_TRUE(road::Click("Ende")); })
      .until("the long text", [&] { return form() == "TLANGTEXT_M"; });
  closeLongText(walk);
  std::string stored;
  openLongText(walk);
  walk.check([&] { stored = masterdata::articleState().textLines[0]; });
  closeLongText(walk);
  EXPECT_TRUE(walk.run());
  EXPECT_EQ(shown.substr(0, 16), "Gr\xFC\xDF" "e \xC4\xD6\xDC \xE4\xF6\xFC \xDF ");  // the window code page
  EXPECT_EQ(stored.substr(0, 20), "EUR Gr\x81\xE1" "e \x8E\x99\x9A \x84\x94\x81 \xE1 ");  // code page 437
}

}  // namespace
