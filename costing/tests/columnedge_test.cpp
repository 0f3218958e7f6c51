// Money at the edges of the line's columns: a costing command writes a unit
// price or total its column can show or nothing at all, a total too wide
// for its column (from an older file or typed) still counts at its value,
// and setting an article's price again and again keeps its mark-up.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "costing/documentcosting.h"
#include "costing/factorcosting.h"
#include "costing/groupcosting.h"
#include "costing/individualcosting.h"
#include "costing/invoicebookfile.h"
#include "costing/invoicebooking.h"
#include "costing/marginreport.h"
#include "costing/overview.h"
#include "costing/positioncosting.h"
#include "costing/tests/site_fixture.h"
#include "documents/doccmdservices.h"
#include "documents/docsums.h"
#include "documents/linecolumns.h"
#include "documents/posutilities.h"
#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "platform/io/file.h"

namespace costing {
namespace {

using documents::PositionValue;
using foundation::Decimal;

Extended Stored(const char* text) {
  return foundation::TextToReal(text);
}
// The cents of an exact product of decimal texts, as the line shows them.
std::string CentsOf(std::initializer_list<const char*> factors) {
  Decimal product = 1;
  for (const char* f : factors) product = product * *Decimal::Parse(f);
  return foundation::CentsOf(product).text();
}

// A unit price and a total at their columns' edges and one cent beyond.
struct Target {
  Extended quantity;
  const char* price;
  const char* total;  // nullptr: beyond a column
};
const Target kEdgeTargets[] = {
    {1, "99999.99", "99999.99"},
    {1, "100000.00", nullptr},
    {101, "9900.99", "999999.99"},
    {100, "10000.00", nullptr},
};

// A chain of price settings of article A1, from EK / VK, by special function
// 10 or 18: for an article position of the article, or a service position
// whose material list holds it once.
struct PriceChain {
  const char* ek;
  const char* vk;
  std::vector<const char*> prices;
};

class ColumnEdgeTest : public testing::CostingTest {
 protected:
  static void Clear() {
    for (int line = 1; line <= 12; ++line) SetLine(line, documents::kFreeLine, "");
    documents::lineStore().positions.reset(documents::lineStore().positions.size());
  }
  // The unit price after the chain; the total (quantity 1) shows the same.
  static std::string PriceAfter(const PriceChain& c, uint8_t kind, bool imported) {
    Clear();
    CostedPosition(1, 1, "A1", 1, {0, Stored(c.vk), 0, 0}, {0, Stored(c.ek), 0, 0});
    Position(1).kind = kind;
    if (kind == documents::kServicePosition) {
      Position(1).number = "S1";
      Position(1).materials = {testing::Node("A1", 1, Stored(c.ek))};
    }
    for (const char* price : c.prices) {
      if (imported) {
        plat::testkit::WriteFileBytes(
            foundation::config().pathTable[foundation::kMasterDataDirectory] + "artikel.tmp",
            "A1" + std::string(26, ' ') + foundation::PadLeftBlanks(price, 10) + "\r\n");
        ImportArticles();
      } else {
        SetArticlePriceInBoms("A1", Stored(price));
      }
    }
    EXPECT_EQ(TotalShown(1), PriceShown(1));
    return PriceShown(1);
  }
  // Each chain by both special functions for both kinds of position: the
  // cents of the exact last price x VK / EK, halves away from 0, as one
  // setting to the last price gives them.
  static void ExpectChainsEqualOneSetting(const std::vector<PriceChain>& chains) {
    for (const bool imported : {false, true})
      for (const auto kind : {documents::kArticlePosition, documents::kServicePosition})
        for (const PriceChain& c : chains) {
          SCOPED_TRACE(std::string(c.ek) + " / " + c.vk + " to " + c.prices.back() +
                       (kind == documents::kServicePosition ? " (service)" : " (article)") +
                       (imported ? " imported" : ""));
          const Decimal last = *Decimal::Parse(c.prices.back());
          const std::string expected =
              foundation::RoundedCents({last, *Decimal::Parse(c.vk)}, {*Decimal::Parse(c.ek)}).text();
          EXPECT_EQ(PriceAfter(c, kind, imported), expected);
          EXPECT_EQ(PriceAfter({c.ek, c.vk, {c.prices.back()}}, kind, imported), expected) << "one setting";
        }
  }
};

// Setting an article's price keeps the ratio VK / EK the article had: after
// any number of settings the VK is the last price times the first ratio, to
// the cent, as a single setting gives it.
TEST_F(ColumnEdgeTest, PriceSettingsInARowKeepTheMarkUp) {
  ExpectChainsEqualOneSetting({
      {"10", "15", {"0.01", "10"}},
      {"10", "13", {"1.23", "100"}},
      {"8", "20", {"0.03", "0.01"}},               // 0.025: a tie
      {"2", "3", {"-0.03", "-0.01"}},              // -0.015: a tie below zero
      {"0.07", "1000", {"0.01", "0.05", "0.03"}},  // a mark-up of 1,428,471 %
      {"3", "10", {"0.01", "0.07", "1.11", "4.51", "0.02", "12.34", "0.03", "7.77", "0.05", "0.99"}},
      {"10", "15", {"0.01", "0.03", "0.05", "0.07", "0.09", "0.11", "0.13", "0.15", "0.17", "0.01"}},
      {"4", "5", {"0.01", "0.02", "0.03", "0.05", "0.07", "0.11", "0.13", "0.17", "0.19", "0.02"}},
  });
}

// The last price gives a VK of exactly a half cent, the prices before it VKs
// whose decimals never end: the six bytes of such a VK hold too little of
// the mark-up, which the settings keep exactly.
TEST_F(ColumnEdgeTest, ChainsWhoseVksNeverEndMeetTheTieAsOneSettingDoes) {
  ExpectChainsEqualOneSetting({
      {"48.88", "45.24", {"989.47", "1060.79"}},  // 981.795
      {"346.46", "759.47", {"9972.56", "10567.03"}},
      {"662.08", "340.05", {"6940.35", "2351.56", "84415.20"}},
      {"48.88", "45.24", {"-989.47", "-1060.79"}},  // -981.795
      {"408.66", "795.71", {"6654.92", "4418.50", "6386.55", "14916.09"}},
      {"710.22", "444.49", {"5529.16", "4542.01", "462.74", "956.02", "98365.47"}},
      {"292.04", "475.15", {"1984.82", "871.24", "1085.81", "115.05", "1676.26", "39571.42"}},
      {"264.14", "801.13", {"5066.92", "1469.49", "5589.60", "9696.87", "2945.08", "3890.41", "19150.15"}},
      {"356.52",
       "751.79",
       {"3441.77", "9600.77", "2557.93", "1459.92", "6537.77", "7477.20", "6574.74", "3743.46"}},
      {"520.24",
       "663.55",
       {"4786.73", "7689.03", "5605.02", "1059.94", "9815.54", "3652.32", "9135.17", "9869.57", "15867.32"}},
      {"798.36",
       "245.38",
       {"6211.93", "2750.18", "8464.71", "7920.93", "742.41", "173.75", "5332.88", "7318.54", "3382.53",
        "25347.93"}},
  });
}

// A unit price beyond its column counts at its parts by the rule of every
// line: quantity times the unit price's cent.
TEST_F(ColumnEdgeTest, APriceBeyondItsColumnGivesItsTotalFromItsCent) {
  struct Case {
    const char* quantity;
    const char* parts;
  };
  for (const Case& c : {Case{"1.98", "285948.425"}, Case{"1.5", "100000.005"}, Case{"3", "-25000.335"}}) {
    SCOPED_TRACE(c.parts);
    Clear();
    CostedPosition(1, 1, "1", Stored(c.quantity), {Stored(c.parts), 0, 0, 0});
    ASSERT_EQ(PriceShown(1), "*****.**");
    const std::string cents = CentsOf({c.parts});
    EXPECT_EQ(TotalShown(1), CentsOf({c.quantity, cents.c_str()}));
  }
}

// Every costing command with a price at its column's edge writes it; one
// cent beyond, it refuses with the overflow notice and leaves the position,
// its line and the sums as they were. The same for the total.
TEST_F(ColumnEdgeTest, EachCommandWritesAPriceAtTheEdgeAndRefusesOneCentBeyond) {
  const auto& targets = kEdgeTargets;
  // The price a command starts from and the percentage that takes it to the
  // target: a third and +200 %, or a half and +100 %.
  struct Start {
    std::string price;
    const char* percent;
  };
  auto start = [](const Target& t) {
    const Decimal cents = *Decimal::Parse(t.price) * Decimal(100);
    const auto units = static_cast<long long>(cents.units());
    long long whole = units;
    for (int s = cents.scale(); s > 0; --s) whole /= 10;
    return whole % 3 == 0 ? Start{Decimal::FromUnits(whole / 3, 2).text(), "200"}
                          : Start{Decimal::FromUnits(whole / 2, 2).text(), "100"};
  };
  auto factor = [&](const Target& t) { return Stored(start(t).percent) / 100 + 1; };
  auto article = [&](const Target& t) {
    CostedPosition(1, 1, "A9", t.quantity, {0, Stored(start(t).price.c_str()), 0, 0},
                   {0, Stored(start(t).price.c_str()), 0, 0});
    Position(1).kind = documents::kArticlePosition;
  };
  auto labour = [&](const Target& t) {
    CostedPosition(1, 1, "1", t.quantity, {Stored(start(t).price.c_str()), 0, 0, 0});
  };
  auto answer = [](auto& dialog, auto fill) {
    dialog = [fill](auto& p) {
      fill(p);
      return true;
    };
  };
  auto priceFile = [&](const Target& t, int column) {
    std::string line = "A9" + std::string(column - 3, ' ');
    line += foundation::PadLeftBlanks(t.price, 10);
    plat::testkit::WriteFileBytes(
        foundation::config().pathTable[foundation::kMasterDataDirectory] + "artikel.tmp", line + "\r\n");
  };
  // The overview's field `tag` set to the target's sum.
  auto overview = [](const Target& t, int tag) {
    CostingOverview('x');
    OverviewValues values{};
    FillOverviewValues(values);
    values[tag - 100] = t.quantity * Stored(t.price);
    ApplyOverviewEdit(values, tag);
  };
  struct Case {
    const char* command;
    std::function<void(const Target&)> setUp;
    std::function<void(const Target&)> run;
    int line = 1;  // the position that takes the price
  };
  const Case cases[] = {
      {"percent costing (menu 101)", labour,
       [&](const Target& t) {
         answer(dialogs().percentCosting, [p = start(t).percent](auto& d) { d.text = p; });
         CostDocumentByPercent();
       }},
      {"title costing (menu 102)",
       [&](const Target& t) {
         SetLine(1, documents::kTitleHead, "Titel");
         CostedPosition(2, 1, "1", t.quantity, {Stored(start(t).price.c_str()), 0, 0, 0});
         SetLine(3, documents::kTitleSum, "");
       },
       [&](const Target& t) {
         answer(dialogs().titleCosting, [p = start(t).percent](auto& d) {
           d.title = "1";
           d.percent = p;
         });
         CostByTitle();
       },
       2},
      {"labour share (menu 105)", labour,
       [&](const Target& t) {
         answer(dialogs().labourCosting, [p = Stored(start(t).percent)](auto& d) { d.vkPercent = p; });
         CostByLabourShare();
       }},
      {"cost kinds (menu 106)",
       [&](const Target& t) {
         CostedPosition(1, 1, "1", t.quantity, {0, Stored(start(t).price.c_str()), 0, 0});
       },
       [&](const Target& t) {
         answer(dialogs().materialCosting, [p = Stored(start(t).percent)](auto& d) { d.percent = p; });
         CostMaterialEquipmentSubcontract();
       }},
      {"end price (menu 107)", labour,
       [&](const Target& t) {
         const std::string total = CentsOf({std::to_string(static_cast<int>(t.quantity)).c_str(), t.price});
         answer(dialogs().endPrice, [total](auto& d) { d.text = total; });
         CostToEndPrice();
       }},
      {"material factors (menu 108)",
       [&](const Target& t) {
         CostedPosition(1, 1, "S1", t.quantity, {0, 0, 0, 0});
         Position(1).materials = {testing::Node("M1", factor(t), Stored(start(t).price.c_str()))};
       },
       [&](const Target&) {
         dialogs().positionCosting = [](PositionCostingParams&) { return true; };
         Cursor(1);
         CostByMaterialFactors();
       }},
      {"rounding of unit prices (menu 109)",
       [&](const Target& t) {
         // At the edge the price stays; beyond, 5.00 below it rounds up to it.
         const Decimal price = *Decimal::Parse(t.price) - (t.total ? Decimal(0) : Decimal(5));
         CostedPosition(1, 1, "1", t.quantity, {price.stored(), 0, 0, 0});
       },
       [&](const Target& t) {
         answer(dialogs().rounding, [beyond = t.total == nullptr](auto& d) {
           d.tenthsFrom = d.wholeFrom = 1e12L;
           d.tensFrom = beyond ? 0 : 1e12L;
         });
         RoundUnitPrices();
       }},
      {"rounding of the sales parts (special function 7)",
       [&](const Target& t) {
         // Two parts ending in half a cent: their sum one cent below the
         // price, rounded each they make it.
         const Decimal price = *Decimal::Parse(t.price);
         const Decimal half =
             foundation::CentsOf(price * Decimal::FromUnits(5, 1) - Decimal::FromUnits(4, 3));
         const Decimal halfCent = Decimal::FromUnits(5, 3);
         CostedPosition(1, 1, "1", t.quantity,
                        {(half - halfCent).stored(), (price - half - halfCent).stored(), 0, 0});
       },
       [&](const Target&) { RoundAllPriceParts(); }},
      {"master position (menu 110)",
       [&](const Target& t) {
         CostedPosition(1, 1, "1", t.quantity, {0, 0, 0, 0});
         master_.Article("A9", 1, Stored(t.price));
         costingState().masterKind = documents::kArticlePosition;
         costingServices().pickers.askNumber = [](const ShortStr&, ShortStr& a) {
           a = "A9";
           return true;
         };
       },
       [&](const Target&) {
         Cursor(1);
         AssignMasterPosition();
       }},
      {"master costing (menu 111)",
       [&](const Target& t) {
         article(t);
         master_.Article("A9", 1, Stored(t.price));
       },
       [&](const Target&) { ResetAllPositionsToMasterCosting(); }},
      {"group /MA", article,
       [&](const Target& t) { (void)ApplyCostingGroup("/MA", 1, Stored(start(t).percent)); }},
      {"group 1 (services)",
       [&](const Target& t) {
         labour(t);
         Position(1).setValue(documents::kMaterialEk, Stored(start(t).price.c_str()));
         Position(1).setValue(documents::kLabourVk, 0);
         Position(1).setValue(documents::kMaterialVk, Stored(start(t).price.c_str()));
       },
       [&](const Target& t) { (void)ApplyCostingGroup("1", 1, Stored(start(t).percent)); }},
      {"group /LO",
       [&](const Target& t) {
         CostedPosition(1, 1, "1", t.quantity, {0, 0, 0, 0});
         Position(1).setValue(documents::kTimeMinutes, 60);
       },
       [&](const Target& t) { (void)ApplyCostingGroup("/LO", 1, Stored(t.price)); }},
      {"article price (special function 10)", article,
       [&](const Target& t) { SetArticlePriceInBoms("A9", Stored(t.price)); }},
      {"article prices imported (special function 18)", article,
       [&](const Target& t) {
         priceFile(t, 29);
         ImportArticles();
       }},
      {"apportioning (special function 22)",
       [&](const Target& t) {
         const Decimal extra = *Decimal::Parse(start(t).price) * Decimal(static_cast<int>(factor(t)) - 1);
         CostedPosition(1, 1, "A", t.quantity, {extra.stored(), 0, 0, 0});
         CostedPosition(2, 2, "B", t.quantity, {Stored(start(t).price.c_str()), 0, 0, 0});
       },
       [&](const Target&) {
         Cursor(1);
         ApportionPositionOverDocument();
       },
       2},
      {"sales prices imported (special function 39)", article,
       [&](const Target& t) {
         priceFile(t, 39);
         ImportArticlePrices();
       }},
      {"end price of the position (F5)", labour,
       [&](const Target& t) {
         Cursor(1);
         documents::ReadPositionRecord(1);
         (void)ScalePositionToEndPrice(Stored(t.price));  // the price written is judged below
         documents::WritePositionRecord(1);
       }},
      {"overview: labour VK", labour, [&](const Target& t) { overview(t, 102); }},
      {"overview: total VK", labour, [&](const Target& t) { overview(t, 114); }},
      {"time values",
       [&](const Target& t) {
         labour(t);
         Position(1).setValue(documents::kTimeMinutes, 480);
       },
       [&](const Target& t) {
         CostingOverview('x');
         TimeValues v = TimeValuesOfTotals();
         v.days *= factor(t);
         EXPECT_TRUE(ApplyTimeValueEdit(v, 101));
       }},
  };
  for (const Case& c : cases) {
    for (const Target& t : targets) {
      SCOPED_TRACE(std::string(c.command) + " to " + std::to_string(static_cast<int>(t.quantity)) + " x " +
                   t.price);
      Clear();
      dialogs() = {};
      c.setUp(t);
      SetLine(9, documents::kSumLine, "");
      EXPECT_TRUE(documents::RecalculateAllSums());
      std::vector<ShortStr> before;
      for (int line = 1; line <= 9; ++line) before.push_back(documents::LineText(line));
      const auto values = Position(c.line == 2 ? 2 : 1).values;
      EXPECT_EQ(before[c.line - 1].find('*'), ShortStr::npos);
      const std::size_t shown = Boxes().size();
      c.run(t);
      if (t.total != nullptr) {
        for (std::size_t b = shown; b < Boxes().size(); ++b)
          EXPECT_NE(Boxes()[b], documents::kAmountOverflowNotice);
        EXPECT_EQ(PriceShown(c.line), t.price);
        EXPECT_EQ(TotalShown(c.line), t.total);
        continue;
      }
      EXPECT_EQ(Boxes().size(), shown + 1);
      EXPECT_EQ(Boxes().empty() ? "" : Boxes().back(), documents::kAmountOverflowNotice);
      for (int line = 1; line <= 9; ++line) EXPECT_EQ(documents::LineText(line), before[line - 1]) << line;
      EXPECT_EQ(Position(c.line == 2 ? 2 : 1).values, values);
    }
  }
}

// The end price's passes may take a position beyond its column on the way;
// what the command leaves is judged. 5 x 80,000.00 with a surcharge of 30 %
// to 1,000: each pass takes the positions' total T to 1,000 - 0.3 T, the
// first to -119,000.00, beyond the total's column, the others to 36,700.00,
// -10,010.00, 4,003.00 and -200.90, which every column shows.
TEST_F(ColumnEdgeTest, TheEndPriceJudgesWhatItLeavesNotItsPasses) {
  Clear();
  CostedPosition(1, 1, "1", 5, {80000, 0, 0, 0});
  SetLine(2, documents::kSurchargeLine, std::string(8, ' ') + " 30.00");
  SetLine(3, documents::kSumLine, "");
  EXPECT_TRUE(documents::RecalculateAllSums());
  ASSERT_EQ(Field(2, documents::ColumnsFor(false).amount), "120000.00");
  const std::size_t shown = Boxes().size();
  dialogs().endPrice = [](auto& d) {
    d.text = "1000";
    return true;
  };
  CostToEndPrice();
  // No overflow notice; the only box tells how far the passes stayed off.
  ASSERT_EQ(Boxes().size(), shown + 1) << (Boxes().empty() ? "" : Boxes().back());
  const std::string currency = documents::NationalCurrencyText();
  EXPECT_EQ(Boxes().back(), "Der Endpreis wurde nicht erreicht: Summe -261,17 " + currency +
                                " statt 1000,00 " + currency + ".");
  EXPECT_EQ(PriceShown(1), "-40.18");
  EXPECT_EQ(TotalShown(1), "-200.90");
  EXPECT_EQ(Field(2, documents::ColumnsFor(false).amount), "-60.27");
  EXPECT_EQ(Field(3, documents::ColumnsFor(false).amount), "-261.17");
  EXPECT_EQ(Position(1).value(documents::kLabourVk), Stored("-40.18"));
}

// Zeroing the times re-prices every position from its parts: a typed unit
// price below them rises, at its column's edge or one cent beyond, where
// the command is refused with the times.
TEST_F(ColumnEdgeTest, ZeroingTimesRefusesAPriceRisenBeyondItsColumn) {
  documents::commandServices().recalculateDocumentPrices = RecalculateDocumentPricesOrRefuse;
  for (const Target& c : kEdgeTargets) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.quantity)) + " x " + c.price);
    Clear();
    CostedPosition(1, 1, "1", c.quantity, {Stored(c.price), 0, 0, 0});
    Position(1).setValue(documents::kTimeMinutes, 480);
    documents::SetLineUnitPrice(1, Decimal(1));
    documents::RecalcPositionTotal(1);
    SetLine(9, documents::kSumLine, "");
    (void)documents::RecalculateAllSums();  // the line is judged below
    const ShortStr before = documents::LineText(1);
    const auto values = Position(1).values;
    boxes_.clearMessages();
    boxes_.answerNext(plat::ModalResult::Yes);
    documents::ZeroPositionTimes();
    if (c.total != nullptr) {
      EXPECT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(PriceShown(1), c.price);
      EXPECT_EQ(TotalShown(1), c.total);
      EXPECT_EQ(Vk(1, documents::kTimeMinutes), 0);
      continue;
    }
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes().empty() ? "" : Boxes().back(), documents::kAmountOverflowNotice);
    EXPECT_EQ(documents::LineText(1), before);
    EXPECT_EQ(Position(1).values, values);
  }
  documents::ResetCommandServices();
}

