#pragma once
// The open document in memory: a fixed number of 80-character lines, each
// with a line-type byte, reached through a table of record numbers, and a
// fixed number of position records with their material lists. Inserting and
// deleting lines moves record numbers, never texts.
//
// Every line accessor takes a line number i; i = 0 works on the present
// content of CurrentLine. For i > 0 a getter reads line i into CurrentLine
// first, and a setter reads it, changes it and stores it again.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/money.h"
#include "foundation/real48.h"
#include "foundation/shortstring.h"
#include "foundation/shortstrtype.h"
#include "platform/io/largememory.h"

namespace documents {

using foundation::Extended;
using foundation::Real48;
using foundation::ShortStr;
using foundation::ShortString;

inline constexpr int kLineWidth = 80;
inline constexpr int kDefaultLineCapacity = 1000;
inline constexpr int kDefaultPositionCapacity = 750;
// The largest capacities "zeilen" may give (larger values are lowered).
inline constexpr int kMaxLineCapacity = 30002;
inline constexpr int kMaxPositionCapacity = 10001;
// The smallest capacities the store works with.
inline constexpr int kMinLineCapacity = 100;
inline constexpr int kMinPositionCapacity = 1;
inline constexpr int kMaxDeleteLines = 15000;

// Values of the per-line type byte (also the record kind of a line in the
// document file).
enum LineTypeValue : uint8_t {
  kFreeLine = 0,
  kTextLine = 1,
  kRuleLine = 2,
  kTitleHead = 3,
  kTitleSum = 4,
  kSumLine = 5,
  kAltLongPosition = 6,
  kVatLine = 7,
  kSurchargeLine = 8,
  kLongPosition = 9,
  kShortPosition = 10,
  kAltShortPosition = 11,
  kVatBreakdownLine = 12,
  kForeignSumLine = 15,
  kCashDiscountSumLine = 16,
  kLosHead = 23,
  kLosSum = 24,
  kAltPositionHead = 26,
  kPositionHead = 29,
  kOpenBracketLine = 33,
  kCloseBracketLine = 34,
  kAltTitleSum = 44,
  kPictureLine = 150,
};

[[nodiscard]] constexpr bool IsPositionType(int type) {
  return type == 6 || type == 9 || type == 10 || type == 11;
}
[[nodiscard]] inline bool IsAlternativePositionType(int type) {
  return type == 6 || type == 11;
}
[[nodiscard]] inline bool IsNormalPositionType(int type) {
  return type == kLongPosition || type == kShortPosition;
}
// Surcharge and discount lines and normal positions: the lines whose totals
// make up a document's running total.
[[nodiscard]] inline bool CountsInRunningTotal(int type) {
  return type == kSurchargeLine || IsNormalPositionType(type);
}
[[nodiscard]] inline bool IsPositionHeadType(int type) {
  return type == kAltPositionHead || type == kPositionHead;
}

// One node of a position's material list.
struct MaterialNode {
  ShortString<18> name;  // "Cu-Zuschlag" marks the copper-surcharge node
  Real48 quantity;
  Real48 price;
};
inline const char kCopperSurchargeName[] = "Cu-Zuschlag";

// Index of the nine reals of a position record.
enum PositionValue {
  kTimeMinutes = 0,
  kLabourEk,
  kLabourVk,
  kMaterialEk,
  kMaterialVk,
  kSubcontractEk,
  kSubcontractVk,
  kEquipmentEk,
  kEquipmentVk,
  kPositionValueCount
};

enum PositionKind : uint8_t { kServicePosition = 1, kArticlePosition = 2, kPercentPosition = 3 };

// The exact mark-up VK / EK a price setting set a sales part at, as the
// quotient of two decimals, beside the six bytes of EK and VK it wrote. A VK
// whose quotient does not end keeps too little of it in six bytes for a later
// setting's half cent; the mark-up holds while the part still has them.
struct KeptMarkup {
  foundation::Real48 ek, vk;
  foundation::Decimal markupVk, markupEk;
};
// Material, equipment and subcontract.
using KeptMarkups = std::array<std::optional<KeptMarkup>, 3>;

// The costing values of one position line; a value type: copies carry their
// own material list.
struct PositionRecord {
  uint8_t lock = 0;  // non-zero: costing leaves the position alone
  uint8_t kind = kServicePosition;
  ShortString<18> number;
  std::array<Real48, kPositionValueCount> values{};
  std::vector<MaterialNode> materials;
  std::array<char, 2> marks{' ', ' '};
  // What the last price settings kept of the sales parts (never in the file).
  std::shared_ptr<const KeptMarkups> keptMarkups;

