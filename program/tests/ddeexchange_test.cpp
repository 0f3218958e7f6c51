// The exchange of a document's positions with a spreadsheet and with the
// costing partner: partners serving their sockets in the test, and the sheet
// file when no spreadsheet serves.
#include "program/ddeexchange.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "documents/commandtable.h"
#include "documents/tests/doc_fixture.h"
#include "output/dde.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/testsupport/ddepartner.h"

namespace documents::testing {
namespace {

using plat::testkit::DdePartner;
using Poke = DdePartner::Poke;

class ExchangeTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    // Position 1 with a continuation line, position 2 with a whole quantity,
    // position 3 with three decimals, a text line between them.
    SetPosition(1, "1", 2.5L, "Fliesen legen", 30);
    SetLine(2, kTextLine, std::string(15, ' ') + "im Bad");
    SetPosition(3, "2", 0, "Fugen", 1.5L);
    SetLineQuantity(3, 0, 4);
    RecalcPositionTotal(3);
    SetLine(4, kTextLine, "");
    SetPosition(5, "3", 1.125L, "Silikon", 2);
    SetLineQuantity(5, 3, 1.125L);
    RecalcPositionTotal(5);
    ReadPositionRecord(1);
    auto& record = lineStore().CurrentPositionRecord;
    const Extended values[] = {0, 10, 12, 5, 6,
                               7, 8,  3,  4};  // time, labour, material, subcontract, equipment
    for (int v = 0; v < kPositionValueCount; ++v) record.setValue(PositionValue(v), values[v]);
    WritePositionRecord(1);
  }
  void TearDown() override {
    output::ResetDdeConversation();
    SetDocumentPriceRecalculation(nullptr);
    ClearOperations();
    DocumentTest::TearDown();
  }
  // The boxes other than the command's question.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& text : Boxes())
      if (text.find("Excel / Merv") == std::string::npos) texts.push_back(text);
    return texts;
  }
  static std::vector<Poke> MervRow(int row, const std::vector<std::string>& values) {
    std::vector<Poke> pokes;
    for (size_t c = 0; c < values.size(); ++c)
      pokes.push_back({"MERV", std::to_string(row) + ";" + std::to_string(c + 1) + ";" + values[c]});
    return pokes;
  }
  static ShortStr Shown(int line, ColumnRange column) {
    return foundation::TrimBlanks(ColumnText(LineText(line), column));
  }
  static ShortStr QuantityText(int line) { return Shown(line, ColumnsFor(false).quantity); }
  static Extended Value(int k, PositionValue v) {
    ReadPositionRecord(k);
    return lineStore().CurrentPositionRecord.value(v);
  }

  plat::testkit::PrivateRuntimeDirectory runtime_;
};

