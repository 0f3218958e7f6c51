/*
 * Trims record keys and sizes chain-walk bounds.
 */
#include "masterdata/masterrecord.h"

#include "foundation/shortstr.h"

namespace masterdata {

ShortStr TrimmedKey(std::string_view text, std::size_t width) {
  // Leading blanks count toward the width.
  return ShortStr(foundation::TrimBlanksView(text.substr(0, width)));
}

// Excludes slot 0, the head; with null, the first step() fails.
ChainBound::ChainBound(foundation::IsamFileBlock* fb)
    : slots_(fb ? foundation::isam::FileLength(fb) - 1 : 0) {}

}  // namespace masterdata
