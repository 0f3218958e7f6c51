#pragma once
// The one table of articles with quantities and unit values that the lists,
// the order preparation, the bookings and the costing fill from the open
// document's positions. Bills of materials ("s-" numbers) are replaced by
// their components.

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "foundation/real48.h"
#include "foundation/shortstring.h"
#include "foundation/shortstrtype.h"

namespace costing {

using foundation::Extended;
using foundation::Real48;
using foundation::ShortStr;

inline constexpr int kMaterialTableSize = 1000;
inline constexpr int kMaxBomLevels = 16;

struct MaterialEntry {
  int32_t reference = 0;  // the article record; 0 for a kept "s-" or "*" component
  Real48 quantity;
  foundation::ShortString<18> number;
  Real48 value;  // quantity-weighted mean of the values added
};

// Which articles the adding lets through.
enum MaterialFilter : int16_t {
  kAllArticles = 0,
  kOnlyLabour = 1,
  kOnlyMaterial = 2,
  kOnlyEquipment = 3,
  kOnlySubcontract = 4,
};

// How far ExpandBomIntoMaterialTable resolves a bill of materials.
enum class BomDepth {
  kAllLevels,  // nested bills ("s-") are replaced by their components
  // One level: nested bills and components that start with '*' stay
  // entries of their own under their numbers.
  kOneLevel,
  // All levels, but '*' components (alternatives) stay entries of their
  // own: the bill-of-materials resolution writes them as alternatives.
  kAllLevelsKeepingAlternatives,
};

struct MaterialTable {
  std::array<MaterialEntry, kMaterialTableSize + 1> entries{};  // 1..count used
  int count = 0;
  bool MergeEqualArticles = true;
  int16_t MaterialListFilter = kAllArticles;
  BomDepth depth = BomDepth::kAllLevels;  // of the expansion under way

  // The notices of one command, each shown once.
  bool fullNoticeShown = false;
  std::set<ShortStr> selfContainedNoticeShown;
  int commandScopes = 0;
  std::vector<ShortStr> bomPath;  // the bills being expanded, outermost first
};
MaterialTable& materialTable();
void ResetMaterialTable();

// While one lives, each notice of the table is shown once; without one, each
// ClearMaterialTable starts the notices afresh.
class MaterialCommandScope {
 public:
  MaterialCommandScope();
  ~MaterialCommandScope();
  MaterialCommandScope(const MaterialCommandScope&) = delete;
  MaterialCommandScope& operator=(const MaterialCommandScope&) = delete;
};

void ClearMaterialTable();
void SortMaterialTable();
void AddArticleToMaterialTable(const ShortStr& number, bool takePriceFromArticle, Extended quantity,
                               Extended value);
// Adds the components of bill `number` (without "s-") times the quantity.
void ExpandBomIntoMaterialTable(const ShortStr& number, Extended quantity,
                                BomDepth depth = BomDepth::kAllLevels);
void AddPositionMaterialList(int positionIndex, Extended positionQuantity);
// The position's materials for the totals: an article position's own
// number, a service or percent position's material list.
void CollectPositionMaterials(int positionIndex, Extended quantity);

// Whether a number begins with a kind prefix: "l-" in either case, "g-",
// "f-" and "s-" as written.
[[nodiscard]] bool IsLabourNumber(const ShortStr& number);
[[nodiscard]] bool IsEquipmentNumber(const ShortStr& number);
[[nodiscard]] bool IsSubcontractNumber(const ShortStr& number);
[[nodiscard]] bool IsBomNumber(const ShortStr& number);

}  // namespace costing
