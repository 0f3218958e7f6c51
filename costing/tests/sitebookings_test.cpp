// The site bookings of the open document: material to a site, the invoice
// as a down-payment booking and back, payments read under a VAT line, the
// hand-over of the costing and the bookings read back as positions.
#include "costing/sitebookings.h"

#include <cerrno>

#include "costing/sitelistcommands.h"
#include "costing/tests/site_fixture.h"
#include "docprint/purchaseorder.h"
#include "documents/commandtable.h"
#include "documents/docerror.h"
#include "documents/linecolumns.h"
#include "documents/transferfiles.h"
#include "platform/io/filetap.h"

namespace costing {
namespace {

using documents::ColumnText;
using documents::LineText;
using plat::ModalResult;

class SiteBookingsTest : public testing::SiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    BuildInvoice();
    StoreProject("B1");
  }
  // Builds a booking of whatever kind a test needs, not just a payment: 0, 1, 3 and 6 are passed.
  // Site and day are fixed, so bookings made here differ in their site key by the item alone.
  static BookingRecord Payment(uint8_t kind, Extended amount, Extended quantity, uint8_t origin,
                               const ShortStr& item = "Z-1") {
    BookingRecord b;
    b.site = "B1";
    b.kind = kind;
    b.item = item;
    b.date = foundation::DMYToDayNumber(2, 4, 2001);
    b.amount = Real48(amount);
    b.quantity = Real48(quantity);
    b.origin = origin;
    // The remark is ten bytes without a length, so it is filled up with blanks. Tests that filter
    // by remark overwrite all ten.
    std::memset(b.remark, ' ', 10);
    return b;
  }
  // Opens and closes the file around the one write, so the command under test starts with it
  // closed. A failed assertion leaves this helper but does not end the calling test.
  static void Book(BookingRecord b) {
    ASSERT_TRUE(OpenBookingFile());
    ASSERT_TRUE(WriteBooking(b));
    CloseBookingFile();
  }
  // Cuts out the ten characters of the amount column with their blanks, so expected values are
  // padded on the left, as in "   -178.64".
  static std::string Amount(int line) { return ColumnText(LineText(line), 68, 77); }
};

// The net sum is 74.00 + 30.00 + 50.00 = 154.00, without the alternative's 99.00; 16 % of it is
// 24.64 and the gross amount 178.64. Command 'r' stores net and VAT apart, command 'c' adds them
// again.
TEST_F(SiteBookingsTest, TheInvoiceIsBookedWithItsNetAmountAndVatAndReadBackGross) {
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  AnswerSite(script, "B1");
  BookConstructionSite('r');
  EXPECT_EQ(script.lastMessage().text, "Abschlagsrechnung wurde auf Baustelle Nr. B1 gebucht.");
  const auto bookings = SiteBookings("B1");
  ASSERT_EQ(bookings.size(), 1u);
  const BookingRecord& b = bookings[0];
  EXPECT_EQ(b.kind, 6);
  EXPECT_EQ(b.item.str(), "R-1001");
  // The expected number goes through Real48 as well: 24.64 has no exact binary form, so a
  // comparison with the long double itself would fail on the rounding. The booking's quantity
  // field carries the VAT here.
  EXPECT_EQ(b.amount.value(), Real48(154.0L).value());
  EXPECT_EQ(b.quantity.value(), Real48(24.64L).value());
  EXPECT_EQ(b.origin, 255);
  // The booking takes the day it is made, not the 15.03.01 printed on the invoice.
  EXPECT_EQ(b.date, foundation::GetToday());
  EXPECT_EQ(std::string(b.remark, 10), ShortStr(10, ' '));

  // Read back under the VAT line: the gross amount, then the VAT.
  AnswerSite(script, "B1");
  BookConstructionSite('c');
  const ShortStr date = FormatBookingDate(foundation::GetToday());
  EXPECT_EQ(LineText(13),
            documents::ClosingLineText(ShortStr(16, ' ') + "Rechnung vom " + date + "    Nr.:  R-1001    ",
                                       "DM ", foundation::Decimal::OfStored(-178.64L)) +
                "   ");
  EXPECT_EQ(Amount(13), "   -178.64");
  EXPECT_EQ(documents::LineTypeOf(13), documents::kSurchargeLine);
  // Document lines hold code page 437, where \x84 is the a-umlaut, while the messages checked
  // elsewhere are UTF-8.
  EXPECT_EQ(LineText(14),
            foundation::FitToLength(ShortStr(16, ' ') + "(Betrag enth\x84lt:     -24.64 DM  Mwst.)", 80));
  // The VAT is already part of the gross amount above, so it stands in the text alone and its
  // amount column stays blank.
  EXPECT_EQ(Amount(14), ShortStr(10, ' '));
}

