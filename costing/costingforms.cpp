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

namespace {

// A form made over the variables its caller passes.
template <class F, class Vars>
std::unique_ptr<forms::TEntryForm> MakeOver(plat::Component* owner, Vars& vars) {
  return std::make_unique<F>(owner, vars);
}

}  // namespace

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
  TRELMOSKAR_CATALOGUE_FORM(catalog, TK_GESAMT);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TK_ENDPREIS);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TB_PROZENT);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TB_ABSOLUT);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TK_TITEL, TitleCostingParams,
                                 MakeOver<TK_TITEL, TitleCostingParams>);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TK_LOHN, LabourCostingParams,
                                 MakeOver<TK_LOHN, LabourCostingParams>);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TK_MATERIAL, MaterialCostingParams,
                                 MakeOver<TK_MATERIAL, MaterialCostingParams>);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TRundung, RoundingParams, MakeOver<TRundung, RoundingParams>);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TK_SETZEPREIS, SetPriceParams,
                                 MakeOver<TK_SETZEPREIS, SetPriceParams>);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TB_BEREICH, RangeSurchargeParams,
                                 MakeOver<TB_BEREICH, RangeSurchargeParams>);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TBereichPosition, RangeSurchargeParams,
                                 MakeOver<TBereichPosition, RangeSurchargeParams>);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TListenpreis, ArticlePriceVariables,
                                 MakeOver<TListenpreis, ArticlePriceVariables>);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TPositionsrabatt, PositionDiscountVariables,
                                 MakeOver<TPositionsrabatt, PositionDiscountVariables>);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TVerteilung, DistributionEntry,
                                 MakeOver<TVerteilung, DistributionEntry>);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TFOctransFremd, Real48, MakeOver<TFOctransFremd, Real48>);
  TRELMOSKAR_CATALOGUE_FORM_WITH(
      catalog, TFRABuch, InvoiceBookFormFields,
      [](plat::Component* owner, InvoiceBookFormFields& f) { return std::make_unique<TFRABuch>(owner, f); });
  TRELMOSKAR_CATALOGUE_FORM_WITH(
      catalog, TFRABuch2, InvoiceBookFormFields,
      [](plat::Component* owner, InvoiceBookFormFields& f) { return std::make_unique<TFRABuch2>(owner, f); });
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TR_DRUCK2, InvoiceBookPrintParams,
                                 [](plat::Component* owner, InvoiceBookPrintParams& p) {
                                   return std::make_unique<TR_DRUCK2>(owner, p);
                                 });
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TR_ENTFERNEN, std::string,
                                 [](plat::Component* owner, std::string& number) {
                                   return std::make_unique<TR_ENTFERNEN>(owner, number);
                                 });
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TBAUSTELLE, std::string,
                                 [](plat::Component* owner, std::string& number) {
                                   return std::make_unique<TBAUSTELLE>(owner, number);
                                 });
  TRELMOSKAR_CATALOGUE_FORM_WITH(
      catalog, TBAUSTBEZ, std::string,
      [](plat::Component* owner, std::string& text) { return std::make_unique<TBAUSTBEZ>(owner, text); });
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TBUCH_EINLESEN, std::string,
                                 [](plat::Component* owner, std::string& text) {
                                   return std::make_unique<TBUCH_EINLESEN>(owner, text);
                                 });
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TFLieferWahl, SupplierChoice,
                                 [](plat::Component* owner, SupplierChoice& choice) {
                                   return std::make_unique<TFLieferWahl>(owner, choice);
                                 });
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TM_LISTE, MaterialListChoice,
                                 [](plat::Component* owner, MaterialListChoice& choice) {
                                   return std::make_unique<TM_LISTE>(owner, choice);
                                 });
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TFBestellung, std::string,
                                 [](plat::Component* owner, std::string& supplier) {
                                   return std::make_unique<TFBestellung>(owner, supplier);
                                 });
}

}  // namespace costing
