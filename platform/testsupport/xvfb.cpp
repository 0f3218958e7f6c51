/*
 * Runs an Xvfb process for the life of the object. The constructor hands it the write end of a
 * pipe and reads back the display number the server chose; the destructor or Kill signals the
 * process and waits for it, so no zombie stays.
 */
#include "platform/testsupport/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform/shell.h"

extern char** environ;

namespace plat::testkit {

Xvfb::Xvfb() {
  const std::string program = FindOnPath("Xvfb");
  int fds[2];
  if (program.empty() || ::pipe(fds) != 0) return;
  const std::string fd = std::to_string(fds[1]);
  std::vector<std::string> args = {program, "-displayfd", fd, "-nolisten", "tcp", "-screen", "0", "640x480x24"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string number;
  char c;
  // The wait is up to ten seconds for each byte. The parent has closed its write end, so a server
  // that exits early ends the loop.
  pollfd p{fds[0], POLLIN, 0};
  while (pid_ > 0 && ::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

Xvfb::~Xvfb() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

void Xvfb::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  // Keeps the destructor from signalling a process id that may by then belong to another process.
  pid_ = -1;
}

}  // namespace plat::testkit
