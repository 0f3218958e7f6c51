/*
 * Plays the partner side of a DDE conversation over a Unix socket, so a test can steer and inspect
 * what the client meets. The constructor binds the socket and starts a thread that runs serve,
 * which polls all connections and cuts their input into lines; take passes each line to reply for
 * its answer and queues that with its due time. The setters and the recorded lists are shared
 * between the test and that thread under mutex_, so settings can change during a conversation. A
 * byte in the stop_ pipe ends the thread.
 */
#include "platform/testsupport/ddepartner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <sstream>
#include <utility>

#include "platform/ddeclient.h"

namespace plat::testkit {
namespace {

using Clock = std::chrono::steady_clock;

// A field that is absent or cannot be unescaped reads as empty text.
std::string Field(const std::vector<std::string>& fields, size_t i) {
  return i < fields.size() ? DdeUnescapeField(fields[i]).value_or("") : "";
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(std::string name, const char* value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) {
    // Kept apart from the text, so that a variable that was set but empty comes back empty and not
    // unset.
    had_ = true;
    old_ = old;
  }
  if (value)
    ::setenv(name_.c_str(), value, 1);
  else
    ::unsetenv(name_.c_str());
}

ScopedEnvironment::~ScopedEnvironment() {
  if (had_)
    ::setenv(name_.c_str(), old_.c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

DdePartner::DdePartner(std::string service) : service_(std::move(service)) {
  CreateDdeServiceDirectory();
  const std::string path = DdeServicePath(service_);
  sockaddr_un addr{};
  // The path must leave room for its terminating zero. Any early return leaves listenFd_ at -1 and
  // starts no thread, which the test sees through listening().
  if (path.empty() || path.size() >= sizeof addr.sun_path || ::pipe2(stop_, O_CLOEXEC) != 0) return;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ::unlink(path.c_str());
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 8) != 0) {
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    return;
  }
  // Started last, when the socket already listens: a client may connect as soon as the constructor
  // returns.
  thread_ = std::thread([this] { serve(); });
}

DdePartner::~DdePartner() {
  if (thread_.joinable()) {
    // Wakes poll, which may be waiting without a limit. The join comes before the descriptors are
    // closed, since the thread still uses them.
    char c = 0;
    (void)!::write(stop_[1], &c, 1);
    thread_.join();
  }
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink(DdeServicePath(service_).c_str());
  }
  for (int fd : stop_)
    if (fd >= 0) ::close(fd);
}

void DdePartner::answer(const std::string& item, const std::string& data, const std::string& afterPoke) {
  std::lock_guard lock(mutex_);
  // The key is the item together with the poke text; an empty poke text marks the general answer
  // that reply falls back to.
  answers_[{item, afterPoke}] = data;
}

void DdePartner::refuseTopics(bool on) {
  std::lock_guard lock(mutex_);
  refuseTopics_ = on;
}

void DdePartner::refusePokes(bool on) {
  std::lock_guard lock(mutex_);
  refusePokes_ = on;
}

void DdePartner::refuseDisconnect(bool on) {
  std::lock_guard lock(mutex_);
  refuseDisconnect_ = on;
}

void DdePartner::silent(bool on) {
  std::lock_guard lock(mutex_);
  silent_ = on;
}

void DdePartner::answerRequestsTwice(bool on) {
  std::lock_guard lock(mutex_);
  answerRequestsTwice_ = on;
}

void DdePartner::repeatFirstAnswerLate(bool on) {
  std::lock_guard lock(mutex_);
  repeatFirstAnswerLate_ = on;
}

void DdePartner::nameItems(bool on) {
  std::lock_guard lock(mutex_);
  nameItems_ = on;
}

void DdePartner::paceAnswers(int fromMs, int toMs) {
  std::lock_guard lock(mutex_);
  paceFromMs_ = fromMs;
  paceToMs_ = std::max(fromMs, toMs);
}

void DdePartner::addSurplus(int answer, std::vector<std::string> lines) {
  std::lock_guard lock(mutex_);
  surplusAfter_ = answer;
  surplus_ = std::move(lines);
}

void DdePartner::answerDisconnectAtOnce(bool on) {
  std::lock_guard lock(mutex_);
  answerDisconnectAtOnce_ = on;
}

void DdePartner::keepConnectionsOpen(bool on) {
  std::lock_guard lock(mutex_);
  keepConnectionsOpen_ = on;
}

// The pace of the next line; the same series in every run.
int DdePartner::pace() {
  if (paceToMs_ <= paceFromMs_) return paceFromMs_;
  // The callers hold mutex_, which guards the seed. For a pace of 10 to 20 the remainder by 11 is
  // 0 to 10, so both ends can occur.
  paceSeed_ = paceSeed_ * 1103515245u + 12345u;
  return paceFromMs_ + int((paceSeed_ >> 16) % unsigned(paceToMs_ - paceFromMs_ + 1));
}

std::vector<DdePartner::Poke> DdePartner::pokes() const {
  std::lock_guard lock(mutex_);
  return pokes_;
}

std::vector<std::string> DdePartner::topics() const {
  std::lock_guard lock(mutex_);
  return topics_;
}

std::vector<std::string> DdePartner::posts() const {
  std::lock_guard lock(mutex_);
  return posts_;
}

int DdePartner::disconnects() const {
  std::lock_guard lock(mutex_);
  return disconnects_;
}

// Records the line and returns its answer without the line end. lastPoke belongs to the
// connection, so one client's query does not change what another is answered.
std::string DdePartner::reply(const std::string& line, std::map<std::string, std::string>& lastPoke) {
  std::lock_guard lock(mutex_);
  const auto f = DdeSplitFields(line);
  if (f[0] == "CONNECT") {
    topics_.push_back(Field(f, 1));
    return refuseTopics_ ? "NO" : "OK";
  }
  if (f[0] == "POKE" && f.size() == 3) {
    pokes_.push_back({Field(f, 1), Field(f, 2)});
    // A refused poke is recorded and remembered as well; refusePokes changes only the reply.
    lastPoke[Field(f, 1)] = Field(f, 2);
    return std::string(refusePokes_ ? "NO" : "OK") + (nameItems_ ? " " + f[1] : "");
  }
  if (f[0] == "REQUEST" && f.size() == 2) {
    const std::string item = Field(f, 1);
    // With answer("A", "1") and answer("A", "2", "q"), a request for A gives 2 after the poke "q",
    // and 1 after another poke or none.
    auto it = answers_.find({item, lastPoke[item]});
    if (it == answers_.end()) it = answers_.find({item, ""});
    const std::string named = nameItems_ ? " " + f[1] : "";
    if (it == answers_.end()) return "NO" + named;
    return "DATA " + DdeEscapeField(it->second) + named;
  }
  if (f[0] == "DISCONNECT") {
    ++disconnects_;
    return refuseDisconnect_ ? "NO" : "OK";
  }
  if (f[0] == "POST" && f.size() == 4) {
    posts_.push_back(f[1] + " " + f[2] + " " + f[3]);
    return "OK";
  }
  return "NO";
}

// The state of one connection. Only the serving thread touches it, so it needs no lock.
struct DdePartner::Client {
  int fd;
  std::string buffer;
  std::map<std::string, std::string> lastPoke;
  int requests = 0;
  int answers = 0;
  std::string late;  // the repeated first answer, sent with the next line
  bool lateSent = false;
  std::deque<std::pair<Clock::time_point, std::string>> out;  // lines due, in order
  bool ending = false;                                        // DISCONNECT came: close once `out` is sent

