#include "platform/io/testsupport/childprocess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>

#include "platform/io/system.h"
#include "platform/io/testsupport/boxscript.h"

extern char** environ;

namespace plat::testkit {

namespace {

constexpr char kRoleVariable[] = "TEST_CHILD_ROLE";
constexpr char kArgsVariable[] = "TEST_CHILD_ARGS";
constexpr char kArgSeparator = '\x1f';
// The time limit of the test binary, as the test run hands it down; a
// binary started by hand has the build's default limit.
constexpr char kTimeLimitVariable[] = "TRELMOSKAR_TEST_TIMEOUT";
constexpr unsigned kDefaultTimeLimitSeconds = 900;

std::map<std::string, ChildRole>& Roles() {
  static std::map<std::string, ChildRole> roles;
  return roles;
}

// The output of every spawned child not yet waited for, by process id.
std::map<pid_t, int>& Reports() {
  static std::map<pid_t, int> reports;
  return reports;
}

std::string TakeReport(pid_t pid) {
  const auto it = Reports().find(pid);
  if (it == Reports().end()) return {};
  std::string text;
  char buf[4096];
  ssize_t n = 0;
  for (off_t at = 0; (n = ::pread(it->second, buf, sizeof buf, at)) > 0; at += n) text.append(buf, n);
  ::close(it->second);
  Reports().erase(it);
  return text;
}

// What every child does first: real time for its waits, and a life limit.
void PrepareChild() {
  SetClockSource(nullptr);
  ::alarm(ChildLifeLimitSeconds());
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

unsigned ChildLifeLimitSeconds() {
  const char* text = std::getenv(kTimeLimitVariable);
  char* end = nullptr;
  const unsigned long seconds = text ? std::strtoul(text, &end, 10) : 0;
  if (seconds == 0 || *end != '\0' || seconds > 24ul * 3600) return kDefaultTimeLimitSeconds;
  return static_cast<unsigned>(seconds);
}

ChildRoleRegistration::ChildRoleRegistration(const std::string& name, ChildRole role) {
  Roles()[name] = std::move(role);
}

// The write end never reaches a spawned child (and a forked one drops it in
// wait()), so only the test can keep a gate shut.
Gate::Gate() {
  if (::pipe2(fds_, O_CLOEXEC) != 0 || ::fcntl(fds_[0], F_SETFD, 0) != 0) ADD_FAILURE() << "pipe failed";
}

Gate::~Gate() {
  open();
  if (fds_[0] >= 0) ::close(fds_[0]);
}

std::string Gate::token() const {
  return std::to_string(fds_[0]);
}

void Gate::open() {
  if (fds_[1] >= 0) ::close(fds_[1]);
  fds_[1] = -1;
}

void Gate::wait() {
  open();
  WaitAtGate(token());
}

void WaitAtGate(const std::string& token) {
  const int fd = std::stoi(token);
  char c;
  while (::read(fd, &c, 1) > 0) {
  }
}

bool IsSpawnedChild() {
  return std::getenv(kRoleVariable) != nullptr;
}

pid_t SpawnChild(const std::string& role, const std::vector<std::string>& args) {
  std::string joined;
  for (std::size_t i = 0; i < args.size(); ++i) joined += (i ? std::string(1, kArgSeparator) : "") + args[i];
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.push_back(std::string(kRoleVariable) + "=" + role);
  env.push_back(std::string(kArgsVariable) + "=" + joined);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::string exe = "/proc/self/exe";
  std::string filter = "--gtest_filter=ChildProcess.Run";
  std::string brief = "--gtest_brief=1";  // only failures are reported
  char* argv[] = {exe.data(), filter.data(), brief.data(), nullptr};

  // Both output streams go to a report kept for WaitChild.
  const int report = ::memfd_create("child-report", MFD_CLOEXEC);
  if (report < 0) {
    ADD_FAILURE() << "memfd_create failed: " << errno;
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, report, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, report, STDERR_FILENO);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ::close(report);
    ADD_FAILURE() << "posix_spawn failed: " << rc;
    return -1;
  }
  Reports()[pid] = report;
  return pid;
}

pid_t ForkChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) ADD_FAILURE() << "fork failed: " << errno;
  if (pid != 0) return pid;
  PrepareChild();
  int code = 98;
  try {
    code = body();
  } catch (const std::exception& e) {
    std::cerr << "child " << ::getpid() << ": exception: " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "child " << ::getpid() << ": unknown exception" << std::endl;
  }
  std::fflush(nullptr);
  ::_exit(code);
}

int WaitChild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  int code = -1;
  if (WIFEXITED(status)) code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) code = 128 + WTERMSIG(status);
  const std::string report = TakeReport(pid);
  // A child the test killed on purpose has nothing to tell.
  if (code != 0 && code != 128 + SIGKILL) {
    std::cerr << "child " << pid << " ended with " << code << (report.empty() ? "" : "; it reported:\n")
              << report << std::endl;
  }
  return code;
}

bool ChildEnded(pid_t pid) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return errno == ECHILD;
  return info.si_pid == pid;
}

bool WaitForChildTo(pid_t pid, const std::function<bool()>& done) {
  while (!done()) {
    if (ChildEnded(pid)) return done();
    ::usleep(2000);
  }
  return true;
}

bool WaitUntil(const std::function<bool()>& done, int limitMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return done();
    ::usleep(2000);
  }
  return true;
}

bool HasFileOpen(pid_t pid, const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code same;
    if (fs::equivalent(fd.path(), path, same)) return true;
  }
  return false;
}

// The entry of a child: runs its role and ends the process with the role's
// result. In an ordinary test run there is no role and nothing happens.
TEST(ChildProcess, Run) {
  const char* role = std::getenv(kRoleVariable);
  if (role == nullptr) GTEST_SKIP() << "runs only inside a child process";
  PrepareChild();
  plat::testkit::BoxScript boxes{
      plat::testkit::BoxScript::OtherMessages::Answer};  // answers boxes the role does not expect
  const auto it = Roles().find(role);
  const int code = it == Roles().end()
                       ? 99
                       : it->second(SplitArgs(std::getenv(kArgsVariable) ? std::getenv(kArgsVariable) : ""));
  std::fflush(nullptr);
  ::_exit(code);
}

void LimitFileSize(uint64_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit now{};
  ::getrlimit(RLIMIT_FSIZE, &now);
  now.rlim_cur = bytes == UINT64_MAX ? now.rlim_max : std::min<rlim_t>(bytes, now.rlim_max);
  ::setrlimit(RLIMIT_FSIZE, &now);
}

}  // namespace plat::testkit
