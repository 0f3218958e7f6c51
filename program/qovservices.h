#pragma once
// The running program's answers to what the document commands, the costing
// and the symbol bar ask of other parts: the master data's lists and
// pickers, the costing engine, mail, the rich-text control, the program's
// own file chooser and the macro recorder. Tests leave them out and answer
// with doubles; qov plugs them in once at start.

#include "foundation/shortstrtype.h"

namespace documents {

void PlugProgramServices();

// Menu "Lesen" and the project list's chosen entry: reads the document
// (empty name: the one the user chooses) in place of the open one.
void ReadDocumentFile(const foundation::ShortStr& name);

}  // namespace documents
