// eurovak on a large installation: 200,000 articles and 50,000 invoice-book
// bookings with their companion records, converted into staged new files,
// against a flushing copy of the same files (each read whole into fresh
// memory, written and flushed to disk, as the conversion reads and stages
// them). Each of at least 5 runs is one conversion and one copy, timed by
// wall clock and by the process's CPU time (the conversion's helper threads
// included); bar: the median conversion at most 1.2 x the median copy, by
// both.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "euroconv/convstate.h"
#include "euroconv/euroamount.h"
#include "euroconv/recordconv.h"
#include "euroconv/staging.h"
#include "foundation/money.h"
#include "platform/file.h"

namespace {

using foundation::Decimal;
using foundation::Real48;

constexpr int kArticles = 200000;
constexpr int kBookings = 50000;
constexpr int kRuns = 7;
constexpr double kBar = 1.2;

// Wall and CPU seconds of each run of a case.
struct Run {
  double wall = 0, cpu = 0;
};

std::map<std::string, std::vector<Run>>& Runs() {
  static std::map<std::string, std::vector<Run>> runs;
  return runs;
}

double ProcessCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Times one run of `body` and keeps its figures.
template <typename Body>
void TimeRun(const std::string& name, Body body) {
  const double cpu = ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  body();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Runs()[name].push_back({wall, ProcessCpuSeconds() - cpu});
}

std::string Directory() {
  static const std::string dir = [] {
    char name[] = "/tmp/euroconv-bench-XXXXXX";
    return std::string(::mkdtemp(name)) + "/";
  }();
  return dir;
}

void PutPrice(std::vector<uint8_t>& bytes, std::size_t at, std::mt19937& random) {
  const Decimal price = Decimal::FromUnits(static_cast<int64_t>(random() % 10000000), 2);
  euroconv::PutRealAt(bytes.data(), static_cast<int>(at), Real48(price.stored()));
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  plat::File f;
  if (!f.create(path) || !f.writeAt(0, bytes.data(), bytes.size()) || !f.close()) std::abort();
}

// The article file (kinds 1 and 3 with their prices) and the invoice book.
void BuildInstallation() {
  static bool built = false;
  if (built) return;
  built = true;
  std::mt19937 random(42);
  std::vector<uint8_t> articles(static_cast<std::size_t>(kArticles + 1) * 172);
  const int32_t length = 172;
  std::memcpy(articles.data() + 12, &length, 4);
  for (int i = 1; i <= kArticles; ++i) {
    uint8_t* r = articles.data() + i * 172;
    r[27] = i % 4 == 0 ? 3 : 1;
    for (int k = 0; k < 26; ++k) r[29 + k] = static_cast<uint8_t>('A' + (i + k) % 26);
    if (r[27] == 1) {
      for (int at : {127, 133}) PutPrice(articles, i * 172 + at, random);
    } else {
      for (int k = 0; k < 7; ++k) PutPrice(articles, i * 172 + 129 + 6 * k, random);
    }
  }
  WriteFile(Directory() + "material.dat", articles);
  std::vector<uint8_t> book(static_cast<std::size_t>(kBookings) * 53),
      extra(static_cast<std::size_t>(kBookings) * 205);
  for (int i = 0; i < kBookings; ++i) {
    for (int at : {33, 39}) PutPrice(book, i * 53 + at, random);
    if (i % 2 == 0) {
      const uint8_t marker[5] = {4, 10, 10, 10, 10};
      std::memcpy(book.data() + i * 53 + 22, marker, 5);
    }
    for (int k = 0; k < 10; ++k) PutPrice(extra, i * 205 + 138 + 6 * k, random);
  }
  WriteFile(Directory() + "rabuch.dat", book);
  WriteFile(Directory() + "rabuch.zus", extra);
}

// The conversion as eurovak runs it on the installation; false when it failed.
bool Convert() {
  euroconv::ResetConversionState();
  euroconv::conversionState().hooks = {};
  euroconv::ConvertRecordArea(euroconv::RecordLayout("Artikel"), Directory() + "material.dat");
  euroconv::ConvertInvoiceBook(Directory());
  return !euroconv::conversionState().conversionErrorFlag && euroconv::conversionState().staged.size() == 3;
}

// The same files read, written and flushed; false when that failed.
bool FlushingCopy() {
  bool copied = true;
  for (const char* name : {"material.dat", "rabuch.dat", "rabuch.zus"}) {
    const plat::WholeFile whole = plat::ReadWholeFile(Directory() + name, INT64_MAX);
    plat::File out;
    if (!whole.ok() || !out.create(Directory() + name + ".copy") ||
        !out.writeAt(0, whole.bytes.data(), whole.bytes.size()) || !out.flush() || !out.close())
      copied = false;
  }
  return copied;
}

// Each run one conversion and then one copy, so that both see the same load
// of the machine; the run's time is the conversion's.
void ConversionAndCopy(benchmark::State& state) {
  BuildInstallation();
  for (auto _ : state) {
    bool converted = false, copied = false;
    TimeRun("conversion", [&] { converted = Convert(); });
    const Run conversion = Runs()["conversion"].back();
    TimeRun("copy", [&] { copied = FlushingCopy(); });
    state.SetIterationTime(conversion.wall);
    state.counters["cpu_ms"] = conversion.cpu * 1e3;
    if (!converted) state.SkipWithError("conversion failed");
    if (!copied) state.SkipWithError("copy failed");
  }
}
BENCHMARK(ConversionAndCopy)
    ->Iterations(1)
    ->Repetitions(kRuns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

struct Spread {
  double median = 0, low = 0, high = 0;
};

Spread SpreadOf(const std::string& name, double Run::*field) {
  std::vector<double> v;
  for (const Run& r : Runs()[name]) v.push_back(r.*field * 1e3);
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return {n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back()};
}

void Report() {
  std::printf("\nConversion against a flushing copy, medians of %zu and %zu runs (range):\n",
              Runs()["conversion"].size(), Runs()["copy"].size());
  for (const auto& [what, field] : {std::pair{"wall", &Run::wall}, std::pair{"CPU ", &Run::cpu}}) {
    const Spread conversion = SpreadOf("conversion", field), copy = SpreadOf("copy", field);
    const double ratio = copy.median > 0 ? conversion.median / copy.median : 0;
    std::printf("%s conversion %.1f ms (%.1f-%.1f), copy %.1f ms (%.1f-%.1f): %.2f x (bar %.1f, %s)\n", what,
                conversion.median, conversion.low, conversion.high, copy.median, copy.low, copy.high, ratio,
                kBar, ratio > 0 && ratio <= kBar ? "met" : "missed");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Report();
  std::filesystem::remove_all(Directory());  // the installation and its copies
  return 0;
}
