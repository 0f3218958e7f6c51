#include "costing/invoicebookcommands.h"

#include <gtest/gtest.h>

#include "costing/tests/invoice_fixture.h"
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
    documents::settings().AccountingSplitSetting = '0';
    output::ResetPrintTables();
    output::ResetPrintEngine();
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
    ASSERT_TRUE(BookInvoice(""));
  }
  std::string Printed() const { return plat::testkit::ReadFileBytes(dir_ / "port.prn"); }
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

TEST_F(InvoiceBookCommandsTest, PrintedBookAndItsTotals) {
  BookAs("R0001", "15.03.01", "Mustermann Bau GmbH");
  BookAs("R0002", "10.01.01", "Schulz");
  print_.list = false;
  print_.printer = true;
  RunInvoiceBookCommand('d');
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
  EXPECT_EQ(Printed(), Head() + std::string(79, '-') + "\r\n" + std::string(63, ' ') + "0.00" +
                           std::string(7, ' ') + "0.00\r\n");
}

TEST_F(InvoiceBookCommandsTest, RemovalTakesTheFirstLiveEntryAndPassesOverContinuations) {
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
  auto book = Book();
  ASSERT_EQ(book.size(), 4u);
  EXPECT_EQ(book[1].name.str(), std::string(4, '\x0A') + "001001") << "the continuation is untouched";
  EXPECT_EQ(book[1].number.str(), "R0001   ");
  EXPECT_EQ(book[2].number.str(), "#####");
  EXPECT_EQ(book[2].dateText(), "00.00.00");
  EXPECT_EQ(book[2].customerNumber.str(), "4711");
  EXPECT_EQ(book[3].number.str(), "R0002   ");
  EXPECT_EQ(CompanionBytes(), companion);
  RunInvoiceBookCommand('r');
  EXPECT_EQ(boxes_.lastMessage().text, "Rechnungs-Nummer nicht in RA-Buch vorhanden!");
  RunInvoiceBookCommand('d');
  ASSERT_EQ(listed_.size(), 1u);
}

TEST_F(InvoiceBookCommandsTest, ClearEmptiesBothFilesAfterTheQuestion) {
  BookAs("R0001", "15.03.01", "Mustermann");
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
  clear.files.push_back({"rabuch.dat", 53, 0, {}});
  plat::testkit::WriteFileBytes(Client() + "rabuch.jnl", foundation::EncodeFileJournal(clear));
  RunInvoiceBookCommand('d');
  EXPECT_TRUE(listed_.empty());
  EXPECT_FALSE(plat::FileExists(Client() + "rabuch.jnl"));
}

TEST_F(InvoiceBookCommandsTest, TheNameContinuationIsLeftOutAfterKindM) {
  BookAs("R0001", "15.03.01", "Mustermann Bau GmbH");
  std::string companion = CompanionBytes();
  companion[164] = 'm';
  plat::testkit::WriteFileBytes(Client() + "rabuch.zus", companion);
  RunInvoiceBookCommand('d');
  EXPECT_EQ(listed_[0].substr(30, 18), "Mustermann        ");
  plat::testkit::WriteFileBytes(Client() + "rabuch.zus", "");  // a missing companion record
  RunInvoiceBookCommand('d');
  EXPECT_EQ(listed_[0].substr(30, 18), "Mustermann        ");
}

TEST_F(InvoiceBookCommandsTest, ALockHeldElsewhereStopsWithError12) {
  locks_.heldByOthers.insert("rabuch");
  RunInvoiceBookCommand('l');
  EXPECT_EQ(boxes_.lastMessage().text.rfind("Fehler: ", 0), 0u);
  EXPECT_EQ(boxes_.messages().size(), 1u);
}

}  // namespace
}  // namespace costing
