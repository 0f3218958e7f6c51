/*
 * Checks what the position writer puts into a document for each kind of entry: lines, numbers,
 * references, costing values and prices, in the plain and the extended layout. Typically a test
 * places the cursor, calls Write and reads back both the lines and the record, since one write
 * fills the two separately. Settings, costing groups and command services are changed in the test
 * body, after SetUp has run. Tests that need other input than a typed number script the forms
 * themselves and call WritePosition directly.
 */
#include "documents/positionwriter.h"

#include <gtest/gtest.h>

#include "costing/tests/position_fixture.h"
#include "documents/costinggroups.h"
#include "documents/doccmdservices.h"
#include "documents/positionedit.h"

namespace documents::testing {
namespace {

class PositionWriterTest : public PositionTest {
 protected:
  void SetUp() override {
    PositionTest::SetUp();
    // The sale parts 20 + 40 + 6 + 8 make the price of 74. The two empty long lines check that
    // trailing blanks are not written.
    AddService({"L1",
                "Heizkoerper montieren",
                {"Heizkoerper montieren", "inkl. Ventil", "", ""},
                {30, 10, 20, 30, 40, 5, 6, 7, 8},
                74});
    AddService({"L2", "Rohr verlegen", {"Rohr lang"}, {}, 12, "je Meter"});
    // A text block: it has long text but neither short text nor costs.
    AddService({"T1", "", {"Zahlbar sofort", "ohne Abzug"}, {}, 0, "", true});
    AddService({"E1", "m2 Estrich", {"m2 Estrich", "schwimmend"}, {}, 20});
    AddArticle({"A-1", "Kupferrohr 15", "hart", "m", 10, 15, 12, {0, 13}});
    // The letter before the hyphen decides which price parts are filled, and l and L differ.
    AddArticle({"f-1", "Fremdleistung", "", "Std", 10, 15});
    AddArticle({"g-1", "Geraet", "", "Tag", 10, 15});
    AddArticle({"l-1", "Lohn", "", "min", 10, 15});
    AddArticle({"L-1", "Lohnstunde", "", "Std", 10, 15});
    // Copper articles with base "200" and weight 2; the first is bought at 0 and so has no markup
    // to keep.
    AddArticle({"A-Cu", "Kabel", "", "m", 0, 5, 0, {}, "200", 2});
    AddArticle({"A-Cu2", "Kabel", "", "m", 10, 15, 0, {}, "200", 2});
  }
  // The cursor to the second line below the last occupied one.
  static void Below() { At(HighestUsedLine() + 2); }
};

// A kind letter with a number and the lines it must produce. Types are 9 long position, 10 short
// position, 1 text and 0 free line; the closing {0, ""} makes sure that no further line follows.
struct ServiceCase {
  char kind;
  const char* number;
  std::vector<std::pair<int, std::string>> lines;  // type and text from line 1
  Extended unitPrice;
};

TEST_F(PositionWriterTest, ServiceKindsWriteTheirLines) {
  const ServiceCase cases[] = {
      {'s', "L1", {{9, "Heizkoerper montieren"}, {1, "inkl. Ventil"}, {0, ""}}, 74},
      {'e', "L1", {{9, "Heizkoerper montieren"}, {1, "inkl. Ventil"}, {0, ""}}, 74},
      {'k', "L1", {{10, "Heizkoerper montieren"}, {0, ""}}, 74},
      {'k', "L2", {{10, "Rohr verlegen"}, {1, "je Meter"}, {0, ""}}, 12},
      {'a',
       "L1",
       {{10, "Heizkoerper montieren"}, {1, "(Siehe Position         der Ausschreibung)"}, {0, ""}},
       74},
      {'s', "T1", {{1, "Zahlbar sofort"}, {1, "ohne Abzug"}, {0, ""}}, 0},
      {'s', "1", {{10, ""}, {0, ""}}, 0},
  };
  for (const ServiceCase& c : cases) {
    SCOPED_TRACE(std::string(1, c.kind) + c.number);
    // Lines and records are separate stores. Without the second reset, old records would fill
    // slots behind the last position line and PositionsOwnRecords would fail.
    ClearAllLines();
    ResetPositionRecords();
    At(1);
    EXPECT_TRUE(Write(c.kind, c.number));
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(LineTypeOf(i + 1), c.lines[i].first) << "line " << i + 1;
      EXPECT_EQ(Text(i + 1), c.lines[i].second) << "line " << i + 1;
    }
    // A text block writes no position line, so it has no record and no number.
    const bool textOnly = c.lines[0].first == 1;
    EXPECT_EQ(GetLineUnitPrice(1), c.unitPrice);
    EXPECT_TRUE(
        PositionsOwnRecords(textOnly ? std::vector<std::string>{} : std::vector<std::string>{c.number}));
    if (!textOnly) {
      EXPECT_EQ(Number(1), "01");
    }
    EXPECT_EQ(editor().CursorColumn, 8);
  }
  // No such service: the write is refused, and only the line of the last case is occupied.
  EXPECT_FALSE(Write('s', "X9"));
  EXPECT_EQ(HighestUsedLine(), 1);
}

TEST_F(PositionWriterTest, ServiceRecordTakesTheServiceCosting) {
  EXPECT_TRUE(Write('s', "L1"));
  const PositionRecord& r = lineStore().positions[1];
  EXPECT_EQ(r.kind, kServicePosition);
  // The file holds 5, 6 for equipment and 7, 8 for subcontract.
  const Extended expected[] = {30, 10, 20, 30, 40, 7, 8, 5, 6};  // subcontract before equipment
  for (int v = 0; v < kPositionValueCount; ++v) EXPECT_EQ(r.value(PositionValue(v)), expected[v]) << v;
  At(4);
  EXPECT_TRUE(Write('s', "1"));
  for (int v = 0; v < kPositionValueCount; ++v) EXPECT_EQ(Value(2, PositionValue(v)), 0);
  EXPECT_EQ(foundation::TrimBlanks(ColumnText(LineText(4), ColumnsFor(false).unitPrice)), "");
}

TEST_F(PositionWriterTest, RepeatedServiceGetsAReferenceLine) {
  ASSERT_TRUE(Write('s', "L1"));
  Below();
  ASSERT_TRUE(Write('s', "L1"));
  EXPECT_EQ(LineTypeOf(4), kShortPosition);
  EXPECT_EQ(Text(4), "Heizkoerper montieren");
  // The text is already in the document under 01, so the repeat has only the short text and this
  // pointer.
  EXPECT_EQ(LineText(5), PadLine(ShortStr(16, ' ') + "siehe Position  01"));
  EXPECT_EQ(Number(4), "02");

  settings().ReferenceWithNumber = false;
  settings().ReferenceIndent = 2;
  At(7);
  ASSERT_TRUE(Write('s', "L1"));
  // 16 columns plus the indent of 2; without the number the wording changes as well.
  EXPECT_EQ(LineText(8), PadLine(ShortStr(18, ' ') + "wie vor beschrieben"));

  documentPresets().repeatBlock = 1;  // "Kompletter Haupttext"
  At(10);
  ASSERT_TRUE(Write('s', "L1"));
  EXPECT_EQ(LineTypeOf(10), kLongPosition);
  EXPECT_EQ(Text(11), "inkl. Ventil");
  EXPECT_TRUE(PositionsOwnRecords({"L1", "L1", "L1", "L1"}));
}

TEST_F(PositionWriterTest, AReferenceToAnAlternativeReadsWieVorBeschrieben) {
  ASSERT_TRUE(Write('s', "L1", true));
  EXPECT_EQ(LineTypeOf(1), kAltLongPosition);
  EXPECT_EQ(Number(1), "ALTER.");
  Below();
  ASSERT_TRUE(Write('s', "L1"));
  // ALTER. is no number one could refer to, so the wording without a number is taken.
  EXPECT_EQ(Text(HighestUsedLine()), "wie vor beschrieben");
}

TEST_F(PositionWriterTest, NumbersFollowTitlesAndCount) {
  SetLine(1, kTitleHead, "Titel 1");
  SetLine(3, kTitleHead, "Titel 2");
  for (int i = 0; i < 3; ++i) {
    Below();
    ASSERT_TRUE(Write('k', "L2"));
  }
  // The three positions follow Titel 2, whose own count starts at 1. The cursor stays on the
  // position line although L2 has a second line.
  EXPECT_EQ(Number(editor().CursorLine), "2.03");

  ClearAllLines();
  ResetPositionRecords();
  std::vector<std::string> numbers;
  for (int i = 0; i < 10; ++i) {
    Below();
    ASSERT_TRUE(Write('k', "L1"));
    numbers.push_back(Number(editor().CursorLine));
  }
  EXPECT_EQ(numbers[2], "03");
  EXPECT_EQ(numbers[9], "10");
}

TEST_F(PositionWriterTest, AlternativesTakeTheQuantityAbove) {
  ASSERT_TRUE(Write('k', "L1"));
  SetLineQuantity(1, 0, 3);
  At(3);
  ASSERT_TRUE(Write('k', "L1", true));
  EXPECT_EQ(LineTypeOf(3), kAltShortPosition);
  EXPECT_EQ(Number(3), "ALTER.");
  EXPECT_EQ(GetLineQuantity(3), 3);
  EXPECT_EQ(QuantityDecimals(3), 0);

  numberingSettings().numberAlternatives = true;
  At(5);
  ASSERT_TRUE(Write('m', "A-1", true));
  // The third position of the document, the first alternative being counted as well.
  EXPECT_EQ(Number(5), "A03");
  EXPECT_EQ(LineTypeOf(5), kAltShortPosition);
  EXPECT_TRUE(PositionsOwnRecords({"L1", "L1", "A-1"}));
}

TEST_F(PositionWriterTest, ManualNumbersAskOrTakeTheServiceNumber) {
  // Mode 1 asks for the number in a form of its own, mode 2 takes the service's number without
  // asking.
  SetNumberingMode(1);
  {
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    script.onForm("TFPosition", [](plat::Form& f) {
      plat::ui::typeInto(f, 100, "L1");
      plat::ui::clickTag(f, 1);
    });
    script.onForm("TPNUMMER", [](plat::Form& f) {
      plat::ui::typeInto(f, 100, " 7,5");
      plat::ui::clickTag(f, 1);
    });
    ASSERT_TRUE(WritePosition('k', false));
  }
  // The comma is turned into a point. Number trims, so the leading blank typed does not show here.
  EXPECT_EQ(Number(1), "7.5");
  SetNumberingMode(2);
  At(3);
  ASSERT_TRUE(Write('k', "L2"));
  EXPECT_EQ(Number(3), "L2");
}

TEST_F(PositionWriterTest, AStarOpensTheListsAndThePositionDialogMaySetAlternative) {
  std::vector<std::pair<bool, MasterPick>> picks;
  commandServices().pickMasterNumber = [&](bool service, MasterPick how, ShortStr& number) {
    picks.emplace_back(service, how);
    number = service ? "L2" : "A-1";
    return true;
  };
  {
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    // Two handlers for the same form: the star brings up the list, whose choice comes back as a
    // proposal in a second showing.
    script.onForm("TFPosition", [](plat::Form& f) {
      plat::ui::typeInto(f, 100, "*");
      plat::ui::clickTag(f, 1);
    });
    script.onForm("TFPosition", [](plat::Form& f) { plat::ui::clickTag(f, 1); });  // the proposal
    ASSERT_TRUE(WritePosition('k', false));
  }
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0], std::make_pair(true, MasterPick::ByContents));
  EXPECT_TRUE(PositionsOwnRecords({"L2"}));

  settings().UsePositionDialog = true;
  At(4);
  {
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    script.onForm("TFPositionSchreiben", [](plat::Form& f) {
      plat::ui::typeInto(f, 101, "A-1");
      // Ticks the alternative, which overrides the false passed to WritePosition below.
      plat::ui::clickTag(f, 102);
      plat::ui::clickTag(f, 1);
    });
    ASSERT_TRUE(WritePosition('m', false));
  }
  EXPECT_EQ(LineTypeOf(4), kAltShortPosition);
  EXPECT_TRUE(PositionsOwnRecords({"L2", "A-1"}));
}

