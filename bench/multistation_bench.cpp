// Stations adding to one set at once, each a process of its own with region
// locks on the set's network file, as on a shared directory: one station
// alone (the median add) and eight stations adding without pause (their total
// rate against the lone station's by wall time and by the CPU time each add
// costs, and how long an add waited at most, as the stations hand the write
// lock on), in alternating rounds; then eight stations with a pause of 1 ms
// between adds (the p99 of an add, its wait included, against 100 times the
// lone median). Beside them in the same rounds, a bare program of the same
// turns with the kernel as our lone station's add (the lock on the same
// region, the network file read, the writes and data syncs of the same files
// call by call, the unlock), alone and eight at once handing the lock on in
// turn as ours does: eight of ours should reach at least 0.9 of the ratios
// the bare program reaches, the floor this machine sets. The bare program's
// eight taking the lock in the kernel's order stand beside them, with how
// often the lock changed hands on each side. Every figure is the median of 7 rounds, with its
// range, the sides of a round taking turns in an order that moves on each
// round; a ratio is the ratio of the medians. The system calls per add are
// counted by the platform's file layer.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/isam.h"
#include "platform/io/file.h"
#include "platform/io/filebatch.h"
#include "platform/io/filecalls.h"

namespace {

using namespace foundation;
using Clock = std::chrono::steady_clock;

#pragma pack(push, 1)
struct Record {
  int32_t chain = 0;
  char key1[18] = {};
  char key2[15] = {};
  char text[135] = {};
};
#pragma pack(pop)

std::string Directory() {
  static const std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "multistation-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern + "/";
  }();
  return dir;
}

std::string SetName() {
  return Directory() + "material";
}

IsamKeyTable Keys() {
  IsamKeyTable keys{};
  keys[0] = {18, 0};
  keys[1] = {15, 1};
  return keys;
}

void NewSet() {
  isam::StartEngine(isam::kNoLockMethod, kIsamDefaultPageBuffers);
  isam::CreateSet(SetName(), sizeof(Record), 2, Keys());
  isam::StopEngine();
}

// The process's CPU time, user and system.
double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// What a station asked the kernel for over its adds: its system calls, and
// the reads, writes and data syncs among them.
struct Kernel {
  uint64_t calls = 0, reads = 0, writes = 0, syncs = 0;
};

// What was asked of the kernel between two counts of the file layer.
Kernel KernelOf(const plat::FileCallCounts& before, const plat::FileCallCounts& after) {
  return {after.total() - before.total(), after.reads - before.reads, after.writes - before.writes,
          after.syncs - before.syncs};
}

// What a station measured of its adds: the time of each (its wait included)
// in microseconds, and when it had the write lock for each, in steady-clock
// nanoseconds (one clock for every process of the machine), by which the
// bench tells how often the lock changed hands.
struct Adds {
  std::vector<float> micros;
  std::vector<int64_t> locked;
  explicit Adds(int adds) {
    micros.reserve(static_cast<std::size_t>(adds));
    locked.reserve(static_cast<std::size_t>(adds));
  }
  void lockHad() { locked.push_back(Clock::now().time_since_epoch().count()); }
  void ended(Clock::time_point start) {
    micros.push_back(std::chrono::duration<float, std::micro>(Clock::now() - start).count());
  }
};

// A station's figures to the file `out`, for the bench to read back; the
// station's exit code.
int Report(const std::string& out, const Kernel& kernel, double cpu, const Adds& adds) {
  std::ofstream file(out, std::ios::binary);
  const uint64_t count = adds.micros.size();
  file.write(reinterpret_cast<const char*>(&kernel), sizeof kernel);
  file.write(reinterpret_cast<const char*>(&cpu), sizeof cpu);
  file.write(reinterpret_cast<const char*>(&count), sizeof count);
  file.write(reinterpret_cast<const char*>(adds.micros.data()), static_cast<std::streamsize>(count * 4));
  file.write(reinterpret_cast<const char*>(adds.locked.data()), static_cast<std::streamsize>(count * 8));
  return file ? 0 : 8;
}

