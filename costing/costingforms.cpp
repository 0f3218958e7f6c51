/*
 * Enters the form classes into the catalogue, one macro line for each class after the group added
 * by RegisterPositionCostingForms. The macro follows the constructor: the plain one for forms
 * built from the owner alone, the WITH variant for those that also take a reference, whose type is
 * then the last argument. A new form needs its own line here, and a changed constructor a changed
 * type.
 */
#include "costing/costingforms.h"

#include <memory>

#include "costing/articleprice.h"
#include "costing/bookingforms.h"
#include "costing/costdistribution.h"
#include "costing/costingdialogs.h"
#include "costing/foreigncurrency.h"
#include "costing/groupdialog.h"
#include "costing/materiallists.h"
#include "costing/positiondiscount.h"
#include "costing/projectlist.h"
#include "costing/sitedialogs.h"
#include "costing/supplierforms.h"
#include "costing/surchargedialogs.h"

namespace costing {

void RegisterEntryFormClasses(forms::FormCatalog& catalog) {
  RegisterPositionCostingForms(catalog);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TK_WAR, GroupDialogParams);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TL_SELEKTION, TL_SELEKTION::Fields);
  // TK_GESAMT takes no parameters, as its text is bound from outside the form, so no type is
  // named.
  TRELMOSKAR_CATALOGUE_FORM(catalog, TK_GESAMT);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TK_ENDPREIS);
  TRELMOSKAR_CATALOGUE_BASE(catalog, TSurchargeValueForm);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TB_PROZENT);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TB_ABSOLUT);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TK_TITEL, TitleCostingParams);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TK_LOHN, LabourCostingParams);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TK_MATERIAL, MaterialCostingParams);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TRundung, RoundingParams);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TK_SETZEPREIS, SetPriceParams);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TB_BEREICH, RangeSurchargeParams);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TBereichPosition, RangeSurchargeParams);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TListenpreis, ArticlePriceVariables);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TPositionsrabatt, PositionDiscountVariables);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TVerteilung, DistributionEntry);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TFOctransFremd, Real48);
  // TFRABuch2 derives from TFRABuch but has its own declaration, so it needs its own entry, over
  // the same fields.
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TFRABuch, InvoiceBookFormFields);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TFRABuch2, InvoiceBookFormFields);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TR_DRUCK2, InvoiceBookPrintParams);
  // Where a form edits a single text, the string itself is the parameter. Several forms share this
  // type, so the class name is what tells them apart.
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TR_ENTFERNEN, std::string);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TBAUSTELLE, std::string);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TBAUSTBEZ, std::string);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TBUCH_EINLESEN, std::string);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TFLieferWahl, SupplierChoice);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TM_LISTE, MaterialListChoice);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TFBestellung, std::string);
}

}  // namespace costing
