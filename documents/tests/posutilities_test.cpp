/*
 * Runs the position commands by number and checks what they leave in the line text, the position
 * records and the sums. The fixture clears the command state, registers the operations and records
 * printed lines; tests add their own lambdas for price look-ups and bookings. Forms and questions
 * get their answers before the command starts, because it opens them while it runs. Unit price and
 * total are read through the line, the parts behind them through the record, so several tests
 * check both.
 */
#include "documents/posutilities.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "documents/doccmdservices.h"
#include "documents/doccommands.h"
#include "documents/docsums.h"
#include "documents/presetforms.h"
#include "documents/tests/editor_fixture.h"
#include "documents/titles.h"
#include "foundation/helpers.h"
#include "foundation/money.h"
#include "foundation/pathslots.h"

namespace documents::testing {
namespace {

class PositionUtilityTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ResetDocumentCommandState();
    ResetCommandServices();
    RegisterDocumentCommandOperations();
    foundation::config().pathTable[foundation::kTemporaryDirectory] = dir_.path() + "temp/";
    EXPECT_TRUE(plat::CreateDirectories(foundation::config().pathTable[foundation::kTemporaryDirectory]));
    auto& svc = commandServices();
    // Each print job starts with an empty printed_, so a test sees only the lines of the last one,
    // while printJobs_ keeps counting.
    svc.beginListPrint = [this] {
      printed_.clear();
      return true;
    };
    svc.printLine = [this](const ShortStr& line) { printed_.push_back(line); };
    svc.endPrintJob = [this] { ++printJobs_; };
  }
  void TearDown() override {
    ResetDocumentCommandState();
    ResetCommandServices();
    EditorTest::TearDown();
  }
  // Without a line the cursor stays where it is, which suits commands that work on the whole
  // document.
  static void SF(int number, int line = 0) {
    if (line > 0) PlaceCursor(line, 16);
    RunSpecialFunctionOperation(number);
  }
  static PositionRecord& Record(int k) { return lineStore().positions[k]; }
  static ShortStr Price(int line) { return Trimmed(FormatAmount(GetLineUnitPrice(line))); }
  static ShortStr Total(int line) { return Trimmed(FormatAmount(GetLineTotal(line))); }
  // Lines 10 and 11: service L1 (2 x 10.00) and article M1 (3 x 10.00).
  static void ServiceAndArticlePositions() {
  SetPosition(10, "L1", 2, "Leistung", 10);
  SetPosition(11, "M1", 3, "Artikel", 10);
  Record(1).number.assign("L1");
  Record(2).number.assign("M1");
  Record(2).kind = kArticlePosition;
  }
  void WriteTorvelin(const std::string& bytes) {
    plat::testkit::WriteFileBytes(
        foundation::config().pathTable[foundation::kTemporaryDirectory] + kComparisonPriceFile, bytes);
  }
  // The price starts at the 28th character, behind the number filled up with blanks to 27; a
  // longer number would be cut there.
  static std::string TorvelinLine(const std::string& number, const std::string& price) {
    std::string line = number;
    line.resize(27, ' ');
    return line + price;
  }

  std::vector<ShortStr> printed_;
  int printJobs_ = 0;
};

TEST_F(PositionUtilityTest, AreaToPiecesScalesPriceRecordAndMaterials) {
  SetPosition(10, "1", 10, "Fliesen", 5);
  Record(1).setValue(kTimeMinutes, 30);
  Record(1).setValue(kMaterialVk, 4);
  Record(1).materials = {MaterialNode{{}, foundation::Real48(2), foundation::Real48(1)}};
  SetPosition(11, "2", 0, "ohne Menge", 5);
  Record(2).setValue(kMaterialVk, 4);
  // The script lives only for this one call, so the key has to be sent before the lambda returns.
  auto answer = [](const std::string& pieces, int button) {
    plat::ModalScript script;
    script.onForm("TSTUECKZAHL", [=](plat::Form& f) {
      plat::ui::typeInto(f, 100, pieces);
      plat::ui::clickTag(f, button);
    });
    Key(21);
  };
  PlaceCursor(10, 16);
  // Button 2 leaves the form without taking the 4 typed, so the price stays.
  answer("4", 2);
  EXPECT_EQ(Price(10), "5.00");
  answer("0", 1);  // below one piece: nothing
  EXPECT_EQ(Price(10), "5.00");
  answer("4", 1);
  // 10 units spread over 4 pieces give a factor of 2.5: the price goes from 5.00 to 12.50, the
  // minutes from 30 to 75, the material price from 4 to 10 and the material quantity from 2 to 5.
  // The total stays at 50.00.
  EXPECT_EQ(Price(10), "12.50");
  EXPECT_EQ(GetLineQuantity(10), 4);
  EXPECT_EQ(Total(10), "50.00");
  EXPECT_DOUBLE_EQ(static_cast<double>(Record(1).value(kTimeMinutes)), 75);
  EXPECT_DOUBLE_EQ(static_cast<double>(Record(1).value(kMaterialVk)), 10);
  EXPECT_DOUBLE_EQ(static_cast<double>(Record(1).materials[0].quantity.value()), 5);

  PlaceCursor(11, 16);
  answer("4", 1);  // a quantity of 0 leaves the position alone
  // A factor of 0 / 4 would have brought these values to zero, so finding them unchanged shows
  // that nothing was scaled.
  EXPECT_DOUBLE_EQ(static_cast<double>(Record(2).value(kMaterialVk)), 4);
  EXPECT_EQ(Price(11), "5.00");
}

