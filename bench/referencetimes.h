#pragma once
// The times a benchmark compares with references measured in the same run:
// every run of each named step (wall time, the process's CPU time and the
// system calls it made), their medians with the range, the ratios of medians
// against a bar or a step against a bar of its own, and the plain read the
// references are made of.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/io/filecalls.h"

namespace bench {

// Ratios are taken of medians of at least this many runs.
constexpr int kRuns = 7;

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

// The read and write system calls of a process so far (this one for 0), of
// every kind and made by any library, as the kernel counts them in
// /proc/<pid>/io (syscr + syscw); -1 where that cannot be read. It counts
// what goes past the platform's file layer too (Qt writing a PDF file).
inline double ProcessReadsAndWrites(pid_t pid = 0) {
  const std::string path = pid ? "/proc/" + std::to_string(pid) + "/io" : "/proc/self/io";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[512];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return -1;
  text[n] = 0;
  unsigned long long reads = 0, writes = 0;
  const char* r = std::strstr(text, "syscr: ");
  const char* w = std::strstr(text, "syscw: ");
  if (!r || !w || std::sscanf(r, "syscr: %llu", &reads) != 1 || std::sscanf(w, "syscw: %llu", &writes) != 1)
    return -1;
  return static_cast<double>(reads + writes);
}

// Whether a step counts the whole process's reads and writes besides the
// calls of the file layer (it costs a read of /proc/self/io at each end).
enum class Counting { FileLayer, WholeProcess };

// One run of a step, from its construction to Record().
struct StepStart {
  StepStart() = default;
  explicit StepStart(Counting counting)
      : process(counting == Counting::WholeProcess ? ProcessReadsAndWrites() : -1) {}
  // Taken first, so that the clocks do not hold the read of /proc/self/io.
  double process = -1;
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double cpu = CpuSeconds();
  uint64_t calls = CallsSoFar();
};

// One run, per operation; `process` is -1 where it was not counted.
struct Sample {
  double wall = 0, cpu = 0, calls = 0, process = -1;
};

inline std::map<std::string, std::vector<Sample>>& Samples() {
  static std::map<std::string, std::vector<Sample>> samples;
  return samples;
}

// Records the run begun at `start` as one of `step`'s, divided by the
// `operations` it made (a timed loop of many).
inline void Record(const std::string& step, const StepStart& start, double operations = 1) {
  Sample s;
  s.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start.wall).count() / operations;
  s.cpu = (CpuSeconds() - start.cpu) / operations;
  s.calls = static_cast<double>(CallsSoFar() - start.calls) / operations;
  if (start.process >= 0) {
    // The read of /proc/self/io that began the run is counted in it.
    const double now = ProcessReadsAndWrites();
    if (now >= 0) s.process = (now - start.process - 1) / operations;
  }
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

// The scale and unit seconds read best in: ns, us, ms or s.
inline std::pair<double, const char*> UnitOf(double seconds) {
  return seconds < 1e-6   ? std::pair{1e9, "ns"}
         : seconds < 1e-3 ? std::pair{1e6, "us"}
         : seconds < 1    ? std::pair{1e3, "ms"}
                          : std::pair{1.0, "s"};
}

// "1.500 ms" for 0.0015 seconds.
inline std::string Readable(double seconds) {
  const auto [scale, unit] = UnitOf(seconds);
  char text[48];
  std::snprintf(text, sizeof text, "%.3f %s", seconds * scale, unit);
  return text;
}

// Seconds in the unit their median reads best in: "812.400 ns [790.100-900.000]",
// "12.345 us [...]", "4.560 ms [...]", "1.234 s [...]".
inline std::string Readable(const Spread& s) {
  const auto [scale, unit] = UnitOf(s.median);
  char text[96];
  std::snprintf(text, sizeof text, "%.3f %s [%.3f-%.3f]", s.median * scale, unit, s.low * scale,
                s.high * scale);
  return text;
}

// A count of calls per operation: whole where it is, else to 3 places.
inline std::string Calls(double calls) {
  char text[32];
  std::snprintf(text, sizeof text,
                calls >= 100 || calls == static_cast<double>(static_cast<int64_t>(calls)) ? "%.0f" : "%.3f",
                calls);
  return text;
}

// One step's line: its medians per operation with their ranges, the calls of
// the file layer (and the bench's own around a reference), where counted the
// whole process's reads and writes, and the number of runs.
inline void PrintStep(const std::string& step) {
  const Spread w = SpreadOf(step, &Sample::wall), c = SpreadOf(step, &Sample::cpu),
               calls = SpreadOf(step, &Sample::calls), process = SpreadOf(step, &Sample::process);
  std::printf(
      "  %-22s wall %s, CPU %s, %s reads, writes, flushes and locks", step.c_str(), Readable(w).c_str(),
      Readable(c).c_str(), Calls(calls.median).c_str());
  if (process.runs > 0 && process.low >= 0)
    std::printf(" (the process: %s read and write calls)", Calls(process.median).c_str());
  std::printf(", median of %d\n", w.runs);
}

// Prints the ratio of the median of `ours` to the sum of the medians of the
// references, by wall time and by CPU time, each step's median with its
// range and system calls per run, and whether both ratios keep the bar (0:
// none, the ratio shown beside the others).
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
  if (bar > 0)
    std::printf("%s: %.2f x wall, %.2f x CPU (bar %.2f: %s)\n", what, wallRatio, cpuRatio, bar,
                met ? "met" : "NOT met");
  else
    std::printf("%s: %.2f x wall, %.2f x CPU (no bar)\n", what, wallRatio, cpuRatio);
  PrintStep(ours);
  for (const std::string& r : references) PrintStep(r);
  return met;
}