// One station: `adds` records under a write lock each, a pause before each;
// the time of every add (its wait included) in microseconds to `out`.
int Station(int station, int adds, std::chrono::microseconds pause, int startPipe, const std::string& out) {
  isamSettings().stationNumber = static_cast<uint16_t>(station);
  if (isam::StartEngine(isam::kRegionLocks, kIsamDefaultPageBuffers) != kIsamDefaultPageBuffers) return 1;
  IsamFileBlock* fb = nullptr;
  for (int attempt = 0; !fb && attempt < 1000; ++attempt) fb = isam::OpenSet(SetName());
  if (!fb) return 2;
  char go = 0;
  if (::read(startPipe, &go, 1) != 1) return 3;
  Adds times(adds);
  const plat::FileCallCounts countsBefore = plat::FileCalls();
  const double cpuBefore = CpuSeconds();
  for (int i = 0; i < adds; ++i) {
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
    const Clock::time_point start = Clock::now();
    do isam::WriteLock(fb);
    while (IsamError() == kIsamWriteLockNotObtained);
    times.lockHad();
    Record r;
    std::snprintf(r.key1, sizeof r.key1, "S%02dN%08d", station % 100, i % 100000000);
    std::snprintf(r.key2, sizeof r.key2, "G%05d", i % 997);
    const IsamRef ref = isam::AddRecord(fb, r);
    isam::AddKey(fb, 1, ref, std::string(r.key1, strnlen(r.key1, 18)));
    isam::AddKey(fb, 2, ref, std::string(r.key2, strnlen(r.key2, 15)));
    isam::Unlock(fb);
    if (!IsamOK()) return 4;
    times.ended(start);
  }
  const plat::FileCallCounts counts = plat::FileCalls();
  const double cpu = CpuSeconds() - cpuBefore;
  isam::CloseSet(fb);
  isam::StopEngine();
  return Report(out, KernelOf(countsBefore, counts), cpu, times);
}

// The bare program's station: only the turns an add of ours takes with the
// kernel, the way a lone station of ours takes them (as traced), on files
// shared by the stations as the set's are: the write lock on the same
// region of a network file, blocked until it is free; the network file read
// whole; the journal's head and the record appended to the data file, the
// journal's entries, the journal synced; the network file written back, the
// data header's update marker, `indexPages` index pages and the key headers,
// the data header, the index and the data file synced; the journal's finished
// mark, synced; the unlock. Nothing of the engine's own work is done.
//
// The kernel does not hand a region lock on in turns: a station that lets it
// go and asks again at once mostly has it back before a waiter is woken,
// so eight such stations make long runs each. Ours hands the lock on in
// turn, as its users need. `inTurn` makes the bare program do the same, with
// the fewest turns the kernel offers for it: it takes the free lock at once
// unless a station waits in line (a lock test), else it waits in line (a
// byte beyond the region), then for the region, and leaves the line.
constexpr int64_t kRowsFrom = 3, kRowsLength = 0x7FFF0001 - kRowsFrom;  // the set's write-lock region
constexpr int64_t kLineByte = int64_t{0x7FFF0001} + 65535 + 1;
constexpr int kNetworkBytes = 254;  // the network file of 250 station rows
// The sizes an add of ours writes, as traced: the journal's head and its
// entries (the before-images of an index page and the headers), an index
// page, the key headers.
constexpr int kJournalHead = 285, kJournalEntries = 3100, kIndexPage = 3174, kKeyHeaders = 1708;

bool BareWriteLock(const plat::File& network, bool inTurn) {
  using plat::LockKind;
  if (!inTurn) return plat::LockRegionWait(network, kRowsFrom, kRowsLength, LockKind::Exclusive);
  if (!plat::RegionLockedByOther(network, kLineByte, 1, LockKind::Exclusive) &&
      plat::TryLockRegion(network, kRowsFrom, kRowsLength, LockKind::Exclusive))
    return true;
  if (!plat::LockRegionWait(network, kLineByte, 1, LockKind::Exclusive)) return false;
  const bool locked = plat::LockRegionWait(network, kRowsFrom, kRowsLength, LockKind::Exclusive);
  return plat::UnlockRegion(network, kLineByte, 1) && locked;
}

