#include "documents/docparse.h"

#include <algorithm>
#include <array>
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

constexpr int kReadError = kDocumentReadError;
// Far beyond the largest document the store can hold with all its texts,
// positions and materials: a larger file is not a document.
constexpr int64_t kMaxDocumentFileBytes = int64_t{256} << 20;
// About 256 KiB of records per read: small enough to stay in the cache
// until they are parsed, large enough that the calls cost little.
constexpr int64_t kWindowRecords = (int64_t{256} << 10) / kDocumentRecordSize;
constexpr int kFirstDocumentFont = 3;
// The first read: the file's header, the document header and the first
// lines, whose rest a read of the lines then takes straight.
constexpr int64_t kFirstWindowRecords = 8;
// The records a save writes between the lines and the positions: fonts,
// header fields and jump marks, graphics and costing groups, summary and
// subject; a document with more takes the rest in full windows.
constexpr int64_t kRecordsBeforePositions = 64;

// Whether each kind is a position line's, looked up rather than compared in
// the loops that pass over every line of a file.
constexpr auto kPositionLineKinds = [] {
  std::array<uint8_t, 256> table{};
  for (int kind = 0; kind < 256; ++kind) table[kind] = IsPositionType(kind) ? 1 : 0;
  return table;
}();

// How many records ahead a pass over freshly read records fetches: they
// come from a read larger than the processor's nearer caches.
constexpr int64_t kFetchAheadRecords = 48;

// Fetches the record kFetchAheadRecords on from `record`, of the `left`
// records from it on (the last of them when there are fewer).
inline void FetchAhead(const unsigned char* record, int64_t left) {
  __builtin_prefetch(record + std::min(kFetchAheadRecords, left - 1) * kDocumentRecordSize);
}

// The whole lines of the kinds up to kMaxLineKind from the first of `count`
// raw slots on, as nearly every line of a file is: their kinds go to
// `types`, and their position lines are counted into `positionLines`.
// Returns how many it took; the first slot it leaves is some other line or
// record, for the full checks to take.
int64_t TakeWholeLines(const unsigned char* slots, int64_t count, uint8_t* types, int& positionLines) {
  static_assert(int{kMaxLineKind} < int{kPictureLine} && kLineWidth < 256);
  // The kind and the length byte as one number: a whole line of such a
  // kind lies between these two.
  constexpr unsigned kWholeLine = unsigned{kLineWidth} << 8;
  int positions = 0;
  int64_t taken = 0;
  for (const unsigned char* slot = slots; taken < count; ++taken, slot += LineArray::kSlotBytes) {
    FetchAhead(slot, count - taken);
    const unsigned kindAndLength = slot[0] | unsigned{slot[1]} << 8;
    if (kindAndLength - kWholeLine > kMaxLineKind) break;
    types[taken] = slot[0];
    positions += kPositionLineKinds[slot[0]];
  }
  positionLines += positions;
  return taken;
}

// The text of a text record, its length byte cut to the field.
ShortStr RecordText(const DocumentFileRecord& raw, int& invalid) {
  auto record = As<TextRecord>(raw);
  if (ClampLength(record.text)) ++invalid;
  return record.text.str();
}

class RecordParser {
 public:
  RecordParser(const ParseSettings& how, StagedDocument& staged)
      : how_(how), staged_(staged), store_(lineStore()), staging_(PrepareLineStaging()) {
    staged_.positionConversion = Is(ParseMode::kMask) ? int{kNoConversion} : how_.conversionState;
  }

