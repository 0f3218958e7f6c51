#include "program/jumbolists.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "costing/materialtable.h"
#include "documents/cursormoves.h"
#include "documents/docdialogs.h"
#include "documents/docerror.h"
#include "documents/docservices.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/positionedit.h"
#include "documents/positionslots.h"
#include "documents/positionwriter.h"
#include "documents/transferfiles.h"
#include "forms/entryform.h"
#include "foundation/docpaths.h"
#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "masterdata/browserstate.h"
#include "platform/io/file.h"
#include "platform/io/system.h"
#include "program/jumbo.h"

namespace documents {

namespace {

constexpr int kPartsListLineWidth = 255;

ShortStr MasterDirectory() {
  return foundation::config().pathTable[foundation::kMasterDataDirectory];
}

// Writes the position of that number as the transfer files do: the number
// preset, no price, no order mark.
bool WriteListPosition(char kind, const ShortStr& number, bool alternative = false) {
  auto& w = positionWriter();
  w.TransferPosition = TransferPositionData{};
  w.TransferPosition.kind = kind == 'm' ? kArticlePosition : kServicePosition;
  w.TransferPosition.number.assign(number);
  w.NumberPreset = true;
  const bool written = WritePosition(kind, alternative);
  w.NumberPreset = false;
  return written;
}

// The quantity written into the position line the writer left the cursor on.
void SetWrittenQuantity(Extended quantity) {
  const int line = editor().CursorLine;
  if (!IsPositionLine(line)) return;
  SetLineQuantity(line, 2, quantity);
  RecalcPositionTotal(line);
  ReadLine(line);
}

std::optional<ShortStr> ChooseFileName(const ShortStr& directoryAndMask, const ShortStr& caption) {
  const FileChoice choice = services().chooseFile(directoryAndMask, caption, "");
  if (choice.code == 254 || foundation::TrimBlanks(choice.name).empty()) return std::nullopt;
  return foundation::FileNameOf(choice.name);
}

template <class F>
std::unique_ptr<F> MakeDialog() {
  auto form = std::make_unique<F>(plat::Application::instance().mainForm());
  form->CenterOnOwner();
  return form;
}

// "Position erhalten": the position stays as a free percent position
// without price; the resolved components follow below its block.
void KeepAsFreePosition(int line, int k) {
  PositionRecord record = InitialPositionRecord();
  record.kind = kPercentPosition;
  record.number.assign("1");
  lineStore().positions[k] = std::move(record);
  SetLineUnitPrice(line, 0);
  RecalcPositionTotal(line);
  ReadLine(line);
  (void)CursorToNextFreeLine();  // as above
}

// "Text erhalten": the position line becomes a text line, its record goes
// and the later records move down.
void KeepAsText(int line, int k) {
  auto& store = lineStore();
  if (store.ExtendedLayout) {
    StoreLineText(line, "");
    // The head above would otherwise stand for a position that is gone.
    for (int head = line - 1; head >= 1 && !IsPositionType(LineTypeOf(head)); --head) {
      if (!IsPositionHeadType(LineTypeOf(head))) continue;
      ShortStr text = LineText(head);
      const LineColumns& c = ColumnsFor(true);
      PutColumns(text, c.positionNumber.first, ShortStr(c.positionNumber.width(), ' '));
      StoreLineText(head, text);
      SetLineType(head, kTextLine);
      break;
    }
  } else {
    ShortStr text = LineText(line);
    PutColumns(text, 1, ShortStr(15, ' '));
    PutColumns(text, 60, ShortStr(kLineWidth - 59, ' '));
    StoreLineText(line, text);
  }
  SetLineType(line, kTextLine);
  ClosePositionSlot(k);
  ReadLine(line);
  RedrawCursorRow();
  (void)CursorToNextFreeLine();  // without a free line the next write is refused with its notice
}

}  // namespace

ShortStr PartsListDirectory() {
  const ShortStr slot0 = foundation::config().pathTable[foundation::kSystemDirectory];
  if (slot0.size() >= 2 && slot0[1] == ':' && std::isalpha(static_cast<unsigned char>(slot0[0])))
    return slot0.substr(0, 2) + "\\ugs\\";
  return plat::ProgramDirectory() + "ugs/";
}

void WriteJumboFile() {
  auto& ed = editor();
  const auto name = ChooseFileName(MasterDirectory() + "*.jum", "Jumbo w\x84hlen");
  if (!name) return;
  const plat::WholeFile file = plat::ReadWholeFile(MasterDirectory() + *name, 64 << 20);
  if (!file.ok()) {
    CheckIoResult(file.status == plat::WholeFile::Status::CannotOpen ? plat::DosIoCode(file.error) : 100);
    return;
  }
  const std::size_t records = file.bytes.size() / kJumboRecordSize;
  for (std::size_t r = 0; r < records; ++r) {
    const uint8_t* record = file.bytes.data() + r * kJumboRecordSize;
    const char kind = static_cast<char>(record[0]);
    if (kind != 'L' && kind != 'M') continue;
    const int length = std::min<int>(record[1], kJumboNumberLength);
    const ShortStr number(reinterpret_cast<const char*>(record + 2), length);
    WriteListPosition(kind == 'L' ? 's' : 'm', number);
    (void)CursorToNextFreeLine();  // as above
    if (ed.CursorLine < lineStore().LineCapacity) CursorDown(1);
  }
  // A last record cut short: the file is damaged.
  if (file.bytes.size() % kJumboRecordSize != 0) CheckIoResult(100);
  (void)RecalculateAllSums();  // an overflow is told by its notice
  ReadLine(ed.CursorLine);
  ShowLinesFrom(ed.CursorLine - ed.CursorRow + 1, false);
}

void WritePartsListFile() {
  const ShortStr directory = PartsListDirectory();
  const auto name = ChooseFileName(directory + "*.ugs",
                                   "St\x81"
                                   "ckliste w\x84hlen");
  if (!name) return;
  TransferReader reader;
  if (!reader.Open(directory + *name, *name)) {
    CheckIoResult(reader.ioCode());
    return;
  }
  ShortStr line;
  (void)reader.Next(line, kPartsListLineWidth);  // the head line
  while (reader.Next(line, kPartsListLineWidth)) {
    const ShortStr group = foundation::TrimBlanks(ColumnText(line, 3, 6));
    const ShortStr rest = foundation::TrimBlanks(ColumnText(line, 7, 23));
    if (group.empty() && rest.empty()) continue;
    Extended quantity = 0;
    if (!ParseTransferNumber(ColumnText(line, 24, 31), quantity)) {
      ReportInvalidNumber(reader);
      break;
    }
    if (WriteListPosition('m', group + "-" + rest)) SetWrittenQuantity(quantity);
    (void)CursorToNextFreeLine();  // as above
  }
  (void)RecalculateAllSums();  // an overflow is told by its notice
  ReadLine(editor().CursorLine);
}

void WriteMarkedEntries() {
  for (int list : {1, 2}) {
    for (ShortStr number = masterdata::TakeFirstMark(list); !number.empty();
         number = masterdata::TakeFirstMark(list)) {
      WriteListPosition(list == 1 ? 's' : 'm', foundation::TrimBlanks(number));
      (void)CursorToNextFreeLine();  // as above
    }
    masterdata::ClearMarkList(list);
  }
  (void)RecalculateAllSums();  // an overflow is told by its notice
  ReadLine(editor().CursorLine);
}

void ResolveBillOfMaterials() {
  auto& ed = editor();
  auto& store = lineStore();
  const int line = ed.CursorLine;
  if (!IsPositionLine(line)) return;
  const int k = PositionIndexOfLine(line);
  const ShortStr number = foundation::TrimBlanks(store.positions[k].number.str());
  if (!costing::IsBomNumber(number)) return;
  int16_t origin = 0, depth = 0;
  auto form = MakeDialog<TStAufloesen>();
  form->BindRadioGroup(101, origin);
  form->BindRadioGroup(102, depth);
  if (!forms::ExecuteForm(std::move(form))) return;

  std::vector<costing::MaterialEntry> entries;
  {
    costing::MaterialCommandScope command;
    costing::ClearMaterialTable();
    costing::ExpandBomIntoMaterialTable(
        number.substr(2), GetLineQuantity(line),
        depth == 1 ? costing::BomDepth::kOneLevel : costing::BomDepth::kAllLevelsKeepingAlternatives);
    // Writing positions may use the table again (the copper costing group).
    const costing::MaterialTable& table = costing::materialTable();
    entries.assign(table.entries.begin() + 1, table.entries.begin() + 1 + table.count);
  }
  switch (origin) {
    case 0:
      DeletePosition(IsAlternativePositionLine(line));
      break;
    case 1:
      KeepAsFreePosition(line, k);
      break;
    default:
      KeepAsText(line, k);
      break;
  }
  for (const costing::MaterialEntry& entry : entries) {
    ShortStr component = foundation::TrimBlanks(entry.number.str());
    const bool alternative = !component.empty() && component[0] == '*';
    if (alternative) component.erase(0, 1);
    if (WriteListPosition('m', component, alternative)) SetWrittenQuantity(entry.quantity.value());
    (void)CursorToNextFreeLine();  // as above
  }
  (void)RecalculateAllSums();  // an overflow is told by its notice
  ReadLine(ed.CursorLine);
}

}  // namespace documents