int BareStation(int station, int stations, int adds, int indexPages, bool inTurn, int startPipe,
                const std::string& out) {
  enum { kNetwork, kJournal, kData, kIndex, kFiles };
  std::vector<plat::File> file(kFiles);
  for (int f = 0; f < kFiles; ++f)
    if (!file[f].createOrOpenExisting(Directory() + "bare" + std::to_string(f))) return 2;
  char go = 0;
  if (::read(startPipe, &go, 1) != 1) return 3;
  Adds times(adds);
  char bytes[4096] = {};
  static_assert(kJournalEntries <= sizeof bytes && kIndexPage <= sizeof bytes);
  std::snprintf(bytes, sizeof bytes, "station %d", station);
  const auto write = [&](int f, int64_t at, std::size_t n) { return file[f].writeAt(at, bytes, n); };
  const plat::FileCallCounts countsBefore = plat::FileCalls();
  const double cpuBefore = CpuSeconds();
  for (int i = 0; i < adds; ++i) {
    const Clock::time_point start = Clock::now();
    if (!BareWriteLock(file[kNetwork], inTurn)) return 4;
    times.lockHad();
    // The stations' records one after another, as appends to the data file.
    const int64_t record = int64_t{i} * stations + station - 1;
    bool ok = file[kNetwork].readOnce(0, bytes, 1024) >= 0 && write(kJournal, 0, kJournalHead) &&
              write(kData, 512 + record * int64_t{sizeof(Record)}, sizeof(Record)) &&
              write(kJournal, kJournalHead, kJournalEntries) && file[kJournal].flush() &&
              write(kNetwork, 0, kNetworkBytes) && write(kData, 20, 1);
    for (int p = 0; ok && p < indexPages; ++p) ok = write(kIndex, kIndexPage * int64_t{p + 1}, kIndexPage);
    ok = ok && write(kIndex, 0, kKeyHeaders) && write(kData, 0, 32) && file[kIndex].flush() &&
         file[kData].flush() && write(kJournal, 8, 4) && file[kJournal].flush();
    if (!ok) return 5;
    if (!plat::UnlockRegion(file[kNetwork], kRowsFrom, kRowsLength)) return 6;
    times.ended(start);
  }
  const plat::FileCallCounts counts = plat::FileCalls();
  const double cpu = CpuSeconds() - cpuBefore;
  for (plat::File& f : file) f.release();
  return Report(out, KernelOf(countsBefore, counts), cpu, times);
}

struct Run {
  std::vector<float> micros;  // every add of every station
  double seconds = 0;         // from the start signal until the last station ended
  double cpuSeconds = 0;      // of all stations' adds together, user and system
  Kernel kernel;              // of the adds, all stations
  double handoffs = 0;        // adds whose write lock another station had before
  double cpuPerAdd() const { return micros.empty() ? 0 : cpuSeconds / static_cast<double>(micros.size()); }
  double perAdd(uint64_t Kernel::*count) const {
    return micros.empty() ? 0 : static_cast<double>(kernel.*count) / static_cast<double>(micros.size());
  }
  double callsPerAdd() const { return perAdd(&Kernel::calls); }
  double rate() const { return seconds > 0 ? static_cast<double>(micros.size()) / seconds : 0; }
  // Of the adds after the first, the share whose lock came from another
  // station: each such turn waits for a process to be woken and given a CPU.
  double handoffShare() const {
    return micros.size() > 1 ? handoffs / static_cast<double>(micros.size() - 1) : 0;
  }
};

// The program of the stations: ours, or the bare one with the index pages
// an add writes.
struct Program {
  bool bare = false;
  int indexPages = 0;
  bool inTurn = true;  // the bare program hands the lock on in turn
};

// The bare program writing as many index pages as an add of `ours` did: its
// writes beyond the eight every add makes.
Program BareLike(const Run& ours) {
  const int writes = static_cast<int>(std::lround(ours.perAdd(&Kernel::writes)));
  return {true, std::max(1, writes - 8)};
}

