// The individual position costing: the step after each field, the end
// price, the take-over into the master files, and the dialog.

#include "costing/individualdialog.h"

#include <gtest/gtest.h>

#include "costing/costingcommands.h"
#include "costing/individualcosting.h"
#include "costing/positioncosting.h"
#include "costing/tests/costing_fixture.h"
#include "costing/tests/masterfiles_fixture.h"
#include "documents/commandtable.h"
#include "documents/docsums.h"
#include "forms/widentry.h"
#include "foundation/startconfig.h"
#include "masterdata/articlefile.h"
#include "masterdata/servicefile.h"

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

// The costing steps work on two shared places: the position record in the buffer, and the
// variables behind the entry fields. A test changes one of them as a field would and calls
// ApplyPositionCostingEdit with that field's tag; the step then brings the other values and the
// line's price into agreement. The dialog tests use the same tags.
class IndividualCostingTest : public testing::CostingTest {
 protected:
  void SetUp() override {
    CostingTest::SetUp();
    // rate1 serves as the EK rate and rate2 as the VK rate. Most sums below rest on these 30 and
    // 50.
    foundation::config().labourRates.rate1 = Real48(30.0L);
    foundation::config().labourRates.rate2 = Real48(50.0L);
  }
  static documents::PositionRecord& Buffer() { return documents::lineStore().CurrentPositionRecord; }
  static PositionCostingVariables& Vars() { return costingState().position; }
  static void Cursor(int line) {
    documents::editor().CursorLine = line;
    documents::editor().CursorRow = line;
    // Moving the cursor alone is not enough here; the line is read as well so that the current
    // line matches it.
    documents::ReadLine(line);
  }
  // Position 1 on line 1 in the buffer, its rates derived.
  static void OnPosition(std::array<Extended, 4> vk, std::array<Extended, 4> ek, Extended minutes = 0) {
    CostedPosition(1, 1, "S1", 2, vk, ek);
    Position(1).setValue(kTimeMinutes, minutes);
    Cursor(1);
    documents::ReadPositionRecord(1);
    DerivePositionCostingValues();
  }
};

TEST_F(IndividualCostingTest, TimeAndLabour) {
  OnPosition({0, 0, 0, 0}, {0, 0, 0, 0});  // no time: the labour-rate record's rates
  EXPECT_EQ(Vars().ekHourlyRate.value(), 30);
  EXPECT_EQ(Vars().vkHourlyRate.value(), 50);
  // 90 minutes are 1.5 hours: 1.5 x 50 = 75 for the VK and 1.5 x 30 = 45 for the EK.
  Vars().timeFieldValue = Real48(90.0L);
  ApplyPositionCostingEdit(100);
  EXPECT_EQ(Buffer().value(kLabourVk), 75);
  EXPECT_EQ(Buffer().value(kLabourEk), 45);
  EXPECT_EQ(UnitPrice(1), 75);
  EXPECT_EQ(Total(1), 150);
  // The option changes what the field shows, not what the record holds: 90 minutes appear as 1.5,
  // and the 120 minutes below as 2.
  foundation::config().options.timesInHours = true;
  DerivePositionCostingValues();
  EXPECT_EQ(Vars().timeFieldValue.value(), R(1.5L));
  // Labour VK 100 at 50 an hour: 120 minutes, EK twice the rate, unrounded.
  Vars().ekHourlyRate = Real48(30.01L);
  Buffer().setValue(kLabourVk, 100);
  // Field 102 works backwards, from the labour VK to the time and from there to the EK.
  ApplyPositionCostingEdit(102);
  EXPECT_EQ(Buffer().value(kTimeMinutes), 120);
  EXPECT_EQ(Vars().timeFieldValue.value(), 2);
  EXPECT_EQ(Buffer().value(kLabourEk), R(2 * R(30.01L)));
  // A zero rate sets the time to 0.
  Vars().vkHourlyRate = Real48();
  ApplyPositionCostingEdit(102);
  EXPECT_EQ(Buffer().value(kTimeMinutes), 0);
}

