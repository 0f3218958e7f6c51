#include "masterdata/sampledata.h"

#include <gtest/gtest.h>

#include "masterdata/addressfile.h"
#include "masterdata/articlefile.h"
#include "masterdata/longtextfile.h"
#include "masterdata/serialfile.h"
#include "masterdata/serialmask.h"
#include "masterdata/servicefile.h"
#include "masterdata/tests/masterfixture.h"

namespace masterdata {
namespace {

class SampleDataTest : public testing::MasterFileTest {
 protected:
};

TEST_F(SampleDataTest, TheDemoMasterDataIsWrittenThroughTheLayersAndReadByTheMasks) {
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
  EXPECT_GT(serviceState().record.time.value(), 0);
  EXPECT_GT(serviceState().record.labourSale.value(), serviceState().record.labourCost.value());
  for (int s = 1; s <= 40; ++s) {
    // Each service's price is what its costing gives: the costing overview
    // and a costing change keep the document's prices.
    FindServiceByNumber("L" + std::to_string(1000 + s), true);
    const ServiceRecord& r = serviceState().record;
    EXPECT_EQ(r.price.value(), r.labourSale.value() + r.materialSale.value() + r.equipmentSale.value() +
                                   r.subcontractSale.value())
        << s;
  }
  ASSERT_TRUE(OpenAddressFile());
  FindAddressByKey("koch6");
  EXPECT_TRUE(addressState().found);
  EXPECT_EQ(addressState().contacts[0], "Frau Koch");
  CloseAddressFile();

  // What the address and serial-number masks find of the demo customer.
  ASSERT_TRUE(OpenAddressFile());
  FindAddressByKey(kSerialCustomer);
  ASSERT_TRUE(addressState().found);
  UnpackAddressTerms(addressState().lines[7]);
  EXPECT_EQ(addressState().terms.customerNumber, "10010");
  EXPECT_EQ(addressState().terms.dueDays, 30);
  EXPECT_EQ(addressState().terms.discountPerMille, 20);
  EXPECT_EQ(addressState().lines[16], "Zahlt puenktlich");
  CloseAddressFile();

  ASSERT_TRUE(OpenCustomerSerialTables());
  LoadCustomerSerialLines(kSerialCustomer);
  const auto& t = customerSerialTables();
  std::vector<char> kinds;
  int withSerial = -1;
  for (int i = 0; i < kSerialLines; ++i) {
    if (SerialLineEmpty(t.lines[i])) continue;
    kinds.push_back(t.lines[i].kind);
    if (t.lines[i].serialNumber == kSerialNumber) withSerial = i;
  }
  ASSERT_GE(withSerial, 0);
  EXPECT_EQ(t.notes[withSerial].invoiceNumber, "5000");
  // The mask's table shows it in the line's row.
  bool shown = false;
  for (int col = 0; col < kSerialColumns; ++col)
    shown = shown || foundation::TrimBlanks(SerialCellText(withSerial + 1, col)) == kSerialNumber;
  EXPECT_TRUE(shown);
  EXPECT_EQ(kinds.size(), 2u);
  CloseCustomerSerialTables();
}

}  // namespace
}  // namespace masterdata
