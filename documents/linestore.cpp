/*
 * Keeps the document's lines, their types and attached data, and the position records in one
 * static store. A line number leads through LineRecordTable to a slot of the line array, so
 * inserting and deleting move table entries, not texts. The field accessors load line i into
 * CurrentLine, work on its columns there and, when setting, write it back; with i = 0 they use
 * CurrentLine as it stands, so several changes can share one ReadLine and WriteLine. Lines hold no
 * link to position records: the k-th position line owns record k. Reading a document fills a
 * staging copy, which SwapInStagedLines exchanges with the live lines.
 */
#include "documents/linestore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "documents/docrecords.h"
#include "documents/docservices.h"
#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/maskfields.h"
#include "documents/totals.h"
#include "foundation/helpers.h"
#include "foundation/shortstr.h"

namespace documents {

namespace {

void Allocate(DocumentLineStore& s, int lineCapacity, int positionCapacity);

// Allocated with the capacities before start-up, so that the store is never
// without its lines.
DocumentLineStore& storage() {
  static DocumentLineStore s = [] {
    DocumentLineStore initial;
    // Allocate gets the store as an argument because calling storage() here would enter the
    // initialization of `s` a second time.
    Allocate(initial, kDefaultLineCapacity, kDefaultPositionCapacity);
    return initial;
  }();
  return s;
}

const ShortStr kBlankLine(kLineWidth, ' ');

// Accepts lines up to LineCapacity + 2, since the table has LineCapacity + 3 entries and entry 0
// is not a line.
bool InStore(int i) {
  const auto& s = storage();
  return i >= 1 && i < static_cast<int>(s.LineRecordTable.size());
}

bool IsBlankOrControl(char c) {
  // Without the cast, characters above 127 would be negative where char is signed and would be
  // trimmed as control characters.
  return static_cast<unsigned char>(c) < 33;
}

ShortStr TrimControl(const ShortStr& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && IsBlankOrControl(s[a])) ++a;
  while (b > a && IsBlankOrControl(s[b - 1])) --b;
  return s.substr(a, b - a);
}

const LineColumns& Columns() {
  return ColumnsFor(storage().ExtendedLayout);
}

// Reads line i into CurrentLine for i > 0; i = 0 keeps CurrentLine.
void Load(int i) {
  if (i > 0) ReadLine(i);
}

// Stores CurrentLine as line i for i > 0.
void Store(int i) {
  if (i > 0) WriteLine(i);
}

}  // namespace

Extended PositionRecord::UnitPrice() const {
  return value(kLabourVk) + value(kMaterialVk) + value(kSubcontractVk) + value(kEquipmentVk);
}

DocumentHeader InitialDocumentHeader() {
  DocumentHeader h;
  h.customerNumber = "10000";
  return h;
}

PositionRecord InitialPositionRecord() {
  return PositionRecord{};
}

namespace {

// newEk x markupVk / markupEk, unrounded: the product of the decimals exact,
// the quotient, which seldom ends, in extended precision, far finer than what
// a six-byte real keeps of it.
Extended SalesAtMarkup(const foundation::Decimal& newEk, const foundation::Decimal& markupVk,
                       const foundation::Decimal& markupEk) {
  const auto extended = [](const foundation::Decimal& d) {
    return static_cast<long double>(d.units()) / std::pow(10.0L, d.scale());
  };
  const foundation::Decimal product = newEk * markupVk;
  if (product.overflow()) return product.stored();
  return extended(product) / extended(markupEk);
}

// Material and equipment have a slot of their own; any other sales value goes to slot 2.
int MarkupSlot(PositionValue vk) {
  return vk == kMaterialVk ? 0 : vk == kEquipmentVk ? 1 : 2;
}

}  // namespace

// Keeps the ratio of oldVk to oldEk: from 10 and 12, a newEk of 20 gives 24. With an oldEk of 0
// there is no ratio, so newEk is added to oldVk: 5 and 20 give 25.
Extended MaterialVkForNewEk(Extended oldEk, Extended oldVk, Extended newEk) {
  using foundation::Decimal;
  if (oldEk == 0) return (Decimal::OfStored(oldVk) + Decimal::OfStored(newEk)).stored();
  return SalesAtMarkup(Decimal::OfStored(newEk), Decimal::OfStored(oldVk), Decimal::OfStored(oldEk));
}

