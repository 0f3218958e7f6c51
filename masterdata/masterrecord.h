#pragma once
// What the record layouts of the master files share: the 29-byte head of
// article, service and address records, fixed-width character fields, and
// the bound every walk along a chain of records keeps.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/isam.h"
#include "foundation/shortstring.h"

namespace masterdata {

using foundation::IsamRef;
using foundation::ShortStr;
using foundation::ShortString;

inline constexpr IsamRef kNoLink = -1;

#pragma pack(push, 1)
// The head of every article, service and address record. The file manager
// owns the first word (0 in a live record, the free chain in a deleted one);
// every record of one item repeats the item's key.
struct MasterRecordHeader {
  int32_t chain = 0;
  ShortString<18> key;
  int32_t link = kNoLink;
  uint16_t type = 0;
};
#pragma pack(pop)
static_assert(sizeof(MasterRecordHeader) == 29);
static_assert(offsetof(MasterRecordHeader, link) == 23);
static_assert(offsetof(MasterRecordHeader, type) == 27);

// A blank-padded character field of N bytes.
template <std::size_t N>
void SetChars(char (&field)[N], std::string_view text) {
  std::memset(field, ' ', N);
  // An empty view may carry no pointer at all.
  if (const std::size_t n = std::min(text.size(), N)) std::memcpy(field, text.data(), n);
}
template <std::size_t N>
std::string CharsOf(const char (&field)[N]) {
  return std::string(field, N);
}

// A length byte beyond the field (a damaged record) is set to the field's width.
template <std::size_t N>
void ClampLength(ShortString<N>& text) {
  text.length = static_cast<uint8_t>(text.size());
}

// Cuts a text to `width` and drops surrounding blanks, as keys are stored.
ShortStr TrimmedKey(std::string_view text, std::size_t width);

// A chain walk visits each slot of the file at most once; a walk that takes
// more steps than the file has slots runs in a circle.
class ChainBound {
 public:
  explicit ChainBound(foundation::IsamFileBlock* fb);
  // False once the walk has taken more steps than there are slots.
  [[nodiscard]] bool step() { return ++steps_ <= slots_; }
  // Whether a link names a slot of the file.
  [[nodiscard]] bool inFile(IsamRef ref) const { return ref >= 1 && ref <= slots_; }

 private:
  int32_t slots_ = 0;
  int32_t steps_ = 0;
};

}  // namespace masterdata
