// The outgoing-invoice book of a large installation: 1,000,000 entries with
// their companion records. Beside the booking and the list, the same run
// times what they cannot do without, taking turns with them: a plain read()
// of the book and of the companion into a buffer allocated once, and a
// durable append of one entry and its companion record. Booking one
// more invoice should take at most 2 x (the book's read + the append), the
// first list of the book by date in
// a process at most 20 x the read of both files; the ratios of the medians
// of at least 7 runs, by wall and by CPU time, are printed at the end with
// each step's range and system calls.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/referencetimes.h"
#include "costing/invoicebookcommands.h"
#include "costing/invoicebooking.h"
#include "documents/addressblock.h"
#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "foundation/daynumber.h"
#include "foundation/isam.h"
#include "foundation/isamdurable.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "platform/io/messagebox.h"

namespace {

using namespace costing;

constexpr int kEntries = 1000000;

std::string& Directory() {
  static std::string dir;
  if (dir.empty()) {
    // TMPDIR, so that the durable steps can be measured on a real disk.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "trelmoskar-rabuch-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    dir = pattern + "/";
  }
  return dir;
}

// 1,000,000 invoices over three years, with their address records.
void WriteBook() {
  std::string book, companion;
  book.reserve(kEntries * 53);
  companion.reserve(kEntries * 205);
  const foundation::DayNumber first = foundation::DMYToDayNumber(1, 1, 1999);
  for (int i = 0; i < kEntries; ++i) {
    InvoiceBookRecord r;
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    r.number = "B" + std::to_string(1000000 + i);
    r.customerNumber = std::to_string(10000 + i % 5000);
    const foundation::DayNumber day = first + static_cast<foundation::DayNumber>((int64_t{i} * 7919) % 1095);
    r.dueDate = day + 30;
    r.cashDiscountDate = day + 10;
    r.name = "Kunde " + std::to_string(i % 5000);
    r.amount = Real48(100 + i % 977);
    r.vat = Real48(16 + i % 97);
    r.setDate(foundation::DateToMaskStr("dd.mm.yy", day));
    book.append(reinterpret_cast<const char*>(&r), sizeof r);
    InvoiceBookAddressRecord a;
    std::memset(static_cast<void*>(&a), 0, sizeof a);
    a.line1 = "Firma";
    a.nameContinuation = "GmbH";
    companion.append(reinterpret_cast<const char*>(&a), sizeof a);
  }
  std::ofstream(Directory() + "rabuch.dat", std::ios::binary) << book;
  std::ofstream(Directory() + "rabuch.zus", std::ios::binary) << companion;
}

// An invoice of 20 positions, dated 15.03.01.
void MakeInvoice() {
  documents::AllocateLineStore(200, 50);
  auto& fields = documents::headerFields();
  fields[documents::kDateField] = documents::FieldPlace{2, 60};
  fields[documents::kDocumentNumberField] = documents::FieldPlace{3, 60};
  documents::StoreLineText(2, std::string(59, ' ') + "15.03.01");
  documents::SetLineType(2, documents::kTextLine);
  for (int k = 1; k <= 20; ++k) {
    const int line = 10 + k;
    documents::SetLineType(line, documents::kShortPosition);
    documents::SetPositionNumber(line, std::to_string(k) + ".01");
    documents::SetLineQuantity(line, 2, 2);
    documents::SetLineUnitPrice(line, 12.5L);
    documents::RecalcPositionTotal(line);
  }
  auto& header = documents::lineStore().header;
  header.addressKey = "Mustermann Bau GmbH";
  header.paymentDays = 30;
  documents::editor().CursorLine = 100;
}

void Prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  foundation::config().pathTable[foundation::kClientDirectory] = Directory();
  foundation::config().vatRate = Real48(16.0L);
  documents::settings().AccountingSplitSetting = '0';
  documents::settings().AutomaticMode = true;
  WriteBook();
  MakeInvoice();
}

// Each step runs at least this often, its figure the median of the runs.
constexpr int kRunsEach = 7;

// One entry and its companion record appended and flushed to disk, to files
// of their own in the book's directory; false when that failed.
bool DurableAppend() {
  static const std::string entry(kBookRecordSize, 'e'), address(kCompanionRecordSize, 'a');
  const auto append = [](const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    const bool ok = fd >= 0 &&
                    ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                    ::fdatasync(fd) == 0;
    if (fd >= 0) ::close(fd);
    bench::ReferenceCalls() += 2;  // write, flush
    return ok;
  };
  return append(Directory() + "append.dat", entry) && append(Directory() + "append.zus", address);
}

// The booking and the list against their references.
void PrintInvoiceBookRatios() {
  std::printf("\n");
  bench::PrintRatio("booking into 1,000,000 entries / (read of rabuch.dat + durable append), in turn",
                    "booking", {"read, in turn", "durable append"}, 2.0);
  bench::PrintRatio("first list of 1,000,000 entries by date / read of both files", "first list",
                    {"read of rabuch.dat", "read of rabuch.zus"}, 20.0);
  bench::PrintRatio("repeated list of 1,000,000 entries by date / read of both files", "repeated list",
                    {"read of rabuch.dat", "read of rabuch.zus"}, 20.0);
  bench::PrintRatio("booking with the set journal kill-safe only / journal off", "booking, kill-safe only",
                    {"booking, set journal off"}, 1.2);
}