// Expects the new value in r.values[ek] already, with oldEk and oldVk being what the record held
// before. The ratio is remembered as its first pair of decimals, so rounding does not build up
// over repeated changes. With Ek 3 and Vk 10, setting Ek to 1 stores about 3.33 and keeps 10 and
// 3; setting it back to 3 computes 3 x 10 / 3 and gives 10 again, which the rounded 3.33 could
// miss.
void SetSalesKeepingMarkup(PositionRecord& r, PositionValue ek, PositionValue vk, foundation::Real48 oldEk,
                           foundation::Real48 oldVk) {
  using foundation::Decimal;
  KeptMarkups kept = r.keptMarkups ? *r.keptMarkups : KeptMarkups{};
  std::optional<KeptMarkup>& slot = kept[MarkupSlot(vk)];
  if (oldEk.isZero()) {
    r.values[vk] = foundation::StoredValue(MaterialVkForNewEk(0, oldVk.value(), r.value(ek)));
    // A ratio cannot be taken from a zero, so the remembered one is dropped and the next change
    // starts from the stored values.
    slot.reset();
  } else {
    // The six bytes compared, not their values: only what the setting wrote.
    const bool holds = slot && slot->ek.bytes() == oldEk.bytes() && slot->vk.bytes() == oldVk.bytes();
    const Decimal markupVk = holds ? slot->markupVk : Decimal::Of(oldVk);
    const Decimal markupEk = holds ? slot->markupEk : Decimal::Of(oldEk);
    r.values[vk] = foundation::StoredValue(SalesAtMarkup(Decimal::Of(r.values[ek]), markupVk, markupEk));
    slot = KeptMarkup{r.values[ek], r.values[vk], markupVk, markupEk};
  }
  // Stored as a new object, because copies of the record may share the old one and must not see
  // this change.
  r.keptMarkups = std::make_shared<const KeptMarkups>(kept);
}

void SetMaterialEkKeepingMarkup(PositionRecord& r, Extended newEk) {
  // Both old values are taken before the next line overwrites one of them.
  const foundation::Real48 oldEk = r.values[kMaterialEk], oldVk = r.values[kMaterialVk];
  r.values[kMaterialEk] = foundation::StoredValue(newEk);
  SetSalesKeepingMarkup(r, kMaterialEk, kMaterialVk, oldEk, oldVk);
}

// Adds the same four parts as PositionRecord::UnitPrice, but as decimals, so that no binary error
// comes in before a caller rounds to cents.
foundation::Decimal SalesPartsOf(const PositionRecord& r) {
  foundation::Decimal sum;
  for (PositionValue v : {kLabourVk, kMaterialVk, kEquipmentVk, kSubcontractVk})
    sum += foundation::Decimal::Of(r.values[v]);
  return sum;
}

// Takes over the bytes by swapping, so the caller is left with the previous buffer. Nothing is
// decoded here; clearing made_ makes DecodeFileRecords start anew.
void PositionRecords::adoptFileRecords(PositionFileBytes& records, std::size_t count) {
  made_.clear();
  std::swap(fileRecords_, records);
  // The count is limited by the number given, by the slots without the unused entry 0, and by the
  // whole records the buffer holds.
  fileCount_ = std::min({count, count_ > 0 ? count_ - 1 : 0, fileRecords_.size() / kFileRecordBytes});
}

// Decodes on demand, up to but not including index `end`, and continues where the last call
// stopped, so records made earlier stay as they are. Record k starts at byte (k - 1) *
// kFileRecordBytes because made_[0] belongs to no position. The resize may move the records, so
// pointers from an earlier call must not be used afterwards.
PositionRecord* PositionRecords::DecodeFileRecords(std::size_t end) const {
  const std::size_t last = std::min(end, fileCount_ + 1);
  if (last > made_.size()) {
    std::size_t k = std::max<std::size_t>(made_.size(), 1);
    made_.resize(last);
    // A length byte beyond its field was counted when the file was read;
    // the number is cut to the field here.
    for (const unsigned char* record = fileRecords_.data() + (k - 1) * kFileRecordBytes; k < last;
         ++k, record += kFileRecordBytes)
      DecodeFileBody(*reinterpret_cast<const PositionFileBody*>(record + 1), made_[k]);
  }
  return made_.data();
}

LineArray::LineArray(const LineArray& other) {
  *this = other;
}