  Extended value(PositionValue v) const { return values[v].value(); }
  void setValue(PositionValue v, Extended x) { values[v] = Real48(x); }
  // The unit price: the sum of the four selling prices.
  Extended UnitPrice() const;
};

#pragma pack(push, 1)
// The open document's header; its 80 bytes are stored verbatim in the
// document file. Starts with the unpacked address terms.
struct DocumentHeader {
  ShortString<20> addressKey;
  ShortString<10> customerNumber;
  uint16_t priceGroup = 0;
  Real48 defaultDiscountPercent;
  uint16_t paymentDays = 0;
  uint16_t cashDiscountDays = 0;
  uint16_t cashDiscountPerMille = 0;
  ShortString<10> termsCode;
  uint8_t vatFlag = 1;  // 1: VAT is charged
  uint16_t createdDay = 0;
  uint16_t changedDay = 0;
  uint8_t blocked = 0;
  uint8_t reserved[17] = {};
};
#pragma pack(pop)
static_assert(sizeof(DocumentHeader) == 80);
static_assert(offsetof(DocumentHeader, customerNumber) == 21);
static_assert(offsetof(DocumentHeader, priceGroup) == 32);
static_assert(offsetof(DocumentHeader, cashDiscountPerMille) == 44);
static_assert(offsetof(DocumentHeader, vatFlag) == 57);

// The header of a new document: customer number "10000", VAT charged.
DocumentHeader InitialDocumentHeader();
PositionRecord InitialPositionRecord();

// The material VK after the material EK changed: the old mark-up kept; with
// an old EK of 0 the VK moves by the change of the EK.
Extended MaterialVkForNewEk(Extended oldEk, Extended oldVk, Extended newEk);
// Material EK := newEk, the VK following it by SetSalesKeepingMarkup.
void SetMaterialEkKeepingMarkup(PositionRecord& r, Extended newEk);
// The VK of the sales part `vk` after its EK `ek` went from oldEk to what
// the record holds now, by MaterialVkForNewEk from the exact mark-up: the one
// the last setting kept while the part still holds oldEk and oldVk it wrote,
// else the shortest decimals of oldVk and oldEk. So settings in a row give
// what one setting to the last price gives.
void SetSalesKeepingMarkup(PositionRecord& r, PositionValue ek, PositionValue vk, foundation::Real48 oldEk,
                           foundation::Real48 oldVk);
// The unit price a record stands for: the exact sum of its four sales parts.
foundation::Decimal SalesPartsOf(const PositionRecord& r);

// The record block: count + 1 items, each a string[80], items 0..count.
// The items from a mark on read as the fill text without being written, so
// that a block of thousands of lines costs memory only for the items a
// document uses. A large block lies in huge pages where the system has
// them: a read fills all of it, and with pages of 4 KiB the translations of
// its addresses, missed page by page, cost as much as the copy itself.
class LineArray {
 public:
  LineArray() = default;
  // A copy holds only the items written in the original.
  LineArray(const LineArray& other);
  LineArray& operator=(const LineArray& other);
  LineArray(LineArray&& other) noexcept { *this = std::move(other); }
  // The moved-from array is left without items.
  LineArray& operator=(LineArray&& other) noexcept {
    items_ = std::move(other.items_);
    count_ = std::exchange(other.count_, 0);
    written_ = std::exchange(other.written_, 0);
    fill_ = other.fill_;
    return *this;
  }