// With piece work, field 100 takes an amount of money and field 101 a percentage in place of the
// hourly rate.
TEST_F(IndividualCostingTest, PieceWorkHoldsAWageAmountAndAMarkup) {
  foundation::config().options.pieceRateLabour = true;
  OnPosition({0, 0, 0, 0}, {0, 0, 0, 0});
  Vars().timeFieldValue = Real48(50.0L);
  ApplyPositionCostingEdit(100);
  Vars().labourFactor = Real48(20.0L);
  ApplyPositionCostingEdit(101);
  // 72 is 60 x 1.2. Taken as minutes, the amount of 50 gives 50 x 72 / 60 = 60, the same as 50
  // plus 20 %.
  EXPECT_EQ(Vars().vkHourlyRate.value(), 72);
  EXPECT_EQ(Buffer().value(kLabourVk), 60);  // the amount x 1.2
}

// Mark-up and VK determine each other: field 104 turns 15 % on an EK of 10 into 11.5, and field
// 105 turns a VK of 12 back into 20 %.
TEST_F(IndividualCostingTest, MarkupsAndDirectSales) {
  OnPosition({0, 0, 0, 0}, {0, 10, 0, 0});
  costingState().markups.material = Real48(15.0L);
  ApplyPositionCostingEdit(104);
  EXPECT_EQ(Buffer().value(kMaterialVk), R(11.5L));
  Buffer().setValue(kMaterialVk, 12);
  ApplyPositionCostingEdit(105);
  EXPECT_EQ(costingState().markups.material.value(), 20);
  Buffer().setValue(documents::kEquipmentEk, 3.33L);
  costingState().markups.equipment = Real48(33.333L);
  ApplyPositionCostingEdit(106);
  // 3.33 x 1.33333 is a little under 4.44, so this step rounds to cents. With the material VK of
  // 12 it makes the unit price of 16.44.
  EXPECT_EQ(Buffer().value(kEquipmentVk), R(4.44L));
  EXPECT_EQ(UnitPrice(1), R(16.44L));
}

TEST_F(IndividualCostingTest, NumberOneKeepsTheKindAnyOtherMakesItKindThree) {
  OnPosition({0, 0, 0, 0}, {0, 0, 0, 0});
  // The blanks around the 1 do not count; the number is still taken as "1" and the service kind
  // stays.
  Buffer().number = " 1 ";
  ApplyPositionCostingEdit(200);
  EXPECT_EQ(Buffer().kind, documents::kServicePosition);
  Buffer().number = "A7";
  ApplyPositionCostingEdit(200);
  EXPECT_EQ(Buffer().kind, documents::kPercentPosition);
}

// The sales parts add up to 40, so an end price of 60 scales them by 1.5.
TEST_F(IndividualCostingTest, EndPriceScalesTheSalesParts) {
  OnPosition({10, 20, 0, 10}, {5, 10, 0, 5});
  // An end price of 0 is refused.
  EXPECT_FALSE(ScalePositionToEndPrice(0));
  EXPECT_TRUE(ScalePositionToEndPrice(60));
  EXPECT_EQ(Buffer().value(kLabourVk), 15);
  EXPECT_EQ(Buffer().value(kMaterialVk), 30);
  EXPECT_EQ(Buffer().value(kSubcontractVk), 15);
  // The mark-up follows the new VK: 30 on an EK of 10 is 200 %.
  EXPECT_EQ(costingState().markups.material.value(), 200);
  EXPECT_EQ(UnitPrice(1), 60);
  OnPosition({0, 0, 0, 0}, {5, 10, 0, 5});
  // With sales parts of 0 there is nothing to scale, so the call returns false and the price stays
  // 0.
  EXPECT_FALSE(ScalePositionToEndPrice(60));
  EXPECT_EQ(UnitPrice(1), 0);
}

// ---- the dialog ----

class IndividualDialogTest : public IndividualCostingTest {
 protected:
  void SetUp() override {
    IndividualCostingTest::SetUp();
    // Command 103 is run through the command table, so the costing operations have to be
    // registered first.
    RegisterCostingOperations();
  }
  static forms::TWidBaseEntryField& FieldOf(plat::Form& f, int tag) {
    // Throws if the control with this tag is no entry field, which ends the test instead of
    // reading something else.
    return dynamic_cast<forms::TWidBaseEntryField&>(plat::ui::requireTag(f, tag));
  }
};