LineArray& LineArray::operator=(const LineArray& other) {
  if (this == &other) return *this;
  if (!other.items_) {
    FreeLineArray();
    return *this;
  }
  AllocLineArray(other.count_);
  // Only the slots below the mark are copied; the others have no content of their own and read as
  // the fill. The fill is set after AllocLineArray, which resets it.
  std::memcpy(items_.get(), other.items_.get(), static_cast<std::size_t>(other.written_) * sizeof(Slot));
  written_ = other.written_;
  fill_ = other.fill_;
  return *this;
}

// Leaves an array whose items all read as empty. With an unchanged count the memory is kept and
// only the mark goes back, so the old texts are still in memory but no longer count.
void LineArray::AllocLineArray(int count) {
  count = std::max(count, 0);
  if (count != count_ || !items_) {
    // Untouched memory costs nothing until an item is written; no item is
    // read before it is written.
    FreeLineArray();
    // Room for the items 0 to count, plus the leading slots. The pointer kept is that of item 0,
    // not the start of the block.
    const std::size_t bytes = (static_cast<std::size_t>(count) + 1 + kLeadingRoom) * sizeof(Slot);
    items_ = std::unique_ptr<Slot[], FreeSlots>(static_cast<Slot*>(plat::AllocateLarge(bytes)) + kLeadingRoom,
                                                FreeSlots(bytes));
    count_ = count;
  }
  items_[0] = Slot{};
  written_ = 1;
  fill_ = ShortString<kLineWidth>();
}

// Takes the same short time for any size: the mark drops to 1 at most, and the items from there on
// read as the new fill. Item 0 keeps its text if it had one.
void LineArray::FillLineArray(const ShortStr& text) {
  fill_ = text;
  written_ = std::min(written_, 1);
}

// Keeps the rule that each slot below written_ has real content: before an item further up is
// written, the gap below it gets the fill. With written_ at 1 and `end` at 5, slots 1 to 4 are
// filled.
void LineArray::RaiseMark(int end) {
  for (int i = written_; i < end; ++i) items_[i].line = fill_;
  written_ = std::max(written_, end);
}

void LineArray::PutLineArrayItem(int index, std::string_view text) {
  if (index < 0 || index > count_) return;
  Writable(index).line = text;
}

ShortStr LineArray::GetLineArrayItem(int index) const {
  if (index < 0 || index > count_) return {};
  return ShortStr(ItemView(index));
}

// Gives direct access to `count` slots, or nullptr when they do not lie within 0 to count_. The
// slots count as written from here on although the ones above the old mark hold nothing yet, so
// the caller must fill the whole range before anything reads it.
unsigned char* LineArray::RawSlots(int first, int count) {
  if (first < 0 || count < 0 || first > count_ + 1 - count) return nullptr;
  // Only the gap below `first` gets the fill, as the range itself is for the caller to write.
  if (first + count > written_) RaiseMark(first);
  written_ = std::max(written_, first + count);
  return reinterpret_cast<unsigned char*>(items_.get() + first);
}

namespace {

// Whether two whole lines are equal: a comparison of fixed size without a
// call or a branch per byte.
bool SameLine(const char* a, const char* b) {
  uint64_t difference = 0;
  // Eight bytes at a time, which needs a line width divisible by 8: 80 columns take ten rounds.
  // The copies by memcpy allow texts at any alignment.
  for (int k = 0; k < kLineWidth; k += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + k, 8);
    std::memcpy(&y, b + k, 8);
    difference |= x ^ y;
  }
  return difference == 0;
}

}  // namespace

void LineArray::PutPaddedItem(int index, std::string_view text) {
  if (index < 0 || index > count_) return;
  const std::string_view item = ItemView(index);
  // A line that holds the text already is left as it is; so is one that
  // still reads as the fill.
  if (item.size() == kLineWidth && text.size() == kLineWidth && SameLine(item.data(), text.data())) return;
  // A shorter text matches when only blanks follow it in the stored line. Skipping such writes
  // leaves untouched slots above the mark, so clearing a blank document writes no slots.
  if (item.size() == kLineWidth && text.size() < kLineWidth && item.substr(0, text.size()) == text &&
      std::all_of(item.begin() + static_cast<std::ptrdiff_t>(text.size()), item.end(),
                  [](char c) { return c == ' '; }))
    return;
  WritePaddedItem(index, text);
}

void LineArray::FreeLineArray() {
  items_.reset();
  count_ = 0;
  written_ = 0;
  fill_ = ShortString<kLineWidth>();
}

DocumentLineStore& lineStore() {
  return storage();
}

void AllocateLineStore(int lineCapacity, int positionCapacity) {
  Allocate(storage(), lineCapacity, positionCapacity);
}

