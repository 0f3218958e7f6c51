#include "documents/runtimeerror.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/rescuecopy.h"
#include "documents/startup.h"
#include "forms/entryform.h"
#include "foundation/helpers.h"
#include "platform/io/application_hooks.h"
#include "platform/io/faultguard.h"
#include "platform/io/messagebox.h"

namespace documents {
namespace {

constexpr size_t kArgSize = 4096;
constexpr size_t kMaxArgs = 16;

// Everything the signal handler needs, prepared beforehand: it may only
// use calls that are safe there (fork, waitpid, execv, write, _exit).
struct PreparedReport {
  char args[kMaxArgs][kArgSize] = {};
  char* argv[kMaxArgs + 4] = {};
  int count = 0;  // leading arguments including the program
  char number[16] = {};
  char address[32] = {};
  volatile sig_atomic_t handling = 0;
};

PreparedReport& prepared() {
  static PreparedReport p;
  return p;
}

void Copy(char* target, const std::string& text) {
  std::strncpy(target, text.c_str(), kArgSize - 1);
  target[kArgSize - 1] = '\0';
}

// Decimal text without the library (signal-safe).
void Decimal(unsigned long value, char* out, size_t size) {
  char digits[32];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && n < 31);
  size_t i = 0;
  while (n > 0 && i + 1 < size) out[i++] = digits[--n];
  out[i] = '\0';
}

void WriteText(const char* text) {
  const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

// The rescue copy in a child of its own, waited for up to the time limit.
void SaveInChild() {
  if (settings().autoBackup) return;
  const pid_t child = ::fork();
  if (child == 0) {
    // The child never shows a window: a failure goes to stderr.
    QuietForRescue();
    ::alarm(kRescueTimeLimitSeconds);
    if (!SaveRescueCopy()) ::_exit(1);
    // The next start names the copy and offers it.
    NoteRescueCopy(LastRescueCopy());
    ::_exit(0);
  }
  if (child < 0) return;
  for (unsigned waited = 0; waited <= (kRescueTimeLimitSeconds + 2) * 10; ++waited) {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) != 0) return;
    const struct timespec tenth = {0, 100 * 1000 * 1000};
    ::nanosleep(&tenth, nullptr);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

[[noreturn]] void RescueAndReport(int number, unsigned long address) {
  PreparedReport& p = prepared();
  Decimal(static_cast<unsigned long>(number), p.number, sizeof p.number);
  Decimal(address, p.address, sizeof p.address);
  SaveInChild();
  WriteText("Fehlernummer: ");
  WriteText(p.number);
  WriteText(" Fehleradresse: ");
  WriteText(p.address);
  WriteText("\n");
  if (p.count > 0) {
    int i = p.count;
    p.argv[i++] = const_cast<char*>(kErrorReportOption);
    p.argv[i++] = p.number;
    p.argv[i++] = p.address;
    p.argv[i] = nullptr;
    ::execv(p.argv[0], p.argv);
  }
  ::_exit(number);
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
  PreparedReport& p = prepared();
  if (p.handling) ::_exit(kErrorOther);
  p.handling = 1;
  int number = kErrorOther;
  if (signal == SIGFPE) number = kErrorDivision;
  if (signal == SIGSEGV || signal == SIGBUS) number = kErrorAccess;
  // A signal sent by a process carries no fault address.
  const bool fault = info && info->si_code > 0 && signal != SIGABRT;
  RescueAndReport(number, fault ? reinterpret_cast<unsigned long>(info->si_addr) : 0);
}

void OnTerminate() {
  int number = kErrorOther;
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
      number = kErrorNoMemory;
    } catch (...) {
    }
  }
  EndWithRuntimeError(number, 0);
}

}  // namespace

void InstallRuntimeErrorHandler(const ErrorReportCommand& command) {
  PreparedReport& p = prepared();
  p.count = 0;
  std::string program = command.program;
  if (program == "/proc/self/exe") {
    // The program's real path, so that the report shows under its name.
    char path[kArgSize] = {};
    if (const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1); n > 0) program.assign(path, n);
  }
  Copy(p.args[p.count++], program);
  for (const auto& arg : command.leadingArgs)
    if (p.count < static_cast<int>(kMaxArgs)) Copy(p.args[p.count++], arg);
  for (int i = 0; i < p.count; ++i) p.argv[i] = p.args[i];

  static char alternateStack[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  ::sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  // Through the platform, whose own SIGBUS handler passes on every SIGBUS
  // that is not a mapped file cut under a guarded read.
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    (void)plat::SetFatalSignalAction(signal, action);  // fails for no signal listed
  std::set_terminate(OnTerminate);
  forms::SetBindingErrorHandler([](const std::string& message) {
    foundation::ShowNotice(message);
    EndWithRuntimeError(kErrorOther, 0);
  });
}

void EndWithRuntimeError(int number, unsigned long address) {
  prepared().handling = 1;
  RescueAndReport(number, address);
}

std::string RuntimeErrorReportText(int number, unsigned long address) {
  return "Fehlernummer: " + std::to_string(number) + " Fehleradresse: " + std::to_string(address);
}

int RunErrorReportMode(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], kErrorReportOption) != 0) return -1;
  const int number = std::atoi(argv[2]);
  const unsigned long address = std::strtoul(argv[3], nullptr, 10);
  const std::string text = RuntimeErrorReportText(number, address);
  std::fprintf(stderr, "%s\n", text.c_str());
  foundation::ShowNotice(text);
  return number;
}

}  // namespace documents
