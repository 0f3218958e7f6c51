#include "forms/formcatalog.h"

#include <map>

#include "forms/anzeige.h"
#include "forms/netz.h"

namespace forms {

void RegisterEntryFormClasses(FormCatalog& catalog) {
  catalog.Register({"TNETZ", [](plat::Component* owner) { return std::make_unique<TNETZ>(owner); }});
  catalog.Register({"TAnzeige", [](plat::Component* owner) { return std::make_unique<TAnzeige>(owner); }});
}

std::vector<int> DuplicateDataTags(const TEntryForm& form) {
  std::map<int, int> counts;
  for (const plat::Component* c : form.components())
    if (c->tag() >= 100) ++counts[c->tag()];
  std::vector<int> doubled;
  for (auto [tag, n] : counts)
    if (n > 1) doubled.push_back(tag);
  return doubled;
}

}  // namespace forms