namespace {
// Sets up an empty document and discards what the store held. ExtendedLayout and UnitPriceOnly are
// not touched, so a new allocation keeps the layout in use.
void Allocate(DocumentLineStore& s, int lineCapacity, int positionCapacity) {
  s.LineCapacity = std::clamp(lineCapacity, kMinLineCapacity, kMaxLineCapacity);
  s.PositionCapacity = std::clamp(positionCapacity, kMinPositionCapacity, kMaxPositionCapacity);
  // Lines 1..LineCapacity + 2 have records; the last record is spare.
  const int entries = s.LineCapacity + 3;
  s.records.AllocLineArray(entries);
  s.records.FillLineArray(kBlankLine);  // costs nothing until a line is written
  s.LineRecordTable.resize(entries);
  // Line i starts out in slot i; InsertLines and DeleteLines then reorder these entries. They are
  // 16 bits wide, which bounds the number of lines.
  for (int i = 0; i < entries; ++i) s.LineRecordTable[i] = static_cast<uint16_t>(i);
  s.LineType.assign(entries, kFreeLine);
  s.AttachedLineData.assign(entries, std::nullopt);
  s.positions.reset(static_cast<std::size_t>(s.PositionCapacity) + 1);
  s.CurrentLine = kBlankLine;
  s.CurrentPositionRecord = InitialPositionRecord();
  s.header = InitialDocumentHeader();
  s.AmountOverflow = false;
  s.InsertLinesOk = true;
  s.PositionRecalcFlag = false;
  s.AddressPlaceholdersFilled = false;
  s.NumberingModeFlag = 0;
  s.LastPositionTotal = 0;
}
}  // namespace

LineStaging& lineStaging() {
  static LineStaging staging;
  return staging;
}

// Brings the staging area to the size of the store. When the size fits already, texts and types
// from an earlier use remain, so the reader has to write each line that it later counts in
// SwapInStagedLines.
LineStaging& PrepareLineStaging() {
  const auto& s = storage();
  auto& staging = lineStaging();
  // Blank like the store's lines, which it becomes when a read swaps it in.
  if (staging.lines.count() != s.records.count()) {
    staging.lines.AllocLineArray(s.records.count());
    staging.lines.FillLineArray(kBlankLine);
  }
  staging.types.resize(s.LineType.size());
  staging.positionRecords.resize(static_cast<std::size_t>(s.PositionCapacity) *
                                 LineStaging::kPositionRecordBytes);
  return staging;
}

// Makes the first lineCount staged lines the document. The staged texts and types beyond them are
// not used, and the position records 1 to positionCount stay as they are.
void SwapInStagedLines(int lineCount, int positionCount) {
  auto& s = storage();
  auto& staging = lineStaging();
  lineCount = std::clamp(lineCount, 0, s.LineCapacity);
  positionCount = std::clamp(positionCount, 0, s.PositionCapacity);
  // The lines beyond the capacity keep their texts.
  const int entries = static_cast<int>(s.LineRecordTable.size());
  // Has to run before the swap and before the table is reset, since it finds the texts in the old
  // array through the old table.
  for (int i = s.LineCapacity + 1; i < entries; ++i)
    staging.lines.PutPaddedItem(i, s.records.ItemView(s.LineRecordTable[i]));
  std::swap(s.records, staging.lines);
  // The staged lines lie in line order, so the order left by earlier inserts and deletes would mix
  // them up.
  for (int i = 0; i < entries; ++i) s.LineRecordTable[i] = static_cast<uint16_t>(i);
  std::copy_n(staging.types.begin() + 1, lineCount, s.LineType.begin() + 1);
  s.AttachedLineData.Clear(1, static_cast<std::size_t>(lineCount));
  // Blanks whatever the staging area still held after the last line read, and frees those lines'
  // types and attached data.
  ClearLinesFrom(lineCount + 1);
  ResetPositionRecordsFrom(positionCount + 1);
}

void ResetLineStore() {
  // A fresh object also returns the members that Allocate leaves alone, such as ExtendedLayout, to
  // their defaults.
  storage() = DocumentLineStore{};
  AllocateLineStore(kDefaultLineCapacity, kDefaultPositionCapacity);
}

// Replaces CurrentLine without storing it, so changes not yet written with WriteLine are lost. A
// number outside the store gives a blank line.
void ReadLine(int i) {
  auto& s = storage();
  s.CurrentLine = InStore(i) ? s.records.GetLineArrayItem(s.LineRecordTable[i]) : kBlankLine;
}

