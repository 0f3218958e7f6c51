#pragma once
// The entry forms of the document code, for the program's form catalogue.

#include "forms/formcatalog.h"

namespace documents {

void RegisterEntryFormClasses(forms::FormCatalog& catalog);

}  // namespace documents