TEST_F(PositionUtilityTest, StartValuesRenumberAfterTheQuestion) {
  SetLine(5, kTitleHead, ShortStr(15, ' ') + " Titel 1");
  SetPosition(6, "x", 1, "a", 1);
  plat::ModalScript script;
  script.onForm("TSTARTSEITENR", [](plat::Form& f) {
    plat::ui::typeInto(f, 100, "7");
    plat::ui::typeInto(f, 102, "2");
    plat::ui::typeInto(f, 104, "5");
    plat::ui::clickTag(f, 1);
  });
  // The question comes up inside the same command as the form, so both answers must be in place
  // before SF(3).
  script.onMessage({.text = "Neue Numerierung durchf\xC3\xBChren?"}, plat::ModalResult::Yes);
  SF(3);
  EXPECT_EQ(numberingSettings().startPage, 7);
  EXPECT_EQ(numberingSettings().positionStep, 5);
  // The position comes out under 3, one above the 2 typed into field 102, and its 05 is the first
  // step of 5.
  EXPECT_EQ(Trimmed(GetPositionNumber(6)), "3.05");
}

TEST_F(PositionUtilityTest, FixedPricePrintMarkAndPriceGroup) {
  SetPosition(10, "1", 1, "a", 1);
  // The command is a switch: the first call sets the record's lock and the F in column 1, the
  // second takes both back.
  SF(4, 10);
  EXPECT_EQ(Record(1).lock, 1);
  EXPECT_EQ(Columns(10, 1, 1), "F");
  SF(4, 10);
  EXPECT_EQ(Record(1).lock, 0);
  EXPECT_EQ(Columns(10, 1, 1), " ");
  SF(4, 12);  // not a position line
  EXPECT_EQ(Record(1).lock, 0);

  {
    plat::ModalScript script;
    script.onForm("TKENNZEICHEN", [](plat::Form& f) {
      // A line that has no mark yet opens the form with the button tagged 100 chosen.
      EXPECT_TRUE(dynamic_cast<plat::RadioButton&>(plat::ui::requireTag(f, 100)).checked());
      plat::ui::clickTag(f, 105);
      plat::ui::clickTag(f, 1);
    });
    SF(11, 10);
  }
  // The button tagged 105 is written as 6, one more than its distance from 100.
  EXPECT_EQ(Columns(10, 80, 80), "6");
  {
    plat::ModalScript script;
    script.onForm("TPREISGRUPPE", [](plat::Form& f) {
      plat::ui::typeInto(f, 100, "3");
      plat::ui::clickTag(f, 1);
    });
    SF(5);
  }
  EXPECT_EQ(lineStore().header.priceGroup, 3);
}

