// The platform's batched reads and writes with the kernel's submission queue
// (io_uring) against the same call by call, taking turns, the ratio of the
// medians by wall and CPU time (the queue's kernel workers are threads of the
// process and count with it): eight key pages read ahead from places far
// apart in a file in the cache, as the engine reads ahead, and a durable
// chain (write, sync, write, sync) on a real disk (TMPDIR), as a durable
// change makes it. Where the queue is not faster the engine makes the calls.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/referencetimes.h"
#include "platform/io/file.h"
#include "platform/io/filebatch.h"

namespace {

constexpr int kRounds = 7;
constexpr int kPages = 8;
constexpr std::size_t kPageBytes = 1034;  // a page of an 18-byte key
constexpr int kReadsPerRun = 20000;
constexpr int kChainsPerRun = 100;

const std::string& Directory() {
  return bench::ScratchDirectory("filebatch-bench");
}

// A 16 MiB index file read in the cache, pages scattered over it.
struct ReadAhead {
  plat::File file;
  std::array<std::vector<char>, kPages> pages;
  ReadAhead() {
    const std::vector<char> bytes(std::size_t{16} << 20, 'x');
    if (!file.create(Directory() + "index") || !file.writeAt(0, bytes.data(), bytes.size())) std::abort();
    for (auto& p : pages) p.resize(kPageBytes);
  }
  void run(plat::BatchReader& reader) {
    for (int i = 0; i < kReadsPerRun; ++i) {
      std::array<plat::ReadPiece, kPages> pieces{};
      // Each page in a 2 MiB stretch of its own, none next to another.
      for (int k = 0; k < kPages; ++k)
        pieces[k] = {int64_t{k} * (2 << 20) + (int64_t{i} * 7919 % 1000) * 2048, pages[k].data(), kPageBytes};
      if (!reader.read(file, pieces.data(), kPages)) std::abort();
    }
  }
};

// A journal and a data file, each written and synced in turn.
struct DurableChain {
  plat::File journal, data;
  std::vector<char> bytes = std::vector<char>(512, 'j');
  // The data file's pages exist and are on disk, as a set's are: a change
  // overwrites them.
  DurableChain() {
    const std::vector<char> whole(64 * 4096, 'd');
    if (!journal.create(Directory() + "journal") || !data.create(Directory() + "data") ||
        !data.writeAt(0, whole.data(), whole.size()) || !data.flush())
      std::abort();
  }
  void run(plat::BatchWriter& writer) {
    for (int i = 0; i < kChainsPerRun; ++i) {
      const std::array<plat::WritePiece, 4> pieces{
          plat::WritePiece{&journal, 0, bytes.data(), bytes.size()}, plat::SyncPiece(journal),
          plat::WritePiece{&data, int64_t{i % 64} * 4096, bytes.data(), bytes.size()}, plat::SyncPiece(data)};
      if (!writer.write(pieces.data(), static_cast<int>(pieces.size()))) std::abort();
    }
  }
};

void BM_ReadsAndChainsInTurns(benchmark::State& state) {
  ReadAhead reads;
  DurableChain chains;
  plat::BatchReader queuedReader(true), plainReader(false);
  plat::BatchWriter queuedWriter(true), plainWriter(false);
  for (auto _ : state)
    bench::InTurns(kRounds,
                   {{"read ahead, queue", [&] { reads.run(queuedReader); }, {}, {}, kReadsPerRun},
                    {"read ahead, calls", [&] { reads.run(plainReader); }, {}, {}, kReadsPerRun},
                    {"durable chain, queue", [&] { chains.run(queuedWriter); }, {}, {}, kChainsPerRun},
                    {"durable chain, calls", [&] { chains.run(plainWriter); }, {}, {}, kChainsPerRun}},
                   1);
}
BENCHMARK(BM_ReadsAndChainsInTurns)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::RunBenchmarks(&argc, argv)) return 1;
  std::printf("\nkernel queue offered: %s\n", plat::KernelQueueOffered() ? "yes" : "no");
  bench::PrintRatio("eight pages read ahead through the kernel's queue / call by call", "read ahead, queue",
                    {"read ahead, calls"}, 1.0);
  bench::PrintRatio("write, sync, write, sync through the kernel's queue / call by call",
                    "durable chain, queue", {"durable chain, calls"}, 1.0);
  std::filesystem::remove_all(Directory());
  return 0;
}