// The bare program's files afresh, as a new set is: the network file with
// its rows, the others empty.
void NewBareFiles() {
  for (int f = 0; f < 4; ++f) std::filesystem::remove(Directory() + "bare" + std::to_string(f));
  std::ofstream(Directory() + "bare0", std::ios::binary) << std::string(kNetworkBytes, '\xFF');
}

Run Stations(int count, int adds, std::chrono::microseconds pause, Program program = {}) {
  if (program.bare)
    NewBareFiles();
  else
    NewSet();
  int start[2];
  if (::pipe(start) != 0) std::abort();
  std::vector<pid_t> pids;
  for (int s = 1; s <= count; ++s) {
    const std::string out = Directory() + "times" + std::to_string(s);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(start[1]);
      ::_exit(program.bare ? BareStation(s, count, adds, program.indexPages, program.inTurn, start[0], out)
                           : Station(s, adds, pause, start[0], out));
    }
    pids.push_back(pid);
  }
  ::close(start[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // every station has opened the set
  const Clock::time_point begin = Clock::now();
  const std::string go(static_cast<std::size_t>(count), 'g');
  if (::write(start[1], go.data(), go.size()) != static_cast<ssize_t>(go.size())) std::abort();
  Run run;
  for (const pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "a station failed (%d)\n", status);
      std::exit(1);
    }
  }
  run.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  ::close(start[1]);
  std::vector<std::pair<int64_t, int>> turns;  // when a station had the lock, and which
  for (int s = 1; s <= count; ++s) {
    std::ifstream in(Directory() + "times" + std::to_string(s), std::ios::binary);
    Kernel kernel;
    double cpu = 0;
    uint64_t adds = 0;
    if (!in.read(reinterpret_cast<char*>(&kernel), sizeof kernel) ||
        !in.read(reinterpret_cast<char*>(&cpu), sizeof cpu) ||
        !in.read(reinterpret_cast<char*>(&adds), sizeof adds))
      continue;
    run.kernel.calls += kernel.calls;
    run.kernel.reads += kernel.reads;
    run.kernel.writes += kernel.writes;
    run.kernel.syncs += kernel.syncs;
    run.cpuSeconds += cpu;
    std::vector<float> micros(adds);
    std::vector<int64_t> locked(adds);
    in.read(reinterpret_cast<char*>(micros.data()), static_cast<std::streamsize>(adds * 4));
    in.read(reinterpret_cast<char*>(locked.data()), static_cast<std::streamsize>(adds * 8));
    run.micros.insert(run.micros.end(), micros.begin(), micros.end());
    for (const int64_t at : locked) turns.emplace_back(at, s);
  }
  std::sort(run.micros.begin(), run.micros.end());
  std::sort(turns.begin(), turns.end());
  for (std::size_t t = 1; t < turns.size(); ++t) run.handoffs += turns[t].second != turns[t - 1].second;
  return run;
}

double Quantile(const Run& run, double q) {
  return run.micros.empty() ? 0.0 : run.micros[static_cast<std::size_t>(q * (run.micros.size() - 1))];
}

// Each figure of every round, in order; printed as the median with the range.
struct Figures {
  std::vector<double> loneMedianUs, loneRate, loneCpuPerAddUs, loneCalls, loneWrites, loneSyncs, tightRate,
      tightCpuPerAddUs, tightCalls, tightP99Us, tightMaxUs, rateRatio, cpuRatio, pausedP99Us, pausedMaxUs,
      pausedCalls;
  // The bare program in the same rounds: its figures and ratios, and ours
  // against them.
  std::vector<double> bareLoneRate, bareTightRate, bareLoneCpuPerAddUs, bareTightCpuPerAddUs, bareRateRatio,
      bareCpuRatio, rateOfFloor, cpuOfFloor, bareCalls, tightHandoffs, bareTightHandoffs;
  // The bare program's eight taking the lock in the kernel's order, not in
  // turn.
  std::vector<double> kernelOrderRate, kernelOrderCpuPerAddUs, kernelOrderHandoffs;
} figures;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// "12.3 [11.9-13.0]"
std::string WithRange(const std::vector<double>& values, const char* format = "%.2f") {
  if (values.empty()) return "-";
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  char text[96];
  std::string f = std::string(format) + " [" + format + "-" + format + "]";
  std::snprintf(text, sizeof text, f.c_str(), Median(values), *low, *high);
  return text;
}

