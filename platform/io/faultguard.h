#pragma once
// Copies out of a mapped file that another process may cut meanwhile: a
// page past the file's new end raises SIGBUS on the reading thread, which
// the copy survives and reports, so that the caller reads again the
// ordinary way and learns of the cut as a short read.
//
// The platform owns the one SIGBUS handler of the process. It hands every
// SIGBUS that no guarded copy raised to the program's own action: the one
// installed before the platform's (taken over when the platform installs
// its handler) or the one set later through SetFatalSignalAction.

#include <signal.h>

#include <cstddef>

namespace plat {

// Copies n bytes; false when a SIGBUS stopped the copy (`to` then holds
// some of the bytes) or the handler that catches it cannot be installed
// (nothing copied).
[[nodiscard]] bool GuardedCopy(void* to, const void* from, std::size_t n);

// Installs the program's action for a fatal signal. A SIGBUS action is
// kept behind the platform's handler, which passes on every SIGBUS outside
// a guarded copy; other signals are installed as they are. False when the
// system refuses.
[[nodiscard]] bool SetFatalSignalAction(int signal, const struct sigaction& action);

}  // namespace plat
