// The costing overview's edits: what each field does to the positions of
// the range, as the engine step and through the dialog.

#include "costing/overviewdialog.h"

#include <gtest/gtest.h>

#include "costing/costingcommands.h"
#include "costing/documentcosting.h"
#include "costing/tests/costing_fixture.h"
#include "documents/docsums.h"
#include "documents/linecolumns.h"
#include "forms/widentry.h"
#include "foundation/startconfig.h"

namespace costing {
namespace {

using documents::kEquipmentVk;
using documents::kLabourEk;
using documents::kLabourVk;
using documents::kMaterialEk;
using documents::kMaterialVk;
using documents::kSubcontractVk;
using documents::kTimeMinutes;
using testing::R;

// Applies single edits directly, without the form. A field's tag less 100 is its index in
// OverviewValues, so tag 105 is v[5].
class OverviewEditTest : public testing::CostingTest {
 protected:
  // The overview's values after a computation over the whole document.
  static OverviewValues Computed() {
    // The overview has to run first, because the values are filled from the totals and mark-ups it
    // leaves in the global state.
    CostingOverview('x');
    OverviewValues v{};
    FillOverviewValues(v);
    return v;
  }
  // Recomputes before every edit, so the new value always meets current sums. The returned values
  // are those after the refill, not the ones typed in.
  static OverviewValues Edit(int tag, Extended value) {
    OverviewValues v = Computed();
    v[tag - 100] = value;
    ApplyOverviewEdit(v, tag);
    return v;
  }
};

TEST_F(OverviewEditTest, MarkupEditOnACostTypeWithoutSalesChangesNothing) {
  CostedPosition(1, 1, "A", 1, {0, 0, 0, 0}, {40, 0, 0, 0});
  const OverviewValues v = Edit(101, 50);
  EXPECT_EQ(Vk(1, kLabourVk), 0);
  // Sales of 0 cannot be scaled to any mark-up, so the 50 is dropped. What comes back is (0 - 40)
  // / 40 * 100 = -100.
  EXPECT_EQ(v[1], -100);  // the refill shows the mark-up of the unchanged sums
}

TEST_F(OverviewEditTest, SalesEditOfOneTypeScalesThatPartExactlyAndSkipsLocked) {
  CostedPosition(1, 1, "A", 1, {10.01L, 5, 0, 0}, {8, 4, 0, 0});
  CostedPosition(2, 2, "B", 1, {33.33L, 5, 0, 0});
  CostedPosition(3, 3, "C", 1, {20, 0, 0, 0});
  Position(3).lock = 1;
  ASSERT_EQ(Computed()[2], R(63.34L));
  const OverviewValues v = Edit(102, 126.68L);
  // The expected value repeats the rounding of the R() steps, ratio first and then product,
  // because the comparison is exact.
  EXPECT_EQ(Vk(1, kLabourVk), R(R(10.01L) * (R(126.68L) / R(63.34L))));  // doubled, not rounded
  EXPECT_EQ(Vk(2, kLabourVk), R(R(33.33L) * (R(126.68L) / R(63.34L))));
  EXPECT_EQ(Vk(3, kLabourVk), 20);
  EXPECT_EQ(Vk(1, kMaterialVk), 5);  // the other parts stay
  // The locked position keeps its share: the refill shows the real sum.
  EXPECT_NEAR(v[2], 106.68L, 1e-9);
  // The parts keep their full precision, and rounding to cents happens only in the unit price.
  EXPECT_EQ(UnitPrice(1), foundation::RoundCents(Vk(1, kLabourVk) + 5));
}

// The entered VK sum is reached exactly, also when the mark-up shown is
// rounded and when there is no EK to rebuild the old sum from.
TEST_F(OverviewEditTest, SalesEditRefersToTheSumBeforeTheEdit) {
  struct Case {
    // In the first case the mark-up shows as 233.33, and 300 raised by that gives 999.99 instead
    // of 1000. Scaling from such a rebuilt sum would miss 2000. The other two cases have no cost
    // at all, once with sales going up and once going down.
    Extended ek, vk, entered;
  } cases[] = {{300, 1000, 2000}, {0, 100, 250}, {0, 80, 20}};
  for (const Case& c : cases) {
    CostedPosition(1, 1, "A", 1, {0, c.vk, 0, 0}, {0, c.ek, 0, 0});
    const OverviewValues v = Edit(105, c.entered);
    EXPECT_EQ(Vk(1, kMaterialVk), c.entered) << c.ek << " " << c.vk;
    EXPECT_EQ(v[5], c.entered);
  }
}

TEST_F(OverviewEditTest, TotalEditRoundsEveryPartToCents) {
  CostedPosition(1, 1, "A", 1, {10, 10, 10, 0}, {5, 5, 5, 0});
  CostedPosition(2, 2, "B", 1, {0, 0, 0, 30});
  Edit(114, 70);  // r = 70 / 60 - 1
  // Each part is 10 * 70 / 60 = 11.666..., stored as 11.67. An edit of a single cost type would
  // have kept the unrounded value.
  for (auto part : {kLabourVk, kMaterialVk, kEquipmentVk}) EXPECT_EQ(Vk(1, part), R(11.67L));
  EXPECT_EQ(Vk(2, kSubcontractVk), 35);
  // A total mark-up of 100 on the total EK of 15: 30.
  Edit(113, 100);
  // The rounded parts now sum to 3 * 11.67 + 35 = 70.01, so that is the base of the second edit,
  // not the 70 typed before. The parts become 15.00 and 5.00.
  EXPECT_EQ(Vk(2, kSubcontractVk), R(foundation::RoundCents(35 * (30.0L / 70.01L))));
  EXPECT_EQ(Vk(1, kLabourVk), R(foundation::RoundCents(11.67L * (30.0L / 70.01L))));
}

TEST_F(OverviewEditTest, HoursAndMinutesScaleTimeAndLabour) {
  CostedPosition(1, 1, "A", 1, {40, 7, 0, 0}, {20, 0, 0, 0});
  Position(1).setValue(kTimeMinutes, 60);
  CostedPosition(2, 2, "B", 1, {10, 0, 0, 0}, {6, 0, 0, 0});
  Position(2).setValue(kTimeMinutes, 40);
  OverviewValues v = Computed();
  ASSERT_EQ(v[15], 1);
  ASSERT_EQ(v[16], 40);
  v[15] = 2;
  v[16] = 30;
  // Hours and minutes are read together, whichever of the two was edited: 2:30 is 150 minutes
  // against 100 before. The factor of 1.5 applies to time, labour cost and labour sales, and
  // material stays at 7.
  ApplyOverviewEdit(v, 116);
  EXPECT_EQ(Position(1).value(kTimeMinutes), 90);
  EXPECT_EQ(Vk(1, kLabourEk), 30);
  EXPECT_EQ(Vk(1, kLabourVk), 60);
  EXPECT_EQ(Vk(1, kMaterialVk), 7);
  EXPECT_EQ(Vk(2, kLabourVk), 15);
  EXPECT_EQ(v[15], 2);
  EXPECT_EQ(v[16], 30);
  EXPECT_EQ(UnitPrice(1), 67);
}

TEST_F(OverviewEditTest, ContributionEdits) {
  CostedPosition(1, 1, "A", 1, {50, 50, 0, 0}, {30, 20, 0, 0});
  // Per hour without time in the range: dropped.
  Edit(119, 500);
  EXPECT_EQ(Vk(1, kLabourVk), 50);
  // Margin 80 from sales 100 less material EK 20; 130 wants sales 150.
  const OverviewValues v = Edit(118, 130);
  // Labour and material sales are both scaled by 150 / 100, so the extra contribution is spread
  // over the cost types in proportion.
  EXPECT_EQ(Vk(1, kLabourVk), 75);
  EXPECT_EQ(Vk(1, kMaterialVk), 75);
  EXPECT_EQ(v[18], 130);
  // With fixed labour costs the hours' costs count in.
  Position(1).setValue(kTimeMinutes, 120);
  // The position now takes 120 minutes. At 70 per hour the contribution wanted is 140, and the
  // fixed costs are 2 * 10 = 20.
  foundation::config().options.fixedLabourCosts = true;
  foundation::config().labourRates.fixedCostRate = Real48(10.0L);
  Edit(119, 70);  // margin 140 + 20 material + 20 labour: sales 180
  EXPECT_EQ(UnitPrice(1), 180);
}

// ---- the dialog ----

class OverviewDialogTest : public OverviewEditTest {
 protected:
  void SetUp() override {
    OverviewEditTest::SetUp();
    RegisterCostingOperations();
  }
  // The cast is to a reference, so a tag that belongs to something other than an entry field
  // throws instead of returning a wrong number.
  static Extended Shown(plat::Form& f, int tag) {
    return dynamic_cast<forms::TWidBaseEntryField&>(plat::ui::requireTag(f, tag)).GetFieldAsExtended();
  }
};

TEST_F(OverviewDialogTest, AnEditedFieldIsPushedIntoThePositionsAndTheOverviewRefilled) {
  CostedPosition(1, 1, "A", 1, {100, 10000, 0, 0}, {50, 3000, 0, 0});
  foundation::config().currency.current3 = "EUR";
  std::string caption;
  Extended markup = 0, total = 0;
  // The handler works on the form while it is open, so it must be registered before
  // CostingOverview is called. Values needed later are copied out, and clicking tag 1 at the end
  // closes the form.
  boxes_.onForm("TK_UEBERSICHT", [&](plat::Form& f) {
    caption = f.caption();
    // Passing through unchanged fields recomputes nothing: the mark-up
    // shows 233.33, which would give a VK of 9,999.99.
    plat::ui::focusTag(f, 104);
    plat::ui::key(plat::VK_TAB);
    plat::ui::key(plat::VK_TAB);
    // The two tabs leave the mark-up and sales fields of material without typing. Had either been
    // applied, the 10000 would have moved.
    EXPECT_EQ(Vk(1, kMaterialVk), 10000);
    plat::ui::typeInto(f, 102, "150");
    plat::ui::key(plat::VK_TAB);
    // Labour sales of 150 over a cost of 50 give a mark-up of 200, and with the material of 10000
    // the total is 10150. Both fields are refilled as soon as the edited one is left.
    markup = Shown(f, 101);
    total = Shown(f, 114);
    plat::ui::clickTag(f, 1);
  });
  CostingOverview('b');
  EXPECT_EQ(caption,
            "Kalkulations\xFC"
            "bersicht ");
  EXPECT_EQ(Vk(1, kLabourVk), 150);
  EXPECT_EQ(markup, 200);
  EXPECT_EQ(total, 10150);
  EXPECT_EQ(UnitPrice(1), 10150);
  // This flag is shared by the entry forms, so it is checked again once the overview has closed.
  EXPECT_TRUE(forms::entryFormGlobals().CenterOnExecute);
}

// The overview's Gesamt VK is the document's sum, before an edit and after
// it, whatever the parts' half cents.
TEST_F(OverviewDialogTest, TheSalesTotalIsTheDocumentsSumBeforeAndAfterAnEdit) {
  // 3 x (100.005 + 200.00) = 3 x 300.01 = 900.03 (the parts: 900.015);
  // 2 x 10.003 = 2 x 10.00 = 20.00 (the parts: 20.006).
  CostedPosition(1, 1, "L1004", 3, {foundation::TextToReal("100.005"), 200, 0, 0}, {50, 150, 0, 0});
  CostedPosition(2, 2, "A0000005", 2, {0, foundation::TextToReal("10.003"), 0, 0}, {0, 8, 0, 0});
  SetLine(3, documents::kSumLine, "");
  EXPECT_TRUE(documents::RecalculateAllSums());
  // Reads the amount from the text of the sum line each time it is called, so it gives what the
  // document shows at that moment, before or after the edit.
  const auto documentSum = [] {
    return foundation::TextToReal(
        documents::ColumnText(documents::LineText(3), documents::ColumnsFor(false).amount));
  };
  // 900.03 + 20.00 = 920.03, while the unrounded parts would add up to 920.021. The difference
  // shows which way the overview sums.
  ASSERT_EQ(R(documentSum()), R(920.03L));
  Extended before = 0, after = 0;
  boxes_.onForm("TK_UEBERSICHT", [&](plat::Form& f) {
    before = Shown(f, 114);
    plat::ui::typeInto(f, 102, "700");
    plat::ui::key(plat::VK_TAB);
    after = Shown(f, 114);
    plat::ui::clickTag(f, 1);
  });
  CostingOverview('b');
  EXPECT_EQ(R(before), R(920.03L));
  // Without this check the equality below could also hold if the edit had changed neither the
  // overview nor the document.
  EXPECT_NE(R(after), R(before));
  EXPECT_EQ(R(after), R(documentSum()));
}

TEST_F(OverviewDialogTest, CurrencyLabelsNameTheCurrentCurrency) {
  foundation::config().currency.current3 = "EUR";
  int euro = 0, dm = 0;
  boxes_.onForm("TK_UEBERSICHT", [&](plat::Form& f) {
    for (plat::Component* c : f.components()) {
      auto* label = dynamic_cast<plat::Label*>(c);
      if (!label) continue;
      // "EUR" must be the whole label text, while "DM" is searched for anywhere in it, so a label
      // that merely contains the old currency is found too.
      euro += label->text() == "EUR";
      dm += label->text().find("DM") != std::string::npos;
    }
    plat::ui::clickTag(f, 1);
  });
  CostingOverview('b');
  EXPECT_EQ(euro, 14);
  EXPECT_EQ(dm, 0);
}

TEST_F(OverviewDialogTest, F5ConvertsTimeValuesAndRefillsTheOverview) {
  CostedPosition(1, 1, "A", 1, {40, 0, 0, 0}, {20, 0, 0, 0});
  Position(1).setValue(kTimeMinutes, 240);
  Extended days = 0, hours = 0, labour = 0;
  boxes_.onForm("TK_UEBERSICHT", [&](plat::Form& f) {
    plat::ui::focusTag(f, 102);
    // The key opens the time values on top of the overview. Its own handler further down has run
    // and closed that form before the next line reads the refilled fields.
    plat::ui::key(plat::VK_F5);
    hours = Shown(f, 115);
    labour = Shown(f, 102);
    plat::ui::clickTag(f, 1);
  });
  boxes_.onForm("TZEITWERTE", [&](plat::Form& f) {
    // 240 minutes are half a day of 480. Entering 1 day doubles the time, so labour sales go from
    // 40 to 80 and the overview shows 8 hours.
    days = Shown(f, 101);
    plat::ui::typeInto(f, 101, "1");
    plat::ui::key(plat::VK_TAB);
    plat::ui::clickTag(f, 1);
  });
  CostingOverview('b');
  EXPECT_EQ(days, 0.5L);
  EXPECT_EQ(Position(1).value(kTimeMinutes), 480);
  EXPECT_EQ(hours, 8);
  EXPECT_EQ(labour, 80);
}

TEST_F(OverviewDialogTest, F6DistributesAndARightClickTakesTheOtherCurrency) {
  CostedPosition(1, 1, "A", 1, {40, 0, 0, 0}, {20, 0, 0, 0});
  plat::Component* distributedOver = nullptr;
  // Stands in for the distribution dialog and brings prices, totals and mark-ups up to date
  // itself, in that order. The overview then only has to show the new figures.
  dialogs().distributeCostTypes = [&](plat::Component* owner) {
    distributedOver = owner;
    Position(1).setValue(kLabourVk, 44);
    RecalculateDocumentPrices();
    ComputeCostingTotals(true, true);
    ComputeCostingMarkups();
  };
  dialogs().foreignCurrencyEntry = [](forms::TEntryForm&, forms::TWidBaseEntryField& field,
                                      plat::MouseButton button) {
    // Returning false leaves a left click to the field as usual. For the right button the field is
    // filled and marked as modified, and true reports that a value was taken over.
    if (button != plat::MouseButton::Right) return false;
    field.SetFieldAsExtended(97.79L);
    field.SetFieldModified(true);
    return true;
  };
  Extended afterF6 = 0;
  plat::Form* overview = nullptr;
  boxes_.onForm("TK_UEBERSICHT", [&](plat::Form& f) {
    overview = &f;
    plat::ui::key(plat::VK_F6);
    afterF6 = Shown(f, 102);
    plat::ui::mouseDown(plat::ui::requireTag(f, 102), {5, 5}, plat::MouseButton::Left);
    plat::ui::mouseUp(plat::ui::requireTag(f, 102), {5, 5}, plat::MouseButton::Left);
    EXPECT_EQ(Vk(1, kLabourVk), 44);
    plat::ui::mouseDown(plat::ui::requireTag(f, 102), {5, 5}, plat::MouseButton::Right);
    plat::ui::mouseUp(plat::ui::requireTag(f, 102), {5, 5}, plat::MouseButton::Right);
    // The value taken over reaches the position at once, while the field still has the focus.
    EXPECT_EQ(Vk(1, kLabourVk), R(97.79L));
    plat::ui::key(plat::VK_TAB);  // leaving it is no second edit
    plat::ui::clickTag(f, 1);
  });
  CostingOverview('b');
  // The form no longer exists here, so its address is only compared and never followed.
  EXPECT_EQ(distributedOver, overview);
  EXPECT_EQ(afterF6, 44);
  EXPECT_EQ(Vk(1, kLabourVk), R(97.79L));
}

}  // namespace
}  // namespace costing
