/*
 * Tests the table of serial lines behind the mask and then the mask itself, driven like a user
 * would. The first tests call the table functions directly on the shared lines. The others prepare
 * a customer, register a handler for the form and call ShowSerialNumbersMask, which runs the
 * handler while the mask is open and returns once it has closed. The handler must therefore be
 * registered first, and it must also close the mask. A pending count of 0 afterwards proves that
 * the scripted forms and messages really came up, and several tests then read the lines back from
 * the file.
 */
#include "masterdata/serialmask.h"

#include <gtest/gtest.h>

#include "forms/widtcell.h"
#include "foundation/helpers.h"
#include "masterdata/articlefile.h"
#include "masterdata/servicefile.h"
#include "masterdata/tests/addressfixture.h"
#include "masterdata/tests/masknetwork.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

using foundation::Real48;
constexpr auto kAnswer = plat::ModalScript::OtherMessages::Answer;

TEST(SerialTable, CellMovesWrapAtTheRowEndsAndStopAtTheTableEnds) {
  struct Case {
    int row, col, direction, toRow, toCol;
  };
  // Rows run from 1 to 500 and columns from 0 to 7. A step right from 1,7 leads to 2,0 and a step
  // left from 2,0 back to 1,7, while the corners 1,0 and 500,7 hold the cell in place.
  for (const Case& c : {Case{1, 3, 1, 1, 4}, Case{1, 7, 1, 2, 0}, Case{500, 7, 1, 500, 7},
                        Case{2, 0, -1, 1, 7}, Case{1, 0, -1, 1, 0}}) {
    int row = c.row, col = c.col;
    MoveSerialCell(row, col, c.direction);
    EXPECT_EQ(row, c.toRow) << c.row << "," << c.col;
    EXPECT_EQ(col, c.toCol) << c.row << "," << c.col;
  }
}

class SerialMaskTest : public testing::AddressFileTest {
 protected:
  // The customer "kunde" with one article line, current as the address
  // mask has it when it opens the mask (the address file stays open).
  static void CustomerWithALine() {
    Store("kunde", {"Herrn", "Karl Kunde"});
    // The serial file is open just for the booking and is closed again before the mask comes up.
    ASSERT_TRUE(OpenCustomerSerialFile());
    ASSERT_TRUE(BookPositionToCustomer("kunde", 'M', "A1", Real48(2.0L), Real48(3.0L)));
    CloseCustomerSerialFile();
    ASSERT_TRUE(OpenAddressFile());
    FindAddressByKey("kunde");
    addressState().keyName = "kunde";
  }
  // The article "Ventil" at 12.00 and the customer "kunde" without lines,
  // current as the address mask has it.
  static void CustomerAndTheArticleV1() {
    OpenArticleFile();
    ClearArticleRecord();
    articleState().main.text1 = "Ventil";
    articleState().main.salesPrice = Real48(12.0L);
    ASSERT_TRUE(SaveArticle("V1"));
    ReleaseArticleFile();
    Store("kunde", {"Herrn", "Karl Kunde"});
    ASSERT_TRUE(OpenAddressFile());
    FindAddressByKey("kunde");
    addressState().keyName = "kunde";
  }
  // The serial number of the customer's first stored line.
  static std::string StoredSerialNumber() {
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a string.
    EXPECT_TRUE(OpenCustomerSerialTables());
    LoadCustomerSerialLines("kunde");
    const std::string number = customerSerialTables().lines[0].serialNumber;
    CloseCustomerSerialTables();
    return number;
  }
  static void Row(int row, char kind, const std::string& number) {
    auto& line = customerSerialTables().lines[row - 1];
    // Rows count from 1 as in the mask, so row 1 is lines[0]. Starting from a new line clears what
    // an earlier test or row left in the shared table.
    line = NewSerialLine();
    line.kind = kind;
    line.number = number;
    line.text = "Zeile " + number;
  }
};

TEST_F(SerialMaskTest, DeletingARowClosesTheGapAndTheLastRowBecomesANewLine) {
  Row(1, 'M', "A");
  Row(2, 'M', "B");
  Row(3, 'L', "C");
  DeleteSerialRow(2);
  const auto& lines = customerSerialTables().lines;
  EXPECT_EQ(lines[0].number, "A");
  EXPECT_EQ(lines[1].number, "C");
  EXPECT_TRUE(SerialLineEmpty(lines[2]));
  EXPECT_TRUE(SerialLineEmpty(lines[kSerialLines - 1]));
  // The line that moves in at the end carries today's date and still counts as empty, since a date
  // alone does not fill a line.
  EXPECT_EQ(lines[kSerialLines - 1].date, foundation::GetToday() + foundation::kDayCountBase);
  EXPECT_EQ(SerialCellText(2, 0), "L");
  // Row 0 lies above the first line and has no text.
  EXPECT_EQ(SerialCellText(0, 1), "");
}

