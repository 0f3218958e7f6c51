#pragma once
// What the costing dialogs share beyond the entry form: currency words in
// their labels, and the right click on an amount field that takes the
// amount in the other currency.

#include <initializer_list>

#include "forms/entryform.h"

namespace costing {

// Every label of the form that names the currency "DM" names the current
// currency instead.
void ReplaceCurrencyInLabels(forms::TEntryForm& form);

// EuroMouseDown on the fields of these Tags: a right click offers the
// field's amount in the other currency, and an amount taken over there
// counts as an edit of the field (the form's PostEdit runs for it).
void InstallEuroMouseDown(forms::TEntryForm& form, std::initializer_list<int> tags);

// Switches the entry forms' centring off for one run: the costing dialogs
// are shown at their designed place, beside the document's lines.
class NoCentring {
 public:
  NoCentring() { forms::entryFormGlobals().CenterOnExecute = false; }
  ~NoCentring() { forms::entryFormGlobals().CenterOnExecute = true; }
  NoCentring(const NoCentring&) = delete;
  NoCentring& operator=(const NoCentring&) = delete;
};

// Whether the control is an entry field whose value the user changed.
bool FieldModified(const plat::Control& control);

}  // namespace costing
