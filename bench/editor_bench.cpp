// The document editor on a full document: 30,002 lines holding 9,999
// positions with a text line each and running text between them. Measures
// one typed character, Enter on a position line, page down, a typed
// character that wraps a word into the next line, and pasting 1,000 copied
// lines with their position records, all without painting (the plain view
// draws nothing). Targets: 1 ms for each key, 50 ms for the paste.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/benchdocument.h"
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
  for (auto _ : state) {
    PlaceCursor(15001, 20);
    HandleDocumentKey('x');
  }
}
BENCHMARK(BM_TypedCharacter)->Unit(benchmark::kMicrosecond);

void BM_EnterOnPosition(benchmark::State& state) {
  BuildDocument();
  for (auto _ : state) {
    PlaceCursor(15000, 8);
    HandleDocumentKey(13);
  }
}
BENCHMARK(BM_EnterOnPosition)->Unit(benchmark::kMicrosecond);

void BM_PageDown(benchmark::State& state) {
  BuildDocument();
  for (auto _ : state) {
    PlaceCursor(15000, 16);
    HandleDocumentKey(81 << 8);
  }
}
BENCHMARK(BM_PageDown)->Unit(benchmark::kMicrosecond);

void BM_WordWrap(benchmark::State& state) {
  BuildDocument();
  editor().InsertMode = true;
  for (auto _ : state) {
    state.PauseTiming();
    StoreLineText(15001, kFullText);
    PlaceCursor(15001, 20);
    state.ResumeTiming();
    // The last word wraps in front of the position line below: a line is inserted.
    HandleDocumentKey('x');
    state.PauseTiming();
    if (LineTypeOf(15002) == kShortPosition) state.SkipWithError("the word did not wrap");
    DeleteLines(15002, 1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WordWrap)->Unit(benchmark::kMicrosecond);

void BM_Paste1000Lines(benchmark::State& state) {
  BuildDocument();
  plat::Clipboard::setData(plat::Clipboard::registerFormat(kPrivateClipboardFormat),
                           BuildLineStream(kCopyFrom, kCopyFrom + kPasteLines - 1));
  const auto positions = lineStore().positions;
  for (auto _ : state) {
    PlaceCursor(5000, 16);
    RunCommandOperation(42);
    state.PauseTiming();
    if (LineTypeOf(5000) != kShortPosition) state.SkipWithError("nothing was pasted");
    DeleteLines(5000, kPasteLines);
    lineStore().positions = positions;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Paste1000Lines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
