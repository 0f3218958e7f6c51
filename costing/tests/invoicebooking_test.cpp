/*
 * Books the fixture's invoice through BookInvoice and checks what reaches rabuch.dat and
 * rabuch.zus in the client directory. The two files run in parallel: record n of the companion
 * (205 bytes) belongs to record n of the book (53 bytes), and a split adds continuation records to
 * both. The tests read the files back as raw bytes or as typed records, and follow the messages
 * through boxes_ and the booking dialog through shown_. Settings and document live in shared
 * state, so a test sets the split setting and queues its message answers before it calls
 * BookInvoice.
 */
#include "costing/invoicebooking.h"

#include <gtest/gtest.h>

#include "costing/tests/invoice_fixture.h"
#include "foundation/daynumber.h"
#include "foundation/shortstr.h"
#include "platform/io/file.h"

namespace costing {
namespace {

using foundation::DMYToDayNumber;

class InvoiceBookingTest : public testing::InvoiceTest {
 protected:
  static Extended V(const Real48& r) { return r.value(); }
  // Amounts are compared as decimal text, because a six-byte Real48 seldom holds a value such as
  // 178.64 exactly and a comparison with a literal would depend on rounding.
  std::string Text(const Real48& r) const { return foundation::Decimal::Of(r).text(); }
};

TEST_F(InvoiceBookingTest, BookRecordAndAddressRecordBytes) {
  documents::settings().AccountingSplitSetting = '0';
  ASSERT_TRUE(BookInvoice(""));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].number, "R0001   ");
  EXPECT_EQ(shown_[0].customerName, "Mustermann Bau Gmb");
  EXPECT_EQ(Text(shown_[0].amount), "178.64");
  EXPECT_FALSE(shown_[0].withCostCentre);

  // The expected record is put together field by field: 11 + 7 + 2 + 2 + 11 + 6 + 6 + 8 = 53
  // bytes. Strings carry a length byte and are filled up with zeros, so the std::string
  // constructor needs the explicit length; without it the text would end at the first zero.
  const std::string bytes = BookBytes();
  ASSERT_EQ(bytes.size(), 53u);
  std::string expected;
  expected += std::string("\x08R0001   \0\0", 11);
  // The literal is split after the length byte because a hex escape takes in every hex digit that
  // follows: "\x044711" would be read as one number. "\x1E" before "Firma" further down is split
  // for the same reason.
  expected += std::string(
      "\x04"
      "4711\0\0",
      7);
  // Both dates are stored as 16-bit day numbers, 30 and 10 days after the invoice date 15.03.01,
  // which itself is stored as text at the end of the record.
  const uint16_t due = DMYToDayNumber(14, 4, 2001), cash = DMYToDayNumber(25, 3, 2001);
  expected.append(reinterpret_cast<const char*>(&due), 2);
  expected.append(reinterpret_cast<const char*>(&cash), 2);
  expected += std::string("\x0AMustermann", 11);
  // The booked amount includes the VAT: 154.00 net plus 16 % (24.64) gives 178.64.
  const Real48 amount(178.64L), vat(24.64L);
  expected.append(reinterpret_cast<const char*>(&amount), 6);
  expected.append(reinterpret_cast<const char*>(&vat), 6);
  expected += "15.03.01";
  EXPECT_EQ(bytes, expected);

  const std::string companion = CompanionBytes();
  ASSERT_EQ(companion.size(), 205u);
  EXPECT_EQ(companion.substr(0, 41), "\x28Mustermann Bau GmbH" + std::string(21, ' '));
  EXPECT_EQ(companion.substr(82, 41), "\x28" + std::string(40, ' '));
  EXPECT_EQ(companion[164], '\x14');
  EXPECT_EQ(companion.substr(165, 31),
            "\x1E"
            "Firma" +
                std::string(25, ' '));
  // The book record has room for ten characters of the name, "Mustermann"; the next eight go here.
  // Together they make the 18 characters the dialog showed, "Mustermann Bau Gmb". The field ends
  // the record: 196 + 9 = 205.
  EXPECT_EQ(companion.substr(196, 9), "\x08 Bau Gmb");
  EXPECT_EQ(boxes_.lastMessage().text, "Buchung in Fibu-Stapeldatei/RA-Buch ist erfolgt");
  EXPECT_FALSE(plat::FileExists(Client() + "rabuch.jnl"));
}

