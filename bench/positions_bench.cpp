// Writing positions against a real article file of 200,000 generated
// articles: a transfer of 2,000 "#pm" positions into a document of 30,000
// lines whose positions fill its 9,999 slots (under 2 s), and one article
// position written at the end of a document of 9,000 positions (under
// 20 ms). The article file is generated once into TRELMOSKAR_BENCH_DIR
// (default /tmp/trelmoskar-positions-bench) and reused. The end prints each
// case's median (of 7 transfers, of 50 single positions) by wall and CPU time
// with its range and the system calls of the file layer per operation (the
// article look-ups, and the transfer file's read) against its bar.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/referencetimes.h"
#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/positionwriter.h"
#include "documents/transferfiles.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/startconfig.h"
#include "masterdata/articlefile.h"
#include "masterdata/samplecatalogue.h"
#include "platform/io/file.h"
#include "platform/io/messagebox.h"

namespace {

namespace fs = std::filesystem;
using namespace documents;

constexpr int32_t kArticles = 200000;
constexpr int kTransferred = 2000;

std::string BenchDir() {
  const char* dir = std::getenv("TRELMOSKAR_BENCH_DIR");
  return std::string(dir ? dir : "/tmp/trelmoskar-positions-bench") + "/";
}

std::string ArticleNumber(int32_t i) {
  char number[9];
  masterdata::GeneratedArticleNumber(i, number);
  return std::string(number, 8);
}

void Prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  plat::setMessageBoxHook([](const plat::MessageBoxRequest& r) {
    return r.buttons == plat::MessageButtons::YesNo ? plat::ModalResult::Yes : plat::ModalResult::Ok;
  });
  const std::string dir = BenchDir();
  fs::create_directories(dir);
  auto& config = foundation::config();
  for (auto& path : config.pathTable) path = dir;
  config.options.extendedArticleRecord = true;
  foundation::isamSettings().stationNumber = 1;
  foundation::isam::StartEngine(foundation::isam::kRegionLocks, 200);
  if (!fs::exists(dir + "complete")) {
    foundation::IsamDeleteFileSet(masterdata::ArticleSetName());
    masterdata::OpenArticleFile();
    if (!masterdata::WriteGeneratedCatalogue(kArticles, false)) std::abort();
    masterdata::ReleaseArticleFile();
    plat::File marker;
    if (!marker.create(dir + "complete")) std::abort();
  }
  std::string file;
  for (int i = 0; i < kTransferred; ++i) file += "#pm\r\n" + ArticleNumber(1 + i * 97 % kArticles) + "\r\n";
  plat::File out;
  if (!out.create(dir + kMeasurementInFile) || !out.writeAt(0, file.data(), file.size()) || !out.close())
    std::abort();
}

// A document of `positions` two-line article positions, the cursor below them.
void FillDocument(int lines, int capacity, int positions) {
  AllocateLineStore(lines, capacity);
  auto& s = lineStore();
  for (int k = 1; k <= positions; ++k) {
    const int line = 2 * k - 1;
    StoreLineText(line, PadLine("    " + std::to_string(k % 100) + "    1.00       Artikel"));
    SetLineType(line, kShortPosition);
    s.positions[k].kind = kArticlePosition;
    s.positions[k].number = ArticleNumber(k);
  }
  editor().CursorLine = 2 * positions + 1;
  editor().CursorRow = 1;
}

void BM_TransferOf2000Articles(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    state.PauseTiming();
    FillDocument(30000, 9999, 9999 - kTransferred);
    state.ResumeTiming();
    const bench::StepStart start;
    RunAutomatic('k');
    bench::Record("transfer of 2,000", start);
  }
  int written = 0;
  for (int line = 1; line <= lineStore().LineCapacity; ++line) written += IsPositionLine(line);
  state.counters["positions"] = written;
}
BENCHMARK(BM_TransferOf2000Articles)->Unit(benchmark::kMillisecond)->Iterations(bench::kRuns);

void BM_OnePositionAtTheEnd(benchmark::State& state) {
  Prepare();
  FillDocument(30000, 9999, 9000);
  auto& w = positionWriter();
  w.NumberPreset = true;
  w.TransferPosition.kind = 2;
  w.TransferPosition.number = ArticleNumber(4711);
  const int at = editor().CursorLine;
  for (auto _ : state) {
    const bench::StepStart start;
    if (!WritePosition('m', false)) std::abort();
    bench::Record("one position", start);
    state.PauseTiming();
    DeleteLines(at, 3);
    lineStore().positions[9001] = InitialPositionRecord();
    editor().CursorLine = at;
    editor().CursorRow = 1;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OnePositionAtTheEnd)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::RunBenchmarks(&argc, argv)) return 1;
  std::printf("\nPositions against 200,000 articles on the files:\n");
  bench::PrintBar("transfer of 2,000 \"#pm\" positions", "transfer of 2,000", 2.0);
  bench::PrintBar("one article position at the end of 9,000", "one position", 20e-3);
  return 0;
}