TEST_F(PositionWriterTest, CancelledEntryWritesNothing) {
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  script.onForm("TFPosition", [](plat::Form& f) { plat::ui::clickTag(f, 2); });
  // A cancelled entry counts as success; the untouched document is what tells it from a write.
  EXPECT_TRUE(WritePosition('s', false));
  EXPECT_EQ(HighestUsedLine(), 0);
}

struct ArticleCase {
  const char* number;
  // Runs time, then EK and VK of labour, material, subcontract and equipment.
  std::array<Extended, 9> values;  // in record order
  Extended unitPrice;
};

// A-1's 12 minutes stay out, as they are taken only with articleMinutes on. L-1 fills labour and
// material alike, hence 15 + 15 = 30, and its hour counts as 60 minutes where l-1 counts 1.
TEST_F(PositionWriterTest, ArticlePrefixesChooseThePriceParts) {
  const ArticleCase cases[] = {
      {"A-1", {0, 0, 0, 10, 15, 0, 0, 0, 0}, 15},    {"f-1", {0, 0, 0, 0, 0, 10, 15, 0, 0}, 15},
      {"g-1", {0, 0, 0, 0, 0, 0, 0, 10, 15}, 15},    {"l-1", {1, 10, 15, 0, 0, 0, 0, 0, 0}, 15},
      {"L-1", {60, 10, 15, 10, 15, 0, 0, 0, 0}, 30},
  };
  for (const ArticleCase& c : cases) {
    SCOPED_TRACE(c.number);
    ClearAllLines();
    ResetPositionRecords();
    At(1);
    ASSERT_TRUE(Write('m', c.number));
    const PositionRecord& r = lineStore().positions[1];
    EXPECT_EQ(r.kind, kArticlePosition);
    for (int v = 0; v < kPositionValueCount; ++v) EXPECT_EQ(r.value(PositionValue(v)), c.values[v]) << v;
    EXPECT_EQ(GetLineUnitPrice(1), c.unitPrice);
    EXPECT_EQ(LineTypeOf(1), kShortPosition);
  }
  ClearAllLines();
  At(1);
  ASSERT_TRUE(Write('m', "A-1"));
  EXPECT_EQ(Text(1), "m Kupferrohr 15");
  EXPECT_EQ(Text(2), "hart");
  EXPECT_EQ(LineTypeOf(2), kTextLine);
}