// Prints a step against a bar of its own in seconds per operation (0: none)
// by the medians of wall and of CPU time, and whether both keep it.
inline bool PrintBar(const char* what, const std::string& step, double bar) {
  const Spread wall = SpreadOf(step, &Sample::wall), cpu = SpreadOf(step, &Sample::cpu);
  const bool met = wall.runs >= kRuns && wall.median <= bar && cpu.median <= bar;
  if (bar > 0)
    std::printf("%s: bar %s: %s\n", what, Readable(bar).c_str(), met ? "met" : "NOT met");
  else
    std::printf("%s:\n", what);
  PrintStep(step);
  return met;
}

// Times a benchmark's loop of `body` (a benchmark::State's, run for a fixed
// number of iterations) as one run of `step`, per iteration: for loops too
// quick to time each pass alone, and that pause nothing.
template <class State, class Body>
void TimedLoop(State& state, const std::string& step, Body body) {
  const StepStart start;
  for (auto _ : state) body();
  Record(step, start, static_cast<double>(state.iterations()));
}

// One side of a comparison taken in turns: its step, what it does once
// (timed), and what it needs before and after each run (untimed, may be
// empty), with the operations a run makes.
struct Side {
  std::string step;
  std::function<void()> run;
  std::function<void()> before = {}, after = {};
  double operations = 1;
  // False where a run records its own figures (one taken in a process of
  // its own): its turn is kept, its time is not taken here.
  bool timed = true;
};

// Takes the sides in turns: round after round, one run of each side per
// round, so that every ratio compares runs taken moments apart on a machine
// in the same state (series one after another would set a side against a
// figure taken minutes earlier). Each round begins one side further on in
// the order given, so that no side always runs first (after the untimed
// preparation) or always follows the same one. The first `warm` rounds are
// not recorded.
inline void InTurns(int rounds, const std::vector<Side>& sides, int warm = 0) {
  const std::size_t n = sides.size();
  for (int round = 0; round < warm + rounds; ++round) {
    for (std::size_t k = 0; k < n; ++k) {
      const Side& side = sides[(static_cast<std::size_t>(round) + k) % n];
      if (side.before) side.before();
      const StepStart start;
      side.run();
      if (round >= warm && side.timed) Record(side.step, start, side.operations);
      if (side.after) side.after();
    }
  }
}

// Memory for a reference's reused buffer that a fork leaves out of the
// child (MADV_DONTFORK): in a bench that forks (a run in a process of its
// own) the buffer's pages stay the parent's alone, so a later read into them
// costs no copy-on-write of each page, work that is the bench's, not the
// reference's.
template <class T>
struct UnforkedAllocator {
  using value_type = T;
  UnforkedAllocator() = default;
  template <class U>
  explicit UnforkedAllocator(const UnforkedAllocator<U>&) {}
  T* allocate(std::size_t n) {
    void* p = ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    ::madvise(p, n * sizeof(T), MADV_DONTFORK);
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) { ::munmap(p, n * sizeof(T)); }
  bool operator==(const UnforkedAllocator&) const { return true; }
};
using ReferenceBuffer = std::vector<char, UnforkedAllocator<char>>;

// The whole file read into `bytes` with read(), as `cat` does; the buffer is
// allocated by the first read and reused by every later one, so the
// reference holds no allocation or fresh page of memory.
template <typename Allocator>
std::size_t ReadInto(const std::string& path, std::vector<char, Allocator>& bytes) {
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

// A directory of its own under TMPDIR (a real disk where TMPDIR names one),
// "<prefix>-XXXXXX/", made at the first call (one a bench); the bench
// removes it.
inline const std::string& ScratchDirectory(const char* prefix) {
  static const std::string dir = [prefix] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern + "/";
  }();
  return dir;
}

// Runs the benchmarks the command line selects; false when it names an
// argument Google Benchmark does not know (it says which).
inline bool RunBenchmarks(int* argc, char** argv) {
  benchmark::Initialize(argc, argv);
  if (benchmark::ReportUnrecognizedArguments(*argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return true;
}

}  // namespace bench
