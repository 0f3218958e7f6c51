/*
 * Checks how a service's costs, sale values, time and price follow from the fields typed in and
 * from its article lines. The values live in the shared service state: a test sets a field and
 * calls ApplyServiceFieldChange with that field's tag, or fills article lines and calls
 * RecomputeServiceFromArticles, and then reads the record. The last test covers the cell moves in
 * the service table and needs no files.
 */
#include "masterdata/servicecosting.h"

#include <gtest/gtest.h>

#include "forms/widcmds.h"
#include "foundation/startconfig.h"
#include "masterdata/articlefile.h"
#include "masterdata/servicefile.h"
#include "masterdata/tests/masterfixture.h"

namespace masterdata {
namespace {

using foundation::Real48;

class ServiceCostingTest : public testing::MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    // Rate 1 gives the cost of an hour of labour and rate 2 its sale value. For 90 minutes that is
    // 1.5 x 40 = 60 cost and 1.5 x 60 = 90 sale.
    foundation::config().labourRates.rate1 = Real48(40.0L);
    foundation::config().labourRates.rate2 = Real48(60.0L);
    ClearServiceRecord();
  }
  static ServiceRecord& R() { return serviceState().record; }
  static ServiceDerivedValues& Dv() { return serviceState().derived; }
  static void Article(const std::string& number, long double purchase, long double sales, uint16_t minutes) {
    OpenArticleFile();
    ClearArticleRecord();
    articleState().main.purchasePrice = Real48(purchase);
    articleState().main.salesPrice = Real48(sales);
    articleState().main.timeValue = minutes;
    ASSERT_TRUE(SaveArticle(number));
  }
  static void Line(int i, const std::string& number, long double quantity) {
    auto& e = serviceState().articleTable[i];
    e.number = number;
    e.quantity = Real48(quantity);
    OpenArticleFile();
    // The entry is filled from the stored article, so Article has to be called for a number before
    // Line uses it.
    FillServiceArticleEntry(e);
  }
};

TEST_F(ServiceCostingTest, TimeAndLabourFollowEachOther) {
  Dv().timeShown = 90;
  ASSERT_TRUE(ApplyServiceFieldChange(kServiceTimeTag));
  EXPECT_EQ(R().labourSale, Real48(90.0L));
  EXPECT_EQ(R().labourCost, Real48(60.0L));
  EXPECT_EQ(R().price, Real48(90.0L));
  // In hours: 90 minutes show as 1.5; 2 hours are 120 minutes.
  foundation::config().options.timesInHours = true;
  ComputeServiceDerivedValues();
  EXPECT_EQ(Dv().timeShown, 1.5L);
  Dv().timeShown = 2;
  EXPECT_TRUE(ApplyServiceFieldChange(kServiceTimeTag));
  EXPECT_EQ(R().time, Real48(120.0L));
  EXPECT_EQ(R().labourSale, Real48(120.0L));
  // Labour typed: the time follows.
  R().labourSale = Real48(30.0L);
  // At 60 an hour, labour of 30 gives 30 minutes, shown as 0.5 hours.
  EXPECT_TRUE(ApplyServiceFieldChange(kServiceLabourSaleTag));
  EXPECT_EQ(R().time, Real48(30.0L));
  EXPECT_EQ(Dv().timeShown, 0.5L);
}

TEST_F(ServiceCostingTest, MarkupsSalesAndAHandTypedPrice) {
  R().materialCost = Real48(80.0L);
  Dv().materialMarkup = 25;
  EXPECT_TRUE(ApplyServiceFieldChange(115));
  EXPECT_EQ(R().materialSale, Real48(100.0L));
  R().materialSale = Real48(120.0L);
  EXPECT_TRUE(ApplyServiceFieldChange(119));
  // The markup follows the sale value backwards: 120 on a cost of 80 is 50 percent.
  EXPECT_EQ(Dv().materialMarkup, 50.0L);
  // A price typed over is replaced by the sum once another field changes.
  R().price = Real48(999.0L);
  EXPECT_FALSE(ApplyServiceFieldChange(kServicePriceTag));
  EXPECT_EQ(R().price, Real48(999.0L));
  Dv().timeShown = 0;
  EXPECT_TRUE(ApplyServiceFieldChange(kServiceTimeTag));
  // With no time the labour is 0, so the sum is the material sale of 120 and the typed 999 is
  // gone.
  EXPECT_EQ(R().price, Real48(120.0L));
}

TEST_F(ServiceCostingTest, ArticleLinesGiveTheCosting) {
  Article("l-1", 30, 45, 0);
  Article("g-5", 7, 9, 10);
  Article("M1", 2.5, 4, 15);
  Line(0, "l-1", 2);
  Line(1, "g-5", 1);
  Line(2, "*X", 3);
  Line(3, "M1", 4);
  std::vector<std::string> notices;
  RecomputeServiceFromArticles(false, [&](const std::string& n) { notices.push_back(n); });
  EXPECT_EQ(R().labourSale, Real48(90.0L));
  EXPECT_EQ(R().labourCost, Real48(60.0L));
  EXPECT_EQ(R().time, Real48(2.0L));
  EXPECT_EQ(R().equipmentCost, Real48(7.0L));
  EXPECT_EQ(R().materialCost, Real48(10.0L));
  EXPECT_EQ(R().subcontractCost, Real48(0.0L));
  // 90 labour, 7 equipment and 4 x 2.50 = 10 material make 107. Equipment and material enter at
  // the purchase price, and the line *X adds nothing.
  EXPECT_EQ(R().price, Real48(107.0L));
  // The article-time sum is not used with labour lines.
  RecomputeServiceFromArticles(true, [&](const std::string& n) { notices.push_back(n); });
  // Both calls append to the same list, so the single entry also shows that the first one gave no
  // notice.
  EXPECT_EQ(notices, std::vector<std::string>{"Nicht mit l- !"});
  EXPECT_EQ(R().time, Real48(2.0L));
  // Without them the time is the articles' times: 10 + 4 x 15 minutes.
  serviceState().articleTable[0] = ServiceArticleEntry{};
  RecomputeServiceFromArticles(true, nullptr);
  EXPECT_EQ(R().time, Real48(70.0L));
}

TEST(ServiceTable, ActiveCellMovesPassTheTextColumnAndWrap) {
  using namespace forms;
  struct Case {
    uint16_t command;
    TableCell from, to, expected;
  } cases[] = {
      {ccRight, {3, 0}, {3, 1}, {3, 2}},       {ccLeft, {3, 2}, {3, 1}, {3, 0}},
      {ccMouseDown, {3, 0}, {5, 1}, {5, 2}},   {ccLeft, {3, 0}, {3, 0}, {2, 2}},
      {ccLeft, {1, 0}, {1, 0}, {1, 0}},        {ccRight, {3, 2}, {3, 2}, {4, 0}},
      {ccRight, {213, 2}, {213, 2}, {213, 2}}, {ccDown, {3, 0}, {4, 0}, {4, 0}},
  };
  // Column 1 holds the text and is passed over in the direction of the move. A target equal to the
  // start means the row's end was reached, and the move wraps: left from 3,0 gives 2,2, right from
  // 3,2 gives 4,0. At 1,0 and at 213,2, the ends of the table, the cell stays.
  for (const auto& c : cases) EXPECT_EQ(ServiceTableCellMove(c.command, c.from, c.to, 213), c.expected);
}

}  // namespace
}  // namespace masterdata
