#include "masterdata/sampledata.h"

#include <gtest/gtest.h>

#include "masterdata/addressfile.h"
#include "masterdata/articlefile.h"
#include "masterdata/longtextfile.h"
#include "masterdata/servicefile.h"
#include "masterdata/tests/masterfixture.h"

namespace masterdata {
namespace {

class SampleDataTest : public testing::MasterFileTest {
 protected:
};

TEST_F(SampleDataTest, TheDemoMasterDataIsWrittenThroughTheLayers) {
  std::string error;
  ASSERT_TRUE(WriteSampleMasterData(0, error)) << error;
  FindArticleByNumber("A0000020");
  ASSERT_TRUE(articleState().found);
  EXPECT_EQ(articleState().main.textKey, '6');
  EXPECT_GE(BuildArticleText(), 5);  // short lines, long text and Datanorm text
  FindArticleByNumber("s-S105");
  EXPECT_TRUE(articleState().found);
  FindServiceByNumber("L1007", true);
  EXPECT_TRUE(serviceState().found);
  EXPECT_FALSE(serviceState().articleTable[0].text.empty());
  ASSERT_TRUE(OpenAddressFile());
  FindAddressByKey("koch6");
  EXPECT_TRUE(addressState().found);
  EXPECT_EQ(addressState().contacts[0], "Frau Koch");
  CloseAddressFile();
}

}  // namespace
}  // namespace masterdata
