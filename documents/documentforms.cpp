#include "documents/documentforms.h"

#include "documents/linecommands.h"
#include "documents/specialfunctions.h"

namespace documents {

void RegisterEntryFormClasses(forms::FormCatalog& catalog) {
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFZeilen);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFSonderfunktion);
}

}  // namespace documents