void PadCurrentLine() {
  auto& line = storage().CurrentLine;
  if (static_cast<int>(line.size()) != kLineWidth) line = PadLine(std::move(line));
}

void WriteLine(int i) {
  PadCurrentLine();
  auto& s = storage();
  if (InStore(i)) s.records.PutLineArrayItem(s.LineRecordTable[i], s.CurrentLine);
}

ShortStr LineText(int i) {
  const auto& s = storage();
  return InStore(i) ? s.records.GetLineArrayItem(s.LineRecordTable[i]) : kBlankLine;
}

// Saves the copy that LineText makes, but the view is good only until the line or the array
// changes. Outside the store it is empty, where LineText gives 80 blanks.
std::string_view LineTextView(int i) {
  const auto& s = storage();
  return InStore(i) ? s.records.ItemView(s.LineRecordTable[i]) : std::string_view();
}

void StoreLineText(int i, std::string_view text) {
  auto& s = storage();
  // Padded to the line width as PadLine does, in place of a string of its own.
  if (InStore(i)) s.records.PutPaddedItem(s.LineRecordTable[i], text);
}

int LineTypeOf(int i) {
  return InStore(i) ? storage().LineType[i] : int{kFreeLine};
}

void SetLineType(int i, int type) {
  if (InStore(i)) storage().LineType[i] = static_cast<uint8_t>(type);
}

// A number outside 1 to PositionCapacity leaves CurrentPositionRecord as it was, so the caller has
// to check the number if it matters.
void ReadPositionRecord(int k) {
  auto& s = storage();
  if (k < 1 || k > s.PositionCapacity) return;
  s.CurrentPositionRecord = std::as_const(s.positions)[k];
}

void WritePositionRecord(int k) {
  auto& s = storage();
  if (k < 1 || k > s.PositionCapacity) return;
  s.positions[k] = s.CurrentPositionRecord;
}

bool IsPositionLine(int i) {
  return IsPositionType(LineTypeOf(i));
}

bool IsAlternativePositionLine(int i) {
  return IsAlternativePositionType(LineTypeOf(i));
}

int PositionIndexOfLine(int i) {
  const auto& s = storage();
  const int last = std::min(i, s.LineCapacity);
  int count = 0;
  for (int j = 1; j <= last; ++j)
    if (IsPositionType(s.LineType[j])) ++count;
  return count;
}

// Looks upward for the nearest position head or position line. A head found first means that its
// block is still open at i; a position line found first means that the block above has ended. The
// head line itself does not count as inside its own block.
bool IsInPositionBlock(int i) {
  if (!storage().ExtendedLayout) return false;
  if (IsPositionLine(i)) return true;
  for (int j = i - 1; j >= 1; --j) {
    const int type = LineTypeOf(j);
    if (IsPositionHeadType(type)) return true;
    if (IsPositionType(type)) return false;
  }
  return false;
}

void ClearAllLines() {
  ClearLinesFrom(1);
}

// Blanks the lines through the table, whose order stays as it is. The lines beyond the capacity
// and the position records are not touched; callers that drop positions must reset their records
// separately.
void ClearLinesFrom(int first) {
  auto& s = storage();
  s.AddressPlaceholdersFilled = false;
  for (int i = std::max(first, 1); i <= s.LineCapacity; ++i) {
    s.records.PutPaddedItem(s.LineRecordTable[i], kBlankLine);
    s.LineType[i] = kFreeLine;
  }
  if (first <= s.LineCapacity)
    s.AttachedLineData.Clear(static_cast<std::size_t>(std::max(first, 1)),
                             static_cast<std::size_t>(s.LineCapacity));
}

void FreeAttachedLineData() {
  auto& s = storage();
  const int last = std::min(s.LineCapacity, static_cast<int>(s.AttachedLineData.size()) - 1);
  if (last >= 1) s.AttachedLineData.Clear(1, static_cast<std::size_t>(last));
}

void FreeMaterialLists() {
  auto& s = storage();
  // The records above the mark have no list.
  const int end = std::min(s.PositionCapacity + 1, static_cast<int>(s.positions.mark()));
  for (int k = 1; k < end; ++k) s.positions[k].materials.clear();
}

void ResetPositionRecords() {
  ResetPositionRecordsFrom(1);
}

