/*
 * Enters the overview, time-value and position costing dialogs in the form catalogue; for the
 * first two it also names the variables type that their constructors take by reference.
 */
#include <memory>

#include "costing/costingforms.h"
#include "costing/factordialog.h"
#include "costing/individualdialog.h"
#include "costing/overviewdialog.h"

namespace costing {

void RegisterPositionCostingForms(forms::FormCatalog& catalog) {
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TK_UEBERSICHT, OverviewParams);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TZEITWERTE, TimeValues);
  TRELMOSKAR_CATALOGUE_BASE(catalog, TPositionCostingForm);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TK_Individual);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TK_Matfaktor);
}

}  // namespace costing