TEST_F(InvoiceBookingTest, SplitsOfEachSetting) {
  // Whatever the setting, the split amounts add up to the net total of 154: 60 + 94, 104 + 50, or
  // the whole sum on the cost centre. The '/' case alone carries VAT in the split and counts one
  // entry instead of five.
  const struct {
    char setting;
    std::vector<std::string> names;
    std::vector<std::string> amounts;
    std::vector<std::string> vats;
    uint8_t count;
  } cases[] = {
      {'.', {"1", "2", "3", "4", ""}, {"60", "94", "0", "0", "0"}, {"0", "0", "0", "0", "0"}, 5},
      {'3', {"100", "200", "", "", ""}, {"104", "50", "0", "0", "0"}, {"0", "0", "0", "0", "0"}, 5},
      {'/', {"KST-7", "", "", "", ""}, {"154", "0", "0", "0", "0"}, {"24.64", "0", "0", "0", "0"}, 1},
  };
  // Every case needs a fresh book. With R0001 still in it from the case before, the booking would
  // ask about overwriting and the record counts would no longer be two.
  for (const auto& c : cases) {
    (void)plat::RemoveFile(Client() + "rabuch.dat");  // not there in every case
    (void)plat::RemoveFile(Client() + "rabuch.zus");  // not there in every case
    documents::settings().AccountingSplitSetting = c.setting;
    ASSERT_TRUE(BookInvoice("KST-7")) << c.setting;
    EXPECT_EQ(shown_.back().withCostCentre, c.setting == '/');
    const auto book = Book();
    const auto companion = Companion();
    ASSERT_EQ(book.size(), 2u) << c.setting;
    ASSERT_EQ(companion.size(), 2u);
    // A continuation record is told from a main record by its name, four 0x0A characters and
    // "001001", and by its zero date. It repeats number and amount, while the split itself stands
    // in the companion record of the same index.
    EXPECT_EQ(book[1].name.str(), std::string(4, '\x0A') + "001001");
    EXPECT_EQ(book[1].dateText(), "00.00.00");
    EXPECT_EQ(book[1].number.str(), "R0001   ");
    EXPECT_EQ(Text(book[1].amount), "178.64");
    const auto split = As<InvoiceBookSplitRecord>(companion[1]);
    EXPECT_EQ(split.subject.str(), documents::PadLine("Betreff: Neubau Halle").substr(0, 70));
    EXPECT_EQ(split.terms.str(), "NETTO30");
    EXPECT_EQ(split.count, c.count);
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(split.names[k].str(), c.names[k]) << c.setting << k;
      EXPECT_EQ(Text(split.amounts[k]), c.amounts[k]) << c.setting << k;
      EXPECT_EQ(Text(split.vats[k]), c.vats[k]) << c.setting << k;
    }
    // The split data ends at byte 198; the seven zeros bring it to the 205 bytes of an address
    // record, so both kinds can share one file.
    EXPECT_EQ(companion[1].substr(198), std::string(7, '\0'));
  }
}

TEST_F(InvoiceBookingTest, AGrossDocumentBooksTheVatOfItsComposition) {
  documents::DeleteLines(15, 1);
  documents::InsertVatBreakdown(15, false);
  documents::settings().AccountingSplitSetting = '0';
  ASSERT_TRUE(BookInvoice(""));
  const auto book = Book();
  ASSERT_EQ(book.size(), 1u);
  // Here 154 already contains the VAT, so nothing is added to it; the tax is taken out instead:
  // 154 x 16 / 116 = 21.24.
  EXPECT_EQ(Text(book[0].amount), "154");
  EXPECT_EQ(Text(book[0].vat), "21.24");
}