TEST_F(ExchangeTest, TheSpreadsheetGetsEveryPositionRowInColumnOrder) {
  DdePartner excel("EXCEL");
  RegisterExchangeOperations();
  RunSpecialFunctionOperation(70);
  EXPECT_EQ(excel.topics(), std::vector<std::string>{"KELVO.XLS"});
  const auto pokes = excel.pokes();
  ASSERT_EQ(pokes.size(), 39u);
  const std::vector<Poke> row1 = {
      {"Z1S1", "1"},           {"Z1S2", "      2,50"},  {"Z1S3", "Fliesen legen im Bad"},
      {"Z1S4", "     30,00"},  {"Z1S5", "     75,00"},  {"Z1S6", "     10,00"},
      {"Z1S7", "     12,00"},  {"Z1S8", "      5,00"},  {"Z1S9", "      6,00"},
      {"Z1S10", "      3,00"}, {"Z1S11", "      4,00"}, {"Z1S12", "      7,00"},
      {"Z1S13", "      8,00"},
  };
  EXPECT_EQ(std::vector<Poke>(pokes.begin(), pokes.begin() + 13), row1);
  EXPECT_EQ(pokes[14], (Poke{"Z2S2", "         4"}));
  EXPECT_EQ(pokes[15], (Poke{"Z2S3", "Fugen"}));
  EXPECT_EQ(pokes[27], (Poke{"Z3S2", "     1,125"}));
  EXPECT_EQ(excel.disconnects(), 1);
  EXPECT_FALSE(output::IsDdeConnected());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ExchangeTest, ThePartnerGetsPrefixedNumbersAndTwoDecimalsWithAComma) {
  DdePartner merv("MERV");
  RegisterExchangeOperations();
  RunSpecialFunctionOperation(73);
  EXPECT_EQ(merv.topics(), std::vector<std::string>{"TORVELIN"});
  const auto pokes = merv.pokes();
  ASSERT_EQ(pokes.size(), 39u);
  EXPECT_EQ(std::vector<Poke>(pokes.begin(), pokes.begin() + 13),
            MervRow(1, {"P1", "2,50", "Fliesen legen im Bad", "30,00", "75,00", "10,00", "12,00", "5,00",
                        "6,00", "3,00", "4,00", "7,00", "8,00"}));
  EXPECT_EQ(pokes[14], (Poke{"MERV", "2;2;4,00"}));
  EXPECT_EQ(pokes[27], (Poke{"MERV", "3;2;1,13"}));
}

// A unit price too wide for its column goes out at what it stands for, the
// sum of the position's parts, beside the total from it, to either partner.
TEST_F(ExchangeTest, AUnitPriceBeyondItsColumnGoesOutAtItsParts) {
  SetPosition(5, "3", 1, "Silikon", 100000);
  ReadPositionRecord(3);
  lineStore().CurrentPositionRecord.values = {};
  lineStore().CurrentPositionRecord.setValue(kLabourVk, 40000.5L);
  lineStore().CurrentPositionRecord.setValue(kMaterialVk, 59999.5L);
  WritePositionRecord(3);
  RecalcPositionTotal(5);
  ASSERT_EQ(Shown(5, ColumnsFor(false).unitPrice), "*****.**");
  ASSERT_EQ(Shown(5, ColumnsFor(false).total), "100000.00");
  RegisterExchangeOperations();
  {
    DdePartner excel("EXCEL");
    RunSpecialFunctionOperation(70);
    const auto pokes = excel.pokes();
    ASSERT_EQ(pokes.size(), 39u);
    EXPECT_EQ(pokes[26 + 3], (Poke{"Z3S4", " 100000,00"}));
    EXPECT_EQ(pokes[26 + 4], (Poke{"Z3S5", " 100000,00"}));
  }
  DdePartner merv("MERV");
  RunSpecialFunctionOperation(73);
  const auto pokes = merv.pokes();
  ASSERT_EQ(pokes.size(), 39u);
  EXPECT_EQ(pokes[26 + 3], (Poke{"MERV", "3;4;100000,00"}));
  EXPECT_EQ(pokes[26 + 4], (Poke{"MERV", "3;5;100000,00"}));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ExchangeTest, TheExtendedLayoutTakesNumberAndTextFromThePositionHead) {
  ResetLineStore();
  AllocateLineStore(200, 50);
  lineStore().ExtendedLayout = true;
  SetLine(1, kPositionHead, "");
  SetPositionNumber(1, "01.02");
  SetLineText(1, "Kopftext");
  SetLine(2, kTextLine, std::string(15, ' ') + "weiter");
  SetLine(3, kShortPosition, "");
  SetLineQuantity(3, 1, 2);
  SetLineUnitPrice(3, 10);
  RecalcPositionTotal(3);
  DdePartner excel("EXCEL");
  SendToSpreadsheet(false);
  const auto pokes = excel.pokes();
  ASSERT_EQ(pokes.size(), 13u);
  EXPECT_EQ(pokes[0], (Poke{"Z1S1", "01.02"}));
  EXPECT_EQ(pokes[1], (Poke{"Z1S2", "      2,00"}));  // one decimal reads as two
  EXPECT_EQ(pokes[2], (Poke{"Z1S3", "Kopftext weiter"}));
}