TEST_F(PositionWriterTest, ABillOfMaterialsIsCostedFromItsComponents) {
  AddBom("B1", {{"A-1", 2}, {"g-1", 1}});
  // The prefix s- asks for a bill; the file holds it as B1. Two A-1 make material 20 and 30, one
  // g-1 equipment 10 and 15. A-1's 12 minutes enter once and, with no labour component, cost 6 and
  // 12 at the rates 30 and 60.
  ASSERT_TRUE(Write('m', "s-B1"));
  const Extended expected[] = {12, 6, 12, 20, 30, 0, 0, 10, 15};
  for (int v = 0; v < kPositionValueCount; ++v) EXPECT_EQ(Value(1, PositionValue(v)), expected[v]) << v;
  EXPECT_EQ(GetLineUnitPrice(1), 12 + 30 + 15);
  EXPECT_EQ(Text(1), "Stueckliste B1");
  AddBom("B2", {{"A-1", 1}, {"l-1", 30}});
  At(3);
  ASSERT_TRUE(Write('m', "s-B2"));
  EXPECT_EQ(Value(2, kTimeMinutes), 30);
  // With a labour component the time is its own: 30 * 1 minute at 15 gives 450, and A-1's 12
  // minutes are not added.
  EXPECT_EQ(Value(2, kLabourVk), 450);
}

