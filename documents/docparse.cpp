#include "documents/docparse.h"

#include <algorithm>
#include <cstring>

#include "documents/currencyconv.h"
#include "documents/docerror.h"
#include "documents/docsettings.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/maskfile.h"
#include "foundation/helpers.h"
#include "foundation/shortstr.h"

namespace documents {

namespace {

constexpr int kReadError = 100;
// Far beyond the largest document the store can hold with all its texts,
// positions and materials: a larger file is not a document.
constexpr int64_t kMaxDocumentFileBytes = int64_t{256} << 20;
constexpr int kFirstDocumentFont = 3;

// The text of a text record, its length byte cut to the field.
ShortStr RecordText(const DocumentFileRecord& raw, int& invalid) {
  auto record = As<TextRecord>(raw);
  if (ClampLength(record.text)) ++invalid;
  return record.text.str();
}

class RecordParser {
 public:
  RecordParser(const ParseSettings& how, StagedDocument& staged)
      : how_(how), staged_(staged), store_(lineStore()) {}

  int Parse(DocumentRecordReader& reader) {
    staged_.positions.reserve(
        static_cast<std::size_t>(std::min<int64_t>(reader.count(), store_.PositionCapacity)));
    while (const DocumentFileRecord* raw = reader.Next()) {
      if (const int error = Take(*raw); error != 0) return error;
    }
    return reader.ioCode() != 0 ? -1 : 0;
  }

 private:
  bool Is(ParseMode mode) const { return how_.mode == mode; }

  int Take(const DocumentFileRecord& raw) {
    const int kind = raw.kind;
    if (IsLineKind(kind)) return TakeLine(raw);
    if (kind != kAttachedTextKind) lastLineTaken_ = false;
    switch (kind) {
      case kAttachedTextKind:
        TakeAttachedText(raw);
        break;
      case kPositionKind:
        return TakePosition(raw);
      case kArticleKind:
        TakeArticle(raw);
        break;
      case kGraphicReferenceKind:
        if (!Is(ParseMode::kCombine))
          staged_.graphicReferences.push_back(RecordText(raw, staged_.invalidEntries));
        break;
      case kFontKind:
        if (!Is(ParseMode::kCombine)) TakeFont(raw);
        break;
      case kDocumentHeaderKind:
        if (Is(ParseMode::kDocument)) TakeDocumentHeader(raw);
        break;
      case kFieldKind:
        if (Is(ParseMode::kDocument)) TakeField(raw);
        break;
      case kCostingGroupKind:
        if (Is(ParseMode::kDocument)) TakeCostingGroup(raw);
        break;
      default:
        break;
    }
    return 0;
  }

  int TakeLine(const DocumentFileRecord& raw) {
    const int kind = raw.kind;
    lastLineTaken_ = false;
    seenAnyLine_ = true;
    if (Is(ParseMode::kCombine) && kind == kPictureLine) return 0;
    // The text is taken where it lies in the reader's buffer.
    const auto* field = reinterpret_cast<const char*>(raw.body);
    std::size_t length = static_cast<unsigned char>(field[0]);
    if (length > kLineWidth) {
      length = kLineWidth;
      ++staged_.invalidEntries;
    }
    std::string_view text(field + 1, length);
    const int line = how_.firstLine + staged_.lineCount;
    if (line > store_.LineCapacity) {
      // Free blank lines past the end are what a full document leaves behind.
      if (kind == kFreeLine && foundation::TrimBlanksView(text).empty()) return 0;
      return kErrLineCapacity;
    }
    uint8_t type = static_cast<uint8_t>(kind);
    // Only a mask line or a line in the other currency is worked on; every
    // other goes to its place as it stands, the records of a row of them
    // staged as one run.
    if (Is(ParseMode::kMask) || how_.conversionState != kNoConversion) {
      ShortStr worked(text);
      if (Is(ParseMode::kMask)) {
        ReadMaskLine(line, worked);
        if (kind != kPictureLine) type = kFreeLine;
      } else {
        ConvertLineMoney(worked, kind, how_.conversionState, how_.extendedLayout, store_.UnitPriceOnly);
      }
      DocumentFileRecord& record = staged_.workedLines.emplace_back();
      record.kind = type;
      const std::size_t workedLength = std::min<std::size_t>(worked.size(), kLineWidth);
      record.body[0] = static_cast<uint8_t>(workedLength);
      std::memcpy(record.body + 1, worked.data(), workedLength);
      staged_.lineRuns.push_back(StagedLineRun{&record, 1, true});
    } else if (auto& runs = staged_.lineRuns;
               !runs.empty() && !runs.back().worked && runs.back().first + runs.back().count == &raw) {
      ++runs.back().count;
    } else {
      runs.push_back(StagedLineRun{&raw, 1, false});
    }
    ++staged_.lineCount;
    if (IsPositionType(type)) ++staged_.positionLineCount;
    lastLineTaken_ = true;
    return 0;
  }

