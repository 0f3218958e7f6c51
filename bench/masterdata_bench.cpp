// The master data against the catalogue bars: 500,000 generated articles
// with extension and text records; the browser's page moves, the word
// index (and its scaling from 100,000 to 1,000,000 articles), finding an
// article with its text, and reorganising 200,000.
// The catalogue is generated once into TRELMOSKAR_BENCH_DIR (default
// /tmp/trelmoskar-masterdata-bench) and reused. The end prints each case's
// median per operation of at least seven runs by wall and CPU time with its
// range and the system calls of the file layer per operation against the
// catalogue's bar, and the word-index scaling as a ratio of medians.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "bench/referencetimes.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/startconfig.h"
#include "masterdata/articlefile.h"
#include "masterdata/browser.h"
#include "masterdata/longtextfile.h"
#include "masterdata/samplecatalogue.h"
#include "masterdata/wordindex.h"
#include "platform/io/file.h"
#include "platform/io/messagebox.h"

namespace {

using namespace masterdata;
namespace fs = std::filesystem;

constexpr int32_t kArticles = 500000;

std::string BenchDir() {
  const char* dir = std::getenv("TRELMOSKAR_BENCH_DIR");
  return std::string(dir ? dir : "/tmp/trelmoskar-masterdata-bench") + "/";
}

void Configure(const std::string& dir) {
  auto& config = foundation::config();
  for (auto& path : config.pathTable) path = dir;
  config.options.extendedArticleRecord = true;
}

// The catalogue and a word index of three pieces with runs of 60,000,
// 20,000 and 5,000 over the first 200,000 articles.
void Prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  // The reorganisation's question and notices are answered at once.
  plat::setMessageBoxHook([](const plat::MessageBoxRequest& r) {
    return r.buttons == plat::MessageButtons::YesNo ? plat::ModalResult::Yes : plat::ModalResult::Ok;
  });
  const std::string dir = BenchDir();
  fs::create_directories(dir);
  Configure(dir);
  foundation::isamSettings().stationNumber = 1;
  foundation::isam::StartEngine(foundation::isam::kRegionLocks, 200);
  const bool fresh = !fs::exists(dir + "complete");
  if (fresh) {
    foundation::IsamDeleteFileSet(ArticleSetName());
    OpenArticleFile();
    if (!WriteGeneratedCatalogue(kArticles, false)) std::abort();
    WordIndexBuilder index;
    for (IsamRef article = 1; article <= 200000; ++article) {
      const IsamRef main = article * 3;  // text, extension, main
      if (article % 3 == 0) index.add("ROHR", main);
      if (article % 10 == 0) index.add("KUPF", main);
      if (article % 40 == 0) index.add("MESS", main);
    }
    if (!index.write(WordIndexKind::Articles)) std::abort();
    plat::File marker;
    if (!marker.create(dir + "complete")) std::abort();
    ReleaseArticleFile();
  } else {
    OpenArticleFile();
  }
}

BrowserLineCallback Line() {
  return ArticleListCallback(1, false);
}

void BM_BrowserOpenFirstPage(benchmark::State& state) {
  Prepare();
  output::TCrt crt;
  bench::TimedLoop(state, "browser open", [&] {
    BrowserList list(crt);
    list.SetRows(5, 20);
    list.OpenList(Line(), ArticleFileBlock(), 0, false, 1);
    benchmark::DoNotOptimize(list.count());
  });
}

