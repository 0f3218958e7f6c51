#pragma once
// Start-up measurements: a program started with TRELMOSKAR_EXIT_WHEN_IDLE in
// its environment ends as soon as its event loop is first idle (everything
// shown, nothing left to do), so that a benchmark can time a start from the
// process's birth to its idle main window. Without the variable nothing
// changes.

namespace plat {

inline constexpr const char* kExitWhenIdleVariable = "TRELMOSKAR_EXIT_WHEN_IDLE";

// Call once the main window is shown, before the event loop runs.
void ExitWhenFirstIdleIfAsked();

// The reference of such a measurement: the least a Qt program does to show
// one window, run as a program's main and ended by the same hook.
int RunMinimalWindow(int argc, char** argv);

}  // namespace plat
