#pragma once
// The costing of a service position from its material lines: the table of
// the material-factor dialog, the re-costing from it (formula lines
// included), the article price set into every bill of materials of the
// document, the import of such prices from "artikel.tmp", and the nine cost
// values of a bill of materials for the position writer.

#include <array>

#include "foundation/real48.h"
#include "foundation/shortstrtype.h"

namespace costing {

using foundation::Extended;
using foundation::Real48;
using foundation::ShortStr;

inline constexpr int kMaterialLines = 213;

struct MaterialLine {
  ShortStr number;  // up to 18
  ShortStr text;    // up to 80
  Real48 quantity;  // the factor: quantity per position unit
  Real48 price;
};

// Rows 1..213 (index 0 unused); the grid data of TK_Matfaktor.
struct MaterialLineTable {
  std::array<MaterialLine, kMaterialLines + 1> rows{};
};
MaterialLineTable& materialLines();
void ClearMaterialLines();
// Number, text and price of row r from the article of its number (the
// sales price for "l-"); false when there is no such article, whose row
// then has no text and no price.
bool FillMaterialLineFromArticle(int row);

// Recomputes the current position record's cost values from the table:
// formula lines first, then the sums by kind; the mark-ups carry EK to VK.
void RecalculateFromMaterialLines();
// The same for the position on `line` (its record in the current buffer).
void RecalculateFromMaterialLinesAt(int line);
[[nodiscard]] bool ConfirmZeroingWithoutFactors();

// Menu 108, special function 10 (an empty number asks), menu 85 and
// special function 18.
void CostByMaterialFactors();
void SetArticlePriceInBoms(const ShortStr& number, Extended price);
void ImportArticles();

// Fills the bill-of-materials cost parts of costingState().bomCost.
void CostServiceFromBom(const ShortStr& number, Extended quantity);

}  // namespace costing
