// The purchase-order file: writing, replacing and deleting an order, the
// printing's order booking through it, the repair of a damaged set, and the
// supplier choice over bestell.tmp.
#include "costing/purchaseorders.h"

#include <set>

#include "costing/supplierforms.h"
#include "costing/tests/site_fixture.h"
#include "docprint/purchaseorder.h"
#include "foundation/pathslots.h"
#include "platform/io/testsupport/tempdir.h"

namespace costing {
namespace {

using plat::ModalResult;

// Chain and Keys open the order file for themselves and close it again, so the tests look at what
// was stored and not at the table in memory.
class PurchaseOrdersTest : public testing::SiteTest {
 protected:
  void TearDown() override {
    // The hooks are global and would otherwise stay installed for the tests that follow.
    output::purchaseOrderHooks() = {};
    SiteTest::TearDown();
  }
  // Fills line i of the table; entry 0 belongs to the head. The line number also goes into the
  // first data byte, so that reading back shows whether an entry's data travelled with its text.
  static void Line(int i, const ShortStr& text, uint16_t date) {
    OrderEntry& e = purchaseOrderTable().entries[i];
    e.text = text;
    e.date = date;
    e.data25[0] = static_cast<uint8_t>(i);
  }
  // Every record of the order in chain order from its head; empty when none.
  static std::vector<PurchaseOrderRecord> Chain(const ShortStr& number) {
    std::vector<PurchaseOrderRecord> chain;
    foundation::IsamFileBlock* fb = OpenPurchaseOrderFile();
    EXPECT_NE(fb, nullptr);
    foundation::IsamRef ref = 0;
    foundation::IsamFindKey(fb, 1, ref, number);
    // A link of -1 ends the chain, and a number without a key ends the loop before its first pass.
    // The limit of 800 stops a chain that runs in a circle and still leaves room for a head with
    // 700 lines.
    while (foundation::IsamOK() && ref != -1 && chain.size() < 800) {
      PurchaseOrderRecord r;
      foundation::IsamGetRecord(fb, ref, &r, sizeof r);
      chain.push_back(r);
      ref = r.link;
    }
    // A search that found nothing leaves its error in the shared status, so it is cleared before
    // the file is used again.
    foundation::isamStatus().reset();
    ClosePurchaseOrderFile(fb);
    return chain;
  }
  // Counts the keys of the whole file, not of one order: key 1 has an entry per order, keys 2 and
  // 3 an entry per line.
  static int32_t Keys(int keyNr) {
    foundation::IsamFileBlock* fb = OpenPurchaseOrderFile();
    const int32_t n = foundation::isam::UsedKeys(fb, keyNr);
    ClosePurchaseOrderFile(fb);
    return n;
  }
  std::string DataFile() const { return dir_.path() + "stamm/bestell.DAT"; }
};

TEST_F(PurchaseOrdersTest, AnOrderIsWrittenReplacedAndDeleted) {
  purchaseOrderTable().entries[0].kind = 1;
  Line(1, "A-1", 100);
  Line(2, "A-2", 101);
  Line(3, "A-3", 102);
  // The blanks around the number are dropped: the order is found again as 4711.
  ASSERT_TRUE(WritePurchaseOrder(" 4711 "));
  auto chain = Chain("4711");
  ASSERT_EQ(chain.size(), 4u);
  EXPECT_EQ(static_cast<long>(chain[0].entry.kind), 1) << "the head keeps its own first word";
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(static_cast<long>(chain[i].entry.kind), 2);
    EXPECT_EQ(chain[i].entry.text.str(), "A-" + std::to_string(i));
    EXPECT_EQ(chain[i].entry.data25[0], i);
    EXPECT_EQ(chain[i].number.str(), "4711");
  }
  EXPECT_EQ(static_cast<long>(chain[3].link), -1);
  EXPECT_EQ(Keys(2), 3);
  EXPECT_EQ(Keys(3), 3);

  // Written again with lines 2 to 700 empty: one line record replaces all.
  purchaseOrderTable() = PurchaseOrderTable{};
  Line(1, "", 100);
  ASSERT_TRUE(WritePurchaseOrder("4711"));
  chain = Chain("4711");
  // The head and one line remain; left-over lines of the first writing would show as extra keys.
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(Keys(1), 1);
  EXPECT_EQ(Keys(2), 1) << "line 1 has its key 2 even when empty";
  EXPECT_EQ(Keys(3), 1);

