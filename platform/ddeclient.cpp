#include "platform/ddeclient.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace plat {
namespace {

std::atomic<int> transactionTimeout{3000};

std::string BaseDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    std::string dir = runtime;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir + "/trelmoskar-dde";
  }
  return "/tmp/trelmoskar-dde-" + std::to_string(::getuid());
}

// The directory itself, not a link, owned by us and closed to everyone else.
bool IsPrivateDirectory(const std::string& dir) {
  struct stat st {};
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 0777) == 0700;
}

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? int(left) : 0;
}

bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int rc = ::poll(&p, 1, RemainingMs(deadline));
    if (rc > 0) return true;
    if (rc == 0 || errno != EINTR) return false;
  }
}

bool SendAll(int fd, const std::string& bytes, Clock::time_point deadline) {
  size_t done = 0;
  while (done < bytes.size()) {
    if (!WaitFor(fd, POLLOUT, deadline)) return false;
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// A connected, non-blocking socket to the service, or -1.
int ConnectSocket(const std::string& service) {
  const std::string path = DdeServicePath(service);
  sockaddr_un addr{};
  if (path.empty() || path.size() >= sizeof addr.sun_path) return -1;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  // A partner whose backlog is full lets us wait; the time-out bounds it.
  if (errno == EAGAIN || errno == EINPROGRESS) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(transactionTimeout.load());
    int error = 0;
    socklen_t len = sizeof error;
    if (WaitFor(fd, POLLOUT, deadline) && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 &&
        error == 0)
      return fd;
  }
  ::close(fd);
  return -1;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string DdeServiceDirectory() {
  const std::string dir = BaseDirectory();
  return IsPrivateDirectory(dir) ? dir : std::string();
}

std::string CreateDdeServiceDirectory() {
  const std::string dir = BaseDirectory();
  ::mkdir(dir.c_str(), 0700);
  return DdeServiceDirectory();
}

std::string DdeServicePath(const std::string& service) {
  const std::string dir = DdeServiceDirectory();
  if (dir.empty() || service.empty()) return {};
  std::string name;
  for (unsigned char c : service) {
    // A service name is a file name: nothing that leaves the directory.
    if (c == '/' || c == 0 || c < 0x20) return {};
    name += char(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  if (name == "." || name == "..") return {};
  return dir + "/" + name;
}

std::string DdeEscapeField(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c < 0x21 || c == '%' || c == 0x7F) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += char(c);
    }
  }
  return out;
}

std::optional<std::string> DdeUnescapeField(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      out += field[i];
      continue;
    }
    if (i + 2 >= field.size()) return std::nullopt;
    const int hi = HexDigit(field[i + 1]), lo = HexDigit(field[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += char(hi * 16 + lo);
    i += 2;
  }
  return out;
}

std::vector<std::string> DdeSplitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t blank = line.find(' ', start);
    fields.push_back(line.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
    if (blank == std::string::npos) return fields;
    start = blank + 1;
  }
}

DdeClient::~DdeClient() {
  close();
}

void DdeClient::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  pending_.clear();
}

int DdeClient::timeoutMs() {
  return transactionTimeout.load();
}

void DdeClient::setTimeoutMs(int ms) {
  transactionTimeout = ms;
}

std::optional<std::string> DdeClient::transact(const std::string& line) {
  if (fd_ < 0) return std::nullopt;
  // Bytes that came before the request went out cannot answer it: the partner
  // answered something twice or spoke on its own.
  if (!pending_.empty() || WaitFor(fd_, POLLIN, Clock::now())) return std::nullopt;
  const auto deadline = Clock::now() + std::chrono::milliseconds(transactionTimeout.load());
  if (line.size() + 1 > kDdeMaxLine || !SendAll(fd_, line + "\n", deadline)) return std::nullopt;
  for (;;) {
    const size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      // A second line behind the reply makes the reply as doubtful as the line.
      if (end + 1 != pending_.size()) return std::nullopt;
      std::string reply = pending_.substr(0, end);
      pending_.clear();
      if (!reply.empty() && reply.back() == '\r') reply.pop_back();
      return reply;
    }
    if (pending_.size() >= kDdeMaxLine || !WaitFor(fd_, POLLIN, deadline)) return std::nullopt;
    char buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return std::nullopt;  // the partner hung up
    pending_.append(buffer, size_t(n));
  }
}

bool DdeClient::connect(const std::string& service, const std::string& topic) {
  close();
  fd_ = ConnectSocket(service);
  if (fd_ < 0) return false;
  if (transact("CONNECT " + DdeEscapeField(topic)) == "OK") return true;
  close();
  return false;
}

namespace {

bool SameItem(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A reply that names an item must name the one asked for.
bool NamesItem(const std::vector<std::string>& fields, size_t at, const std::string& item) {
  if (fields.size() <= at) return true;
  const auto named = DdeUnescapeField(fields[at]);
  return fields.size() == at + 1 && named && SameItem(*named, item);
}

}  // namespace

// A missing, surplus, foreign or other item's reply leaves the conversation in
// an unknown state: it ends, and every later transaction fails.
bool DdeClient::poke(const std::string& item, const std::string& data) {
  const auto reply = transact("POKE " + DdeEscapeField(item) + " " + DdeEscapeField(data));
  const auto fields = DdeSplitFields(reply.value_or(""));
  const bool answered = reply && (fields[0] == "OK" || fields[0] == "NO") && NamesItem(fields, 1, item);
  if (!answered) close();
  return answered && fields[0] == "OK";
}

std::optional<std::string> DdeClient::request(const std::string& item) {
  const auto reply = transact("REQUEST " + DdeEscapeField(item));
  const auto fields = DdeSplitFields(reply.value_or(""));
  if (reply && fields[0] == "NO" && NamesItem(fields, 1, item)) return std::nullopt;
  std::optional<std::string> data;
  if (reply && fields[0] == "DATA" && NamesItem(fields, 2, item))
    data = fields.size() == 1 ? std::string() : DdeUnescapeField(fields[1]);
  if (!data) close();
  return data;
}

bool DdeClient::disconnect() {
  if (fd_ < 0) return false;
  // The partner answers OK and closes the connection. Whatever else comes
  // until then, a line still on its way included, answers nothing we asked:
  // some earlier answer was another request's. A partner that keeps the
  // connection open past the time-out cannot tell us that none is left.
  const auto deadline = Clock::now() + std::chrono::milliseconds(transactionTimeout.load());
  bool clean = transact("DISCONNECT") == "OK";
  while (clean) {
    if (!WaitFor(fd_, POLLIN, deadline)) {
      clean = false;
      break;
    }
    char byte = 0;
    const ssize_t n = ::recv(fd_, &byte, 1, 0);
    if (n == 0) break;  // closed, and nothing behind the agreement
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    clean = false;
  }
  close();
  return clean;
}

bool DdePostMessage(const std::string& service, int message, long wParam, long lParam) {
  DdeClient client;
  client.fd_ = ConnectSocket(service);
  return client.transact("POST " + std::to_string(message) + " " + std::to_string(wParam) + " " +
                         std::to_string(lParam)) == "OK";
}

}  // namespace plat