  void AllocLineArray(int count);
  void FillLineArray(const ShortStr& text);  // items 1..count
  // An index outside 0..count is ignored.
  void PutLineArrayItem(int index, std::string_view text);
  // The text cut or padded with blanks to the line width, written in place;
  // an item that holds it already is left untouched.
  void PutPaddedItem(int index, std::string_view text);
  // The same, always written.
  void WritePaddedItem(int index, std::string_view text) {
    if (index < 0 || index > count_) return;
    auto& item = Writable(index).line;
    item.length = static_cast<uint8_t>(kLineWidth);
    // A whole line, as files and the editor mostly give, is one copy of a
    // fixed size, which the compiler makes a few plain moves.
    if (text.size() >= kLineWidth) {
      std::memcpy(item.chars, text.data(), kLineWidth);
      return;
    }
    std::memset(item.chars, ' ', kLineWidth);
    std::memcpy(item.chars, text.data(), text.size());
  }
  ShortStr GetLineArrayItem(int index) const;
  // The item without a copy; valid until the item is written.
  std::string_view ItemView(int index) const {
    if (index < 0 || index > count_) return {};
    return index < written_ ? items_[index].line.view() : fill_.view();
  }
  // Item `index` as the line record of a document file, `kind` first, into
  // the 82 bytes at `record`: the length byte, the characters, zeros after
  // a short line's. An index outside 0..count gives an empty line.
  void CopyAsLineRecord(int index, uint8_t kind, unsigned char* record) const {
    record[0] = kind;
    const ShortString<kLineWidth>* line = nullptr;
    if (index >= 0 && index <= count_) line = index < written_ ? &items_[index].line : &fill_;
    // A whole line, as nearly every item is, is one copy of fixed size.
    if (line != nullptr && line->length == kLineWidth) {
      std::memcpy(record + 1, line, sizeof *line);
      return;
    }
    std::memset(record + 1, 0, sizeof *line);
    if (line == nullptr) return;
    record[1] = static_cast<unsigned char>(line->size());
    std::memcpy(record + 2, line->chars, line->size());
  }
  void FreeLineArray();
  int count() const { return count_; }

  // Each item lies in a slot laid out as a line record of a document file:
  // a byte the array does not use (a read leaves the record's kind there),
  // the length byte, the 80 characters. A reader so puts a file's lines
  // straight into their items.
  static constexpr std::size_t kSlotBytes = 82;
  // The slots of items first..first + count - 1, one after the other;
  // nullptr unless they are all items. Each slot filled through it must be
  // made a whole line with MakeWholeLine before its item is used.
  unsigned char* RawSlots(int first, int count);
  // The line of a raw slot padded with blanks to the line width; a length
  // byte beyond the width (a damaged file) is cut to it: then true.
  [[nodiscard]] static bool MakeWholeLine(unsigned char* slot) {
    const std::size_t length = slot[1];
    if (length == kLineWidth) return false;
    slot[1] = static_cast<unsigned char>(kLineWidth);
    if (length > kLineWidth) return true;
    std::memset(slot + 2 + length, ' ', kLineWidth - length);
    return false;
  }

 private:
  struct Slot {
    uint8_t unused = 0;
    ShortString<kLineWidth> line;
  };
  static_assert(sizeof(Slot) == kSlotBytes);
  // The slots lie one slot's room into their memory: a document file holds
  // its lines after two records (its header and the document's), so that
  // each line's slot lies at the same place in its page as its record in
  // the file, and the kernel's copy of the lines moves aligned words.
  static constexpr std::size_t kLeadingRoom = 1;
  struct FreeSlots {
    FreeSlots() noexcept : bytes(0) {}
    explicit FreeSlots(std::size_t size) noexcept : bytes(size) {}
    void operator()(Slot* slots) const { plat::FreeLarge(slots - kLeadingRoom, bytes); }
    std::size_t bytes;
  };
  // The slot of an item about to be written: the items below it that still
  // read as the fill get it written, and the mark rises above it.
  Slot& Writable(int index) {
    if (index >= written_) RaiseMark(index + 1);
    return items_[index];
  }
  void RaiseMark(int end);

  std::unique_ptr<Slot[], FreeSlots> items_;
  int count_ = 0;
  int written_ = 0;  // the items from here on read as fill_
  ShortString<kLineWidth> fill_;
};

// The texts attached to the lines, one slot per line. Every access that may
// change a slot raises a mark above which all slots are empty, so that
// clearing them touches only the slots a document used, not the whole block;
// the slots above the mark are not even kept until they are needed.
class AttachedLineTexts {
 public:
  AttachedLineTexts() = default;
  // A copy has room for every slot as well.
  AttachedLineTexts(const AttachedLineTexts& other) { *this = other; }
  AttachedLineTexts& operator=(const AttachedLineTexts& other) {
    if (this == &other) return *this;
    slots_.reserve(other.count_);
    slots_ = other.slots_;
    count_ = other.count_;
    used_ = other.used_;
    return *this;
  }
  AttachedLineTexts(AttachedLineTexts&&) noexcept = default;
  AttachedLineTexts& operator=(AttachedLineTexts&&) noexcept = default;