// The main road: command 103 on a position, the time edited, "&Ende".
TEST_F(IndividualDialogTest, CostingAPositionByItsTimeSetsPriceTotalAndSums) {
  CostedPosition(1, 1, "S1", 2, {0, 11.5L, 0, 0}, {0, 10, 0, 0});
  CostedPosition(2, 2, "S2", 1, {20, 0, 0, 0});
  SetLine(3, documents::kSumLine, "");
  // The sum line gets a valid total before the dialog starts, so the 193 at the end shows that the
  // edit carried through to it.
  EXPECT_TRUE(documents::RecalculateAllSums());
  Cursor(1);
  std::string caption;
  bool numberEnabled = true;
  boxes_.onForm("TK_Individual", [&](plat::Form& f) {
    caption = f.caption();
    // The number field is closed for a service with a number of its own, "S1"; the next test finds
    // it open for number "1".
    numberEnabled = plat::ui::requireTag(f, 200).enabled();
    plat::ui::typeInto(f, 100, "90");
    plat::ui::key(plat::VK_TAB);
    // Checked with the form still open: Tab leaves the time field, and the labour VK beside it is
    // refreshed at once.
    EXPECT_EQ(FieldOf(f, 102).GetFieldAsExtended(), 75);
    plat::ui::clickTag(f, 1);
  });
  ASSERT_TRUE(documents::RunCommandOperation(103));
  EXPECT_EQ(caption, "Individuelle Kalkulation einer Position");
  EXPECT_FALSE(numberEnabled);
  EXPECT_EQ(Vk(1, kLabourVk), 75);
  EXPECT_EQ(Vk(1, kLabourEk), 45);
  EXPECT_EQ(Position(1).value(kTimeMinutes), 90);
  // 75 labour and 11.5 material make 86.5; twice that is 173, and with the 20 of position 2 the
  // sum is 193.
  EXPECT_EQ(UnitPrice(1), R(86.5L));
  EXPECT_EQ(Total(1), 173);
  EXPECT_EQ(Total(3), 193);
  EXPECT_TRUE(forms::entryFormGlobals().CenterOnExecute);
}

// Passing through a field without changing it must not start its step. The values are chosen so
// that a recalculation would show: 7 minutes at 50 an hour would give 5.83, not 3.33, and a
// mark-up rounded to 233.33 % on 3000 would give 9999.90, not 10000.
TEST_F(IndividualDialogTest, EnterThroughEveryFieldChangesNothing) {
  CostedPosition(1, 1, "1", 1, {0, 10000, 0, 0}, {0, 3000, 0, 0});
  Position(1).setValue(kTimeMinutes, 7);
  Position(1).setValue(kLabourVk, 3.33L);
  Position(1).setValue(kLabourEk, 1.11L);
  // Unit price and total are set to match the altered labour values, so the position is consistent
  // before the dialog opens.
  documents::SetLineUnitPrice(1, R(10003.33L));
  documents::RecalcPositionTotal(1);
  // A copy, so the comparison afterwards is with the values from before the dialog.
  const auto before = Position(1).values;
  Cursor(1);
  bool numberEnabled = false;
  boxes_.onForm("TK_Individual", [&](plat::Form& f) {
    numberEnabled = plat::ui::requireTag(f, 200).enabled();
    plat::ui::focusTag(f, 100);
    for (int i = 0; i < 15; ++i) plat::ui::key(plat::VK_RETURN);
    plat::ui::clickTag(f, 1);
  });
  CostPositionIndividually();
  EXPECT_TRUE(numberEnabled);
  EXPECT_EQ(Position(1).values, before);
  EXPECT_EQ(UnitPrice(1), R(10003.33L));
}

