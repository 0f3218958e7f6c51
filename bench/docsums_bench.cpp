// RecalculateAllSums on a document of 30,000 lines and 9,999 positions: the
// positions with a sum, VAT and cash-discount line, followed by 20,000 text
// lines; the same with the 20,000 lines unmatched closing brackets ")"; and
// with 100 closing brackets near the end. The documents with brackets should
// take at most twice as long as the one without. The end prints the ratios
// of the medians of seven runs (each 20 recalculations) by wall and by CPU
// time, each median with its range and the system calls of a recalculation
// (it makes none: the document is in memory).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/referencetimes.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "foundation/startconfig.h"

namespace {

using namespace documents;

constexpr int kLines = 30000;
constexpr int kPositions = 9999;
constexpr int kOtherLines = 20000;

enum class Brackets { None, Unmatched, HundredNearTheEnd };

void BuildDocument(Brackets brackets) {
  foundation::ResetConfig();
  ResetLineStore();
  ResetEditorState();
  AllocateLineStore(kLines, kPositions);
  editor().NoRedraw = true;
  foundation::config().vatRate = foundation::Real48(16.0L);
  int line = 1;
  for (int k = 1; k <= kPositions; ++k, ++line) {
    StoreLineText(line, "");
    SetLineType(line, kShortPosition);
    SetPositionNumber(line, std::to_string(k));
    SetLineText(line, "Position");
    SetLineQuantity(line, 2, 1 + k % 7);
    SetLineUnitPrice(line, (k % 1000) * 0.37L);
    RecalcPositionTotal(line);
  }
  for (int k = 0; k < kOtherLines; ++k, ++line) {
    const bool bracket = brackets == Brackets::Unmatched ||
                         (brackets == Brackets::HundredNearTheEnd && k >= kOtherLines - 100);
    StoreLineText(line, bracket ? "               )" : "Text");
    SetLineType(line, bracket ? kCloseBracketLine : kTextLine);
  }
  for (int type : {kSumLine, kVatLine, kCashDiscountSumLine}) {
    StoreLineText(line, "");
    SetLineType(line++, type);
  }
}

const char* const kSteps[] = {"no brackets", "20,000 unmatched", "100 near the end"};

void BM_RecalculateAllSums(benchmark::State& state) {
  const auto brackets = static_cast<Brackets>(state.range(0));
  BuildDocument(brackets);
  bench::TimedLoop(state, kSteps[state.range(0)], [] { benchmark::DoNotOptimize(RecalculateAllSums()); });
}

// Five rounds in which each document takes its turn, a run of 20
// recalculations each, so that every ratio compares runs taken moments apart.
void RegisterInTurns() {
  for (int round = 0; round < bench::kRuns; ++round)
    for (const Brackets brackets : {Brackets::None, Brackets::Unmatched, Brackets::HundredNearTheEnd})
      benchmark::RegisterBenchmark("BM_RecalculateAllSums", BM_RecalculateAllSums)
          ->ArgName("brackets")
          ->Arg(static_cast<int>(brackets))
          ->Iterations(20)
          ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  RegisterInTurns();
  if (!bench::RunBenchmarks(&argc, argv)) return 1;
  std::printf("\nAll sums of 30,000 lines recalculated, per recalculation:\n");
  bench::PrintRatio("20,000 unmatched brackets / none", kSteps[1], {kSteps[0]}, 2.0);
  bench::PrintRatio("100 brackets near the end / none", kSteps[2], {kSteps[0]}, 2.0);
  return 0;
}
