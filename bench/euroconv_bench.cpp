// eurovak on a large installation: 1,000,000 articles and 50,000 invoice-book
// bookings with their companion records, converted into staged new files,
// against a plain copy of the same files (read into a buffer allocated once,
// write, flush to disk), the two taking turns in the same run. The conversion should take at most 3 x
// the copy's time, the ratio of the medians of the runs by wall and by CPU
// time. Beside it, the time of one amount converted to euro.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/referencetimes.h"
#include "euroconv/convstate.h"
#include "euroconv/euroamount.h"
#include "euroconv/recordconv.h"
#include "euroconv/staging.h"
#include "foundation/money.h"
#include "platform/io/file.h"

namespace {

using foundation::Decimal;
using foundation::Real48;

constexpr int kArticles = 1000000;
constexpr int kBookings = 50000;

std::string Directory() {
  static const std::string dir = [] {
    // TMPDIR, so that the files can lie on a real disk.
    std::string pattern = (std::filesystem::temp_directory_path() / "euroconv-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern + "/";
  }();
  return dir;
}

void PutPrice(std::vector<uint8_t>& bytes, std::size_t at, std::mt19937& random) {
  const Decimal price = Decimal::FromUnits(static_cast<int64_t>(random() % 10000000), 2);
  euroconv::PutRealAt(bytes.data(), static_cast<int>(at), Real48(price.stored()));
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  plat::File f;
  if (!f.create(path) || !f.writeAt(0, bytes.data(), bytes.size()) || !f.close()) std::abort();
}

// The article file (kinds 1 and 3 with their prices) and the invoice book.
void BuildInstallation() {
  static bool built = false;
  if (built) return;
  built = true;
  std::mt19937 random(42);
  std::vector<uint8_t> articles(static_cast<std::size_t>(kArticles + 1) * 172);
  const int32_t length = 172;
  std::memcpy(articles.data() + 12, &length, 4);
  for (int i = 1; i <= kArticles; ++i) {
    uint8_t* r = articles.data() + i * 172;
    r[27] = i % 4 == 0 ? 3 : 1;
    if (r[27] == 1) {
      for (int k = 0; k < 26; ++k) r[29 + k] = static_cast<uint8_t>('A' + (i + k) % 26);
      for (int at : {127, 133}) PutPrice(articles, i * 172 + at, random);
    } else {
      // A shorter name, and the two three-character amount texts (one in
      // eight of them filled) as the program writes them: a name across
      // them would make every such record a log line of its own.
      for (int k = 0; k < 23; ++k) r[29 + k] = static_cast<uint8_t>('A' + (i + k) % 26);
      std::memcpy(r + 52, i % 32 == 0 ? " 25" : "   ", 3);
      std::memcpy(r + 78, "   ", 3);
      for (int k = 0; k < 7; ++k) PutPrice(articles, i * 172 + 129 + 6 * k, random);
    }
  }
  WriteFile(Directory() + "material.dat", articles);
  std::vector<uint8_t> book(static_cast<std::size_t>(kBookings) * 53),
      extra(static_cast<std::size_t>(kBookings) * 205);
  for (int i = 0; i < kBookings; ++i) {
    for (int at : {33, 39}) PutPrice(book, i * 53 + at, random);
    if (i % 2 == 0) {
      const uint8_t marker[5] = {4, 10, 10, 10, 10};
      std::memcpy(book.data() + i * 53 + 22, marker, 5);
    }
    for (int k = 0; k < 10; ++k) PutPrice(extra, i * 205 + 138 + 6 * k, random);
  }
  WriteFile(Directory() + "rabuch.dat", book);
  WriteFile(Directory() + "rabuch.zus", extra);
}

void Convert() {
  euroconv::ResetConversionState();
  euroconv::conversionState().hooks = {};
  euroconv::ConvertRecordArea(euroconv::RecordLayout("Artikel"), Directory() + "material.dat");
  euroconv::ConvertInvoiceBook(Directory());
  if (euroconv::conversionState().conversionErrorFlag || euroconv::conversionState().staged.size() != 3) {
    std::fprintf(stderr, "conversion failed\n");
    std::exit(1);
  }
}

// The same files copied the cheap way: each read into one buffer allocated
// once and reused by every run, written to a copy and its data flushed to
// disk, as eurovak flushes each staged file once.
void FlushingCopy() {
  static std::vector<char> buffer;
  for (const char* name : {"material.dat", "rabuch.dat", "rabuch.zus"}) {
    const std::size_t size = bench::ReadInto(Directory() + name, buffer);
    const std::string copy = Directory() + name + ".copy";
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && size > 0;
    for (std::size_t done = 0; ok && done < size;) {
      const ssize_t n = ::write(fd, buffer.data() + done, size - done);
      ++bench::ReferenceCalls();
      ok = n > 0;
      if (ok) done += static_cast<std::size_t>(n);
    }
    ++bench::ReferenceCalls();
    ok = ok && ::fdatasync(fd) == 0;
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    if (!ok) {
      std::fprintf(stderr, "copy failed\n");
      std::exit(1);
    }
  }
}

// The conversion and the copy in turns, so that both meet the same load.
void ConversionAgainstCopy(benchmark::State& state) {
  BuildInstallation();
  for (auto _ : state)
    bench::InTurns(bench::kRuns + 2, {{"flushing copy", FlushingCopy}, {"conversion", Convert}});
}
BENCHMARK(ConversionAgainstCopy)->Unit(benchmark::kMillisecond)->Iterations(1);

// One amount into euro as eurovak converts it, through the converter that
// takes the rate apart once, against the general exact path (shortest
// decimal, exact quotient, stored real), on 4,096 stored prices.
std::vector<std::array<uint8_t, 6>> Prices() {
  std::mt19937 random(7);
  std::vector<std::array<uint8_t, 6>> prices(4096);
  for (auto& p : prices) {
    const Decimal price = Decimal::FromUnits(static_cast<int64_t>(random() % 10000000), 2);
    p = Real48(price.stored()).bytes();
  }
  return prices;
}

void AmountByConverter(benchmark::State& state) {
  const auto prices = Prices();
  const foundation::NationalToEuroConverter converter(*Decimal::Parse("1.95583"));
  std::size_t i = 0;
  for (auto _ : state) {
    std::array<uint8_t, 6> bytes = prices[i];
    benchmark::DoNotOptimize(converter.convertAt(bytes.data()));
    benchmark::DoNotOptimize(bytes);
    i = (i + 1) & 4095;
  }
}
BENCHMARK(AmountByConverter);

void AmountByGeneralPath(benchmark::State& state) {
  const auto prices = Prices();
  const Decimal rate = *Decimal::Parse("1.95583");
  std::size_t i = 0;
  for (auto _ : state) {
    const Decimal euro = foundation::NationalToEuroCents(Decimal::Of(Real48::fromBytes(prices[i])), rate);
    benchmark::DoNotOptimize(Real48::tryFrom(euro.stored()));
    i = (i + 1) & 4095;
  }
}
BENCHMARK(AmountByGeneralPath);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n");
  bench::PrintRatio("eurovak on 1,000,000 articles and 50,000 bookings / flushing copy", "conversion",
                    {"flushing copy"}, 3.0);
  benchmark::Shutdown();
  std::filesystem::remove_all(Directory());
  return 0;
}
