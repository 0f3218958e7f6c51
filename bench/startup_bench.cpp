// qov's start on the demo installation, as run.sh starts it (in the demo's
// directory, on its demo document), until its main window is idle, against
// a minimal Qt program that shows one window until idle: each a fresh
// process, offscreen, ended by the programs' idle hook
// (TRELMOSKAR_EXIT_WHEN_IDLE). Wall time from fork to reaping, CPU time the
// child's own (user + system, threads included). Bar: qov at most 1.5 x the
// minimal window, by the medians of wall and of CPU time. Beside them the
// read and write system calls of each start, every kind the child made (its
// /proc/<pid>/io, read once it has ended and before it is reaped).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/referencetimes.h"
#include "platform/idleexit.h"

namespace {

namespace fs = std::filesystem;

constexpr double kBar = 1.5;
// Starts are short and the machine's load moves them: many pairs steady the medians.
constexpr int kRuns = 21;

struct Start {
  double wall = 0, cpu = 0;  // seconds
  double calls = -1;         // reads and writes; -1 where unknown
  bool ok = false;
};

fs::path BuildDirectory() {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path();
}

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Runs `argv` in `directory` as a fresh process and waits for its end.
Start Run(const std::vector<std::string>& argv, const fs::path& directory, bool idleExit) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto begin = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(97);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (idleExit) ::setenv(plat::kExitWhenIdleVariable, "1", 1);
    if (std::freopen("/dev/null", "w", stdout) == nullptr ||
        std::freopen("/dev/null", "w", stderr) == nullptr)
      ::_exit(96);
    ::execv(args[0], args.data());
    ::_exit(95);
  }
  Start start;
  if (child < 0) return start;
  // Ended but not yet reaped, the child still shows its counts.
  siginfo_t ended{};
  if (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) != 0) return start;
  start.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  start.calls = bench::ProcessReadsAndWrites(child);
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) return start;
  start.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  start.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return start;
}

// The demo installation, written once per run of the benchmark.
const fs::path& Demo() {
  static const fs::path demo = [] {
    char name[] = "/tmp/startup-bench-XXXXXX";
    const fs::path dir = fs::path(::mkdtemp(name)) / "demo";
    const Start made = Run({(BuildDirectory() / "apps" / "qovdemo").string(), dir.string()}, "/", false);
    if (!made.ok) std::fprintf(stderr, "qovdemo failed in %s\n", dir.c_str());
    return dir;
  }();
  return demo;
}

std::vector<Start>& Starts(const std::string& program) {
  static std::map<std::string, std::vector<Start>> starts;
  return starts[program];
}

// One start of `program`, kept with the others; false when it failed.
bool StartOnce(benchmark::State& state, const std::string& program, const std::vector<std::string>& argv,
               const fs::path& directory) {
  const Start start = Run(argv, directory, true);
  if (!start.ok) {
    state.SkipWithError((program + " did not start and end cleanly").c_str());
    return false;
  }
  Starts(program).push_back(start);
  return true;
}

// Each run one fresh start of the minimal window and then one of qov, so
// that both see the same load of the machine; the run's time is qov's.
void QovAndMinimalWindow(benchmark::State& state) {
  const fs::path demo = Demo();
  for (auto _ : state) {
    if (!StartOnce(state, "minimal", {(BuildDirectory() / "bench" / "minimal_qt_window").string()}, "/tmp") ||
        !StartOnce(state, "qov",
                   {(BuildDirectory() / "apps" / "qov").string(), (demo / "ANGEBOTE" / "demo.qov").string()},
                   demo))
      return;
    state.SetIterationTime(Starts("qov").back().wall);
    state.counters["cpu_ms"] = Starts("qov").back().cpu * 1e3;
  }
}
BENCHMARK(QovAndMinimalWindow)
    ->Iterations(1)
    ->Repetitions(kRuns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

using bench::Spread;

// A field of the program's starts, times in ms.
Spread Of(const std::string& program, double Start::*field) {
  std::vector<double> values;
  for (const Start& s : Starts(program)) values.push_back(s.*field * (field == &Start::calls ? 1 : 1e3));
  return bench::SpreadOf(values);
}

void Report() {
  const auto line = [](const char* what, const Spread& qov, const Spread& minimal) {
    const double ratio = minimal.median > 0 ? qov.median / minimal.median : 0;
    std::printf(
        "%-4s qov %.1f ms (%.1f-%.1f), minimal Qt window %.1f ms (%.1f-%.1f): %.2f x (bar %.1f, %s)\n", what,
        qov.median, qov.low, qov.high, minimal.median, minimal.low, minimal.high, ratio, kBar,
        ratio > 0 && ratio <= kBar ? "met" : "missed");
  };
  std::printf("\nStart to an idle main window, medians of %zu and %zu fresh processes (range):\n",
              Starts("qov").size(), Starts("minimal").size());
  line("wall", Of("qov", &Start::wall), Of("minimal", &Start::wall));
  line("CPU", Of("qov", &Start::cpu), Of("minimal", &Start::cpu));
  const Spread qov = Of("qov", &Start::calls), minimal = Of("minimal", &Start::calls);
  if (qov.low < 0 || minimal.low < 0) {
    std::printf("read and write system calls per start: not readable here\n");
    return;
  }
  std::printf(
      "read and write system calls per start (the child's /proc/<pid>/io): qov %.0f (%.0f-%.0f), "
      "minimal Qt window %.0f (%.0f-%.0f)\n",
      qov.median, qov.low, qov.high, minimal.median, minimal.low, minimal.high);
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::RunBenchmarks(&argc, argv)) return 1;
  Report();
  if (!Starts("qov").empty()) fs::remove_all(Demo().parent_path());
  return 0;
}
