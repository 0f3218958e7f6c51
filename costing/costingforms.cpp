#include "costing/costingforms.h"

#include <memory>

#include "costing/factordialog.h"
#include "costing/groupdialog.h"
#include "costing/individualdialog.h"
#include "costing/overviewdialog.h"
#include "costing/projectlist.h"

namespace costing {

void RegisterEntryFormClasses(forms::FormCatalog& catalog) {
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TK_WAR, GroupDialogParams,
                                 [](plat::Component* owner, GroupDialogParams& params) {
                                   return std::make_unique<TK_WAR>(owner, params);
                                 });
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TL_SELEKTION, TL_SELEKTION::Fields,
                                 [](plat::Component* owner, TL_SELEKTION::Fields& fields) {
                                   return std::make_unique<TL_SELEKTION>(owner, fields);
                                 });
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TK_UEBERSICHT, OverviewParams,
                                 [](plat::Component* owner, OverviewParams& params) {
                                   return std::make_unique<TK_UEBERSICHT>(owner, params);
                                 });
  TRELMOSKAR_CATALOGUE_FORM_WITH(
      catalog, TZEITWERTE, TimeValues,
      [](plat::Component* owner, TimeValues& values) { return std::make_unique<TZEITWERTE>(owner, values); });
  TRELMOSKAR_CATALOGUE_BASE(catalog, TPositionCostingForm);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TK_Individual);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TK_Matfaktor);
}

}  // namespace costing
