// Saving and reading a document of 30,000 lines with 9,999 positions,
// against what the disk work alone costs in the same run: the save against
// a durable write of the same bytes (temporary file, write, flush, rename,
// directory flush), the read against the bench's own read of the file into a
// buffer allocated once in huge pages, as the store's lines lie where the
// system has them (and, beside it, into ordinary pages), with a floor
// program of the least a read does taking its turn too. Every comparison
// takes turns, one run of each side per round. Targets: save at most 2 x,
// read at most 1.6 x the reference or 1.15 x the floor; the ratios of the medians of at least 7 runs, by wall
// and by CPU time, are printed at the end with each step's range and system
// calls.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/benchdocument.h"
#include "bench/referencetimes.h"
#include "documents/docfile.h"
#include "documents/docrecords.h"
#include "documents/docservices.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "platform/io/largememory.h"
#include "platform/io/messagebox.h"

namespace {

using namespace documents;

constexpr int kLines = 30002;
constexpr int kPositions = 9999;

// A directory of its own under TMPDIR (else /tmp), named in lower case: the
// program lower-cases a name it is given, and a directory with capitals in
// its name is then found by searching its parent entry by entry on every
// read, which is the cost of the parent's size, not of the document.
std::string& Directory() {
  static std::string dir;
  if (dir.empty()) {
    const char* temporary = std::getenv("TMPDIR");
    const std::string base = std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
                             "/trelmoskar-docfile-bench-";
    for (int attempt = 0; dir.empty(); ++attempt) {
      const std::string candidate = base + std::to_string(::getpid()) + "-" + std::to_string(attempt);
      if (::mkdir(candidate.c_str(), 0700) == 0) {
        dir = candidate + "/";
      } else if (errno != EEXIST) {
        std::perror(candidate.c_str());
        std::exit(1);
      }
    }
  }
  return dir;
}

std::string DocumentPath() {
  return Directory() + "gross.qov";
}

// Positions with a text line each, running text after them.
void BuildDocument() {
  bench::FillLargeDocument(kLines, kPositions, 2, kLines - 2,
                           ShortStr(16, ' ') + "eins zwei drei vier fuenf sechs sieben acht neun ende");
}

void Prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& config = foundation::config();
  for (int slot :
       {foundation::kDocumentDirectory, foundation::kNetworkUserDirectory, foundation::kClientDirectory})
    config.pathTable[slot] = Directory();
  config.vatRate = foundation::Real48(16.0L);
  // The desktop's recent-documents list is written after the save, a file
  // of its own: timed here is the document's file.
  services().addToRecentDocuments = [](const ShortStr&) {};
  BuildDocument();
  documentFile().FileName = DocumentPath();
  documentFile().DisplayName = "gross";
  if (!WriteDocumentFile()) std::fprintf(stderr, "the document could not be written\n");
}

// The save and the durable write take turns this often each, their figures
// the medians of the runs.
constexpr int kRunsEach = 9;

// The same bytes written as safely as any file is: temporary file, write,
// flush, rename over the file, flush the directory; false when that failed.
bool DurableWrite(const std::vector<char>& bytes) {
  const std::string copy = Directory() + "kopie.qov", temporary = Directory() + ".kopie.tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
            ::fdatasync(fd) == 0;
  if (fd >= 0) ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), copy.c_str()) == 0;
  const int dir = ::open(Directory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ok = ok && dir >= 0 && ::fsync(dir) == 0;
  if (dir >= 0) ::close(dir);
  bench::ReferenceCalls() += 3;  // write, flush, directory flush
  return ok;
}

// The save and the durable write of its bytes in turns, one run of each per
// round.
void BM_SaveAndDurableWriteInTurns(benchmark::State& state) {
  Prepare();
  std::vector<char> bytes;
  bytes.resize(bench::ReadInto(DocumentPath(), bytes));
  bool ok = true;
  for (auto _ : state)
    bench::InTurns(kRunsEach, {{"save", [&] { ok = WriteDocumentFile() && ok; }},
                               {"durable write", [&] { ok = DurableWrite(bytes) && ok; }}});
  if (!ok) state.SkipWithError("a save or a write failed");
}
BENCHMARK(BM_SaveAndDurableWriteInTurns)->Unit(benchmark::kMillisecond)->Iterations(1);

// Rounds in which the document's read and the bench's own reads of the file
// take turns, so that each ratio compares runs taken moments apart on a
// machine in the same state: run as series one after the other, a later
// step finds the machine warmed by the earlier ones.
constexpr int kReadRounds = 21;
// Untimed rounds first: a read alternates between two line blocks (the
// store's and the staging block, swapped on every read), and each read
// finds its memory faulted in only after these.
constexpr int kWarmRounds = 2;

// The document read, with every position reached when `reachPositions`.
bool ReadTheDocument(bool reachPositions) {
  PositionRecords& positions = lineStore().positions;
  const bool ok = ReadDocument(false, DocumentPath());
  if (reachPositions) benchmark::DoNotOptimize(positions.made(positions.size()));
  return ok;
}

