#pragma once
// The running program's answers to what the document commands, the costing
// and the symbol bar ask of other parts: the master data's lists and
// pickers, the costing engine, mail, the rich-text control, the program's
// own file chooser and the macro recorder. Tests leave them out and answer
// with doubles; qov plugs them in once at start.

namespace documents {

void PlugProgramServices();

}  // namespace documents