std::vector<double> Percent(std::vector<double> shares) {
  for (double& share : shares) share *= 100;
  return shares;
}

// Rounds of the lone station and the eight without pause, the bare
// program's lone station and eight, taking turns in an order that moves on each round, so that
// a machine growing faster or slower between them affects every side of
// the ratios; the figures are the medians of the rounds.
constexpr int kRounds = 7;
constexpr int kLoneAdds = 2000;

void LoneAndEightWithoutPause(benchmark::State& state) {
  Figures& f = figures;
  const auto noPause = std::chrono::microseconds(0);
  for (auto _ : state) {
    // The bare program asks the kernel for what the lone station's add asked
    // for: first in an untimed run, then in the round's own.
    Program bare = BareLike(Stations(1, kLoneAdds / 4, noPause));
    Run lone, tight, bareLone, bareTight, kernelOrder;
    const std::vector<std::function<void()>> sides = {
        [&] {
          lone = Stations(1, kLoneAdds, noPause);
          bare = BareLike(lone);
        },
        [&] { tight = Stations(8, kLoneAdds / 8, noPause); },
        [&] { bareLone = Stations(1, kLoneAdds, noPause, bare); },
        [&] { bareTight = Stations(8, kLoneAdds / 8, noPause, bare); },
        [&] {
          Program unfair = bare;
          unfair.inTurn = false;
          kernelOrder = Stations(8, kLoneAdds / 8, noPause, unfair);
        }};
    for (int round = 0; round < kRounds; ++round) {
      for (std::size_t k = 0; k < sides.size(); ++k)
        sides[(static_cast<std::size_t>(round) + k) % sides.size()]();
      f.loneMedianUs.push_back(Quantile(lone, 0.5));
      f.loneRate.push_back(lone.rate());
      f.loneCpuPerAddUs.push_back(lone.cpuPerAdd() * 1e6);
      f.loneCalls.push_back(lone.callsPerAdd());
      f.loneWrites.push_back(lone.perAdd(&Kernel::writes));
      f.loneSyncs.push_back(lone.perAdd(&Kernel::syncs));
      f.tightRate.push_back(tight.rate());
      f.tightCpuPerAddUs.push_back(tight.cpuPerAdd() * 1e6);
      f.tightCalls.push_back(tight.callsPerAdd());
      f.bareLoneRate.push_back(bareLone.rate());
      f.bareCalls.push_back(bareLone.callsPerAdd());
      f.tightHandoffs.push_back(tight.handoffShare());
      f.bareTightHandoffs.push_back(bareTight.handoffShare());
      f.kernelOrderRate.push_back(kernelOrder.rate());
      f.kernelOrderCpuPerAddUs.push_back(kernelOrder.cpuPerAdd() * 1e6);
      f.kernelOrderHandoffs.push_back(kernelOrder.handoffShare());
      f.bareTightRate.push_back(bareTight.rate());
      f.bareLoneCpuPerAddUs.push_back(bareLone.cpuPerAdd() * 1e6);
      f.bareTightCpuPerAddUs.push_back(bareTight.cpuPerAdd() * 1e6);
      f.bareRateRatio.push_back(bareTight.rate() / bareLone.rate());
      f.bareCpuRatio.push_back(bareLone.cpuPerAdd() / bareTight.cpuPerAdd());
      f.tightP99Us.push_back(Quantile(tight, 0.99));
      f.tightMaxUs.push_back(Quantile(tight, 1.0));
      f.rateRatio.push_back(f.tightRate.back() / f.loneRate.back());
      f.cpuRatio.push_back(f.loneCpuPerAddUs.back() / f.tightCpuPerAddUs.back());
      f.rateOfFloor.push_back(f.rateRatio.back() / f.bareRateRatio.back());
      f.cpuOfFloor.push_back(f.cpuRatio.back() / f.bareCpuRatio.back());
    }
  }
  state.counters["lone_median_add_us"] = Median(f.loneMedianUs);
  state.counters["lone_adds_per_s"] = Median(f.loneRate);
  state.counters["eight_adds_per_s"] = Median(f.tightRate);
  state.counters["ratio"] = Median(f.tightRate) / Median(f.loneRate);
}