  void assign(std::size_t count, std::nullopt_t) {
    // Room for every slot, taken but not touched: references to slots stay
    // valid while the kept ones grow.
    slots_.clear();
    slots_.reserve(count);
    count_ = count;
    used_ = 0;
  }
  std::size_t size() const { return count_; }
  // The slots from here on are empty.
  std::size_t UsedEnd() const { return used_; }
  std::optional<ShortStr>& operator[](std::size_t line) {
    used_ = std::max(used_, line + 1);
    if (slots_.size() < used_) slots_.resize(used_);
    return slots_[line];
  }
  const std::optional<ShortStr>& operator[](std::size_t line) const {
    static const std::optional<ShortStr> kEmpty;
    return line < slots_.size() ? slots_[line] : kEmpty;
  }
  // Empties the slots first..last.
  void Clear(std::size_t first, std::size_t last) {
    const std::size_t end = std::min(last + 1, used_);
    for (std::size_t line = first; line < end; ++line) slots_[line].reset();
    if (first < used_ && end == used_) used_ = first;
  }

 private:
  std::vector<std::optional<ShortStr>> slots_;  // kept up to the mark
  std::size_t count_ = 0;
  std::size_t used_ = 0;  // the slots from here on are empty
};

// The position records of a document file as the file holds them, one after
// the other. A read fills such a block straight from the file, read after
// read: from a few thousand positions on it lies in a huge page, which the
// kernel's copy crosses without a miss in the address cache every 4 KiB.
using PositionFileBytes =
    std::vector<unsigned char, plat::LargeAllocator<unsigned char, std::size_t{256} << 10>>;

// The position records 0..size() - 1. Room for all of them is taken at once,
// but only the records below a mark are made: those above it read as the
// initial record until one is reached for writing (any non-const access),
// which makes the records up to it. A store of thousands of positions so
// costs memory only for the records a document uses, and references to
// records stay valid while more are made. The first records a read hands
// over lie as the document file holds them until they are first reached
// (const or not), and are decoded then: a read pays for the positions the
// program uses.
class PositionRecords {
 public:
  // A record as the document file holds it: the kind byte, then its body.
  static constexpr std::size_t kFileRecordBytes = 82;

  PositionRecords() = default;
  // A copy has room for every record as well.
  PositionRecords(const PositionRecords& other) { *this = other; }
  PositionRecords& operator=(const PositionRecords& other) {
    if (this == &other) return *this;
    made_.clear();
    made_.reserve(other.count_);
    made_.assign(other.made_.begin(), other.made_.end());
    count_ = other.count_;
    fileRecords_.assign(other.fileRecords_.begin(),
                        other.fileRecords_.begin() + static_cast<std::ptrdiff_t>(other.FileBytes()));
    fileCount_ = other.fileCount_;
    return *this;
  }
  // The moved-from records are left without records.
  PositionRecords(PositionRecords&& other) noexcept { *this = std::move(other); }
  PositionRecords& operator=(PositionRecords&& other) noexcept {
    made_ = std::move(other.made_);
    count_ = std::exchange(other.count_, 0);
    fileRecords_ = std::move(other.fileRecords_);
    fileCount_ = std::exchange(other.fileCount_, 0);
    return *this;
  }

