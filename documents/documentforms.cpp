#include "documents/documentforms.h"

#include "documents/linecommands.h"
#include "documents/specialfunctions.h"
#include "documents/textsearch.h"

namespace documents {

void RegisterEntryFormClasses(forms::FormCatalog& catalog) {
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFZeilen);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFSonderfunktion);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFTextsuche);
}

}  // namespace documents
