#include "platform/io/faultguard.h"

#include <pthread.h>
#include <setjmp.h>

#include <atomic>
#include <cstdint>
#include <cstring>

namespace plat {

namespace {

// The copy under way on this thread: a SIGBUS at an address it reads
// resumes it at its start, which then reports the failure.
struct ActiveCopy {
  sigjmp_buf resume;
  const char* from;
  std::size_t size;
};
// Constant-initialised, so that the handler reaches it without any set-up.
constinit thread_local ActiveCopy* activeCopy = nullptr;

// The program's own SIGBUS action, which the handler passes every other
// SIGBUS on to.
struct sigaction& ProgramAction() {
  static struct sigaction action {};
  return action;
}

bool Raised(const ActiveCopy* copy, const siginfo_t* info) {
  if (copy == nullptr || info == nullptr || info->si_code <= 0) return false;  // sent, not raised
  const auto* at = static_cast<const char*>(info->si_addr);
  return at >= copy->from && at < copy->from + copy->size;
}

// Does what the program's action would have done with the signal.
void PassOn(int signal, siginfo_t* info, void* context) {
  struct sigaction& program = ProgramAction();
  const bool fault = info != nullptr && info->si_code > 0;
  const bool withInfo = (program.sa_flags & SA_SIGINFO) != 0;
  const auto handler = program.sa_handler;
  const auto infoHandler = program.sa_sigaction;
  const bool own = withInfo || (handler != SIG_DFL && handler != SIG_IGN);
  if (own) {
    if (program.sa_flags & SA_RESETHAND) {  // as the system resets it at its delivery
      program.sa_handler = SIG_DFL;
      program.sa_flags = 0;
    }
    if (withInfo) {
      infoHandler(signal, info, context);
    } else {
      handler(signal);
    }
    return;
  }
  if (handler == SIG_IGN && !fault) return;
  // The default action (a fault cannot be ignored): ends the process as
  // soon as this handler returns, a fault when it happens again.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(signal, &byDefault, nullptr);
  if (!fault) ::raise(signal);
}

void OnBusError(int signal, siginfo_t* info, void* context) {
  ActiveCopy* copy = activeCopy;
  if (Raised(copy, info)) {
    activeCopy = nullptr;
    siglongjmp(copy->resume, 1);
  }
  PassOn(signal, info, context);
}

// Installs the handler once; the action it replaces becomes the program's.
bool HandlerInstalled() {
  static const bool installed = [] {
    struct sigaction ours {};
    ours.sa_sigaction = OnBusError;
    ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&ours.sa_mask);
    return ::sigaction(SIGBUS, &ours, &ProgramAction()) == 0;
  }();
  return installed;
}

// Blocks (or unblocks) SIGBUS on this thread; the mask before, to be set again.
sigset_t SetBusBlocked(bool blocked) {
  sigset_t bus, before;
  sigemptyset(&bus);
  sigaddset(&bus, SIGBUS);
  ::pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &bus, &before);
  return before;
}

}  // namespace

bool GuardedCopy(void* to, const void* from, std::size_t n) {
  if (!HandlerInstalled()) return false;
  ActiveCopy copy;
  copy.from = static_cast<const char*>(from);
  copy.size = n;
  // The signal mask is not saved (that would be a system call per copy):
  // SIGBUS stays blocked after the handler is left, and is unblocked here.
  if (sigsetjmp(copy.resume, 0) != 0) {
    SetBusBlocked(false);
    return false;
  }
  activeCopy = &copy;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(to, from, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  activeCopy = nullptr;
  return true;
}

bool SetFatalSignalAction(int signal, const struct sigaction& action) {
  if (signal != SIGBUS) return ::sigaction(signal, &action, nullptr) == 0;
  if (!HandlerInstalled()) return false;
  const sigset_t before = SetBusBlocked(true);  // the handler never sees half an action
  ProgramAction() = action;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return true;
}

}  // namespace plat
