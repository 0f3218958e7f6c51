#pragma once
// Program-wide services of the application that fatal errors, helpers and
// tests need before (and beside) the window layer: ending the program, the
// beep, handing waiting window messages, asking the message loop to end and
// the help viewer. Each has a hook so tests observe it without side effects.

#include <functional>
#include <string>

namespace plat {

// Ends the program with the exit code: runs the terminate hook first (tests
// install one that throws, so the code under test stops there), then flushes
// and exits, running the exit procedures (atexit) of the units.
[[noreturn]] void Terminate(int code);
using TerminateHook = std::function<void(int code)>;
TerminateHook setTerminateHook(TerminateHook hook);  // returns the previous hook

// The system's default beep.
void Beep();
using BeepHook = std::function<void()>;
BeepHook setBeepHook(BeepHook hook);

// Called as the program begins to wait for the user in a modal form or a
// message box: a command holding what other stations wait for (read locks
// over a long run of reads) gives it back first. Nothing by default.
void BeforeUserWait();
using UserWaitHook = std::function<void()>;
UserWaitHook setUserWaitHook(UserWaitHook hook);

// Handles every waiting window message, then returns (nothing without an
// application object).
void ProcessMessages();

// Asks the application's message loop to end once it runs; remembered so
// that start-up code can stop early.
void RequestQuit();
[[nodiscard]] bool QuitRequested();
void ClearQuitRequest();
using QuitHook = std::function<void()>;
QuitHook setQuitHook(QuitHook hook);

// Help: the contents or the topic of a context number of a help file. Without
// WinHelp, a help file "x.hlp" is the directory "x" of HTML pages named by
// context ("index.html" for the contents); when none is installed the user
// is told so.
void ShowHelpContents(const std::string& helpFile);
void ShowHelpContext(const std::string& helpFile, int context);
// context < 0 for the contents.
using HelpHook = std::function<void(const std::string& helpFile, int context)>;
HelpHook setHelpHook(HelpHook hook);

}  // namespace plat