// The booking against its references taken in turns with it: round by
// round, the read of the book into its reused buffer, the durable append and
// the booking, so that all three meet the same state of a disk that other
// programs share.
void BM_BookInvoiceIntoALargeBook(benchmark::State& state) {
  Prepare();
  static bench::ReferenceBuffer buffer;
  bench::ReadInto(Directory() + "rabuch.dat", buffer);
  int number = 0;
  bool ok = true;
  for (auto _ : state) {
    bench::InTurns(
        kRunsEach,
        {{"read, in turn",
          [] { benchmark::DoNotOptimize(bench::ReadInto(Directory() + "rabuch.dat", buffer)); }},
         {"durable append", [&] { ok = DurableAppend() && ok; }},
         {"booking", [&] { ok = BookInvoice("") && ok; },
          [&] { documents::StoreLineText(3, std::string(59, ' ') + "N" + std::to_string(++number)); }}});
  }
  if (!ok) state.SkipWithError("the append or the booking failed");
}
BENCHMARK(BM_BookInvoiceIntoALargeBook)->Unit(benchmark::kMillisecond)->Iterations(1);

// The record sets' before-image journal durable (the default), kill-safe
// only and off, booking after booking in turns: the ratios of the medians.
void BM_BookInvoiceWithAndWithoutTheSetJournal(benchmark::State& state) {
  Prepare();
  int number = 0;
  struct Variant {
    bool journal, durable;
    const char* step;
  };
  constexpr Variant kVariants[] = {{true, true, "booking, durable"},
                                   {true, false, "booking, kill-safe only"},
                                   {false, false, "booking, set journal off"}};
  bool ok = true;
  std::vector<bench::Side> sides;
  for (const Variant& v : kVariants)
    sides.push_back({v.step, [&] { ok = BookInvoice("") && ok; },
                     [&, v] {
                       foundation::isamSettings().journal = v.journal;
                       foundation::isamDurable() = v.durable;
                       documents::StoreLineText(3, std::string(59, ' ') + "J" + std::to_string(++number));
                     }});
  for (auto _ : state) bench::InTurns(kRunsEach, sides);
  if (!ok) state.SkipWithError("the booking failed");
  foundation::isamSettings().journal = true;
  foundation::isamDurable() = true;
  const auto median = [](const char* step) { return bench::SpreadOf(step, &bench::Sample::wall).median; };
  const double durable = median(kVariants[0].step), killSafe = median(kVariants[1].step),
               off = median(kVariants[2].step);
  state.counters["durable_ms"] = durable * 1e3;
  state.counters["killsafe_ms"] = killSafe * 1e3;
  state.counters["journal_off_ms"] = off * 1e3;
  state.counters["killsafe/off"] = off > 0 ? killSafe / off : 0.0;
}
BENCHMARK(BM_BookInvoiceWithAndWithoutTheSetJournal)->Unit(benchmark::kMillisecond)->Iterations(1);

// Lists the book by date as the command does, the pick list taking its lines
// as a screen page would (the first 25); the entries listed.
std::size_t ListTheBook() {
  std::size_t listed = 0;
  auto& d = invoiceBookCommandDialogs();
  d.printBook = [](InvoiceBookPrintParams& p) {
    p.byDate = true;
    p.byNumber = false;
    return true;
  };
  d.showList = [&](const ShortStr&, std::size_t count, const std::function<ShortStr(std::size_t)>& line) {
    listed = count;
    for (std::size_t i = 0; i < std::min<std::size_t>(count, 25); ++i) benchmark::DoNotOptimize(line(i));
  };
  RunInvoiceBookCommand('d');
  return listed;
}

// The first list of a process, which finds no memory the program used before:
// a process of its own, forked before anything was listed, which sends its
// times back; false when entries were missing.
bool FirstListInAProcess() {
  int pipe[2];
  if (::pipe(pipe) != 0) std::abort();
  const pid_t child = ::fork();
  if (child == 0) {
    const bench::StepStart start;
    const std::size_t listed = ListTheBook();
    bench::Record("first list", start);
    bench::Sample s = bench::Samples()["first list"].back();
    if (listed < kEntries) s.wall = -1;
    ::_exit(::write(pipe[1], &s, sizeof s) == sizeof s ? 0 : 1);
  }
  ::close(pipe[1]);
  bench::Sample s;
  const bool got = ::read(pipe[0], &s, sizeof s) == sizeof s;
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!got || s.wall < 0) return false;
  bench::Samples()["first list"].push_back(s);
  return true;
}

// The lists against the read of both files into a buffer allocated once
// (what a list cannot do without), in turns: one run of each per round.
// The repeated list follows a list made before the rounds, untimed. The
// first list's process is forked from the bench: the reads' buffers are
// kept out of it, so that the fork leaves them no copy-on-write to pay.
void BM_ListsAndTheirReferencesInTurns(benchmark::State& state) {
  Prepare();
  static bench::ReferenceBuffer book, companion;
  bool complete = ListTheBook() >= kEntries;
  bench::ReadInto(Directory() + "rabuch.dat", book);
  bench::ReadInto(Directory() + "rabuch.zus", companion);
  for (auto _ : state) {
    bench::InTurns(
        kRunsEach,
        {{"read of rabuch.dat",
          [] { benchmark::DoNotOptimize(bench::ReadInto(Directory() + "rabuch.dat", book)); }},
         {"read of rabuch.zus",
          [] { benchmark::DoNotOptimize(bench::ReadInto(Directory() + "rabuch.zus", companion)); }},
         {"first list", [&] { complete = FirstListInAProcess() && complete; }, {}, {}, 1, false},
         {"repeated list", [&] { complete = ListTheBook() >= kEntries && complete; }}});
  }
  if (!complete) state.SkipWithError("entries missing from the list");
}
BENCHMARK(BM_ListsAndTheirReferencesInTurns)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  plat::setMessageBoxHook([](const plat::MessageBoxRequest&) { return plat::ModalResult::Ok; });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  PrintInvoiceBookRatios();
  benchmark::Shutdown();
  std::filesystem::remove_all(Directory());
  return 0;
}
