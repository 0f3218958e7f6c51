#include "costing/bookingcommands.h"

#include <gtest/gtest.h>

#include "costing/customerhistory.h"
#include "costing/invoicebookcommands.h"
#include "costing/stockbooking.h"
#include "costing/tests/invoice_fixture.h"
#include "docprint/docprint.h"
#include "documents/commandtable.h"
#include "documents/dispatcher.h"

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
    InvoiceTest::TearDown();
  }
};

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