TEST_F(InvoiceBookingTest, ReBookingInPlaceOrRemovedAndAppended) {
  documents::settings().AccountingSplitSetting = '0';
  ASSERT_TRUE(BookInvoice(""));
  MakeInvoice(*this, "R0002");
  ASSERT_TRUE(BookInvoice(""));
  // The invoice is rebuilt with a changed position that raises the net total from 154 to 164. The
  // new amount, 164 x 1.16 = 190.24, shows below that the record was really rewritten.
  MakeInvoice(*this, "R0001");
  SetPosition(13, "200.01", 6, "pos 200.01", 10);
  // R0001 booked again under a setting, the overwrite question answered yes.
  const auto rebook = [&](char setting) {
    documents::settings().AccountingSplitSetting = setting;
    // The answer has to be queued before the booking, which asks during the call. EXPECT_TRUE is
    // used because an ASSERT cannot stand in a lambda that returns a value.
    boxes_.answerNext(plat::ModalResult::Yes);
    EXPECT_TRUE(BookInvoice(""));
    return Book();
  };
  auto book = rebook('0');
  ASSERT_EQ(book.size(), 2u) << "setting '0' overwrites in place";
  EXPECT_EQ(Text(book[0].amount), "190.24");
  EXPECT_EQ(book[1].number.str(), "R0002   ");

  // A split entry does not fit where the plain one stood: the old one is
  // marked removed and the new one appended, R0002 stays whole.
  book = rebook('.');
  // Four records: the removed R0001, R0002 untouched, then the new R0001 with its continuation.
  // Removal blanks number, date and amount but deletes nothing, so the indexes of later records do
  // not shift.
  ASSERT_EQ(book.size(), 4u);
  EXPECT_EQ(book[0].number.str(), "#####");
  EXPECT_EQ(book[0].dateText(), "00.00.00");
  EXPECT_EQ(V(book[0].amount), 0);
  EXPECT_EQ(book[0].customerNumber.str(), "4711") << "other fields stay";
  EXPECT_EQ(book[1].number.str(), "R0002   ");
  EXPECT_EQ(book[2].number.str(), "R0001   ");
  EXPECT_EQ(book[3].name.str(), std::string(4, '\x0A') + "001001");
  EXPECT_EQ(Companion().size(), 4u);

  // The same split again fits in place.
  EXPECT_EQ(rebook('.').size(), 4u);

  // Setting '3' always marks the old entry removed and appends.
  book = rebook('3');
  // Two records are appended to the four. The old main record at index 2 is marked, while its
  // continuation stays behind it at index 3.
  ASSERT_EQ(book.size(), 6u);
  EXPECT_EQ(book[2].number.str(), "#####");
  EXPECT_EQ(book[4].number.str(), "R0001   ");

  // More continuation records follow the old entry than the new one needs:
  // in place, the leftover split would read as the new entry's.
  book = rebook('0');
  // The plain entry adds a single record, 6 + 1 = 7, and the companion grows with it.
  ASSERT_EQ(book.size(), 7u);
  EXPECT_EQ(book[4].number.str(), "#####");
  EXPECT_EQ(book[6].number.str(), "R0001   ");
  EXPECT_EQ(Companion().size(), 7u);
}

TEST_F(InvoiceBookingTest, NothingIsWrittenAfterNoOrARefusedOverwrite) {
  documents::settings().AccountingSplitSetting = '0';
  // Two refusals are covered: first the booking dialog, before the book file exists, then the
  // overwrite question, after which the existing book must be unchanged byte for byte.
  answer_ = false;
  EXPECT_FALSE(BookInvoice(""));
  EXPECT_FALSE(plat::FileExists(Client() + "rabuch.dat"));
  answer_ = true;
  ASSERT_TRUE(BookInvoice(""));
  const std::string before = BookBytes();
  boxes_.answerNext(plat::ModalResult::No);
  EXPECT_FALSE(BookInvoice(""));
  EXPECT_EQ(boxes_.lastMessage().text, "Rechnungsnummer ist in RA-Buch schon vorhanden! Überschreiben ?");
  EXPECT_EQ(BookBytes(), before);
  // With the invoice check on the booking overwrites without asking.
  documents::settings().InvoiceCheckOption = '1';
  const std::size_t boxes = boxes_.messages().size();
  EXPECT_TRUE(BookInvoice(""));
  EXPECT_EQ(boxes_.messages().size(), boxes + 1) << "only the notice of the booking";
}