  // A line due `paceMs` after now and after the line before it.
  void queue(int paceMs, std::string line) {
    // Counting from the line before keeps the order: if that one is due in 50 ms, a pace of 30 ms
    // makes this one due in 80 ms.
    const auto from = out.empty() ? Clock::now() : std::max(Clock::now(), out.back().first);
    out.emplace_back(from + std::chrono::milliseconds(paceMs), std::move(line));
  }
  // Sends the lines that are due.
  void flush() {
    while (fd >= 0 && !out.empty() && out.front().first <= Clock::now()) {
      (void)!::send(fd, out.front().second.data(), out.front().second.size(), MSG_NOSIGNAL);
      out.pop_front();
    }
  }
};

// One line from the client: its answer queued, paced as the partner is.
void DdePartner::take(Client& c, const std::string& line) {
  // reply locks mutex_ itself, so it must be called before the lock below is taken; the mutex is
  // not recursive.
  std::string answer = reply(line, c.lastPoke) + "\n";
  bool quiet, late, atOnce, keepOpen;
  const bool request = line.rfind("REQUEST ", 0) == 0;
  const bool disconnect = line == "DISCONNECT";
  std::vector<std::string> surplus;
  int paceMs = 0;
  {
    std::lock_guard lock(mutex_);
    quiet = silent_;
    late = repeatFirstAnswerLate_;
    atOnce = disconnect && answerDisconnectAtOnce_;
    keepOpen = keepConnectionsOpen_;
    if (answerRequestsTwice_ && request) answer += answer;
    paceMs = pace();
    // Counts answers per connection from 1, so the default surplusAfter_ of 0 never matches. A
    // silent partner does not count.
    if (!quiet && ++c.answers == surplusAfter_) surplus = surplus_;
  }
  if (late && c.requests > 0) {
    // The copy goes out once per connection, ahead of the answer to the present line. The wait
    // after it is repeated for each later line and holds up the whole thread, other connections
    // included.
    if (!std::exchange(c.lateSent, true)) (void)!::send(c.fd, c.late.data(), c.late.size(), MSG_NOSIGNAL);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (late && request && c.requests++ == 0) c.late = answer;
  // Set before the return for a silent partner, so that one too closes the connection on
  // DISCONNECT.
  if (disconnect && !keepOpen) c.ending = true;
  if (quiet) return;
  if (atOnce) {
    (void)!::send(c.fd, answer.data(), answer.size(), MSG_NOSIGNAL);
  } else {
    c.queue(paceMs, answer);
  }
  for (const auto& extra : surplus) {
    std::lock_guard lock(mutex_);
    c.queue(pace(), extra + "\n");
  }
}

void DdePartner::serve() {
  std::vector<Client> clients;
  for (;;) {
    for (auto& c : clients) {
      c.flush();
      if (c.ending && c.out.empty() && c.fd >= 0) {
        ::close(c.fd);
        c.fd = -1;
      }
    }
    // Done before the poll list is built, so that entry i of the list stays client i - 2.
    std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
    int waitMs = -1;
    for (const auto& c : clients)
      if (!c.out.empty()) {
        // Rounded up, so poll does not return just before the line is due: 12.3 ms becomes 13.
        // With nothing queued waitMs stays -1 and poll waits for input alone.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(c.out.front().first - Clock::now());
        waitMs = std::max(0, waitMs < 0 ? int(left.count()) : std::min(waitMs, int(left.count())));
      }
    std::vector<pollfd> fds{{stop_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
    for (const auto& c : clients) fds.push_back({c.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), waitMs) < 0) continue;
    if (fds[0].revents) break;
    if (fds[1].revents & POLLIN) {
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      // Appended behind the polled clients, so their indexes hold; the new one is first polled in
      // the next round.
      if (fd >= 0) clients.push_back(Client{fd});
    }
    for (size_t i = 2; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      Client& c = clients[i - 2];
      char buffer[4096];
      const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
      if (n <= 0) {
        ::close(c.fd);
        c.fd = -1;
        continue;
      }
      c.buffer.append(buffer, size_t(n));
      // One read may bring several lines or part of one; an unfinished line stays in the buffer
      // for the next read.
      for (size_t end; c.fd >= 0 && (end = c.buffer.find('\n')) != std::string::npos;) {
        const std::string line = c.buffer.substr(0, end);
        c.buffer.erase(0, end + 1);
        take(c, line);
        c.flush();
      }
    }
  }
  // Lines that were not yet due at the stop are dropped.
  for (const auto& c : clients) ::close(c.fd);
}

}  // namespace plat::testkit