  void TakeAttachedText(const DocumentFileRecord& raw) {
    ShortStr text = RecordText(raw, staged_.invalidEntries);
    if (!seenAnyLine_) {
      ++staged_.invalidEntries;
      return;
    }
    if (!lastLineTaken_) return;
    const std::size_t line = static_cast<std::size_t>(staged_.lineCount) - 1;
    // A second attached text replaces the first, as it did when it was read.
    if (!staged_.attachedTexts.empty() && staged_.attachedTexts.back().first == line)
      staged_.attachedTexts.back().second = std::move(text);
    else
      staged_.attachedTexts.emplace_back(line, std::move(text));
  }

  int TakePosition(const DocumentFileRecord& raw) {
    const int index = how_.firstPosition + static_cast<int>(staged_.positions.size());
    if (index > store_.PositionCapacity) return kErrPositionCapacity;
    // Read where it lies: the packed record needs no copy of its own.
    const auto* body = reinterpret_cast<const PositionFileBody*>(raw.body);
    staged_.positions.push_back(body);
    if (Is(ParseMode::kMask) || how_.conversionState == kNoConversion) {
      if (body->number.length > body->number.capacity()) ++staged_.invalidEntries;
      return 0;
    }
    bool clamped = false;
    PositionRecord& record = staged_.workedPositions.emplace_back(FromFileBody(*body, clamped));
    if (clamped) ++staged_.invalidEntries;
    if (!ConvertPositionMoney(record, how_.conversionState)) ++staged_.invalidEntries;
    return 0;
  }

  void TakeArticle(const DocumentFileRecord& raw) {
    auto record = As<ArticleRecord>(raw);
    const int64_t index = static_cast<int64_t>(how_.firstPosition) - 1 + record.position;
    if (record.position < 1 || index > store_.PositionCapacity) {
      ++staged_.invalidEntries;
      return;
    }
    if (ClampLength(record.name)) ++staged_.invalidEntries;
    MaterialNode node{record.name, record.quantity, record.price};
    if (!Is(ParseMode::kMask) && !ConvertArticleRecordMoney(node, how_.conversionState))
      ++staged_.invalidEntries;
    staged_.nodes.emplace_back(static_cast<int>(index), node);
  }

  void TakeFont(const DocumentFileRecord& raw) {
    const int index = fontIndex_++;
    if (index < kFirstDocumentFont) return;
    if (index >= DocumentScreenFonts::kMaxFonts) {
      ++staged_.invalidEntries;
      return;
    }
    auto record = As<FontRecord>(raw);
    if (ClampLength(record.name)) ++staged_.invalidEntries;
    staged_.fonts.emplace_back(index, DocumentFont{record.color, record.height, record.name.str(),
                                                   record.size, record.style, record.pixelsPerInch});
  }

  void TakeDocumentHeader(const DocumentFileRecord& raw) {
    DocumentHeader header = As<DocumentHeaderRecord>(raw).header;
    staged_.invalidEntries += ClampHeaderLengths(header);
    staged_.header = header;
  }

  void TakeField(const DocumentFileRecord& raw) {
    auto record = As<FieldRecordName>(raw);
    if (ClampLength(record.name)) ++staged_.invalidEntries;
    if (record.line < 0 || record.line > store_.LineCapacity || record.column < 0 ||
        record.column > kLineWidth) {
      ++staged_.invalidEntries;
      return;
    }
    staged_.markers.push_back(MaskMarker{record.name.str(), record.line, record.column});
  }

  void TakeCostingGroup(const DocumentFileRecord& raw) {
    if (!settings().costingGroups) return;
    auto record = As<CostingGroupRecord>(raw);
    if (ClampLength(record.entry.key)) ++staged_.invalidEntries;
    if (static_cast<int>(staged_.costingGroups.size()) >= costing::kMaxCostingGroups) {
      ++staged_.invalidEntries;
      return;
    }
    if (!ConvertCostingGroupMoney(record.entry, how_.conversionState)) ++staged_.invalidEntries;
    staged_.costingGroups.push_back(record.entry);
  }