TEST_F(PositionUtilityTest, TimesCustomerPricesAndBookings) {
  ServiceAndArticlePositions();
  Record(1).setValue(kTimeMinutes, 20);
  int recalculated = 0;
  std::vector<std::string> calls;
  auto& svc = commandServices();
  svc.recalculateDocumentPrices = [&] {
    ++recalculated;
    return true;
  };
  int holds = 0;
  bool held = false;
  svc.holdCustomerLines = [&] {
    ++holds;
    held = true;
    // A shared_ptr runs its deleter even for a null pointer, so held turns false as soon as the
    // command drops its last copy.
    return std::shared_ptr<void>(nullptr, [&](void*) { held = false; });
  };
  svc.lookUpCustomerPrice = [&](const ShortStr& customer, char letter, const ShortStr& number) {
    EXPECT_TRUE(held) << "the customers' lines stay open for the whole walk";
    calls.push_back(customer + letter + number);
    // Only the article has a customer price; the empty answer for the service must leave its 10.00
    // alone.
    return letter == 'M' ? std::optional<Extended>(7.5) : std::nullopt;
  };
  svc.bookPositionToCustomer = [&](const ShortStr& customer, char letter, const ShortStr& number, Extended q,
                                   Extended p) {
    // The cast cuts the cents off: 3 x 7.50 = 22.50 is noted as 22.
    calls.push_back(customer + ">" + letter + number + "=" + std::to_string(static_cast<int>(q * p)));
  };
  // The customer's lines are kept under its address key.
  lineStore().header.addressKey.assign("kunde7");
  boxes_.answerNext(plat::ModalResult::Yes);
  SF(6);
  EXPECT_EQ(Record(1).value(kTimeMinutes), 0);
  EXPECT_EQ(recalculated, 1);
  boxes_.answerNext(plat::ModalResult::Yes);
  SF(8);
  // Each entry is the address key, the kind letter and the number, so service L1 reads "kunde7" +
  // "L" + "L1"; the article record gets the letter M.
  EXPECT_EQ(calls, (std::vector<std::string>{"kunde7LL1", "kunde7MM1"}));
  EXPECT_EQ(Price(10), "10.00");
  EXPECT_EQ(Total(11), "22.50");
  settings().AutomaticMode = true;  // a transfer asks no question
  calls.clear();
  SF(9);
  EXPECT_EQ(calls, (std::vector<std::string>{"kunde7>LL1=20", "kunde7>MM1=22"}));
  // One hold belongs to the price look-up and one to the booking; clearing the times takes none.
  EXPECT_EQ(holds, 2) << "once per command";
  EXPECT_FALSE(held);
  settings().AutomaticMode = false;
  boxes_.answerNext(plat::ModalResult::No);
  calls.clear();
  SF(9);
  EXPECT_TRUE(calls.empty());
}

// Damaged customer lines met on the way end the command with their error;
// the price taken before them stands, and the sums follow it.
TEST_F(PositionUtilityTest, CustomerPricesMeetingDamagedLinesLeaveNoStaleSums) {
  ServiceAndArticlePositions();
  auto& svc = commandServices();
  svc.holdCustomerLines = [] { return std::shared_ptr<void>(); };
  svc.lookUpCustomerPrice = [](const ShortStr&, char letter, const ShortStr&) -> std::optional<Extended> {
    if (letter == 'M') throw foundation::EIsam("Datenbankfehler: 10010");
    return 7.5;
  };
  lineStore().header.addressKey.assign("kunde7");
  boxes_.answerNext(plat::ModalResult::Yes);
  // The count is taken before the command, because the exception leaves no result that could tell
  // whether the sums were renewed.
  const uint64_t recalculations = RecalculationCount();
  EXPECT_THROW(SF(8), foundation::EIsam);
  EXPECT_EQ(Price(10), "7.50");
  EXPECT_EQ(Total(10), "15.00");
  EXPECT_EQ(Price(11), "10.00") << "the line the damage met keeps its price";
  EXPECT_GT(RecalculationCount(), recalculations) << "the sums follow the price taken";
}

// A unit price too wide for its column is booked at what the position
// stands for, the sum of its parts, not at its asterisks.
TEST_F(PositionUtilityTest, BookingToTheCustomerTakesAPriceBeyondItsColumnFromItsParts) {
  SetPosition(10, "L1", 3, "Anlage", 150000);
  SetPosition(11, "L2", 2, "Kabel", 12.5L);
  // The two parts add up to 150000, the price that does not fit the eight columns 60 to 67 as
  // 150000.00.
  Record(1).setValue(kLabourVk, 100000.5L);
  Record(1).setValue(kMaterialVk, 49999.5L);
  RecalcPositionTotal(10);
  ASSERT_EQ(Columns(10, 60, 67), "*****.**");
  using foundation::Decimal;
  std::vector<Decimal> booked;
  commandServices().bookPositionToCustomer = [&](const ShortStr&, char, const ShortStr&, Extended q,
                                                 Extended p) {
    booked.push_back(foundation::ProductCents(Decimal::OfStored(q), Decimal::OfStored(p)));
  };
  lineStore().header.addressKey.assign("kunde7");
  boxes_.answerNext(plat::ModalResult::Yes);
  SF(9);
  // 3 x 150000 from the parts gives 450000; the second position has no parts set and is booked at
  // its readable price, 2 x 12.50 = 25.
  EXPECT_EQ(booked, (std::vector<Decimal>{Decimal(450000), Decimal(25)}));
}

