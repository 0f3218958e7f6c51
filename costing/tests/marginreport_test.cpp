// The contribution-margin report of the fixture's invoice, with the labour
// option off and on, printed into the screen file.
#include "costing/marginreport.h"

#include "costing/tests/site_fixture.h"

namespace costing {
namespace {

class MarginReportTest : public testing::SiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    BuildInvoice();
    CaptureLists();
    Position(1).setValue(documents::kTimeMinutes, 30);
    plat::testkit::WriteFileBytes(dir_.path() + "stamm/gemein.dat", "10.00\r\n25.50\r\n");
    auto& rates = foundation::config().labourRates;
    rates.rate1 = Real48(40.0L);
    rates.fixedCostRate = Real48(30.0L);
  }
  bool Has(const std::string& text) const {
    for (const auto& line : printed)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::string Dump() const {
    std::string all;
    for (const auto& line : printed) all += line + "\n";
    return all;
  }
};

TEST_F(MarginReportTest, WithoutTheLabourOptionTheMarginIgnoresLabour) {
  PrintContributionMargin();
  EXPECT_TRUE(Has("Deckungsbeitragsrechnung  Seite: 1")) << Dump();
  EXPECT_TRUE(Has("zu Nr: R-1001  Datum: ")) << Dump();
  EXPECT_TRUE(Has("     Fixkostensatz (DM/Std):      25.50")) << Dump();
  EXPECT_FALSE(Has("Lohngebundene"));
  EXPECT_TRUE(Has("    60.00     16.00     74.00     58.00     58.00")) << Dump();
  EXPECT_TRUE(Has("     0.00      0.00     30.00     30.00")) << Dump();
  EXPECT_TRUE(Has("     0.00     30.00     50.00     20.00")) << Dump();
  EXPECT_FALSE(Has("99.00")) << "the alternative is left out";
  EXPECT_TRUE(Has("     EK Material:      46.00   VK Material:      74.00")) << Dump();
  EXPECT_TRUE(Has("     EK Lohn var:      38.50   VK Lohn    :      80.00")) << Dump();
  EXPECT_TRUE(Has("     EK Lohn    :      64.00")) << Dump();
  EXPECT_TRUE(Has("     EK Summe   :      84.50   VK Summe   :     154.00")) << Dump();
  EXPECT_TRUE(Has("     Gesamtzeit:       1.00 Std.")) << Dump();
  EXPECT_TRUE(Has("     Preisuntergrenze             :      84.50     45.13 % Spanne zum VK")) << Dump();
  EXPECT_TRUE(Has("     mit Deckung Fixkosten        :     110.00     28.57 % Spanne zum VK")) << Dump();
  EXPECT_TRUE(Has("     Gewinn                       :      44.00")) << Dump();
  EXPECT_TRUE(Has("     108.00    108.00 DB/Std (DM/Std)")) << Dump();
  EXPECT_TRUE(Has("     Gesamt VK                    :     154.00")) << Dump();
}

TEST_F(MarginReportTest, WithTheLabourOptionLabourBeyondTheFixedCostsCounts) {
  foundation::config().options.fixedLabourCosts = true;
  PrintContributionMargin();
  EXPECT_TRUE(Has("     Lohngebundene (DM/Std):      30.00")) << Dump();
  EXPECT_TRUE(Has("     DB = VK - EK Mat - EK Fremd - (EK Lohn - Zeit*Fixkosten)")) << Dump();
  EXPECT_TRUE(Has("    60.00     16.00     74.00     28.00     28.00")) << Dump();
  EXPECT_TRUE(Has("      54.00     54.00 DB/Std (DM/Std)")) << Dump();
}

TEST_F(MarginReportTest, TheOtherVariantTakesOffTheLabourBoundCostsOfTheTime) {
  foundation::config().options.fixedLabourCosts = true;
  marginReportSettings().fixedCostVariant = false;
  PrintContributionMargin();
  marginReportSettings() = {};
  EXPECT_TRUE(Has("     DB = VK - EK Mat - EK Fremd - Zeit*Lohngebundene")) << Dump();
  // 58.00 less one hour at 30.00.
  EXPECT_TRUE(Has("    60.00     16.00     74.00     28.00     28.00")) << Dump();
  EXPECT_TRUE(Has("      78.00     78.00 DB/Std (DM/Std)")) << Dump();
}

// Half a cent of margin and of profit round away from zero, as every
// money amount does.
TEST_F(MarginReportTest, MarginAndProfitAtHalfCentsRoundAwayFromZero) {
  foundation::config().options.fixedLabourCosts = true;
  // 2 x 0.075 min at 40.00 - 30.00 per hour free 0.025 of the labour EK 40.00.
  Position(1).setValue(documents::kTimeMinutes, foundation::TextToReal("0.075"));
  // The labour EK of the whole document: 40.00 + 24.005.
  Position(2).setValue(documents::kLabourEk, foundation::TextToReal("24.005"));
  PrintContributionMargin();
  // 74.00 - 16.00 - 40.00 + 0.025
  EXPECT_TRUE(Has("     16.00     74.00     18.03")) << Dump();
  // 154.00 - 46.00 - 64.005: the fixed costs of the time cancel.
  EXPECT_TRUE(Has("     Gewinn                       :      44.00")) << Dump();
}

// DB/Std divides the margin itself, not its printed cents.
TEST_F(MarginReportTest, TheMarginPerHourDividesTheUnroundedMargin) {
  foundation::config().options.fixedLabourCosts = true;
  // 2 x 7 min: DB = 74.00 - 16.00 - 40.00 + 14 min x (40.00 - 30.00) / 60
  // = 20.3333..., an hour of it 20.3333... x 60 / 14 = 87.142857...
  // (the printed 20.33 would give 87.13).
  Position(1).setValue(documents::kTimeMinutes, 7);
  PrintContributionMargin();
  EXPECT_TRUE(Has("    14.00     16.00     74.00     20.33     87.14")) << Dump();
}

// A number as wide as its column, or wider, keeps a blank before it: the
// columns of a position never run together.
TEST_F(MarginReportTest, ColumnsKeepABlankBetweenThemAtEveryWidth) {
  const struct {
    Extended quantity;
    Extended materialEk;
    const char* columns;  // Zeit, EK-M+F, VK-ges. and DB of the position
  } cases[] = {
      {100, 0, "     0.00      0.00 1000000.00 1000000.00"},
      {100, 10000, "     0.00 1000000.00 1000000.00      0.00"},
      {-100, 0, "     0.00      0.00 -1000000.00 -1000000.00"},
      {-100, 10000, "     0.00 -1000000.00 -1000000.00      0.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    printed.clear();
    CostedPosition(9, 4, "200.01", c.quantity, {0, 10000, 0, 0}, {0, c.materialEk, 0, 0});
    PrintContributionMargin();
    EXPECT_TRUE(Has(std::string("pos 200.01") + ShortStr(33, ' ') + c.columns)) << Dump();
  }
}

TEST_F(MarginReportTest, OnlyAlternativesPrintTheHeadAndZeroTotals) {
  for (int line : {6, 7, 9}) documents::SetLineType(line, documents::kAltShortPosition);
  PrintContributionMargin();
  EXPECT_TRUE(Has("     EK Summe   :       0.00   VK Summe   :       0.00")) << Dump();
  EXPECT_FALSE(Has("Gesamt VK")) << "nothing divided by a VK of 0";
}

TEST_F(MarginReportTest, WithoutTheOverheadFileNothingIsPrinted) {
  EXPECT_TRUE(plat::RemoveFile(dir_.path() + "stamm/gemein.dat"));
  PrintContributionMargin();
  EXPECT_TRUE(printed.empty());
}

}  // namespace
}  // namespace costing
