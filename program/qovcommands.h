#pragma once
// The commands of the main program built so far, entered once at start:
// help, the document file commands, the totals, the numbers, the editor's
// commands and special functions, and the dispatcher's write-back around
// every command.

namespace documents {

void InstallQovCommands();

// What qov's start does before its main window opens: the directories and
// user flags, the master files' key tables and the record engine (which the
// network start-up then switches to its locks), the lock-conflict dialog and
// the commands.
void PrepareQovStart();

}  // namespace documents
