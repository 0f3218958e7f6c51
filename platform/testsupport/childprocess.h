#pragma once
// Real processes for the multi-station tests: the test binary starts itself
// again to play one role (a station that takes a number, locks a key, ...)
// instead of running the tests. Roles register by name; gates let the test
// release all its children at one moment.

#include <sys/types.h>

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

// A one-shot barrier across processes: children block in WaitAtGate until
// the test opens the gate.
class Gate {
 public:
  Gate();
  ~Gate();
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  // The argument a child passes to WaitAtGate.
  std::string token() const;
  void open();

 private:
  int fds_[2] = {-1, -1};
};
void WaitAtGate(const std::string& token);

// Starts the test binary as a child playing `role` with `args` (gate tokens
// among them); its standard output goes to /dev/null.
pid_t SpawnChild(const std::string& role, const std::vector<std::string>& args);
// Waits for the child; its exit code, or 128 + the signal that ended it.
int WaitChild(pid_t pid);

}  // namespace plat::testkit
