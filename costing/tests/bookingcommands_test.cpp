#include "costing/bookingcommands.h"

#include <gtest/gtest.h>

#include "costing/customerhistory.h"
#include "costing/invoicebookcommands.h"
#include "costing/stockbooking.h"
#include "costing/tests/invoice_fixture.h"
#include "docprint/docprint.h"
#include "documents/commandtable.h"
#include "documents/dispatcher.h"
#include "documents/docnumber.h"
#include "documents/linestore.h"
#include "platform/io/codepage.h"
#include "platform/io/paths.h"
#include "platform/testsupport/harness.h"

namespace costing {
namespace {

class BookingCommandsTest : public testing::InvoiceTest {
 protected:
  void SetUp() override {
    InvoiceTest::SetUp();
    InstallBookingCommands();
  }
  void TearDown() override {
    invoiceBookCommandDialogs() = InvoiceBookCommandDialogs{};
    customerHistorySeams() = CustomerHistorySeams{};
    stockBookingSeams() = StockBookingSeams{};
    output::documentPrintHooks() = output::DocumentPrintHooks{};
    documents::ResetDispatcher();
    documents::numberSeams() = documents::NumberSeams{};
    documents::settings().suppressQuestions = false;
    InvoiceTest::TearDown();
  }
};

// nummer.dat with the invoice counter (record 1) at `counter`, the other
// nine records "1".
void WriteNumberFile(const std::string& counter, int records = documents::kNumberRecordCount) {
  std::string bytes;
  for (int r = 0; r < records; ++r) {
    const std::string text = r == 1 ? counter : "1";
    bytes += static_cast<char>(text.size()) + text + std::string(8 - text.size(), '\0');
  }
  plat::testkit::WriteFileBytes(documents::NumberFileName(), bytes);
}

// The invoice number is checked against the invoice book before it is
// given: one the book holds as an invoice is refused with a notice (the
// counter and the document stay), whether the dialog shows the counter or
// questions are suppressed; removed entries and continuation records, which
// carry an invoice's number too, hold none.
TEST_F(BookingCommandsTest, AnInvoiceNumberTheBookHoldsIsNeverGiven) {
  bookingDialogs().invoiceBook = [](InvoiceBookDialogParams&) { return true; };
  documents::settings().AccountingSplitSetting = '.';
  for (const char* number : {"5000", "5001", "5003"}) {
    MakeInvoice(*this, number);
    ASSERT_TRUE(BookInvoice(""));
  }
  {  // 5003 removed: its continuation record stays
    InvoiceBook book;
    ASSERT_EQ(book.Load(true), 0);
    ASSERT_EQ(book.book.size(), 6u);
    InvoiceBookRecord removed = book.book[4];
    removed.markRemoved();
    book.WriteBook(4, removed);
    ASSERT_EQ(book.Commit(), 0);
  }
  MakeInvoice(*this, "R0001");
  const struct {
    const char* counter;
    const char* next;
    bool booked;
  } cases[] = {
      {"4999", "5000", true}, {"5000", "5001", true}, {"5001", "5002", false}, {"5002", "5003", false}};
  for (const bool suppressed : {false, true}) {
    for (const auto& c : cases) {
      const std::string what = std::string(c.counter) + (suppressed ? ", questions suppressed" : "");
      WriteNumberFile(c.counter);
      documents::settings().suppressQuestions = suppressed;
      const ShortStr line = documents::LineText(3);
      plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
      if (!suppressed) script.onForm("TFNUMMER", [](plat::Form&) { plat::ui::key(plat::VK_RETURN); });
      documents::AssignDocumentNumber('r');
      ShortStr stored;
      ASSERT_EQ(documents::ReadNumberRecord(1, stored), 0);
      if (c.booked) {
        ASSERT_EQ(script.messages().size(), 1u) << what;
        EXPECT_EQ(script.lastMessage().text, plat::Cp437ToUtf8(documents::BookedInvoiceNumberNotice(c.next)))
            << what;
        EXPECT_EQ(foundation::TrimBlanks(stored), c.counter) << what;
        EXPECT_EQ(documents::LineText(3), line) << what;
      } else {
        EXPECT_TRUE(script.messages().empty()) << what;
        EXPECT_EQ(foundation::TrimBlanks(stored), c.next) << what;
        EXPECT_EQ(documents::LineText(3).substr(59, 4), c.next) << what;
        documents::StoreLineText(3, line);
      }
    }
  }
}

// The damage of the report: nummer.dat cut to its first record beside a
// book of invoices is told before the counters of "1" it is extended by
// give a number.
TEST_F(BookingCommandsTest, NumberFileCutBesideTheBookIsToldBeforeTheInvoiceNumber) {
  bookingDialogs().invoiceBook = [](InvoiceBookDialogParams&) { return true; };
  ASSERT_TRUE(BookInvoice(""));
  WriteNumberFile("4999", 1);
  documents::settings().suppressQuestions = true;
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  documents::AssignDocumentNumber('r');
  ASSERT_FALSE(script.messages().empty());
  EXPECT_EQ(script.messages().front().text, plat::Cp437ToUtf8(documents::ShortNumberFileNotice(1)));
}

TEST_F(BookingCommandsTest, CommandsAndPrintStepsReachTheBookings) {
  std::string trace;
  invoiceBookCommandDialogs().printBook = [&](InvoiceBookPrintParams&) {
    trace += "d";
    return false;
  };
  invoiceBookCommandDialogs().removeInvoice = [&](ShortStr&) {
    trace += "r";
    return false;
  };
  customerHistorySeams().saveEntry = [&](const CustomerHistoryRecord&) {
    trace += "h";
    return true;
  };
  bookingDialogs().invoiceBook = [&](InvoiceBookDialogParams&) {
    trace += "b";
    return false;
  };
  for (int command : {182, 183, 1641, 161}) EXPECT_TRUE(documents::ExecuteCommand(command)) << command;
  EXPECT_EQ(trace, "drhb");
  ASSERT_TRUE(output::documentPrintHooks().checkInvoiceBeforePrint);
  EXPECT_TRUE(output::documentPrintHooks().checkInvoiceBeforePrint());
  trace.clear();
  documents::settings().customerHistory = true;
  documents::NoteDocumentPrinted(1);
  documents::RunAfterPrintSteps(32);
  EXPECT_EQ(trace, "hb") << "history entry, then the booking of the invoice";
}

}  // namespace
}  // namespace costing
