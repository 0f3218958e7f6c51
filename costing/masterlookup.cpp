/*
 * Hands the costing's questions about articles, services, bills and contents entries to the
 * functions installed in one shared table; where none is installed, the answer is an empty
 * optional or list.
 */
#include "costing/masterlookup.h"

#include "foundation/helpers.h"

namespace costing {

MasterLookup& masterLookup() {
  static MasterLookup lookup;
  return lookup;
}

void ResetMasterLookup() {
  masterLookup() = MasterLookup{};
}

std::optional<MasterArticle> FindArticle(const ShortStr& number) {
  const auto& f = masterLookup().findArticle;
  return f ? f(number) : std::nullopt;
}

std::optional<MasterService> FindService(const ShortStr& number) {
  const auto& f = masterLookup().findService;
  return f ? f(number) : std::nullopt;
}

std::optional<std::vector<BomComponent>> FindBom(const ShortStr& number) {
  const auto& f = masterLookup().findBom;
  return f ? f(number) : std::nullopt;
}

std::vector<ContentsEntry> ContentsEntries() {
  const auto& f = masterLookup().contents;
  return f ? f() : std::vector<ContentsEntry>{};
}

// Only the first three characters count, so "150.50" is read as 150.
Extended BasePriceValue(const ShortStr& field) {
  return foundation::TextToReal(field.substr(0, 3));
}

}  // namespace costing
