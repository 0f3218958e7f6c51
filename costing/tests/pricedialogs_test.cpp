// The article price, position discount, cost-type distribution and
// foreign-currency dialogs as forms, offscreen, on a document in memory.

#include <gtest/gtest.h>

#include "costing/articleprice.h"
#include "costing/costdistribution.h"
#include "costing/costingcommands.h"
#include "costing/foreigncurrency.h"
#include "costing/overview.h"
#include "costing/positiondiscount.h"
#include "costing/tests/costing_fixture.h"
#include "documents/commandtable.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "forms/widentry.h"
#include "foundation/startconfig.h"
#include "platform/controls.h"

namespace costing {
namespace {

using namespace documents;
using testing::R;

// Reads a field's shown text without padding blanks, so expectations can name the bare figures.
// The reference cast throws std::bad_cast if the tagged control is no picture field.
std::string FieldText(plat::Form& f, int tag) {
  return foundation::TrimBlanks(
      dynamic_cast<forms::TWidCustomPictureField&>(plat::ui::requireTag(f, tag)).GetFieldText());
}

// The tests drive each dialog by script: onForm stores a handler for a form class, and the handler
// runs while the called function has that form open. It must be registered before the call, and
// may capture the test's locals by reference.
class PriceDialogsTest : public testing::CostingCommandTest {
 protected:
  // An article position on line 1 with material EK and VK; the article's
  // list price in the master file.
  void ArticlePosition(Extended list, Extended ek, Extended vk) {
    // The second of the four cost types is material; VK values come first, then EK. Quantity 2
    // makes the line total differ from the unit price.
    CostedPosition(1, 1, "4711", 2, {0, vk, 0, 0}, {0, ek, 0, 0});
    Position(1).kind = kArticlePosition;
    master_.Article("4711", ek, vk).groupPrices.set(6, Real48(list));
    // The special functions work on the position under the cursor.
    editor().CursorLine = 1;
  }
};

// List 100 less 20 percent gives EK 80, and 25 percent on it gives VK 100. Typing VK 120 moves the
// mark-up to 120 / 80 = 50 percent. Discount 10 then sets EK to 90 and keeps the mark-up, so VK
// follows to 90 * 1.5 = 135.
TEST_F(PriceDialogsTest, ArticlePriceKeepsItsFiveValuesConsistent) {
  ArticlePosition(100, 80, 100);
  std::vector<std::string> start, afterVk, afterDiscount;
  // Starts as true so that the check below also fails when the form never opened.
  bool listEnabled = true;
  boxes_.onForm("TListenpreis", [&](plat::Form& f) {
    for (int tag = 101; tag <= 105; ++tag) start.push_back(FieldText(f, tag));
    listEnabled = plat::ui::requireTag(f, 101).enabled();
    plat::ui::typeInto(f, 105, "120");
    plat::ui::key(plat::VK_TAB);
    afterVk = {FieldText(f, 104)};
    plat::ui::typeInto(f, 102, "10");
    plat::ui::key(plat::VK_TAB);
    afterDiscount = {FieldText(f, 103), FieldText(f, 105)};
    plat::ui::clickTag(f, 1);
  });
  RunSpecialFunctionOperation(21);
  EXPECT_EQ(start, (std::vector<std::string>{"100.00", "20.00", "80.00", "25.00", "100.00"}));
  EXPECT_FALSE(listEnabled);
  EXPECT_EQ(afterVk, std::vector<std::string>{"50.00"});
  EXPECT_EQ(afterDiscount, (std::vector<std::string>{"90.00", "135.00"}));
  EXPECT_EQ(Position(1).value(kMaterialEk), 90);
  EXPECT_EQ(Position(1).value(kMaterialVk), 135);
  EXPECT_EQ(UnitPrice(1), 135);
  EXPECT_EQ(Total(1), 270);
}

TEST_F(PriceDialogsTest, PassingThroughTheArticlePriceChangesNothing) {
  // The mark-up 233.333... shows as 233.33: re-deriving VK from the shown
  // value would give 9,999.90.
  ArticlePosition(0, 3000, 10000);
  std::string markup;
  boxes_.onForm("TListenpreis", [&](plat::Form& f) {
    auto& form = dynamic_cast<forms::TEntryForm&>(f);
    form.FocusTag(102);
    // Four Returns take the focus through fields 102 to 105 with nothing typed. VK must stay the
    // stored 10,000 and not be derived again from the rounded mark-up.
    for (int i = 0; i < 4; ++i) plat::ui::key(plat::VK_RETURN);
    markup = FieldText(f, 104);
    plat::ui::clickTag(f, 1);
  });
  RunSpecialFunctionOperation(21);
  EXPECT_EQ(markup, "233.33");
  EXPECT_EQ(Position(1).value(kMaterialEk), 3000);
  EXPECT_EQ(Position(1).value(kMaterialVk), 10000);
}

// A sales price its column can show is taken; one cent beyond, the overflow
// notice and the position as it was.
TEST_F(PriceDialogsTest, TheArticlePriceRefusesAPriceItsColumnCannotShow) {
  for (const char* vk : {"99999.99", "100000.00"}) {
    SCOPED_TRACE(vk);
    // Rebuilt on each pass, because the accepted 99999.99 has changed the position by the time the
    // second price is tried.
    ArticlePosition(0, 80, 100);
    const ShortStr line = LineText(1);
    const auto values = Position(1).values;
    const std::size_t shown = Boxes().size();
    boxes_.onForm("TListenpreis", [&](plat::Form& f) {
      plat::ui::typeInto(f, 105, vk);
      plat::ui::key(plat::VK_TAB);
      plat::ui::clickTag(f, 1);
    });
    RunSpecialFunctionOperation(21);
    if (std::string(vk) == "99999.99") {
      EXPECT_EQ(PriceShown(1), vk);
      EXPECT_EQ(TotalShown(1), "199999.98");
      continue;
    }
    ASSERT_EQ(Boxes().size(), shown + 1);
    EXPECT_EQ(Boxes().back(), kAmountOverflowNotice);
    // A refusal must leave both the text of the line and the costing values behind it alone, or
    // the two would disagree.
    EXPECT_EQ(LineText(1), line);
    EXPECT_EQ(Position(1).values, values);
  }
}

TEST_F(PriceDialogsTest, ArticlePriceWithoutListPriceAndOnOtherLines) {
  ArticlePosition(0, 50, 60);
  master_.articles.clear();  // an unknown number: list price 0
  std::vector<std::string> after;
  boxes_.onForm("TListenpreis", [&](plat::Form& f) {
    plat::ui::typeInto(f, 102, "10");  // no list price: the discount cannot set EK
    plat::ui::key(plat::VK_TAB);
    after = {FieldText(f, 102), FieldText(f, 103), FieldText(f, 105)};
    plat::ui::clickTag(f, 2);
  });
  RunSpecialFunctionOperation(21);
  EXPECT_EQ(after, (std::vector<std::string>{"0.00", "50.00", "60.00"}));
  EXPECT_EQ(Position(1).value(kMaterialVk), 60);
  // A service position, and a line that is no position: no dialog.
  Position(1).kind = kServicePosition;
  RunSpecialFunctionOperation(21);
  editor().CursorLine = 5;
  RunSpecialFunctionOperation(21);
  // The form list runs over the whole test, so its one entry is the dialog opened at the start.
  EXPECT_TRUE(boxes_.forms().size() == 1);
}

// The form opens with gross 200 (100 labour + 100 material), the default discount 5 and net 190.
// Discount 10 gives net 180, and net 150 gives discount 25, so the two fields derive from each
// other. The last entry, 10 percent, is what gets written.
TEST_F(PriceDialogsTest, PositionDiscountWritesTheLineAndScalesTheCosting) {
  lineStore().ExtendedLayout = true;
  lineStore().header.defaultDiscountPercent = Real48(5);
  CostedPosition(1, 1, "10", 2, {100, 100, 0, 0}, {50, 60, 0, 0});
  editor().CursorLine = 1;
  std::vector<std::string> shown;
  boxes_.onForm("TPositionsrabatt", [&](plat::Form& f) {
    for (int tag = 101; tag <= 103; ++tag) shown.push_back(FieldText(f, tag));
    plat::ui::typeInto(f, 102, "10");
    plat::ui::key(plat::VK_TAB);
    shown.push_back(FieldText(f, 103));
    plat::ui::focusTag(f, 102);
    plat::ui::typeInto(f, 103, "150");
    plat::ui::key(plat::VK_TAB);
    shown.push_back(FieldText(f, 102));
    plat::ui::typeInto(f, 102, "10");
    plat::ui::key(plat::VK_TAB);
    plat::ui::clickTag(f, 1);
  });
  RunSpecialFunctionOperation(36);
  EXPECT_EQ(shown, (std::vector<std::string>{"200.00", "5.00", "190.00", "180.00", "25.00"}));
  const ShortStr line = LineText(1);
  EXPECT_EQ(line[0], 'z');
  EXPECT_EQ(UnitPrice(1), 180);
  EXPECT_EQ(Total(1), 360);
  EXPECT_EQ(ColumnText(line, ColumnsFor(true).grossPrice), GrossPriceField(200));
  EXPECT_EQ(ColumnText(line, ColumnsFor(true).discountPercent), DiscountPercentField(10));
  // The factor is 180 / 200 = 0.9 and applies to cost as well as sales: labour VK 100 becomes 90,
  // material EK 60 becomes 54.
  const Extended k = R(180) / R(200);
  EXPECT_EQ(Position(1).value(kLabourVk), R(100 * k));
  EXPECT_EQ(Position(1).value(kMaterialEk), R(60 * k));
  EXPECT_EQ(editor().EditorLastAction, 16);
}

// A unit price too wide for its column is discounted from what it stands
// for, the sum of its parts, and goes back as asterisks.
TEST_F(PriceDialogsTest, PositionDiscountStartsFromAPriceBeyondItsColumn) {
  lineStore().ExtendedLayout = true;
  lineStore().header.defaultDiscountPercent = Real48(5);
  CostedPosition(1, 1, "10", 1, {8000000, 4000000, 0, 0});
  editor().CursorLine = 1;
  ASSERT_EQ(ColumnText(LineText(1), ColumnsFor(true).unitPrice), "*******.**");
  std::vector<std::string> shown;
  boxes_.onForm("TPositionsrabatt", [&](plat::Form& f) {
    for (int tag = 101; tag <= 103; ++tag) shown.push_back(FieldText(f, tag));
    plat::ui::clickTag(f, 1);
  });
  RunSpecialFunctionOperation(36);
  using foundation::Decimal;
  // The gross price is 8,000,000 + 4,000,000 from the costing, since the asterisks in the line
  // hold no number to read. Less 5 percent it leaves 11,400,000, again too wide for the column.
  const Decimal gross = 12000000;
  const Decimal net = foundation::RoundedCents({gross, Decimal(100) - Decimal(5)}, {Decimal(100)});
  EXPECT_EQ(shown, (std::vector<std::string>{foundation::CentsOf(gross).text(), "5.00", net.text()}));
  EXPECT_EQ(ColumnText(LineText(1), ColumnsFor(true).unitPrice), "*******.**");
  EXPECT_EQ(LineUnitPriceValue(1), net) << "the costing scaled by the discount";
}

TEST_F(PriceDialogsTest, PositionDiscountNeedsTheExtendedLines) {
  CostedPosition(1, 1, "10", 1, {100, 0, 0, 0});
  editor().CursorLine = 1;
  RunSpecialFunctionOperation(36);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Funktion nur verwendbar mit \"Erweiterung\""});
  EXPECT_EQ(UnitPrice(1), 100);
}

