// Every costing command that derives a unit price gives the exact cent at
// half-cent ties: the price is the sum of its parts as the decimals they
// stand for, rounded once, and the line total follows from it. The expected
// cents are worked out here from decimal texts with integers of our own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "costing/dialogmath.h"
#include "costing/documentcosting.h"
#include "costing/factorcosting.h"
#include "costing/groupcosting.h"
#include "costing/individualcosting.h"
#include "costing/overview.h"
#include "costing/positioncosting.h"
#include "costing/tests/costing_fixture.h"
#include "documents/docsums.h"
#include "documents/linecolumns.h"
#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"

namespace costing {
namespace {

using documents::PositionValue;

// A decimal of the test's own: units x 10^-scale.
struct Exact {
  __int128 units = 0;
  int scale = 0;

  // Digits build up the units, those after a point or comma also raise the scale, and other
  // characters are skipped. The text -114.7 gives units -1147 at scale 1, and a text without
  // digits gives 0.
  static Exact Of(std::string_view text) {
    Exact e;
    bool negative = false, fraction = false;
    for (char c : text) {
      if (c == '-') negative = true;
      if (c == '.' || c == ',') fraction = true;
      if (c < '0' || c > '9') continue;
      e.units = e.units * 10 + (c - '0');
      if (fraction) ++e.scale;
    }
    if (negative) e.units = -e.units;
    return e;
  }
  // Only widens: a value with more than s decimals comes back unchanged, so no digit is lost and
  // Cents has to deal with scales above 2.
  Exact At(int s) const {
    Exact e = *this;
    for (; e.scale < s; ++e.scale) e.units *= 10;
    return e;
  }
  // 500.00 + 500.005 is added as 500000 + 500005 at scale 3, which is 1000.005 without loss.
  friend Exact operator+(Exact a, Exact b) {
    const int s = std::max(a.scale, b.scale);
    return {a.At(s).units + b.At(s).units, s};
  }
  // The scales add up, so a product keeps its digits: 2.50 * 1.174 is 250 * 1174 = 293500 at scale
  // 5.
  friend Exact operator*(Exact a, Exact b) { return {a.units * b.units, a.scale + b.scale}; }
  // 1 + percent / 100.
  static Exact Factor(std::string_view percent) { return Of("1") + Of(percent) * Of("0.01"); }
  // Rounded half away from zero to the cent, as the line shows it.
  std::string Cents() const {
    // For 293500 at scale 5 the unit is 1000: that makes 293 cents with a rest of 500, twice the
    // rest reaches the unit, and the result is 2.94. Rounding the magnitude sends -722.505 to
    // -722.51, away from zero.
    const Exact e = At(2);
    __int128 magnitude = e.units < 0 ? -e.units : e.units, unit = 1;
    for (int k = 2; k < e.scale; ++k) unit *= 10;
    __int128 cents = magnitude / unit;
    if (magnitude % unit * 2 >= unit) ++cents;
    std::string digits = std::to_string(static_cast<long long>(cents));
    // Padding to three digits keeps one digit before the point: 1 cent becomes 001 and then 0.01.
    digits.insert(0, std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0'));
    digits.insert(digits.size() - 2, ".");
    // An amount that rounds to zero drops its sign, so -0.004 reads 0.00.
    return (e.units < 0 && cents != 0 ? "-" : "") + digits;
  }
};

Exact C(std::string_view text) {
  return Exact::Of(text);
}
// The six-byte real a typed text is stored as.
Extended Stored(const char* text) {
  return foundation::TextToReal(text);
}

class ExactCentsTest : public testing::CostingTest {
 protected:
  // Position record 1 on line 1 with these sales parts (labour, material,
  // equipment, subcontract) as typed; its unit price their binary sum.
  static void Parts(Extended quantity, std::array<const char*, 4> vk) {
    CostedPosition(1, 1, "1", quantity, {Stored(vk[0]), Stored(vk[1]), Stored(vk[2]), Stored(vk[3])});
  }
  static void Set(int k, PositionValue v, const char* text) { Position(k).setValue(v, Stored(text)); }
  // Puts a handler into the given dialog slot that fills in the answer and confirms it. Callers
  // name P themselves, because a lambda cannot deduce the argument of std::function.
  template <class P>
  void Answer(std::function<bool(P&)>& dialog, std::function<void(P&)> fill) {
    dialog = [fill](P& p) {
      fill(p);
      return true;
    };
  }
};

// A row builds its document and runs one command, and the loop at the end clears the state between
// rows and compares. The expected price stays unrounded in the row, except where a command rounds
// a part before adding it.
TEST_F(ExactCentsTest, EveryCostingCommandGivesTheExactCentAtTies) {
  struct Tie {
    const char* command;
    std::function<void()> run;
    Exact price;
    // The line to read the price from. Rows whose position stands elsewhere, or has another
    // quantity, override these defaults.
    int line = 1;
    Extended quantity = 1;
  };
  const Tie ties[] = {
      {"recalculation of the unit prices",
       [&] {
         // The sum 1000.005 shows as 1000.01. The total follows from that cent, 3 * 1000.01 =
         // 3000.03, where 3 * 1000.005 would round to 3000.02.
         Parts(3, {"500.00", "500.005", "0", "0"});
         RecalculateDocumentPrices();
       },
       C("500.00") + C("500.005"), 1, 3},
      {"percent costing 17,4 % on 2.50",
       [&] {
         // 2.50 * 1.174 = 2.935, a tie that has to go up to 2.94.
         Parts(1, {"2.50", "0", "0", "0"});
         Answer<TextEntryParams>(dialogs().percentCosting, [](auto& p) { p.text = "17,4"; });
         CostDocumentByPercent();
       },
       C("2.50") * Exact::Factor("17.4")},
      {"percent costing 18,3 % on 5.00",
       [&] {
         Parts(1, {"5.00", "0", "0", "0"});
         Answer<TextEntryParams>(dialogs().percentCosting, [](auto& p) { p.text = "18,3"; });
         CostDocumentByPercent();
       },
       C("5.00") * Exact::Factor("18.3")},
      {"percent costing -114,7 % on 4915.00",
       [&] {
         // The factor turns negative: 4915 * -0.147 = -722.505, rounded away from zero to -722.51.
         // The typed text also starts with a blank.
         Parts(1, {"0", "4915.00", "0", "0"});
         Answer<TextEntryParams>(dialogs().percentCosting, [](auto& p) { p.text = " -114,7"; });
         CostDocumentByPercent();
       },
       C("4915.00") * Exact::Factor("-114.7")},
      {"title costing 17,4 % on 2.50",
       [&] {
         SetLine(1, documents::kTitleHead, "Titel");
         CostedPosition(2, 1, "1", 1, {2.5L, 0, 0, 0});
         SetLine(3, documents::kTitleSum, "");
         Answer<TitleCostingParams>(dialogs().titleCosting, [](auto& p) {
           p.title = "1";
           p.percent = "17,4";
         });
         CostByTitle();
       },
       C("2.50") * Exact::Factor("17.4"), 2},
      {"labour share +50 % on 10.01 beside 0.005",
       [&] {
         // Labour is rounded before it is added: 10.01 * 1.5 = 15.015 becomes 15.02, and with
         // 0.005 the sum 15.025 shows as 15.03. Adding the unrounded part would stop at 15.02.
         Parts(1, {"10.01", "0.005", "0", "0"});
         Answer<LabourCostingParams>(dialogs().labourCosting, [](auto& p) { p.vkPercent = 50; });
         CostByLabourShare();
       },
       C((C("10.01") * Exact::Factor("50")).Cents()) + C("0.005")},
      {"cost-kind costing: material VK 0.29 at +50 %",
       [&] {
         Parts(1, {"0", "0.29", "0", "0"});
         Answer<MaterialCostingParams>(dialogs().materialCosting, [](auto& p) { p.percent = 50; });
         CostMaterialEquipmentSubcontract();
       },
       C("0.29") * Exact::Factor("50")},
      {"cost-kind share in the overview: material VK to 1000.00 beside 0.005",
       [&] {
         Parts(1, {"0.005", "1.00", "0", "0"});
         // The overview is built before its values are read. Then value 5, the material VK, is
         // replaced and edit 105 carries it back to the position: 0.005 + 1000.00 shows as
         // 1000.01.
         CostingOverview('x');
         OverviewValues values{};
         FillOverviewValues(values);
         values[5] = 1000;
         ApplyOverviewEdit(values, 105);
       },
       C("0.005") + C("1000.00")},
      {"time values: 1 day to 5 of labour 200.001",
       [&] {
         Parts(1, {"200.001", "0", "0", "0"});
         Set(1, documents::kTimeMinutes, "480");
         CostingOverview('x');
         TimeValues v = TimeValuesOfTotals();
         // The 480 minutes are one day, so five days multiply labour by 5: 200.001 becomes
         // 1000.005.
         v.days = 5;
         EXPECT_TRUE(ApplyTimeValueEdit(v, 101));
       },
       C("200.001") * C("5")},
      {"apportioning labour 10.01 over a position of quantity 2 and 995.00",
       [&] {
         CostedPosition(1, 1, "A", 1, {Stored("10.01"), 0, 0, 0});
         CostedPosition(2, 2, "B", 2, {0, 995, 0, 0});
         Cursor(1);
         ApportionPositionOverDocument();
       },
       C("995") + C("10.01") * C("0.5"), 2, 2},
      {"end price of the one position (F5): 600 + 400 to 1000.005",
       [&] {
         Parts(1, {"600", "400", "0", "0"});
         Cursor(1);
         // The scaling takes no record number, so the record has to be read beforehand.
         documents::ReadPositionRecord(1);
         EXPECT_TRUE(ScalePositionToEndPrice(Stored("1000.005")));
       },
       C("1000.005")},
      {"end price (F5) of parts that do not scale exactly: 0.01 + 0.02 + 0.04 to 1.005",
       [&] {
         // The factor 1.005 / 0.07 = 14.357142... does not end, so the scaled parts cannot be
         // exact decimals, yet the price must be the 1.01 that 1.005 rounds to.
         Parts(1, {"0.01", "0.02", "0", "0.04"});
         Cursor(1);
         documents::ReadPositionRecord(1);
         EXPECT_TRUE(ScalePositionToEndPrice(Stored("1.005")));
       },
       C("1.005")},
      {"end price (F5): 0.33 + 0.67 to -1.005",
       [&] {
         Parts(1, {"0.33", "0.67", "0", "0"});
         Cursor(1);
         documents::ReadPositionRecord(1);
         EXPECT_TRUE(ScalePositionToEndPrice(Stored("-1.005")));
       },
       C("-1.005")},
      {"end price (F5): 3 x 33333.33 to the widest 99999.995 is refused",
       [&] {
         // 99999.995 would round to 100000.00, one digit more than the column holds. After the
         // refusal the price is still 3 * 33333.33 = 99999.99.
         Parts(1, {"33333.33", "33333.33", "33333.33", "0"});
         Cursor(1);
         documents::ReadPositionRecord(1);
         EXPECT_FALSE(ScalePositionToEndPrice(Stored("99999.995")));
         documents::WritePositionRecord(1);
       },
       C("99999.99")},
      {"end price (F5): 3 x 33333.33 to 99999.985",
       [&] {
         // 99999.985 rounds to 99999.99 and just fits. The old price reads the same, so only the
         // return value tells that the scaling was accepted.
         Parts(1, {"33333.33", "33333.33", "33333.33", "0"});
         Cursor(1);
         documents::ReadPositionRecord(1);
         EXPECT_TRUE(ScalePositionToEndPrice(Stored("99999.985")));
       },
       C("99999.985")},
      {"group /MA 17,4 % on material EK 2.50",
       [&] {
         // The material VK starts at 0, so the price can only come from the EK with its mark-up:
         // 2.50 * 1.174 = 2.935, shown as 2.94.
         Parts(1, {"0", "0", "0", "0"});
         Set(1, documents::kMaterialEk, "2.50");
         EXPECT_TRUE(ApplyCostingGroup("/MA", 1, Stored("17.4")));
       },
       C("2.50") * Exact::Factor("17.4")},
      {"group /MA 50 % on material EK 0.43",
       [&] {
         Parts(1, {"0", "0", "0", "0"});
         Set(1, documents::kMaterialEk, "0.43");
         EXPECT_TRUE(ApplyCostingGroup("/MA", 1, 50));
       },
       C("0.43") * Exact::Factor("50")},
      {"group /MA 33,333 % on material EK -500.00",
       [&] {
         // -500 * 1.33333 = -666.665, which goes away from zero to -666.67.
         Parts(1, {"0", "0", "0", "0"});
         Set(1, documents::kMaterialEk, "-500.00");
         EXPECT_TRUE(ApplyCostingGroup("/MA", 1, Stored("33.333")));
       },
       C("-500.00") * Exact::Factor("33.333")},
      {"group /MA 0,5 % on material EK 99497.00, near the widest price",
       [&] {
         Parts(1, {"0", "0", "0", "0"});
         Set(1, documents::kMaterialEk, "99497.00");
         EXPECT_TRUE(ApplyCostingGroup("/MA", 1, Stored("0.5")));
       },
       C("99497.00") * Exact::Factor("0.5")},
      {"group 12 (services) 17,4 % on material EK 2.50 of service 123",
       [&] {
         // Group 12 takes in service 123, whose number begins with it. The record has to be marked
         // as a service for that.
         CostedPosition(1, 1, "123", 1, {0, 0, 0, 0});
         Position(1).kind = documents::kServicePosition;
         Set(1, documents::kMaterialEk, "2.50");
         EXPECT_TRUE(ApplyCostingGroup("12", 1, Stored("17.4")));
       },
       C("2.50") * Exact::Factor("17.4")},
      {"group /LO: 10 min at 0.57 an hour (0.095)",
       [&] {
         // 10 / 60 * 0.57 = 0.095, shown as 0.10. A sixth of an hour has no finite decimal or
         // binary form, and this must not push the tie down.
         Parts(1, {"0", "0", "0", "0"});
         Set(1, documents::kTimeMinutes, "10");
         EXPECT_TRUE(ApplyCostingGroup("/LO", 1, Stored("0.57")));
       },
       C("0.095")},
      {"group /LO: 3 min at 0.10 an hour (0.005)",
       [&] {
         Parts(1, {"0", "0", "0", "0"});
         Set(1, documents::kTimeMinutes, "3");
         EXPECT_TRUE(ApplyCostingGroup("/LO", 1, Stored("0.10")));
       },
       C("0.005")},
      {"article price (special function 10): 5035.55 on EK 10 / VK 15",
       [&] {
         // The ratio VK 15 / EK 10 = 1.5 is kept for the new EK: 5035.55 * 1.5 = 7553.325, shown
         // as 7553.33.
         CostedPosition(1, 1, "A1", 1, {0, 15, 0, 0}, {0, 10, 0, 0});
         Position(1).kind = documents::kArticlePosition;
         SetArticlePriceInBoms("A1", Stored("5035.55"));
       },
       C("5035.55") * C("1.5")},
      {"article price (special function 10): -0.01 on EK 2 / VK 3",
       [&] {
         CostedPosition(1, 1, "A1", 1, {0, 3, 0, 0}, {0, 2, 0, 0});
         Position(1).kind = documents::kArticlePosition;
         SetArticlePriceInBoms("A1", Stored("-0.01"));
       },
       C("-0.01") * C("1.5")},
      {"factor costing: 0.5 x 2000.01 of labour",
       [&] {
         Parts(1, {"0", "0", "0", "0"});
         // With the parts at 0, the price has to come from the material list: 0.5 * 2000.01 =
         // 1000.005.
         Position(1).materials = {testing::Node("l-1", 0.5L, Stored("2000.01"))};
         dialogs().positionCosting = [](PositionCostingParams&) { return true; };
         Cursor(1);
         CostByMaterialFactors();
       },
       C("0.5") * C("2000.01")},
      {"individual costing: material EK 0.29 at 50 % beside labour 999.565",
       [&] {
         // Material is rounded before it is added: 0.29 * 1.5 = 0.435 becomes 0.44, and 999.565 +
         // 0.44 = 1000.005 shows as 1000.01. Unrounded, the sum would be just 1000.00.
         Parts(1, {"999.565", "0", "0", "0"});
         Set(1, documents::kMaterialEk, "0.29");
         Cursor(1);
         documents::ReadPositionRecord(1);
         costingState().markups.material = Real48(50);
         ApplyPositionCostingEdit(104);
       },
       C("999.565") + C((C("0.29") * Exact::Factor("50")).Cents())},
  };
  for (const Tie& tie : ties) {
    SCOPED_TRACE(tie.command);
    // The rows share one fixture, so lines, records and handlers of the row before, such as the
    // title lines, must be cleared or they would count in the next one.
    for (int line = 1; line <= 5; ++line) SetLine(line, documents::kFreeLine, "");
    documents::lineStore().positions.reset(documents::lineStore().positions.size());
    dialogs() = {};
    tie.run();
    const std::string cents = tie.price.Cents();
    EXPECT_EQ(PriceShown(tie.line), cents);
    // The total is expected from the price as shown, not from the exact one. The cast suits whole
    // quantities only, which is what the rows use.
    EXPECT_EQ(TotalShown(tie.line), (C(cents) * C(std::to_string(static_cast<int>(tie.quantity)))).Cents());
  }
}

TEST_F(ExactCentsTest, DialogsShowTheCentTheLineGets) {
  // The article price: VK from EK 0.29 at a mark-up of 50 %.
  ArticlePriceVariables a = StartArticlePrice(Real48(), Real48(Stored("0.29")), Real48());
  // 0.29 * 1.5 = 0.435, so the dialog has to show 0.44, and the line has to show the same cent
  // once this VK stands in the record.
  a.markup = Real48(50);
  ApplyArticlePriceEdit(a, 104);
  const std::string vk = (C("0.29") * Exact::Factor("50")).Cents();
  EXPECT_EQ(documents::FormatFixed(a.vk.value(), 10, 2), documents::FormatFixed(Stored(vk.c_str()), 10, 2));
  Parts(1, {"0", "0", "0", "0"});
  Position(1).values[documents::kMaterialVk] = a.vk;
  RecalculateDocumentPrices();
  EXPECT_EQ(PriceShown(1), vk);
  // The position discount.
  PositionDiscountVariables v = StartPositionDiscount(Real48(Stored("2000.01")), Real48(0));
  // Half of 2000.01 is 1000.005. The net price goes into the line as the dialog leaves it, so both
  // have to read 1000.01.
  v.discount = Real48(50);
  ApplyPositionDiscountEdit(v, 102);
  const std::string cents = (C("2000.01") * Exact::Factor("-50")).Cents();
  EXPECT_EQ(documents::FormatFixed(v.net.value(), 10, 2),
            documents::FormatFixed(Stored(cents.c_str()), 10, 2));
  SetPosition(2, "2", 1, "Rabatt", v.net.value());
  EXPECT_EQ(PriceShown(2), cents);
  // Opening the dialog already rounds the net price: 500.005 must be 500.01 in the value itself,
  // not just in its display.
  EXPECT_EQ(StartPositionDiscount(Real48(Stored("1000.01")), Real48(50)).net.value(),
            Stored((C("1000.01") * Exact::Factor("-50")).Cents().c_str()));
}

TEST_F(ExactCentsTest, APriceBeyondItsColumnComesBackFromItsParts) {
  // A price beyond its column, as an older file holds it.
  Parts(1, {"120000", "0", "0", "0"});
  SetLine(2, documents::kSumLine, "");
  // The column has five digits before the point, so 120000 shows as asterisks, from which no price
  // can be read back.
  ASSERT_EQ(PriceShown(1), "*****.**");
  // Rounding the unit prices keeps a price beyond its column.
  Answer<RoundingParams>(dialogs().rounding, [](auto&) {});
  RoundUnitPrices();
  // The halving has to start from the labour part of 120000. It gives 60000, which fits the column
  // again.
  Answer<TextEntryParams>(dialogs().percentCosting, [](auto& p) { p.text = "-50"; });
  CostDocumentByPercent();
  EXPECT_EQ(Vk(1, documents::kLabourVk), 60000);
  EXPECT_EQ(PriceShown(1), "60000.00");
  EXPECT_EQ(TotalShown(1), "60000.00");
}

TEST_F(ExactCentsTest, TheEndPriceCountsATotalBeyondItsColumnAtItsValue) {
  Parts(100, {"0", "20000", "0", "0"});  // 2,000,000.00: asterisks
  CostedPosition(2, 2, "2", 1, {100, 0, 0, 0});
  SetLine(3, documents::kSumLine, "");
  // The true sum is 100 * 20000 + 100 = 2000100, and 500025 is a quarter of it, so the prices
  // become 5000 and 25. Leaving out the total in asterisks would give a quite different factor.
  Answer<TextEntryParams>(dialogs().endPrice, [](auto& p) { p.text = "500025"; });
  CostToEndPrice();
  EXPECT_EQ(PriceShown(1), "5000.00");
  EXPECT_EQ(PriceShown(2), "25.00");
}

TEST_F(ExactCentsTest, AScalingThatWouldLoseAPriceIsRefused) {
  // A price typed without parts: beyond its column nothing would hold it.
  Parts(1, {"0", "0", "0", "0"});
  // Gives the line a price of 90000 while its record keeps zero parts. With 50 percent more it
  // would be 135000, too wide for the column.
  SetPosition(1, "1", 1, "ohne Teile", 90000);
  CostedPosition(2, 2, "2", 1, {10, 0, 0, 0});
  const ShortStr first = documents::LineText(1), second = documents::LineText(2);
  Answer<TextEntryParams>(dialogs().percentCosting, [](auto& p) { p.text = "50"; });
  CostDocumentByPercent();
  EXPECT_EQ(Boxes(), std::vector<std::string>{documents::kAmountOverflowNotice});
  // Position 2 would fit at 15.00, but the refusal covers the whole document, so its line and
  // record stay as well.
  EXPECT_EQ(documents::LineText(1), first);
  EXPECT_EQ(documents::LineText(2), second);
  EXPECT_EQ(Vk(2, documents::kLabourVk), 10);
  // The end price stops at a refused pass instead of scaling what is left.
  SetLine(3, documents::kSumLine, "");
  // The document stands at 90010, so 500000 needs a factor of about 5.55 and the first price would
  // be too wide again.
  Answer<TextEntryParams>(dialogs().endPrice, [](auto& p) { p.text = "500000"; });
  CostToEndPrice();
  EXPECT_EQ(PriceShown(1), "90000.00");
  EXPECT_EQ(Vk(2, documents::kLabourVk), 10);
}

// A unit price that shows asterisks still counts in the sums at the value
// its position holds.
TEST_F(ExactCentsTest, APriceBeyondItsColumnCountsInTheSumsAtItsParts) {
  CostedPosition(1, 1, "1", 1, {Stored("120000.00"), 0, 0, 0});
  CostedPosition(2, 2, "2", 1, {Stored("20.00"), 0, 0, 0});
  SetLine(3, documents::kSumLine, "");
  ASSERT_EQ(PriceShown(1), "*****.**");
  documents::RecalcPositionTotal(1);
  // The result is false with a price beyond its column, yet the sums are carried out: 120000 + 20
  // = 120020.
  EXPECT_FALSE(documents::RecalculateAllSums());
  EXPECT_EQ(TotalShown(1), "120000.00");
  EXPECT_EQ(Field(3, documents::ColumnsFor(false).amount), "120020.00");
}

// Every costing command that would write a unit price beyond its column
// refuses it: the notice, the lines and the sums as they were.
TEST_F(ExactCentsTest, AnOverflowingPriceFromEachCostingCommandIsRefused) {
  // Preparation and command are separate so that the loop can copy the lines and check the sum
  // between them.
  struct Case {
    const char* command;
    std::function<void()> setUp;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"group /MA 100 % on material EK 60000.00", [&] { Set(1, documents::kMaterialEk, "60000.00"); },
       [&] { (void)ApplyCostingGroup("/MA", 1, 100); }},
      {"group 1 (services) 100 % on material EK 60000.00",
       [&] {
         // The position's number 1 puts it in group 1 once it is a service. Doubling 60000 gives
         // 120000, a digit too many.
         Position(1).kind = documents::kServicePosition;
         Set(1, documents::kMaterialEk, "60000.00");
       },
       [&] { (void)ApplyCostingGroup("1", 1, 100); }},
      {"group /LO: 6000 min at 1000.00 an hour", [&] { Set(1, documents::kTimeMinutes, "6000"); },
       [&] { (void)ApplyCostingGroup("/LO", 1, 1000); }},
      {"article price (special function 10): 200000.00 on EK 10 / VK 15",
       [&] {
         // VK 15 on EK 10 would turn the new EK of 200000 into a price of 300000.
         Position(1).kind = documents::kArticlePosition;
         Position(1).number = "A9";
         Set(1, documents::kMaterialEk, "10");
       },
       [&] { SetArticlePriceInBoms("A9", 200000); }},
      {"article prices imported (special function 39): 150000.00",
       [&] {
         Position(1).kind = documents::kArticlePosition;
         Position(1).number = "A9";
         // The import line holds the number padded to 38 characters, then a blank and the price.
         plat::testkit::WriteFileBytes(
             foundation::config().pathTable[foundation::kMasterDataDirectory] + "artikel.tmp",
             "A9" + std::string(36, ' ') + " 150000.00\r\n");
       },
       [&] { ImportArticlePrices(); }},
      {"back to master costing (menu 111): sales price 150000.00",
       [&] {
         Position(1).kind = documents::kArticlePosition;
         Position(1).number = "A9";
         master_.Article("A9", 10, 150000);
       },
       [&] { ResetAllPositionsToMasterCosting(); }},
      {"master position (menu 110): sales price 150000.00",
       [&] {
         master_.Article("A9", 10, 150000);
         costingState().masterKind = documents::kArticlePosition;
         // The picker answers for the user, so the position under the cursor would take the sales
         // price of A9.
         costingServices().pickers.askNumber = [](const ShortStr&, ShortStr& answer) {
           answer = "A9";
           return true;
         };
         Cursor(1);
       },
       [&] { AssignMasterPosition(); }},
      {"end price (F5) 100000.00",
       [&] {
         Cursor(1);
         documents::ReadPositionRecord(1);
       },
       [&] { (void)ScalePositionToEndPrice(100000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    documents::lineStore().positions.reset(documents::lineStore().positions.size());
    dialogs() = {};
    // Material 15 and labour 20 make the 35.00 that the sum line must show before and after the
    // command.
    CostedPosition(1, 1, "1", 1, {0, 15, 0, 0});
    CostedPosition(2, 2, "2", 1, {Stored("20.00"), 0, 0, 0});
    SetLine(3, documents::kSumLine, "");
    c.setUp();
    EXPECT_TRUE(documents::RecalculateAllSums());
    const ShortStr first = documents::LineText(1), second = documents::LineText(2);
    ASSERT_EQ(Field(3, documents::ColumnsFor(false).amount), "35.00");
    // Notices pile up over the cases, so the count from before the command shows that exactly one
    // was added.
    const std::size_t shown = Boxes().size();
    c.run();
    ASSERT_EQ(Boxes().size(), shown + 1);
    EXPECT_EQ(Boxes().back(), documents::kAmountOverflowNotice);
    EXPECT_EQ(documents::LineText(1), first);
    EXPECT_EQ(documents::LineText(2), second);
    // The record has to be as untouched as the line: 15 is the VK from before the command.
    EXPECT_EQ(Vk(1, documents::kMaterialVk), 15);
    EXPECT_EQ(Field(3, documents::ColumnsFor(false).amount), "35.00");
  }
}

}  // namespace
}  // namespace costing