TEST_F(PositionWriterTest, PriceGroupAndLabourMinutes) {
  lineStore().header.priceGroup = 2;
  ASSERT_TRUE(Write('m', "A-1"));
  EXPECT_EQ(GetLineUnitPrice(1), 13);
  lineStore().header.priceGroup = 0;

  foundation::config().options.articleMinutes = true;
  // Mode 0 records the labour but leaves it out of the price, mode 1 adds it (15 + 12 = 27), mode
  // 2 records none.
  const std::pair<int, Extended> modes[] = {{0, 15}, {1, 27}, {2, 15}};
  for (const auto& [mode, price] : modes) {
    SCOPED_TRACE(mode);
    settings().ArticleLabourMode = mode;
    ClearAllLines();
    ResetPositionRecords();
    At(1);
    ASSERT_TRUE(Write('m', "A-1"));
    EXPECT_EQ(Value(1, kTimeMinutes), mode == 2 ? 0 : 12);
    EXPECT_EQ(Value(1, kLabourEk), mode == 2 ? 0 : 6);
    EXPECT_EQ(Value(1, kLabourVk), mode == 2 ? 0 : 12);
    EXPECT_EQ(GetLineUnitPrice(1), price);
  }
}

TEST_F(PositionWriterTest, CostingGroupsPriceNewPositions) {
  settings().costingGroups = true;
  auto& groups = documents::costingGroups();
  auto entry = [](const char* key, int kind, Extended value) {
    documents::CostingGroupEntry e;
    e.key = key;
    e.kind = static_cast<uint8_t>(kind);
    e.value = foundation::Real48(value);
    return e;
  };
  ASSERT_TRUE(groups.Append(entry("/LO", 1, 90)));
  ASSERT_TRUE(groups.Append(entry("A-", 2, 2)));
  ASSERT_TRUE(Write('s', "L1"));
  // 30 minutes at 90 an hour; the other parts keep their sale prices.
  EXPECT_EQ(Value(1, kLabourVk), 45);
  EXPECT_EQ(GetLineUnitPrice(1), 45 + 40 + 6 + 8);
  At(4);
  ASSERT_TRUE(Write('m', "A-1"));
  EXPECT_EQ(Value(2, kMaterialVk), 20);

  // "/CU" on an article bought at 0: the sales price moves by the surcharge.
  groups.count = 0;
  ASSERT_TRUE(groups.Append(entry("/CU", 1, 300)));
  costing::costingState().copperQuote = foundation::Real48(300);
  At(7);
  ASSERT_TRUE(Write('m', "A-Cu"));
  // Quote 300 over base 200 at weight 2 adds (300 - 200) / 100 * 2 = 2. Bought at 0, both prices
  // rise by that 2; A-Cu2 below goes from 10 to 12 and keeps its markup of half: 12 * 1.5 = 18.
  EXPECT_EQ(Value(3, kMaterialEk), 2);
  EXPECT_EQ(Value(3, kMaterialVk), 7);
  At(10);
  ASSERT_TRUE(Write('m', "A-Cu2"));
  EXPECT_EQ(Value(4, kMaterialEk), 12);
  EXPECT_EQ(Value(4, kMaterialVk), 18);
}