TEST_F(SerialMaskTest, ANumberTakesTextAndPriceFromTheArticleOrTheService) {
  OpenArticleFile();
  ClearArticleRecord();
  articleState().main.text1 = "Kupferrohr";
  articleState().main.text2 = "15 mm";
  articleState().main.salesPrice = Real48(4.5L);
  ASSERT_TRUE(SaveArticle("A1"));
  ResetServiceState();
  OpenServiceFile();
  ClearServiceRecord();
  std::memcpy(serviceState().record.shortText, "Montage Heizung", 15);
  // The 15 characters of the text and 35 blanks fill 50 bytes of a plain character array, which
  // gets no terminating zero.
  std::memset(serviceState().record.shortText + 15, ' ', 35);
  serviceState().textTable[0] = "Montage";
  serviceState().record.price = Real48(80.0L);
  ASSERT_TRUE(WriteServiceRecord("S1"));
  addressState().lines[2] = "Kunde";  // the head survives the service look-up

  Row(1, 'M', "A1");
  Row(2, 'L', "S1");
  // The kind decides where the number is looked up: 'M' among the articles, 'L' among the
  // services.
  TakeSerialRowFromMaster(1);
  TakeSerialRowFromMaster(2);
  const auto& lines = customerSerialTables().lines;
  EXPECT_EQ(lines[0].text, "Kupferrohr 15 mm");
  EXPECT_EQ(lines[0].price.value(), Real48(4.5L).value());
  EXPECT_EQ(lines[1].text, "Montage Heizung");
  EXPECT_EQ(lines[1].price.value(), Real48(80.0L).value());
  EXPECT_EQ(addressState().lines[2], "Kunde");
  // The price cell is 9 characters wide, right-aligned with two decimals.
  EXPECT_EQ(SerialCellText(1, 6), "     4.50");
  ReleaseServiceFile();
  ReleaseArticleFile();
  ResetServiceState();
}

TEST_F(SerialMaskTest, OpenedForAnAddressTheMaskEditsTheLinesAndEscapeSavesAndCloses) {
  CustomerWithALine();
  plat::ModalScript script(kAnswer);
  script.onForm("TSERIENMASKE", [](plat::Form& f) {
    auto& mask = dynamic_cast<TSERIENMASKE&>(f);
    EXPECT_TRUE(mask.TableSide);
    // Tag 101 is the field for the customer key; it is disabled because the mask was opened for an
    // address already chosen.
    EXPECT_FALSE(plat::ui::requireTag(f, 101).enabled());
    EXPECT_EQ(mask.HeadLines[1], "Karl Kunde");
    EXPECT_EQ(SerialCellText(1, 1), "A1");
    // The line is changed in the shared table directly, so the test depends on Escape saving the
    // table and not on the cell editor.
    customerSerialTables().lines[0].serialNumber = "SN-1";
    plat::ui::key(plat::VK_ESCAPE);
  });
  ShowSerialNumbersMask(nullptr, true, false);
  EXPECT_EQ(script.pending(), 0u);
  CloseAddressFile();
  EXPECT_EQ(StoredSerialNumber(), "SN-1");
}

TEST_F(SerialMaskTest, ClosingTheWindowOnTheTableSideAsksAndKeepsTheSavedLines) {
  CustomerWithALine();
  plat::ModalScript script(kAnswer);
  script.onForm("TSERIENMASKE", [](plat::Form& f) {
    customerSerialTables().lines[0].serialNumber = "SN-X";
    f.close(plat::ModalResult::Cancel);  // No: stays open
    EXPECT_TRUE(f.inModalRun());
    f.close(plat::ModalResult::Cancel);  // Yes: closes without saving
  });
  // The answers are used in this order, No for the first close and Yes for the second. If closing
  // did not ask, they would stay pending and the test would fail.
  script.onMessage({.textContains = "verwerfen"}, plat::ModalResult::No);
  script.onMessage({.textContains = "verwerfen"}, plat::ModalResult::Yes);
  ShowSerialNumbersMask(nullptr, true, false);
  EXPECT_EQ(script.pending(), 0u);
  CloseAddressFile();
  // The empty serial number shows that SN-X was thrown away with the table and never reached the
  // file.
  EXPECT_EQ(StoredSerialNumber(), "");
}

