// The start without a display (./run.sh through tools/headless.sh): qov on a
// virtual display that listens on the loopback address alone and takes X
// clients of the starting user only. The sockets are those of the processes
// of the start's own session, so what other programs on the machine listen on
// does not count.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/tests/qovsession.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/testsupport/sourcescan.h"
#include "platform/io/testsupport/tempdir.h"

namespace apps::testing {
namespace {

namespace fs = std::filesystem;

struct Listener {
  std::string address;  // hex as /proc/net shows it
  bool ipv6 = false;
  std::string protocol;
};

// A file of /proc as far as it can be read: a process may end between
// its directory listed and its file read (the stream would throw).
std::string ProcText(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return text;
}

// The session of a process by its /proc stat line (0 when it is gone).
long SessionOf(const std::string& stat) {
  const auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 > stat.size()) return 0;
  std::istringstream rest(stat.substr(close + 2));
  std::string state;
  long ppid = 0, group = 0, session = 0;
  rest >> state >> ppid >> group >> session;
  return session;
}

// The pids of the processes in the session that `leader` leads.
std::vector<pid_t> SessionProcesses(pid_t leader) {
  std::vector<pid_t> pids;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (SessionOf(ProcText(entry.path() / "stat")) == leader) pids.push_back(std::stoi(name));
  }
  return pids;
}

std::string CommandOf(pid_t pid) {
  const std::string name = ProcText("/proc/" + std::to_string(pid) + "/comm");
  return name.substr(0, name.find('\n'));
}

// The socket inodes the processes hold open.
std::set<std::string> SocketInodes(const std::vector<pid_t>& pids) {
  std::set<std::string> inodes;
  for (pid_t pid : pids) {
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
      const std::string target = fs::read_symlink(fd.path(), error).string();
      if (target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
    }
  }
  return inodes;
}

// Listening TCP sockets and bound UDP sockets among the inodes.
std::vector<Listener> ListenersOf(const std::set<std::string>& inodes) {
  std::vector<Listener> found;
  for (const char* table : {"tcp", "tcp6", "udp", "udp6"}) {
    std::ifstream in(std::string("/proc/net/") + table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      const bool tcp = std::string(table).rfind("tcp", 0) == 0;
      if (!inodes.contains(inode) || (tcp && state != "0A")) continue;
      found.push_back({local.substr(0, local.find(':')), std::string(table).back() == '6', table});
    }
  }
  return found;
}

// 127.0.0.0/8, ::1 or ::ffff:127.x.x.x, in /proc/net's byte order.
bool IsLoopback(const Listener& l) {
  if (!l.ipv6) return l.address.size() == 8 && l.address.substr(6, 2) == "7F";
  return l.address == "00000000000000000000000001000000" ||
         (l.address.rfind("0000000000000000FFFF0000", 0) == 0 && l.address.substr(30, 2) == "7F");
}

// A variable of a process's environment ("" when it has none).
std::string EnvironmentOf(pid_t pid, const std::string& name) {
  const std::string all = ProcText("/proc/" + std::to_string(pid) + "/environ");
  for (size_t at = 0; at < all.size();) {
    const size_t end = std::min(all.find('\0', at), all.size());
    if (all.compare(at, name.size() + 1, name + "=") == 0)
      return all.substr(at + name.size() + 1, end - at - name.size() - 1);
    at = end + 1;
  }
  return {};
}

struct Outcome {
  bool succeeded;
  std::string said;
};

// Runs a shell command with its output in `log`.
Outcome RunCommand(const std::string& command, const std::string& log) {
  const int status = std::system((command + " >'" + log + "' 2>&1").c_str());
  return {status == 0, plat::testkit::ReadFileBytes(log)};
}

// Another local user: the system's least one.
constexpr uid_t kNobody = 65534;
constexpr const char* kAsNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

// Opens the display as an X client (a connection, nothing Qt does).
std::string ProbeDisplay(const std::string& display, const std::string& cookieFile) {
  return "env -i DISPLAY=" + display + " XAUTHORITY='" + cookieFile + "' xdpyinfo";
}

bool ToolsInstalled() {
  return std::system(
             "command -v Xvnc >/dev/null && command -v tigervncpasswd >/dev/null && "
             "command -v xauth >/dev/null && command -v xdpyinfo >/dev/null") == 0;
}

// One start of qov on the headless display, in a session of its own, for
// the scope's life.
class HeadlessRun {
 public:
  explicit HeadlessRun(const plat::testkit::TempDir& dir)
      : demo_(dir.path() + "demo/"), log_(dir.path() + "start.log") {}
  ~HeadlessRun() {
    if (start_ == 0) return;
    ::kill(-start_, SIGTERM);
    plat::testkit::WaitChild(start_);
    // Whatever of the session outlived its script.
    ::kill(-start_, SIGKILL);
  }
  HeadlessRun(const HeadlessRun&) = delete;
  HeadlessRun& operator=(const HeadlessRun&) = delete;