  int Parse(DocumentRecordReader& reader) {
    if (const int error = TakeLeadingRecords(reader); error != 0) return error;
    for (const DocumentFileRecord* raw = reader.Next(); raw != nullptr;) {
      if (const DocumentFileRecord* rest = TakeLineRun(reader, raw); rest != raw) {
        raw = rest;
        continue;
      }
      // The positions lie one after the other, as a save writes them: taken
      // as runs, without the way through every kind.
      while (raw != nullptr && raw->kind == kPositionKind) {
        reader.GiveBack(1);
        if (const int error = TakePositionRun(reader); error != 0) return error;
        raw = reader.Next();
      }
      if (raw == nullptr) break;
      if (const int error = Take(*raw); error != 0) return error;
      raw = reader.Next();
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

  // The text of a line record where it lies in the reader's buffer, its
  // length byte cut to the line width.
  static std::string_view LineTextOf(const DocumentFileRecord& raw, int& invalid) {
    std::size_t length = raw.body[0];
    if (length > kLineWidth) {
      length = kLineWidth;
      ++invalid;
    }
    return {reinterpret_cast<const char*>(raw.body + 1), length};
  }

  // Only a mask line or a line in the other currency is worked on; every
  // other goes to the staging block as it stands.
  bool LinesAsTheyStand() const { return !Is(ParseMode::kMask) && how_.conversionState == kNoConversion; }

  // A line record that goes to the staging block as it stands.
  bool StagedAsItStands(uint8_t kind) const {
    return IsLineKind(kind) && !(Is(ParseMode::kCombine) && kind == kPictureLine);
  }

  // The few records before a document's lines (its document header), one by
  // one, so that no window holds the lines: they go straight from the file
  // into their items of the staging block.
  int TakeLeadingRecords(DocumentRecordReader& reader) {
    if (!LinesAsTheyStand() || how_.lineRecords <= 0) return 0;
    constexpr int kMostLeadingRecords = 4;
    for (int k = 0; k < kMostLeadingRecords; ++k) {
      DocumentFileRecord record;
      if (reader.NextRecords(reinterpret_cast<unsigned char*>(&record), 1) != 1) return 0;
      if (StagedAsItStands(record.kind)) {
        reader.GiveBack(1);
        TakeLinesStraight(reader);
        return 0;
      }
      if (const int error = Take(record); error != 0) return error;
    }
    return 0;
  }

  // The lines the header counts, read into their items, whose slots have
  // the layout of the file's records, with one call, and made whole there:
  // each as TakeLineRun would take it. (Read in pieces that stay in the
  // processor's cache, they cost a call each and no less in all.) The
  // records from the first that is no such line on are given back to the
  // reader and their items blanked again.
  void TakeLinesStraight(DocumentRecordReader& reader) {
    const int64_t room = store_.LineCapacity - how_.firstLine + 1 - staged_.lineCount;
    const int64_t wanted = std::min(room, how_.lineRecords - staged_.lineRecords);
    if (wanted > 0) TakeStraightLines(reader, wanted);
  }

  // The window read with the lines: after them come a few fonts, fields and
  // the like, then the positions, which go straight into their slots when
  // no full window has taken them first.
  int64_t WindowAfterLines() const { return how_.positionRecords > 0 ? kRecordsBeforePositions : INT64_MAX; }

  // TakeLinesStraight's `count` lines: the number of lines it took.
  int64_t TakeStraightLines(DocumentRecordReader& reader, int64_t count) {
    const int first = staged_.lineCount;
    LineArray& lines = staging_.lines;
    unsigned char* const slots = lines.RawSlots(first + 1, static_cast<int>(count));
    if (slots == nullptr) return 0;
    const int64_t given = reader.NextRecords(slots, count, WindowAfterLines());
    uint8_t* const types = staging_.types.data() + first + 1;
    const bool skipPictures = Is(ParseMode::kCombine);
    int positionLines = 0, invalid = 0;
    int64_t taken = 0;
    // The whole lines in one tight pass, each other line with every check.
    while ((taken += TakeWholeLines(slots + taken * LineArray::kSlotBytes, given - taken, types + taken,
                                    positionLines)) < given) {
      unsigned char* const slot = slots + taken * LineArray::kSlotBytes;
      const uint8_t type = slot[0];
      if (!IsLineKind(type) || (skipPictures && type == kPictureLine)) break;
      invalid += LineArray::MakeWholeLine(slot) ? 1 : 0;
      types[taken] = type;
      positionLines += kPositionLineKinds[type];
      ++taken;
    }
    if (taken < given) {
      reader.GiveBack(given - taken);
      for (int64_t k = taken; k < given; ++k) lines.WritePaddedItem(first + 1 + static_cast<int>(k), "");
    }
    if (taken > 0) {
      staged_.lineRecords += taken;
      staged_.lineCount = first + static_cast<int>(taken);
      staged_.positionLineCount += positionLines;
      staged_.invalidEntries += invalid;
      seenAnyLine_ = true;
      lastLineTaken_ = true;
    }
    return taken;
  }

  // The lines that go to the staging block as they stand, most of a
  // document, one after the other in a loop of their own that keeps its
  // counts in registers: each as TakeLine would take it. Returns the first
  // record not taken; the record given when it takes none.
  const DocumentFileRecord* TakeLineRun(DocumentRecordReader& reader, const DocumentFileRecord* raw) {
    if (!LinesAsTheyStand()) return raw;
    const int room = store_.LineCapacity - how_.firstLine + 1;
    LineArray& lines = staging_.lines;
    uint8_t* types = staging_.types.data();
    const int first = staged_.lineCount;
    int count = first, positionLines = 0, invalid = 0;
    while (raw != nullptr && StagedAsItStands(raw->kind) && count < room) {
      const uint8_t type = raw->kind;
      // A line some way ahead is fetched for writing while this one is
      // copied: the block is filled faster than the processor fetches it.
      __builtin_prefetch(lines.ItemView(count + 16).data(), 1);
      lines.WritePaddedItem(++count, LineTextOf(*raw, invalid));
      types[count] = type;
      positionLines += IsPositionType(type) ? 1 : 0;
      raw = reader.Next();
    }
    if (count == first) return raw;
    staged_.lineRecords += count - first;
    staged_.lineCount = count;
    staged_.positionLineCount += positionLines;
    staged_.invalidEntries += invalid;
    seenAnyLine_ = true;
    lastLineTaken_ = true;
    return raw;
  }

  // A line that is worked on, skipped or beyond the store's lines.
  int TakeLine(const DocumentFileRecord& raw) {
    const int kind = raw.kind;
    lastLineTaken_ = false;
    seenAnyLine_ = true;
    ++staged_.lineRecords;
    if (Is(ParseMode::kCombine) && kind == kPictureLine) return 0;
    const std::string_view text = LineTextOf(raw, staged_.invalidEntries);
    const int line = how_.firstLine + staged_.lineCount;
    if (line > store_.LineCapacity) {
      // Free blank lines past the end are what a full document leaves behind.
      if (kind == kFreeLine && foundation::TrimBlanksView(text).empty()) return 0;
      return kErrLineCapacity;
    }
    uint8_t type = static_cast<uint8_t>(kind);
    ShortStr worked(text);
    if (Is(ParseMode::kMask)) {
      ReadMaskLine(line, worked);
      if (kind != kPictureLine) type = kFreeLine;
    } else {
      std::optional<foundation::Decimal> priceBeyondColumn;
      if (!ConvertLineMoney(worked, kind, how_.conversionState, how_.extendedLayout, store_.UnitPriceOnly,
                            &priceBeyondColumn))
        return kParseAmountBeyondColumn;
      if (priceBeyondColumn) staged_.pricesBeyondColumn.emplace_back(line, *priceBeyondColumn);
    }
    const int staged = ++staged_.lineCount;
    staging_.lines.WritePaddedItem(staged, std::string_view(worked).substr(0, kLineWidth));
    staging_.types[staged] = type;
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

  // The staged positions go to the staging block as the file holds them,
  // to be decoded into the store's records once the whole file was read:
  // so the records pass through the cache once, not once more on a move.
  // A number whose length byte passes its field counts as invalid here;
  // the decoding cuts it.
  static bool NumberCut(const unsigned char* record) {
    return record[1 + offsetof(PositionFileBody, number)] > kPositionNumberWidth;
  }
  static constexpr int kPositionNumberWidth = sizeof(PositionFileBody::number.chars);
  int64_t PositionRoom() const {
    return int64_t{store_.PositionCapacity} - how_.firstPosition + 1 - staged_.positionCount;
  }
  unsigned char* PositionSlot(int staged) {
    return staging_.positionRecords.data() + static_cast<std::size_t>(staged - 1) * kDocumentRecordSize;
  }

  int TakePosition(const DocumentFileRecord& raw) {
    lastLineTaken_ = false;
    if (PositionRoom() <= 0) return kErrPositionCapacity;
    unsigned char* const slot = PositionSlot(++staged_.positionCount);
    std::memcpy(slot, &raw, kDocumentRecordSize);
    staged_.invalidEntries += NumberCut(slot) ? 1 : 0;
    return 0;
  }

  // The positions from the reader's next record on, the header's count of
  // them (a window's worth without it) in one go: what the window holds of
  // them, the rest straight from the file. The records from the first that
  // is no position on are given back.
  int TakePositionRun(DocumentRecordReader& reader) {
    lastLineTaken_ = false;
    const int64_t room = PositionRoom();
    if (room <= 0) return kErrPositionCapacity;
    const int64_t announced = how_.positionRecords - staged_.positionCount;
    const int64_t wanted = std::min(room, announced > 0 ? announced : kWindowRecords);
    unsigned char* const slots = PositionSlot(staged_.positionCount + 1);
    const int64_t given = reader.NextRecords(slots, wanted);
    int64_t taken = 0;
    int invalid = 0;
    for (const unsigned char* record = slots; taken < given && record[0] == kPositionKind;
         ++taken, record += kDocumentRecordSize) {
      FetchAhead(record, given - taken);
      invalid += NumberCut(record) ? 1 : 0;
    }
    reader.GiveBack(given - taken);
    staged_.positionCount += static_cast<int>(taken);
    staged_.invalidEntries += invalid;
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
    if (static_cast<int>(staged_.costingGroups.size()) >= kMaxCostingGroups) {
      ++staged_.invalidEntries;
      return;
    }
    if (!ConvertCostingGroupMoney(record.entry, how_.conversionState)) ++staged_.invalidEntries;
    staged_.costingGroups.push_back(record.entry);
  }

  const ParseSettings& how_;
  StagedDocument& staged_;
  DocumentLineStore& store_;
  LineStaging& staging_;
  bool lastLineTaken_ = false;
  bool seenAnyLine_ = false;
  int fontIndex_ = 0;
};

}  // namespace

bool DocumentRecordReader::Open(const ShortStr& path, plat::PathLookup lookup) {
  if (!file_.open(path, plat::OpenMode::Read, lookup)) {
    ioCode_ = file_.dosError();
    return false;
  }
  // The size the open saw: a second look would cost a call of its own.
  const int64_t seen = file_.sizeAtOpen();
  const int64_t size = seen >= 0 ? seen : file_.size();
  if (size <= 0 || size % kDocumentRecordSize != 0 || size > kMaxDocumentFileBytes) {
    ioCode_ = size < 0 ? file_.dosError() : kReadError;
    damaged_ = size >= 0;
    return false;
  }
  count_ = size / kDocumentRecordSize;
  windowRecords_ = std::min(count_, kWindowRecords);
  // Not cleared first: each read fills the part it hands out.
  window_.Take(static_cast<std::size_t>(windowRecords_ * kDocumentRecordSize));
  at_ = windowEnd_ = window_.get();
  return true;
}

namespace {

struct KeptWindow {
  std::unique_ptr<unsigned char[]> bytes;
  std::size_t size = 0;
  bool held = false;
};

KeptWindow& keptWindow() {
  static KeptWindow kept;
  return kept;
}

}  // namespace

DocumentRecordReader::Window::~Window() {
  if (kept_) keptWindow().held = false;
}

unsigned char* DocumentRecordReader::Window::Take(std::size_t bytes) {
  KeptWindow& kept = keptWindow();
  if (!kept_ && !kept.held) kept.held = kept_ = true;
  if (!kept_) {
    own_ = std::make_unique_for_overwrite<unsigned char[]>(bytes);
    return bytes_ = own_.get();
  }
  if (kept.size < bytes) {
    kept.bytes = std::make_unique_for_overwrite<unsigned char[]>(bytes);
    kept.size = bytes;
  }
  return bytes_ = kept.bytes.get();
}

bool DocumentRecordReader::ReadAt(int64_t record, unsigned char* destination, int64_t count,
                                  int64_t windowCount) {
  // Read, not mapped: a file that another program shortens while it is read
  // gives a read error instead of ending the program.
  const int64_t offset = record * kDocumentRecordSize;
  const plat::File::ReadPiece pieces[] = {
      {destination, static_cast<std::size_t>(count * kDocumentRecordSize)},
      {window_.get(), static_cast<std::size_t>(windowCount * kDocumentRecordSize)}};
  if (windowCount > 0 ? file_.readAt(offset, pieces, 2)
                      : file_.readAt(offset, pieces[0].data, pieces[0].size))
    return true;
  ioCode_ = file_.error() != 0 ? file_.dosError() : kReadError;
  return false;
}

bool DocumentRecordReader::ReadWindow(int64_t most) {
  if (ioCode_ != 0 || read_ >= count_) return false;
  const int64_t records = std::min({windowRecords_, count_ - read_, most});
  if (!ReadAt(read_, window_.get(), records)) return false;
  read_ += records;
  at_ = window_.get();
  windowEnd_ = at_ + records * kDocumentRecordSize;
  return true;
}

int64_t DocumentRecordReader::NextRecords(unsigned char* destination, int64_t count, int64_t thenWindow) {
  const int64_t buffered =
      std::min<int64_t>((windowEnd_ - at_) / kDocumentRecordSize, std::max<int64_t>(count, 0));
  if (buffered > 0) {
    std::memcpy(destination, at_, static_cast<std::size_t>(buffered * kDocumentRecordSize));
    at_ += buffered * kDocumentRecordSize;
  }
  const int64_t straight = std::min(count - buffered, count_ - read_);
  if (straight <= 0 || ioCode_ != 0) return buffered;
  // The window holds nothing of what follows now, or the records after
  // these.
  at_ = windowEnd_ = window_.get();
  const int64_t window =
      std::max<int64_t>(std::min({thenWindow, windowRecords_, count_ - read_ - straight}), 0);
  if (!ReadAt(read_, destination + buffered * kDocumentRecordSize, straight, window)) return buffered;
  read_ += straight + window;
  windowEnd_ = at_ + window * kDocumentRecordSize;
  return buffered + straight;
}

void DocumentRecordReader::GiveBack(int64_t count) {
  if (count <= 0) return;
  const int64_t held = (windowEnd_ - window_.get()) / kDocumentRecordSize;
  const int64_t next = read_ - (windowEnd_ - at_) / kDocumentRecordSize - count;
  if (next >= read_ - held) {
    at_ = windowEnd_ - (read_ - next) * kDocumentRecordSize;
    return;
  }
  read_ = std::max<int64_t>(next, 0);
  at_ = windowEnd_ = window_.get();
}

bool DocumentRecordReader::Next(DocumentFileRecord& record) {
  const DocumentFileRecord* next = Next();
  if (next != nullptr) std::memcpy(static_cast<void*>(&record), next, sizeof record);
  return next != nullptr;
}

int OpenDocumentFile(DocumentRecordReader& reader, const ShortStr& path, DocumentFileRecord& first,
                     plat::PathLookup lookup) {
  // The header and the few records before the lines in one small read:
  // what follows may go straight where it belongs.
  if (reader.Open(path, lookup) && reader.ReadWindow(kFirstWindowRecords) && reader.Next(first)) return 0;
  return reader.ioCode() != 0 ? reader.ioCode() : kReadError;
}

static_assert(LineArray::kSlotBytes == kDocumentRecordSize);
static_assert(LineStaging::kPositionRecordBytes == kDocumentRecordSize);

int ParseDocumentRecords(DocumentRecordReader& reader, const ParseSettings& how, StagedDocument& staged) {
  return RecordParser(how, staged).Parse(reader);
}

bool CheckParseResult(int result, const DocumentRecordReader& reader) {
  if (result == kParseAmountBeyondColumn) {
    foundation::ShowNotice(kAmountOverflowNotice);
    return false;
  }
  if (result < 0) return !CheckIoResult(reader.ioCode());
  if (result > 0) ShowDocError(result);
  return result == 0;
}

bool CheckDocumentOpen(int openCode, const DocumentRecordReader& reader, const ShortStr& path) {
  if (openCode == 0 || !reader.damaged()) return CheckIoResult(openCode);
  ShowDamagedDocument(path);
  return true;
}

bool CheckLinesComplete(const DocumentFileHeader& header, const StagedDocument& staged,
                        const ShortStr& path) {
  if (staged.lineRecords >= int64_t{header.lineCount}) return true;
  ShowDamagedDocument(path);
  return false;
}

namespace {

void StoreAttachedTexts(StagedDocument& staged, int firstLine, int lastLine) {
  auto& store = lineStore();
  for (auto& [index, text] : staged.attachedTexts) {
    const int line = firstLine + static_cast<int>(index);
    if (line >= 1 && line <= lastLine) store.AttachedLineData[line] = std::move(text);
  }
}

}  // namespace

void StoreStagedPositions(StagedDocument& staged, int firstPosition) {
  auto& positions = lineStore().positions;
  const int count = std::min(staged.positionCount, static_cast<int>(positions.size()) - firstPosition);
  if (count <= 0) return;
  // Made all at once, so that the records ahead are there to be fetched.
  const auto end = static_cast<std::size_t>(firstPosition + count);
  PositionRecord* const records = positions.made(end);
  const unsigned char* record = lineStaging().positionRecords.data();
  for (int k = 0; k < count; ++k, record += kDocumentRecordSize) {
    const auto at = static_cast<std::size_t>(firstPosition + k);
    PositionRecord& position = records[at];
    // A record some way ahead is fetched for writing while this one is
    // filled: the store's records are long out of the cache.
    const char* const next = reinterpret_cast<const char*>(records + std::min(at + 16, end - 1));
    __builtin_prefetch(next, 1);
    __builtin_prefetch(next + 64, 1);
    __builtin_prefetch(next + sizeof(PositionRecord) - 1, 1);
    // Decoded where it lies: the packed record needs no copy of its own.
    DecodeFileBody(*reinterpret_cast<const PositionFileBody*>(record + 1), position);
    if (staged.positionConversion == kNoConversion) continue;
    staged.partsBefore.push_back(foundation::CentsOf(SalesPartsOf(position)));
    if (!ConvertPositionMoney(position, staged.positionConversion)) ++staged.invalidEntries;
  }
}

void StoreStagedContent(StagedDocument& staged, int firstLine, int firstPosition) {
  auto& store = lineStore();
  auto& staging = lineStaging();
  const int lastLine = std::min(firstLine + staged.lineCount - 1, store.LineCapacity);
  for (int line = std::max(firstLine, 1); line <= lastLine; ++line) {
    const int k = line - firstLine + 1;
    store.records.PutPaddedItem(store.LineRecordTable[line], staging.lines.ItemView(k));
    store.LineType[line] = staging.types[k];
    store.AttachedLineData[line].reset();
  }
  StoreAttachedTexts(staged, firstLine, lastLine);
  StoreStagedPositions(staged, firstPosition);
  AttachStagedNodes(staged);
  PriceConvertedPositions(firstLine, lastLine, firstPosition, staged.pricesBeyondColumn, staged.partsBefore,
                          staged.positionConversion);
}

void ReplaceWithStagedContent(StagedDocument& staged) {
  SwapInStagedLines(staged.lineCount, staged.positionCount);
  auto& positions = lineStore().positions;
  if (staged.positionConversion == kNoConversion) {
    // Decoded as the program reaches them.
    positions.adoptFileRecords(lineStaging().positionRecords, static_cast<std::size_t>(staged.positionCount));
  } else {
    positions.resetFrom(1);
    StoreStagedPositions(staged, 1);
  }
  StoreAttachedTexts(staged, 1, staged.lineCount);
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
