#include "documents/documentforms.h"

#include "documents/docnumber.h"
#include "documents/enddialog.h"
#include "documents/linecommands.h"
#include "documents/specialfunctions.h"

namespace documents {

void RegisterEntryFormClasses(forms::FormCatalog& catalog) {
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFZeilen);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFSonderfunktion);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFNUMMER);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFENDE2);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFEnde);
}

}  // namespace documents