  // Starts it and waits until qov runs on the display; "" when it does,
  // else what went wrong.
  std::string Start() {
    if (!WriteDemoInstallation(demo_)) return "no demo installation";
    const fs::path qov = fs::read_symlink("/proc/self/exe").parent_path() / "qov";
    const fs::path script = plat::testkit::SourceRoot(__FILE__, 2) / "tools" / "headless.sh";
    if (!fs::exists(qov)) return qov.string() + " missing";
    const std::string demo = demo_, log = log_;
    start_ = plat::testkit::ForkChild([&] {
      ::setsid();
      if (::chdir(demo.c_str()) != 0) return 97;
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      if (!std::freopen(log.c_str(), "w", stdout) || !std::freopen(log.c_str(), "a", stderr)) return 96;
      const std::string document = demo + "ANGEBOTE/demo.qov";
      ::execl("/bin/bash", "bash", script.c_str(), qov.c_str(), document.c_str(),
              static_cast<char*>(nullptr));
      return 95;
    });
    // qov up on the display, and a moment for anything it would open.
    if (!plat::testkit::WaitForChildTo(start_, [&] {
          for (pid_t pid : SessionProcesses(start_))
            if (CommandOf(pid) == "qov") qov_ = pid;
          return qov_ != 0;
        }))
      return "qov did not start: " + said();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    if (::kill(qov_, 0) != 0) return "qov ended on the display: " + said();
    return "";
  }
  pid_t session() const { return start_; }
  pid_t qov() const { return qov_; }
  std::string said() const { return plat::testkit::ReadFileBytes(log_); }

 private:
  std::string demo_, log_;
  pid_t start_ = 0, qov_ = 0;
};

TEST(HeadlessStart, ListensOnTheLoopbackAddressAlone) {
  ASSERT_TRUE(ToolsInstalled()) << "tools/setup.sh installs Xvnc, tigervncpasswd, xauth and xdpyinfo";
  plat::testkit::TempDir dir;
  HeadlessRun run(dir);
  ASSERT_EQ(run.Start(), "");

  const auto listeners = ListenersOf(SocketInodes(SessionProcesses(run.session())));
  EXPECT_FALSE(listeners.empty()) << "the viewer's port";
  for (const auto& l : listeners) EXPECT_TRUE(IsLoopback(l)) << l.protocol << " " << l.address;
  const std::string said = run.said();
  EXPECT_NE(said.find("localhost:"), std::string::npos) << said;
  EXPECT_NE(said.find("ssh -N -L"), std::string::npos) << said;

  // The display takes the program's cookie and nobody without it: neither
  // another local user, who cannot read the cookie in its private directory,
  // nor the owner's own clients that lack it.
  const std::string display = EnvironmentOf(run.qov(), "DISPLAY");
  const std::string cookie = EnvironmentOf(run.qov(), "XAUTHORITY");
  ASSERT_FALSE(display.empty());
  EXPECT_FALSE(cookie.empty()) << "qov runs without a cookie";
  if (!cookie.empty()) {
    struct stat cookieDir {};
    ASSERT_EQ(::stat(fs::path(cookie).parent_path().c_str(), &cookieDir), 0) << cookie;
    EXPECT_EQ(cookieDir.st_uid, ::getuid());
    EXPECT_EQ(cookieDir.st_mode & 0777, 0700u);
  }
  const std::string probeLog = dir.path() + "probe.log";
  const auto owner = RunCommand(ProbeDisplay(display, cookie), probeLog);
  EXPECT_TRUE(owner.succeeded) << owner.said;
  const auto withoutCookie = RunCommand(ProbeDisplay(display, "/nonexistent"), probeLog);
  EXPECT_FALSE(withoutCookie.succeeded) << withoutCookie.said;
  EXPECT_NE(withoutCookie.said.find("unable to open display"), std::string::npos) << withoutCookie.said;
  // Taking another user's identity needs root; elsewhere the cookie-less
  // client above stands for every other user.
  if (::geteuid() == 0) {
    const auto who = RunCommand(std::string(kAsNobody) + "id -u", probeLog);
    ASSERT_EQ(who.said, "65534\n");
    const auto other = RunCommand(kAsNobody + ProbeDisplay(display, cookie), probeLog);
    EXPECT_FALSE(other.succeeded) << other.said;
    EXPECT_NE(other.said.find("unable to open display"), std::string::npos) << other.said;
  }
}

// Another local user who reads the arguments of every process, over and
// over, from before the start until the program runs: each argument list
// seen, once, a line of `seen`: the process's session (0 when it ended
// before it was read), then its arguments, joined by blanks.
pid_t WatchEveryProcesssArguments(const std::string& seen) {
  const int out = ::open(seen.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t watcher = plat::testkit::ForkChild([out] {
    if (out < 0) return 90;
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                             ::setresuid(kNobody, kNobody, kNobody) != 0))
      return 91;
    std::set<std::string> known;
    for (;;) {
      DIR* proc = ::opendir("/proc");
      if (!proc) return 92;
      while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        const std::string process = std::string("/proc/") + entry->d_name;
        std::string arguments = ProcText(process + "/cmdline");
        std::replace(arguments.begin(), arguments.end(), '\0', ' ');
        arguments.erase(std::remove(arguments.begin(), arguments.end(), '\n'), arguments.end());
        if (arguments.empty()) continue;
        std::string line = std::to_string(SessionOf(ProcText(process + "/stat"))) + " " + arguments + "\n";
        if (!known.insert(line).second) continue;
        if (::write(out, line.data(), line.size()) < 0) return 93;
      }
      ::closedir(proc);
    }
  });
  if (out >= 0) ::close(out);
  return watcher;
}