TEST_F(InvoiceBookingTest, AnInvalidDateIsRefused) {
  for (const char* text : {"        ", "31.02.01", "01.06.2079"}) {
    SetLine(2, documents::kTextLine, ShortStr(59, ' ') + text);
    EXPECT_FALSE(BookInvoice("")) << text;
    EXPECT_EQ(boxes_.lastMessage().text, "Das Rechnungsdatum ist ungültig!") << text;
    EXPECT_FALSE(plat::FileExists(Client() + "rabuch.dat"));
  }
}

TEST_F(InvoiceBookingTest, AnIoErrorFailsTheBooking) {
  // A directory under the name of the book file makes opening it fail, which provokes a real I/O
  // error without touching access rights.
  EXPECT_TRUE(plat::CreateDirectories(Client() + "rabuch.dat"));
  EXPECT_FALSE(BookInvoice(""));
  EXPECT_NE(boxes_.lastMessage().text.find("Fehler"), std::string::npos);
}

TEST_F(InvoiceBookingTest, ARefusedLockBooksNothing) {
  locks_.heldByOthers.insert("rabuch");
  EXPECT_FALSE(BookInvoice(""));
  // The lock is asked for before the booking dialog, so a station that cannot get it never sees
  // the dialog.
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(boxes_.lastMessage().text, "Fehler: Funktion wegen Netzwerk-Konflikt abgebrochen");
  EXPECT_FALSE(plat::FileExists(Client() + "rabuch.dat"));
}

TEST_F(InvoiceBookingTest, AShortCompanionIsPaddedSoRecordsStayParallel) {
  documents::settings().AccountingSplitSetting = '.';
  // In mode 1 the booking writes one book record and no companion, even with a split setting.
  // After the change to mode 2 the companion is one record short, and a record of zeros fills the
  // gap before the address and split of R0002 follow.
  documents::settings().InvoiceBookMode = 1;
  ASSERT_TRUE(BookInvoice(""));
  EXPECT_EQ(Book().size(), 1u);
  EXPECT_TRUE(Companion().empty());
  documents::settings().InvoiceBookMode = 2;
  MakeInvoice(*this, "R0002");
  ASSERT_TRUE(BookInvoice(""));
  const auto book = Book();
  const auto companion = Companion();
  ASSERT_EQ(book.size(), 3u);
  ASSERT_EQ(companion.size(), 3u);
  EXPECT_EQ(companion[0], std::string(205, '\0'));
  EXPECT_EQ(As<InvoiceBookAddressRecord>(companion[1]).nameContinuation.str(), " Bau Gmb");
}

TEST_F(InvoiceBookingTest, MoreThanFiftyGroupsKeepFiftyWithANotice) {
  documents::AllocateLineStore(200, 60);
  MakeInvoice(*this, "R0001");
  for (int k = 0; k < 52; ++k) {
    // Gives 52 different groups, from "Aa.1" to "Bz.1"; with the two of the invoice itself that
    // makes 54. The 50 that are kept fill ten split records of five.
    const char number[] = {static_cast<char>('A' + k / 26), static_cast<char>('a' + k % 26), '.', '1', 0};
    CostedPosition(30 + k, 5 + k, number, 1, {1, 0, 0, 0});
  }
  documents::settings().AccountingSplitSetting = '2';
  ASSERT_TRUE(BookInvoice(""));
  int notices = 0;
  for (const auto& m : boxes_.messages())
    notices += m.text.find("Mehr als 50 Kontengruppen") != std::string::npos;
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(Book().size(), 1u + 10u);  // 54 groups found, 50 kept: 10 records
}

