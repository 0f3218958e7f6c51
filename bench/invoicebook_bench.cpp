// The outgoing-invoice book of a large installation: 1,000,000 entries with
// their companion records. Beside the booking and the list, the same run
// times what they cannot do without: a plain read() of the book and of the
// companion, and a durable append of one entry and its companion record.
// Booking one more invoice should take at most 2 x (the book's read + the
// append), listing the book by date at most 20 x the read of both files; the
// ratios are printed at the end.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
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
#include "foundation/startconfig.h"
#include "platform/messagebox.h"

namespace {

using namespace costing;

constexpr int kEntries = 1000000;

std::string& Directory() {
  static std::string dir;
  if (dir.empty()) {
    char pattern[] = "/tmp/trelmoskar-rabuch-bench-XXXXXX";
    dir = std::string(mkdtemp(pattern)) + "/";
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
  foundation::config().pathTable[11] = Directory();
  foundation::config().vatRate = Real48(16.0L);
  documents::settings().AccountingSplitSetting = '0';
  documents::settings().AutomaticMode = true;
  WriteBook();
  MakeInvoice();
}

// The references: what reading the files and appending an entry cost on
// this machine, without anything of the book's own.
void BM_ReadTheBook(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(bench::PlainRead(Directory() + "rabuch.dat").size());
    bench::RecordTime("read book", start);
  }
}
BENCHMARK(BM_ReadTheBook)->Unit(benchmark::kMillisecond);

void BM_ReadTheCompanion(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(bench::PlainRead(Directory() + "rabuch.zus").size());
    bench::RecordTime("read companion", start);
  }
}
BENCHMARK(BM_ReadTheCompanion)->Unit(benchmark::kMillisecond);

// One entry and its companion record appended and flushed to disk, to files
// of their own in the book's directory.
void BM_DurableAppend(benchmark::State& state) {
  Prepare();
  const std::string entry(kBookRecordSize, 'e'), address(kCompanionRecordSize, 'a');
  const auto append = [](const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    const bool ok = fd >= 0 &&
                    ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                    ::fdatasync(fd) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
  };
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!append(Directory() + "append.dat", entry) || !append(Directory() + "append.zus", address))
      state.SkipWithError("the append failed");
    bench::RecordTime("append", start);
  }
}
BENCHMARK(BM_DurableAppend)->Unit(benchmark::kMillisecond);

// The booking and the list against their references.
void PrintInvoiceBookRatios() {
  const auto time = [](const char* step) { return bench::FastestTime(step); };
  const double booking = time("booking"), list = time("list"), book = time("read book"),
               companion = time("read companion"), append = time("append");
  if (booking > 0 && book + append > 0)
    std::printf("booking into %d entries: %.2f x (read of rabuch.dat + append) (at most 2)\n", kEntries,
                booking / (book + append));
  if (list > 0 && book + companion > 0)
    std::printf("list of %d entries by date: %.2f x the read of both files (at most 20)\n", kEntries,
                list / (book + companion));
}

void BM_BookInvoiceIntoALargeBook(benchmark::State& state) {
  Prepare();
  int number = 0;
  for (auto _ : state) {
    const std::string text = "N" + std::to_string(++number);
    documents::StoreLineText(3, std::string(59, ' ') + text);
    const auto start = std::chrono::steady_clock::now();
    if (!BookInvoice("")) state.SkipWithError("the booking failed");
    bench::RecordTime("booking", start);
  }
}
BENCHMARK(BM_BookInvoiceIntoALargeBook)->Unit(benchmark::kMillisecond);

// The record sets' before-image journal durable (the default), kill-safe
// only and off, booking after booking in the same run: the ratios of the
// times.
void BM_BookInvoiceWithAndWithoutTheSetJournal(benchmark::State& state) {
  Prepare();
  int number = 0;
  struct Variant {
    bool journal, durable;
  };
  constexpr Variant kVariants[] = {{true, true}, {true, false}, {false, false}};
  double seconds[3] = {};
  for (auto _ : state) {
    for (int v = 0; v < 3; ++v) {
      foundation::isamSettings().journal = kVariants[v].journal;
      foundation::isamDurable() = kVariants[v].durable;
      documents::StoreLineText(3, std::string(59, ' ') + "J" + std::to_string(++number));
      const auto start = std::chrono::steady_clock::now();
      if (!BookInvoice("")) state.SkipWithError("the booking failed");
      seconds[v] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  }
  foundation::isamSettings().journal = true;
  foundation::isamDurable() = true;
  const double n = static_cast<double>(state.iterations());
  state.counters["durable_ms"] = seconds[0] * 1e3 / n;
  state.counters["killsafe_ms"] = seconds[1] * 1e3 / n;
  state.counters["journal_off_ms"] = seconds[2] * 1e3 / n;
  state.counters["killsafe/off"] = seconds[2] > 0 ? seconds[1] / seconds[2] : 0.0;
}
BENCHMARK(BM_BookInvoiceWithAndWithoutTheSetJournal)->Unit(benchmark::kMillisecond);

void BM_ListTheBookByDate(benchmark::State& state) {
  Prepare();
  std::size_t listed = 0;
  auto& d = invoiceBookCommandDialogs();
  d.printBook = [](InvoiceBookPrintParams& p) {
    p.byDate = true;
    p.byNumber = false;
    return true;
  };
  d.showList = [&](const ShortStr&, const std::vector<ShortStr>& lines) { listed = lines.size(); };
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    RunInvoiceBookCommand('d');
    bench::RecordTime("list", start);
  }
  if (listed < kEntries) state.SkipWithError("entries missing from the list");
}
BENCHMARK(BM_ListTheBookByDate)->Unit(benchmark::kMillisecond);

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
