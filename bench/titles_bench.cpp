// Titles, search and outline on a full document: 30,002 lines holding 100
// titles of 99 positions each (9,900 positions), each position with a text
// line, the titles closed by their sums. Measures a search for a term in
// the last line (whole words, no case), the renumbering of the whole
// document and the outline's walk with its list lines, without painting.
// Targets: 20 ms for the search, 100 ms for renumbering and outline. The
// end prints each case's median per operation of five runs by wall and CPU
// time with its range and the system calls per operation (the document is in
// memory: none) against its bar.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/referencetimes.h"
#include "documents/documentview.h"
#include "documents/linestore.h"
#include "documents/textsearch.h"
#include "documents/titles.h"

namespace {

using namespace documents;

constexpr int kLines = 30002;
constexpr int kTitles = 100;
constexpr int kPositionsPerTitle = 99;

void BuildDocument() {
  AllocateLineStore(kLines, kTitles * kPositionsPerTitle + 2);
  ResetEditorState();
  int line = 1;
  for (int t = 1; t <= kTitles; ++t) {
    StoreLineText(line, ShortStr(15, ' ') + " Titel " + std::to_string(t));
    SetLineType(line++, kTitleHead);
    for (int k = 1; k <= kPositionsPerTitle; ++k) {
      SetLineType(line, kShortPosition);
      SetPositionNumber(line, "x");
      SetLineText(line, "Leitung verlegen");
      SetLineQuantity(line, 2, 3);
      SetLineUnitPrice(line, 12.5L);
      RecalcPositionTotal(line++);
      StoreLineText(line, ShortStr(16, ' ') + "NYM-J 3x1,5 im Rohr, Schlitze stemmen");
      SetLineType(line++, kTextLine);
    }
    SetLineType(line, kTitleSum);
    SetLineAmount(line++, 3712.5L);
  }
  for (; line < kLines; ++line) {
    StoreLineText(line, ShortStr(16, ' ') + "Leitung verlegen");
    SetLineType(line, kTextLine);
  }
  StoreLineText(kLines, ShortStr(16, ' ') + "Verteiler (Zentrale) setzen");
  SetLineType(kLines, kTextLine);
}

void BM_SearchToTheLastLine(benchmark::State& state) {
  BuildDocument();
  auto& s = searchSettings();
  s.term = "ZENTRALE";
  s.wholeWords = true;
  bench::TimedLoop(state, "search", [&] {
    editor().CursorLine = 1;
    editor().CursorRow = 1;
    if (!RunSearch(false)) state.SkipWithError("not found");
  });
}

// Five runs of `iterations` each.
void Runs(benchmark::internal::Benchmark* b, int iterations) {
  b->Iterations(iterations)
      ->Repetitions(bench::kRuns)
      ->ReportAggregatesOnly(true)
      ->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_SearchToTheLastLine)->Apply([](benchmark::internal::Benchmark* b) { Runs(b, 10); });

void BM_Renumber(benchmark::State& state) {
  BuildDocument();
  bench::TimedLoop(state, "renumbering", [] { RenumberDocument(); });
  if (GetPositionNumber(2).find("1.01") == ShortStr::npos) state.SkipWithError("not renumbered");
}
BENCHMARK(BM_Renumber)->Apply([](benchmark::internal::Benchmark* b) { Runs(b, 50); });

void BM_Outline(benchmark::State& state) {
  BuildDocument();
  bench::TimedLoop(state, "outline", [&] {
    const auto groups = CollectOutline();
    std::vector<ShortStr> lines;
    lines.reserve(groups.size());
    for (const auto& group : groups) lines.push_back(OutlineListLine(group));
    benchmark::DoNotOptimize(lines);
    if (groups.size() != kTitles) state.SkipWithError("groups missing");
  });
}
BENCHMARK(BM_Outline)->Apply([](benchmark::internal::Benchmark* b) { Runs(b, 500); });

}  // namespace

int main(int argc, char** argv) {
  if (!bench::RunBenchmarks(&argc, argv)) return 1;
  std::printf("\nTitles, search and outline on 30,002 lines, per operation:\n");
  bench::PrintBar("search to the last line", "search", 20e-3);
  bench::PrintBar("renumbering", "renumbering", 100e-3);
  bench::PrintBar("outline", "outline", 100e-3);
  return 0;
}