class DistributionTest : public PriceDialogsTest {
 protected:
  void SetUp() override {
    PriceDialogsTest::SetUp();
    // VK sums 1000 / 500 / 0 / 500, a locked position among them.
    CostedPosition(1, 1, "1", 1, {900, 0, 0, 0});
    CostedPosition(2, 2, "2", 1, {0, 500, 0, 0});
    CostedPosition(3, 3, "3", 1, {0, 0, 0, 500});
    CostedPosition(4, 4, "4", 1, {100, 0, 0, 0});
    // A locked position counts in the labour sum of 1000 but must keep its own price of 100.
    Position(4).lock = 1;
    // The distribution starts from the totals, so they are computed after the last position is in
    // place.
    ComputeCostingTotals(false, true);
  }
  // Prepares the answers for the next distribution form: fields 101 to 104 take the shares, 105
  // the mark-up in percent, 106 the DB/Std figure. An empty text leaves its field untouched. The
  // array is captured by value because the handler runs after this method has returned.
  void Enter(std::array<const char*, 6> texts) {
    boxes_.onForm("TVerteilung", [texts](plat::Form& f) {
      for (int i = 0; i < 6; ++i)
        if (*texts[i]) plat::ui::typeInto(f, 101 + i, texts[i]);
      plat::ui::clickTag(f, 1);
    });
  }
};