TEST_F(ExchangeTest, ValuesComeBackIntoTheFieldsTheyWereSentFrom) {
  DdePartner merv("MERV");
  for (int c = 6; c <= 13; ++c)
    for (int row = 1; row <= 3; ++row)
      merv.answer("MERV", std::to_string(row * 100 + c) + ",5",
                  "REQUEST;" + std::to_string(row) + ";" + std::to_string(c) + ";");
  merv.answer("MERV", "1.234,50", "REQUEST;3;6;");
  int recalculations = 0;
  SetDocumentPriceRecalculation([&] { ++recalculations; });
  TakeValuesFromSpreadsheet(true);
  EXPECT_EQ(Value(1, kLabourEk), 106.5L);
  EXPECT_EQ(Value(1, kLabourVk), 107.5L);
  EXPECT_EQ(Value(1, kMaterialVk), 109.5L);
  EXPECT_EQ(Value(1, kEquipmentEk), 110.5L);
  EXPECT_EQ(Value(1, kEquipmentVk), 111.5L);
  EXPECT_EQ(Value(1, kSubcontractEk), 112.5L);
  EXPECT_EQ(Value(2, kSubcontractVk), 213.5L);
  EXPECT_EQ(Value(3, kLabourEk), 1234.5L);
  EXPECT_EQ(recalculations, 1);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(merv.disconnects(), 1);
}

TEST_F(ExchangeTest, TheCostingEngineMakesUnitPricesOfTakenValuesButLeavesLockedPositions) {
  DdePartner excel("EXCEL");
  for (int c = 6; c <= 13; ++c)
    for (int row = 1; row <= 3; ++row) excel.answer(output::DdeCellName(row, c), c % 2 ? "2,5" : "1");
  lineStore().positions[PositionIndexOfLine(5)].lock = 1;
  TakeValuesFromSpreadsheet(false);
  EXPECT_EQ(GetLineUnitPrice(1), 10);  // four VK parts of 2.50
  EXPECT_EQ(GetLineTotal(1), 25);
  EXPECT_EQ(GetLineTotal(3), 40);
  EXPECT_EQ(GetLineUnitPrice(5), 2);
}

// Taken values or quantities that make a unit price or a total one cent
// beyond its column are refused all together, from either partner; at the
// column's edge they are taken.
TEST_F(ExchangeTest, ValuesOrQuantitiesBeyondTheColumnAreRefusedAsAWhole) {
  const std::string overflow = "Achtung: Ueberlauf - zu grosse EP/GP-Werte!";
  // Position 2 at 10.10 a unit: 99,009.90 gives the widest total, the next
  // quantity 1,000,000.09. Position 1's labour VK beside three VK parts of
  // 1: 99,999.99 is the widest unit price.
  SetLineUnitPrice(3, foundation::Decimal::FromUnits(1010, 2));
  RecalcPositionTotal(3);
  struct Case {
    bool quantities;
    const char* value;
    bool fits;
  };
  const Case cases[] = {{true, "99009,90", true},
                        {true, "99009,91", false},
                        {false, "99996,99", true},
                        {false, "99997", false}};
  RegisterExchangeOperations();
  editor().CursorLine = 5;
  const PositionRecords records = lineStore().positions;
  const ShortStr lines[] = {LineText(1), LineText(3), LineText(5)};
  for (const bool costing : {true, false})
    for (const Case& c : cases) {
      const std::string what = std::string(costing ? "partner " : "sheet ") + c.value;
      boxes_.clearMessages();
      lineStore().positions = records;
      for (int k = 0; k < 3; ++k) StoreLineText(1 + 2 * k, lines[k]);
      DdePartner partner(costing ? "MERV" : "EXCEL");
      const auto answer = [&](int row, int column, const std::string& value) {
        if (costing)
          partner.answer("MERV", value,
                         "REQUEST;" + std::to_string(row) + ";" + std::to_string(column) + ";");
        else
          partner.answer(output::DdeCellName(row, column), value);
      };
      for (int row = 1; row <= 3; ++row) {
        answer(row, 2, row == 2 ? c.value : "1");
        for (int column = 6; column <= 13; ++column)
          answer(row, column, row == 1 && column == 7 ? c.value : "1");
      }
      RunSpecialFunctionOperation((costing ? 73 : 70) + (c.quantities ? 2 : 1));
      if (c.fits) {
        EXPECT_TRUE(Messages().empty()) << what;
        if (c.quantities) {
          EXPECT_EQ(Shown(3, ColumnsFor(false).total), "999999.99") << what;
        } else {
          EXPECT_EQ(Shown(1, ColumnsFor(false).unitPrice), "99999.99") << what;
        }
        continue;
      }
      EXPECT_EQ(Messages(), std::vector<std::string>{overflow}) << what;
      for (int k = 0; k < 3; ++k) EXPECT_EQ(LineText(1 + 2 * k), lines[k]) << what;
      for (int k = 1; k <= 3; ++k)
        for (int v = 0; v < kPositionValueCount; ++v)
          EXPECT_EQ(Value(k, PositionValue(v)), records[k].value(PositionValue(v))) << what;
    }
}

