#pragma once
// Where the named fields of the document head and the jump marks stand: the
// header-field table and the tab-stop table filled from the mask or from a
// document file, kept in step with line inserts and deletes, and the writers
// that put values at those fields.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/shortstrtype.h"

namespace documents {

using foundation::ShortStr;

inline constexpr int kHeaderFieldSlots = 128;
inline constexpr int kNamedHeaderFields = 12;
inline constexpr int kMaxJumpMarks = 20;

enum HeaderFieldSlot {
  kDateField = 0,
  kCompanyStreetField = 1,
  kCompanyTownField = 2,
  kCompanyPhoneField = 3,
  kDocumentNumberField = 4,
  kTitleField = 5,
  kRecipientAddressField = 6,
  kPositionHeadField = 7,
  kCustomerNumberField = 8,
  kSubjectField = 9,
  kCommissionField = 10,
  kClerkField = 11,
};

// Marker names of slots 0-11 in slot order, and of a jump mark.
extern const std::array<const char*, kNamedHeaderFields> kHeaderFieldNames;
inline const char kJumpMarkName[] = "SPRUNGMARKE";

struct FieldPlace {
  int32_t line = 0;  // 0: not set
  int32_t column = 0;
};

struct HeaderFieldTable {
  std::array<FieldPlace, kHeaderFieldSlots> slots{};
  FieldPlace& operator[](int k) { return slots[k & (kHeaderFieldSlots - 1)]; }
  const FieldPlace& operator[](int k) const { return slots[k & (kHeaderFieldSlots - 1)]; }
};

struct TabStopTable {
  uint8_t count = 0;
  std::array<FieldPlace, kMaxJumpMarks> entries{};  // entries[0..count-1] are jump marks 1..count
};

// A marker as the mask reader hands it over and the save reads it back.
struct MaskMarker {
  ShortStr name;  // at most 20 characters
  int32_t line = 0;
  int32_t column = 0;
};

HeaderFieldTable& headerFields();
TabStopTable& tabStops();
void ResetMaskFields();

// A marker found while a mask or a document is read: the first of a read
// (restart set, then cleared) starts the jump marks anew; a jump mark beyond
// those kept is dropped with a notice.
void RegisterMaskMarker(const MaskMarker& marker, bool& restart);
// The markers of one read, in their order: jump marks beyond those kept are
// dropped with one notice that gives their count, and the read goes on.
void RegisterMaskMarkers(const std::vector<MaskMarker>& markers);
MaskMarker GetHeaderFieldInfo(int k);
MaskMarker GetJumpMarkInfo(int k);  // k = 1..count
[[nodiscard]] bool HasHeaderField(int k);
void RedrawHeaderField(int k);
void SetRecipientAddressLine(int k, const ShortStr& text);
void SetCustomerNumberField(const ShortStr& text, int width);
// Writes the text over the line of header field `slot` from its column;
// nothing when the mask lacks the field.
void WriteAtField(int slot, const ShortStr& text);
void ShowFieldRemoved(const ShortStr& fieldName);
void ShiftFieldLinesAfterInsert(int i, int n);
void ShiftFieldLinesAfterDelete(int i, int n);

// The mask's lines with a placeholder at every field (and "#" at every jump
// mark when asked), as the mask-field print lists them.
std::vector<ShortStr> BuildMaskFieldListing(bool withJumpMarks);
// System-menu command "Maskenfelder drucken": asks, then prints the listing
// through the print channel.
void PrintMaskFields();

}  // namespace documents
