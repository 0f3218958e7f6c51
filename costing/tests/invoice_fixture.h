#pragma once
// An invoice as the bookings see it: "100.01" 2 x (labour 25, material 12)
// = 74.00, "100.02" 1 x (labour 10, material 20) = 30.00, an alternative,
// "200.01" 5 x material 10 = 50.00, VAT 16 % 24.64, gross 178.64; dated
// 15.03.01 with 30 payment days and 10 cash-discount days.

#include <cstring>
#include <string>
#include <vector>

#include "costing/invoicebooking.h"
#include "costing/tests/costing_fixture.h"
#include "documents/totals.h"
#include "foundation/pathslots.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/tempdir.h"

namespace costing::testing {

class InvoiceTest : public CostingTest {
 protected:
  void SetUp() override {
    CostingTest::SetUp();
    MakeInvoice(*this, "R0001");
    bookingDialogs().invoiceBook = [this](InvoiceBookDialogParams& p) {
      // The log takes its copy before the edit, so it holds what the booking proposed.
      shown_.push_back(p);
      if (editDialog_) editDialog_(p);
      return answer_;
    };
  }
  void TearDown() override {
    // The hook holds this fixture's address and must go before the fixture does.
    bookingDialogs() = BookingDialogs{};
    CostingTest::TearDown();
  }

  // Builds the invoice into the open document.
  static void MakeInvoice(CostingTest& t, const ShortStr& number) {
    (void)t;
    auto& fields = documents::headerFields();
    // Line and column, counted from 1: 59 blanks put the date at column 60, as 9 + 8 + 42
    // characters do the number.
    fields[documents::kDateField] = documents::FieldPlace{2, 60};
    fields[documents::kDocumentNumberField] = documents::FieldPlace{3, 60};
    fields[documents::kSubjectField] = documents::FieldPlace{5, 5};
    SetLine(2, documents::kTextLine, ShortStr(59, ' ') + "15.03.01");
    SetLine(3, documents::kTextLine, ShortStr(9, ' ') + "RECHNUNG" + ShortStr(42, ' ') + number);
    SetLine(5, documents::kTextLine, "    Betreff: Neubau Halle");
    CostedPosition(10, 1, "100.01", 2, {25, 12, 0, 0});
    CostedPosition(11, 2, "100.02", 1, {10, 20, 0, 0});
    CostedPosition(12, 3, "100.03", 1, {99, 0, 0, 0});
    // Made an alternative before the VAT line is inserted, so its 99 stays out of the sums.
    documents::SetLineType(12, documents::kAltShortPosition);
    CostedPosition(13, 4, "200.01", 5, {0, 10, 0, 0});
    PlaceCursor(15);
    documents::InsertVatLine();
    PlaceCursor(20);
    auto& header = documents::lineStore().header;
    header.addressKey = "Mustermann Bau GmbH";
    header.customerNumber = "4711";
    header.paymentDays = 30;
    header.cashDiscountDays = 10;
    header.cashDiscountPerMille = 20;
    header.termsCode = "NETTO30";
    auto& address = documents::documentAddress().current;
    const char* lines[] = {"Firma", "Mustermann Bau GmbH", "Hauptstr. 1", "", "12345 Musterstadt"};
    for (int k = 0; k < 5; ++k) address[k + 1] = foundation::PadRightBlanks(lines[k], 40);
  }
  static void PlaceCursor(int line) {
    documents::editor().CursorLine = line;
    documents::editor().CursorRow = line;
    documents::ReadLine(line);
  }

  std::string Client() const { return foundation::config().pathTable[foundation::kClientDirectory]; }
  std::string BookBytes() const { return plat::testkit::ReadFileBytes(Client() + "rabuch.dat"); }
  std::string CompanionBytes() const { return plat::testkit::ReadFileBytes(Client() + "rabuch.zus"); }
  std::vector<InvoiceBookRecord> Book() const {
    InvoiceBook b;
    EXPECT_EQ(b.Load(false), 0);
    return b.book;
  }
  // The companion's whole records.
  std::vector<std::string> Companion() const {
    std::vector<std::string> records;
    if (!plat::FileExists(Client() + "rabuch.zus")) return records;
    const std::string bytes = CompanionBytes();
    // A cut record at the end is dropped: 409 bytes give one record of 205.
    for (std::size_t at = 0; at + kCompanionRecordSize <= bytes.size(); at += kCompanionRecordSize)
      records.push_back(bytes.substr(at, kCompanionRecordSize));
    return records;
  }
  template <typename T>
  static T As(const std::string& raw) {
    // Copied rather than cast, since the bytes need not be aligned for T; raw must hold at least
    // sizeof r bytes.
    T r;
    std::memcpy(static_cast<void*>(&r), raw.data(), sizeof r);
    return r;
  }

  bool answer_ = true;
  std::function<void(InvoiceBookDialogParams&)> editDialog_;
  std::vector<InvoiceBookDialogParams> shown_;
};

}  // namespace costing::testing
