#include "documents/sampleinstall.h"

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "documents/docfile.h"
#include "documents/docrecords.h"
#include "documents/docsums.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "documents/maskfile.h"
#include "platform/file.h"

namespace documents {
namespace {

// An 80-column line with marker bytes at the given columns.
ShortStr MaskLine(ShortStr text, std::initializer_list<std::pair<int, int>> markers = {}) {
  text.resize(kLineWidth, ' ');
  for (auto [column, byte] : markers) text[column - 1] = static_cast<char>(byte);
  return text;
}

DocumentFileRecord Line(const ShortStr& text) {
  TextRecord record;
  record.kind = 0;
  record.text = text;
  return ToRaw(record);
}

bool WriteBytes(const std::string& path, const void* data, size_t size) {
  plat::File file;
  bool ok = file.create(path) && file.writeAt(0, data, size) && file.flush();
  return file.close() && ok;
}

// Lines 1-13 of the sample mask: the recipient address, title, number and
// date, subject and the column heads with their field markers.
std::vector<ShortStr> SampleMaskLines() {
  std::vector<ShortStr> lines{MaskLine(""), MaskLine("", {{2, 1}})};
  for (int i = 0; i < 5; ++i) lines.push_back(MaskLine(""));
  lines.push_back(
      MaskLine(" xxxxxxx                  Nr.:                Datum:", {{2, 2}, {32, 14}, {58, 4}}));
  lines.push_back(MaskLine(""));
  lines.push_back(MaskLine(" Betreff:", {{11, 23}}));
  lines.push_back(MaskLine(""));
  lines.push_back(
      MaskLine("  Pos   Menge  Text                                           Preis    Betrag", {{1, 16}}));
  lines.push_back(MaskLine("", {{17, 24}}));
  return lines;
}

// Writes the text into line `offset` below the header field's line, from
// its column on.
void FillField(int field, int offset, const ShortStr& text) {
  const FieldPlace place = headerFields()[field];
  const int line = place.line + offset;
  ShortStr current = LineText(line);
  PutColumns(current, place.column, text);
  StoreLineText(line, current);
  SetLineType(line, kTextLine);
}

}  // namespace

bool WriteSampleMask(const std::string& path) {
  TextRecord head;
  head.kind = 99;
  head.text = "Maske";
  std::vector<DocumentFileRecord> records{ToRaw(head)};
  for (const ShortStr& line : SampleMaskLines()) records.push_back(Line(line));
  std::vector<uint8_t> bytes(records.size() * kDocumentRecordSize);
  std::memcpy(bytes.data(), records.data(), bytes.size());
  return WriteBytes(path, bytes.data(), bytes.size());
}

bool WriteSampleNumberFile(const std::string& path) {
  const char* numbers[10] = {"1000", "5000", "1", "10000", "1", "1", "1", "1", "1", "1"};
  std::string bytes;
  for (const char* n : numbers) {
    ShortStr text = n;
    text.resize(8, ' ');
    bytes += static_cast<char>(8);
    bytes += text;
  }
  return WriteBytes(path, bytes.data(), bytes.size());
}

bool WriteSampleDocument(const std::string& path) {
  AllocateLineStore(1000, 100);
  // The quote stands on the installation's mask, so that its header fields
  // (address, number, date, subject) are where the program looks for them.
  ResetMaskFields();
  const std::vector<ShortStr> mask = SampleMaskLines();
  for (int i = 1; i <= static_cast<int>(mask.size()); ++i) {
    ShortStr text = mask[i - 1];
    ReadMaskLine(i, text);
    StoreLineText(i, text);
    SetLineType(i, kTextLine);
  }
  FillField(kRecipientAddressField, 0, "Familie Muster");
  FillField(kRecipientAddressField, 1, "Gartenweg 3");
  FillField(kRecipientAddressField, 3, "12345 Musterstadt");
  FillField(kDocumentNumberField, 0, "1000");
  FillField(kSubjectField, 0, "Renovierung Wohnzimmer");
  struct Item {
    const char* number;
    Extended quantity;
    const char* text;
    Extended price;
  };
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
    RecalcPositionTotal(line);
    ++line;
  }
  StoreLineText(line + 1, ShortStr(17, ' ') + "Summe");
  SetLineType(line + 1, kSumLine);
  RecalculateAllSums();
  return WriteRecordFile(path, BuildDocumentRecords());
}

}  // namespace documents
