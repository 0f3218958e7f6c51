#include "masterdata/pickforms.h"

#include <gtest/gtest.h>

#include "masterdata/storefile.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/testsupport/harness.h"
#include "platform/io/testsupport/tempdir.h"

namespace masterdata {
namespace {

class PickFormsTest : public testing::MasterFileTest {
 protected:
  static plat::ListBox& ListOf(plat::Form& f, const char* name) {
    return *dynamic_cast<plat::ListBox*>(f.findComponent(name));
  }
};

TEST_F(PickFormsTest, StoreCriterionListsFiftyNumberedLines) {
  storeState().criterionCaptions[1] = "Gewerk";
  storeState().searchTerms[1][2] = {"SA", "Sanit\x84r"};
  plat::ModalScript script;
  script.onForm("TfPickSb", [](plat::Form& f) {
    EXPECT_EQ(f.text(), "Gewerk w\xE4hlen");
    auto& list = ListOf(f, "LB1");
    ASSERT_EQ(list.count(), 50);
    EXPECT_TRUE(list.tabStops());
    EXPECT_EQ(list.items()[0], "1:\t\t");
    EXPECT_EQ(list.items()[2], "3:\tSA\tSanit\xE4r");
    list.setItemIndex(2);
    plat::ui::clickTag(f, 1);
  });
  EXPECT_EQ(PickStoreCriterion(2), 3);
  script.onForm("TfPickSb", [](plat::Form& f) {
    EXPECT_EQ(f.text(), "Wahl des Sachbearbeiters");
    plat::ui::clickTag(f, 2);
  });
  EXPECT_EQ(PickStoreCriterion(5), 0);
}

TEST_F(PickFormsTest, InfoListEntriesComeFromTheFieldsFile) {
  EXPECT_EQ(InfoFieldKinds(3), 0);
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  ShortStr result = "alt";
  ChooseInfoListEntry(nullptr, 3, result);
  EXPECT_EQ(result, "");
  ASSERT_EQ(script.messages().size(), 1u);
  EXPECT_EQ(script.messages()[0].text, "Zu diesem Feld sind keine Listeneinträge vorhanden!");

  plat::testkit::WriteFileBytes(Path("INFOLIST.DA3"), "Gro\xE1kunde\r\nH\x84ndler\r\n");
  EXPECT_EQ(InfoFieldKinds(3), 2);
  script.onForm("TFInfoTypAuswahl", [](plat::Form& f) {
    auto& list = ListOf(f, "LB");
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.itemIndex(), 0);
    list.setItemIndex(1);
    plat::ui::clickTag(f, 1);
  });
  ChooseInfoListEntry(nullptr, 3, result);
  EXPECT_EQ(result, "H\x84ndler");
}

}  // namespace
}  // namespace masterdata

#include "masterdata/addressfile.h"
#include "masterdata/addressmemo.h"

namespace masterdata {
namespace {

TEST_F(PickFormsTest, AddressMemoShowsItsLinesWithTheOption) {
  ResetAddressState();
  addressState().lines[15] = "Kunde seit 1990   ";
  addressState().lines[17] = "zahlt p\x81nktlich";
  ShowAddressMemo();  // the option is off: nothing shows
  foundation::config().options.addressMemo = true;
  plat::ModalScript script;
  script.onForm("TFAdressMemo", [](plat::Form& f) {
    EXPECT_EQ(f.text(), "Adressmemo");
    auto* memo = dynamic_cast<plat::Memo*>(f.findComponent("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->lines(), (std::vector<std::string>{"Kunde seit 1990", "", "zahlt p\xFCnktlich"}));
    plat::ui::clickTag(f, 1);
  });
  ShowAddressMemo();
  ResetAddressState();
}

}  // namespace
}  // namespace masterdata
