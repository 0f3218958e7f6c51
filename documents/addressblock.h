#pragma once
// The document's recipient address block: lines of 40 characters (1-based),
// the current recipient and its copy. Reading a document fills lines 1-5 of
// both from the text at the recipient-address field.

#include <array>
#include <string>

#include "foundation/shortstrtype.h"

namespace documents {

using foundation::ShortStr;

inline constexpr int kAddressBlockLines = 14;
inline constexpr int kAddressLineWidth = 40;

struct DocumentAddressBlock {
  std::array<ShortStr, kAddressBlockLines + 1> current{};  // index 0 unused
  std::array<ShortStr, kAddressBlockLines + 1> copy{};
};
DocumentAddressBlock& documentAddress();
void ResetDocumentAddress();  // every line 40 blanks

}  // namespace documents
