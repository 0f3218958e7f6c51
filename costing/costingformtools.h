#pragma once
// The placement the position costing dialogs share (their currency words,
// modified fields and the right click on amounts: dialogsupport.h and
// foreigncurrency.h).

#include "forms/entryform.h"

namespace costing {

// Switches the entry forms' centring off for one run: the costing dialogs
// are shown at their designed place, beside the document's lines.
class NoCentring {
 public:
  NoCentring() { forms::entryFormGlobals().CenterOnExecute = false; }
  ~NoCentring() { forms::entryFormGlobals().CenterOnExecute = true; }
  NoCentring(const NoCentring&) = delete;
  NoCentring& operator=(const NoCentring&) = delete;
};

}  // namespace costing
