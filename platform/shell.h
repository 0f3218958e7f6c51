#pragma once
// Starting the desktop's programs: a file opens in the program the desktop
// associates with it (xdg-open), started with an argument vector and never
// through a shell; and the one-way messages to partner programs such as the
// macro recorder. Tests replace both with hooks that record the calls.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

// Starts a program with its arguments (argv[0] is the program, found on
// PATH); false when it could not be started. Does not wait for it.
using ShellHook = std::function<bool(const std::vector<std::string>& argv)>;
// Installs a hook instead of starting programs; returns the previous one
// (empty: programs are started).
ShellHook SetShellHook(ShellHook hook);
bool StartProgram(const std::vector<std::string>& argv);

// Opens a file in the desktop's default program for its type.
bool OpenWithDesktop(const std::string& path);

// Posts a message to the partner program registered under `service`
// ("RECORDER" for the macro recorder) and awaits no reply; false when no
// partner listens, and nothing is posted then.
using PartnerHook =
    std::function<bool(const std::string& service, uint32_t message, uintptr_t wParam, intptr_t lParam)>;
PartnerHook SetPartnerHook(PartnerHook hook);
bool PostToPartner(const std::string& service, uint32_t message, uintptr_t wParam, intptr_t lParam);

}  // namespace plat