// Two side entries from within the dialog: F5 asks for an end price, and a right click on a price
// field opens the foreign currency entry. Both are lambdas here.
TEST_F(IndividualDialogTest, EndPriceRightClickAndPieceWorkLabels) {
  CostedPosition(1, 1, "S1", 1, {10, 30, 0, 0}, {5, 20, 0, 0});
  Cursor(1);
  foundation::config().options.pieceRateLabour = true;
  foundation::config().currency.current3 = "EUR";
  dialogs().endPrice = [](TextEntryParams& p) {
    // 80 is twice the present 10 + 30, so labour becomes 20 and material 60.
    p.text = "80";
    return true;
  };
  dialogs().foreignCurrencyEntry = [](forms::TEntryForm&, forms::TWidBaseEntryField& field,
                                      plat::MouseButton) {
    field.SetFieldAsExtended(97.79L);
    // The field is marked as changed, as typing would do; a field that is merely passed through
    // does not start a step.
    field.SetFieldModified(true);
    return true;
  };
  std::string timeCaption, timeUnit, factorCaption, factorUnit, amountUnit;
  Extended markup = 0;
  boxes_.onForm("TK_Individual", [&](plat::Form& f) {
    auto text = [&](int tag) { return plat::ui::requireTag(f, tag).text(); };
    timeCaption = text(91);
    timeUnit = text(50);
    factorCaption = text(92);
    factorUnit = text(93);
    plat::ui::focusTag(f, 103);
    plat::ui::key(plat::VK_F5);
    EXPECT_EQ(Buffer().value(kMaterialVk), 60);
    plat::ui::mouseDown(plat::ui::requireTag(f, 105), {4, 4}, plat::MouseButton::Right);
    plat::ui::mouseUp(plat::ui::requireTag(f, 105), {4, 4}, plat::MouseButton::Right);
    // Read before the click on tag 1 closes the form. 97.79 on an EK of 20 is a mark-up of 388.95
    // %.
    markup = FieldOf(f, 104).GetFieldAsExtended();
    plat::ui::clickTag(f, 1);
  });
  CostPositionIndividually();
  EXPECT_EQ(timeCaption, "Akk.-Lohn");
  EXPECT_EQ(timeUnit, "EUR");
  EXPECT_EQ(factorCaption, "Aufschlag");
  EXPECT_EQ(factorUnit, "%");
  EXPECT_EQ(Vk(1, kLabourVk), 20);
  EXPECT_EQ(Vk(1, kMaterialVk), R(97.79L));
  EXPECT_NEAR(markup, 388.95L, 0.0005L);
  EXPECT_EQ(UnitPrice(1), R(117.79L));
}

// The hourly rate is derived from the position itself and not from the configured 50: a labour VK
// of 10 for 90 minutes is 6.666... an hour. Two hours then give 13.33, rounded at the end; a rate
// rounded beforehand to 6.67 would give 13.34.
TEST_F(IndividualDialogTest, UnitsInHoursAndTheCurrentCurrency) {
  CostedPosition(1, 1, "S1", 1, {10, 0, 0, 0}, {5, 0, 0, 0});
  Position(1).setValue(kTimeMinutes, 90);
  Cursor(1);
  foundation::config().options.timesInHours = true;
  foundation::config().currency.current3 = "EUR";
  std::string timeUnit, factorUnit, amountUnit;
  Extended time = 0;
  boxes_.onForm("TK_Individual", [&](plat::Form& f) {
    timeUnit = plat::ui::requireTag(f, 50).text();
    factorUnit = plat::ui::requireTag(f, 93).text();
    time = FieldOf(f, 100).GetFieldAsExtended();
    // Typed as hours, stored as minutes: 2 becomes 120.
    plat::ui::typeInto(f, 100, "2");
    plat::ui::key(plat::VK_TAB);
    plat::ui::clickTag(f, 1);
  });
  CostPositionIndividually();
  EXPECT_EQ(timeUnit, "Std");
  EXPECT_EQ(factorUnit, "EUR/h");
  EXPECT_EQ(time, 1.5L);
  EXPECT_EQ(Position(1).value(kTimeMinutes), 120);
  EXPECT_NEAR(Vk(1, kLabourVk), 13.33L, 1e-9);
}

// ---- the take-over into real master files ----

class MasterTakeOverTest : public IndividualDialogTest {
 protected:
  void SetUp() override {
    IndividualDialogTest::SetUp();
    // If the files cannot be started, the fatal failure here keeps the test body from running
    // without them.
    ASSERT_TRUE(files_.Start());
  }
  void TearDown() override {
    // The files are stopped before the base fixtures are taken down, the reverse of the order in
    // SetUp.
    files_.Stop();
    IndividualDialogTest::TearDown();
  }
  // F9 in the dialog on position 1, answering the question.
  void PressF9(plat::ModalResult answer) {
    Cursor(1);
    boxes_.onForm("TK_Individual", [&](plat::Form& f) {
      plat::ui::focusTag(f, 103);
      plat::ui::key(plat::VK_F9);
      plat::ui::clickTag(f, 1);
    });
    boxes_.answerNext(answer);
    CostPositionIndividually();
  }
  testing::InstalledMasterFiles files_;
};