// A percent position follows the positions it refers to: a command that
// would push it beyond its column refuses as the others do.
TEST_F(ColumnEdgeTest, ACommandRefusesAPercentPositionBeyondItsColumn) {
  struct Case {
    const char* command;
    std::function<void(Extended price)> setUp;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"master position (menu 110)",
       [&](Extended price) {
         master_.Article("A9", 1, price);
         costingState().masterKind = documents::kArticlePosition;
         costingServices().pickers.askNumber = [](const ShortStr&, ShortStr& a) {
           a = "A9";
           return true;
         };
       },
       [] {
         Cursor(1);
         AssignMasterPosition();
       }},
      {"material factors (menu 108)",
       [](Extended price) {
         CostedPosition(1, 1, "S1", 2, {1, 0, 0, 0});
         Position(1).materials = {testing::Node("M1", 1, price - 1)};
       },
       [&] {
         dialogs().positionCosting = [](PositionCostingParams&) { return true; };
         Cursor(1);
         CostByMaterialFactors();
       }},
  };
  // Position 1, two of them, at the price; the percent position 100 % of it.
  struct Target {
    const char* price;
    const char* percentPosition;  // nullptr: beyond its column
  };
  const Target targets[] = {{"49999.99", "99999.98"}, {"50000.00", nullptr}};
  for (const Case& c : cases) {
    for (const Target& t : targets) {
      SCOPED_TRACE(std::string(c.command) + " to " + t.price);
      Clear();
      dialogs() = {};
      documents::lineStore().PositionRecalcFlag = true;
      CostedPosition(1, 1, "1", 2, {1, 0, 0, 0});
      CostedPosition(2, 2, "Z   1   100   0", 1, {0, 0, 0, 0});
      Position(2).kind = documents::kPercentPosition;
      c.setUp(Stored(t.price));
      SetLine(9, documents::kSumLine, "");
      EXPECT_TRUE(documents::RecalculateAllSums());
      ASSERT_EQ(PriceShown(2), "2.00");
      std::vector<ShortStr> before;
      for (int line = 1; line <= 9; ++line) before.push_back(documents::LineText(line));
      const auto values = Position(2).values;
      const std::size_t shown = Boxes().size();
      c.run();
      if (t.percentPosition != nullptr) {
        EXPECT_EQ(PriceShown(1), t.price);
        EXPECT_EQ(TotalShown(2), t.percentPosition);
        continue;
      }
      EXPECT_EQ(Boxes().size(), shown + 1);
      EXPECT_EQ(Boxes().empty() ? "" : Boxes().back(), documents::kAmountOverflowNotice);
      for (int line = 1; line <= 9; ++line) EXPECT_EQ(documents::LineText(line), before[line - 1]) << line;
      EXPECT_EQ(Position(2).values, values);
    }
  }
}

