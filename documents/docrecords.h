#pragma once
// The records of a document file: typed files of 82-byte records, a kind
// byte followed by the body. Integers are little-endian, amounts six-byte
// reals; unused bytes are zero.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "documents/costinggroups.h"
#include "documents/linestore.h"
#include "foundation/real48.h"
#include "foundation/shortstring.h"

namespace documents {

inline constexpr int kDocumentRecordSize = 82;

enum DocumentRecordKind : uint8_t {
  kMaxLineKind = 100,  // kinds 0..100 and 150 are lines
  kGraphicReferenceKind = 151,
  kFieldKind = 152,
  kHeaderKind = 200,
  kPositionKind = 201,
  kDocumentHeaderKind = 202,
  kAttachedTextKind = 203,
  kFontKind = 204,
  kSummaryKind = 205,
  kSubjectKind = 206,
  kCostingGroupKind = 210,
  kArticleKind = 255,
};
[[nodiscard]] inline bool IsLineKind(int kind) {
  return kind <= kMaxLineKind || kind == kPictureLine;
}

inline const char kNormalSignature[] = "kelvo5.0";
inline const char kExtendedSignature[] = "kelvo5.2";
inline const char kExtensionMark[] = "90";  // the header carries offsets 59, 62 and 63

#pragma pack(push, 1)

struct DocumentFileRecord {
  uint8_t kind = 0;
  uint8_t body[kDocumentRecordSize - 1] = {};
};

struct DocumentFileHeader {
  uint8_t kind = kHeaderKind;
  uint32_t lineCount = 0;
  uint32_t positionCount = 0;
  uint32_t zero1 = 0;
  ShortString<8> signature;
  uint16_t zero2 = 0;
  ShortString<10> customerNumber;
  ShortString<20> addressKey;
  uint16_t priceGroup = 0;
  uint8_t numberingModeFlag = 0;
  uint8_t positionRecalcFlag = 0;
  char extensionMark[2] = {};
  uint8_t euroCurrency = 0;
  Real48 vatRate;
  uint8_t zero3[13] = {};
};

struct TextRecord {
  uint8_t kind = 0;
  ShortString<80> text;
};

struct FieldRecordName {
  uint8_t kind = kFieldKind;
  ShortString<20> name;
  int32_t line = 0;
  int32_t column = 0;
  uint8_t zero[52] = {};
};

// A position record as the store once held it; the material-list pointer
// is written as 0.
struct PositionFileBody {
  uint8_t lock = 0;
  uint8_t kind = 0;
  ShortString<18> number;
  Real48 values[kPositionValueCount];
  uint32_t materialList = 0;
  char marks[2] = {' ', ' '};
};

struct PositionFileRecord {
  uint8_t kind = kPositionKind;
  PositionFileBody position;
};

struct DocumentHeaderRecord {
  uint8_t kind = kDocumentHeaderKind;
  DocumentHeader header;
  uint8_t zero = 0;
};

struct FontRecord {
  uint8_t kind = kFontKind;
  uint32_t color = 0;
  int16_t height = 0;
  ShortString<31> name;
  int16_t size = 0;
  uint8_t style = 0;
  uint16_t pixelsPerInch = 0;
  uint8_t zero[38] = {};
};

struct SummaryRecord {
  uint8_t kind = kSummaryKind;
  ShortString<15> documentNumber;
  ShortString<15> projectNumber;
  uint16_t date = 0;
  ShortString<30> title;
  ShortString<5> clerk;
  int64_t netAmountTimes10000 = 0;
  uint8_t zero[2] = {};
};

struct CostingGroupRecord {
  uint8_t kind = kCostingGroupKind;
  CostingGroupEntry entry;
  uint8_t zero[65] = {};
};

struct ArticleRecord {
  uint8_t kind = kArticleKind;
  ShortString<18> name;
  Real48 quantity;
  Real48 price;
  int32_t position = 0;
  uint8_t zero[46] = {};
};

#pragma pack(pop)

static_assert(sizeof(DocumentFileRecord) == kDocumentRecordSize);
static_assert(sizeof(DocumentFileHeader) == kDocumentRecordSize);
static_assert(offsetof(DocumentFileHeader, signature) == 13);
static_assert(offsetof(DocumentFileHeader, customerNumber) == 24);
static_assert(offsetof(DocumentFileHeader, addressKey) == 35);
static_assert(offsetof(DocumentFileHeader, priceGroup) == 56);
static_assert(offsetof(DocumentFileHeader, extensionMark) == 60);
static_assert(offsetof(DocumentFileHeader, vatRate) == 63);
static_assert(sizeof(TextRecord) == kDocumentRecordSize);
static_assert(sizeof(FieldRecordName) == kDocumentRecordSize);
static_assert(offsetof(FieldRecordName, line) == 22);
static_assert(sizeof(PositionFileBody) == 81);
static_assert(offsetof(PositionFileBody, values) == 21);
static_assert(offsetof(PositionFileBody, materialList) == 75);
static_assert(sizeof(PositionFileRecord) == kDocumentRecordSize);
static_assert(sizeof(DocumentHeaderRecord) == kDocumentRecordSize);
static_assert(sizeof(FontRecord) == kDocumentRecordSize);
static_assert(offsetof(FontRecord, size) == 39);
static_assert(offsetof(FontRecord, pixelsPerInch) == 42);
static_assert(sizeof(SummaryRecord) == kDocumentRecordSize);
static_assert(offsetof(SummaryRecord, date) == 33);
static_assert(offsetof(SummaryRecord, clerk) == 66);
static_assert(offsetof(SummaryRecord, netAmountTimes10000) == 72);
static_assert(sizeof(CostingGroupRecord) == kDocumentRecordSize);
static_assert(sizeof(ArticleRecord) == kDocumentRecordSize);
static_assert(offsetof(ArticleRecord, price) == 26);
static_assert(offsetof(ArticleRecord, position) == 32);

// The header carries the position-recalculation flag, the currency and the VAT rate.
[[nodiscard]] inline bool HasExtensionMark(const DocumentFileHeader& header) {
  return header.extensionMark[0] == kExtensionMark[0] && header.extensionMark[1] == kExtensionMark[1];
}

// Views of a raw record as one of the layouts above, and back.
template <typename T>
T As(const DocumentFileRecord& raw) {
  static_assert(sizeof(T) == kDocumentRecordSize && std::is_trivially_copyable_v<T>);
  T typed;
  std::memcpy(static_cast<void*>(&typed), &raw, sizeof typed);
  return typed;
}

template <typename T>
DocumentFileRecord ToRaw(const T& typed) {
  static_assert(sizeof(T) == kDocumentRecordSize && std::is_trivially_copyable_v<T>);
  DocumentFileRecord raw;
  std::memcpy(static_cast<void*>(&raw), &typed, sizeof raw);
  return raw;
}

// A length byte beyond its field (a damaged file) is cut to the field;
// returns true when it had to be cut.
template <std::size_t N>
[[nodiscard]] bool ClampLength(ShortString<N>& s) {
  if (s.length <= N) return false;
  s.length = static_cast<uint8_t>(N);
  return true;
}

// The texts of a file header (200) and of a document header (202) cut to
// their fields, so a damaged length byte is never written back; the number
// of texts that had to be cut.
int ClampHeaderLengths(DocumentFileHeader& header);
int ClampHeaderLengths(DocumentHeader& header);

// The file record (201) of a position written whole into the 82 bytes at
// `out`, field by field in place: no record is assembled on the side.
inline void WritePositionFileRecord(const PositionRecord& record, unsigned char* out) {
  static_assert(sizeof(PositionFileBody::values) == sizeof(record.values));
  out[0] = kPositionKind;
  unsigned char* body = out + offsetof(PositionFileRecord, position);
  body[offsetof(PositionFileBody, lock)] = record.lock;
  body[offsetof(PositionFileBody, kind)] = record.kind;
  std::memcpy(body + offsetof(PositionFileBody, number), &record.number, sizeof record.number);
  std::memcpy(body + offsetof(PositionFileBody, values), record.values.data(), sizeof record.values);
  std::memset(body + offsetof(PositionFileBody, materialList), 0, sizeof(PositionFileBody::materialList));
  std::memcpy(body + offsetof(PositionFileBody, marks), record.marks.data(), sizeof(PositionFileBody::marks));
}
PositionFileBody ToFileBody(const PositionRecord& record);
// The record with an empty material list; `clamped` is set when a length
// byte had to be cut.
PositionRecord FromFileBody(const PositionFileBody& body, bool& clamped);
// The same written over `record` in place, its list emptied and its room
// given back (the record may hold an earlier document's); true when a
// length byte had to be cut.
inline bool DecodeFileBody(const PositionFileBody& body, PositionRecord& record) {
  record.lock = body.lock;
  record.kind = body.kind;
  record.number = body.number;
  const bool clamped = ClampLength(record.number);
  static_assert(sizeof record.values == sizeof body.values);
  std::memcpy(record.values.data(), body.values, sizeof body.values);
  record.materials = std::vector<MaterialNode>();
  record.marks = {body.marks[0], body.marks[1]};
  return clamped;
}

}  // namespace documents