TEST_F(ExchangeTest, QuantitiesComeBackWithTheirDecimals) {
  DdePartner excel("EXCEL");
  excel.answer("Z1S2", " 3,5 ");
  excel.answer("Z2S2", "12");
  excel.answer("Z3S2", "1.234,125");
  editor().CursorLine = 5;
  TakeQuantitiesFromSpreadsheet(false);
  EXPECT_EQ(GetLineQuantity(1), 3.5L);
  EXPECT_EQ(QuantityText(1), "3.5");
  EXPECT_EQ(GetLineTotal(1), 105);
  EXPECT_EQ(GetLineQuantity(3), 12);
  EXPECT_EQ(QuantityText(3), "12");
  EXPECT_EQ(GetLineQuantity(5), 1234.125L);
  EXPECT_EQ(QuantityText(5), "1234.125");
  EXPECT_EQ(lineStore().CurrentLine, LineText(5));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ExchangeTest, APartnerThatAnswersTwiceStoresNoQuantity) {
  DdePartner excel("EXCEL");
  excel.answer("Z1S2", "3,5");
  excel.answer("Z2S2", "12");
  excel.answer("Z3S2", "7");
  excel.answerRequestsTwice(true);
  editor().CursorLine = 5;
  const Extended before[] = {GetLineQuantity(1), GetLineQuantity(3), GetLineQuantity(5)};
  TakeQuantitiesFromSpreadsheet(false);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Empfangs-Transaktion fehlgeschlagen\rZelle: Z1S2"});
  EXPECT_EQ(GetLineQuantity(1), before[0]);
  EXPECT_EQ(GetLineQuantity(3), before[1]);
  EXPECT_EQ(GetLineQuantity(5), before[2]);
}

