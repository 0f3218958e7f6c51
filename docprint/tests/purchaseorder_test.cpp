// Booking a printed purchase order: its number, dates, records and keys,
// rebooking, and a failing step that leaves nothing of the booking behind.
#include "docprint/purchaseorder.h"

#include <array>

#include "docprint/tests/docprint_fixture.h"
#include "documents/linecolumns.h"
#include "foundation/isam.h"
#include "foundation/money.h"

namespace output {
namespace {

namespace isam = foundation::isam;
using plat::ModalResult;
using plat::ModalScript;

#pragma pack(push, 1)
// A 70-byte record of the order file seen as plain bytes. The tests read the link to the next
// record at 23, the record kind at 27, a text with its length byte at 29, the date at 50, the
// quantity at 52 and the unit price at 64.
struct Raw {
  uint8_t bytes[70];
  // Copied with memcpy because offset 23 is not aligned for a 32-bit read.
  int32_t Link() const {
    int32_t v;
    std::memcpy(&v, bytes + 23, 4);
    return v;
  }
  uint16_t Word(int off) const { return static_cast<uint16_t>(bytes[off] | bytes[off + 1] << 8); }
  foundation::Real48 Real(int off) const {
    std::array<uint8_t, 6> b;
    std::memcpy(b.data(), bytes + off, 6);
    return foundation::Real48::fromBytes(b);
  }
  // The text has no terminator; its length byte must not exceed 40, or the read would run past
  // byte 70.
  std::string Text() const { return std::string(reinterpret_cast<const char*>(bytes + 30), bytes[29]); }
};
#pragma pack(pop)

class PurchaseOrderTest : public DocPrintFixture {
 protected:
  void SetUp() override {
    DocPrintFixture::SetUp();
    foundation::isamSettings().stationNumber = 1;
    ASSERT_GT(isam::StartEngine(isam::kNoLockMethod, 16), 0);
    foundation::IsamKeyTable keys{};
    // Each entry gives the key length and whether duplicates are allowed. Key 1 is the order
    // number and unique, key 2 the article and key 3 the two-byte date, both of which may repeat.
    keys[0] = {18, 0};
    keys[1] = {18, 1};
    keys[2] = {2, 1};
    isam::CreateSet(set, 70, 3, keys);
    ASSERT_TRUE(foundation::IsamOK());
    PurchaseOrderHooks& h = purchaseOrderHooks();
    h.open = [this] { return isam::OpenSet(set); };
    h.close = [](foundation::IsamFileBlock*& fb) { isam::CloseSet(fb); };
    // Removes the head found by its number, then follows the links through the items until one is
    // not positive; the last item holds -1. Each record is read before it is deleted, because its
    // keys and its link are needed afterwards.
    h.deleteOrder = [](foundation::IsamFileBlock* fb, const ShortStr& number) {
      foundation::IsamRef ref = isam::FindKey(fb, 1, number);
      Raw r;
      isam::GetRecord(fb, ref, &r, 70);
      isam::DeleteKey(fb, 1, ref, number);
      isam::DeleteRecord(fb, ref);
      for (foundation::IsamRef item = r.Link(); item > 0;) {
        Raw it;
        isam::GetRecord(fb, item, &it, 70);
        // A key is found only under the value it was entered with, here the article without its
        // trailing blanks.
        isam::DeleteKey(fb, 2, item, foundation::TrimBlanks(it.Text()));
        isam::DeleteKey(fb, 3, item, foundation::WordToChars(it.Word(50)));
        isam::DeleteRecord(fb, item);
        item = it.Link();
      }
    };
    documents::headerFields()[documents::kDocumentNumberField] = {2, 60};
    // 59 blanks put the number at column 60, where the header field set above expects it.
    SetLine(2, documents::kTextLine, std::string(59, ' ') + "12345678");
    documents::headerFields()[documents::kSubjectField] = {4, 2};
    SetLine(4, documents::kTextLine, " Heizung Neubau");
    SetPosition(6, "1", 3, "Rohr", 2.5L);
    SetPosition(7, "2", 1, "Bogen", 4);
    for (auto [line, article] : {std::pair{6, "AB-100"}, std::pair{7, "AB-200"}}) {
      const int k = documents::PositionIndexOfLine(line);
      // The record is read first so that writing it back changes the article number and keeps
      // everything else.
      documents::ReadPositionRecord(k);
      documents::lineStore().CurrentPositionRecord.number.assign(article);
      documents::WritePositionRecord(k);
    }
  }
  void TearDown() override {
    // The hooks go first, since the open hook holds a pointer to this fixture.
    purchaseOrderHooks() = {};
    // SetUp may have failed before the engine started.
    if (isam::EngineStarted()) isam::StopEngine();
    foundation::isamSettings() = {};
    DocPrintFixture::TearDown();
  }
  // Every live record of the set (a deleted slot carries the free chain in its first field).
  std::vector<Raw> Records() {
    // The records come in slot order, which the tests use as the order of writing. The status is
    // reset after each read so that a failed one does not carry over to the next slot or to the
    // caller.
    std::vector<Raw> records;
    foundation::IsamFileBlock* fb = isam::OpenSet(set);
    for (foundation::IsamRef ref = 1; ref < isam::FileLength(fb); ++ref) {
      Raw r;
      isam::GetRecord(fb, ref, &r, 70);
      int32_t first;
      std::memcpy(&first, r.bytes, 4);
      if (foundation::IsamOK() && first == 0) records.push_back(r);
      foundation::isamStatus().reset();
    }
    isam::CloseSet(fb);
    return records;
  }
  std::string set = dir / "bestell";
};

TEST_F(PurchaseOrderTest, NumberAndDeliveryDate) {
  EXPECT_EQ(PurchaseOrderNumber(), "AB12345678");
  // With no marked date in the document, delivery is due a week from today.
  EXPECT_EQ(PurchaseOrderDeliveryDate(), foundation::GetToday() + 7);
  SetLine(9, documents::kTextLine,
          " Liefern bis \xAF"
          "31.12.2024\xAE bitte");
  SetLine(10, documents::kTextLine,
          " kein Datum \xAF"
          "99.99.99\xAE");
  EXPECT_EQ(foundation::DateToMaskStr("dd.mm.yyyy", PurchaseOrderDeliveryDate()), "31.12.2024")
      << "an invalid marked date is passed over";
}

TEST_F(PurchaseOrderTest, BookingWritesHeadAndItemsAndRebookingReplaces) {
  ModalScript script;
  SetLine(9, documents::kTextLine,
          " \xAF"
          "15.03.27\xAE");
  // The message must match in full, and it shows the two-digit year 27 read as 2027.
  script.onMessage({.text = "Bestellung: AB12345678  Liefertermin: 15.03.2027  buchen?"}, ModalResult::Yes);
  AskBookPurchaseOrder();
  auto records = Records();
  // Two items and one head. The items are written first, each linking to the one before it, and
  // the head comes last: slot 3 leads to 2, 2 to 1, and 1 ends the chain with -1.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].Word(27), 2);
  EXPECT_EQ(records[0].Text(), "AB-100");
  EXPECT_EQ(records[0].Link(), -1);
  EXPECT_EQ(foundation::DateToMaskStr("dd.mm.yyyy", records[0].Word(50)), "15.03.2027");
  EXPECT_EQ(records[1].Link(), 1);
  EXPECT_EQ(records[2].Word(27), 1);
  EXPECT_EQ(records[2].Text().substr(0, 15), "Heizung Neubau ");
  EXPECT_EQ(records[2].Link(), 2);

  script.onMessage({.textContains = "buchen?"}, ModalResult::Yes);
  AskBookPurchaseOrder();
  // Still three and not six: the earlier booking under the same number was removed.
  EXPECT_EQ(Records().size(), 3u) << "one order";

  script.onMessage({.textContains = "buchen?"}, ModalResult::No);
  purchaseOrderHooks().open = [] { return static_cast<foundation::IsamFileBlock*>(nullptr); };
  AskBookPurchaseOrder();
}

// An item whose unit price is too wide for its column is ordered at what
// the position stands for, the sum of its parts.
TEST_F(PurchaseOrderTest, AnItemPricedBeyondItsColumnIsOrderedAtItsParts) {
  documents::SetLineUnitPrice(6, 150000);
  // The parts add up to the price: 100000.50 + 49999.50 = 150000.00.
  SetValues(6, {0, 0, 100000.5L, 0, 49999.5L});
  documents::RecalcPositionTotal(6);
  documents::lineStore().AmountOverflow = false;  // its notice came as the price was written
  ASSERT_EQ(documents::ColumnText(documents::LineText(6), 60, 67), "*****.**");
  ModalScript script;
  script.onMessage({.textContains = "buchen?"}, ModalResult::Yes);
  AskBookPurchaseOrder();
  const auto records = Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].Text(), "AB-100");
  using foundation::Decimal;
  const Decimal price = Decimal::Of(records[0].Real(64));
  EXPECT_EQ(price, Decimal(150000)) << price.text();
  // Three pieces at 150000 make 450000, so quantity and price in the record agree.
  EXPECT_EQ(foundation::ProductCents(Decimal::Of(records[0].Real(52)), price), Decimal(450000));
  EXPECT_EQ(Decimal::Of(records[1].Real(64)), Decimal(4)) << "the item beside it as it shows";
}

