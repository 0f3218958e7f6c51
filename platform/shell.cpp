/*
 * Starts other programs with posix_spawn and an argument vector, and sends one-way messages to
 * partner programs. Every process is created in Spawn, which leaves its caller a child to collect:
 * StartDetached hands the pid to a background thread, while RunAndWait polls it up to a deadline.
 * StartProgram and OpenWithDesktop pass through StartDetached, and OpenLinkWith judges what
 * RunAndWait returns. A hook, once set, takes over in StartDetached, OpenLinkWith and
 * PostToPartner; a direct RunAndWait still starts a real process. The hooks are shared by the
 * whole process and not locked.
 */
#include "platform/shell.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

#include "platform/ddeclient.h"

extern char** environ;

namespace plat {
namespace {

struct ShellHooks {
  ShellHook shell;
  PartnerHook partner;
};

// The object is built at the first call, so a hook can be set even while other files' globals are
// still being initialised.
ShellHooks& hooks() {
  static ShellHooks h;
  return h;
}

// The regular-file test is needed because X_OK on a directory only means that it may be searched.
bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A child nobody waits for is reaped in the background, so it leaves no zombie.
void ReapLater(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// Returns the child's pid, which the caller must wait for, or -1 with the reason in errno.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, bool newSession) {
  std::string path = program;
  if (path.find('/') == std::string::npos) path = FindOnPath(program);
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  std::vector<std::string> argvText{path};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers refer into argvText, so it must be complete before this loop: a later insertion
  // could move the strings. It also has to outlive the posix_spawn call.
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // In a session of its own the child has no controlling terminal, so closing ours does not hang
  // it up.
  if (newSession) posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error instead of setting errno. It is stored after the destroy calls,
  // so they cannot overwrite it.
  if (rc != 0) errno = rc;
  return rc == 0 ? pid : -1;
}

}  // namespace

std::string FindOnPath(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return {};
  const char* env = std::getenv("PATH");
  const std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // The comparison includes the end so that an empty last entry counts: for "/bin:" the second
  // round starts at 5, the size, and looks in ".".
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

std::string FindPartnerProgram(const std::string& directory, const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return {};
  if (DIR* d = ::opendir(directory.empty() ? "." : directory.c_str())) {
    std::string found;
    const std::string withExe = name + ".exe";
    while (const dirent* e = ::readdir(d)) {
      if (::strcasecmp(e->d_name, name.c_str()) != 0 && ::strcasecmp(e->d_name, withExe.c_str()) != 0)
        continue;
      std::string candidate = directory;
      if (!candidate.empty() && candidate.back() != '/') candidate += '/';
      candidate += e->d_name;
      // A matching name that cannot be executed does not end the search; a later entry may still
      // fit.
      if (IsExecutableFile(candidate)) {
        found = candidate;
        break;
      }
    }
    ::closedir(d);
    if (!found.empty()) return found;
  }
  return FindOnPath(name);
}

ShellHook SetShellHook(ShellHook hook) {
  return std::exchange(hooks().shell, std::move(hook));
}

bool StartProgram(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  return StartDetached(argv[0], {argv.begin() + 1, argv.end()});
}

bool StartDetached(const std::string& program, const std::vector<std::string>& args) {
  if (hooks().shell) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    return hooks().shell(argv);
  }
  const pid_t pid = Spawn(program, args, true);
  if (pid < 0) return false;
  ReapLater(pid);
  return true;
}

int RunAndWait(const std::string& program, const std::vector<std::string>& args, int timeoutMs) {
  const pid_t pid = Spawn(program, args, false);
  if (pid < 0) return kNotStarted;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    // A child ended by a signal answers as a shell would report it: signal 9 gives 128 + 9 = 137.
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done < 0 && errno != EINTR) return kNotStarted;
    if (std::chrono::steady_clock::now() >= deadline) {
      ReapLater(pid);
      return kStillRunning;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool OpenLinkWith(const std::string& tool, const std::vector<std::string>& args) {
  if (hooks().shell) {
    std::vector<std::string> argv{tool};
    argv.insert(argv.end(), args.begin(), args.end());
    return hooks().shell(argv);
  }
  // Waiting shows the exit code, so a tool that starts but then fails gives false, which
  // StartDetached could not tell.
  const int code = RunAndWait(tool, args, 5000);
  return code == 0 || code == kStillRunning;
}

bool OpenWithDesktop(const std::string& pathOrUrl) {
  return StartDetached("xdg-open", {pathOrUrl});
}

PartnerHook SetPartnerHook(PartnerHook hook) {
  return std::exchange(hooks().partner, std::move(hook));
}

bool PostToPartner(const std::string& service, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (hooks().partner) return hooks().partner(service, message, wParam, lParam);
  return DdePostMessage(service, static_cast<int>(message), static_cast<long>(wParam),
                        static_cast<long>(lParam));
}

}  // namespace plat