// A slow partner's surplus line comes after the next request went out: the
// answers shift by one, which only the end of the conversation shows.
TEST_F(ExchangeTest, APartnerWhoseSurplusLineComesLateStoresNothing) {
  editor().CursorLine = 5;
  const Extended quantities[] = {GetLineQuantity(1), GetLineQuantity(3), GetLineQuantity(5)};
  for (const bool named : {false, true}) {
    boxes_.clearMessages();
    DdePartner excel("EXCEL");
    excel.answer("Z1S2", "10,5");
    excel.answer("Z2S2", "20,5");
    excel.answer("Z3S2", "30,5");
    excel.nameItems(named);
    excel.repeatFirstAnswerLate(true);
    TakeQuantitiesFromSpreadsheet(false);
    EXPECT_EQ(GetLineQuantity(1), quantities[0]) << named;
    EXPECT_EQ(GetLineQuantity(3), quantities[1]) << named;
    EXPECT_EQ(GetLineQuantity(5), quantities[2]) << named;
    // A partner naming its items is caught at the shifted answer, one that
    // does not at the end.
    EXPECT_EQ(Messages(), std::vector<std::string>{named ? "Empfangs-Transaktion fehlgeschlagen\rZelle: Z2S2"
                                                         : "Fehler beim Schlie\xC3\x9F"
                                                           "en der DDE-Verbidung"})
        << named;
    EXPECT_FALSE(output::IsDdeConnected());
  }

  // The costing partner: row 1 is answered, then its answer comes again as
  // the reply to row 2's query, so the row already taken is doubtful too.
  boxes_.clearMessages();
  DdePartner merv("MERV");
  for (int row = 1; row <= 3; ++row)
    merv.answer("MERV", std::to_string(row) + "0,5", "REQUEST;" + std::to_string(row) + ";2;");
  merv.repeatFirstAnswerLate(true);
  TakeQuantitiesFromSpreadsheet(true);
  EXPECT_EQ(GetLineQuantity(1), quantities[0]);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Sende-Transaktion fehlgeschlagen\rZelle: MERV"});
  EXPECT_FALSE(output::IsDdeConnected());
}

// A slow partner that sends two lines it was not asked for, of the kinds the
// next requests expect, so that without a close to wait for every later
// answer would be taken for the row after its own. Both shapes: the costing
// partner (a poke and a request per row, every item named "MERV") and the
// spreadsheet (a request per row); before any row or after the last, with
// every line paced or sent at once, and DISCONNECT answered in turn or ahead
// of what is still on its way.
TEST_F(ExchangeTest, APartnerThatSendsASurplusPairAtAnyRowStoresNothing) {
  RegisterExchangeOperations();
  editor().CursorLine = 5;
  const Extended quantities[] = {GetLineQuantity(1), GetLineQuantity(3), GetLineQuantity(5)};
  const int decimals[] = {QuantityDecimals(1), QuantityDecimals(3), QuantityDecimals(5)};
  // Each case starts from the document's own quantities.
  const auto restore = [&] {
    for (int k = 0; k < 3; ++k) {
      SetLineQuantity(1 + 2 * k, decimals[k], quantities[k]);
      RecalcPositionTotal(1 + 2 * k);
    }
  };
  const int rows = 3;
  // Rows 1-3 answer 10,5 20,5 30,5.
  const auto serve = [&](DdePartner& partner, bool costing) {
    for (int row = 1; row <= rows; ++row) {
      const std::string value = std::to_string(row) + "0,5";
      if (costing)
        partner.answer("MERV", value, "REQUEST;" + std::to_string(row) + ";2;");
      else
        partner.answer(output::DdeCellName(row, 2), value);
    }
  };
  for (const bool costing : {true, false}) {
    for (const bool paced : {true, false}) {
      for (const bool disconnectAtOnce : {false, true}) {
        if (!paced && disconnectAtOnce) continue;  // nothing is on its way
        for (int before = 1; before <= rows + 1; ++before) {
          const std::string what = std::string(costing ? "partner" : "sheet") + (paced ? " paced" : "") +
                                   (disconnectAtOnce ? " at once" : "") + " before row " +
                                   std::to_string(before);
          boxes_.clearMessages();
          restore();
          DdePartner partner(costing ? "MERV" : "EXCEL");
          serve(partner, costing);
          if (paced) partner.paceAnswers(15, 50);
          partner.answerDisconnectAtOnce(disconnectAtOnce);
          // Behind CONNECT's answer, or behind the last answer of the row before.
          const int linesPerRow = costing ? 2 : 1;
          partner.addSurplus(1 + linesPerRow * (before - 1),
                             costing ? std::vector<std::string>{"OK", "DATA 99"}
                                     : std::vector<std::string>{"DATA 99", "DATA 99"});
          RunSpecialFunctionOperation(costing ? 75 : 72);
          EXPECT_EQ(GetLineQuantity(1), quantities[0]) << what;
          EXPECT_EQ(GetLineQuantity(3), quantities[1]) << what;
          EXPECT_EQ(GetLineQuantity(5), quantities[2]) << what;
          EXPECT_EQ(Messages().size(), 1u) << what;
          EXPECT_FALSE(output::IsDdeConnected()) << what;
        }
      }
    }
  }

  // The same slow partners without a surplus: every row is taken.
  for (const bool costing : {true, false}) {
    boxes_.clearMessages();
    restore();
    DdePartner partner(costing ? "MERV" : "EXCEL");
    serve(partner, costing);
    partner.paceAnswers(15, 50);
    partner.answerDisconnectAtOnce(!costing);
    RunSpecialFunctionOperation(costing ? 75 : 72);
    EXPECT_EQ(GetLineQuantity(1), 10.5L) << costing;
    EXPECT_EQ(GetLineQuantity(3), 20.5L) << costing;
    EXPECT_EQ(GetLineQuantity(5), 30.5L) << costing;
    EXPECT_TRUE(Messages().empty()) << costing;
    EXPECT_EQ(partner.disconnects(), 1) << costing;
  }
}

