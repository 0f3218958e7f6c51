#pragma once
// qov in a test process: what its entry does before the main window stands,
// and the program-wide state to forget after the window is gone, so that the
// next start in the same process begins afresh.

#include <string>

namespace apps::testing {

// Writes the demo installation into the directory in a process of its own,
// as ./run.sh runs qovdemo before qov; false when that failed.
bool WriteDemoInstallationApart(const std::string& dir);

// The paths, user flags, master-file globals, the lock-conflict dialog and
// the command table, read from the current directory's installation.
void PrepareQovStart();
// Stops the network, closes the master files and the record engine, forgets
// the engine's station, the network and station state, the commands,
// start-up, editor and service hooks and the configuration.
void EndQovSession();

}  // namespace apps::testing