// Each case below in seven runs of a fixed number of operations.
BENCHMARK(BM_BrowserOpenFirstPage)
    ->Iterations(200)
    ->Repetitions(bench::kRuns)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_KeySearch(benchmark::State& state) {
  Prepare();
  output::TCrt crt;
  BrowserList list(crt);
  list.SetRows(5, 20);
  list.OpenList(Line(), ArticleFileBlock(), 0, false, 1);
  std::mt19937 random(7);
  bench::TimedLoop(state, "key search", [&] {
    char number[9];
    GeneratedArticleNumber(static_cast<int32_t>(random() % kArticles) + 1, number);
    for (int i = 0; i < 6; ++i) list.HandleCommand(true, static_cast<uint8_t>(number[i]));
    list.HandleCommand(true, 8);  // backspace: one more search, then the text is cut back
    for (int i = 0; i < 6; ++i) list.HandleCommand(true, 8);
  });
}
BENCHMARK(BM_KeySearch)
    ->Iterations(50)
    ->Repetitions(bench::kRuns)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_PageDown(benchmark::State& state) {
  Prepare();
  output::TCrt crt;
  BrowserList list(crt);
  list.SetRows(5, 20);
  list.OpenList(Line(), ArticleFileBlock(), 0, false, 1);
  bench::TimedLoop(state, "page down", [&] {
    if (list.HandleCommand(false, kBrowserPageDown)) state.SkipWithError("the list ended");
    if (list.position() > kArticles - 100) list.HandleCommand(false, kBrowserFirst);
  });
}
BENCHMARK(BM_PageDown)
    ->Iterations(500)
    ->Repetitions(bench::kRuns)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