void EightWithPauses(benchmark::State& state) {
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      const Run run = Stations(8, 400, std::chrono::microseconds(1000));
      figures.pausedP99Us.push_back(Quantile(run, 0.99));
      figures.pausedMaxUs.push_back(Quantile(run, 1.0));
      figures.pausedCalls.push_back(run.callsPerAdd());
    }
  }
  state.counters["p99_add_us"] = Median(figures.pausedP99Us);
  state.counters["max_add_us"] = Median(figures.pausedMaxUs);
}

}  // namespace

int main(int argc, char** argv) {
  // `--stations N [adds]`: one round of N stations without pause, alone (to
  // be profiled or traced), and the bare program's after it.
  if (argc > 2 && std::string_view(argv[1]) == "--stations") {
    const int count = std::max(1, std::atoi(argv[2]));
    const int adds = argc > 3 ? std::max(count, std::atoi(argv[3])) : kLoneAdds;
    const Run run = Stations(count, adds / count, std::chrono::microseconds(0));
    const Program bare = BareLike(run);
    const Run floor = Stations(count, adds / count, std::chrono::microseconds(0), bare);
    Program unfair = bare;
    unfair.inTurn = false;
    const Run kernelOrder = Stations(count, adds / count, std::chrono::microseconds(0), unfair);
    for (const auto& [name, r] :
         {std::pair{"ours", &run}, {"bare, in turn", &floor}, {"bare, kernel's order", &kernelOrder}})
      std::printf(
          "%d stations, %s: %.0f adds/s, CPU %.1f us an add, %.1f system calls, %.1f reads, %.1f writes "
          "and %.1f syncs an add; the lock changed hands on %.0f %% of the adds\n",
          count, name, r->rate(), r->cpuPerAdd() * 1e6, r->callsPerAdd(), r->perAdd(&Kernel::reads),
          r->perAdd(&Kernel::writes), r->perAdd(&Kernel::syncs), r->handoffShare() * 100);
    std::filesystem::remove_all(Directory());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("stations/lone-and-8-without-pause", LoneAndEightWithoutPause)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("stations/8-with-1ms-pauses", EightWithPauses)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  const Figures& f = figures;
  const double lone = Median(f.loneMedianUs), paused = Median(f.pausedP99Us);
  std::printf(
      "\nlone station: median add %s us, %s adds/s, CPU %s us an add, %s system calls an add (writes %s, "
      "syncs %s)\n",
      WithRange(f.loneMedianUs, "%.1f").c_str(), WithRange(f.loneRate, "%.0f").c_str(),
      WithRange(f.loneCpuPerAddUs, "%.1f").c_str(), WithRange(f.loneCalls, "%.1f").c_str(),
      WithRange(f.loneWrites, "%.1f").c_str(), WithRange(f.loneSyncs, "%.1f").c_str());
  if (!f.pausedP99Us.empty())
    std::printf(
        "8 stations with 1 ms pauses: p99 add %s us (max %s us), %s system calls an add; p99 = %.0f x the "
        "lone median add (bar 100: %s)\n",
        WithRange(f.pausedP99Us, "%.0f").c_str(), WithRange(f.pausedMaxUs, "%.0f").c_str(),
        WithRange(f.pausedCalls, "%.1f").c_str(), lone > 0 ? paused / lone : 0.0,
        lone > 0 && paused / lone <= 100 ? "met" : "NOT met");
  std::printf(
      "8 stations without pause: %s adds/s, CPU %s us an add, %s system calls an add; add p99 %s us, max "
      "%s us; the lock changed hands on %s %% of the adds\n",
      WithRange(f.tightRate, "%.0f").c_str(), WithRange(f.tightCpuPerAddUs, "%.1f").c_str(),
      WithRange(f.tightCalls, "%.1f").c_str(), WithRange(f.tightP99Us, "%.0f").c_str(),
      WithRange(f.tightMaxUs, "%.0f").c_str(), WithRange(Percent(f.tightHandoffs), "%.0f").c_str());
  // Ratios of the medians; the per-round ratios' range beside them.
  const double rateRatio = Median(f.tightRate) / Median(f.loneRate),
               cpuRatio = Median(f.loneCpuPerAddUs) / Median(f.tightCpuPerAddUs),
               bareRateRatio = Median(f.bareTightRate) / Median(f.bareLoneRate),
               bareCpuRatio = Median(f.bareLoneCpuPerAddUs) / Median(f.bareTightCpuPerAddUs);
  std::printf(
      "  rate / the lone rate (wall): %.2f (per round %s); lone CPU an add / their CPU an add: %.2f (per "
      "round %s)\n",
      rateRatio, WithRange(f.rateRatio).c_str(), cpuRatio, WithRange(f.cpuRatio).c_str());
  std::printf(
      "the bare program in the same rounds (the lone add's turns: lock, read, writes and syncs call by call, "
      "unlock; %s system calls an add; %s adds/s alone, %s eight; CPU an add alone %s us, eight %s us; the "
      "lock changed hands on %s %% of the adds of eight):\n  rate / the lone rate %.2f (per round %s); lone "
      "CPU / their CPU %.2f (per round %s)\n",
      WithRange(f.bareCalls, "%.1f").c_str(), WithRange(f.bareLoneRate, "%.0f").c_str(),
      WithRange(f.bareTightRate, "%.0f").c_str(), WithRange(f.bareLoneCpuPerAddUs, "%.1f").c_str(),
      WithRange(f.bareTightCpuPerAddUs, "%.1f").c_str(),
      WithRange(Percent(f.bareTightHandoffs), "%.0f").c_str(), bareRateRatio,
      WithRange(f.bareRateRatio).c_str(), bareCpuRatio, WithRange(f.bareCpuRatio).c_str());
  const double kernelOrderRateRatio = Median(f.kernelOrderRate) / Median(f.bareLoneRate),
               kernelOrderCpuRatio = Median(f.bareLoneCpuPerAddUs) / Median(f.kernelOrderCpuPerAddUs);
  std::printf(
      "the bare program's eight in the kernel's order, not in turn (%s adds/s, CPU %s us an add, the lock "
      "changed hands on %s %% of the adds):\n  rate / the lone rate %.2f, lone CPU / their CPU %.2f; ours / "
      "these: by rate %.2f, by CPU %.2f (no bar: a station may wait for others' runs)\n",
      WithRange(f.kernelOrderRate, "%.0f").c_str(), WithRange(f.kernelOrderCpuPerAddUs, "%.1f").c_str(),
      WithRange(Percent(f.kernelOrderHandoffs), "%.0f").c_str(), kernelOrderRateRatio, kernelOrderCpuRatio,
      rateRatio / kernelOrderRateRatio, cpuRatio / kernelOrderCpuRatio);
  // Eight stations handing the lock on in turn cannot scale better than the
  // kernel lets the bare turns scale: the bar is set against that floor.
  const double ofFloorRate = rateRatio / bareRateRatio, ofFloorCpu = cpuRatio / bareCpuRatio;
  std::printf(
      "  ours / the bare program's, by rate %.2f and by CPU %.2f (per round %s and %s; bar: at least 0.90 of "
      "the floor: %s)\n",
      ofFloorRate, ofFloorCpu, WithRange(f.rateOfFloor).c_str(), WithRange(f.cpuOfFloor).c_str(),
      ofFloorRate >= 0.9 && ofFloorCpu >= 0.9 ? "met" : "NOT met");
  std::filesystem::remove_all(Directory());
  benchmark::Shutdown();
  return 0;
}