TEST_F(SiteBookingsTest, BookingTheSameInvoiceAgainAsksFirst) {
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  AnswerSite(script, "B1");
  BookConstructionSite('r');
  AnswerSite(script, "B1");
  // The Yes goes to the command's first question, the No to the question about overwriting.
  script.answerNext(ModalResult::Yes).answerNext(ModalResult::No);
  // Drops the messages of the first booking, so the count and the index below refer to the second
  // run alone.
  script.clearMessages();
  BookConstructionSite('r');
  ASSERT_EQ(script.messages().size(), 2u) << "no notice when nothing was booked";
  EXPECT_EQ(script.messages()[1].text, "Soll die Rechnung \"R-1001\" ueberschrieben werden?");
  EXPECT_EQ(SiteBookings("B1").size(), 1u);
}

// SetUp stored a project for "B1" but none for "B9". Command 'r' needs an existing site, unlike
// command 'u', which creates one.
TEST_F(SiteBookingsTest, ASiteThatMustExistIsRefused) {
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  AnswerSite(script, "B9");
  BookConstructionSite('r');
  EXPECT_EQ(script.lastMessage().text, "Baustelle existiert nicht!");
  EXPECT_EQ(SiteBookings("B9").size(), 0u);
}

struct PaymentCase {
  const char* name;
  bool vatLine;
  Extended rate;
  Extended amount;
  ModalResult netAnswer;
  const char* first;
  const char* second;  // nullptr: no VAT line follows
};

class PaymentTest : public SiteBookingsTest, public ::testing::WithParamInterface<PaymentCase> {};

// At 19 % a gross payment of 119 holds 119 * 19 / 119 = 19 VAT, and a net payment of 100 gets 19
// added. Both answers must therefore end in the same two lines, -119.00 and -19.00.
TEST_P(PaymentTest, PaymentsReadBack) {
  const PaymentCase& c = GetParam();
  // The VAT line was inserted in SetUp, before this rate was set, so the rate has to be in place
  // before the command runs.
  foundation::config().vatRate = Real48(c.rate);
  if (!c.vatLine) {
    documents::SetLineType(11, documents::kFreeLine);
    documents::StoreLineText(11, "");
  }
  Book(Payment(1, c.amount, 0, 0));
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  AnswerSite(script, "B1");
  // The answer is queued in the cases without a VAT line too. There a Yes must change nothing: 80
  // stays 80.00 and does not become 92.80.
  script.answerNext(c.netAnswer);
  BookConstructionSite('a');
  EXPECT_EQ(Amount(13), c.first);
  EXPECT_EQ(ColumnText(LineText(13), 17, 29), "a Konto vom: ");
  if (c.second) {
    // The VAT stands inside the remark text and not in the amount column, hence a search and not a
    // comparison.
    EXPECT_NE(LineText(14).find(c.second), ShortStr::npos) << LineText(14);
    ASSERT_FALSE(script.messages().empty());
    EXPECT_NE(script.messages()[0].text.find("/ Wurde Netto-Betrag gebucht?"), std::string::npos);
  } else {
    // Without a VAT line a payment takes one line, so the next one must still be free.
    EXPECT_EQ(documents::LineTypeOf(14), documents::kFreeLine);
  }
}

