#pragma once
// qov in a test process: what its entry does before the main window stands,
// and the program-wide state to forget after the window is gone, so that the
// next start in the same process begins afresh.

#include <string>

namespace apps::testing {

// Stops the network, closes the master files and the record engine, forgets
// the engine's station, the network and station state, the commands,
// start-up, editor and service hooks and the configuration.
void EndQovSession();

// Writes the demo installation into `dir` as ./run.sh does before qov
// starts: qovdemo in a fresh process of its own. True when it succeeded.
bool WriteDemoInstallation(const std::string& dir);

}  // namespace apps::testing
