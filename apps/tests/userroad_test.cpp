// qov on the demo installation under a user's hands, keys and clicks only:
// German letters in a file name come back as they were typed.

#include <gtest/gtest.h>

#include <string>

#include "apps/tests/qovdemotest.h"
#include "documents/program/qovmain.h"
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

}  // namespace
