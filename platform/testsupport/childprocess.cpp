/*
 * Runs the test binary a second time as a child process that plays one registered role. SpawnChild
 * hands over the role and its arguments in two environment variables and filters the run down to
 * the ChildProcess.Run test, which looks the role up, runs it and exits with its result; WaitChild
 * turns that ending into a number. A Gate is a pipe whose read end the children inherit, so they
 * block on it until the test closes the write end.
 */
#include "platform/testsupport/childprocess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/testsupport/hooks.h"

extern char** environ;

namespace plat::testkit {

namespace {

constexpr char kRoleVariable[] = "TEST_CHILD_ROLE";
constexpr char kArgsVariable[] = "TEST_CHILD_ARGS";
constexpr char kArgSeparator = '\x1f';

// Built on first use, because registrations run during static initialisation, when the order
// between source files is not fixed.
std::map<std::string, ChildRole>& Roles() {
  static std::map<std::string, ChildRole> roles;
  return roles;
}

std::vector<std::string> SplitArgs(const std::string& joined) {
  std::vector<std::string> args;
  if (joined.empty()) return args;
  std::string arg;
  std::istringstream in(joined);
  while (std::getline(in, arg, kArgSeparator)) args.push_back(arg);
  return args;
}

}  // namespace

ChildRoleRegistration::ChildRoleRegistration(const std::string& name, ChildRole role) {
  Roles()[name] = std::move(role);
}

// The write end never reaches a child, so only the test can keep a gate shut.
Gate::Gate() {
  if (::pipe2(fds_, O_CLOEXEC) != 0 || ::fcntl(fds_[0], F_SETFD, 0) != 0) ADD_FAILURE() << "pipe failed";
}

Gate::~Gate() {
  open();
  if (fds_[0] >= 0) ::close(fds_[0]);
}

std::string Gate::token() const {
  // The child inherits the read end under the same descriptor number, so the number alone is
  // enough to find it.
  return std::to_string(fds_[0]);
}

void Gate::open() {
  if (fds_[1] >= 0) ::close(fds_[1]);
  // Makes a second call harmless: the destructor opens the gate again and must not close a number
  // that is in use elsewhere by then.
  fds_[1] = -1;
}

void WaitAtGate(const std::string& token) {
  const int fd = std::stoi(token);
  char c;
  // No byte is ever written, so read blocks until the write end is closed and then returns 0.
  while (::read(fd, &c, 1) > 0) {
  }
}

pid_t SpawnChild(const std::string& role, const std::vector<std::string>& args) {
  std::string joined;
  // The arguments "a" and "b" travel as one string with the separator between them, so an argument
  // must not contain that character itself.
  for (std::size_t i = 0; i < args.size(); ++i) joined += (i ? std::string(1, kArgSeparator) : "") + args[i];
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.push_back(std::string(kRoleVariable) + "=" + role);
  env.push_back(std::string(kArgsVariable) + "=" + joined);
  std::vector<char*> envp;
  // These pointers lead into the strings of env, which must not change any more from here on.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::string exe = "/proc/self/exe";
  std::string filter = "--gtest_filter=ChildProcess.Run";
  char* argv[] = {exe.data(), filter.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ADD_FAILURE() << "posix_spawn failed: " << rc;
    return -1;
  }
  return pid;
}

int WaitChild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by signal 9 gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// The entry of a child: runs its role and ends the process with the role's
// result. In an ordinary test run there is no role and nothing happens.
TEST(ChildProcess, Run) {
  const char* role = std::getenv(kRoleVariable);
  if (role == nullptr) GTEST_SKIP() << "runs only inside a child process";
  ::alarm(60);                              // a child that hangs ends instead of holding up the test
  plat::testkit::MessageBoxRecorder boxes;  // answers boxes the role does not expect
  const auto it = Roles().find(role);
  const int code = it == Roles().end()
                       ? 99
                       : it->second(SplitArgs(std::getenv(kArgsVariable) ? std::getenv(kArgsVariable) : ""));
  // _exit does not flush the stdio buffers, so it is done here.
  std::fflush(nullptr);
  ::_exit(code);
}

}  // namespace plat::testkit