  ASSERT_TRUE(DeletePurchaseOrder("4711"));
  EXPECT_TRUE(Chain("4711").empty());
  EXPECT_EQ(Keys(1) + Keys(2) + Keys(3), 0);
  EXPECT_TRUE(DeletePurchaseOrder("4711")) << "deleting a missing order is no failure";
}

// The second booking must replace the first: adding to it would give eight line keys instead of
// four.
TEST_F(PurchaseOrdersTest, ThePrintedOrderIsBookedOnceThroughTheFile) {
  BuildInvoice();
  InstallPurchaseOrderHooks();
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  output::AskBookPurchaseOrder();
  output::AskBookPurchaseOrder();
  const auto chain = Chain("10R-1001");
  ASSERT_EQ(chain.size(), 5u) << "the head and the four positions";
  EXPECT_EQ(static_cast<long>(chain[0].entry.kind), 1);
  EXPECT_EQ(Keys(1), 1);
  EXPECT_EQ(Keys(2), 4) << "booking again replaced the first";
}

// A damaged file is rebuilt chain by chain from each head, whichever way its
// writer linked the lines.
TEST_F(PurchaseOrdersTest, TheRepairRewritesEveryChainFromItsHead) {
  // O1 is linked from its first line to its last, the booked order from its last to its first, so
  // the repair meets both directions.
  purchaseOrderTable().entries[0].kind = 1;
  Line(1, "A-1", 100);
  Line(2, "A-2", 101);
  ASSERT_TRUE(WritePurchaseOrder("O1"));
  BuildInvoice();
  InstallPurchaseOrderHooks();
  {
    // This script is gone before the repair, so the first message of the later one is the repair
    // question.
    plat::ModalScript yes(plat::ModalScript::OtherMessages::Answer);
    output::AskBookPurchaseOrder();
  }
  ASSERT_TRUE(DeletePurchaseOrder("nichts"));
  {
    std::string bytes = plat::testkit::ReadFileBytes(DataFile());
    // Marks the data file as caught in the middle of a change. The next opening finds the mark and
    // offers the reorganisation.
    bytes[offsetof(foundation::IsamDataHeader, updateMarker)] = foundation::kIsamMarkerChanging;
    plat::testkit::WriteFileBytes(DataFile(), bytes);
  }
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  // Reading the chain opens the file; the script accepts the question, and the rebuild is done
  // before the chain is followed.
  auto chain = Chain("O1");
  EXPECT_EQ(script.messages().front().text, "Fehler in Datenbank (Bestellung)! Reorganisation (J/N) ?");
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(chain[1].entry.text.str(), "A-1");
  EXPECT_EQ(chain[2].entry.text.str(), "A-2");
  chain = Chain("10R-1001");
  ASSERT_EQ(chain.size(), 5u);
  EXPECT_EQ(chain[1].entry.text.str(), "200.01") << "the printing links the last item first";
  EXPECT_EQ(Keys(1), 2);
  // Two lines of O1 and four of the booked order.
  EXPECT_EQ(Keys(2), 6);
  EXPECT_FALSE(plat::FileExists(dir_.path() + "stamm/bestell.SAV"));
}

// The key is the text up to and including the dash, set right in six places. AB-77 yields the same
// key as AB-123 and is listed once, a line without a dash gives none, and the last #pm has no line
// after it.
TEST_F(PurchaseOrdersTest, SupplierKeysAreTheLinesAfterPm) {
  const std::vector<ShortStr> lines = {"#pm",   "AB-123", "#pm",         "XYZ-9", "#pm",
                                       "AB-77", "#pm",    "ohne Strich", "#pm"};
  EXPECT_EQ(SupplierKeys(lines), (std::vector<ShortStr>{"   AB-", "  XYZ-"}));
}

TEST_F(PurchaseOrdersTest, WithoutTheTransferFileNoSupplierIsChosen) {
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  ShortStr chosen = "x";
  EXPECT_FALSE(ChooseSupplier(nullptr, chosen));
  EXPECT_EQ(script.lastMessage().text, "Datei BESTELL.TMP nicht gefunden!");
}

TEST_F(PurchaseOrdersTest, TheChoiceShowsAddressLinesAndTakesTheKeyAboveThem) {
  // Two #pm blocks name the suppliers; the AB-1 after #massen does not follow a #pm and adds no
  // entry.
  plat::testkit::WriteFileBytes(
      foundation::config().pathTable[foundation::kNetworkUserDirectory] + "bestell.tmp",
      "#np=\r\n#ps\r\nbestell\r\n^ \r\n*B\r\n1.00\r\n#pm\r\nAB-1\r\n*B\r\n2.00\r\n#pm\r\n"
      "CD-2\r\n#massen\r\n1.00\r\nAB-1\r\n#ende\r\n");
  purchaseOrderState().addressDisplay = [] { return true; };
  purchaseOrderState().supplierAddress = [](const ShortStr& key) -> std::optional<std::vector<ShortStr>> {
    if (key != "AB-") return std::nullopt;
    // The third, fifth and sixth of these lines are shown. The name holds the sharp s as 0xE1 of
    // the DOS code page, and the list must show it as 0xDF.
    return std::vector<ShortStr>{"AB-", "Firma", "Gro\xE1handel Ost", "", "Hauptstr. 1", "12345 Ort"};
  };
  // With addresses on, a supplier takes three rows: 0 to 2 belong to AB-, and 3 starts CD-, which
  // keeps three rows even without an address. A pick on an address row must give the key above it.
  for (int pick : {0, 1, 2, 3}) {
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    std::vector<std::string> items;
    script.onForm("TFLieferWahl", [&](plat::Form& f) {
      auto* list = dynamic_cast<plat::ListBox*>(f.findComponent("ListBox1"));
      items = list->items();
      EXPECT_EQ(list->itemIndex(), 0);
      list->setItemIndex(pick);
      plat::ui::clickTag(f, 1);
    });
    ShortStr chosen;
    EXPECT_TRUE(ChooseSupplier(nullptr, chosen));
    EXPECT_EQ(chosen, pick < 3 ? "AB-" : "CD-") << pick;
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0], "AB-   Gro\xDFhandel Ost");
    EXPECT_EQ(items[1], "      Hauptstr. 1");
    EXPECT_EQ(items[2], "      12345 Ort");
    EXPECT_EQ(items[3], "CD-   ");
  }
}

