#include "documents/qovcommands.h"

#include <gtest/gtest.h>

#include "documents/commandtable.h"
#include "documents/dispatcher.h"
#include "documents/doccmdservices.h"
#include "documents/docsettings.h"
#include "documents/keyhandler.h"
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

}  // namespace
}  // namespace documents