TEST_F(ExchangeTest, AFailingPartnerGivesOneMessageAndEndsTheCommand) {
  DdePartner merv("MERV");
  merv.refusePokes(true);
  SendToSpreadsheet(true);
  EXPECT_EQ(merv.pokes().size(), 1u);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Sende-Transaktion fehlgeschlagen\rZelle: MERV"});
  EXPECT_EQ(merv.disconnects(), 1);

  // Taking values: row 1 is taken, row 2 answers no number; the prices are still recomputed.
  boxes_.clearMessages();
  merv.refusePokes(false);
  for (int c = 6; c <= 13; ++c) merv.answer("MERV", "9", "REQUEST;1;" + std::to_string(c) + ";");
  merv.answer("MERV", "#WERT!", "REQUEST;2;6;");
  int recalculations = 0;
  SetDocumentPriceRecalculation([&] { ++recalculations; });
  const Extended before = Value(2, kLabourEk);
  TakeValuesFromSpreadsheet(true);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Keine Daten vom Server erhalten\rZelle: Z2S6"});
  EXPECT_EQ(Value(1, kLabourEk), 9);
  EXPECT_EQ(Value(2, kLabourEk), before);
  EXPECT_EQ(recalculations, 1);
  EXPECT_FALSE(view_->drawn.empty());
}

TEST_F(ExchangeTest, APartnerThatCannotBeReachedSendsNothing) {
  SendToSpreadsheet(true);
  EXPECT_EQ(Messages(), std::vector<std::string>{"DDE-Server nicht gefunden ...\rAnwendung: MERV"});
  EXPECT_FALSE(output::IsDdeConnected());
}

