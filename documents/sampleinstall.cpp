/*
 * Writes the starting files of an installation: a document mask, the number file and a sample
 * quote. The mask is put together directly as records, while the quote is first built in the
 * shared line store and then turned into records by BuildDocumentRecords. The number file goes
 * through the numbering functions instead of the record writer. Each writer returns false when its
 * file could not be written.
 */
#include "documents/sampleinstall.h"

#include <initializer_list>
#include <utility>
#include <vector>

#include "documents/docfile.h"
#include "documents/docnumber.h"
#include "documents/docrecords.h"
#include "documents/docsums.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "foundation/wholefile.h"

namespace documents {
namespace {

// An 80-column line with marker bytes at the given columns.
ShortStr MaskLine(ShortStr text, std::initializer_list<std::pair<int, int>> markers = {}) {
  // Longer text is cut and shorter text padded, so a marker column from 1 to the line width always
  // exists.
  text.resize(kLineWidth, ' ');
  // Marker columns count from 1, string positions from 0. A marker replaces the character already
  // there.
  for (auto [column, byte] : markers) text[column - 1] = static_cast<char>(byte);
  return text;
}

DocumentFileRecord Line(const ShortStr& text) {
  TextRecord record;
  record.kind = 0;
  record.text = text;
  return ToRaw(record);
}

}  // namespace

bool WriteSampleMask(const std::string& path) {
  TextRecord head;
  head.kind = 99;
  head.text = "Maske";
  std::vector<DocumentFileRecord> records{ToRaw(head)};
  records.push_back(Line(MaskLine("")));
  records.push_back(Line(MaskLine("", {{2, 1}})));
  for (int i = 0; i < 5; ++i) records.push_back(Line(MaskLine("")));
  records.push_back(
      Line(MaskLine(" xxxxxxx                  Nr.:                Datum:", {{2, 2}, {32, 14}, {58, 4}})));
  records.push_back(Line(MaskLine(" Kd.-Nr.:                 Kommission:", {{11, 11}, {39, 26}})));
  records.push_back(Line(MaskLine(" Betreff:", {{11, 23}})));
  records.push_back(Line(MaskLine("")));
  records.push_back(Line(
      MaskLine("  Pos   Menge  Text                                           Preis    Betrag", {{1, 16}})));
  records.push_back(Line(MaskLine("", {{17, 24}})));
  return WriteRecordFile(path, records);
}

bool WriteSampleNumberFile() {
  // The numbering fills a new, empty file with ten records of "1" first.
  ShortStr unused;
  if (!foundation::WriteWholeTextFile(NumberFileName(), "") || ReadNumberRecord(0, unused) != 0) return false;
  // A record holds the last number given out, so "999" makes the next one 1000.
  const struct {
    int record;
    const char* number;
  } counters[] = {{0, "999"}, {1, "4999"}, {kCustomerNumberRecord, "10050"}};
  for (const auto& c : counters)
    if (WriteNumberRecord(c.record, c.number) != 0) return false;
  return true;
}

// Sets up the line store afresh for the sample, so it must not run while a document in that store
// is still needed.
bool WriteSampleDocument(const std::string& path) {
  AllocateLineStore(1000, 100);
  auto text = [](int line, const ShortStr& s) {
    StoreLineText(line, s);
    SetLineType(line, kTextLine);
  };
  text(2, " Familie Muster");
  text(3, " Gartenweg 3");
  text(5, " 12345 Musterstadt");
  text(8, " ANGEBOT                  Nr.: 1000           Datum: 01.12.26");
  text(10, " Betreff: Renovierung Wohnzimmer");
  text(12, "  Pos   Menge  Text                                           Preis    Betrag");
  struct Item {
    const char* number;
    Extended quantity;
    const char* text;
    Extended price;
  };
  // The last text is split after its hex escape because the following "e" would be read as another
  // hex digit. The totals are 42 x 12.50 = 525, 3 x 45 = 135 and 1 x 80 = 80, together 740.
  const Item items[] = {{"1", 42, "W\x84nde streichen, zweimal", 12.5L},
                        {"2", 3, "T\x81ren lackieren", 45},
                        {"3", 1,
                         "Gr\x94\xE1"
                         "ere Ausbesserungen",
                         80}};
  int line = 14;
  for (const auto& item : items) {
    SetLineType(line, kShortPosition);
    SetPositionNumber(line, item.number);
    SetLineText(line, item.text);
    SetLineQuantity(line, 2, item.quantity);
    SetLineUnitPrice(line, item.price);
    // The total comes last because it is worked out from the quantity and the unit price set
    // above.
    RecalcPositionTotal(line);
    ++line;
  }
  StoreLineText(line + 1, ShortStr(17, ' ') + "Summe");
  SetLineType(line + 1, kSumLine);
  (void)RecalculateAllSums();  // an overflow is told by its notice
  return WriteRecordFile(path, BuildDocumentRecords());
}

}  // namespace documents
