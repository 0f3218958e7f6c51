/*
 * Loads the printer and form tables, overwrites the slots and forms a demo needs, and writes both
 * tables to the given directory. The tables are global, so the changed values and the directory
 * path stay in force after the return. The path is set before the two reads.
 */
#include "output/sampleprint.h"

#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "output/printparams.h"

namespace output {

bool WriteSamplePrintSettings(const std::string& networkUsersDirectory) {
  foundation::config().pathTable[foundation::kNetworkUserDirectory] = networkUsersDirectory;
  ReadPrinterParams();
  ReadFormParams();
  PrintTables& t = printTables();
  for (int n = 1; n <= 3; ++n) {
    PrinterSlot& s = t.slot(n);
    s.device.clear();  // the default printer
    s.pointSizes[0] = 10;
    s.fonts[0].faceName = "Courier New";
    s.fonts[0].weight = 400;
    for (int k = 2; k <= 5; ++k) {
      s.fonts[k - 1] = s.fonts[0];
      s.pointSizes[k - 1] = 10;
    }
    s.fonts[4].weight = 700;
    s.fonts[3].underline = 1;
  }
  PrinterSlot& pdf = t.slot(4);
  pdf.name = "PDF-Datei";
  pdf.device = "PDF";
  pdf.port = "qov-druck.pdf";
  // Copied after the loop, when slot 1 already has its sample fonts.
  pdf.fonts = t.slot(1).fonts;
  pdf.pointSizes = t.slot(1).pointSizes;
  t.slot(kFileSlot).fileName = "liste.txt";
  t.form(3).printerSlot = 4;
  t.form(2).texts[0] = "Muster-Handwerk GmbH";
  t.form(3).texts[0] = "Muster-Handwerk GmbH";
  t.form(3).texts[3] = "Bankverbindung: Musterbank";
  // The directory must end in a separator; if the first write fails, the second is skipped.
  return WritePrinterParams(networkUsersDirectory + "DRUCKPAR.NEU", t.slots) &&
         WriteFormParams(networkUsersDirectory + "FORMULAR.DAT", t.forms);
}

}  // namespace output