TEST_F(SerialMaskTest, AKeyTypedOnTheAddressSideOpensItsLinesAndEscapeSavesAndReturns) {
  Store("kunde", {"Herrn", "Karl Kunde"});
  ASSERT_TRUE(OpenAddressFile());
  ASSERT_TRUE(OpenCustomerSerialTables());
  ASSERT_TRUE(BookPositionToCustomer("kunde", 'M', "A1", Real48(1.0L), Real48(2.0L)));
  plat::ModalScript script(kAnswer);
  script.onForm("TSERIENMASKE", [](plat::Form& f) {
    auto& mask = dynamic_cast<TSERIENMASKE&>(f);
    // The F2-F5 buttons name what they do on each side.
    const auto buttons = [&f] {
      std::string captions;
      for (int tag = 12; tag <= 15; ++tag) captions += plat::ui::requireTag(f, tag).text() + "|";
      return captions;
    };
    const std::string addressSide = "Liste &Namen|Liste &K-Nr|Liste &PLZ|&Adresspflege|";
    EXPECT_FALSE(mask.TableSide);
    EXPECT_EQ(buttons(), addressSide);
    auto* heading = dynamic_cast<forms::TWidTCColHead*>(f.findComponent("WidTCColHead1"));
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->Font().name(), "Fixedsys");
    plat::ui::typeInto(f, 101, "nobody");
    // Moving the focus out of the key field is what makes the mask look up the key; the pump then
    // lets queued messages run before the side is checked.
    mask.Tabelle().setFocus();  // not an address: the address side stays
    plat::ui::pump();
    EXPECT_FALSE(mask.TableSide);
    // The key is set in the mask's own field and carried to the control, where it replaces
    // "nobody", before the focus moves again.
    mask.CustomerKey = "kunde";
    mask.TransferFields(forms::kFieldsToControls);
    mask.Tabelle().setFocus();
    plat::ui::pump();
    EXPECT_TRUE(mask.TableSide);
    // Captions use the Windows code page, in which the letter is \xF6; the texts in the master
    // data files have it as \x94.
    EXPECT_EQ(buttons(), "Liste &Nummer|&Suchbegriff|Suche im &Text|&Zeile l\xF6schen|");
    EXPECT_EQ(mask.HeadLines[1], "Karl Kunde");
    EXPECT_EQ(SerialCellText(1, 1), "A1");
    customerSerialTables().lines[0].serialNumber = "SN-7";
    mask.DoneAction();  // saves, back to the address side
    EXPECT_FALSE(mask.TableSide);
    EXPECT_EQ(buttons(), addressSide);
    mask.DoneAction();  // closes
  });
  ShowSerialNumbersMask(nullptr, false, true);
  EXPECT_EQ(script.pending(), 0u);
  // The test opened the tables itself and they are still open after the mask has closed, so the
  // lines can be loaded at once.
  LoadCustomerSerialLines("kunde");
  EXPECT_EQ(customerSerialTables().lines[0].serialNumber, "SN-7");
  CloseCustomerSerialTables();
  CloseAddressFile();
}

TEST_F(SerialMaskTest, CellsTypedIntoTheTableChangeTheLineAndANumberFetchesItsArticle) {
  // An ASSERT that fails inside a helper ends just the helper; this wrapper makes it end the test
  // as well.
  ASSERT_NO_FATAL_FAILURE(CustomerAndTheArticleV1());
  plat::ModalScript script(kAnswer);
  script.onForm("TSERIENMASKE", [](plat::Form& f) {
    auto& mask = dynamic_cast<TSERIENMASKE&>(f);
    auto& table = mask.Tabelle();
    table.setFocus();
    plat::ui::pump();
    table.SetActiveCol(7);
    plat::ui::type("SN9");
    plat::ui::pump();
    ASSERT_TRUE(table.IsEditing());
    table.StopCellEditing(true);
    // The number is entered after the serial number, so the checks below also show that fetching
    // the article leaves the typed serial number in place.
    table.SetActiveCol(1);
    plat::ui::type("V1");
    plat::ui::pump();
    table.StopCellEditing(true);
    const auto& line = customerSerialTables().lines[0];
    EXPECT_EQ(line.serialNumber, "SN9");
    EXPECT_EQ(line.number, "V1");
    // The two article texts are joined with a blank. V1 has no second text, so the blank stays at
    // the end.
    EXPECT_EQ(line.text, "Ventil ");
    EXPECT_EQ(mask.LineText, "Ventil ");
    EXPECT_TRUE(mask.LinesChanged);
    customerSerialTables().lines[1].text = "Zweite";
    table.SetActiveRow(2);  // the row entered shows its text
    EXPECT_EQ(mask.LineText, "Zweite");
    mask.DoneAction();
  });
  ShowSerialNumbersMask(nullptr, true, false);
  EXPECT_EQ(script.pending(), 0u);
  CloseAddressFile();
}

