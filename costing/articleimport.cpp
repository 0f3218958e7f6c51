/*
 * Turns the fixed-column article list into pairs of number and price and counts the lines left
 * out, so that a caller can import what is readable and report the rest in one notice.
 */
#include "costing/articleimport.h"

#include <fstream>
#include <string>

#include "documents/linecolumns.h"
#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"

namespace costing {

ArticlePriceFile ReadArticlePriceFile(int firstPriceColumn, int lastPriceColumn) {
  ArticlePriceFile result;
  std::ifstream in(foundation::config().pathTable[foundation::kMasterDataDirectory] + "artikel.tmp",
                   std::ios::binary);
  std::string line;
  while (in && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = foundation::CapShort(line);
    const ShortStr number = foundation::TrimBlanks(documents::ColumnText(line, 1, 18));
    const ShortStr priceText = foundation::TrimBlanks(
        foundation::CommaToDot(documents::ColumnText(line, firstPriceColumn, lastPriceColumn)));
    // A blank price skips the conversion and keeps this 0, so its line is still taken; "12,50" has
    // become "12.50" by now and converts.
    Extended price = 0;
    if (!priceText.empty() && !foundation::StrToReal(priceText, price)) {
      ++result.invalid;
      continue;
    }
    // A number can convert and still not fit the 48-bit real; such a line counts as invalid too.
    if (!foundation::Real48::tryFrom(price)) {
      ++result.invalid;
      continue;
    }
    result.lines.push_back({number, foundation::Real48(price).value()});
  }
  return result;
}

void ReportInvalidPriceLines(int count) {
  if (count > 0)
    foundation::ShowNotice("Achtung: " + std::to_string(count) +
                           " Zeilen mit ung\x81ltigem Preis \x81"
                           "bergangen!");
}

}  // namespace costing