// The position writer's costing comes through the command services: left
// empty, a bill of materials brings no costs and the copper group no
// surcharge; plugged in, what they answer is priced in.
TEST_F(PositionWriterTest, PositionCostingComesThroughTheCommandServices) {
  // SetUp has plugged in the program's services, so these three are taken out first.
  auto& services = commandServices();
  services.costServiceFromBom = nullptr;
  services.copperQuote = nullptr;
  services.copperSurchargeOfPosition = nullptr;
  settings().costingGroups = true;
  documents::CostingGroupEntry copper;
  copper.key = documents::kCopperGroupKey;
  copper.kind = 1;
  copper.value = foundation::Real48(300);
  ASSERT_TRUE(documents::costingGroups().Append(copper));
  AddBom("B1", {{"A-1", 2}, {"g-1", 1}});
  // A bill, a copper article and a service: labour EK and VK, material EK and VK of each.
  auto writeAndCost = [this] {
    ClearAllLines();
    ResetPositionRecords();
    const std::pair<char, const char*> positions[] = {{'m', "s-B1"}, {'m', "A-Cu2"}, {'s', "L1"}};
    std::vector<std::array<Extended, 4>> costs;
    for (const auto& [kind, number] : positions) {
      At(HighestUsedLine() + 2);
      EXPECT_TRUE(Write(kind, number));
      const int k = static_cast<int>(costs.size()) + 1;
      costs.push_back(
          {Value(k, kLabourEk), Value(k, kLabourVk), Value(k, kMaterialEk), Value(k, kMaterialVk)});
    }
    return costs;
  };
  using Costs = std::vector<std::array<Extended, 4>>;
  // The bill costs nothing and the copper article keeps 10 and 15 despite its group.
  EXPECT_EQ(writeAndCost(), (Costs{{0, 0, 0, 0}, {0, 0, 10, 15}, {10, 20, 30, 40}}));

  services.costServiceFromBom = [](const ShortStr& number) {
    EXPECT_EQ(number, "s-B1");
    BomCostParts parts;
    // Minutes without labour costs: at 30 and 60 an hour they become 15 and 30.
    parts.values[kTimeMinutes] = foundation::Real48(30);
    parts.values[kMaterialEk] = foundation::Real48(7);
    parts.values[kMaterialVk] = foundation::Real48(9);
    return parts;
  };
  services.copperQuote = [] { return 300.0L; };
  std::vector<int> surchargedPositions;
  // Asked for the service alone; the article's surcharge comes from its own copper data and the
  // quote. Material EK rises from 30 to 45 and VK in proportion from 40 to 60.
  services.copperSurchargeOfPosition = [&](int k) {
    surchargedPositions.push_back(k);
    return 15.0L;
  };
  // Without labour components the bill's minutes are priced at the rates.
  EXPECT_EQ(writeAndCost(), (Costs{{15, 30, 7, 9}, {0, 0, 12, 18}, {10, 20, 45, 60}}));
  EXPECT_EQ(surchargedPositions, std::vector<int>{3});
}

