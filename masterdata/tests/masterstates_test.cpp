#include "masterdata/masterstates.h"

#include <gtest/gtest.h>

#include "masterdata/articlefile.h"
#include "masterdata/servicefile.h"
#include "masterdata/tests/masterfixture.h"

namespace masterdata {
namespace {

class MasterStatesTest : public testing::MasterFileTest {};

// Closed, the files open afresh on the next access: a file left marked open
// without its block would refuse every later write.
TEST_F(MasterStatesTest, ClosedFilesOpenAgainOnTheNextAccess) {
  OpenServiceFile();
  OpenArticleFile();
  ASSERT_TRUE(ServiceFileBlock() && serviceState().open && articleState().open);
  CloseAllMasterFiles();
  EXPECT_EQ(ServiceFileBlock(), nullptr);
  EXPECT_FALSE(serviceState().open);
  EXPECT_FALSE(articleState().open);
  OpenServiceFile();
  ClearServiceRecord();
  serviceState().textTable[0] = "Wieder offen";
  EXPECT_TRUE(WriteServiceRecord("S1"));
  OpenArticleFile();
  ClearArticleRecord();
  EXPECT_TRUE(SaveArticle("A1"));
}

TEST_F(MasterStatesTest, TheStatesAreForgottenAsAtProgramStart) {
  OpenServiceFile();
  ClearServiceRecord();
  serviceState().textTable[0] = "Alt";
  ASSERT_TRUE(WriteServiceRecord("S1"));
  FindServiceByNumber("S1", false);
  ASSERT_TRUE(serviceState().found);
  CloseAllMasterFiles();
  ResetMasterFileStates();
  EXPECT_FALSE(serviceState().found);
  EXPECT_EQ(serviceState().textTable[0], "");
  EXPECT_FALSE(foundation::masterDataGlobals().initialised);
}

}  // namespace
}  // namespace masterdata
