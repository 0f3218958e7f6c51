// The start without a display (./run.sh through tools/headless.sh): qov on a
// virtual display that listens on the loopback address alone and takes X
// clients of the starting user only. The sockets are those of the processes
// of the start's own session, so what other programs on the machine listen on
// does not count.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "platform/testsupport/childprocess.h"
#include "platform/testsupport/sourcescan.h"
#include "platform/testsupport/tempdir.h"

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

// The pids of the processes in the session that `leader` leads.
std::vector<pid_t> SessionProcesses(pid_t leader) {
  std::vector<pid_t> pids;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ProcText(entry.path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    long ppid = 0, group = 0, session = 0;
    rest >> state >> ppid >> group >> session;
    if (session == leader) pids.push_back(std::stoi(name));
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

// Opens the display as an X client (a connection, nothing Qt does).
std::string ProbeDisplay(const std::string& display, const std::string& cookieFile) {
  return "env -i DISPLAY=" + display + " XAUTHORITY='" + cookieFile + "' xdpyinfo";
}

TEST(HeadlessStart, ListensOnTheLoopbackAddressAlone) {
  ASSERT_EQ(std::system("command -v Xvnc >/dev/null && command -v tigervncpasswd >/dev/null && "
                        "command -v xauth >/dev/null && command -v xdpyinfo >/dev/null"),
            0)
      << "tools/setup.sh installs Xvnc, tigervncpasswd, xauth and xdpyinfo";
  plat::testkit::TempDir dir;
  const std::string demo = dir.path() + "demo/";
  ASSERT_TRUE(WriteDemoInstallation(demo));
  const fs::path qov = fs::read_symlink("/proc/self/exe").parent_path() / "qov";
  const fs::path script = plat::testkit::SourceRoot(__FILE__, 2) / "tools" / "headless.sh";
  ASSERT_TRUE(fs::exists(qov)) << qov;
  const std::string log = dir.path() + "start.log";

  const pid_t start = plat::testkit::ForkChild([&] {
    ::setsid();
    if (::chdir(demo.c_str()) != 0) return 97;
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    if (!std::freopen(log.c_str(), "w", stdout) || !std::freopen(log.c_str(), "a", stderr)) return 96;
    const std::string document = demo + "ANGEBOTE/demo.qov";
    ::execl("/bin/bash", "bash", script.c_str(), qov.c_str(), document.c_str(), static_cast<char*>(nullptr));
    return 95;
  });
  struct Stop {
    pid_t session;
    ~Stop() {
      ::kill(-session, SIGTERM);
      plat::testkit::WaitChild(session);
      // Whatever of the session outlived its script.
      ::kill(-session, SIGKILL);
    }
  } stop{start};

  // qov up on the display, and a moment for anything it would open.
  pid_t qovPid = 0;
  ASSERT_TRUE(plat::testkit::WaitForChildTo(start, [&] {
    for (pid_t pid : SessionProcesses(start))
      if (CommandOf(pid) == "qov") qovPid = pid;
    return qovPid != 0;
  })) << plat::testkit::ReadFileBytes(log);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_EQ(::kill(qovPid, 0), 0) << "qov ended on the display: " << plat::testkit::ReadFileBytes(log);

  const auto listeners = ListenersOf(SocketInodes(SessionProcesses(start)));
  EXPECT_FALSE(listeners.empty()) << "the viewer's port";
  for (const auto& l : listeners) EXPECT_TRUE(IsLoopback(l)) << l.protocol << " " << l.address;
  const std::string said = plat::testkit::ReadFileBytes(log);
  EXPECT_NE(said.find("localhost:"), std::string::npos) << said;
  EXPECT_NE(said.find("ssh -N -L"), std::string::npos) << said;

  // The display takes the program's cookie and nobody without it: neither
  // another local user, who cannot read the cookie in its private directory,
  // nor the owner's own clients that lack it.
  const std::string display = EnvironmentOf(qovPid, "DISPLAY");
  const std::string cookie = EnvironmentOf(qovPid, "XAUTHORITY");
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
    const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    const auto who = RunCommand(asNobody + "id -u", probeLog);
    ASSERT_EQ(who.said, "65534\n");
    const auto other = RunCommand(asNobody + ProbeDisplay(display, cookie), probeLog);
    EXPECT_FALSE(other.succeeded) << other.said;
    EXPECT_NE(other.said.find("unable to open display"), std::string::npos) << other.said;
  }
}

}  // namespace
}  // namespace apps::testing
