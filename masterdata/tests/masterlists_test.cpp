// The service and address lists.

#include <gtest/gtest.h>

#include "foundation/isamretry.h"
#include "masterdata/addressfile.h"
#include "masterdata/servicefile.h"
#include "masterdata/tests/masterfixture.h"
#include "masterdata/wordindex.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

using foundation::IsamRef;

void Choose(plat::Form& f, int downs) {
  static_cast<plat::Control*>(f.findComponent("Crt1"))->setFocus();
  plat::ui::pump();
  for (int i = 0; i < downs; ++i) plat::ui::key(plat::VK_DOWN);
  plat::ui::key(plat::VK_RETURN);
}

class MasterListsTest : public testing::MasterFileTest {
 protected:
};

TEST_F(MasterListsTest, ServicesByNumberSearchKeyAndText) {
  ResetServiceState();
  OpenServiceFile();
  WordIndexBuilder builder;
  for (const auto& [number, search, text] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"L1", "WARTUNG", "Heizung warten"}, {"L2", "ANSCHLUSS", "Heizkoerper anschliessen"}}) {
    ClearServiceRecord();
    serviceState().record.searchKey = search;
    SetChars(serviceState().record.shortText, text);
    serviceState().textTable[0] = text + " ausfuehrlich";
    ASSERT_TRUE(WriteServiceRecord(number));
    IsamRef ref = 0;
    foundation::IsamFindKey(ServiceFileBlock(), 1, ref, number);
    builder.addText(text, ref);
  }
  ASSERT_TRUE(builder.write(WordIndexKind::Services));
  plat::ModalScript script;
  script.onForm("TBrowser", [](plat::Form& f) {
    EXPECT_EQ(f.text(), "Liste Leistungen nach Suchbegriff");
    Choose(f, 1);  // ANSCHLUSS, WARTUNG
  });
  ShortStr number;
  ShowServiceList(nullptr, 2, number);
  EXPECT_EQ(number, "L1");
  script.onForm("TBLITZSUCH", [](plat::Form& f) {
    plat::ui::typeInto(f, 100, "heiz");
    plat::ui::clickTag(f, 1);
  });
  script.onForm("TBrowser", [](plat::Form& f) { Choose(f, 1); });
  ShowServiceList(nullptr, 3, number);
  EXPECT_EQ(number, "L2");
}

TEST_F(MasterListsTest, AddressesByCustomerNumberAndMissingIndex) {
  ResetAddressState();
  ASSERT_TRUE(OpenAddressFile());
  for (const auto& [key, customer] :
       std::vector<std::pair<std::string, std::string>>{{"bauer", "K2"}, {"adler", "K9"}}) {
    ClearAddressRecord();
    addressState().lines[2] = key;
    addressState().terms.customerNumber = customer;
    addressState().lines[7] = PackAddressTerms();
    ASSERT_TRUE(WriteAddress(key));
  }
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  script.onForm("TBrowser", [](plat::Form& f) {
    EXPECT_EQ(f.text(), "Liste Adressen nach Kunden-Nr.");
    Choose(f, 0);
  });
  ShortStr key;
  PickAddressKey(nullptr, 2, key);
  EXPECT_EQ(key, "bauer");
  SearchAddressText(nullptr);
  ASSERT_EQ(script.messages().size(), 1u);
  EXPECT_EQ(script.messages()[0].text, "Blitzindex nicht vorhanden!");
  CloseAddressFile();
}

}  // namespace
}  // namespace masterdata