// No flag position switches the address display: it is on unless a caller
// turns it off.
TEST_F(PurchaseOrdersTest, TheChoiceShowsTheAddressWithoutAnOption) {
  plat::testkit::WriteFileBytes(
      foundation::config().pathTable[foundation::kNetworkUserDirectory] + "bestell.tmp",
      "#np=\r\n#ps\r\nbestell\r\n^ \r\n*B\r\n1.00\r\n#pm\r\nAB-1\r\n#ende\r\n");
  purchaseOrderState().supplierAddress = [](const ShortStr&) -> std::optional<std::vector<ShortStr>> {
    return std::vector<ShortStr>{"AB-", "Firma", "Handel", "", "Weg 2", "Ort"};
  };
  for (bool off : {false, true}) {
    // An empty function leaves the display on; one that returns false cuts the supplier down to
    // its key row.
    purchaseOrderState().addressDisplay = off ? std::function<bool()>([] { return false; }) : nullptr;
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    std::vector<std::string> items;
    script.onForm("TFLieferWahl", [&](plat::Form& f) {
      items = dynamic_cast<plat::ListBox*>(f.findComponent("ListBox1"))->items();
      plat::ui::clickTag(f, 1);
    });
    ShortStr chosen;
    EXPECT_TRUE(ChooseSupplier(nullptr, chosen));
    EXPECT_EQ(chosen, "AB-");
    const std::vector<std::string> expected =
        off ? std::vector<std::string>{"AB-   "}
            : std::vector<std::string>{"AB-   Handel", "      Weg 2", "      Ort"};
    EXPECT_EQ(items, expected);
  }
}

TEST_F(PurchaseOrdersTest, TheOrderDialogReturnsTheSupplier) {
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  script.onForm("TFBestellung", [](plat::Form& f) {
    EXPECT_EQ(f.caption(), "Bestellung erzeugen");
    plat::ui::typeInto(f, 100, "AB-");
    plat::ui::clickTag(f, 1);
  });
  ShortStr supplier;
  EXPECT_TRUE(RunCreatePurchaseOrderDialog(supplier));
  EXPECT_EQ(supplier, "AB-");
  // Cancelling must return false, so the caller can tell it from an accepted supplier.
  script.onForm("TFBestellung", [](plat::Form& f) { plat::ui::clickTag(f, 2); });
  EXPECT_FALSE(RunCreatePurchaseOrderDialog(supplier));
}

}  // namespace
}  // namespace costing