// Take-over of a service: refused, accepted, with its own text, and without a number.
TEST_F(MasterTakeOverTest, ServiceGetsTheCostingAndKindThreeItsText) {
  CostedPosition(1, 1, "L-100", 1, {75, 11.5L, 0, 4}, {45, 10, 0, 3});
  Position(1).setValue(kTimeMinutes, 90);
  // A text line below the position belongs to its text; the sum line after it ends the text, so
  // the third row of the service stays empty.
  SetLine(2, documents::kTextLine, std::string(16, ' ') + "zweite Zeile");
  SetLine(3, documents::kSumLine, "");
  PressF9(plat::ModalResult::No);
  masterdata::OpenServiceFile();
  masterdata::FindServiceByNumber("L-100", false);
  // After No, the service must not exist in the file.
  EXPECT_FALSE(masterdata::serviceState().found);
  PressF9(plat::ModalResult::Yes);
  EXPECT_EQ(boxes_.messages().back().text, "Kalkulation in Stammdaten uebernehmen?");
  masterdata::OpenServiceFile();
  masterdata::FindServiceByNumber("L-100", false);
  ASSERT_TRUE(masterdata::serviceState().found);
  const auto& s = masterdata::serviceState().record;
  EXPECT_EQ(s.time.value(), 90);
  EXPECT_EQ(s.labourSale.value(), 75);
  EXPECT_EQ(s.materialCost.value(), 10);
  EXPECT_EQ(s.subcontractSale.value(), 4);
  // The parts 75, 11.5 and 4 add up to 90.5.
  EXPECT_EQ(s.price.value(), R(90.5L));
  // Kind 3 carries the position's own text into the service.
  Position(1).kind = documents::kPercentPosition;
  Position(1).number = "L-200";
  PressF9(plat::ModalResult::Yes);
  masterdata::FindServiceByNumber("L-200", false);
  ASSERT_TRUE(masterdata::serviceState().found);
  // The text still reads "pos L-100" because only the number was changed to L-200, not the line's
  // own text.
  EXPECT_EQ(foundation::TrimBlanks(masterdata::serviceState().textTable[0]), "pos L-100");
  EXPECT_EQ(foundation::TrimBlanks(masterdata::serviceState().textTable[1]), "zweite Zeile");
  EXPECT_EQ(foundation::TrimBlanks(masterdata::serviceState().textTable[2]), "");
  // Without a number nothing is written.
  Position(1).number = "";
  PressF9(plat::ModalResult::Yes);
  masterdata::FindServiceByNumber("", false);
  EXPECT_FALSE(masterdata::serviceState().found);
}

// The time is checked before anything is written: 70000 minutes are refused with a message and no
// article appears, not even one with prices alone.
TEST_F(MasterTakeOverTest, ArticleGetsPricesAndTimeUnlessTheTimeDoesNotFit) {
  CostedPosition(1, 1, "ART-1", 1, {0, 15, 0, 0}, {0, 12, 0, 0});
  Position(1).kind = documents::kArticlePosition;
  Position(1).setValue(kTimeMinutes, 70000);
  PressF9(plat::ModalResult::Yes);
  EXPECT_EQ(boxes_.messages().back().text, "Zeitwert zu groß für den Artikelstamm!");
  masterdata::OpenArticleFile();
  masterdata::FindArticleByNumber("ART-1");
  EXPECT_FALSE(masterdata::articleState().found);
  Position(1).setValue(kTimeMinutes, 12.6L);
  PressF9(plat::ModalResult::Yes);
  masterdata::OpenArticleFile();
  masterdata::FindArticleByNumber("ART-1");
  ASSERT_TRUE(masterdata::articleState().found);
  // The article takes whole minutes, so 12.6 is rounded to 13 and not cut to 12.
  EXPECT_EQ(static_cast<long long>(masterdata::articleState().main.timeValue), 13);
  // The material EK becomes the purchase price and the material VK the sales price.
  EXPECT_EQ(masterdata::articleState().main.purchasePrice.value(), 12);
  EXPECT_EQ(masterdata::articleState().main.salesPrice.value(), 15);
}

}  // namespace
}  // namespace costing
