#pragma once
// A document to print: lines and positions in the open document, form 2 on
// printer slot 2 (a port file in direct mode), the destination dialog
// answered with that form.
#include "docprint/docprint.h"
#include "documents/dispatcher.h"
#include "documents/docfile.h"
#include "documents/docsettings.h"
#include "documents/docsums.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "output/printoptions.h"
#include "output/tests/print_fixture.h"
#include "platform/io/paths.h"

namespace output {

class DocPrintFixture : public PrintFixture {
 protected:
  void SetUp() override {
    PrintFixture::SetUp();
    foundation::config().pathTable[foundation::kDocumentDirectory] = dir.path() + "angebote/";
    EXPECT_TRUE(plat::CreateDirectories(foundation::config().pathTable[foundation::kDocumentDirectory]));
    foundation::config().vatRate = foundation::Real48(16.0L);
    documents::ResetSettings();
    documents::ResetMaskFields();
    documents::ResetDocumentFileState();
    documents::ResetDispatcher();
    documents::AllocateLineStore(400, 200);
    documentPrintSettings() = {};
    ResetPrintOptions();
    documentPrintHooks() = {};
    FormLayout& f = printTables().form(2);
    f.name = "Ohne Kopf";
    f.printerSlot = 2;
    const std::pair<int, uint8_t> positions[] = {{2416, 8},  {2418, 3},  {2419, 3}, {2420, 18}, {2421, 17},
                                                 {2424, 2},  {2426, 10}, {2427, 9}, {2428, 6},  {2429, 67},
                                                 {2430, 68}, {2431, 69}, {2432, 3}, {2433, 4},  {2434, 68}};
    for (auto [offset, value] : positions) f.setPosition(offset, value);
    f.texts[0] = "Formtext eins";
    f.texts[3] = "Fusszeile vier";
    // Reads formDevice when the dialog would open, not now, so a test can change the device after
    // SetUp and still have it apply to its next printout.
    printDialogHooks().setupFormOutput = [this] {
      printJob().form = 2;
      printJob().slot = 2;
      printJob().device = formDevice;
      return true;
    };
    // A head: the title field on line 3, the position head on line 5.
    SetLine(1, documents::kTextLine, " Kunde Muster");
    SetLine(3, documents::kTextLine, " Angebot");
    documents::headerFields()[documents::kTitleField] = {3, 40};
    SetLine(5, documents::kTextLine, " Pos   Menge    Text");
    documents::headerFields()[documents::kPositionHeadField] = {5, 2};
  }
  void TearDown() override {
    documentPrintSettings() = {};
    ResetPrintOptions();
    documentPrintHooks() = {};
    documents::ResetDispatcher();
    documents::ResetLineStore();
    PrintFixture::TearDown();
  }
  static void SetLine(int line, int type, const ShortStr& text) {
    documents::StoreLineText(line, text);
    documents::SetLineType(line, type);
  }
  // A short position with its total and position record.
  static void SetPosition(int line, const ShortStr& number, Extended quantity, const ShortStr& text,
                          Extended price, int type = documents::kShortPosition) {
    // The line gets its type and an empty text first and its fields after that. The total comes
    // last because it is worked out from the quantity and unit price: 4 at 10.00 gives 40.00.
    SetLine(line, type, "");
    documents::SetPositionNumber(line, number);
    documents::SetLineText(line, text);
    documents::SetLineQuantity(line, 2, quantity);
    documents::SetLineUnitPrice(line, price);
    documents::RecalcPositionTotal(line);
  }
  // n positions from line `first` on, priced 10.00 each.
  static void Positions(int first, int n) {
    for (int k = 0; k < n; ++k)
      SetPosition(first + k, std::to_string(k + 1), 1, "Arbeit " + std::to_string(k + 1), 10);
  }
  void SetValues(int line, std::initializer_list<Extended> values) {
    const int k = documents::PositionIndexOfLine(line);
    // The values go through the one shared current record: read it, change it, write it back.
    // Values past the end of the list keep what the record held.
    documents::ReadPositionRecord(k);
    int v = 0;
    for (Extended x : values)
      documents::lineStore().CurrentPositionRecord.setValue(documents::PositionValue(v++), x);
    documents::WritePositionRecord(k);
  }
  std::string Printed() { return foundation::FileExistsShort(dir / "port2.prn") ? Port(2) : std::string(); }

  int formDevice = 2;
};

}  // namespace output
