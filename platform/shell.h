#pragma once
// Starting other programs, in place of WinExec and ShellExecute: partner and
// sibling programs detached from ours, the desktop's opener (xdg-open) for
// files and links, and short helper programs (xdg-email) waited for.

#include <string>
#include <vector>

namespace plat {

// An executable file on PATH of that name; empty when none.
std::string FindOnPath(const std::string& name);
// The partner program of a service: the file named like it in `directory`
// (whatever its case, with or without ".exe"), else the name on PATH; empty
// when neither exists.
std::string FindPartnerProgram(const std::string& directory, const std::string& name);

// Starts the program detached (a session of its own, standard streams on
// /dev/null), never waiting for it; false when it could not be started.
bool StartDetached(const std::string& program, const std::vector<std::string>& args);

// Runs the program (found on PATH when the name has no '/') and waits until it
// ends or `timeoutMs` passed, looking every 50 ms; it handles no window
// messages, so a worker thread may call it. Its exit code; kNotStarted when
// it could not start, kStillRunning when it outlived the wait (it is left
// running).
inline constexpr int kNotStarted = -1;
inline constexpr int kStillRunning = -2;
int RunAndWait(const std::string& program, const std::vector<std::string>& args, int timeoutMs);

// Opens a file or link with the desktop's opener (xdg-open), detached; false
// when there is no opener.
bool OpenWithDesktop(const std::string& pathOrUrl);

}  // namespace plat