TEST_F(PositionWriterTest, ExtendedLayoutWritesHeadGapAndPositionLine) {
  lineStore().ExtendedLayout = true;
  ASSERT_TRUE(Write('k', "E1"));
  EXPECT_EQ(LineTypeOf(1), kPositionHead);
  // The unit m2 is taken off the front of the short text and goes to the unit column of the
  // position line.
  EXPECT_EQ(Text(1), "Estrich");
  EXPECT_EQ(Number(1), "01");
  EXPECT_EQ(LineTypeOf(2), kTextLine);
  EXPECT_EQ(LineTypeOf(3), kShortPosition);
  EXPECT_EQ(ColumnText(LineText(3), 32, 41), "m2        ");
  // Head and gap lie above; quantity and price belong to this line.
  EXPECT_EQ(editor().CursorLine, 3);
  EXPECT_EQ(editor().CursorColumn, 20);
  EXPECT_EQ(GetLineUnitPrice(3), 20);
  EXPECT_TRUE(PositionsOwnRecords({"E1"}));

  // Inside the block nothing is written.
  EXPECT_FALSE(WritePosition('k', false));
  EXPECT_TRUE(Shown("innerhalb Position"));

  At(5);
  ASSERT_TRUE(Write('m', "A-1"));
  EXPECT_EQ(LineTypeOf(5), kPositionHead);
  EXPECT_EQ(Text(5), "Kupferrohr 15");
  EXPECT_EQ(Text(6), "hart");
  EXPECT_EQ(LineTypeOf(8), kShortPosition);
  EXPECT_EQ(ColumnText(LineText(8), 32, 35), "m   ");
  EXPECT_TRUE(PositionsOwnRecords({"E1", "A-1"}));

  SetLineQuantity(8, 2, 4.5L);
  At(10);
  ASSERT_TRUE(Write('k', "L1", true));
  EXPECT_EQ(LineTypeOf(10), kAltPositionHead);
  EXPECT_EQ(Number(10), "Alternativ");
  EXPECT_EQ(LineTypeOf(12), kAltShortPosition);
  EXPECT_EQ(GetLineQuantity(12), 4.5L);
}

