#pragma once
// The entry forms of costing, bookings and lists, for the program's form
// catalogue.

#include "forms/formcatalog.h"

namespace costing {

void RegisterEntryFormClasses(forms::FormCatalog& catalog);
// The overview and the position costing dialogs (positionforms.cpp).
void RegisterPositionCostingForms(forms::FormCatalog& catalog);

}  // namespace costing
