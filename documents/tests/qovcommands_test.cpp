#include "documents/qovcommands.h"

#include <gtest/gtest.h>

#include "documents/commandtable.h"
#include "documents/dispatcher.h"
#include "documents/doccmdservices.h"
#include "documents/docsettings.h"
#include "documents/keyhandler.h"
#include "documents/startup.h"
#include "documents/tests/doc_fixture.h"
#include "foundation/startconfig.h"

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
  EXPECT_FALSE(h.testPrint);
  EXPECT_TRUE(commandServices().saveTextAsRtf) << "the program's services come with the commands";
}

}  // namespace
}  // namespace documents
