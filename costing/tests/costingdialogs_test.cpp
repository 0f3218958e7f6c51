// The costing and surcharge dialogs as forms, offscreen: what they show,
// what typing into them gives their commands, and the special functions
// and menu commands that run them.

#include "costing/costingdialogs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "costing/costingcommands.h"
#include "costing/surchargedialogs.h"
#include "costing/tests/costing_fixture.h"
#include "documents/commandtable.h"
#include "documents/linestore.h"
#include "documents/totals.h"
#include "forms/widentry.h"
#include "foundation/startconfig.h"
#include "platform/controls.h"

namespace costing {
namespace {

using documents::kMaterialEk;
using documents::kMaterialVk;
using testing::R;

// The cast is to a reference, so a tag that belongs to another kind of control throws instead of
// giving an empty text.
std::string FieldText(plat::Form& f, int tag) {
  return dynamic_cast<forms::TWidCustomPictureField&>(plat::ui::requireTag(f, tag)).GetFieldText();
}

// Keeps the order of the form's components, which the comparison of the rounding labels relies on.
std::vector<std::string> Labels(plat::Form& f) {
  std::vector<std::string> texts;
  for (plat::Component* c : f.components())
    if (auto* l = dynamic_cast<plat::Label*>(c)) texts.push_back(l->text());
  return texts;
}

bool Checked(plat::Form& f, int tag) {
  return dynamic_cast<plat::CheckableControl&>(plat::ui::requireTag(f, tag)).checked();
}

using CostingDialogsTest = testing::CostingCommandTest;

TEST_F(CostingDialogsTest, ACommaTypedIntoASurchargeValueIsADecimalPoint) {
  std::vector<std::string> shown;
  // Builds one handler for four forms that share the value field 100. The further fields are
  // captured by copy, because the handler runs after this call has returned, while the texts shown
  // are collected in the one outer vector.
  auto enter = [&](std::vector<std::pair<int, const char*>> more) {
    return [&shown, more](plat::Form& f) {
      plat::ui::typeInto(f, 100, "12,5");
      // typeInto has already put the text in, so the key event is sent once more by hand to see
      // that the form itself turns the character into a point before a field gets it.
      plat::CharEvent comma{','};
      f.onKeyPreviewChar(comma);
      EXPECT_EQ(comma.ch, '.') << f.className();
      shown.push_back(FieldText(f, 100));
      for (const auto& [tag, text] : more) plat::ui::typeInto(f, tag, text);
      // A click on tag 1 closes the form with its values accepted and the Ask function returns
      // true; tag 2 cancels and it returns false.
      plat::ui::clickTag(f, 1);
    };
  };
  boxes_.onForm("TB_PROZENT", enter({}))
      .onForm("TB_ABSOLUT", enter({}))
      .onForm("TB_BEREICH", enter({{101, "3"}}))
      .onForm("TBereichPosition", enter({{101, "1"}, {102, "2.1"}}));
  TextEntryParams percent, amount;
  RangeSurchargeParams range, numbered;
  ASSERT_TRUE(AskPercentSurcharge(percent));
  ASSERT_TRUE(AskAbsoluteSurcharge(amount));
  ASSERT_TRUE(AskRangeSurcharge(range));
  ASSERT_TRUE(AskRangePosition(numbered));
  EXPECT_EQ(shown, std::vector<std::string>(4, "12.5"));
  EXPECT_EQ(percent.text, "12.5");
  EXPECT_EQ(amount.text, "12.5");
  EXPECT_EQ(range.percent, "12.5");
  EXPECT_EQ(range.count, "3");
  EXPECT_EQ(numbered.fromPosition, "1");
  EXPECT_EQ(numbered.toPosition, "2.1");
  // The handler leaves the cost kind alone, so the start choice comes back.
  EXPECT_EQ(numbered.costKind, 0);
}

TEST_F(CostingDialogsTest, InEuroModeTheLabelsNameTheEuro) {
  foundation::config().options.euroMode = true;
  foundation::config().currency.current3 = "EUR";
  std::vector<std::string> rounding, endPrice, labour, absolute;
  // The parameter is a reference, so the inner capture refers to the caller's vector and stays
  // good after keep has returned. The labels are read before the click that closes the form.
  auto keep = [](std::vector<std::string>& into) {
    return [&into](plat::Form& f) {
      into = Labels(f);
      plat::ui::clickTag(f, 2);
    };
  };
  boxes_.onForm("TRundung", keep(rounding))
      .onForm("TK_ENDPREIS", keep(endPrice))
      .onForm("TK_LOHN", keep(labour))
      .onForm("TB_ABSOLUT", keep(absolute));
  RoundingParams r;
  TextEntryParams t;
  LabourCostingParams l;
  EXPECT_FALSE(AskRounding(r));
  EXPECT_FALSE(AskEndPrice(t));
  EXPECT_FALSE(AskLabourCosting(l));
  EXPECT_FALSE(AskAbsoluteSurcharge(t));
  EXPECT_EQ(rounding,
            (std::vector<std::string>{"auf 0,10 EUR ab EUR", "auf 1,00 EUR ab EUR", "auf 10,00 EUR ab EUR"}));
  // Counting whole label texts finds labels that are nothing but the unit. In the labour form two
  // of them carry the currency and two the percent sign.
  EXPECT_EQ(std::count(endPrice.begin(), endPrice.end(), "EUR"), 1);
  EXPECT_EQ(std::count(labour.begin(), labour.end(), "EUR"), 2);
  EXPECT_EQ(std::count(labour.begin(), labour.end(), "%"), 2);
  EXPECT_EQ(std::count(absolute.begin(), absolute.end(), "EUR"), 1);
}

// The form starts with 100, 105 and 109 checked, one in each group. Clicking 101, 104 and 110
// picks equipment, the set markup and the position range. Each click may clear the start choice of
// its own group only.
TEST_F(CostingDialogsTest, CostKindChangeAndRangeAreThreeSeparateChoices) {
  bool materialLeft = true, vkChangeKept = false, allLeft = true;
  boxes_.onForm("TK_MATERIAL", [&](plat::Form& f) {
    EXPECT_TRUE(Checked(f, 100) && Checked(f, 105) && Checked(f, 109));
    plat::ui::clickTag(f, 101);
    // Both states are read before the next click, since the click on 104 is meant to change the
    // second group.
    materialLeft = Checked(f, 100);
    vkChangeKept = Checked(f, 105);
    plat::ui::clickTag(f, 104);
    plat::ui::clickTag(f, 110);
    allLeft = Checked(f, 109);
    plat::ui::typeInto(f, 106, "25");
    plat::ui::typeInto(f, 111, "1.1");
    plat::ui::typeInto(f, 112, "2.4");
    plat::ui::clickTag(f, 1);
  });
  MaterialCostingParams p;
  ASSERT_TRUE(AskMaterialCosting(p));
  EXPECT_FALSE(materialLeft);
  EXPECT_TRUE(vkChangeKept);
  EXPECT_FALSE(allLeft);
  EXPECT_EQ(p.kind, CostKind::Equipment);
  EXPECT_EQ(p.change, CostChange::SetMarkup);
  EXPECT_TRUE(p.positionRange);
  EXPECT_EQ(p.percent, 25);
  EXPECT_EQ(p.fromPosition, "1.1");
  EXPECT_EQ(p.toPosition, "2.4");
}

// Each form is given its input by a handler and the values are checked after all the dialogs have
// run. The price form also shows its start value: 7.5 appears as 7.50. The rounding form is
// cancelled after typing, so its 20 must not reach the parameters.
TEST_F(CostingDialogsTest, TheFormsGiveBackWhatWasTyped) {
  bool vkPercentStart = false;
  boxes_
      .onForm("TK_GESAMT",
              [](plat::Form& f) {
                plat::ui::typeInto(f, 100, "-3,5");
                plat::ui::clickTag(f, 1);
              })
      .onForm("TK_TITEL",
              [](plat::Form& f) {
                plat::ui::typeInto(f, 100, "2");
                plat::ui::typeInto(f, 101, "10");
                plat::ui::clickTag(f, 1);
              })
      .onForm("TK_LOHN",
              [&](plat::Form& f) {
                // The percentage box for the VK starts checked, so the click that follows switches
                // it off, and the click on 106 switches the absolute rate on.
                vkPercentStart = Checked(f, 104);
                plat::ui::clickTag(f, 104);
                plat::ui::clickTag(f, 106);
                plat::ui::typeInto(f, 107, "55.5");
                plat::ui::clickTag(f, 1);
              })
      .onForm("TK_ENDPREIS",
              [](plat::Form& f) {
                plat::ui::typeInto(f, 100, "12345.67");
                plat::ui::clickTag(f, 1);
              })
      .onForm("TK_SETZEPREIS",
              [](plat::Form& f) {
                EXPECT_EQ(foundation::TrimBlanks(FieldText(f, 101)), "7.50");
                plat::ui::typeInto(f, 100, "A-100");
                plat::ui::typeInto(f, 101, "8.25");
                plat::ui::clickTag(f, 1);
              })
      .onForm("TRundung", [](plat::Form& f) {
        plat::ui::typeInto(f, 102, "20");
        plat::ui::clickTag(f, 2);
      });
  TextEntryParams percent, end;
  TitleCostingParams title;
  LabourCostingParams labour;
  SetPriceParams price;
  price.price = 7.5L;
  RoundingParams rounding;
  ASSERT_TRUE(AskPercentCosting(percent));
  ASSERT_TRUE(AskTitleCosting(title));
  ASSERT_TRUE(AskLabourCosting(labour));
  ASSERT_TRUE(AskEndPrice(end));
  ASSERT_TRUE(AskSetPrice(price));
  EXPECT_FALSE(AskRounding(rounding));
  EXPECT_EQ(percent.text, "-3,5");  // the command reads a comma as the point
  EXPECT_EQ(title.title, "2");
  EXPECT_EQ(title.percent, "10");
  EXPECT_TRUE(vkPercentStart);
  EXPECT_FALSE(labour.vkPercentOn);
  EXPECT_TRUE(labour.vkAbsoluteOn);
  EXPECT_EQ(labour.vkRate, R(55.5L));
  EXPECT_EQ(end.text, "12345.67");
  EXPECT_EQ(price.number, "A-100");
  EXPECT_EQ(price.price, R(8.25L));
  EXPECT_EQ(rounding.wholeFrom, 10);  // cancelled: the start value stays
}

TEST_F(CostingDialogsTest, CommandsRunThroughTheirForms) {
  // With the start limits 0, 10 and 1000 the price 9.87 falls in the lowest step and is rounded to
  // tenths, giving 9.90. The price 1234.44 lies above 1000 and is rounded to tens, giving 1230.
  CostedPosition(1, 1, "1", 1, {0, 9.87L, 0, 0});
  CostedPosition(2, 2, "2", 1, {0, 1234.44L, 0, 0});
  std::vector<std::string> starts;
  boxes_.onForm("TRundung", [&](plat::Form& f) {
    for (int tag : {101, 102, 103}) starts.push_back(foundation::TrimBlanks(FieldText(f, tag)));
    plat::ui::clickTag(f, 1);
  });
  documents::RunCommandOperation(109);
  EXPECT_EQ(starts, (std::vector<std::string>{"0.00", "10.00", "1000.00"}));
  EXPECT_EQ(UnitPrice(1), R(9.9L));
  EXPECT_EQ(UnitPrice(2), 1230);

  documents::editor().CursorLine = 4;
  boxes_.onForm("TB_PROZENT", [](plat::Form& f) {
    plat::ui::typeInto(f, 100, "10");
    // The return key accepts the form just as a click on tag 1 does.
    plat::ui::key(plat::VK_RETURN);
  });
  documents::RunCommandOperation(94);
  EXPECT_EQ(documents::LineTypeOf(4), documents::kSurchargeLine);
  // The rounded prices add up to 9.90 + 1230 = 1239.90, and ten percent of that is 123.99.
  EXPECT_EQ(documents::LineAmount(4), foundation::Decimal::OfStored(R(123.99L)));
}

// The end price keeps its five passes; where they leave the document more
// than a cent from the target (a percentage surcharge follows the positions
// it scales), the user is told the amount reached and the target.
TEST_F(CostingDialogsTest, TheEndPriceTellsWhatItReachedWhenMoreThanACentOff) {
  // The position is worth 5 x 80000 = 400000. A surcharge of 30 percent brings the document to
  // 520000, so the near target is the sum it already has, while 1000 is far below it.
  const struct {
    const char* what;
    int surcharge;  // the menu inserting it: 93 absolute, 94 percentage, 0 none
    const char* value;
    bool vat;
    const char* target;
  } cases[] = {
      {"30 % surcharge, far target", 94, "30", false, "1000"},
      {"30 % surcharge and VAT, far target", 94, "30", true, "1000"},
      {"30 % surcharge, near target", 94, "30", false, "520000"},
      {"absolute surcharge and VAT", 93, "100", true, "5000"},
      {"no surcharge", 0, "", false, "1000"},
  };
  int told = 0;
  for (const auto& c : cases) {
    // A new line store for each case keeps the surcharge and VAT lines of the case before out of
    // the sum.
    documents::AllocateLineStore(200, 50);
    CostedPosition(1, 1, "1", 5, {80000, 0, 0, 0});
    Cursor(3);
    // The case without a surcharge must not queue a form either, or it would still be pending at
    // the check below.
    if (c.surcharge != 0) {
      boxes_.onForm(c.surcharge == 94 ? "TB_PROZENT" : "TB_ABSOLUT", [&](plat::Form& f) {
        plat::ui::typeInto(f, 100, c.value);
        plat::ui::key(plat::VK_RETURN);
      });
      documents::RunCommandOperation(c.surcharge);
    }
    if (c.vat) {
      Cursor(5);
      documents::InsertVatLine();
    }
    boxes_.onForm("TK_ENDPREIS", [&](plat::Form& f) {
      plat::ui::typeInto(f, 100, c.target);
      plat::ui::key(plat::VK_RETURN);
    });
    // Messages from inserting the surcharge or the VAT line are dropped, so those counted later
    // come from the end price command.
    boxes_.clearMessages();
    documents::RunCommandOperation(107);
    // Nothing pending means that each queued form was really opened; otherwise the target would
    // never have been typed in.
    ASSERT_EQ(boxes_.pending(), 0u) << c.what;
    foundation::Decimal reached = 0;
    // Adds up the document independently of the command: the lines that count in the running
    // total, and the VAT line, which is asked for by its type.
    for (int line = 1; line <= 10; ++line) {
      const int type = documents::LineTypeOf(line);
      if (type == documents::kVatLine || documents::CountsInRunningTotal(type))
        reached += documents::LineAmount(line);
    }
    const foundation::Decimal off = reached - *foundation::Decimal::Parse(c.target);
    const foundation::Decimal cent = foundation::Decimal::FromUnits(1, 2);
    // The difference has a sign, so both directions are tested. A document exactly one cent off
    // does not count as far off and must give no message.
    const bool farOff = (off - cent).sign() > 0 || (off + cent).sign() < 0;
    if (!farOff) {
      EXPECT_TRUE(boxes_.messages().empty()) << c.what;
      continue;
    }
    ++told;
    // Writes an amount as the message shows it: rounded to cents, with a decimal comma and the
    // national currency after it.
    const auto euros = [](const foundation::Decimal& amount) {
      std::string text = foundation::CentsOf(amount).text();
      std::replace(text.begin(), text.end(), '.', ',');
      return text + " " + documents::NationalCurrencyText();
    };
    ASSERT_EQ(boxes_.messages().size(), 1u) << c.what;
    EXPECT_EQ(boxes_.lastMessage().text, "Der Endpreis wurde nicht erreicht: Summe " + euros(reached) +
                                             " statt " + euros(*foundation::Decimal::Parse(c.target)) + ".")
        << c.what;
  }
  // The expectation in the loop follows the sum reached, so without this count the test would pass
  // even if no case ended far from its target.
  EXPECT_GE(told, 2) << "the far targets are told";
}

}  // namespace
}  // namespace costing
