#pragma once
// The times a benchmark compares with references measured in the same run:
// the fastest time of each named step, and the plain reads the references
// are made of.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace bench {

// The fastest time of each measured step in this run, in seconds.
inline std::map<std::string, double>& FastestTimes() {
  static std::map<std::string, double> times;
  return times;
}

inline void RecordTime(const std::string& step, std::chrono::steady_clock::time_point start) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto [at, fresh] = FastestTimes().emplace(step, seconds);
  if (!fresh && seconds < at->second) at->second = seconds;
}

// The fastest time of a step; 0 when it was not measured.
inline double FastestTime(const std::string& step) {
  const auto at = FastestTimes().find(step);
  return at == FastestTimes().end() ? 0.0 : at->second;
}

// The whole file read into memory with read(), as `cat` does.
inline std::vector<char> PlainRead(const std::string& path) {
  std::vector<char> bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  bytes.resize(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);
  return bytes;
}

}  // namespace bench
