#include "costing/costingforms.h"

#include <memory>

#include "costing/bookingforms.h"
#include "costing/groupdialog.h"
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
}

}  // namespace costing