  const ParseSettings& how_;
  StagedDocument& staged_;
  DocumentLineStore& store_;
  bool lastLineTaken_ = false;
  bool seenAnyLine_ = false;
  int fontIndex_ = 0;
};

}  // namespace

bool DocumentRecordReader::Open(const ShortStr& path) {
  plat::File file;
  if (!file.open(path, plat::OpenMode::Read)) {
    ioCode_ = file.dosError();
    return false;
  }
  const int64_t size = file.size();
  if (size <= 0 || size % kDocumentRecordSize != 0 || size > kMaxDocumentFileBytes) {
    ioCode_ = size < 0 ? file.dosError() : kReadError;
    return false;
  }
  // Read, not mapped: a file that another program shortens while it is read
  // gives a read error instead of ending the program. Not cleared first: the
  // read fills every byte.
  bytes_ = std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(size));
  if (!file.readAt(0, bytes_.get(), static_cast<std::size_t>(size))) {
    ioCode_ = file.error() != 0 ? file.dosError() : kReadError;
    bytes_.reset();
    return false;
  }
  count_ = size / kDocumentRecordSize;
  return true;
}

bool DocumentRecordReader::Next(DocumentFileRecord& record) {
  const DocumentFileRecord* next = Next();
  if (next != nullptr) std::memcpy(static_cast<void*>(&record), next, sizeof record);
  return next != nullptr;
}

int OpenDocumentFile(DocumentRecordReader& reader, const ShortStr& path, DocumentFileRecord& first) {
  if (reader.Open(path) && reader.Next(first)) return 0;
  return reader.ioCode() != 0 ? reader.ioCode() : kReadError;
}

int ParseDocumentRecords(DocumentRecordReader& reader, const ParseSettings& how, StagedDocument& staged) {
  return RecordParser(how, staged).Parse(reader);
}

bool CheckParseResult(int result, const DocumentRecordReader& reader) {
  if (result < 0) return !CheckIoResult(reader.ioCode());
  if (result > 0) ShowDocError(result);
  return result == 0;
}

void StoreStagedContent(StagedDocument& staged, int firstLine, int firstPosition) {
  auto& store = lineStore();
  const int lastLine = std::min(firstLine + staged.lineCount - 1, store.LineCapacity);
  int line = firstLine;
  for (const StagedLineRun& run : staged.lineRuns) {
    for (const DocumentFileRecord* from = run.first; from != run.first + run.count && line <= lastLine;
         ++from, ++line) {
      if (line < 1) continue;
      const std::size_t length = std::min<std::size_t>(from->body[0], kLineWidth);
      store.records.PutPaddedItem(store.LineRecordTable[line],
                                  std::string_view(reinterpret_cast<const char*>(from->body + 1), length));
      store.LineType[line] = from->kind;
      store.AttachedLineData[line].reset();
    }
  }
  for (auto& [index, text] : staged.attachedTexts) {
    const int line = firstLine + static_cast<int>(index);
    if (line >= 1 && line <= lastLine) store.AttachedLineData[line] = std::move(text);
  }
  for (std::size_t k = 0; k < staged.positions.size(); ++k) {
    PositionRecord& target = store.positions[firstPosition + k];
    if (staged.workedPositions.empty())
      DecodeFileBody(*staged.positions[k], target);
    else
      target = std::move(staged.workedPositions[k]);
  }
  AttachStagedNodes(staged);
}

void AttachStagedNodes(const StagedDocument& staged) {
  auto& store = lineStore();
  std::map<int, std::vector<MaterialNode>> gathered;
  for (const auto& [position, node] : staged.nodes) gathered[position].push_back(node);
  for (auto& [position, nodes] : gathered) {
    auto& list = store.positions[position].materials;
    std::reverse(nodes.begin(), nodes.end());
    nodes.insert(nodes.end(), list.begin(), list.end());
    list = std::move(nodes);
  }
}

void ReportInvalidEntries(const StagedDocument& staged) {
  if (staged.invalidEntries > 0)
    foundation::ShowNotice(
        "Achtung: Die Datei enthielt ung\x81ltige Eintr\x84ge, die \x81"
        "bergangen wurden!");
}

}  // namespace documents
