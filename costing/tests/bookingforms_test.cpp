/*
 * Runs the real invoice book dialogs through BookInvoice and RunInvoiceBookCommand and checks what
 * reaches the book. A handler is registered under a form's class name before the command starts;
 * while the form is open it reads or types into fields by tag and clicks a button. The tests then
 * compare the captured values or the book's records.
 */
#include "costing/bookingforms.h"

#include <gtest/gtest.h>

#include "costing/tests/invoice_fixture.h"
#include "forms/widentry.h"
#include "platform/controls.h"
#include "platform/headercontrol.h"
#include "platform/testsupport/harness.h"

namespace costing {
namespace {

class BookingFormsTest : public testing::InvoiceTest {
 protected:
  void SetUp() override {
    InvoiceTest::SetUp();
    // Installed after the base set-up, so that the real forms open unless a test puts its own
    // function in their place.
    InstallInvoiceBookDialogs();
    documents::settings().AccountingSplitSetting = '0';
  }
  void TearDown() override {
    // The dialog functions are shared by the whole program; a replacement left in place would
    // reach the next test.
    invoiceBookCommandDialogs() = InvoiceBookCommandDialogs{};
    InvoiceTest::TearDown();
  }
  static std::string Text(plat::Form& f, int tag) {
    // The cast to a reference throws when the control has another type, so a wrong tag fails the
    // test instead of reading a null pointer.
    return dynamic_cast<forms::TWidCustomPictureField&>(plat::ui::requireTag(f, tag)).GetFieldText();
  }
};

TEST_F(BookingFormsTest, TFRABuchShowsTheInvoiceAndNoBooksNothing) {
  // Filled inside the handler and checked after BookInvoice returns, when the form is no longer
  // needed.
  std::string number, name, amount, due;
  boxes_.onForm("TFRABuch", [&](plat::Form& f) {
    number = Text(f, 101);
    name = Text(f, 103);
    amount = Text(f, 105);
    due = Text(f, 106);
    plat::ui::clickTag(f, 2);
  });
  EXPECT_FALSE(BookInvoice(""));
  EXPECT_EQ(number, "R0001");
  // The expected name is cut to 18 characters.
  EXPECT_EQ(name, "Mustermann Bau Gmb");
  EXPECT_NE(amount.find("178.64"), std::string::npos) << amount;
  EXPECT_EQ(due, "14.04.2001");
  EXPECT_FALSE(plat::FileExists(Client() + "rabuch.dat"));
}

TEST_F(BookingFormsTest, TFRABuch2TakesTheEditedDueDateAndCostCentre) {
  // This setting brings up TFRABuch2, the form with the cost centre in field 107.
  documents::settings().AccountingSplitSetting = '/';
  boxes_.onForm("TFRABuch2", [&](plat::Form& f) {
    plat::ui::typeInto(f, 106, "30.04.2001");
    plat::ui::typeInto(f, 107, "K42");
    plat::ui::clickTag(f, 1);
  });
  ASSERT_TRUE(BookInvoice(""));
  const auto book = Book();
  // One booking writes two records: the invoice, and a second one whose companion entry holds the
  // cost centre.
  ASSERT_EQ(book.size(), 2u);
  EXPECT_EQ(book[0].dueDate, foundation::DMYToDayNumber(30, 4, 2001));
  // Editing the due date must leave the cash discount date alone.
  EXPECT_EQ(book[0].cashDiscountDate, foundation::DMYToDayNumber(10, 4, 2001));
  EXPECT_EQ(As<InvoiceBookSplitRecord>(Companion()[1]).names[0].str(), "K42");
}

TEST_F(BookingFormsTest, TR_DRUCK2KeepsItsTwoChoicesApart) {
  InvoiceBookPrintParams seen;
  // An empty list display, so no browser window opens and waits for input.
  invoiceBookCommandDialogs().showList = [](const ShortStr&, std::size_t,
                                            const std::function<ShortStr(std::size_t)>&) {};
  boxes_.onForm("TR_DRUCK2", [&](plat::Form& f) {
    EXPECT_TRUE(dynamic_cast<plat::RadioButton&>(plat::ui::requireTag(f, 102)).checked());
    EXPECT_TRUE(dynamic_cast<plat::RadioButton&>(plat::ui::requireTag(f, 105)).checked());
    dynamic_cast<plat::RadioButton&>(plat::ui::requireTag(f, 104)).setChecked(true);
    plat::ui::clickTag(f, 1);
  });
  auto& d = invoiceBookCommandDialogs();
  // The real dialog is copied before the entry is replaced; calling d.printBook inside the wrapper
  // would call the wrapper again.
  const auto real = d.printBook;
  d.printBook = [&](InvoiceBookPrintParams& p) {
    const bool ok = real(p);
    seen = p;
    return ok;
  };
  RunInvoiceBookCommand('d');
  EXPECT_TRUE(seen.list) << "choosing the sort leaves the output choice";
  EXPECT_TRUE(seen.byDate);
  EXPECT_FALSE(seen.byNumber);
}

TEST_F(BookingFormsTest, TR_ENTFERNENCancelRemovesNothing) {
  ASSERT_TRUE(boxes_.pending() == 0);
  bookingDialogs().invoiceBook = [](InvoiceBookDialogParams&) { return true; };
  ASSERT_TRUE(BookInvoice(""));
  const std::string before = BookBytes();
  boxes_.onForm("TR_ENTFERNEN", [&](plat::Form& f) {
    plat::ui::typeInto(f, 100, "R0001");
    plat::ui::clickTag(f, 2);
  });
  RunInvoiceBookCommand('r');
  EXPECT_EQ(BookBytes(), before);
  // The same input confirmed with OK does remove the invoice, which shows that the cancel above,
  // not a wrong number, kept the book unchanged.
  boxes_.onForm("TR_ENTFERNEN", [&](plat::Form& f) {
    plat::ui::typeInto(f, 100, "R0001");
    plat::ui::clickTag(f, 1);
  });
  RunInvoiceBookCommand('r');
  EXPECT_EQ(Book()[0].number.str(), "#####");
}

TEST_F(BookingFormsTest, TheBookListShowsItsColumnTitles) {
  bookingDialogs().invoiceBook = [](InvoiceBookDialogParams&) { return true; };
  ASSERT_TRUE(BookInvoice(""));
  invoiceBookCommandDialogs().printBook = [](InvoiceBookPrintParams&) { return true; };
  std::vector<std::string> titles;
  boxes_.onForm("TBrowser", [&](plat::Form& f) {
    for (const auto& s : dynamic_cast<plat::HeaderControl&>(*f.findComponent("Header1")).sections())
      titles.push_back(s.text);
    // The text area gets the focus first so that Escape reaches it and closes the list; the
    // command does not return before that.
    static_cast<plat::Control*>(f.findComponent("Crt1"))->setFocus();
    plat::ui::pump();
    plat::ui::key(plat::VK_ESCAPE);
  });
  RunInvoiceBookCommand('d');
  ASSERT_EQ(titles.size(), 6u);
  // Titles are compared with their padding: the first is filled to 12 characters, the last has
  // none.
  EXPECT_EQ(titles[0], "R-Nummer    ");
  EXPECT_EQ(titles[5], "Betrag");
}

}  // namespace
}  // namespace costing
