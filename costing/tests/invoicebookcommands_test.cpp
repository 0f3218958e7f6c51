/*
 * Drives the invoice book's commands, where 'd' lists or prints, 'r' removes an invoice and 'l'
 * clears the book, and checks lists, messages, printed bytes and files. Hooks replace the dialogs:
 * they hand over what a test has put into print_ and remove_ and keep the shown lines in listed_,
 * while the printer's port is a file in the test's directory. Books come from real bookings of the
 * fixture invoice or, where the stored bytes matter, from records written straight to disk. One
 * test sorts with InvoiceBookOrder directly.
 */
#include "costing/invoicebookcommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "costing/tests/invoice_fixture.h"
#include "documents/docsettings.h"
#include "foundation/bookjournal.h"
#include "foundation/daynumber.h"
#include "foundation/shortstr.h"
#include "output/printengine.h"
#include "output/printparams.h"

namespace costing {
namespace {

class InvoiceBookCommandsTest : public testing::InvoiceTest {
 protected:
  void SetUp() override {
    InvoiceTest::SetUp();
    // With '0' a booking appends one record of 53 bytes; tests that need a continuation record
    // behind the invoice switch to '.'.
    documents::settings().AccountingSplitSetting = '0';
    output::ResetPrintTables();
    output::ResetPrintEngine();
    // Stands in for the printer choice: slot 1 gets a file as its port below, and Printed() reads
    // that file back.
    output::printDialogHooks().setupListOutput = [](const ShortStr&, bool) {
      output::printJob().device = 1;
      output::printJob().slot = 1;
      return true;
    };
    output::PrinterSlot& slot = output::printTables().slot(1);
    slot.pageLength = 72;
    slot.port = dir_ / "port.prn";
    slot.specialChars = {'A', 'O', 'U', 'a', 'o', 'u', 's'};  // the device's umlauts
    output::printEngineOptions().fillLastPage = false;
    auto& d = invoiceBookCommandDialogs();
    // Replaces all parameters the command proposed; a print_ left as it is gives the list by
    // number.
    d.printBook = [this](InvoiceBookPrintParams& p) {
      p = print_;
      return true;
    };
    d.removeInvoice = [this](ShortStr& number) {
      number = remove_;
      return true;
    };
    d.showList = [this](const ShortStr& head, std::size_t count,
                        const std::function<ShortStr(std::size_t)>& line) {
      listHead_ = head;
      listed_.clear();
      for (std::size_t i = 0; i < count; ++i) listed_.push_back(line(i));
    };
  }
  // The hooks capture this, so they are taken out before the fixture ends.
  void TearDown() override {
    invoiceBookCommandDialogs() = InvoiceBookCommandDialogs{};
    output::ResetPrintEngine();
    output::printDialogHooks() = {};
    output::ResetPrintTables();
    InvoiceTest::TearDown();
  }
  // Books the fixture invoice under that number, date and customer.
  void BookAs(const ShortStr& number, const ShortStr& date, const ShortStr& customer) {
    MakeInvoice(*this, number);
    SetLine(2, documents::kTextLine, ShortStr(59, ' ') + date);
    documents::lineStore().header.addressKey = customer;
    // A failure here ends only BookAs, not the test that called it.
    ASSERT_TRUE(BookInvoice(""));
  }
  // A book record as stored: the number's bytes (NULs too), the date
  // characters and a name that tells the records apart.
  static InvoiceBookRecord Entry(std::string_view number, const char* date, const char* name) {
    InvoiceBookRecord r;
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    // Length and characters are set by hand to keep a NUL inside the number, where a C string
    // would end. The number must fit into chars, as nothing here checks it.
    r.number.length = static_cast<uint8_t>(number.size());
    std::memcpy(r.number.chars, number.data(), number.size());
    r.customerNumber = "4711";
    r.name = name;
    r.setDate(date);
    return r;
  }
  static std::string Bytes(const std::vector<InvoiceBookRecord>& records) {
    // Uses the records' memory as the file's content, so the struct must be laid out like the
    // stored record.
    return std::string(reinterpret_cast<const char*>(records.data()),
                       records.size() * sizeof(InvoiceBookRecord));
  }
  // The names of the listed lines, in the list's order.
  std::vector<std::string> ListedNames() const {
    std::vector<std::string> names;
    for (const ShortStr& line : listed_) names.push_back(foundation::TrimBlanks(line.substr(30, 18)));
    return names;
  }
  std::string Printed() const { return plat::testkit::ReadFileBytes(dir_ / "port.prn"); }
  // The heading's umlaut arrives as a plain u, because the slot's specialChars replaces it on the
  // way to the port.
  static std::string Head() {
    return "\r\nRechnungs-Ausgangsbuch fur : " + foundation::TodayAsText("dd.mm.yyyy") +
           "\r\n\r\nNr.  Datum       R-Nummer     Kunden-Nr.     Kundenname       Mwst     Betrag\r\n" +
           std::string(79, '-') + "\r\n";
  }

