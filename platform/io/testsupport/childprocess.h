#pragma once
// Real processes for the multi-station tests. A child plays one station:
// either the test binary started again in a registered role (SpawnChild), or
// a fork of the test running a body of its own (ForkChild). Gates let the
// test release all its children at one moment.
//
// A child is a program of its own: it runs on the system clock, so every
// wait in the code under test (retries, lock loops) is a real wait, as it is
// for a workstation, and never the test harness's manual clock.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat::testkit {

// A role's body; its result is the child's exit code.
using ChildRole = std::function<int(const std::vector<std::string>& args)>;

// Registers a role at static initialisation: static ChildRoleRegistration r("name", fn);
struct ChildRoleRegistration {
  ChildRoleRegistration(const std::string& name, ChildRole role);
};

// A one-shot barrier across processes: children block until the test opens
// the gate. A spawned child gets token() among its arguments and calls
// WaitAtGate; a forked child calls wait().
class Gate {
 public:
  Gate();
  ~Gate();
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  std::string token() const;
  void open();
  // In a forked child: drops the child's copy of the write end (else the
  // gate could never open) and waits.
  void wait();

 private:
  int fds_[2] = {-1, -1};
};
void WaitAtGate(const std::string& token);

// Starts the test binary as a child playing `role` with `args` (gate tokens
// among them). What the child reports (a failure inside it, an exception) is
// kept and printed by WaitChild when the child fails.
pid_t SpawnChild(const std::string& role, const std::vector<std::string>& args);
// True in a process SpawnChild started.
bool IsSpawnedChild();
// Forks a child that runs `body` and ends with its result (98 when it throws).
pid_t ForkChild(const std::function<int()>& body);
// Waits for the child; its exit code, or 128 + the signal that ended it.
int WaitChild(pid_t pid);
// True when the child has ended (one not yet waited for stays to be waited
// for) or was waited for already.
bool ChildEnded(pid_t pid);

// A child lives as long as the test that started it needs, however slow the
// machine: its only limit is the time limit of the whole test binary (the
// test run's, in TRELMOSKAR_TEST_TIMEOUT), after which a child that hangs
// ends by SIGALRM instead of holding up the run.
unsigned ChildLifeLimitSeconds();

// Waits until `done` holds or the child has ended, and returns `done`. No
// fixed deadline: a slow machine only makes the wait longer, and a child
// that hangs ends by its life limit.
bool WaitForChildTo(pid_t pid, const std::function<bool()>& done);
// Waits until `done` holds, for something no child of the test does (a
// detached program, a spooler): at most `limitMs` of real time, far more
// than a loaded machine needs. Returns `done`.
bool WaitUntil(const std::function<bool()>& done, int limitMs = 30000);
// Whether the process has the file open.
bool HasFileOpen(pid_t pid, const std::string& path);

// A disk that runs full, for a forked child: from now on writes beyond
// `bytes` of any file fail (SIGXFSZ ignored); UINT64_MAX lifts the limit.
void LimitFileSize(uint64_t bytes);

}  // namespace plat::testkit