// The number cell clicked, clicked again so that its editor opens, the
// number typed and Tab: the article's text and price come with it, as when
// the number is typed at once.
TEST_F(SerialMaskTest, ANumberTypedIntoAnEditorOpenedByClicksFetchesItsArticle) {
  ASSERT_NO_FATAL_FAILURE(CustomerAndTheArticleV1());
  plat::ModalScript script(kAnswer);
  script.onForm("TSERIENMASKE", [](plat::Form& f) {
    auto& table = dynamic_cast<TSERIENMASKE&>(f).Tabelle();
    const plat::Rect cell = table.CellRect(1, 1);
    // The point lies 4 units in from the left edge and at half height, so both clicks hit the same
    // cell: the first selects it, the second opens its editor.
    const plat::Point inCell{cell.left + 4, (cell.top + cell.bottom) / 2};
    plat::ui::click(table, inCell);
    ASSERT_FALSE(table.IsEditing());
    plat::ui::click(table, inCell);
    ASSERT_TRUE(table.IsEditing());
    plat::ui::type("V1");
    // Tab ends the editing, and with that the number is taken and its article fetched.
    plat::ui::key(plat::VK_TAB);
    const auto& line = customerSerialTables().lines[0];
    EXPECT_EQ(line.number, "V1");
    EXPECT_EQ(line.text, "Ventil ");
    EXPECT_EQ(line.price.value(), Real48(12.0L).value());
    plat::ui::key(plat::VK_ESCAPE);
  });
  ShowSerialNumbersMask(nullptr, true, false);
  EXPECT_EQ(script.pending(), 0u);
  CloseAddressFile();
}

TEST_F(SerialMaskTest, TheTableSideHoldsTheLinesLockAndARefusedLockClosesTheMask) {
  Store("andere", {"Frau", "Anna Andere"});
  CustomerWithALine();
  // The network plays another station that holds the lines of "andere". The name of a lock is
  // "serien" followed by the customer key.
  testing::MaskNetwork network({"serienandere"});
  // Opened for an address: locked before the mask shows, released by Escape.
  {
    plat::ModalScript script(kAnswer);
    script.onForm("TSERIENMASKE", [&network](plat::Form& f) {
      auto& mask = dynamic_cast<TSERIENMASKE&>(f);
      EXPECT_TRUE(network.OwnLock("serienkunde"));
      EXPECT_EQ(mask.Scheme().State(), MasterMaskState::RecordEditing);
      EXPECT_EQ(SerialCellText(1, 1), "A1");
      plat::ui::key(plat::VK_ESCAPE);
    });
    ShowSerialNumbersMask(nullptr, true, false);
    EXPECT_EQ(script.pending(), 0u);
    // The lock has to be gone once the mask is closed, or other stations could not edit this
    // customer.
    EXPECT_FALSE(network.OwnLock("serienkunde"));
  }
  // Another station's customer from the address side: given up, the mask
  // closes without its lines.
  {
    plat::ModalScript script(kAnswer);
    script.onForm("TSERIENMASKE", [](plat::Form& f) {
      auto& mask = dynamic_cast<TSERIENMASKE&>(f);
      plat::ui::typeInto(f, 101, "andere");
      mask.Tabelle().setFocus();
      plat::ui::pump();
      EXPECT_FALSE(mask.TableSide);  // and it closes: the harness fails a mask left open
    });
    // TNETZ comes up for the refused lock while the mask is still running, so both handlers are
    // registered before the mask is shown. The click on tag 1 gives the lock up.
    script.onForm("TNETZ", [](plat::Form& f) { plat::ui::clickTag(f, 1); });
    ShowSerialNumbersMask(nullptr, false, true);
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_FALSE(network.OwnLock("serienandere"));
  }
  // The file layer's lock of the lines is the mask's, padded key or not.
  plat::ModalScript script(kAnswer);
  script.onForm("TNETZ", [](plat::Form& f) { plat::ui::clickTag(f, 1); });
  // The padded key has to lead to the same lock name as the plain key in the mask; otherwise this
  // lock would be granted although the other station holds it.
  LockCustomerSerialLines(PaddedCustomerKey("andere"));
  EXPECT_TRUE(foundation::NetworkLockRefused());
  LockCustomerSerialLines(PaddedCustomerKey("kunde"));
  EXPECT_TRUE(network.OwnLock("serienkunde"));
  UnlockCustomerSerialLines(PaddedCustomerKey("kunde"));
  EXPECT_FALSE(network.OwnLock("serienkunde"));
  EXPECT_EQ(script.pending(), 0u);
  CloseAddressFile();
}

}  // namespace
}  // namespace masterdata
