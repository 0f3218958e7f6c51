#pragma once
// The entry forms of the text screens, viewers and choosers, for the
// program's form catalogue.

#include "forms/formcatalog.h"

namespace output {

void RegisterEntryFormClasses(forms::FormCatalog& catalog);

}  // namespace output
