/*
 * Writes the demo master data into the fixture's files and reads it back through the look-ups that
 * the rest of the program uses. Each test writes the data itself and then finds records by number
 * or key. A find leaves its result in the shared article, service or address state, where the next
 * find of that sort replaces it, so the expectations follow directly on the find they belong to.
 * Checked are the texts, the links between the files and the sums stored in the services.
 */
#include "masterdata/sampledata.h"

#include <gtest/gtest.h>

#include <cmath>

#include "masterdata/addressfile.h"
#include "masterdata/articlefile.h"
#include "masterdata/longtextfile.h"
#include "masterdata/serialfile.h"
#include "masterdata/serialmask.h"
#include "masterdata/servicecosting.h"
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
    // Prices are compared in whole cents, since the sum of four separately rounded amounts need
    // not equal the stored price to the last binary digit.
    const auto cents = [](long double value) { return std::llround(value * 100); };
    EXPECT_EQ(cents(r.price.value()), cents(r.labourSale.value() + r.materialSale.value() +
                                            r.equipmentSale.value() + r.subcontractSale.value()))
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
  // 20 per mille is a discount of 2 percent.
  EXPECT_EQ(addressState().terms.discountPerMille, 20);
  EXPECT_EQ(addressState().lines[16], "Zahlt p\x81nktlich");
  CloseAddressFile();

  ASSERT_TRUE(OpenCustomerSerialTables());
  LoadCustomerSerialLines(kSerialCustomer);
  const auto& t = customerSerialTables();
  std::vector<char> kinds;
  // -1 means not found; the ASSERT after the loop stops the test before it could serve as an index
  // into the notes.
  int withSerial = -1;
  for (int i = 0; i < kSerialLines; ++i) {
    // An empty line is skipped and does not end the loop, so filled lines behind a gap are counted
    // as well.
    if (SerialLineEmpty(t.lines[i])) continue;
    kinds.push_back(t.lines[i].kind);
    if (t.lines[i].serialNumber == kSerialNumber) withSerial = i;
  }
  ASSERT_GE(withSerial, 0);
  EXPECT_EQ(t.notes[withSerial].invoiceNumber, "5000");
  // The mask's table shows it in the line's row.
  bool shown = false;
  // The cell text counts its rows from 1 while the lines count from 0, hence the + 1. The text is
  // trimmed so that padding in the cell does not spoil the comparison.
  for (int col = 0; col < kSerialColumns; ++col)
    shown = shown || foundation::TrimBlanks(SerialCellText(withSerial + 1, col)) == kSerialNumber;
  EXPECT_TRUE(shown);
  EXPECT_EQ(kinds.size(), 2u);
  CloseCustomerSerialTables();
}

// A demo service stores the material its article lines are worth (L1005:
// 1 x 6.55 + 2 x 6.92 + 3 x 7.29 = 42.26 at purchase price), so the first
// change of one line reprices the service by that line alone.
TEST_F(SampleDataTest, TheDemoServicesStoreTheMaterialOfTheirArticleLines) {
  std::string error;
  ASSERT_TRUE(WriteSampleMasterData(0, error)) << error;
  FindServiceByNumber("L1005", true);
  ASSERT_TRUE(serviceState().found);
  const ServiceRecord& r = serviceState().record;
  // Real48 holds fewer digits than long double, so the expected amount goes through Real48 too and
  // is rounded the same way as the stored one.
  EXPECT_EQ(r.materialCost.value(), foundation::Real48(42.26L).value());
  EXPECT_EQ(r.materialSale.value(), foundation::Real48(42.26L).value());
  EXPECT_EQ(r.price.value(), foundation::Real48(35.0L + 42.26L).value());
  for (int s = 1; s <= 40; ++s) {
    SCOPED_TRACE(s);
    FindServiceByNumber("L" + std::to_string(1000 + s), true);
    // These are copies because the recomputation writes into the same record; a reference would
    // compare the new value with itself.
    const foundation::Real48 stored = serviceState().record.materialCost;
    const foundation::Real48 price = serviceState().record.price;
    RecomputeServiceFromArticles(false, {});
    EXPECT_EQ(serviceState().record.materialCost.value(), stored.value());
    EXPECT_EQ(serviceState().record.price.value(), price.value());
  }
  // One more piece of the first line (6.55) adds just that.
  FindServiceByNumber("L1005", true);
  // The quantity goes from 1 to 2, so the material rises from 42.26 to 48.81 and the price from
  // 77.26 to 83.81, with the labour of 35.00 unchanged.
  serviceState().articleTable[0].quantity = foundation::Real48(2.0L);
  RecomputeServiceFromArticles(false, {});
  EXPECT_EQ(serviceState().record.materialCost.value(), foundation::Real48(48.81L).value());
  EXPECT_EQ(serviceState().record.price.value(), foundation::Real48(83.81L).value());
}

// The demo speaks German with its letters, in the files' code page.
TEST_F(SampleDataTest, TheDemoTextsAreWrittenWithUmlauts) {
  std::string error;
  ASSERT_TRUE(WriteSampleMasterData(0, error)) << error;
  FindServiceByNumber("L1002", true);
  const std::string shortText(serviceState().record.shortText, sizeof serviceState().record.shortText);
  // The expected text has 20 characters. The 21st is compared with itself here, so the next check
  // alone decides whether it is a valid filler.
  EXPECT_EQ(shortText.substr(0, 21), std::string("Heizk\x94rper montieren") + shortText[20]);
  EXPECT_TRUE(shortText[20] == ' ' || shortText[20] == '\0');
  FindArticleByNumber("gh-4711");
  EXPECT_EQ(articleState().main.text1.str(), "Heizk\x94rper Typ 22, 600 x 1000");
  EXPECT_EQ(articleState().main.text2.str(), "Flachheizk\x94rper, wei\xE1");
  FindArticleByNumber("A0000003");
  ASSERT_TRUE(articleState().found);
  EXPECT_EQ(articleState().main.text1.str().substr(0, 10), "Heizk\x94rper");
  const int lines = BuildArticleText();
  std::string text;
  // The bar between the lines keeps a search text from matching across a line end.
  for (int i = 0; i < lines; ++i) text += articleState().textLines[i] + "|";
  EXPECT_NE(text.find("Heizk\x94rper nach DIN EN 442"), std::string::npos) << text;
  EXPECT_NE(text.find("mit Pr\x81"
                      "fzeichen"),
            std::string::npos)
      << text;
  // These letter pairs must be absent from the whole text, so a demo text with an ordinary word
  // such as "neue" would fail here as well.
  for (const char* ascii : {"oe", "ae", "ue", "weiss"})
    EXPECT_EQ(text.find(ascii), std::string::npos) << text;
}

}  // namespace
}  // namespace masterdata