// The name of each case becomes part of the test name, so it has to be unique and made of letters,
// digits or underscores. In the last case "-999999.99" fills all ten characters of the column.
INSTANTIATE_TEST_SUITE_P(
    Cases, PaymentTest,
    ::testing::Values(
        PaymentCase{"GrossAnswerNo", true, 19, 119, ModalResult::No, "   -119.00", "    -19.00"},
        PaymentCase{"NetAnswerYes", true, 19, 100, ModalResult::Yes, "   -119.00", "    -19.00"},
        // At a rate of 0 a gross amount holds no VAT: no division by zero.
        PaymentCase{"RateZeroGross", true, 0, 50, ModalResult::No, "    -50.00", "      0.00"},
        PaymentCase{"WithoutVatLine", false, 16, 80, ModalResult::Yes, "    -80.00", nullptr},
        PaymentCase{"AtTheColumnsEdge", false, 16, 999999.99L, ModalResult::Yes, "-999999.99", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A payment keeps its amount: one beyond its column (the column holds
// -999,999.99 at the least) could only show asterisks that count 0, so the
// reading stops at it with the overflow notice and inserts nothing.
TEST_F(SiteBookingsTest, APaymentBeyondItsColumnStopsTheReadingWithTheOverflowNotice) {
  // With the VAT line gone the payment keeps the amount it was booked with and no net question
  // comes first.
  documents::SetLineType(11, documents::kFreeLine);
  documents::StoreLineText(11, "");
  // "-1000000.00" has eleven characters, one more than the column holds.
  Book(Payment(1, 1000000, 0, 0));
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  AnswerSite(script, "B1");
  BookConstructionSite('a');
  EXPECT_EQ(documents::LineTypeOf(13), documents::kFreeLine) << LineText(13);
  EXPECT_EQ(script.lastMessage().text, documents::kAmountOverflowNotice);
}

TEST_F(SiteBookingsTest, AFullDocumentStopsWithErrorFiftyAndKeepsTheLinesInserted) {
  // A small store of 100 lines takes the place of the fixture's. With 97 of them filled, three are
  // left for five payments of one line each, so the reading has to break off midway.
  documents::AllocateLineStore(100, 10);
  documents::editor().CursorLine = 1;
  for (int i = 1; i <= 97; ++i) SetLine(i, documents::kTextLine, "x");
  PlaceCursor(97);
  for (int i = 0; i < 5; ++i) Book(Payment(1, 10 + i, 0, 0, "Z-" + std::to_string(i)));
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  AnswerSite(script, "B1");
  BookConstructionSite('a');
  // The error text is kept in code page 437 and the message shown in UTF-8, so it is converted
  // before the search.
  EXPECT_NE(script.lastMessage().text.find(plat::Cp437ToUtf8(documents::DocErrorText(50))), std::string::npos)
      << script.lastMessage().text;
  EXPECT_EQ(documents::LineTypeOf(97), documents::kSurchargeLine) << "what was inserted stays";
}

// Kinds follow the article prefix: m- gives 3 and g- gives 4. Articles with l- are booked after a
// question of their own, those with L- not even after a Yes.
TEST_F(SiteBookingsTest, MaterialIsBookedByKindAndLabourOnlyWhenAsked) {
  master_.Article("m-1", 4, 6);
  master_.Article("g-2", 20, 30);
  master_.Article("l-3", 30, 45);
  master_.Article("L-4", 30, 45);
  // These nodes hang on position 1, whose line has the quantity 2, so each booked quantity is
  // twice the node's.
  Position(1).materials = {testing::Node("m-1", 3, 4), testing::Node("g-2", 1, 20),
                           testing::Node("l-3", 2, 30), testing::Node("L-4", 1, 30)};
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  AnswerSite(script, "B1");
  // Yes to the booking as such, No to the labour question that follows it.
  script.answerNext(ModalResult::Yes).answerNext(ModalResult::No);
  BookConstructionSite('m');
  EXPECT_EQ(script.messages()[1].text, "Auch Lohn-Artikel (l-) verbuchen?");
  EXPECT_EQ(script.lastMessage().text, "Materialdaten wurden von Baustelle Nr. B1 abgebucht.");
  auto bookings = SiteBookings("B1");
  ASSERT_EQ(bookings.size(), 2u);
  // Found by item, so the checks do not depend on the key order in which SiteBookings returns
  // them.
  std::map<std::string, BookingRecord> by;
  for (const auto& b : bookings) by[b.item.str()] = b;
  EXPECT_EQ(by["m-1"].kind, 3);
  EXPECT_EQ(by["m-1"].quantity.value(), 6) << "3 per unit times the line's 2";
  // 3 * 2 = 6 pieces at the node's price of 4, not at the article's second price of 6, which would
  // give 36.
  EXPECT_EQ(by["m-1"].amount.value(), 24);
  EXPECT_EQ(std::string(by["m-1"].remark, 10), "R-1001    ");
  EXPECT_EQ(by["g-2"].kind, 4);

  AnswerSite(script, "B1");
  script.answerNext(ModalResult::Yes).answerNext(ModalResult::Yes);
  BookConstructionSite('m');
  bookings = SiteBookings("B1");
  // The second run adds m-1, g-2 and l-3 to the two bookings already there. Unlike an invoice,
  // material booked again does not replace the earlier records.
  EXPECT_EQ(bookings.size(), 5u) << "l- after yes, L- never";
}

// The success notice follows only bookings that are in the file: with the
// lock "baust" held by another station, or a disk that refuses the writes,
// nothing of the change stays and the notice names what was not booked.
TEST_F(SiteBookingsTest, AMaterialBookingThatFailsSaysWhatWasNotBooked) {
  master_.Article("m-1", 4, 6);
  master_.Article("g-2", 20, 30);
  Position(1).materials = {testing::Node("m-1", 3, 4), testing::Node("g-2", 1, 20)};
  const std::string notBooked =
      "Materialdaten wurden NICHT von Baustelle Nr. B1 abgebucht! Nicht gebucht: 2 Buchung(en): ";
  // A disk that refuses every write to the booking set.
  struct FullDisk {
    // The value the tap returns becomes the result of the file operation: ENOSPC lets the write
    // fail, 0 lets it pass. The path check confines this to the booking set, so reads and other
    // files go on working.
    FullDisk() {
      plat::SetFileTap(
          [](const plat::FileEvent& e, void*) {
            const bool booking = e.path.find("/bau/buch") != std::string::npos;
            return booking && e.kind == plat::FileEvent::Kind::Write ? ENOSPC : 0;
          },
          nullptr);
    }
    // The tap applies to the whole process. It must be gone before SiteBookings reads the file and
    // before the last, successful run.
    ~FullDisk() { plat::SetFileTap(nullptr, nullptr); }
  };
  for (const std::string failure : {"lock refused", "write refused"}) {
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    AnswerSite(script, "B1");
    script.answerNext(ModalResult::Yes);
    if (failure == "lock refused") {
      locks_.heldByOthers.insert("baust");
      BookConstructionSite('m');
      locks_.heldByOthers.clear();
    } else {
      FullDisk full;
      // The database error ends the command as every such error does.
      EXPECT_THROW(BookConstructionSite('m'), foundation::EIsam);
    }
    // The full stop matters: the success notice ends in "abgebucht.", while the failure notice has
    // "abgebucht!" and must not be caught here.
    for (const auto& m : script.messages())
      EXPECT_EQ(m.text.find("abgebucht."), std::string::npos) << failure << ": " << m.text;
    const std::string& told = script.lastMessage().text;
    // Searching backwards from position 0 can match at the start alone, so this tests the
    // beginning of the message.
    EXPECT_EQ(told.rfind(notBooked, 0), 0u) << failure << ": " << told;
    EXPECT_NE(told.find("m-1"), std::string::npos) << failure;
    EXPECT_NE(told.find("g-2"), std::string::npos) << failure;
    EXPECT_TRUE(SiteBookings("B1").empty()) << failure;
  }
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  AnswerSite(script, "B1");
  script.answerNext(ModalResult::Yes);
  BookConstructionSite('m');
  EXPECT_EQ(script.lastMessage().text, "Materialdaten wurden von Baustelle Nr. B1 abgebucht.");
  // Exactly two records, so neither failed round left a booking behind that shows up later.
  EXPECT_EQ(SiteBookings("B1").size(), 2u);
}

TEST_F(SiteBookingsTest, ADownPaymentInvoiceThatCannotBeBookedIsTold) {
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  AnswerSite(script, "B1");
  script.answerNext(ModalResult::Yes);
  locks_.heldByOthers.insert("baust");
  BookConstructionSite('r');
  EXPECT_EQ(script.lastMessage().text,
            "Die Abschlagsrechnung R-1001 wurde nicht auf Baustelle Nr. B1 gebucht!");
  // The lock is still held by the other station at this point; reading the bookings does not need
  // it.
  EXPECT_TRUE(SiteBookings("B1").empty());
}

// A document's materials go to the site in one change of the booking set:
// its syncs are as many for twelve materials as for one.
TEST_F(SiteBookingsTest, MaterialIsBookedInOneChangeWhateverItsCount) {
  // Runs one material booking and returns its syncs. The articles are created before the tap is
  // set, so their own syncs are not counted, and assigning the nodes replaces those of the run
  // before.
  const auto syncsOfBooking = [&](const std::string& prefix, int materials) {
    std::vector<documents::MaterialNode> nodes;
    for (int i = 1; i <= materials; ++i) {
      const ShortStr name = prefix + std::to_string(i);
      master_.Article(name, 4, 6);
      nodes.push_back(testing::Node(name, 1, 4));
    }
    Position(1).materials = nodes;
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    AnswerSite(script, "B1");
    script.answerNext(ModalResult::Yes);
    int syncs = 0;
    plat::SetFileTap(
        [](const plat::FileEvent& e, void* count) {
          if (e.kind == plat::FileEvent::Kind::Sync) ++*static_cast<int*>(count);
          return 0;
        },
        &syncs);
    BookConstructionSite('m');
    // The tap points to the local counter, so it has to be removed before the function returns.
    plat::SetFileTap(nullptr, nullptr);
    return syncs;
  };
  const int one = syncsOfBooking("m-", 1);
  // Without this check two counts of 0 would pass as equal.
  EXPECT_GT(one, 0);
  EXPECT_EQ(syncsOfBooking("n-", 12), one);
  EXPECT_EQ(SiteBookings("B1").size(), 13u);
}

// Labour of kind 0 comes back with "L-" before its item, material under its own number, and the
// invoice booking of kind 6 is passed over.
TEST_F(SiteBookingsTest, BookingsReadBackAsPositionsFilteredByRemark) {
  BookingRecord labour = Payment(0, 0, 1.5, 0, "MONT");
  std::memcpy(labour.remark, "AUF-7     ", 10);
  Book(labour);
  BookingRecord material = Payment(3, 0, 4, 0, "m-1");
  std::memcpy(material.remark, "AUF-8     ", 10);
  Book(material);
  Book(Payment(6, 100, 16, 255, "R-1"));
  std::vector<ShortStr> written;
  // Replaces the article writer: it inserts a line at the cursor with quantity 1. The 1.5 and 4
  // checked below must therefore have been set by the command afterwards.
  siteBookingSeams().writeArticlePosition = [&](const ShortStr& number) {
    written.push_back(number);
    const int line = documents::editor().CursorLine;
    ASSERT_TRUE(documents::InsertLines(line, 1));
    SetPosition(line, "9", 1, number, 10);
  };
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  AnswerSite(script, "B1");
  script.onForm("TBUCH_EINLESEN", [](plat::Form& f) { plat::ui::clickTag(f, 1); });
  BookConstructionSite('b');
  ASSERT_EQ(written, (std::vector<ShortStr>{"L-MONT", "m-1"}));
  std::map<std::string, Extended> quantities;
  // Reads the three lines from the old cursor line on. Keyed by text, the check does not depend on
  // the order of the lines.
  for (int line = 13; line <= 15; ++line)
    quantities[foundation::TrimBlanks(documents::GetLineText(line))] = documents::GetLineQuantity(line);
  EXPECT_EQ(quantities["L-MONT"], 1.5);
  EXPECT_EQ(quantities["m-1"], 4);

  written.clear();
  AnswerSite(script, "B1");
  script.onForm("TBUCH_EINLESEN", [](plat::Form& f) {
    // The filter is typed without the blanks that fill the stored remark, and still has to match
    // "AUF-8     ".
    plat::ui::typeInto(f, 100, "AUF-8");
    plat::ui::clickTag(f, 1);
  });
  BookConstructionSite('b');
  EXPECT_EQ(written, (std::vector<ShortStr>{"m-1"}));
}

// A position the writer could not insert stops the reading with error 50;
// what was written before stays.
TEST_F(SiteBookingsTest, ARefusedPositionStopsTheReadingWithErrorFifty) {
  for (const char* number : {"m-1", "m-2", "m-3"}) Book(Payment(3, 0, 1, 0, number));
  std::vector<ShortStr> written;
  siteBookingSeams().writeArticlePosition = [&](const ShortStr& number) {
    written.push_back(number);
    if (written.size() == 2) {
      // The writer returns nothing, so a refused insertion reaches the command through this flag
      // of the line store.
      documents::lineStore().InsertLinesOk = false;
      return;
    }
    const int line = documents::editor().CursorLine;
    ASSERT_TRUE(documents::InsertLines(line, 1));
    SetPosition(line, "9", 1, number, 10);
  };
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  AnswerSite(script, "B1");
  script.onForm("TBUCH_EINLESEN", [](plat::Form& f) { plat::ui::clickTag(f, 1); });
  BookConstructionSite('b');
  EXPECT_EQ(written.size(), 2u) << "the third booking is not read";
  EXPECT_NE(script.lastMessage().text.find(plat::Cp437ToUtf8(documents::DocErrorText(50))), std::string::npos)
      << script.lastMessage().text;
  int positions = 0;
  // Goes through the whole document, since the test is about what remains and not where it stands.
  for (int line = 1; line <= documents::lineStore().LineCapacity; ++line)
    positions += foundation::TrimBlanks(documents::GetLineText(line)) == "m-1";
  EXPECT_EQ(positions, 1);
}

// A booked quantity whose total its column cannot show takes its position
// back and stops the reading with the overflow notice; at the column's edge
// it is read. At 10.10 a unit 99,009.90 gives 999,999.99, the next quantity
// 1,000,000.09.
TEST_F(SiteBookingsTest, AQuantityWhoseTotalIsBeyondItsColumnStopsTheReading) {
  for (const bool fits : {true, false}) {
    SCOPED_TRACE(fits);
    // Each round reads its own bookings, by their remark, as positions of its own.
    const std::string remark = fits ? "EDGE" : "OVER";
    const std::string item = fits ? "e-" : "o-";
    // The middle quantity is the one under test. The 4 before it must stay with 4 * 10.10 = 40.40,
    // and the 1 after it shows whether the reading went on.
    const Extended quantities[] = {4, fits ? 99009.90L : 99009.91L, 1};
    for (int i = 0; i < 3; ++i) {
      BookingRecord b = Payment(3, 0, quantities[i], 0, item + std::to_string(i + 1));
      std::memcpy(b.remark, (remark + "      ").c_str(), 10);
      Book(b);
    }
    std::vector<ShortStr> written;
    siteBookingSeams().writeArticlePosition = [&](const ShortStr& number) {
      written.push_back(number);
      const int line = documents::editor().CursorLine;
      ASSERT_TRUE(documents::InsertLines(line, 1));
      SetPosition(line, "9", 1, number, 10.10L);
    };
    // The index at the last line serves as the count of positions. It is taken anew in each round,
    // because the second finds the invoice's positions and those of the first.
    const int positionsBefore = documents::PositionIndexOfLine(documents::lineStore().LineCapacity);
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    AnswerSite(script, "B1");
    script.onForm("TBUCH_EINLESEN", [&](plat::Form& f) {
      plat::ui::typeInto(f, 100, remark);
      plat::ui::clickTag(f, 1);
    });
    BookConstructionSite('b');
    std::map<std::string, std::string> totals;
    for (int line = 1; line <= documents::lineStore().LineCapacity; ++line)
      if (documents::IsPositionLine(line))
        totals[foundation::TrimBlanks(documents::GetLineText(line))] = foundation::TrimBlanks(
            documents::ColumnText(documents::LineText(line), documents::ColumnsFor(false).total));
    const int positions = documents::PositionIndexOfLine(documents::lineStore().LineCapacity);
    if (fits) {
      EXPECT_EQ(written.size(), 3u);
      EXPECT_EQ(totals[item + "2"], "999999.99");
      EXPECT_EQ(positions, positionsBefore + 3);
      for (const auto& m : script.messages()) EXPECT_NE(m.text, documents::kAmountOverflowNotice);
    } else {
      // The writer was called for the second booking too; its position went in and was taken out
      // again once the total did not fit.
      EXPECT_EQ(written.size(), 2u) << "the third booking is not read";
      // Uses count, because the index operator would create the missing entry.
      EXPECT_EQ(totals.count(item + "2"), 0u);
      EXPECT_EQ(totals[item + "1"], "40.40");
      EXPECT_EQ(positions, positionsBefore + 1);
      EXPECT_EQ(script.lastMessage().text, documents::kAmountOverflowNotice);
    }
  }
}

// EK totals: labour 2 * 20 + 24 = 64, material 2 * 8 + 5 * 6 = 46, together 110. The project gets
// the net 154.00 without VAT.
TEST_F(SiteBookingsTest, TheCostingIsHandedOverAsTheSitesObjectData) {
  documents::documentAddress().current[1] = "Firma";
  documents::documentAddress().current[2] = "Muster GmbH";
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  AnswerSite(script, "B7");
  // The form is confirmed as it opens, so the designation checked below is the one proposed from
  // the subject line of the invoice.
  script.onForm("TBAUSTBEZ", [](plat::Form& f) { plat::ui::clickTag(f, 1); });
  BookConstructionSite('u');
  // The literal is split because a "b" right after \xBC would be read as another hex digit.
  EXPECT_EQ(script.lastMessage().text,
            "Objektdaten wurden auf Baustelle Nr. B7 \xC3\xBC"
            "bertragen...");
  ASSERT_TRUE(OpenProjectFile());
  foundation::IsamRef ref = 0;
  foundation::IsamFindKey(siteFiles().projectFile, 1, ref, "B7");
  ProjectRecord p;
  foundation::IsamGetRecord(siteFiles().projectFile, ref, &p, sizeof p);
  CloseProjectFile();
  EXPECT_EQ(p.designation.str(), "Betreff: Neubau Halle");
  EXPECT_EQ(p.lines[1].str(), "Muster GmbH");
  EXPECT_EQ(p.values[kProjectTotalVk].value(), Real48(154.0L).value());
  EXPECT_EQ(p.values[kProjectTotalEk].value(), Real48(110.0L).value()) << "labour 64, material 46";
  EXPECT_EQ(p.values[kProjectLabourEk].value(), Real48(64.0L).value());
  // The project takes the date printed on the invoice, where a down-payment booking takes today's.
  EXPECT_EQ(p.dates[0], foundation::DMYToDayNumber(15, 3, 2001));

  AnswerSite(script, "B7");
  script.onForm("TBAUSTBEZ", [](plat::Form& f) { plat::ui::clickTag(f, 1); });
  script.answerNext(ModalResult::No);
  script.clearMessages();
  BookConstructionSite('u');
  // The question is the last message, so after a No there is no success notice.
  EXPECT_EQ(script.lastMessage().text,
            "Baustelle existiert bereits! \xC3\x9C"
            "berschreiben ?");
}

TEST_F(SiteBookingsTest, CommandsAreWired) {
  RegisterSitesOrdersAndLists();
  for (int c : {39, 81, 82, 83, 84, 1631, 1632, 1633, 1634, 1635, 1636})
    EXPECT_NE(documents::FindOperation(documents::OperationKind::Command, c), nullptr) << c;
  for (int f : {17, 30})
    EXPECT_NE(documents::FindOperation(documents::OperationKind::SpecialFunction, f), nullptr);
  const auto& hooks = output::purchaseOrderHooks();
  EXPECT_TRUE(hooks.open && hooks.close && hooks.deleteOrder);
  auto& dialog = documents::transferServices().runCreatePurchaseOrderDialog;
  ASSERT_TRUE(dialog);
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  script.onForm("TFBestellung", [](plat::Form& f) {
    // One typed value fills both fields of the choice, the supplier key and the article prefix.
    plat::ui::typeInto(f, 100, "AB-");
    plat::ui::clickTag(f, 1);
  });
  documents::PurchaseOrderChoice choice;
  EXPECT_TRUE(dialog(choice));
  EXPECT_EQ(choice.supplierKey, "AB-");
  EXPECT_EQ(choice.articlePrefix, "AB-");
  // The registrations are global, so they are undone here before other tests run.
  documents::ClearOperations();
  documents::ResetTransferServices();
  output::purchaseOrderHooks() = {};
}

}  // namespace
}  // namespace costing
