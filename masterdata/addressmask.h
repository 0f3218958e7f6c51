#pragma once
// The address mask TAdressMaske ("Pflege der Adreß-Stammdaten") with its
// memo editor TLANGTEXT_A and key dialog TUMBENENN_A, and the functions
// that open it.

#include <array>
#include <string>

#include "forms/entryform.h"
#include "foundation/shortstrtype.h"

namespace masterdata {

using foundation::ShortStr;

// Entry i (1-21) disables field 100+i, 22 the contacts, 23 the linked
// addresses. Nothing sets them: every field is open.
std::array<bool, 24>& addressFieldLocks();

// Runs the address mask. With `loaded` false the address file is opened
// here and the mask starts on an empty key; with it true the mask starts
// on the address in memory (its key in line 0) and the caller keeps the
// file open.
void ShowAddressMaskFor(plat::Component* owner, bool loaded);
void ShowAddressMask(bool loaded);
// The same from a store entry: rename and the store list are disabled.
void ShowAddressMaskFromStore(plat::Component* owner);

}  // namespace masterdata