void ResetPositionRecordsFrom(int first) {
  storage().positions.resetFrom(static_cast<std::size_t>(std::max(first, 1)));
}

// Goes by the line types alone: a line with text but of type kFreeLine does not count.
int HighestUsedLine() {
  const auto& s = storage();
  for (int i = s.LineCapacity; i >= 1; --i)
    if (s.LineType[i] != kFreeLine) return i;
  return 0;
}

// Compares without surrounding blanks and control characters, and the first match wins when a
// number occurs twice. In the extended layout the number stands on the head line, so heads are
// counted, `line` is the head and positionLine the next position line from there, or the last line
// of the store if none follows.
PositionLookup FindPositionByNumber(const ShortStr& text) {
  const auto& s = storage();
  const ShortStr wanted = TrimControl(text);
  PositionLookup result;
  int count = 0;
  for (int i = 1; i <= s.LineCapacity; ++i) {
    const int type = s.LineType[i];
    const bool candidate = s.ExtendedLayout ? IsPositionHeadType(type) : IsPositionType(type);
    if (!candidate) continue;
    ++count;
    if (TrimControl(ColumnText(LineText(i), Columns().positionNumber)) != wanted) continue;
    result.positionIndex = count;
    result.line = i;
    if (s.ExtendedLayout) {
      result.positionLine = s.LineCapacity;
      for (int j = i; j <= s.LineCapacity; ++j) {
        if (IsPositionType(s.LineType[j])) {
          result.positionLine = j;
          break;
        }
      }
    }
    return result;
  }
  return PositionLookup{};
}

ShortStr GetPositionNumber(int i) {
  Load(i);
  return ColumnText(storage().CurrentLine, Columns().positionNumber);
}

// The number is set to the right edge of its field, so "1.2" becomes "   1.2" in the six normal
// columns. A number that is too long keeps its leading characters.
void SetPositionNumber(int i, const ShortStr& text) {
  Load(i);
  const ColumnRange field = Columns().positionNumber;
  ShortStr number = text.substr(0, 18);
  if (static_cast<int>(number.size()) > field.width()) number.resize(field.width());
  PutColumns(storage().CurrentLine, field.first, foundation::PadLeftBlanks(number, field.width()));
  Store(i);
}

ShortStr GetLineText(int i) {
  Load(i);
  return ColumnText(storage().CurrentLine, Columns().text);
}

void SetLineText(int i, const ShortStr& text) {
  Load(i);
  const ColumnRange field = Columns().text;
  ShortStr value = text.substr(0, kLineWidth);
  // Padding to the full field width wipes the rest of a longer text that stood there before.
  value.resize(field.width(), ' ');
  PutColumns(storage().CurrentLine, field.first, value);
  Store(i);
}

Extended GetLineQuantity(int i) {
  Load(i);
  auto& s = storage();
  // Asterisks set AmountOverflow for the whole store, and it stays set through later reads of
  // lines that fit.
  return ReadQuantity(s.CurrentLine, s.ExtendedLayout, s.AmountOverflow);
}

int QuantityDecimals(int i) {
  Load(i);
  return ReadQuantityDecimals(storage().CurrentLine, storage().ExtendedLayout);
}

void SetLineQuantity(int i, int decimals, Extended x) {
  Load(i);
  WriteQuantity(storage().CurrentLine, decimals, x, storage().ExtendedLayout);
  Store(i);
}

Extended GetLineUnitPrice(int i) {
  Load(i);
  auto& s = storage();
  return ReadUnitPrice(s.CurrentLine, s.ExtendedLayout, s.AmountOverflow);
}

void SetLineUnitPrice(int i, Extended x) {
  SetLineUnitPrice(i, foundation::Decimal::OfStored(x));
}

void SetLineUnitPrice(int i, const foundation::Decimal& x) {
  Load(i);
  WriteUnitPrice(storage().CurrentLine, x, storage().ExtendedLayout);
  Store(i);
}

Extended GetLineTotal(int i) {
  Load(i);
  auto& s = storage();
  // A flag of its own, because AmountOverflow may still be set from another line and would not
  // tell whether this field shows asterisks. If it does, the value comes from LineAmount, which
  // needs a line number; with i = 0 only the converted text can be returned.
  bool overflow = false;
  const Extended shown = ReadTotal(s.CurrentLine, overflow);
  if (!overflow) return shown;
  s.AmountOverflow = true;
  return i < 1 ? shown : LineAmount(i).stored();
}

