// RecalculateAllSums on a document of 30,000 lines and 9,999 positions: the
// positions with a sum, VAT and cash-discount line, followed by 20,000 text
// lines; the same with the 20,000 lines unmatched closing brackets ")"; and
// with 100 closing brackets near the end. The documents with brackets should
// take at most twice as long as the one without.

#include <benchmark/benchmark.h>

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

void BM_RecalculateAllSums(benchmark::State& state) {
  BuildDocument(static_cast<Brackets>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(RecalculateAllSums());
}

BENCHMARK(BM_RecalculateAllSums)
    ->ArgName("brackets")
    ->Arg(static_cast<int>(Brackets::None))
    ->Arg(static_cast<int>(Brackets::Unmatched))
    ->Arg(static_cast<int>(Brackets::HundredNearTheEnd))
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