// The buffers the file is read into, allocated once: in ordinary pages, and
// in huge pages as the store's line block lies where the system has them.
std::vector<char>& ReferenceBuffer() {
  static std::vector<char> buffer;
  return buffer;
}
using HugeBuffer = std::vector<char, plat::LargeAllocator<char>>;
HugeBuffer& HugeReferenceBuffer() {
  static HugeBuffer buffer;
  return buffer;
}

// The floor of a read on this machine: the file read straight into one of
// two blocks in huge pages, in turn (as a read fills the staging block and
// swaps it with the store's), and one pass over every record's kind, as the
// least a read can do to tell lines from the other records.
std::size_t FloorRead() {
  static HugeBuffer blocks[2];
  static int next = 0;
  HugeBuffer& block = blocks[next];
  next ^= 1;
  const std::size_t size = bench::ReadInto(DocumentPath(), block);
  std::array<uint32_t, 256> kinds{};
  for (std::size_t at = 0; at + kDocumentRecordSize <= size; at += kDocumentRecordSize)
    ++kinds[static_cast<uint8_t>(block[at])];
  benchmark::DoNotOptimize(kinds);
  return size;
}

void CheckReadDocument(benchmark::State& state) {
  const PositionRecords& positions = lineStore().positions;
  if (HighestUsedLine() < kLines - 2) state.SkipWithError("lines missing after the read");
  if (positions[kPositions].number != std::to_string(kPositions))
    state.SkipWithError("a position differs after the read");
}

// The document read (the step "read") taking turns with the file read into
// a buffer allocated once, into such a buffer in huge pages, and with the
// floor program.
void BM_ReadsTakingTurns(benchmark::State& state) {
  Prepare();
  bool ok = true;
  for (auto _ : state)
    bench::InTurns(
        kReadRounds,
        {{"read", [&] { ok = ReadTheDocument(false) && ok; }},
         {"read into a buffer",
          [] { benchmark::DoNotOptimize(bench::ReadInto(DocumentPath(), ReferenceBuffer())); }},
         {"read into huge pages",
          [] { benchmark::DoNotOptimize(bench::ReadInto(DocumentPath(), HugeReferenceBuffer())); }},
         {"floor: two huge blocks", [] { benchmark::DoNotOptimize(FloorRead()); }}},
        kWarmRounds);
  if (!ok) state.SkipWithError("the read failed");
  CheckReadDocument(state);
}
BENCHMARK(BM_ReadsTakingTurns)->Unit(benchmark::kMillisecond)->Iterations(1);

// A read leaves its position records as the file holds them and decodes
// each when the program first reaches it: this step is the read and that
// work together, taking turns with the read into a buffer as well.
void BM_ReadDocumentAndItsPositions(benchmark::State& state) {
  Prepare();
  bool ok = true;
  for (auto _ : state)
    bench::InTurns(kReadRounds,
                   {{"read, every position reached", [&] { ok = ReadTheDocument(true) && ok; }},
                    {"read into a buffer, in turn with the positions",
                     [] { benchmark::DoNotOptimize(bench::ReadInto(DocumentPath(), ReferenceBuffer())); }}},
                   kWarmRounds);
  if (!ok) state.SkipWithError("the read failed");
  CheckReadDocument(state);
}
BENCHMARK(BM_ReadDocumentAndItsPositions)->Unit(benchmark::kMillisecond)->Iterations(1);

void PrintRatios() {
  std::printf("\n");
  bench::PrintRatio("save of 30,000 lines / durable write of its bytes, in turns", "save", {"durable write"},
                    2.0);
  // The bar is set against the reference in pages of the size the store's
  // lines lie in, or against the floor program, which shows how near that
  // bar lies to what this machine can do at all: the read keeps the one or
  // the other.
  bench::PrintRatio("read of 30,000 lines / read of the file into a reused buffer in huge pages", "read",
                    {"read into huge pages"}, 1.6);
  bench::PrintRatio("  floor (two huge blocks in turn, one pass over the kinds) / the same reference",
                    "floor: two huge blocks", {"read into huge pages"}, 0);
  bench::PrintRatio("  or read / floor", "read", {"floor: two huge blocks"}, 1.15);
  bench::PrintRatio("read / read into a reused buffer in ordinary pages", "read", {"read into a buffer"}, 0);
  // No bar: the read's figure leaves out the positions' decoding, which
  // follows when they are first reached; this shows the two together.
  bench::PrintRatio("read with every position reached / read into a reused buffer",
                    "read, every position reached", {"read into a buffer, in turn with the positions"}, 0);
}

}  // namespace

int main(int argc, char** argv) {
  plat::setMessageBoxHook([](const plat::MessageBoxRequest&) { return plat::ModalResult::Yes; });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  PrintRatios();
  benchmark::Shutdown();
  std::filesystem::remove_all(Directory());
  return 0;
}