void SetLineTotal(int i, Extended x) {
  Load(i);
  WriteTotal(storage().CurrentLine, x, storage().ExtendedLayout);
  Store(i);
}

void SetLineAmount(int i, Extended x) {
  Load(i);
  WriteAmount(storage().CurrentLine, x);
  Store(i);
}

void SetLineGrossPrice(int i, Extended x) {
  if (!storage().ExtendedLayout) return;
  Load(i);
  PutColumns(storage().CurrentLine, Columns().grossPrice.first, GrossPriceField(x));
  Store(i);
}

void SetLineDiscountPercent(int i, Extended x) {
  if (!storage().ExtendedLayout) return;
  Load(i);
  PutColumns(storage().CurrentLine, Columns().discountPercent.first, DiscountPercentField(x));
  Store(i);
}

ShortStr FormatReal(Extended x, int width, int decimals) {
  return FormatFixed(x, width, decimals).substr(0, kLineWidth);
}

ShortStr FormatAmount(Extended x) {
  return foundation::TrimLeading(FormatFixed(x, 10, 2));
}

namespace {

// The record of position line i whose text is `line` when its unit price
// shows asterisks: the price is then what the record holds, the sum of its
// sales parts. nullptr where the field shows its price (or no record
// belongs to the line); `overflow` is set when it shows asterisks.
const PositionRecord* RecordBehindAsterisks(const ShortStr& line, int i, bool& overflow) {
  const auto& s = storage();
  bool priceOverflow = false;
  ReadUnitPrice(line, s.ExtendedLayout, priceOverflow);
  // Decided before the record is looked up, because PositionIndexOfLine counts through the lines
  // from the first one on each call.
  if (!priceOverflow) return nullptr;
  overflow = true;
  const int k = PositionIndexOfLine(i);
  if (k < 1 || k >= static_cast<int>(s.positions.size())) return nullptr;
  return &s.positions[k];
}

// The total of position line i whose text is `line`, by the rule of every
// line. A unit price that shows asterisks counts at what the position's
// record holds, the sum of its sales parts, to the cent, so that the sums
// never lose the position.
Extended PositionTotalOfText(const ShortStr& line, int i, bool& overflow) {
  const auto& s = storage();
  const PositionRecord* parts = RecordBehindAsterisks(line, i, overflow);
  // An alternative position under UnitPriceOnly still goes through ComputePositionTotal, which
  // returns the no-total marker for it.
  if (!parts || (s.UnitPriceOnly && IsAlternativePositionType(s.LineType[i])))
    return ComputePositionTotal(line, s.LineType[i], s.ExtendedLayout, s.UnitPriceOnly, overflow);
  const Extended quantity = ReadQuantity(line, s.ExtendedLayout, overflow);
  // The price is rounded to cents before it is multiplied, as a shown price would be: parts adding
  // up to 123456.789 count as 123456.79, and a quantity of 2 gives 246913.58.
  return foundation::ProductCents(foundation::Decimal::OfStored(quantity),
                                  foundation::CentsOf(SalesPartsOf(*parts)))
      .stored();
}

// CurrentLine must hold the text of line i, since i only supplies the line type and the record
// number.
Extended CurrentLinePositionTotal(int i) {
  auto& s = storage();
  return PositionTotalOfText(s.CurrentLine, i, s.AmountOverflow);
}

}  // namespace

const PositionRecord* PartsBehindUnitPrice(int i) {
  // The flag is local and dropped, so asking about a line does not mark the document as
  // overflowed.
  bool overflow = false;
  return IsPositionLine(i) ? RecordBehindAsterisks(LineText(i), i, overflow) : nullptr;
}

foundation::Decimal LineUnitPriceValue(int i) {
  if (const PositionRecord* parts = PartsBehindUnitPrice(i)) return foundation::CentsOf(SalesPartsOf(*parts));
  bool overflow = false;
  return foundation::CentsOf(
      foundation::Decimal::OfStored(ReadUnitPrice(LineText(i), storage().ExtendedLayout, overflow)));
}

// Works on a copy of the text, so CurrentLine and AmountOverflow keep their values. Lines that are
// not positions count as 0.
Extended PositionLineTotal(int i, bool& overflow) {
  if (!IsPositionLine(i)) return 0;
  return PositionTotalOfText(LineText(i), i, overflow);
}

