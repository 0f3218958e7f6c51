/*
 * Turns positions, articles and bills of materials into entries of one shared table for the
 * callers to read. Quantities flow from a position through AddArticleToMaterialTable, which
 * filters them and either adds the article or passes a bill on to ExpandBomIntoMaterialTable; that
 * function sends components back the same way, so the two call each other. AddToEntry then merges
 * or appends. Entries run from 1 to count, with index 0 unused. Filter and merging act while
 * entries are added, so they must be set before a collection starts, and the table cleared.
 */
#include "costing/materialtable.h"

#include <algorithm>
#include <utility>

#include "costing/documentcosting.h"
#include "documents/linestore.h"
#include "documents/masterlookup.h"
#include "foundation/helpers.h"
#include "foundation/money.h"
#include "foundation/shortstr.h"

namespace costing {

namespace {

ShortStr Prefix(const ShortStr& number) {
  return number.substr(0, 2);
}

// The labour prefix is compared in lower case, the others as written: "L-1" counts as labour, but
// "G-1" passes as material.
bool PassesFilter(const ShortStr& number, int filter) {
  const ShortStr lowered = foundation::LowerStr(Prefix(number));
  switch (filter) {
    case kOnlyLabour:
      return lowered == "l-";
    case kOnlyMaterial:
      return lowered != "l-" && !IsEquipmentNumber(number) && !IsSubcontractNumber(number);
    case kOnlyEquipment:
      return IsEquipmentNumber(number);
    case kOnlySubcontract:
      return IsSubcontractNumber(number);
    default:
      return true;
  }
}

// The entry to add to: with merging the first of that reference (or, for a
// kept component, of that number), otherwise a new one; 0 when the table is full.
int EntryFor(int32_t reference, const ShortStr& number) {
  MaterialTable& t = materialTable();
  if (t.MergeEqualArticles) {
    for (int i = 1; i <= t.count; ++i) {
      const MaterialEntry& e = t.entries[i];
      // Kept components share reference 0, so for them the number has to decide.
      if (e.reference == reference && (reference != 0 || e.number.str() == number)) return i;
    }
  }
  if (t.count >= kMaterialTableSize) {
    if (!t.fullNoticeShown) {
      t.fullNoticeShown = true;
      foundation::ShowNotice("Materialtabelle voll (max. 1000 Artikel)!");
    }
    return 0;
  }
  return t.count + 1;
}

// Merging keeps a quantity-weighted average value: 2 at 10 and then 3 at 20 give (20 + 60) / 5 =
// 16. If the quantities cancel to 0, the value becomes 0 instead of a division by zero.
void AddToEntry(int32_t reference, const ShortStr& number, Extended quantity, Extended value) {
  MaterialTable& t = materialTable();
  const int i = EntryFor(reference, number);
  if (i == 0) return;
  MaterialEntry& e = t.entries[i];
  if (i > t.count) {
    t.count = i;
    e.reference = reference;
    e.number = number;
    e.value = StoredValue(value);
    e.quantity = StoredValue(quantity);
    return;
  }
  const Extended oldQuantity = e.quantity.value();
  const Extended sum = oldQuantity + quantity;
  e.value = sum == 0 ? Real48() : StoredValue((e.value.value() * oldQuantity + value * quantity) / sum);
  e.quantity = StoredValue(sum);
}

void SelfContainedNotice(const ShortStr& number) {
  MaterialTable& t = materialTable();
  if (t.selfContainedNoticeShown.insert(number).second)
    foundation::ShowNotice("Stueckliste " + number + " enthaelt sich selbst!");
}

}  // namespace

bool IsLabourNumber(const ShortStr& number) {
  return foundation::LowerStr(Prefix(number)) == "l-";
}
bool IsEquipmentNumber(const ShortStr& number) {
  return Prefix(number) == "g-";
}
bool IsSubcontractNumber(const ShortStr& number) {
  return Prefix(number) == "f-";
}
bool IsBomNumber(const ShortStr& number) {
  return Prefix(number) == "s-";
}

MaterialTable& materialTable() {
  static MaterialTable table;
  return table;
}

void ResetMaterialTable() {
  materialTable() = MaterialTable{};
}

// Scopes nest, and only the outermost one re-arms the notices.
MaterialCommandScope::MaterialCommandScope() {
  MaterialTable& t = materialTable();
  if (t.commandScopes++ == 0) {
    t.fullNoticeShown = false;
    t.selfContainedNoticeShown.clear();
  }
}

MaterialCommandScope::~MaterialCommandScope() {
  --materialTable().commandScopes;
}

void ClearMaterialTable() {
  MaterialTable& t = materialTable();
  // Entries past the count are never read, and one taken anew is written
  // whole: only the used ones are cleared (a costing clears the table for
  // each of thousands of positions).
  std::fill(t.entries.begin(), t.entries.begin() + 1 + t.count, MaterialEntry{});
  t.count = 0;
  t.bomPath.clear();
  // Within a command the notices stay marked as shown; otherwise a list that clears the table per
  // position would repeat them for each one.
  if (t.commandScopes == 0) {
    t.fullNoticeShown = false;
    t.selfContainedNoticeShown.clear();
  }
}

// Stable, so entries of equal number, as an unmerged list has them, keep the order in which they
// were collected.
void SortMaterialTable() {
  MaterialTable& t = materialTable();
  std::stable_sort(
      t.entries.begin() + 1, t.entries.begin() + 1 + t.count,
      [](const MaterialEntry& a, const MaterialEntry& b) { return a.number.str() < b.number.str(); });
}

void AddArticleToMaterialTable(const ShortStr& number, bool takePriceFromArticle, Extended quantity,
                               Extended value) {
  const MaterialTable& t = materialTable();
  const ShortStr trimmed = foundation::TrimBlanks(number.substr(0, 18));
  if (!PassesFilter(trimmed, t.MaterialListFilter)) return;
  // The text of a "#" article depends on its position, which a merged entry no longer has.
  if (t.MergeEqualArticles && !trimmed.empty() && trimmed[0] == '#') return;
  if (IsBomNumber(trimmed)) {
    // Bills are looked up without their prefix: "s-100" becomes "100".
    ExpandBomIntoMaterialTable(trimmed.substr(2), quantity);
    return;
  }
  const auto article = documents::FindArticle(trimmed);
  if (!article) return;
  // Numbers beginning with "l-" are valued at the sales price, all others at the purchase price;
  // the value passed in is then ignored.
  if (takePriceFromArticle)
    value = (Prefix(trimmed) == "l-" ? article->salesPrice : article->purchasePrice).value();
  AddToEntry(article->reference, trimmed, quantity, value);
}

// Quantities multiply down the levels: 2 of a bill holding 3 of a nested bill with 4 screws add 24
// screws.
void ExpandBomIntoMaterialTable(const ShortStr& number, Extended quantity, BomDepth depth) {
  MaterialTable& t = materialTable();
  // Nested bills are reached through AddArticleToMaterialTable: they expand
  // with the depth of the outermost call.
  if (t.bomPath.empty()) t.depth = depth;
  const ShortStr trimmed = foundation::TrimBlanks(number);
  const bool onPath = std::find(t.bomPath.begin(), t.bomPath.end(), trimmed) != t.bomPath.end();
  // The path holds just the branch being expanded, so a bill may appear twice side by side but not
  // inside itself. Reaching kMaxBomLevels ends with the same notice.
  if (onPath || static_cast<int>(t.bomPath.size()) >= kMaxBomLevels) {
    SelfContainedNotice(trimmed);
    return;
  }
  const auto components = documents::FindBom(trimmed);
  if (!components) return;
  t.bomPath.push_back(trimmed);
  for (const documents::BomComponent& c : *components) {
    const ShortStr component = foundation::TrimBlanks(c.number);
    const Extended q = quantity * c.quantity.value();
    const bool star = !component.empty() && component[0] == '*';
    const bool keep = (t.depth == BomDepth::kOneLevel && (IsBomNumber(component) || star)) ||
                      (t.depth == BomDepth::kAllLevelsKeepingAlternatives && star);
    if (keep) {
      // A kept component is not looked up: it gets reference 0 and no value.
      AddToEntry(0, component.substr(0, 18), q, 0);
    } else {
      AddArticleToMaterialTable(component, true, q, 0);
    }
  }
  t.bomPath.pop_back();
}

void AddPositionMaterialList(int positionIndex, Extended positionQuantity) {
  const auto& positions = documents::lineStore().positions;
  if (positionIndex < 1 || positionIndex >= static_cast<int>(positions.size())) return;
  const documents::PositionRecord p = positions[positionIndex];
  // Materials stored with the position take the place of the master data and keep their own
  // prices.
  if (!p.materials.empty()) {
    for (const documents::MaterialNode& node : p.materials)
      AddArticleToMaterialTable(node.name.str(), false, node.quantity.value() * positionQuantity,
                                node.price.value());
    return;
  }
  const ShortStr number = p.number.str();
  if (p.kind == documents::kServicePosition) {
    const auto service = documents::FindService(number);
    if (!service) return;
    for (const documents::ServiceArticleLine& line : service->articleLines)
      AddArticleToMaterialTable(line.number, true, line.quantity.value() * positionQuantity, 0);
  } else if (p.kind == documents::kArticlePosition) {
    documents::PositionValue v = documents::kMaterialEk;
    if (IsLabourNumber(number)) {
      v = documents::kLabourEk;
    } else if (IsEquipmentNumber(number)) {
      v = documents::kEquipmentEk;
    } else if (IsSubcontractNumber(number)) {
      v = documents::kSubcontractEk;
    }
    AddArticleToMaterialTable(number, false, positionQuantity, p.value(v));
  }
}

// Unlike in AddPositionMaterialList, an article position is priced from the article file here, and
// materials stored with it are passed over. A percent position adds only its stored materials.
void CollectPositionMaterials(int positionIndex, Extended quantity) {
  const auto& positions = documents::lineStore().positions;
  if (positionIndex < 1 || positionIndex >= static_cast<int>(positions.size())) return;
  const documents::PositionRecord& p = positions[positionIndex];
  if (p.kind == documents::kArticlePosition) {
    AddArticleToMaterialTable(p.number.str(), true, quantity, 0);
  } else if (p.kind == documents::kServicePosition || p.kind == documents::kPercentPosition) {
    AddPositionMaterialList(positionIndex, quantity);
  }
}

}  // namespace costing
