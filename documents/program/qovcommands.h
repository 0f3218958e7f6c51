#pragma once
// The commands of the main program built so far, entered once at start:
// help, the document file commands, the totals, the numbers, the editor's
// commands and special functions, and the dispatcher's write-back around
// every command.

namespace documents {

void InstallQovCommands();

}  // namespace documents