void BM_End(benchmark::State& state) {
  Prepare();
  output::TCrt crt;
  BrowserList list(crt);
  list.SetRows(5, 20);
  list.OpenList(Line(), ArticleFileBlock(), 0, false, 1);
  // Two moves a pass: End, then back to the first page.
  const bench::StepStart start;
  for (auto _ : state) {
    list.HandleCommand(false, kBrowserLast);
    list.HandleCommand(false, kBrowserFirst);
  }
  bench::Record("End and back, per move", start, 2.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_End)
    ->Iterations(200)
    ->Repetitions(bench::kRuns)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_ThumbJump(benchmark::State& state) {
  Prepare();
  output::TCrt crt;
  BrowserList list(crt);
  list.SetRows(5, 20);
  list.OpenList(Line(), ArticleFileBlock(), 0, false, 1);
  std::mt19937 random(11);
  bench::TimedLoop(state, "thumb jump", [&] {
    list.SetScrollTarget(static_cast<int32_t>(random() % kArticles) + 1);
    list.HandleCommand(false, kBrowserJump);
  });
}
BENCHMARK(BM_ThumbJump)
    ->Iterations(10)
    ->Repetitions(bench::kRuns)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_WordIndexThreePieces(benchmark::State& state) {
  Prepare();
  if (!OpenWordIndex(WordIndexKind::Articles)) std::abort();
  bench::TimedLoop(state, "word index, 200,000", [] {
    const auto& result = FindWordIndexHits("Rohr Kupf Mess");
    benchmark::DoNotOptimize(result.hits.size());
  });
  CloseWordIndex();
}
BENCHMARK(BM_WordIndexThreePieces)
    ->Iterations(200)
    ->Repetitions(bench::kRuns)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// A word index over `articles` articles (references 1..articles): ROHR in
// every 3rd, KUPF in every 10th, MESS in every 40th, so one in 120 holds all
// three, and a piece of 500 others in each. Written once per size and reused.
std::string WordIndexDir(int32_t articles) {
  const std::string dir = BenchDir() + "words" + std::to_string(articles) + "/";
  if (fs::exists(dir + "complete")) return dir;
  fs::create_directories(dir);
  Configure(dir);
  WordIndexBuilder index;
  for (IsamRef article = 1; article <= articles; ++article) {
    if (article % 3 == 0) index.add("ROHR", article);
    if (article % 10 == 0) index.add("KUPF", article);
    if (article % 40 == 0) index.add("MESS", article);
    const int other = article % 500;
    index.add(std::string(1, static_cast<char>('A' + other % 26)) + std::to_string(other), article);
  }
  if (!index.write(WordIndexKind::Articles)) std::abort();
  plat::File marker;
  if (!marker.create(dir + "complete")) std::abort();
  return dir;
}

// Times `runs` three-piece searches over the index in `dir` as the step
// `step`.
void TimeSearches(const std::string& dir, int runs, const std::string& step) {
  Configure(dir);
  if (!OpenWordIndex(WordIndexKind::Articles)) std::abort();
  for (int i = 0; i < runs; ++i) {
    const bench::StepStart start;
    const auto& result = FindWordIndexHits("Rohr Kupf Mess");
    benchmark::DoNotOptimize(result.hits.size());
    bench::Record(step, start);
  }
  CloseWordIndex();
}

// The three-piece search over 1,000,000 articles against the same search
// over 100,000 in the same run, taken in turns so that both meet the same
// load; the bar is 12 times.
void BM_WordIndexScaling(benchmark::State& state) {
  if (!foundation::isam::EngineStarted()) foundation::isam::StartEngine(foundation::isam::kRegionLocks, 200);
  const std::string small = WordIndexDir(100000), large = WordIndexDir(1000000);
  for (auto _ : state) {
    TimeSearches(small, 5, "search, 100,000");
    TimeSearches(large, 5, "search, 1,000,000");
  }
  Configure(BenchDir());
  const double smallMedian = bench::SpreadOf("search, 100,000", &bench::Sample::wall).median,
               largeMedian = bench::SpreadOf("search, 1,000,000", &bench::Sample::wall).median;
  state.counters["100k_ms"] = smallMedian * 1e3;
  state.counters["1M_ms"] = largeMedian * 1e3;
  state.counters["ratio"] = largeMedian / smallMedian;
}
BENCHMARK(BM_WordIndexScaling)->Unit(benchmark::kMillisecond)->Iterations(21);

void BM_FindArticleAndBuildText(benchmark::State& state) {
  Prepare();
  std::mt19937 random(3);
  bench::TimedLoop(state, "find and text", [&] {
    char number[9];
    GeneratedArticleNumber(static_cast<int32_t>(random() % kArticles) + 1, number);
    FindArticleByNumber(number);
    benchmark::DoNotOptimize(BuildArticleText());
  });
}
BENCHMARK(BM_FindArticleAndBuildText)
    ->Iterations(500)
    ->Repetitions(bench::kRuns)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

void BM_Reorganise200000(benchmark::State& state) {
  const std::string dir = BenchDir() + "reorg/";
  fs::create_directories(dir);
  for (auto _ : state) {
    state.PauseTiming();
    ReleaseArticleFile();
    auto& globals = foundation::masterDataGlobals();
    foundation::IsamFileBlock*& fb = globals[foundation::MasterFile::Articles].fileBlock;
    if (fb) foundation::IsamCloseFile(fb);
    articleState().open = false;
    Configure(dir);
    if (!foundation::isam::EngineStarted())
      foundation::isam::StartEngine(foundation::isam::kRegionLocks, 200);
    foundation::IsamDeleteFileSet(ArticleSetName());
    OpenArticleFile();
    if (!WriteGeneratedCatalogue(200000, false)) std::abort();
    foundation::IsamCloseFile(fb);
    articleState().open = false;
    state.ResumeTiming();
    const bench::StepStart start;
    if (!ReorganiseArticleFile()) state.SkipWithError("the reorganisation was refused");
    bench::Record("reorganisation", start);
  }
}
BENCHMARK(BM_Reorganise200000)->Unit(benchmark::kSecond)->Iterations(bench::kRuns);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::RunBenchmarks(&argc, argv)) return 1;
  std::printf("\nThe master data over 500,000 articles, per operation:\n");
  const struct {
    const char* what;
    const char* step;
    double bar;
  } cases[] = {
      {"browser open with the first page", "browser open", 10e-3},
      {"key search (6 keys typed, 7 backspaces)", "key search", 5e-3},
      {"page down, formatted", "page down", 0.5e-3},
      {"End and back to the first page, per move", "End and back, per move", 100e-3},
      {"thumb jump", "thumb jump", 100e-3},
      {"word index, three pieces over 200,000", "word index, 200,000", 20e-3},
      {"article found by number with its text", "find and text", 100e-6},
      {"reorganisation of 200,000", "reorganisation", 60},
  };
  for (const auto& c : cases)
    if (!bench::Samples()[c.step].empty()) bench::PrintBar(c.what, c.step, c.bar);
  if (!bench::Samples()["search, 1,000,000"].empty())
    bench::PrintRatio("word index, three pieces: 1,000,000 articles / 100,000", "search, 1,000,000",
                      {"search, 100,000"}, 12.0);
  return 0;
}