// The words of the lines.
std::set<std::string> WordsOf(const std::string& lines) {
  std::set<std::string> words;
  std::istringstream in(lines);
  for (std::string word; in >> word;) words.insert(word);
  return words;
}

bool IsCookieLike(const std::string& word) {
  return word.size() == 32 && word.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The secrets of a start: its X cookie and its VNC password never show in
// any process's arguments, which every local user reads; and with all that
// another user read there, the display stays closed to it.
TEST(HeadlessStart, NoSecretShowsInAnyProcesssArguments) {
  ASSERT_TRUE(ToolsInstalled()) << "tools/setup.sh installs Xvnc, tigervncpasswd, xauth and xdpyinfo";
  plat::testkit::TempDir dir;
  const std::string seenFile = dir.path() + "seen.txt";
  const pid_t watcher = WatchEveryProcesssArguments(seenFile);
  std::string started, said, seen;
  pid_t qov = 0;
  {
    HeadlessRun run(dir);
    started = run.Start();
    said = run.said();
    qov = run.qov();
    // The program's cookie, read as its owner reads it.
    const std::string cookieFile = qov ? EnvironmentOf(qov, "XAUTHORITY") : "";
    const std::string display = qov ? EnvironmentOf(qov, "DISPLAY") : "";
    const std::string listLog = dir.path() + "list.log";
    const auto listed = RunCommand("xauth -f '" + cookieFile + "' list", listLog);
    ::kill(watcher, SIGKILL);
    plat::testkit::WaitChild(watcher);
    seen = plat::testkit::ReadFileBytes(seenFile);
    ASSERT_EQ(started, "");
    ASSERT_TRUE(listed.succeeded) << listed.said;

    std::string cookie;
    for (const std::string& word : WordsOf(listed.said))
      if (IsCookieLike(word)) cookie = Lowered(word);
    ASSERT_FALSE(cookie.empty()) << listed.said;
    const std::string passwordMark = "Passwort: ";
    const auto passwordAt = said.find(passwordMark);
    ASSERT_NE(passwordAt, std::string::npos) << said;
    const std::string password = said.substr(passwordAt + passwordMark.size(), 8);
    ASSERT_EQ(password.size(), 8u) << said;

    // The watcher saw the start's processes come and go.
    EXPECT_NE(seen.find("Xvnc"), std::string::npos) << seen;
    EXPECT_NE(seen.find("headless.sh"), std::string::npos) << seen;
    std::istringstream lines(seen);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_EQ(Lowered(line).find(cookie), std::string::npos) << "the cookie in the arguments of: " << line;
      EXPECT_EQ(line.find(password), std::string::npos) << "the VNC password in the arguments of: " << line;
    }

    // All that looks like a cookie, and every file named, tried as the
    // other user would try it.
    const std::string tryLog = dir.path() + "try.log";
    const std::string asWatcher = ::geteuid() == 0 ? kAsNobody : "";
    // A directory of the other user's own, for the cookie file it makes.
    plat::testkit::TempDir ownDir;
    const std::string own = ownDir.path();
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(own.c_str(), kNobody, kNobody), 0);
    }
    // What the start's own processes showed, where a file name means something.
    std::string ofTheStart;
    std::istringstream seenLines(seen);
    for (std::string line; std::getline(seenLines, line);)
      if (line.rfind(std::to_string(run.session()) + " ", 0) == 0) ofTheStart += line + "\n";
    EXPECT_NE(ofTheStart.find("Xvnc"), std::string::npos) << seen;
    for (const std::string& word : WordsOf(seen)) {
      std::string attempt;
      if (IsCookieLike(word)) {
        attempt = asWatcher + "bash -c \"printf 'add " + display + " MIT-MAGIC-COOKIE-1 " + word +
                  "\\n' | xauth -q -f '" + own + "auth' source - && " + ProbeDisplay(display, own + "auth") +
                  "\"";
      } else if (word.front() == '/' && ::geteuid() == 0 && ofTheStart.find(word) != std::string::npos &&
                 fs::is_regular_file(word)) {
        attempt = asWatcher + ProbeDisplay(display, word);
      } else {
        continue;
      }
      const auto tried = RunCommand(attempt, tryLog);
      EXPECT_FALSE(tried.succeeded) << "the display opened to " << word << ": " << tried.said.substr(0, 200);
    }
  }
}

}  // namespace
}  // namespace apps::testing