TEST_F(PurchaseOrderTest, AFailingStepRemovesWhatTheBookingAdded) {
  // The second item's article key collides with itself: key 2 allows no duplicates here.
  isam::DeleteSet(set);
  foundation::IsamKeyTable keys{};
  keys[0] = {18, 0};
  keys[1] = {18, 0};
  keys[2] = {2, 1};
  isam::CreateSet(set, 70, 3, keys);
  const int k = documents::PositionIndexOfLine(7);
  documents::ReadPositionRecord(k);
  // Both positions now carry the same article, so the second item's key 2 is refused when the
  // first item is already stored.
  documents::lineStore().CurrentPositionRecord.number.assign("AB-100");
  documents::WritePositionRecord(k);
  // The wording of messages about the failure is not fixed by this test, so others are answered as
  // they come.
  ModalScript script(ModalScript::OtherMessages::Answer);
  script.onMessage({.textContains = "buchen?"}, ModalResult::Yes);
  // Either way out is accepted, by return or by exception; what counts is the state of the file.
  try {
    AskBookPurchaseOrder();
  } catch (const foundation::EIsam&) {
  }
  foundation::IsamFileBlock* fb = isam::OpenSet(set);
  // All three keys must be empty as well as the records, since a key left behind would point to a
  // deleted slot.
  for (int key = 1; key <= 3; ++key) EXPECT_EQ(isam::UsedKeys(fb, key), 0) << key;
  isam::CloseSet(fb);
  EXPECT_TRUE(Records().empty()) << Records().size();
}

}  // namespace
}  // namespace output
