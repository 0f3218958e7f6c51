// The order preparation: bestell.tmp for the document's materials, the stock
// reduction, packing units, the order text and the cheapest supplier by EAN.
#include "costing/orderprep.h"

#include "costing/materialtable.h"
#include "costing/tests/site_fixture.h"
#include "foundation/pathslots.h"

namespace costing {
namespace {

using plat::ModalResult;

// Runs PrepareOrders on a small invoice and compares the bytes of the file it writes. Order() sets
// the demand, a ModalScript answers the questions, and File() reads the result back.
class OrderPrepTest : public testing::SiteTest {
 protected:
  // The order settings are global, so they are reset before and after each test. Otherwise
  // alternativeOrderText, once switched on, would change the order text in later tests.
  void SetUp() override {
    SiteTest::SetUp();
    BuildInvoice();
    orderPreparationSettings() = {};
  }
  void TearDown() override {
    orderPreparationSettings() = {};
    SiteTest::TearDown();
  }
  // One normal position whose material list orders `quantity` of each article.
  void Order(std::vector<std::pair<ShortStr, Extended>> articles) {
    // The list holds quantities per unit of position 4, a fifth of the order: 10 wanted is stored
    // as 2, and the file shows 10.00 again.
    auto& materials = Position(4).materials;
    materials.clear();
    for (auto& [number, quantity] : articles) materials.push_back(testing::Node(number, quantity / 5, 1));
    // Positions 1 and 2 keep just a text article, which does not reach the file, so the expected
    // orders come from position 4 alone.
    Position(1).materials = {testing::Node("#text", 1, 0)};
    Position(2).materials = {testing::Node("#text", 1, 0)};
  }
  // The directory is looked up at each call, so the path in force at that moment counts.
  std::string File() const {
    return plat::testkit::ReadFileBytes(foundation::config().pathTable[foundation::kNetworkUserDirectory] +
                                        "bestell.tmp");
  }
  // The price must come already padded to ten characters, because the comparison is byte for byte.
  static std::string Block(const char* price, const char* number, const char* text) {
    return std::string("*B\r\n") + price + "\r\n#pm\r\n" + number + "\r\n^ \r\n^Artikel-Nr.: " + text +
           "\r\n^ \r\n";
  }
};

TEST_F(OrderPrepTest, TheTransferFileOfTheDocument) {
  master_.Article("HAG-4711", 12.5, 20);
  master_.Article("SCHRAUBE", 0.1, 0.2);
  Order({{"HAG-4711", 10}, {"SCHRAUBE", 6}});
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  PrepareOrders();
  EXPECT_EQ(script.lastMessage().text, "Bestellungen vorbereitet - Abrufen mit Automatik B");
  // The price is the 1.00 of the material list, not the master's 12.5 or 0.1. The order text drops
  // the part up to the hyphen, and a number without one stays whole. All article blocks come
  // first, then the quantities in the same order.
  EXPECT_EQ(File(), "#np=\r\n#ps\r\nbestell\r\n^ \r\n" + Block("      1.00", "HAG-4711", "4711") +
                        Block("      1.00", "SCHRAUBE", "SCHRAUBE") +
                        "#massen\r\n     10.00\r\nHAG-4711\r\n      6.00\r\nSCHRAUBE\r\n#ende\r\n");
}

// Stock above the minimum is used up first: A-1 needs 10 - (5 - 2) = 7, and B-1 needs 2 against 3
// available. C-1 has a packing unit of 2.5, so 6 becomes three packs, 7.50. A-1 has no packing
// unit and is not rounded.
TEST_F(OrderPrepTest, StockReducesAndPackingUnitsRoundUp) {
  foundation::config().options.furtherArticleFields = true;
  documents::MasterArticle& a = master_.Article("A-1", 1, 2);
  a.stock = Real48(5.0L);
  a.minimumStock = Real48(2.0L);
  documents::MasterArticle& b = master_.Article("B-1", 1, 2);
  b.stock = Real48(5.0L);
  b.minimumStock = Real48(2.0L);
  documents::MasterArticle& c = master_.Article("C-1", 1, 2);
  c.packingUnit = 2.5;
  Order({{"A-1", 10}, {"B-1", 2}, {"C-1", 6}});
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  script.answerNext(ModalResult::Yes);
  PrepareOrders();
  EXPECT_EQ(script.messages()[0].text, "Lagerbestand verwenden?");
  const std::string file = File();
  EXPECT_NE(file.find(Block("      1.00", "A-1", "1")), std::string::npos);
  EXPECT_EQ(file.find("B-1"), std::string::npos) << "an order of 2 falls to 0 and is left out";
  EXPECT_NE(file.find("#massen\r\n      7.00\r\nA-1\r\n      7.50\r\nC-1\r\n#ende"), std::string::npos)
      << file;
}

TEST_F(OrderPrepTest, WithAnTheOrderTextIsTheAlternativeNumber) {
  orderPreparationSettings().alternativeOrderText = true;
  master_.Article("HAG-4711", 12.5, 20).alternativeNumber = " H4711-B ";
  Order({{"HAG-4711", 1}});
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  PrepareOrders();
  // The blanks around the alternative number are trimmed, but it is not cut at the hyphen as an
  // article number would be.
  EXPECT_NE(File().find("^Artikel-Nr.: H4711-B\r\n"), std::string::npos);
}

TEST_F(OrderPrepTest, TheCheapestSupplierByEanWinsTheFirstOnATie) {
  foundation::config().options.extendedDatabase = true;
  documents::MasterArticle& own = master_.Article("X-1", 10, 20);
  own.ean = "4000001";
  documents::MasterArticle cheap1 = master_.Article("Y-1", 8, 20);
  documents::MasterArticle cheap2 = master_.Article("Z-1", 8, 20);
  // The lambda refers to locals of this test, so PrepareOrders has to run while they are alive. It
  // returns the ordered article itself among the candidates.
  documents::masterLookup().findArticlesByEan = [&](const ShortStr& ean) {
    return ean == "4000001" ? std::vector<documents::MasterArticle>{own, cheap1, cheap2}
                            : std::vector<documents::MasterArticle>{};
  };
  Order({{"X-1", 3}});
  // Order() stores a price of 1, which an offer of 8 could not undercut, so the price is raised
  // here.
  Position(4).materials[0].price = Real48(10.0L);  // the order price to beat
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  script.answerNext(ModalResult::Yes);
  PrepareOrders();
  EXPECT_EQ(script.messages()[0].text, "Billigsten Lieferanten anhand EAN-Nummer ermitteln?");
  // The order moves to Y-1 with its price of 8.00 and the unchanged quantity of 3. Z-1 costs the
  // same and comes later, so it does not replace Y-1.
  EXPECT_NE(File().find(Block("      8.00", "Y-1", "1") + "#massen\r\n      3.00\r\nY-1\r\n"),
            std::string::npos)
      << File();
}

TEST_F(OrderPrepTest, AFileThatCannotBeWrittenIsNotAnnounced) {
  master_.Article("A-1", 1, 2);
  Order({{"A-1", 1}});
  // The path is changed after the order is set up and names a subdirectory that this test does not
  // create, so opening the file fails.
  foundation::config().pathTable[foundation::kNetworkUserDirectory] = dir_.path() + "fehlt/";
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  PrepareOrders();
  EXPECT_NE(script.lastMessage().text, "Bestellungen vorbereitet - Abrufen mit Automatik B");
}

}  // namespace
}  // namespace costing