  InvoiceBookPrintParams print_;
  ShortStr remove_;
  ShortStr listHead_;
  std::vector<ShortStr> listed_;
};

// By date the order is R0002 (10.01.), R0003 (01.02.), R0001 (15.03.), so dates compare as days:
// as text, 01.02.01 would come first. The selection from 10.01. to 01.02. keeps the first two,
// which lie exactly on its bounds.
TEST_F(InvoiceBookCommandsTest, ListSortedByNumberOrDateWithSelection) {
  BookAs("R0003", "01.02.01", "Bauer");
  BookAs("R0001", "15.03.01", "Mustermann Bau GmbH");
  BookAs("R0002", "10.01.01", "Schulz");
  RunInvoiceBookCommand('d');
  EXPECT_EQ(listHead_, kInvoiceBookListHead);
  ASSERT_EQ(listed_.size(), 3u);
  EXPECT_EQ(listed_[0], "R0001       15.03.01  4711    Mustermann Bau Gmb     24.64     178.64");
  EXPECT_EQ(listed_[1].substr(0, 22), "R0002       10.01.01  ");
  print_.byDate = true;
  print_.byNumber = false;
  RunInvoiceBookCommand('d');
  ASSERT_EQ(listed_.size(), 3u);
  EXPECT_EQ(listed_[0].substr(0, 5), "R0002");
  EXPECT_EQ(listed_[2].substr(0, 5), "R0001");
  print_.dateSelection = true;
  print_.from = foundation::DMYToDayNumber(10, 1, 2001);
  print_.to = foundation::DMYToDayNumber(1, 2, 2001);
  RunInvoiceBookCommand('d');
  ASSERT_EQ(listed_.size(), 2u) << "both bounds inclusive";
}

// Equal keys keep the book's order; keys compare as text, character by
// character, a shorter text before a longer one it begins (a number with
// a NUL at its end); an unreadable date sorts as day 65535.
class InvoiceBookOrderTest : public InvoiceBookCommandsTest {
 protected:
  // a0, a2 and a7 share number and date, so only their place in the book can order them. The
  // record named gone carries the mark of a removed invoice and is missing from both expected
  // orders, which is why eight records give seven names.
  static std::vector<InvoiceBookRecord> Records() {
    return {Entry("R2", "10.01.01", "a0"),      Entry("R10", "10.01.01", "a1"),
            Entry("R2", "10.01.01", "a2"),      Entry("R2", "09.01.01", "a3"),
            Entry("#####", "00.00.00", "gone"), Entry(std::string_view("R2\0", 3), "10.01.01", "a5"),
            Entry("R1", "xx.yy.zz", "a6"),      Entry("R2", "10.01.01", "a7")};
  }
  // Day first, then number: a3 is a day earlier, then R10 stands before R2 because '1' is less
  // than '2', and the NUL-ended number follows the plain ones. The unreadable date of a6 comes
  // last.
  static constexpr const char* kByDate[] = {"a3", "a1", "a0", "a2", "a7", "a5", "a6"};
  // Number first, then date: a3 precedes a0, a2 and a7, which have its number but a later day.
  // Here R10 stands before R1 with its unreadable date, and the NUL-ended number before the plain
  // R2.
  static constexpr const char* kByNumber[] = {"a1", "a6", "a5", "a3", "a0", "a2", "a7"};
};

TEST_F(InvoiceBookOrderTest, TheListKeepsEqualKeysInBookOrderAndComparesKeysAsText) {
  plat::testkit::WriteFileBytes(Client() + "rabuch.dat", Bytes(Records()));
  for (const bool byDate : {true, false}) {
    print_.byDate = byDate;
    print_.byNumber = !byDate;
    RunInvoiceBookCommand('d');
    const auto& expected = byDate ? kByDate : kByNumber;
    EXPECT_EQ(ListedNames(), std::vector<std::string>(std::begin(expected), std::end(expected)))
        << (byDate ? "by date" : "by number");
  }
}

TEST_F(InvoiceBookOrderTest, BooksBeyondTheNarrowKeysSortAlike) {
  // Record numbers up to 2^28 - 1 fit beside the key in two words; books
  // with more records keep them in a third.
  const std::vector<InvoiceBookRecord> book = Records();
  const auto bytes = reinterpret_cast<const char*>(book.data());
  const auto count = static_cast<int64_t>(book.size());
  // With eight records, a first number of 2^28 - 8 makes the last one 2^28 - 1, which still fits
  // beside the key; 2^28 - 7 makes it 2^28, which needs the third word. The last case starts above
  // 32 bits, where a truncated record number would show.
  for (const int64_t first :
       {int64_t{0}, (int64_t{1} << 28) - 8, (int64_t{1} << 28) - 7, (int64_t{1} << 32) + 5}) {
    for (const bool byDate : {true, false}) {
      InvoiceBookPrintParams params;
      params.byDate = byDate;
      params.byNumber = !byDate;
      InvoiceBookOrder order(params, first + count);
      order.Add(first, bytes, count);
      order.Sort();
      std::vector<std::string> names;
      // order[i] is a record number in the whole book, so first is subtracted to index the eight
      // records; size() leaves out the removed one.
      for (std::size_t i = 0; i < order.size(); ++i)
        names.push_back(book[static_cast<std::size_t>(order[i] - first)].name.str());
      const auto& expected = byDate ? kByDate : kByNumber;
      EXPECT_EQ(names, std::vector<std::string>(std::begin(expected), std::end(expected)))
          << "first record " << first << (byDate ? " by date" : " by number");
    }
  }
}

TEST_F(InvoiceBookCommandsTest, AnEmptyMissingOrTornBookListsNothing) {
  // The missing book has to come first, as the later cases leave a file behind. The last text has
  // 13 bytes, less than one record.
  for (const char* book : {"missing", "", "a torn record"}) {
    if (std::string_view(book) != "missing") plat::testkit::WriteFileBytes(Client() + "rabuch.dat", book);
    // Filled beforehand, so an empty list afterwards proves that the list was shown without lines
    // and not skipped.
    listed_ = {"not listed"};
    RunInvoiceBookCommand('d');
    EXPECT_EQ(listHead_, kInvoiceBookListHead) << book;
    EXPECT_TRUE(listed_.empty()) << book;
  }
}

TEST_F(InvoiceBookCommandsTest, ALineWhoseRecordsCannotBeReadStaysEmptyAndItsErrorFollowsTheList) {
  BookAs("R0001", "15.03.01", "Mustermann");
  BookAs("R0002", "16.03.01", "Schulz");
  const std::size_t shown = boxes_.messages().size();
  // The lines are read as the list shows them: here the book lost its
  // second record after the list was made.
  invoiceBookCommandDialogs().showList = [this, shown](const ShortStr&, std::size_t count,
                                                       const std::function<ShortStr(std::size_t)>& line) {
    listed_.clear();
    listed_.push_back(line(0));
    // 53 bytes keep the first record and lose the second, so line(1) finds nothing to read.
    plat::testkit::WriteFileBytes(Client() + "rabuch.dat", BookBytes().substr(0, 53));
    for (std::size_t i = 1; i < count; ++i) listed_.push_back(line(i));
    EXPECT_EQ(boxes_.messages().size(), shown) << "no message while the list is shown";
  };
  RunInvoiceBookCommand('d');
  ASSERT_EQ(listed_.size(), 2u);
  EXPECT_EQ(listed_[0].substr(0, 5), "R0001");
  EXPECT_EQ(listed_[1], "");
  ASSERT_EQ(boxes_.messages().size(), shown + 1);
  EXPECT_NE(boxes_.lastMessage().text.find("Fehler"), std::string::npos);
}

TEST_F(InvoiceBookCommandsTest, RemovalFindsNumbersStoredWithBlanksOrControlsBeforeThem) {
  // The search ignores blanks and control characters in front of a stored number but needs the
  // rest to match whole: XR0001 and R00011 stay. The escape \x01 ends before the R, which is no
  // hex digit.
  plat::testkit::WriteFileBytes(
      Client() + "rabuch.dat",
      Bytes({Entry("XR0001", "15.03.01", "other"), Entry("R00011", "15.03.01", "longer"),
             Entry("  R0001", "15.03.01", "blanks"), Entry("\x01R0002", "15.03.01", "ctrl")}));
  for (const char* number : {"R0001", "R0002"}) {
    remove_ = number;
    RunInvoiceBookCommand('r');
    EXPECT_EQ(boxes_.lastMessage().text,
              "Rechnung Nr.: " + std::string(number) + " wurde in RA-Buch gefunden und geloescht!");
  }
  const auto book = Book();
  ASSERT_EQ(book.size(), 4u);
  EXPECT_EQ(book[0].number.str(), "XR0001");
  EXPECT_EQ(book[1].number.str(), "R00011");
  EXPECT_EQ(book[2].number.str(), "#####");
  EXPECT_EQ(book[3].number.str(), "#####");
}

TEST_F(InvoiceBookCommandsTest, PrintedBookAndItsTotals) {
  BookAs("R0001", "15.03.01", "Mustermann Bau GmbH");
  BookAs("R0002", "10.01.01", "Schulz");
  print_.list = false;
  print_.printer = true;
  RunInvoiceBookCommand('d');
  // In number order, with a running number in front. The sums are 2 x 24.64 = 49.28 and 2 x 178.64
  // = 357.28; 62 blanks and five characters end at column 67, where the lines' VAT amounts end
  // too.
  EXPECT_EQ(Printed(),
            Head() +
                "  1  15.03.2001  R0001         4711    Mustermann Bau Gmb     24.64     178.64\r\n"
                "  2  10.01.2001  R0002         4711    Schulz                 24.64     178.64\r\n" +
                std::string(79, '-') + "\r\n" + std::string(62, ' ') + "49.28     357.28\r\n");
}

TEST_F(InvoiceBookCommandsTest, AnEmptyBookPrintsItsHeadAndZeroTotals) {
  print_.list = false;
  print_.printer = true;
  RunInvoiceBookCommand('d');
  // Nothing was booked, yet head and totals are printed; 0.00 is a character shorter than 49.28,
  // hence 63 blanks.
  EXPECT_EQ(Printed(), Head() + std::string(79, '-') + "\r\n" + std::string(63, ' ') + "0.00" +
                           std::string(7, ' ') + "0.00\r\n");
}

TEST_F(InvoiceBookCommandsTest, RemovalTakesTheFirstLiveEntryAndPassesOverContinuations) {
  // The book becomes: 0 Alt, 1 its continuation, 2 Neu, 3 Andere. Booking R0001 again asks first,
  // and the prepared Yes lets record 0 be removed.
  documents::settings().AccountingSplitSetting = '.';
  BookAs("R0001", "15.03.01", "Alt");
  documents::settings().AccountingSplitSetting = '0';
  boxes_.answerNext(plat::ModalResult::Yes);
  BookAs("R0001", "16.03.01", "Neu");  // the old entry is removed, its continuation stays
  BookAs("R0002", "16.03.01", "Andere");
  const std::string companion = CompanionBytes();
  remove_ = " R0001 ";
  RunInvoiceBookCommand('r');
  EXPECT_EQ(boxes_.lastMessage().text, "Rechnung Nr.: R0001 wurde in RA-Buch gefunden und geloescht!");
  // Record 0 is already removed and record 1 is a continuation that still carries R0001, so the
  // removal has to reach record 2. It overwrites number and date but leaves the customer number.
  auto book = Book();
  ASSERT_EQ(book.size(), 4u);
  EXPECT_EQ(book[1].name.str(), std::string(4, '\x0A') + "001001") << "the continuation is untouched";
  EXPECT_EQ(book[1].number.str(), "R0001   ");
  EXPECT_EQ(book[2].number.str(), "#####");
  EXPECT_EQ(book[2].dateText(), "00.00.00");
  EXPECT_EQ(book[2].customerNumber.str(), "4711");
  EXPECT_EQ(book[3].number.str(), "R0002   ");
  EXPECT_EQ(CompanionBytes(), companion);
  // Record 1 still has R0001 as its number, yet a second removal finds nothing, since a
  // continuation is no match.
  RunInvoiceBookCommand('r');
  EXPECT_EQ(boxes_.lastMessage().text, "Rechnungs-Nummer nicht in RA-Buch vorhanden!");
  RunInvoiceBookCommand('d');
  ASSERT_EQ(listed_.size(), 1u);
}

// A continuation record is known by its marker as well as by its date: one
// whose date a flipped bit made "00.40.00" stays out of the list, the print
// and their sums, and the user is told; so is an invoice whose date is no
// date, which is listed as it stands.
TEST_F(InvoiceBookCommandsTest, AContinuationWithADamagedDateIsToldAndNeverCountsAsAnInvoice) {
  documents::settings().AccountingSplitSetting = '.';
  BookAs("R0001", "15.03.01", "Mustermann Bau GmbH");
  BookAs("R0002", "10.01.01", "Schulz");
  print_.list = false;
  print_.printer = true;
  RunInvoiceBookCommand('d');
  const std::string printed = Printed();
  std::string book = BookBytes();
  ASSERT_EQ(book.size(), 4u * 53) << "each invoice with its continuation record";
  // A record's date starts at byte 45, so byte 48 is the first digit of the month; '0' is 0x30 and
  // becomes 0x34, a '4'.
  book[53 + 48] ^= 4;  // the continuation of R0001: "00.00.00" -> "00.40.00"
  plat::testkit::WriteFileBytes(Client() + "rabuch.dat", book);
  for (const bool list : {true, false}) {
    print_.list = list;
    print_.printer = !list;
    plat::testkit::WriteFileBytes(dir_ / "port.prn", "");
    boxes_.clearMessages();
    RunInvoiceBookCommand('d');
    ASSERT_EQ(boxes_.messages().size(), 1u) << list;
    EXPECT_NE(boxes_.lastMessage().text.find("Folges\u00e4tze mit besch\u00e4digtem Datum: 1 "),
              std::string::npos)
        << boxes_.lastMessage().text;
    if (list) {
      ASSERT_EQ(listed_.size(), 2u);
      EXPECT_EQ(listed_[0].substr(0, 5), "R0001");
      EXPECT_EQ(listed_[1].substr(0, 5), "R0002");
    } else {
      // The same lines and sums as before the damage (the page may be filled).
      std::string now = Printed();
      while (now.size() > printed.size() && now.ends_with("\r\n")) now.resize(now.size() - 2);
      EXPECT_EQ(now, printed);
    }
  }
  // Removing R0001 takes the invoice, never its continuation record.
  remove_ = "R0001";
  // The first call removes the invoice; the second must find nothing, although the continuation
  // still carries its number.
  RunInvoiceBookCommand('r');
  RunInvoiceBookCommand('r');
  EXPECT_EQ(boxes_.lastMessage().text, "Rechnungs-Nummer nicht in RA-Buch vorhanden!");
  EXPECT_EQ(Book()[1].name.str(), ContinuationMarker(1, 1));

  book = BookBytes();
  // Records 0 and 1 belong to R0001, so R0002 is record 2. Month 13 makes its date invalid, but
  // the invoice stays in the list.
  std::memcpy(&book[2 * 53 + 45], "10.13.01", 8);  // R0002's date: no date
  plat::testkit::WriteFileBytes(Client() + "rabuch.dat", book);
  print_.list = true;
  print_.printer = false;
  boxes_.clearMessages();
  RunInvoiceBookCommand('d');
  ASSERT_EQ(listed_.size(), 1u);
  EXPECT_EQ(listed_[0].substr(0, 20), "R0002       10.13.01");
  ASSERT_EQ(boxes_.messages().size(), 1u);
  EXPECT_NE(boxes_.lastMessage().text.find("Rechnungen mit ung\u00fcltigem Datum: 1 (erste Nr. R0002)"),
            std::string::npos)
      << boxes_.lastMessage().text;
}

// A book whose size is no whole number of records, or whose companion holds
// another count of records, is told before its list or print, which shows
// its whole records; a booking into it is told too, and makes it whole.
TEST_F(InvoiceBookCommandsTest, ABookCutByAByteOrACompanionOfAnotherLengthIsTold) {
  BookAs("R0001", "15.03.01", "Mustermann");
  BookAs("R0002", "16.03.01", "Schulz");
  const std::string book = BookBytes(), companion = CompanionBytes();
  ASSERT_EQ(companion.size(), 2u * 205);
  // The cut book has 105 bytes, one record of 53 and a rest of 52, so one line is listed. Damage
  // to the companion alone costs no line.
  const struct {
    const char* what;
    std::string book, companion;
    const char* told;
    std::size_t listed;
  } cases[] = {
      {"book cut by a byte", book.substr(0, book.size() - 1), companion,
       "Das RA-Buch endet mit einem unvollst\u00e4ndigen Eintrag (52 Bytes), der nicht aufgef\u00fchrt wird.",
       1},
      {"companion a record long", book, companion + companion.substr(0, 205),
       "Die Zusatzdatei hat 3 statt 2 S\u00e4tze", 2},
      {"companion cut by a byte", book, companion.substr(0, companion.size() - 1),
       "Die Zusatzdatei endet mit einem unvollst\u00e4ndigen Satz.", 2},
  };
  for (const auto& c : cases) {
    for (const bool list : {true, false}) {
      plat::testkit::WriteFileBytes(Client() + "rabuch.dat", c.book);
      plat::testkit::WriteFileBytes(Client() + "rabuch.zus", c.companion);
      print_.list = list;
      print_.printer = !list;
      boxes_.clearMessages();
      listed_.clear();
      RunInvoiceBookCommand('d');
      ASSERT_FALSE(boxes_.messages().empty()) << c.what;
      // rfind from position 0 matches only at the beginning of the text. The front message is
      // taken because the damage must be told first.
      EXPECT_EQ(boxes_.messages().front().text.rfind("RA-Buch besch\u00e4digt!", 0), 0u) << c.what;
      EXPECT_NE(boxes_.messages().front().text.find(c.told), std::string::npos)
          << c.what << ": " << boxes_.messages().front().text;
      if (list) {
        EXPECT_EQ(listed_.size(), c.listed) << c.what;
      }
    }
  }
  // The new record goes to offset 53, over the 52 bytes left of R0002, so the book ends with two
  // whole records, R0001 and R0003, and the companion again has two as well.
  plat::testkit::WriteFileBytes(Client() + "rabuch.dat", book.substr(0, book.size() - 1));
  plat::testkit::WriteFileBytes(Client() + "rabuch.zus", companion);
  boxes_.clearMessages();
  BookAs("R0003", "17.03.01", "Neu");
  // (A second VAT line of the fixture's invoice is refused with error 21.)
  std::string told;
  for (const auto& m : boxes_.messages())
    if (m.text.rfind("RA-Buch besch\u00e4digt!", 0) == 0 || m.text.rfind("Buchung in", 0) == 0)
      told += m.text + "|";
  EXPECT_NE(told.find("(52 Bytes), den diese Buchung \u00fcberschreibt."), std::string::npos) << told;
  EXPECT_EQ(told.substr(told.find('|') + 1), "Buchung in Fibu-Stapeldatei/RA-Buch ist erfolgt|")
      << "told before the booking";
  EXPECT_EQ(BookBytes().size(), 2u * 53);
  EXPECT_EQ(CompanionBytes().size(), 2u * 205);
}

// A session switched to invoice book mode 1 books its invoices without
// their companion records: the companion is shorter than the book, which is
// no damage. Listed, printed and booked into in mode 2 again, the book is
// taken without a word, and the next booking's companion record stands at
// its invoice's record number.
TEST_F(InvoiceBookCommandsTest, ACompanionLeftShortByBookingsOfModeOneIsNoDamage) {
  BookAs("R0001", "15.03.01", "Mustermann");
  documents::settings().InvoiceBookMode = 1;  // as special function 27 switches it
  BookAs("R0002", "16.03.01", "Schulz");
  documents::settings().InvoiceBookMode = 2;
  ASSERT_EQ(BookBytes().size(), 2u * 53);
  ASSERT_EQ(CompanionBytes().size(), 205u);
  const auto toldDamage = [this] {
    for (const auto& m : boxes_.messages())
      if (m.text.rfind("RA-Buch besch\u00e4digt!", 0) == 0) return true;
    return false;
  };
  for (const bool list : {true, false}) {
    print_.list = list;
    print_.printer = !list;
    boxes_.clearMessages();
    RunInvoiceBookCommand('d');
    // The text behind << is evaluated only when the check fails, and then there is a message, so
    // front() is not called on an empty list.
    EXPECT_FALSE(toldDamage()) << boxes_.messages().front().text;
  }
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Mustermann", "Schulz"}));
  boxes_.clearMessages();
  BookAs("R0003", "17.03.01", "Neu");
  EXPECT_FALSE(toldDamage()) << boxes_.messages().front().text;
  EXPECT_EQ(BookBytes().size(), 3u * 53);
  // R0003 is record 2 and its companion record belongs at offset 410, so the file grows from 205
  // to 615 bytes, the place of R0002 included.
  EXPECT_EQ(CompanionBytes().size(), 3u * 205);
  print_.list = true;
  print_.printer = false;
  RunInvoiceBookCommand('d');
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Mustermann", "Schulz", "Neu"}));
}

TEST_F(InvoiceBookCommandsTest, ClearEmptiesBothFilesAfterTheQuestion) {
  BookAs("R0001", "15.03.01", "Mustermann");
  // Answers the next question only; after No the book keeps its one record.
  boxes_.answerNext(plat::ModalResult::No);
  RunInvoiceBookCommand('l');
  EXPECT_EQ(BookBytes().size(), 53u);
  EXPECT_EQ(boxes_.lastMessage().text, "RA-Buch löschen (J/N) ?");
  boxes_.answerNext(plat::ModalResult::Yes);
  RunInvoiceBookCommand('l');
  EXPECT_EQ(BookBytes(), "");
  EXPECT_EQ(CompanionBytes(), "");
}

TEST_F(InvoiceBookCommandsTest, APendingJournalIsReplayedBeforeTheCommandReads) {
  BookAs("R0001", "15.03.01", "Mustermann");
  // A station died after its journal of a clear was flushed.
  foundation::FileJournal clear;
  // The book is to go from 53 bytes to 0, with no bytes to write.
  clear.files.push_back({"rabuch.dat", 53, 0, {}});
  plat::testkit::WriteFileBytes(Client() + "rabuch.jnl", foundation::EncodeFileJournal(clear));
  RunInvoiceBookCommand('d');
  // An empty list shows that the clear was finished first; with the journal gone it cannot run
  // again.
  EXPECT_TRUE(listed_.empty());
  EXPECT_FALSE(plat::FileExists(Client() + "rabuch.jnl"));
}

// A whole journal with one damaged byte may hold a booking that is only
// partly in the book: it is set aside and the user told, never dropped.
TEST_F(InvoiceBookCommandsTest, AJournalWithADamagedByteIsSetAsideAndTold) {
  BookAs("R0001", "15.03.01", "Mustermann");
  const std::string book = BookBytes();
  foundation::FileJournal booking;
  booking.files.push_back({"rabuch.dat", 53, 106, {{1, book}}});
  std::string bytes = foundation::EncodeFileJournal(booking);
  // One flipped bit leaves the length as it was, so the journal is complete but wrong. It must not
  // be applied: the book keeps its bytes, and the journal moves to rabuch.jnl.bad unchanged.
  bytes[bytes.size() / 2] ^= 0x10;
  plat::testkit::WriteFileBytes(Client() + "rabuch.jnl", bytes);
  boxes_.clearMessages();
  RunInvoiceBookCommand('d');
  EXPECT_EQ(BookBytes(), book);
  EXPECT_FALSE(plat::FileExists(Client() + "rabuch.jnl"));
  EXPECT_EQ(plat::testkit::ReadFileBytes(Client() + "rabuch.jnl.bad"), bytes);
  ASSERT_FALSE(boxes_.messages().empty());
  EXPECT_NE(boxes_.messages().front().text.find("RA-Buchs ist besch"), std::string::npos);
  EXPECT_NE(boxes_.messages().front().text.find("rabuch.jnl.bad"), std::string::npos);
}

TEST_F(InvoiceBookCommandsTest, TheNameContinuationIsLeftOutAfterKindM) {
  BookAs("R0001", "15.03.01", "Mustermann Bau GmbH");
  std::string companion = CompanionBytes();
  // Offset 164 lies in the first companion record, that of R0001. With an m there the list shows
  // only the ten characters held in the book itself, padded to 18.
  companion[164] = 'm';
  plat::testkit::WriteFileBytes(Client() + "rabuch.zus", companion);
  RunInvoiceBookCommand('d');
  EXPECT_EQ(listed_[0].substr(30, 18), "Mustermann        ");
  plat::testkit::WriteFileBytes(Client() + "rabuch.zus", "");  // a missing companion record
  RunInvoiceBookCommand('d');
  EXPECT_EQ(listed_[0].substr(30, 18), "Mustermann        ");
}

TEST_F(InvoiceBookCommandsTest, ALockHeldElsewhereStopsWithError12) {
  // Clearing normally asks first, and a question counts as a message. One message in all means
  // that the command stopped before asking.
  locks_.heldByOthers.insert("rabuch");
  RunInvoiceBookCommand('l');
  EXPECT_EQ(boxes_.lastMessage().text.rfind("Fehler: ", 0), 0u);
  EXPECT_EQ(boxes_.messages().size(), 1u);
}

}  // namespace
}  // namespace costing
