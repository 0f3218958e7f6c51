#pragma once
// The times a benchmark compares with references measured in the same run:
// every run of each named step (wall time, the process's CPU time and the
// system calls it made), their medians with the range, the ratios of medians
// against a bar, and the plain read the references are made of.

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "platform/filecalls.h"

namespace bench {

// Ratios are taken of medians of at least this many runs.
constexpr int kRuns = 5;

inline double CpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The system calls the bench made itself around a reference, of the kinds
// the platform's file layer counts: reads, writes, flushes and locks (opening
// and closing files is counted on neither side).
inline uint64_t& ReferenceCalls() {
  static uint64_t calls = 0;
  return calls;
}

inline uint64_t CallsSoFar() {
  return plat::FileCalls().total() + ReferenceCalls();
}

// One run of a step, from its construction to Record().
struct StepStart {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double cpu = CpuSeconds();
  uint64_t calls = CallsSoFar();
};

struct Sample {
  double wall = 0, cpu = 0, calls = 0;
};

inline std::map<std::string, std::vector<Sample>>& Samples() {
  static std::map<std::string, std::vector<Sample>> samples;
  return samples;
}

inline void Record(const std::string& step, const StepStart& start) {
  Sample s;
  s.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start.wall).count();
  s.cpu = CpuSeconds() - start.cpu;
  s.calls = static_cast<double>(CallsSoFar() - start.calls);
  Samples()[step].push_back(s);
}

// The median of a step's runs with their range.
struct Spread {
  double median = 0, low = 0, high = 0;
  int runs = 0;
};

inline Spread SpreadOf(std::vector<double> values) {
  Spread s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  s.low = values.front();
  s.high = values.back();
  s.runs = static_cast<int>(n);
  return s;
}

inline Spread SpreadOf(const std::string& step, double Sample::*field) {
  std::vector<double> values;
  for (const Sample& s : Samples()[step]) values.push_back(s.*field);
  return SpreadOf(std::move(values));
}

// "12.3 ms [11.9-13.0]" for seconds.
inline std::string Millis(const Spread& s) {
  char text[80];
  std::snprintf(text, sizeof text, "%.3f ms [%.3f-%.3f]", s.median * 1e3, s.low * 1e3, s.high * 1e3);
  return text;
}

// Prints the ratio of the median of `ours` to the sum of the medians of the
// references, by wall time and by CPU time, each step's median with its
// range and system calls per run, and whether both ratios keep the bar.
inline bool PrintRatio(const char* what, const std::string& ours,
                       std::initializer_list<std::string> references, double bar) {
  const auto sum = [&](double Sample::*field) {
    double total = 0;
    for (const std::string& r : references) total += SpreadOf(r, field).median;
    return total;
  };
  const Spread wall = SpreadOf(ours, &Sample::wall), cpu = SpreadOf(ours, &Sample::cpu);
  const double refWall = sum(&Sample::wall), refCpu = sum(&Sample::cpu);
  const double wallRatio = refWall > 0 ? wall.median / refWall : 0,
               cpuRatio = refCpu > 0 ? cpu.median / refCpu : 0;
  const bool met = wall.runs >= kRuns && wallRatio <= bar && cpuRatio <= bar;
  std::printf("%s: %.2f x wall, %.2f x CPU (bar %.2f: %s)\n", what, wallRatio, cpuRatio, bar,
              met ? "met" : "NOT met");
  const auto line = [](const std::string& step) {
    const Spread w = SpreadOf(step, &Sample::wall), c = SpreadOf(step, &Sample::cpu),
                 calls = SpreadOf(step, &Sample::calls);
    std::printf("  %-22s wall %s, CPU %s, %.0f reads, writes, flushes and locks, median of %d\n",
                step.c_str(), Millis(w).c_str(), Millis(c).c_str(), calls.median, w.runs);
  };
  line(ours);
  for (const std::string& r : references) line(r);
  return met;
}

// The whole file read into `bytes` with read(), as `cat` does; the buffer is
// allocated by the first read and reused by every later one, so the
// reference holds no allocation or fresh page of memory.
inline std::size_t ReadInto(const std::string& path, std::vector<char>& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const auto size = static_cast<std::size_t>(::lseek(fd, 0, SEEK_END));
  if (bytes.size() < size) bytes.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(done));
    ++ReferenceCalls();
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return done;
}

}  // namespace bench