// 10 percent on sales of 2000 is 200 to distribute. Labour gets 80 on a sum of 1000, factor 1.08;
// material 80 on 500, factor 1.16; subcontract 20 on 500, factor 1.04. The third type's 20 finds
// no sales to raise and the locked position's 8 is not made up elsewhere, so the total is 2172,
// not 2200.
TEST_F(DistributionTest, TheExtraAmountGoesToTheCostTypesByShare) {
  Enter({"40", "40", "10", "10", "10", ""});
  costingServices().dialogs.distributeCostTypes(nullptr);
  EXPECT_EQ(Vk(1, kLabourVk), R(900 * 1.08L));
  EXPECT_EQ(Vk(2, kMaterialVk), R(500 * 1.16L));
  EXPECT_EQ(Vk(3, kSubcontractVk), R(500 * 1.04L));
  EXPECT_EQ(Vk(4, kLabourVk), 100);
  EXPECT_EQ(UnitPrice(1), 972);
  EXPECT_EQ(costingState().totals.labourVk.value(), 1072);
  EXPECT_EQ(costingState().totals.totalVk.value(), 2172);
  EXPECT_TRUE(Boxes().empty());
}

// 33.33 + 33.33 + 33.34 is exactly 100 and passes, while three times 33.33 is 99.99 and is
// refused. A mark-up together with a DB/Std figure is refused as well, and neither refusal may
// change the labour price.
TEST_F(DistributionTest, SharesAddUpToTheCent) {
  Enter({"33.33", "33.33", "33.34", "", "10", ""});
  DistributeCostTypes(nullptr);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_GT(Vk(1, kLabourVk), 900);
  struct Refused {
    std::array<const char*, 6> texts;
    const char* notice;
  } refused[] = {
      {{"33.33", "33.33", "33.33", "", "10", ""}, "Summe nicht 100!"},
      {{"100", "", "", "", "10", "50"}, "Aufschlag ODER DB/Std eingeben!"},
  };
  for (const Refused& r : refused) {
    const Extended before = Vk(1, kLabourVk);
    boxes_.clearMessages();
    Enter(r.texts);
    DistributeCostTypes(nullptr);
    EXPECT_EQ(Boxes(), std::vector<std::string>{r.notice});
    EXPECT_EQ(Vk(1, kLabourVk), before);
  }
}