// Leaves line i in CurrentLine; a caller working on another line must write that line before and
// read it again afterwards.
void RecalcPositionTotal(int i) {
  auto& s = storage();
  if (i < 1 || i > s.LineCapacity || !IsPositionLine(i)) return;
  ReadLine(i);
  const Extended total = CurrentLinePositionTotal(i);
  // The 0 makes SetLineTotal work on CurrentLine, so the line is stored once, by the WriteLine
  // that follows.
  SetLineTotal(0, total);
  WriteLine(i);
}

// Unlike RecalcPositionTotal this does not read the line first: it takes CurrentLine with the
// edits made so far and stores them together with the new total. CurrentLine must therefore belong
// to the cursor line. LastPositionTotal can receive the no-total marker.
void RecalcCurrentPositionTotal(bool redraw) {
  auto& s = storage();
  auto& ed = editor();
  const int line = ed.CursorLine;
  if (line < 1 || line > s.LineCapacity || !IsPositionLine(line)) return;
  const Extended total = CurrentLinePositionTotal(line);
  s.LastPositionTotal = total;
  SetLineTotal(0, total);
  WriteLine(line);
  if (redraw) documentView().DrawScreenRow(ed.CursorRow, line);
}

// Changes only CurrentPositionRecord; WritePositionRecord has to store it. A remembered markup no
// longer matches once the scaling changes its values, so the next SetSalesKeepingMarkup starts
// from the scaled ones.
void ScalePositionCosts(Extended factor) {
  auto& record = storage().CurrentPositionRecord;
  for (auto& v : record.values) v = Real48(v.value() * factor);
}

bool CanInsertLines(int i, int n) {
  const auto& s = storage();
  const int capacity = s.LineCapacity;
  bool ok = i >= 1 && i <= capacity && n >= 0 && n < capacity;
  for (int j = capacity - n; ok && j <= capacity; ++j)
    if (s.LineType[j] != kFreeLine) ok = false;
  return ok;
}

bool InsertLines(int i, int n) {
  auto& s = storage();
  const int capacity = s.LineCapacity;
  const bool ok = CanInsertLines(i, n);
  s.InsertLinesOk = ok;
  if (!ok || n == 0) return ok;
  n = std::min(n, capacity - i + 1);
  // The shift overwrites the last n table entries. They are saved and given to the new lines, so
  // that each slot still belongs to exactly one line.
  std::vector<uint16_t> freed(s.LineRecordTable.begin() + (capacity - n + 1),
                              s.LineRecordTable.begin() + capacity + 1);
  for (int j = capacity; j >= i + n; --j) {
    s.LineRecordTable[j] = s.LineRecordTable[j - n];
    s.LineType[j] = s.LineType[j - n];
    s.AttachedLineData[j] = std::move(s.AttachedLineData[j - n]);
  }
  for (int k = 0; k < n; ++k) {
    s.LineRecordTable[i + k] = freed[k];
    s.LineType[i + k] = kFreeLine;
    s.AttachedLineData[i + k].reset();
  }
  if (settings().FieldsFollowLines) ShiftFieldLinesAfterInsert(i, n);
  return true;
}

// Moves the lines after the deleted ones up and adds blank ones at the end. Position records are
// not moved, so a caller deleting position lines has to close their records itself.
void DeleteLines(int i, int n) {
  auto& s = storage();
  if (n > kMaxDeleteLines) {
    foundation::ShowNotice("Zu viele Zeilen zum Loeschen!");
    return;
  }
  const int capacity = s.LineCapacity;
  if (i < 1 || i > capacity || n < 1) return;
  n = std::min(n, capacity - i + 1);
  std::vector<uint16_t> freed(s.LineRecordTable.begin() + i, s.LineRecordTable.begin() + i + n);
  // The texts are blanked while the table still leads to them, since their slots become the last
  // lines. This leaves CurrentLine blank, so the caller has to read its line again.
  s.CurrentLine = kBlankLine;
  for (int k = 0; k < n; ++k) WriteLine(i + k);
  for (int j = i; j <= capacity - n; ++j) {
    s.LineRecordTable[j] = s.LineRecordTable[j + n];
    s.LineType[j] = s.LineType[j + n];
    s.AttachedLineData[j] = std::move(s.AttachedLineData[j + n]);
  }
  for (int k = 0; k < n; ++k) {
    const int j = capacity - n + 1 + k;
    s.LineRecordTable[j] = freed[k];
    s.LineType[j] = kFreeLine;
    s.AttachedLineData[j].reset();
  }
  if (settings().FieldsFollowLines) ShiftFieldLinesAfterDelete(i, n);
}

}  // namespace documents
