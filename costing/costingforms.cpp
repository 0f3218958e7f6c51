#include "costing/costingforms.h"

#include <memory>

#include "costing/groupdialog.h"
#include "costing/materiallists.h"
#include "costing/projectlist.h"
#include "costing/sitedialogs.h"
#include "costing/supplierforms.h"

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
