// Stations adding to one set at once, each a process of its own with region
// locks on the set's network file, as on a shared directory: one station
// alone (the median add) and eight stations adding without pause (their total
// rate against the lone station's, and how long an add waited at most, as the
// stations hand the write lock on in runs), in alternating rounds; then eight
// stations with a pause of 1 ms between adds (the p99 of an add, its wait
// included, against 500 times the lone median).

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/isam.h"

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
  std::vector<float> micros;
  micros.reserve(static_cast<std::size_t>(adds));
  for (int i = 0; i < adds; ++i) {
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
    const Clock::time_point start = Clock::now();
    do isam::WriteLock(fb);
    while (IsamError() == kIsamWriteLockNotObtained);
    Record r;
    std::snprintf(r.key1, sizeof r.key1, "S%02dN%08d", station % 100, i % 100000000);
    std::snprintf(r.key2, sizeof r.key2, "G%05d", i % 997);
    const IsamRef ref = isam::AddRecord(fb, r);
    isam::AddKey(fb, 1, ref, std::string(r.key1, strnlen(r.key1, 18)));
    isam::AddKey(fb, 2, ref, std::string(r.key2, strnlen(r.key2, 15)));
    isam::Unlock(fb);
    if (!IsamOK()) return 4;
    micros.push_back(std::chrono::duration<float, std::micro>(Clock::now() - start).count());
  }
  isam::CloseSet(fb);
  isam::StopEngine();
  std::ofstream(out, std::ios::binary)
      .write(reinterpret_cast<const char*>(micros.data()), static_cast<std::streamsize>(micros.size() * 4));
  return 0;
}

struct Run {
  std::vector<float> micros;  // every add of every station
  double seconds = 0;         // from the start signal until the last station ended
};

Run Stations(int count, int adds, std::chrono::microseconds pause) {
  NewSet();
  int start[2];
  if (::pipe(start) != 0) std::abort();
  std::vector<pid_t> pids;
  for (int s = 1; s <= count; ++s) {
    const std::string out = Directory() + "times" + std::to_string(s);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(start[1]);
      ::_exit(Station(s, adds, pause, start[0], out));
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
  for (int s = 1; s <= count; ++s) {
    std::ifstream in(Directory() + "times" + std::to_string(s), std::ios::binary);
    float us = 0;
    while (in.read(reinterpret_cast<char*>(&us), 4)) run.micros.push_back(us);
  }
  std::sort(run.micros.begin(), run.micros.end());
  return run;
}

double Quantile(const Run& run, double q) {
  return run.micros.empty() ? 0.0 : run.micros[static_cast<std::size_t>(q * (run.micros.size() - 1))];
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

struct Figures {
  double loneMedianUs = 0, loneRate = 0, pausedP99Us = 0, pausedMaxUs = 0, tightRate = 0, tightP99Us = 0,
         tightMaxUs = 0;
  std::vector<double> ratios;  // of each round, in order
} figures;

// Rounds of the lone station and the eight without pause, one after the
// other, so that a machine growing faster or slower between them affects
// both sides of the ratio; the figures are the medians of the rounds.
constexpr int kRounds = 5;

void LoneAndEightWithoutPause(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> loneMedians, loneRates, tightRates, tightP99s;
    for (int round = 0; round < kRounds; ++round) {
      const Run lone = Stations(1, 12000, std::chrono::microseconds(0));
      const Run tight = Stations(8, 1500, std::chrono::microseconds(0));
      loneMedians.push_back(Quantile(lone, 0.5));
      loneRates.push_back(static_cast<double>(lone.micros.size()) / lone.seconds);
      tightRates.push_back(static_cast<double>(tight.micros.size()) / tight.seconds);
      tightP99s.push_back(Quantile(tight, 0.99));
      figures.tightMaxUs = std::max(figures.tightMaxUs, Quantile(tight, 1.0));
      figures.ratios.push_back(tightRates.back() / loneRates.back());
    }
    figures.loneMedianUs = Median(loneMedians);
    figures.loneRate = Median(loneRates);
    figures.tightRate = Median(tightRates);
    figures.tightP99Us = Median(tightP99s);
  }
  state.counters["lone_median_add_us"] = figures.loneMedianUs;
  state.counters["lone_adds_per_s"] = figures.loneRate;
  state.counters["eight_adds_per_s"] = figures.tightRate;
  state.counters["ratio"] = Median(figures.ratios);
}

void EightWithPauses(benchmark::State& state) {
  for (auto _ : state) {
    const Run run = Stations(8, 400, std::chrono::microseconds(1000));
    figures.pausedP99Us = Quantile(run, 0.99);
    figures.pausedMaxUs = Quantile(run, 1.0);
  }
  state.counters["p99_add_us"] = figures.pausedP99Us;
  state.counters["max_add_us"] = figures.pausedMaxUs;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("stations/lone-and-8-without-pause", LoneAndEightWithoutPause)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("stations/8-with-1ms-pauses", EightWithPauses)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  const Figures& f = figures;
  std::string rounds;
  for (const double ratio : f.ratios) {
    char text[16];
    std::snprintf(text, sizeof text, rounds.empty() ? "%.2f" : " %.2f", ratio);
    rounds += text;
  }
  std::printf("\nlone station: median add %.1f us, %.0f adds/s\n", f.loneMedianUs, f.loneRate);
  std::printf(
      "8 stations with 1 ms pauses: p99 add %.0f us (max %.0f us) = %.0f x the lone median (bar 500)\n",
      f.pausedP99Us, f.pausedMaxUs, f.loneMedianUs > 0 ? f.pausedP99Us / f.loneMedianUs : 0.0);
  std::printf(
      "8 stations without pause: %.0f adds/s = %.2f x the lone rate (bar 1.00; rounds %s); "
      "add p99 %.0f us, max %.0f us\n",
      f.tightRate, Median(f.ratios), rounds.c_str(), f.tightP99Us, f.tightMaxUs);
  std::filesystem::remove_all(Directory());
  benchmark::Shutdown();
  return 0;
}