  // `count` initial records.
  void reset(std::size_t count) {
    made_.clear();
    made_.reserve(count);
    count_ = count;
    fileCount_ = 0;
  }
  // Records 1..count become the file records `records` holds, one after the
  // other; every other record becomes initial. `records` is left with the
  // bytes these records held before.
  void adoptFileRecords(PositionFileBytes& records, std::size_t count);
  std::size_t size() const { return count_; }
  PositionRecord& operator[](std::size_t k) { return made(k + 1)[k]; }
  const PositionRecord& operator[](std::size_t k) const {
    static const PositionRecord kInitial = InitialPositionRecord();
    if (k < made_.size()) return made_[k];
    if (k >= 1 && k <= fileCount_) return DecodeFileRecords(k + 1)[k];
    return kInitial;
  }
  // Records 0..end - 1 made, for algorithms over a range of them: the first.
  PositionRecord* made(std::size_t end) {
    DecodeFileRecords(end);
    if (end > made_.size()) made_.resize(end, InitialPositionRecord());
    return made_.data();
  }
  // The records from here on read as the initial record or as their file
  // record, which carries no material list.
  std::size_t mark() const { return made_.size(); }
  // Records first.. become initial.
  void resetFrom(std::size_t first) {
    if (first < made_.size()) made_.resize(first);
    if (first <= fileCount_) fileCount_ = first > 0 ? first - 1 : 0;
  }
  // Records first..first + count - 1 leave; the ones above move down by as
  // many, and the top ones become initial.
  void erase(std::size_t first, std::size_t count) {
    DecodeFileRecords(fileCount_ + 1);
    fileCount_ = 0;
    if (first >= made_.size()) return;
    const auto begin = made_.begin() + static_cast<std::ptrdiff_t>(first);
    made_.erase(begin, begin + static_cast<std::ptrdiff_t>(std::min(count, made_.size() - first)));
  }

 private:
  std::size_t FileBytes() const { return fileCount_ * kFileRecordBytes; }
  // Decodes the file records below `end` that are not made yet: the first
  // record. Within the room taken, so references stay valid.
  PositionRecord* DecodeFileRecords(std::size_t end) const;

