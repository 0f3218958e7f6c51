/*
 * Checks the costing overview as a calculation, a printout and a set of values handed to a dialog.
 * In these tests CostingOverview('x') is used for the figures, 'd' for printing and 'b' for the
 * dialog, and the results are read from the global costingState(). Printer and dialog are replaced
 * by callbacks that record what they receive. The time values build on those totals, so the
 * overview has to be computed before they are read or edited.
 */
#include "costing/overview.h"

#include <gtest/gtest.h>

#include "costing/materialtable.h"
#include "costing/tests/costing_fixture.h"
#include "documents/docsettings.h"
#include "foundation/startconfig.h"

namespace costing {
namespace {

using documents::kLabourEk;
using documents::kLabourVk;
using documents::kMaterialEk;
using documents::kTimeMinutes;

class OverviewTest : public testing::CostingTest {
 protected:
  // The wide-print switches and the end of the job go into the same list as the text lines. They
  // therefore count in every index and in the total length the tests expect.
  void SetUp() override {
    CostingTest::SetUp();
    auto& p = costingServices().printer;
    p.begin = [this](const ShortStr&) { return printerReady_; };
    p.line = [this](const ShortStr& l) { printed_.push_back(l); };
    p.wide = [this](bool on) { printed_.push_back(on ? "<wide>" : "</wide>"); };
    p.end = [this] { printed_.push_back("<end>"); };
    p.linesPerPage = [] { return 60; };
  }
  static const CostingTotals& Totals() { return costingState().totals; }
  bool printerReady_ = true;
  std::vector<ShortStr> printed_;
};

TEST_F(OverviewTest, EmptyDocumentGivesZerosAndTheFullPrintedLayout) {
  CostingOverview('d');
  EXPECT_EQ(Totals().grandTotal.value(), 0);
  EXPECT_EQ(costingState().markups.total.value(), 0);
  // The terms are the blocks of the layout in print order. The first five add up to 20, which is
  // why the entry at index 20 is the wide switch.
  ASSERT_EQ(printed_.size(), 11u + 4 + 1 + 1 + 3 + 1 + 1 + 1 + 1 + 3 + 9 + 3 + 6 + 2 + 19 + 1);
  EXPECT_EQ(printed_[20], "<wide>");
  // The literal is split because the "b" after \x81 is a hex digit and would otherwise be read as
  // part of the escape.
  EXPECT_EQ(printed_[21],
            "       Kalkulations\x81"
            "bersicht");
  EXPECT_EQ(printed_[27], "       Lohn     EK:       0.00    Auf %:   0.00     Lohn     VK :       0.00");
  EXPECT_EQ(printed_[28], "       " + ShortStr(68, '-'));
  EXPECT_EQ(printed_[39], "       Zeit:     0 Stunden   0.00 min               Zu-/Abschl\x84ge:      0.00");
  EXPECT_EQ(printed_.back(), "<end>");
  printed_.clear();
  printerReady_ = false;
  CostingOverview('d');
  // When the printer cannot begin, nothing else is called, not even the end of the job.
  EXPECT_TRUE(printed_.empty());
}

TEST_F(OverviewTest, TotalsWeighByQuantitySkipAlternativesAndCountLocked) {
  CostedPosition(1, 1, "1", 2, {30, 40, 0, 0}, {20, 25, 0, 0});
  Position(1).setValue(kTimeMinutes, 45);
  CostedPosition(2, 2, "2", 5, {100, 0, 0, 0}, {1, 0, 0, 0});
  documents::SetLineType(2, documents::kAltShortPosition);
  CostedPosition(3, 3, "3", 1, {0, 10, 0, 0}, {0, 5, 0, 0});
  Position(3).lock = 1;
  Position(3).setValue(kTimeMinutes, 35);
  SetLine(4, documents::kSurchargeLine, "");
  documents::SetLineAmount(4, -10);
  CostingOverview('x');
  const CostingTotals& t = Totals();
  EXPECT_EQ(t.time.value(), 125);
  EXPECT_EQ(costingState().hours.value(), 2);
  EXPECT_EQ(costingState().minutes.value(), 5);
  EXPECT_EQ(t.labourEk.value(), 40);
  EXPECT_EQ(t.materialVk.value(), 90);
  EXPECT_EQ(t.totalEk.value(), 95);
  EXPECT_EQ(t.totalVk.value(), 150);
  EXPECT_EQ(t.surchargeTotal.value(), -10);
  EXPECT_EQ(t.grandTotal.value(), 140);
  // The margin is sales less material cost only, 2 * 25 + 5 = 55. Labour cost is not deducted, and
  // the surcharge of -10 is left out.
  EXPECT_EQ(t.margin.value(), 150 - 55);
  EXPECT_EQ(t.marginPerHour.value(), Real48(95.0L / 125 * 60).value());
  EXPECT_EQ(costingState().markups.labour.value(), 50);
  // This mark-up does include the surcharge: (140 - 95) / 95 * 100, about 47.37.
  EXPECT_EQ(t.grandMarkup.value(), Real48((140.0L - 95) / 95 * 100).value());
  OverviewParams shown;
  dialogs().overview = [&](OverviewParams& p) { shown = p; };
  CostingOverview('b');
  EXPECT_EQ(shown.values[0], 40);
  EXPECT_EQ(shown.values[15], 2);
  EXPECT_EQ(shown.values[16], 5);
  EXPECT_EQ(shown.values[20], 140);
}

TEST_F(OverviewTest, TheCursorStaysWhereItWasAfterTheOverview) {
  CostedPosition(40, 1, "1", 2, {30, 40, 0, 0}, {20, 25, 0, 0});
  documents::tabStops().count = 1;
  documents::tabStops().entries[0] = {3, 20};
  auto& ed = documents::editor();
  ed.CursorLine = 40;
  ed.CursorRow = 12;
  ed.CursorColumn = 30;
  documents::ReadLine(40);
  // A dialog that does nothing leaves the computation itself as the only thing that could move the
  // cursor or replace the current line.
  dialogs().overview = [](OverviewParams&) {};
  CostingOverview('b');
  EXPECT_EQ(ed.CursorLine, 40);
  EXPECT_EQ(ed.CursorRow, 12);
  EXPECT_EQ(ed.CursorColumn, 30);
  EXPECT_EQ(documents::lineStore().CurrentLine, documents::LineText(40));
}

TEST_F(OverviewTest, CopperAndSilverSurchargesInMetalModeOne) {
  auto& cu = master_.Article("CU1", 10, 20);
  cu.copperWeight = Real48(2.0L);
  cu.copperBaseQuote = "150";
  cu.silverWeight = Real48(0.5L);
  cu.silverBasePrice = "100";
  costingState().copperQuote = Real48(250.0L);
  costingState().silverPrice = Real48(300.0L);
  foundation::config().options.metalMode = 1;
  CostedPosition(1, 1, "CU1", 3, {0, 20, 0, 0});
  Position(1).kind = documents::kArticlePosition;
  CostingOverview('d');
  EXPECT_EQ(Totals().copperWeight.value(), 6);
  // Copper is quoted per 100 kg: 3 * 2 * (250 - 150) / 100 = 6. Silver has no such divisor: 3 *
  // 0.5 * (300 - 100) = 300.
  EXPECT_EQ(Totals().metalSum1.value(), 6);
  EXPECT_EQ(Totals().metalSum2.value(), 300);
  EXPECT_EQ(printed_[printed_.size() - 22],
            "       Kupferpreis:    250.00 DM /100 kg    Kupferzuschlag:      6.00 DM ");
  // With costing groups the metal sums are left to the groups, and the mode comes back.
  documents::settings().costingGroups = true;
  // Emptying the totals rules out that a sum from the first run is mistaken for the result of the
  // second.
  costingState().totals = CostingTotals{};
  CostingOverview('b');
  EXPECT_EQ(Totals().metalSum1.value(), 0);
  EXPECT_EQ(foundation::config().options.metalMode, 1);
}

TEST_F(OverviewTest, TimeValuesRescaleTheLabourOfTheRange) {
  CostedPosition(1, 1, "1", 2, {30, 0, 0, 0}, {20, 0, 0, 0});
  Position(1).setValue(kTimeMinutes, 600);
  CostedPosition(2, 2, "2", 1, {10, 0, 0, 0}, {5, 0, 0, 0});
  Position(2).setValue(kTimeMinutes, 1200);
  CostedPosition(3, 3, "3", 1, {10, 0, 0, 0});
  Position(3).setValue(kTimeMinutes, 600);
  Position(3).lock = 1;
  CostingOverview('x');
  ASSERT_EQ(Totals().time.value(), 3000);
  TimeValues v = TimeValuesOfTotals();
  // A day is 480 minutes, so 3000 minutes are 6.25 days. A week is five days, which turns the 2
  // weeks entered next into 10.
  EXPECT_EQ(v.days, 6.25L);
  v.weeks = 2;
  ASSERT_TRUE(ApplyTimeValueEdit(v, 100));
  EXPECT_EQ(v.days, 10);
  v.men = 2;
  // The number of men only spreads the 10 days over two people. No position changes, so the call
  // returns false.
  EXPECT_FALSE(ApplyTimeValueEdit(v, 103));
  EXPECT_EQ(v.daysWithMen, 5);
  // 10 days are 4800 minutes: the unlocked 2400 minutes take the difference.
  const Extended f = (4800.0L - 3000) / 3000 + 1;
  EXPECT_EQ(Position(1).value(kTimeMinutes), Real48(600 * f).value());
  EXPECT_EQ(Position(2).value(kLabourEk), Real48(5 * f).value());
  EXPECT_EQ(Position(3).value(kTimeMinutes), 600);
  EXPECT_EQ(UnitPrice(1), foundation::RoundCents(30 * f));
  // The factor of 1.6 is taken from all 3000 minutes, but the locked position keeps its 600. The
  // new total is 1920 + 1920 + 600 = 4440.
  EXPECT_EQ(Totals().time.value(), Real48(600 * f * 2 + 1200 * f + 600).value());
  costingState().totals.time = Real48();
  v.days = 3;
  // Without any time there is no ratio to scale by. The fields are still converted, 3 days to 0.6
  // weeks, but the positions stay as they are.
  EXPECT_FALSE(ApplyTimeValueEdit(v, 101));
  EXPECT_EQ(v.weeks, 0.6L);
}

}  // namespace
}  // namespace costing
