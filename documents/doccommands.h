#pragma once
// The document commands that work on the document as a whole: titles and
// outline, search, rule lines, jumps, the exclusive line correction,
// settings switches, presets, export and mail, and the position utilities
// of the special functions. RegisterDocumentCommandOperations enters them
// in the command table once at start.

namespace documents {

void RegisterDocumentCommandOperations();

}  // namespace documents