// The totals are computed again after the values are cleared; otherwise the old sum of 2000 would
// still stand and there would be something to distribute.
TEST_F(DistributionTest, NothingToDistributeWithoutSales) {
  for (int k = 1; k <= 4; ++k) Position(k).values = {};
  ComputeCostingTotals(false, true);
  DistributeCostTypes(nullptr);  // no dialog
  EXPECT_TRUE(boxes_.forms().empty());
}

// At 1.95583 to the euro, EK 195.58 appears as 100.00 and the typed 50 comes back as 97.79. VK
// follows with its mark-up of 100 percent to 195.58. The currency form runs inside the mouse
// click, so its label and amount are recorded before the two price fields.
TEST_F(PriceDialogsTest, ARightClickTakesAnAmountInEuro) {
  ArticlePosition(0, 195.58L, 391.16L);
  std::vector<std::string> seen;
  boxes_.onForm("TListenpreis", [&](plat::Form& f) {
    auto& form = dynamic_cast<forms::TEntryForm&>(f);
    ConnectEuroMouseDown(form, {103});
    auto& field = plat::ui::requireTag(f, 103);
    plat::ui::mouseDown(field, {4, 4}, plat::MouseButton::Right);
    plat::ui::mouseUp(field, {4, 4}, plat::MouseButton::Right);
    seen.push_back(FieldText(f, 103));
    seen.push_back(FieldText(f, 105));
    plat::ui::click(field, {4, 4});  // the left button: nothing special
    plat::ui::clickTag(f, 1);
  });
  boxes_.onForm("TFOctransFremd", [&](plat::Form& f) {
    for (plat::Component* c : f.components())
      if (auto* l = dynamic_cast<plat::Label*>(c); l && l->text().starts_with("Betrag"))
        seen.push_back(l->text());
    seen.push_back(FieldText(f, 101));
    plat::ui::typeInto(f, 101, "50");
    plat::ui::clickTag(f, 1);
  });
  RunSpecialFunctionOperation(21);
  EXPECT_EQ(seen, (std::vector<std::string>{"Betrag in EU", "100.00", "97.79", "195.58"}));
  EXPECT_EQ(Position(1).value(kMaterialEk), R(97.79L));
}

// The field holds 12.5 when 600 euros are entered. The converted amount is too wide for it, so the
// call returns false, a notice appears and the old value stays. The left button also returns
// false, without a second notice.
TEST_F(PriceDialogsTest, AnEuroAmountThatDoesNotFitIsRefused) {
  std::string after;
  bool taken = true;
  boxes_.onForm("TK_LOHN", [&](plat::Form& f) {
    auto& form = dynamic_cast<forms::TEntryForm&>(f);
    auto& field = dynamic_cast<forms::TWidBaseEntryField&>(plat::ui::requireTag(f, 105));
    plat::ui::typeInto(f, 105, "12.5");
    taken = ForeignCurrencyEntry(form, field, plat::MouseButton::Right);
    after = FieldText(f, 105);
    EXPECT_FALSE(ForeignCurrencyEntry(form, field, plat::MouseButton::Left));
    plat::ui::clickTag(f, 1);
  });
  boxes_.onForm("TFOctransFremd", [](plat::Form& f) {
    plat::ui::typeInto(f, 101, "600");  // 1,173.50 in the national currency
    plat::ui::clickTag(f, 1);
  });
  LabourCostingParams p;
  costingServices().dialogs.labourCosting(p);
  EXPECT_FALSE(taken);
  EXPECT_EQ(after, "12.50");
  EXPECT_EQ(p.vkPercent, 12.5L);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "Betrag zu groß für dieses Feld!");
}

}  // namespace
}  // namespace costing
