// The text browser's viewer on a generated 50 MB log (about 650,000 lines
// with tabs, lines over 1023 characters and code page 437 bytes), with the
// browser's line hook. Bars: load at most 1 s with a peak heap of at most
// twice the file, also for 50 MB of about 10 million short lines; a thumb
// jump to a random line with repaint at most 5 ms (median); a page down with
// repaint at most 2 ms; a search for an absent text at most 0.5 s. The end
// prints each case's median (of 5 loads and searches, of 250 jumps and page
// moves) by wall and CPU time with its range and the system calls per
// operation (the file layer's and the whole process's reads and writes)
// against its bar.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>

#include "bench/referencetimes.h"
#include "forms/widbase.h"
#include "output/textbrow.h"
#include "platform/application.h"
#include "platform/control.h"
#include "platform/form.h"
#include "platform/io/file.h"
#include "platform/io/testsupport/tempdir.h"

// ---- heap accounting ------------------------------------------------------------

namespace {
std::atomic<long long> g_heap{0}, g_peak{0};
void Count(void* p) {
  const long long now = g_heap += static_cast<long long>(malloc_usable_size(p));
  long long peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}
void* Allocate(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  Count(p);
  return p;
}
void Release(void* p) noexcept {
  if (!p) return;
  g_heap -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
}  // namespace

void* operator new(std::size_t n) {
  return Allocate(n);
}
void* operator new[](std::size_t n) {
  return Allocate(n);
}
void operator delete(void* p) noexcept {
  Release(p);
}
void operator delete[](void* p) noexcept {
  Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  Release(p);
}

namespace {

struct Fixture {
  plat::testkit::TempDir dir;
  std::string path = dir / "protokoll.log";
  int64_t size = 0;
  std::unique_ptr<plat::Form> form;
  output::TBrowserViewer* viewer = nullptr;

  explicit Fixture(bool shortLines = false) {
    std::mt19937 rng(42);
    std::string data;
    data.reserve(52u << 20);
    if (shortLines) {  // a counter's log: a number of one to three digits a line
      for (int line = 0; data.size() < (50u << 20); ++line) data += std::to_string(line % 1000) + "\r\n";
      Write(data);
      return;
    }
    const char* words[] = {"Auftrag",
                           "Rechnung",
                           "\x8E"
                           "nderung",
                           "Position",
                           "Gr\x94\xE1"
                           "e",
                           "Summe",
                           "Lager"};
    for (int line = 0; data.size() < (50u << 20); ++line) {
      data += std::to_string(line) + "\t";
      const int n = (line % 997 == 0) ? 200 : static_cast<int>(rng() % 10) + 2;
      for (int w = 0; w < n; ++w) {
        data += words[rng() % 7];
        data += (w % 4 == 3) ? '\t' : ' ';
      }
      data += "\xC4\xC4\xC4 Ende\r\n";
    }
    Write(data);
  }

  void Write(const std::string& data) {
    plat::File f;
    if (!f.create(path) || !f.writeAt(0, data.data(), data.size()) || !f.close()) std::abort();
    size = static_cast<int64_t>(data.size());
  }

  void Open() {
    form = std::make_unique<plat::Form>(nullptr);
    form->setBounds(0, 0, 820, 640);
    new forms::TWidController(form.get());
    viewer = new output::TBrowserViewer(form.get());
    viewer->setParent(form.get());
    viewer->setBounds(0, 0, 800, 600);
    viewer->SetFileName(path);
    viewer->SetIsOpen(true);
  }
};

Fixture& Data() {
  static Fixture f;
  return f;
}

void Load(benchmark::State& state, Fixture& f, const std::string& step) {
  long long peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    f.form.reset();
    const long long before = g_heap.load();
    g_peak = before;
    state.ResumeTiming();
    const bench::StepStart start(bench::Counting::WholeProcess);
    f.Open();
    bench::Record(step, start);
    state.PauseTiming();
    peak = std::max(peak, g_peak.load() - before);
    state.ResumeTiming();
  }
  state.counters["lines"] = f.viewer->LineCount();
  state.counters["file_MB"] = static_cast<double>(f.size) / (1 << 20);
  state.counters["peak_heap_per_file"] = static_cast<double>(peak) / static_cast<double>(f.size);
  state.counters["bar_ms"] = 1000;
  state.counters["bar_peak_heap_per_file"] = 2;
  f.form.reset();
  f.viewer = nullptr;
}

void BM_Load(benchmark::State& state) {
  Load(state, Data(), "load");
}
BENCHMARK(BM_Load)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(bench::kRuns)
    ->ReportAggregatesOnly(true);

void BM_LoadShortLines(benchmark::State& state) {
  Fixture f(true);
  Load(state, f, "load, short lines");
}
BENCHMARK(BM_LoadShortLines)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(bench::kRuns)
    ->ReportAggregatesOnly(true);

output::TBrowserViewer& Viewer() {
  Fixture& f = Data();
  if (!f.viewer) f.Open();
  return *f.viewer;
}

void BM_ThumbJumpWithRepaint(benchmark::State& state) {
  auto& v = Viewer();
  std::mt19937 rng(7);
  for (auto _ : state) {
    const int pos = static_cast<int>(rng() % static_cast<unsigned>(v.vertScrollBar().max() + 1));
    const bench::StepStart start(bench::Counting::WholeProcess);
    v.vertScrollBar().simulate(plat::ScrollCode::ThumbPosition, pos);
    benchmark::DoNotOptimize(v.paintToImage());
    bench::Record("thumb jump", start);
  }
  state.counters["bar_ms"] = 5;
}
BENCHMARK(BM_ThumbJumpWithRepaint)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(5);

void BM_NextPageWithRepaint(benchmark::State& state) {
  auto& v = Viewer();
  v.SetCaretPosition(0, 0);
  for (auto _ : state) {
    const bench::StepStart start(bench::Counting::WholeProcess);
    v.ProcessCommand(forms::ccNextPage);
    benchmark::DoNotOptimize(v.paintToImage());
    bench::Record("page down", start);
  }
  state.counters["bar_ms"] = 2;
}
BENCHMARK(BM_NextPageWithRepaint)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(5);

void BM_SearchAbsentText(benchmark::State& state) {
  auto& v = Viewer();
  output::FindOptions o;
  o.text = "Kein solcher Text";
  for (auto _ : state) {
    v.SetCaretPosition(0, 0);
    const bench::StepStart start(bench::Counting::WholeProcess);
    benchmark::DoNotOptimize(v.Find(o));
    bench::Record("search, absent text", start);
  }
  state.counters["bar_ms"] = 500;
}
BENCHMARK(BM_SearchAbsentText)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(bench::kRuns);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  plat::ApplicationHost app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Data().form.reset();
  std::printf("\nThe text browser's viewer on 50 MB (peak heaps above, per load):\n");
  bench::PrintBar("load of the log", "load", 1.0);
  bench::PrintBar("load of ten million short lines", "load, short lines", 1.0);
  bench::PrintBar("thumb jump with repaint", "thumb jump", 5e-3);
  bench::PrintBar("page down with repaint", "page down", 2e-3);
  bench::PrintBar("search for an absent text", "search, absent text", 0.5);
  return 0;
}