  mutable std::vector<PositionRecord> made_;  // room for count_
  std::size_t count_ = 0;
  // Records 1..fileCount_ from the mark on, as the file held them.
  PositionFileBytes fileRecords_;
  std::size_t fileCount_ = 0;
};

// The whole open document and its line buffers.
struct DocumentLineStore {
  int32_t LineCapacity = kDefaultLineCapacity;
  int32_t PositionCapacity = kDefaultPositionCapacity;
  LineArray records;
  std::vector<uint16_t> LineRecordTable;  // per line 0..LineCapacity + 2
  std::vector<uint8_t> LineType;          // per line 0..LineCapacity + 2
  AttachedLineTexts AttachedLineData;     // per line; the attached text
  PositionRecords positions;              // 1..PositionCapacity (0 unused)
  ShortStr CurrentLine = ShortStr(kLineWidth, ' ');
  PositionRecord CurrentPositionRecord;
  DocumentHeader header;
  bool ExtendedLayout = false;
  bool UnitPriceOnly = false;
  bool AmountOverflow = false;
  bool InsertLinesOk = true;
  bool PositionRecalcFlag = false;
  // The address placeholders were filled once (their table is valid).
  bool AddressPlaceholdersFilled = false;
  uint8_t NumberingModeFlag = 0;  // first flag of the numbering preset, saved with the file
  Extended LastPositionTotal = 0;
};
DocumentLineStore& lineStore();

// Where a read puts the lines and positions it takes from a file before
// they replace or extend the open document's, so that a read that fails
// leaves the open document as it was. Kept from read to read: it is filled
// without allocating, and a read that replaces the whole document swaps its
// lines and positions in instead of copying them.
struct LineStaging {
  LineArray lines;             // staged line k in item k
  std::vector<uint8_t> types;  // the type of staged line k at k
  // Staged position k as its record in the file (the kind byte, then the
  // record's body) at (k - 1) * kPositionRecordBytes; room for all the
  // store's positions. A read that replaces the whole document hands these
  // records to the store, which decodes them as they are reached, and takes
  // the store's old ones in their place.
  static constexpr std::size_t kPositionRecordBytes = PositionRecords::kFileRecordBytes;
  PositionFileBytes positionRecords;
};
// The staging block sized for the open store's capacities; it holds what
// earlier reads left.
LineStaging& PrepareLineStaging();
LineStaging& lineStaging();
// The open document's lines become staged lines 1..lineCount; the lines
// after them become blank and free, and the lines lose their attached data.
// The positions after positionCount become initial; the first positionCount
// are left for the caller, who puts the staged ones there. The staging block
// is left with the previous document's lines.
void SwapInStagedLines(int lineCount, int positionCount);

// Allocates a blank document of the given capacities (clamped to the
// smallest usable ones): every line free and blank, every position record
// the initial one.
void AllocateLineStore(int lineCapacity, int positionCapacity);
// Back to a blank store of the capacities before start-up (1000 lines, 750
// positions), as the program has it until start-up reads "zeilen".
void ResetLineStore();

// Lines and records.
void ReadLine(int i);
void WriteLine(int i);
void PadCurrentLine();
ShortStr LineText(int i);  // the stored text of line i, CurrentLine untouched
// The same without a copy, valid until the line is written; empty outside
// the store.
std::string_view LineTextView(int i);
// Stores a text (cut or padded to 80) as line i, CurrentLine untouched.
void StoreLineText(int i, std::string_view text);
int LineTypeOf(int i);  // 0 outside the store
void SetLineType(int i, int type);
void ReadPositionRecord(int k);
void WritePositionRecord(int k);
[[nodiscard]] bool IsPositionLine(int i);
[[nodiscard]] bool IsAlternativePositionLine(int i);
// The number of position lines among lines 1..i: for a position line, the
// number of its position record.
int PositionIndexOfLine(int i);
[[nodiscard]] bool IsInPositionBlock(int i);
// Lines 1..LineCapacity become blank free lines without attached data.
void ClearAllLines();
// The same for lines first..LineCapacity.
void ClearLinesFrom(int first);
void FreeAttachedLineData();
void FreeMaterialLists();
// Every position record back to the initial record.
void ResetPositionRecords();
// The same for position records first..PositionCapacity.
void ResetPositionRecordsFrom(int first);
int HighestUsedLine();  // 0 when every line is free

struct PositionLookup {
  int positionIndex = 0;
  int line = 0;
  int positionLine = 0;
};
PositionLookup FindPositionByNumber(const ShortStr& text);

// Columns.
ShortStr GetPositionNumber(int i);
void SetPositionNumber(int i, const ShortStr& text);
ShortStr GetLineText(int i);
void SetLineText(int i, const ShortStr& text);
Extended GetLineQuantity(int i);
int QuantityDecimals(int i);
void SetLineQuantity(int i, int decimals, Extended x);
// The unit price as its field shows it: asterisks read as 0 and set
// AmountOverflow.
Extended GetLineUnitPrice(int i);
// The record of position line i whose unit price field shows asterisks: its
// price is then the sum of the record's sales parts. nullptr where the field
// shows the price, or no record belongs to the line.
const PositionRecord* PartsBehindUnitPrice(int i);
// The unit price position line i stands for, to the cent: as its field shows
// it or, where that shows asterisks, the exact sum of its record's sales
// parts. Both read the stored line; CurrentLine stays as it is.
foundation::Decimal LineUnitPriceValue(int i);
void SetLineUnitPrice(int i, Extended x);
// The unit price as the cents of the exact value, rounded once.
void SetLineUnitPrice(int i, const foundation::Decimal& x);
// The total line i stands for, as LineAmount (documents/totals.h) gives it:
// columns 68-77 as they show it; where they show asterisks (too wide for
// the column), the value they stand for, so that no sum loses it. Reads
// line i into CurrentLine and sets AmountOverflow for asterisks.
Extended GetLineTotal(int i);
void SetLineTotal(int i, Extended x);
void SetLineAmount(int i, Extended x);
void SetLineGrossPrice(int i, Extended x);
void SetLineDiscountPercent(int i, Extended x);
ShortStr FormatReal(Extended x, int width, int decimals);
ShortStr FormatAmount(Extended x);

// Position totals.
// The total of position line i by the rule of every line, its quantity times
// its unit price's cent: the unit price as its field shows it or, where that
// shows asterisks, the exact sum of the record's sales parts. Reads the
// stored line, not CurrentLine; `overflow` is set when a field shows
// asterisks.
Extended PositionLineTotal(int i, bool& overflow);
void RecalcPositionTotal(int i);
void RecalcCurrentPositionTotal(bool redraw);
void ScalePositionCosts(Extended factor);

// Lines. InsertLines also sets InsertLinesOk to its result; it needs the
// last n + 1 lines free, which CanInsertLines checks without changing anything.
[[nodiscard]] bool CanInsertLines(int i, int n);
[[nodiscard]] bool InsertLines(int i, int n);
void DeleteLines(int i, int n);

}  // namespace documents
