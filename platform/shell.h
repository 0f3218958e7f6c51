#pragma once
// Starting other programs, in place of WinExec and ShellExecute: partner and
// sibling programs detached from ours, the desktop's opener (xdg-open) for
// files and links, and short helper programs (xdg-email) waited for; always
// with an argument vector, never through a shell. Also the one-way messages
// to partner programs such as the macro recorder. Tests replace the detached
// starts and the messages with hooks that record them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

// Receives the detached starts instead of starting programs: argv[0] is the
// program as the caller named it. Returns the previous hook (empty: programs
// are started).
using ShellHook = std::function<bool(const std::vector<std::string>& argv)>;
ShellHook SetShellHook(ShellHook hook);
// Starts argv[0] (found on PATH when it has no '/') with the other elements
// as its arguments, detached; false when it could not be started.
[[nodiscard]] bool StartProgram(const std::vector<std::string>& argv);

// An executable file on PATH of that name; empty when none.
std::string FindOnPath(const std::string& name);
// The partner program of a service: the file named like it in `directory`
// (whatever its case, with or without ".exe"), else the name on PATH; empty
// when neither exists.
std::string FindPartnerProgram(const std::string& directory, const std::string& name);

// Starts the program detached (a session of its own, standard streams on
// /dev/null), never waiting for it; false (errno says why) when it could not
// be started.
[[nodiscard]] bool StartDetached(const std::string& program, const std::vector<std::string>& args);

// Runs the program (found on PATH when the name has no '/') and waits until it
// ends or `timeoutMs` passed, looking every 50 ms; it handles no window
// messages, so a worker thread may call it. Its exit code; kNotStarted when
// it could not start, kStillRunning when it outlived the wait (it is left
// running).
inline constexpr int kNotStarted = -1;
inline constexpr int kStillRunning = -2;
int RunAndWait(const std::string& program, const std::vector<std::string>& args, int timeoutMs);

// The shell's "open" of a mail or web link: runs the desktop tool
// ("xdg-email" with a "mailto:" link or none, "xdg-open" with a web address)
// and waits a few seconds for it; true when it started and did not fail
// (exit code 0, or still running after the wait). The shell hook receives
// the tool and its arguments instead.
[[nodiscard]] bool OpenLinkWith(const std::string& tool, const std::vector<std::string>& args);

// Opens a file or link with the desktop's opener (xdg-open), detached; false
// when there is no opener.
[[nodiscard]] bool OpenWithDesktop(const std::string& pathOrUrl);

// Posts a message to the partner program registered under `service`
// ("RECORDER" for the macro recorder) and awaits no reply; false when no
// partner listens, and nothing is posted then.
using PartnerHook =
    std::function<bool(const std::string& service, uint32_t message, uintptr_t wParam, intptr_t lParam)>;
PartnerHook SetPartnerHook(PartnerHook hook);
[[nodiscard]] bool PostToPartner(const std::string& service, uint32_t message, uintptr_t wParam,
                                 intptr_t lParam);

}  // namespace plat
