#include "costing/costingforms.h"

#include <memory>

#include "costing/groupdialog.h"
#include "costing/projectlist.h"

namespace costing {

void RegisterEntryFormClasses(forms::FormCatalog& catalog) {
  RegisterPositionCostingForms(catalog);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TK_WAR, GroupDialogParams,
                                 [](plat::Component* owner, GroupDialogParams& params) {
                                   return std::make_unique<TK_WAR>(owner, params);
                                 });
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TL_SELEKTION, TL_SELEKTION::Fields,
                                 [](plat::Component* owner, TL_SELEKTION::Fields& fields) {
                                   return std::make_unique<TL_SELEKTION>(owner, fields);
                                 });
}

}  // namespace costing
