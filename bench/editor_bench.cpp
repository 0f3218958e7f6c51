// The document editor on a full document: 30,002 lines holding 9,999
// positions with a text line each and running text between them. Measures
// one typed character, Enter on a position line, page down, a typed
// character that wraps a word into the next line, and pasting 1,000 copied
// lines with their position records, all without painting (the plain view
// draws nothing). Targets: 1 ms for each key, 50 ms for the paste. The end
// prints each case's median per operation by wall and CPU time with its range
// and the system calls of the file layer per operation (the document is in
// memory: none) against its bar: the keys timed in seven runs of 10,000, the
// word wrap and the paste each on its own (200 and 20 of them).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/benchdocument.h"
#include "bench/referencetimes.h"
#include "documents/commandtable.h"
#include "documents/documentview.h"
#include "documents/keyhandler.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/markedrange.h"
#include "platform/clipboard.h"

namespace {

using namespace documents;

constexpr int kLines = 30002;
constexpr int kPositions = 9999;
constexpr int kPasteLines = 1000;
constexpr int kLastTextLine = 28000;
// The last two positions and the running text after them.
constexpr int kCopyFrom = 20 + 2 * (kPositions - 2);
const ShortStr kFullText = ShortStr(16, ' ') + "eins zwei drei vier fuenf sechs sieben ende";

void BuildDocument() {
  bench::FillLargeDocument(kLines, kPositions, 20, kLastTextLine, kFullText);
  ResetEditorState();
  plat::Clipboard::useMemoryStore(true);
  RegisterEditingOperations();
}

void PlaceCursor(int line, int column) {
  auto& ed = editor();
  ed.CursorLine = line;
  ed.CursorRow = 5;
  ed.CursorColumn = column;
  ReadLine(line);
}

void BM_TypedCharacter(benchmark::State& state) {
  BuildDocument();
  bench::TimedLoop(state, "typed character", [] {
    PlaceCursor(15001, 20);
    HandleDocumentKey('x');
  });
}

// The keys: seven runs of 10,000 each.
void Keys(benchmark::internal::Benchmark* b) {
  b->Iterations(10000)->Repetitions(bench::kRuns)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_TypedCharacter)->Apply(Keys);

void BM_EnterOnPosition(benchmark::State& state) {
  BuildDocument();
  bench::TimedLoop(state, "Enter on a position", [] {
    PlaceCursor(15000, 8);
    HandleDocumentKey(13);
  });
}
BENCHMARK(BM_EnterOnPosition)->Apply(Keys);

void BM_PageDown(benchmark::State& state) {
  BuildDocument();
  bench::TimedLoop(state, "page down", [] {
    PlaceCursor(15000, 16);
    HandleDocumentKey(81 << 8);
  });
}
BENCHMARK(BM_PageDown)->Apply(Keys);

void BM_WordWrap(benchmark::State& state) {
  BuildDocument();
  editor().InsertMode = true;
  for (auto _ : state) {
    state.PauseTiming();
    StoreLineText(15001, kFullText);
    PlaceCursor(15001, 20);
    state.ResumeTiming();
    // The last word wraps in front of the position line below: a line is inserted.
    const bench::StepStart start;
    HandleDocumentKey('x');
    bench::Record("word wrap", start);
    state.PauseTiming();
    if (LineTypeOf(15002) == kShortPosition) state.SkipWithError("the word did not wrap");
    DeleteLines(15002, 1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WordWrap)->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_Paste1000Lines(benchmark::State& state) {
  BuildDocument();
  plat::Clipboard::setData(plat::Clipboard::registerFormat(kPrivateClipboardFormat),
                           BuildLineStream(kCopyFrom, kCopyFrom + kPasteLines - 1));
  const auto positions = lineStore().positions;
  for (auto _ : state) {
    PlaceCursor(5000, 16);
    const bench::StepStart start;
    RunCommandOperation(42);
    bench::Record("paste of 1,000 lines", start);
    state.PauseTiming();
    if (LineTypeOf(5000) != kShortPosition) state.SkipWithError("nothing was pasted");
    DeleteLines(5000, kPasteLines);
    lineStore().positions = positions;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Paste1000Lines)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::RunBenchmarks(&argc, argv)) return 1;
  std::printf("\nThe editor on 30,002 lines, per operation:\n");
  for (const char* key : {"typed character", "Enter on a position", "page down", "word wrap"})
    bench::PrintBar(key, key, 1e-3);
  bench::PrintBar("paste of 1,000 lines", "paste of 1,000 lines", 50e-3);
  return 0;
}
