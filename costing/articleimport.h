#pragma once
// "artikel.tmp" in the master-data directory: one article a line, its number
// in columns 1-18 and a price in a column range that depends on the reader.

#include <optional>
#include <vector>

#include "foundation/real48.h"
#include "foundation/shortstrtype.h"

namespace costing {

using foundation::Extended;
using foundation::ShortStr;

struct ArticlePriceLine {
  ShortStr number;  // trimmed
  Extended price = 0;
};

struct ArticlePriceFile {
  std::vector<ArticlePriceLine> lines;  // the lines with a valid price, in file order
  int invalid = 0;                      // lines whose price is not a number
};

// Reads the file (nothing when it is missing): lines cut to 255 characters,
// short lines blank in the missing columns; a blank price is 0, a decimal
// comma reads as a point, a price that is not a number skips its line.
ArticlePriceFile ReadArticlePriceFile(int firstPriceColumn, int lastPriceColumn);
// The notice after an import that skipped lines; nothing for 0.
void ReportInvalidPriceLines(int count);

}  // namespace costing
