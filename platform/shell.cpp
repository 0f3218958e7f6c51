#include "platform/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#include <utility>

extern char** environ;

namespace plat {

namespace {

struct ShellState {
  ShellHook shell;
  PartnerHook partner;
};

ShellState& state() {
  static ShellState s;
  return s;
}

bool Spawn(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  // The program runs on its own; a waiting thread reaps it when it ends so
  // that it leaves no zombie, and the caller goes on at once.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace

ShellHook SetShellHook(ShellHook hook) {
  return std::exchange(state().shell, std::move(hook));
}

bool StartProgram(const std::vector<std::string>& argv) {
  if (state().shell) return state().shell(argv);
  return Spawn(argv);
}

bool OpenWithDesktop(const std::string& path) {
  return StartProgram({"xdg-open", path});
}

PartnerHook SetPartnerHook(PartnerHook hook) {
  return std::exchange(state().partner, std::move(hook));
}

bool PostToPartner(const std::string& service, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // The exchange layer plugs in its socket; until then no partner listens.
  if (state().partner) return state().partner(service, message, wParam, lParam);
  return false;
}

}  // namespace plat