// A position total one cent beyond its column, as an older file holds it or
// as typed, counts at its value in every sum and list.
class WideTotalTest : public testing::SiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    BuildInvoice();
    CaptureLists();
    plat::testkit::WriteFileBytes(dir_.path() + "stamm/gemein.dat", "10.00\r\n25.50\r\n");
  }
  bool Printed(const std::string& text) const {
    for (const auto& line : printed)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(WideTotalTest, ATotalBeyondItsColumnCountsInEverySumAndList) {
  struct Case {
    Extended quantity;
    const char* price;
    const char* total;
    const char* vat;    // 16 % of 154.00 + total
    const char* gross;  // what the document is worth
  };
  const Case cases[] = {
      {101, "9900.99", "999999.99", "160024.64", "1160178.63"},  // the widest the column shows
      {100, "10000.00", "1000000.00", "160024.64", "1160178.64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    CostedPosition(10, 5, "300.01", c.quantity, {0, Stored(c.price), 0, 0}, {0, 8000, 0, 0});
    SetLine(12, documents::kSumLine, "");
    (void)documents::RecalculateAllSums();  // the columns are judged below
    const bool beyond = std::string(c.total).size() > 9;
    EXPECT_EQ(documents::ColumnText(documents::LineText(10), 77, 77), beyond ? "*" : "9");
    EXPECT_EQ(foundation::TrimBlanks(documents::ColumnText(documents::LineText(11), 68, 77)), c.vat);
    EXPECT_EQ(foundation::TrimBlanks(documents::ColumnText(documents::LineText(12), 68, 77)), c.gross);
    // The overview's sales total, the margin report's and the invoice book's.
    CostingOverview('x');
    const Decimal positions = *Decimal::Parse(c.total) + Decimal(154);
    EXPECT_EQ(Decimal::Of(costingState().totals.positionsTotal), positions);
    PrintContributionMargin();
    EXPECT_TRUE(Printed("     Gesamt VK                    : " +
                        foundation::PadLeftBlanks(positions.text(), 10).substr(0, 10)));
    bookingDialogs().invoiceBook = [](InvoiceBookDialogParams&) { return true; };
    documents::settings().AccountingSplitSetting = '0';
    for (const char* name : {"rabuch.dat", "rabuch.zus"})
      (void)plat::RemoveFile(foundation::config().pathTable[foundation::kClientDirectory] +
                             name);  // not there in every case
    ASSERT_TRUE(BookInvoice(""));
    InvoiceBook book;
    ASSERT_EQ(book.Load(false), 0);
    ASSERT_FALSE(book.book.empty());
    EXPECT_EQ(Decimal::Of(book.book.back().amount), *Decimal::Parse(c.gross));
    EXPECT_EQ(Decimal::Of(book.book.back().vat), *Decimal::Parse(c.vat));
    bookingDialogs() = {};
  }
}

}  // namespace
}  // namespace costing
