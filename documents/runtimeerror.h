#pragma once
// The run-time error report: a fatal signal, std::terminate or a binding
// error of a form ends the program with the rescue copy of the open document
// (when the automatic backup is off) and the report "Fehlernummer: ..
// Fehleradresse: ..". Nothing is saved inside the signal handler: a forked
// child writes the rescue file under a time limit while the process waits,
// then the program is started again in a report-only mode that shows the
// report and ends with the error number.

#include <string>
#include <vector>

namespace documents {

inline const char kErrorReportOption[] = "--fehlerbericht";
inline constexpr int kErrorDivision = 200;  // SIGFPE
inline constexpr int kErrorNoMemory = 203;  // std::bad_alloc
inline constexpr int kErrorAccess = 216;    // SIGSEGV, SIGBUS
inline constexpr int kErrorOther = 217;     // SIGILL, SIGABRT, std::terminate, binding errors
inline constexpr unsigned kRescueTimeLimitSeconds = 20;

// The program started for the report: `program` with `leadingArgs`, then
// kErrorReportOption, the number and the address.
struct ErrorReportCommand {
  std::string program = "/proc/self/exe";
  std::vector<std::string> leadingArgs;
};

// Installs the handlers (signals on their own stack, terminate, binding
// errors) and prepares the command that shows the report.
void InstallRuntimeErrorHandler(const ErrorReportCommand& command);

// The whole path outside a signal: rescue copy, then the report program.
[[noreturn]] void EndWithRuntimeError(int number, unsigned long address);

// "Fehlernummer: " n " Fehleradresse: " a
std::string RuntimeErrorReportText(int number, unsigned long address);
// Report-only mode: when the arguments are kErrorReportOption n a, shows the
// report (also on stderr) and returns n; -1 for ordinary arguments.
int RunErrorReportMode(int argc, char** argv);

}  // namespace documents