TEST_F(PositionWriterTest, FullDocumentsRefuseBeforeAnyChange) {
  const int capacity = lineStore().LineCapacity;
  // Only the last line stays free below this one, which is not enough for a position.
  SetLine(capacity - 1, kTextLine, "belegt");
  EXPECT_FALSE(Write('k', "L1"));
  EXPECT_EQ(HighestUsedLine(), capacity - 1);
  EXPECT_TRUE(Shown("Zeilenanzahl reicht nicht aus"));
  SetLine(capacity - 1, kFreeLine, "");

  // Plenty of lines but only two records, so the third write meets the record limit.
  AllocateLineStore(200, 2);
  At(5);
  ASSERT_TRUE(Write('k', "L1"));
  At(7);
  ASSERT_TRUE(Write('k', "L2"));
  const ShortStr before = LineText(1) + LineText(5) + LineText(7);
  At(1);  // above both: the last record must not be dropped
  EXPECT_FALSE(Write('k', "L1"));
  EXPECT_TRUE(Shown("Zu viele Positionen"));
  EXPECT_EQ(LineText(1) + LineText(5) + LineText(7), before);
  EXPECT_TRUE(PositionsOwnRecords({"L1", "L2"}));
}

TEST_F(PositionWriterTest, LongTextIsCutToTheRoomLeft) {
  AllocateLineStore(100, 10);
  for (int line = 2; line <= 98; ++line)
    SetLine(line, kTextLine, ShortStr(16, ' ') + "Folge " + std::to_string(line));
  At(1);
  ASSERT_TRUE(Write('s', "L1"));
  EXPECT_EQ(Text(1), "Heizkoerper montieren");
  EXPECT_EQ(LineTypeOf(1), kLongPosition);
  // One line was inserted; nothing below was overwritten.
  EXPECT_EQ(Text(2), "");
  for (int line = 2; line <= 98; ++line) EXPECT_EQ(Text(line + 1), "Folge " + std::to_string(line));
  EXPECT_TRUE(PositionsOwnRecords({"L1"}));
}

TEST_F(PositionWriterTest, ReferencesFollowAPositionWrittenAboveThem) {
  SetLine(1, kTitleHead, "Titel 1");
  At(3);
  ASSERT_TRUE(Write('s', "L1"));
  Below();
  ASSERT_TRUE(Write('s', "L1"));
  const int reference = HighestUsedLine();
  EXPECT_EQ(Text(reference), "siehe Position  1.01");
  At(2);
  ASSERT_TRUE(Write('k', "L2"));  // the new first position of title 1
  EXPECT_EQ(Number(2), "1.01");
  // The position referred to was 1.01 and is now 1.02; the text in the repeat is rewritten with
  // it.
  EXPECT_EQ(Text(reference + 3), "siehe Position  1.02");  // moved by L2's three lines
  EXPECT_EQ(Number(FindPositionByNumber("1.02").line), "1.02");
  EXPECT_TRUE(PositionsOwnRecords({"L2", "L1", "L1"}));
}

TEST_F(PositionWriterTest, ExtendedPositionsAreDeletedFromTheirHead) {
  lineStore().ExtendedLayout = true;
  ASSERT_TRUE(Write('k', "E1"));
  At(5);
  ASSERT_TRUE(Write('k', "L1"));
  At(3);
  DeletePosition(false);
  EXPECT_EQ(editor().CursorLine, 1);
  EXPECT_EQ(LineTypeOf(1), kFreeLine);
  EXPECT_EQ(LineTypeOf(2), kPositionHead);
  EXPECT_EQ(Number(2), "01");
  EXPECT_TRUE(PositionsOwnRecords({"L1"}));
}

}  // namespace
}  // namespace documents::testing
