#include "program/sampledocuments.h"

#include <iterator>
#include <vector>

#include "costing/costingstate.h"
#include "costing/customerhistory.h"
#include "costing/documentmaterials.h"
#include "costing/invoicebooking.h"
#include "costing/materialtable.h"
#include "costing/orderprep.h"
#include "costing/overview.h"
#include "costing/purchaseorders.h"
#include "costing/sitefiles.h"
#include "documents/addressblock.h"
#include "documents/docfile.h"
#include "documents/docnumber.h"
#include "documents/docsettings.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/headerreaders.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "documents/masterlookup.h"
#include "documents/positionwriter.h"
#include "documents/projinfo.h"
#include "documents/sampleinstall.h"
#include "documents/startup.h"
#include "documents/textblocks.h"
#include "documents/totals.h"
#include "documents/transferfiles.h"
#include "foundation/helpers.h"
#include "foundation/money.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "foundation/wholefile.h"
#include "masterdocs/docaddress.h"

namespace documents {
namespace {

using foundation::Real48;

// The master data the demo documents are written from, with their
// quantities.
struct SamplePosition {
  int kind;  // 1 service, 2 article
  const char* number;
  Extended quantity;
};
const SamplePosition kQuotePositions[] = {
    {1, "L1002", 4},     {2, "gh-4711", 4}, {2, "gh-4712", 4},  {1, "L1003", 12},
    {2, "A0000030", 12}, {1, "L1005", 1},   {2, "A0000020", 1},
};

// The phrases and text file of the master-data directory (code page 437):
// the payment terms of 30 days net, 10 days 2 % cash discount, with the
// place of the cash-discount sum, a closing and a note.
struct SampleTextFile {
  const char* name;
  std::vector<const char*> lines;
};
const SampleTextFile kTextFiles[] = {
    {"$Z301020.flo",
     {"Zahlbar ohne Abzug bis \xAF        ,",
      "bei Zahlung bis \xAF         abz\x81glich 2 % Skonto:", "#SKONTOSUMME"}},
    {"gruss.flo",
     {"",
      "Mit freundlichen Gr\x81\xE1"
      "en",
      "", "Ihr Heizungsteam"}},
    {"wartung.txt",
     {"Wir empfehlen, die Heizungsanlage einmal im Jahr warten zu lassen.",
      "Mit einem Wartungsvertrag erinnern wir Sie rechtzeitig daran."}},
};

// What the measurement program leaves in the network-users directory for
// the automatic transfer: positions and a text.
const SampleTextFile kTransferFiles[] = {
    {kMeasurementInFile, {"#ps", "L1004", "#pm", "A0000040", "#ps", "L1006", "^Alle Arbeiten nach VOB/C."}},
};

bool WriteTextFile(const std::string& path, const std::vector<const char*>& lines) {
  std::string text;
  for (const char* line : lines) text.append(line).append("\r\n");
  return foundation::WriteWholeTextFile(path, text);
}

// The order preparation's bestell.tmp of the open document's materials, as
// menu 83 writes it when stock and EAN are not asked for.
bool WriteOrderTransferFile() {
  costing::MaterialCommandScope scope;
  costing::materialTable().MaterialListFilter = costing::kAllArticles;
  costing::CollectDocumentMaterials();
  return foundation::WriteWholeTextFile(
      foundation::config().pathTable[foundation::kNetworkUserDirectory] + kOrderFile,
      costing::PurchaseOrderTransferText(false, false));
}

void PlaceCursor(int line) {
  editor().CursorLine = line;
  editor().CursorRow = 1;
  ReadLine(line);
}

// The cursor to the second line below the last occupied one.
void CursorBelowText() {
  PlaceCursor(HighestUsedLine() + 2);
}

// A fresh document from the mask for the customer, with the title and next
// number of the type letter, the date and the subject.
bool StartDocument(char numberType, const ShortStr& subject) {
  InitializeDocument(false);
  if (!masterdata::TakeAddressByKey(kSampleCustomerKey, true)) return false;
  masterdata::FormatDocumentAddressHead();
  // Title and number from nummer.dat, as the numbering command gives them.
  settings().suppressQuestions = true;
  const bool numbered = NextDocumentNumber(numberType);
  settings().suppressQuestions = false;
  if (!numbered) return false;
  WriteAtField(kDateField, "01.12.26");
  WriteAtField(kSubjectField, subject);
  WriteAtField(kCommissionField, kSampleSiteNumber);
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

// The net sum, the VAT and the gross sum below the positions.
void WriteTotals() {
  CursorBelowText();
  InsertSumLine(false);
  CursorBelowText();
  InsertVatLine();
  CursorBelowText();
  InsertSumLine(false);
  (void)RecalculateAllSums();  // an overflow is told by its notice
}

// Saved as the menu saves it, with the document's entry in the project list.
bool SaveAs(const ShortStr& name) {
  if (!ChooseDocumentFileName(name, true) || !WriteDocumentFile()) return false;
  StoreProjectInfo(BuildProjectInfo());
  return true;
}

// The quote in the customer's history, the file the measurement program
// takes it from and the order of its materials.
bool WriteQuote() {
  if (!StartDocument('a', "Modernisierung der Heizungsanlage")) return false;
  AutomaticModeOn automatic;
  if (!WritePositions()) return false;
  WriteTotals();
  CursorBelowText();
  if (!ImportTextBlock(ShortStr("gruss"))) return false;
  if (!SaveAs(kSampleQuoteName)) return false;
  costing::MakeHistoryEntry();
  return WriteMeasurementFileWith(true) && WriteOrderTransferFile();
}

// The quote's positions invoiced, booked into the invoice book and entered
// in the customer's history.
bool WriteInvoice() {
  if (!StartDocument('r', "Modernisierung der Heizungsanlage")) return false;
  AutomaticModeOn automatic;
  if (!WritePositions()) return false;
  WriteTotals();
  CursorBelowText();
  if (!ImportTextBlock(ShortStr("$Z301020"))) return false;
  CursorBelowText();
  if (!ImportTextBlock(ShortStr("gruss"))) return false;
  if (!SaveAs(kSampleInvoiceName) || !costing::BookInvoice("")) return false;
  costing::MakeHistoryEntry();
  return true;
}

// The invoice's site: its object data from the costing of the open invoice,
// its material, a payment and the invoice booked to it.
bool WriteSite() {
  using costing::BookingRecord;
  using foundation::Decimal;
  costing::ComputeCostingTotals(false, true);
  const costing::CostingTotals& t = costing::costingState().totals;
  if (!costing::OpenProjectFile()) return false;
  costing::ClearProjectRecord();
  costing::ProjectRecord& p = costing::siteFiles().project;
  p.designation = "Heizung Meier, Hauptstr. 10";
  for (int i = 0; i < 5; ++i) p.lines[i] = documentAddress().current[i + 1].substr(0, 40);
  const Decimal ek = Decimal::Of(t.labourEk) + Decimal::Of(t.materialEk);
  const Decimal vk = Decimal::Of(t.labourVk) + Decimal::Of(t.materialVk);
  p.values[costing::kProjectTotalEk] = Real48(ek.stored());
  p.values[costing::kProjectTotalVk] = Real48(vk.stored());
  p.values[costing::kProjectLabourEk] = t.labourEk;
  p.values[costing::kProjectMaterialEk] = t.materialEk;
  p.values[costing::kProjectHours] = Real48(t.time.value() / 60);
  p.dates[0] = GetDocumentDate();
  p.dates[1] = p.dates[0];
  const bool stored = costing::StoreProjectRecord(kSampleSiteNumber);
  costing::CloseProjectFile();
  if (!stored || !costing::OpenBookingFile()) return false;
  const auto booking = [](uint8_t kind, const char* item, const Decimal& amount, const Decimal& quantity,
                          uint8_t origin = 0) {
    BookingRecord b;
    b.site = kSampleSiteNumber;
    b.kind = kind;
    b.date = GetDocumentDate();
    b.item = item;
    b.amount = Real48(amount.stored());
    b.quantity = Real48(quantity.stored());
    b.origin = origin;
    return costing::WriteBooking(b);
  };
  // Material at its purchase price, as the material booking books it.
  const auto material = [&booking](const char* number, Extended quantity) {
    const auto article = FindArticle(number);
    return article &&
           booking(3, number,
                   Decimal::OfStored(foundation::MoneyProduct(quantity, article->purchasePrice.value())),
                   Decimal::OfStored(quantity));
  };
  const Decimal net = Decimal::OfStored(GetDocumentAmount(false));
  const Decimal gross = Decimal::OfStored(GetDocumentAmount(true));
  const bool ok = material("gh-4711", 4) && material("gh-4712", 4) && material("A0000030", 12) &&
                  booking(0, "Monteur", Decimal(450), Decimal(10)) &&
                  booking(1, "Anzahlung", Decimal(500), Decimal(0)) &&
                  // Booked as the invoice booking books it: the VAT in the
                  // quantity, marked by its origin.
                  booking(6, kSampleInvoiceNumber, net, gross - net, 255);
  costing::CloseBookingFile();
  return ok;
}

// The order of the heating material at the wholesaler, as the stock program
// finds it.
bool WritePurchaseOrder() {
  auto& table = costing::purchaseOrderTable();
  table = costing::PurchaseOrderTable{};
  table.entries[0].kind = 1;
  table.entries[0].text = "Heizungsmaterial";
  const char* articles[] = {"gh-4711", "gh-4712", "gh-4713"};
  for (const char* article : articles) {
    auto& e = table.entries[++table.count];
    e.text = article;
    e.date = static_cast<uint16_t>(GetDocumentDate() + 7);
  }
  const bool ok = costing::WritePurchaseOrder(kSampleOrderNumber);
  table = costing::PurchaseOrderTable{};
  return ok;
}

bool WriteFiles(const ShortStr& directory, const SampleTextFile* files, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (!WriteTextFile(directory + files[i].name, files[i].lines)) return false;
  return true;
}

}  // namespace

bool WriteSampleDocuments(std::string& error) {
  const auto fail = [&error](const char* what) {
    error = what;
    return false;
  };
  InitializeDocument(false);
  if (!WriteSampleNumberFile()) return fail("nummer.dat");
  const auto& paths = foundation::config().pathTable;
  if (!WriteFiles(paths[1], kTextFiles, std::size(kTextFiles))) return fail("Textbausteine");
  if (!WriteQuote()) return fail("Angebot");
  if (!WriteInvoice()) return fail("Rechnung");
  if (!WriteSite()) return fail("Baustelle");
  if (!WritePurchaseOrder()) return fail("Bestellung");
  if (!WriteFiles(paths[8], kTransferFiles, std::size(kTransferFiles)))
    return fail(
        "\x9A"
        "bergabedateien");
  return true;
}

}  // namespace documents