TEST_F(PositionUtilityTest, LayoutSwitchSignsAndThePieceRateOption) {
  SF(13);
  EXPECT_TRUE(lineStore().ExtendedLayout);
  SF(13);
  EXPECT_FALSE(lineStore().ExtendedLayout);
  // From here on the document holds a position, so the same command that switched the layout twice
  // above must now refuse.
  SetPosition(10, "1", 2.5, "a", 4);
  SetLine(12, kSumLine, "");
  SF(13);
  EXPECT_FALSE(lineStore().ExtendedLayout);
  EXPECT_EQ(Boxes().back(), "Umschalten mit erfassten Positionen nicht moeglich!");
  SF(35);
  EXPECT_DOUBLE_EQ(static_cast<double>(GetLineQuantity(10)), -2.5);
  EXPECT_EQ(QuantityDecimals(10), 2);
  EXPECT_EQ(Total(10), "-10.00");
  // The sum line follows the changed sign without a separate recalculation in the test: -2.5 x
  // 4.00 = -10.00.
  EXPECT_EQ(Trimmed(Columns(12, 68, 77)), "-10.00");
  // The flags are made long enough beforehand, since the test reads index 35, the 36th character.
  foundation::config().optionFlags = ShortStr(40, '0');
  SF(15);
  EXPECT_EQ(foundation::config().optionFlags[35], '1');
}

TEST_F(PositionUtilityTest, ComparisonPricesStopAtAnInvalidNumber) {
  SetPosition(10, "1.01", 2, "a", 1);
  SetPosition(11, "1.02", 1, "b", 1);
  SetPosition(12, "1.03", 1, "c", 1);
  SetLine(14, kSumLine, "");
  // The lines cover one case each: a valid price with a comma, a line too short to hold one, a
  // blank price, a number not in the document, a price that is no number, and a valid line behind
  // it that must not be reached. Line ends are mixed on purpose of the same reading, with and
  // without a carriage return.
  WriteTorvelin(TorvelinLine("1.01", "12,50") + "\n" + "kurz\r\n" + TorvelinLine("1.02", "   ") + "\r\n" +
                TorvelinLine("9.99", "3") + "\r\n" + TorvelinLine("1.03", "zwei") + "\r\n" +
                TorvelinLine("1.02", "99") + "\r\n");
  SF(38);
  EXPECT_EQ(Price(10), "12.50");
  EXPECT_EQ(Total(10), "25.00");
  EXPECT_DOUBLE_EQ(static_cast<double>(Record(1).value(kSubcontractEk)), 12.5);
  EXPECT_DOUBLE_EQ(static_cast<double>(Record(1).value(kSubcontractVk)), 12.5);
  EXPECT_EQ(Price(11), "1.00");  // a blank price passes its line over
  EXPECT_EQ(Price(12), "1.00");  // the invalid line and those after it change nothing
  EXPECT_EQ(Record(3).value(kSubcontractVk), 0);
  // 2 x 12.50 plus the two untouched positions at 1.00 make 27.00, so the sums are renewed
  // although the transfer stopped early.
  EXPECT_EQ(Trimmed(Columns(14, 68, 77)), "27.00");
  // The literal is split after \x9C because the following b is a hex digit and would be read as
  // part of the escape.
  EXPECT_EQ(Boxes().back(),
            "Achtung: Ung\xC3\xBCltige Zahl in torvelin.tmp, Zeile 5 - \xC3\x9C"
            "bernahme abgebrochen!");

  // With the file gone the command must report a disk error.
  std::filesystem::remove(foundation::config().pathTable[foundation::kTemporaryDirectory] +
                          kComparisonPriceFile);
  SF(38);
  EXPECT_TRUE(ShowedError(kErrDisk));
}

TEST_F(PositionUtilityTest, TheListsGoToTheListPrinting) {
  SetPosition(10, "1.01", 1, "Kabel", 1);
  Record(1).number.assign("L-4711");
  SetLine(11, kTextLine, "Text");
  tabStops().count = 2;
  tabStops().entries[0] = {12, 20};
  tabStops().entries[1] = {30, 8};
  markState().marks[0] = DocumentMark{11, 0, 10, 79, 0};
  markState().count = 1;
  SF(98);
  ASSERT_EQ(printed_.size(), 5u);
  EXPECT_EQ(printed_[0], "   10 " + LineText(10));
  EXPECT_EQ(printed_[1], "   11 " + LineText(11));
  EXPECT_EQ(printed_[2], "Sprungmarken");
  EXPECT_EQ(printed_[3], "12/20");
  EXPECT_EQ(printed_[4], "30/8");

  boxes_.answerNext(plat::ModalResult::Yes);
  RunCommandOperation(1299);
  EXPECT_EQ(Boxes().back(), "Ausdruck Liste der verwendetenen Textbaustein-Nummern ?");
  ASSERT_EQ(printed_.size(), 4u);
  EXPECT_EQ(printed_[1], "Liste der verwendeten Textbaustein-Nummern");
  EXPECT_EQ(printed_[3], Columns(10, 1, 57) + "  " + "L-4711              1");
  EXPECT_EQ(printJobs_, 2);
}

}  // namespace
}  // namespace documents::testing
