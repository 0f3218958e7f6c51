#pragma once
// The entry forms of the master-data browser and pick lists, for the
// program's form catalogue.

#include "forms/formcatalog.h"

namespace masterdata {

void RegisterEntryFormClasses(forms::FormCatalog& catalog);

}  // namespace masterdata