TEST_F(InvoiceBookingTest, CheckBeforePrint) {
  EXPECT_TRUE(CheckInvoiceBeforePrint()) << "the check is off";
  documents::settings().InvoiceCheckOption = '1';
  EXPECT_TRUE(CheckInvoiceBeforePrint());
  documents::lineStore().header.vatFlag = 0;
  EXPECT_FALSE(CheckInvoiceBeforePrint());
  EXPECT_EQ(boxes_.lastMessage().text, "Fehler: Mehrwertsteuer-Kennung falsch!");
  // The flag is put back before the address is blanked, so that the second refusal can come from
  // the address alone.
  documents::lineStore().header.vatFlag = 1;
  for (int k = 1; k <= 5; ++k) documents::documentAddress().current[k] = ShortStr(40, ' ');
  EXPECT_FALSE(CheckInvoiceBeforePrint());
  EXPECT_NE(boxes_.lastMessage().text.find("Adresse, Kunden-, Rechnungs- oder Projekt-Nummer fehlt!"),
            std::string::npos);
}

TEST_F(InvoiceBookingTest, TornTailsAreNotReadAndTheNextBookingOverwritesThem) {
  documents::settings().AccountingSplitSetting = '0';
  ASSERT_TRUE(BookInvoice(""));
  const std::string book = BookBytes(), companion = CompanionBytes();
  plat::testkit::WriteFileBytes(Client() + "rabuch.dat", book + "R0002 halb");
  plat::testkit::WriteFileBytes(Client() + "rabuch.zus", companion + "Adresse halb");
  EXPECT_EQ(Book().size(), 1u);
  MakeInvoice(*this, "R0002");
  ASSERT_TRUE(BookInvoice(""));
  // The next record is written at the end of the last whole one, over the tail. Appended behind
  // the ten stray bytes, it would give 116 bytes instead of 106 and stand off the record grid.
  EXPECT_EQ(BookBytes().size(), 2u * 53);
  EXPECT_EQ(CompanionBytes().size(), 2u * 205);
  EXPECT_EQ(BookBytes().substr(0, 53), book);
  EXPECT_EQ(Book()[1].number.str(), "R0002   ");
}

// A booking into a large book reads the book's records to find the number,
// and nothing of the companion: not more than the book's bytes in all.
TEST_F(InvoiceBookingTest, ABookingReadsNoMoreThanTheBookRecords) {
  documents::settings().AccountingSplitSetting = '0';
  constexpr int kEntries = 100000;
  ASSERT_TRUE(BookInvoice(""));
  const std::string one = BookBytes(), address = CompanionBytes();
  std::string book, companion;
  book.reserve(kEntries * one.size());
  companion.reserve(kEntries * address.size());
  for (int k = 0; k < kEntries; ++k) {
    InvoiceBookRecord r = As<InvoiceBookRecord>(one);
    // No number equals R0001, so the search has to run through the whole book and no overwrite
    // question comes up.
    r.number = "A" + std::to_string(k);
    book.append(reinterpret_cast<const char*>(&r), sizeof r);
    companion += address;
  }
  plat::testkit::WriteFileBytes(Client() + "rabuch.dat", book);
  plat::testkit::WriteFileBytes(Client() + "rabuch.zus", companion);
  const uint64_t before = plat::FileBytesRead();
  ASSERT_TRUE(BookInvoice(""));
  // The counter keeps running, so the difference is taken, and it is checked before BookBytes and
  // CompanionBytes read the files themselves.
  EXPECT_LE(plat::FileBytesRead() - before, book.size());
  EXPECT_EQ(BookBytes(), book + one);
  EXPECT_EQ(CompanionBytes(), companion + address);
}

}  // namespace
}  // namespace costing