TEST_F(ExchangeTest, WithoutASpreadsheetTheSheetFileIsWrittenOpenedAndReadBack) {
  plat::testkit::TempDir home, bin;
  plat::testkit::ScopedEnvironment homeEnv("HOME", home.path().c_str());
  plat::testkit::ScopedEnvironment configEnv("XDG_CONFIG_HOME", nullptr);
  const std::string path = std::string(std::getenv("PATH") ? std::getenv("PATH") : "");
  plat::testkit::ScopedEnvironment pathEnv("PATH", (bin.path() + ":" + path).c_str());
  const std::string log = bin / "opened.log";
  {
    std::ofstream stub(bin / "xdg-open");
    stub << "#!/bin/sh\necho \"$@\" >> '" << log << "'\n";
  }
  ASSERT_EQ(::chmod((bin / "xdg-open").c_str(), 0755), 0);

  // Taking from a sheet nobody saved yet.
  TakeQuantitiesFromSpreadsheet(false);
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"DDE-Server nicht gefunden ...\rAnwendung: EXCEL\rBlatt: KELVO"});
  boxes_.clearMessages();

  SendToSpreadsheet(false);
  const std::string sheet = home / "KELVO.fods";
  ASSERT_TRUE(plat::FileExists(sheet));
  // Texts are text cells, numbers number cells the sheet can compute with.
  const std::string written = plat::testkit::ReadFileBytes(sheet);
  EXPECT_NE(written.find("office:value-type=\"string\"><text:p>1</text:p>"), std::string::npos);
  EXPECT_NE(written.find("office:value-type=\"float\" office:value=\"2.5\"><text:p>2,50</text:p>"),
            std::string::npos);
  plat::testkit::WaitUntil(
      [&] { return plat::FileExists(log) && !plat::testkit::ReadFileBytes(log).empty(); });
  EXPECT_EQ(plat::testkit::ReadFileBytes(log), sheet + "\n");

  // The quantities read back as they went out.
  SetLineQuantity(1, 2, 99);
  TakeQuantitiesFromSpreadsheet(false);
  EXPECT_EQ(GetLineQuantity(1), 2.5L);
  EXPECT_EQ(QuantityText(1), "2.5");  // the sheet answers in shortest form
  EXPECT_EQ(GetLineQuantity(3), 4);
  EXPECT_EQ(GetLineQuantity(5), 1.125L);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(plat::testkit::ReadFileBytes(log), sheet + "\n");  // reading opens nothing
}

TEST_F(ExchangeTest, ValuesAreReadFromTheSheetAsCalcSavedIt) {
  plat::testkit::TempDir home;
  plat::testkit::ScopedEnvironment homeEnv("HOME", home.path().c_str());
  plat::testkit::ScopedEnvironment configEnv("XDG_CONFIG_HOME", nullptr);
  // Row 1 costed in currency and percent cells over repeated columns, row 2
  // with a note instead of a labour price.
  plat::testkit::WriteFileBytes(home / "KELVO.fods", R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:body><office:spreadsheet><table:table table:name="KELVO"><table:table-column table:number-columns-repeated="13"/>
<table:table-row><table:table-cell table:number-columns-repeated="5"/><table:table-cell office:value-type="currency" office:currency="EUR" office:value="1234.5"><text:p>1.234,50 €</text:p></table:table-cell><table:table-cell table:number-columns-repeated="6" office:value-type="float" office:value="2"><text:p>2</text:p></table:table-cell><table:table-cell office:value-type="percentage" office:value="0.16"><text:p>16 %</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell table:number-columns-repeated="5"/><table:table-cell office:value-type="string"><text:p>nach Aufwand</text:p></table:table-cell></table:table-row>
<table:table-row table:number-rows-repeated="1048574"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>
</table:table></office:spreadsheet></office:body></office:document>)");
  TakeValuesFromSpreadsheet(false);
  EXPECT_EQ(Value(1, kLabourEk), 1234.5L);
  EXPECT_EQ(Value(1, kEquipmentVk), 2);
  EXPECT_NEAR(double(Value(1, kSubcontractVk)), 0.16, 1e-9);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Keine Daten vom Server erhalten\rZelle: Z2S6"});

  // A damaged sheet says so and takes nothing.
  boxes_.clearMessages();
  plat::testkit::WriteFileBytes(home / "KELVO.fods", "<office:document");
  TakeValuesFromSpreadsheet(false);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("kann nicht gelesen werden"), std::string::npos);
  EXPECT_EQ(Value(1, kLabourEk), 1234.5L);
}

}  // namespace
}  // namespace documents::testing
