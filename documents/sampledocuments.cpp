#include "documents/sampledocuments.h"

#include "costing/customerhistory.h"
#include "costing/invoicebooking.h"
#include "costing/totals.h"
#include "documents/docfile.h"
#include "documents/docsettings.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "documents/positionwriter.h"
#include "documents/startup.h"
#include "foundation/helpers.h"
#include "masterdata/docaddress.h"

namespace documents {
namespace {

// The master data the demo documents are written from, with their
// quantities.
struct SamplePosition {
  int kind;  // 1 service, 2 article
  const char* number;
  Extended quantity;
};
const SamplePosition kQuotePositions[] = {
    {1, "L1002", 4},     {2, "A0000030", 4}, {1, "L1003", 12},
    {2, "A0000010", 12}, {2, "A0000020", 1}, {1, "L1005", 1},
};

// Drives a command of the open document without questions.
class Automatic {
 public:
  Automatic() : was_(settings().AutomaticMode) { settings().AutomaticMode = true; }
  ~Automatic() { settings().AutomaticMode = was_; }
  Automatic(const Automatic&) = delete;
  Automatic& operator=(const Automatic&) = delete;

 private:
  bool was_;
};

void PlaceCursor(int line) {
  editor().CursorLine = line;
  editor().CursorRow = 1;
  ReadLine(line);
}

// The cursor to the second line below the last occupied one.
void CursorBelowText() {
  PlaceCursor(HighestUsedLine() + 2);
}

void PutField(int slot, const ShortStr& text) {
  const FieldPlace place = headerFields()[slot];
  if (place.line == 0) return;
  ShortStr line = LineText(place.line);
  PutColumns(line, place.column, text);
  StoreLineText(place.line, line);
}

// A fresh document from the mask for the customer, with title, number,
// date and subject.
bool StartDocument(const ShortStr& title, const ShortStr& number, const ShortStr& subject) {
  InitializeDocument(false);
  if (!masterdata::TakeAddressByKey(kSampleCustomerKey, true)) return false;
  masterdata::FormatDocumentAddressHead();
  PutField(kTitleField, foundation::PadRightBlanks(title, 8));
  PutField(kDocumentNumberField, foundation::PadRightBlanks(number, 10));
  PutField(kDateField, "01.12.26");
  PutField(kSubjectField, subject);
  return true;
}

// Each position through the position writer at the end of the text, its
// quantity then typed in.
bool WritePositions() {
  auto& writer = positionWriter();
  for (const SamplePosition& p : kQuotePositions) {
    CursorBelowText();
    writer.NumberPreset = true;
    writer.PositionNumberPreset = false;
    writer.TransferPosition = TransferPositionData{};
    writer.TransferPosition.kind = p.kind;
    writer.TransferPosition.number = p.number;
    const bool written = WritePosition(p.kind == 1 ? 's' : 'm', false);
    writer.NumberPreset = false;
    if (!written) return false;
    const int line = editor().CursorLine;
    SetLineQuantity(line, 2, p.quantity);
    RecalcPositionTotal(line);
  }
  return true;
}

// The sum and the VAT below the positions.
void WriteTotals() {
  CursorBelowText();
  costing::InsertSumLine(false);
  CursorBelowText();
  costing::InsertVatLine();
  RecalculateAllSums();
}

bool SaveAs(const ShortStr& name) {
  return ChooseDocumentFileName(name, true) && WriteDocumentFile();
}

bool WriteQuote() {
  if (!StartDocument("ANGEBOT", "1000", "Modernisierung der Heizungsanlage")) return false;
  Automatic automatic;
  if (!WritePositions()) return false;
  WriteTotals();
  return SaveAs(kSampleQuoteName);
}

// The quote's positions invoiced, booked into the invoice book and entered
// in the customer's history.
bool WriteInvoice() {
  if (!StartDocument("RECHNUNG", kSampleInvoiceNumber, "Modernisierung der Heizungsanlage")) return false;
  Automatic automatic;
  if (!WritePositions()) return false;
  WriteTotals();
  if (!SaveAs(kSampleInvoiceName) || !costing::BookInvoice("")) return false;
  costing::MakeHistoryEntry();
  return true;
}

}  // namespace

bool WriteSampleDocuments(std::string& error) {
  const auto fail = [&error](const char* what) {
    error = what;
    return false;
  };
  if (!WriteQuote()) return fail("Angebot");
  if (!WriteInvoice()) return fail("Rechnung");
  return true;
}

}  // namespace documents
