/*
 * Checks the contents file through its own functions: entries are written, overwritten, looked up,
 * shown as list lines and kept by a repair. Reads leave their result in the global
 * contentsState().record, so a test reads an entry first and then looks there. The service list
 * lines are tested here too, because the switch for their first column lies in the same state.
 */
#include "masterdata/contentsfile.h"

#include <gtest/gtest.h>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "masterdata/servicefile.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

using foundation::IsamRef;

class ContentsFileTest : public testing::MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    ASSERT_TRUE(OpenContentsFile());
  }
  static void Entry(const std::string& key, uint16_t type, const std::string& title, const std::string& from,
                    const std::string& to) {
    ASSERT_TRUE(WriteContentsEntryOf(key, type, title, from, to));
  }
};

TEST_F(ContentsFileTest, EntriesAreWrittenFoundAndListed) {
  // Blanks around the key do not count: " 100 " and "100" are one entry, so the index ends with
  // one key.
  Entry(" 100 ", kContentsServices, "Heizung", "H000", "H999");
  Entry("100", kContentsServices, "Heizung neu", "H000", "H999");  // overwrites
  EXPECT_TRUE(FindContentsEntry("100"));
  EXPECT_FALSE(FindContentsEntry("200"));
  ReadContentsEntry("100");
  EXPECT_EQ(contentsState().record.title, "Heizung neu");
  // Reading a missing key empties the record, so the title read before cannot be taken for its
  // own.
  ReadContentsEntry("200");
  EXPECT_TRUE(contentsState().record.title.empty());
  EXPECT_EQ(foundation::isam::UsedKeys(
                foundation::masterDataGlobals()[foundation::MasterFile::Contents].fileBlock, 1),
            1);
  IsamRef ref = 0;
  foundation::IsamFindKey(foundation::masterDataGlobals()[foundation::MasterFile::Contents].fileBlock, 1, ref,
                          "100");
  // The columns are 9 wide for the key, 32 for the title and 18 for each end of the range.
  EXPECT_EQ(FormatContentsListLine(ref), "100      " + foundation::FitToLength("Heizung neu", 32) +
                                             foundation::PadLeftBlanks("H000", 18) +
                                             foundation::PadLeftBlanks("H999", 18));
}

TEST_F(ContentsFileTest, ServiceLinesShowNumberOrSearchKey) {
  // The service state is global, so it is reset before and after.
  ResetServiceState();
  OpenServiceFile();
  ClearServiceRecord();
  SetChars(serviceState().record.shortText, "Kessel entkalken");
  serviceState().record.searchKey = "KESSEL";
  serviceState().record.price = foundation::Real48(80.0L);
  ASSERT_TRUE(WriteServiceRecord("L7"));
  IsamRef ref = 0;
  foundation::IsamFindKey(ServiceFileBlock(), 1, ref, "L7");
  const std::string rest = foundation::FitToLength("Kessel entkalken", 47) + "     80.00";
  EXPECT_EQ(FormatServiceListLine(ref), foundation::PadRightBlanks("L7", 20) + rest);
  contentsState().serviceSearchKeyColumn = true;
  EXPECT_EQ(FormatServiceListLine(ref), foundation::PadRightBlanks("KESSEL", 20) + rest);
  // No record has this reference, and the line is empty.
  EXPECT_EQ(FormatServiceListLine(ref + 40), "");
  ResetServiceState();
}

TEST_F(ContentsFileTest, RepairKeepsTheLiveEntries) {
  Entry("1", kContentsDirectory, "Sanitaer", "10", "19");
  Entry("10", kContentsArticles, "Rohre", "R", "RZZ");
  // The repair runs on the closed file, which is opened again to look at the result.
  CloseContentsFile();
  // Answers the question box, without which the modal call would wait for a user.
  plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
  ASSERT_TRUE(ReorganiseContentsFile());
  EXPECT_EQ(boxes.messages()[0].text, "Fehler in Datenbank (Inhalt)! Reorganisation (J/N) ?");
  ASSERT_TRUE(OpenContentsFile());
  ReadContentsEntry("10");
  EXPECT_EQ(contentsState().record.title, "Rohre");
  EXPECT_EQ(contentsState().record.type, kContentsArticles);
  EXPECT_TRUE(FindContentsEntry("1"));
}

}  // namespace
}  // namespace masterdata
