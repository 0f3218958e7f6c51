#include "documents/qovcommands.h"

#include <gtest/gtest.h>

#include "costing/projectlist.h"
#include "documents/commandtable.h"
#include "documents/dispatcher.h"
#include "documents/doccmdservices.h"
#include "documents/docfile.h"
#include "documents/docsettings.h"
#include "documents/keyhandler.h"
#include "documents/linestore.h"
#include "documents/sampleinstall.h"
#include "documents/startup.h"
#include "documents/tests/doc_fixture.h"
#include "foundation/startconfig.h"
#include "platform/paths.h"

namespace documents {
namespace {

class QovCommandsTest : public testing::DocumentTest {
 protected:
  void TearDown() override {
    ClearOperations();
    ResetDispatcher();
    ResetCommandServices();
    ResetEditorHooks();
    ResetStartupHooks();
    ResetSettings();
    ResetStartup();
    testing::ResetInstalledServices();
    costing::projectListSeams() = costing::ProjectListSeams{};
    testing::DocumentTest::TearDown();
  }
};

// The option letters change what the running program does, not only the
// flag line that the next start reads.
TEST_F(QovCommandsTest, OptionLetterFlipsTheLiveSwitchAndTheFlagLine) {
  InstallQovCommands();
  foundation::config().optionFlags = "0000000000";
  settings().optionOn[7] = false;
  ASSERT_TRUE(ExecuteCommand(1274));  // "r": position 7
  EXPECT_TRUE(settings().optionOn[7]);
  EXPECT_EQ(foundation::config().optionFlags[6], '1');
  ASSERT_TRUE(ExecuteCommand(1284));
  EXPECT_FALSE(settings().optionOn[7]);
  EXPECT_EQ(foundation::config().optionFlags[6], '0');
}

// The program's master files answer the costing and start-up, and the
// master files report through the program's windows.
TEST_F(QovCommandsTest, TheMasterFilesArePluggedIn) {
  ResetStartup();
  InstallQovCommands();
  const auto& lookup = costing::masterLookup();
  EXPECT_TRUE(lookup.findArticle && lookup.findService && lookup.findBom && lookup.contents);
  const auto& pickers = costing::costingServices().pickers;
  EXPECT_TRUE(pickers.groupList && pickers.takeFirstMark && pickers.askNumber && pickers.contentsDirectory);
  const auto& seams = masterdata::masterSeams();
  EXPECT_TRUE(seams.startProgressInfo && seams.stepProgressInfo && seams.endProgressInfo &&
              seams.showProgressText && seams.openLongTextWindow && seams.showLongTextLines &&
              seams.closeLongTextWindow);
  EXPECT_TRUE(startupHooks().loadAddressFieldCaptions && startupHooks().contentsLabourGroup);
}

// The project list opens the chosen document with the document reader.
TEST_F(QovCommandsTest, TheProjectListOpensTheChosenDocument) {
  InstallQovCommands();
  auto& quotes = foundation::config().pathTable[3];
  quotes = dir_.path() + "ANGEBOTE/";
  plat::CreateDirectories(quotes);
  ASSERT_TRUE(WriteSampleDocument(quotes + "muster.qov"));
  settings().BarcodeSwitch = true;
  costing::projectListSeams().openDocument(quotes + "muster.qov");
  EXPECT_EQ(documentFile().DisplayName, "muster");
  int positions = 0;
  for (int line = 1; line <= lineStore().LineCapacity; ++line) positions += IsPositionLine(line);
  EXPECT_EQ(positions, 3);
  EXPECT_FALSE(settings().BarcodeSwitch);
}

// Every editor hook whose work exists is plugged once the commands are in;
// the scroll bar's come with the window, the test print with printing.
TEST_F(QovCommandsTest, TheEditorHooksReachTheirWork) {
  InstallQovCommands();
  const EditorHooks& h = editorHooks();
  for (bool plugged : {static_cast<bool>(h.backupDue), static_cast<bool>(h.autoBackup),
                       static_cast<bool>(h.backupNow), static_cast<bool>(h.mayEndDocument),
                       static_cast<bool>(h.initializeDocument), static_cast<bool>(h.showSystemInformation),
                       static_cast<bool>(h.squareMetresToPieces), static_cast<bool>(h.exclusiveKey)})
    EXPECT_TRUE(plugged);
  EXPECT_TRUE(h.testPrint);
  EXPECT_TRUE(commandServices().saveTextAsRtf) << "the program's services come with the commands";
}

// "Grafik" (16): the chosen picture stands at the cursor as picture lines;
// free lines below count, lines are inserted for the rest; without room
// error 50 and nothing written.
TEST_F(QovCommandsTest, APictureStandsAtTheCursorAsPictureLines) {
  InstallQovCommands();
  const std::string picture = PictureFile("haus.jpg");  // 5 x 2 screen cells
  SetLine(4, kTextLine, ShortStr(16, ' ') + "darunter");
  editor().CursorLine = 3;
  editor().CursorRow = 3;
  editor().CursorColumn = 20;
  plat::ModalScript script;
  script.onFileDialog([&](const plat::FileDialogRequest&) -> plat::FileDialogResult { return picture; });
  ASSERT_TRUE(ExecuteCommand(16));
  EXPECT_EQ(LineTypeOf(3), kPictureLine);
  EXPECT_EQ(LineTypeOf(4), kPictureLine);
  EXPECT_EQ(static_cast<unsigned char>(LineText(3)[20]), 255) << "from the cursor column";
  EXPECT_EQ(LineText(3).substr(0, 20), ShortStr(20, ' '));
  EXPECT_EQ(foundation::TrimBlanks(LineText(5)), "darunter") << "one line inserted for the second row";

  // No room: the last lines of the document are taken.
  const int capacity = lineStore().LineCapacity;
  for (int line = 6; line <= capacity; ++line) SetLine(line, kTextLine, "x");
  editor().CursorLine = 1;
  editor().CursorRow = 1;
  SetLine(2, kTextLine, "y");
  script.onFileDialog([&](const plat::FileDialogRequest&) -> plat::FileDialogResult { return picture; });
  script.onMessage({.textContains = "Zeilenanzahl reicht nicht aus!"}, plat::ModalResult::Ok);
  ASSERT_TRUE(ExecuteCommand(16));
  EXPECT_EQ(LineTypeOf(1), kFreeLine);
  EXPECT_EQ(foundation::TrimBlanks(LineText(2)), "y");
}

}  // namespace
}  // namespace documents
