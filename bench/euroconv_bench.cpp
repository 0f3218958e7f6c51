// eurovak on a large installation: 200,000 articles and 50,000 invoice-book
// bookings with their companion records, converted into staged new files,
// against a plain copy of the same files (read, write, flush to disk). The
// conversion should take at most twice the copy's time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "euroconv/convstate.h"
#include "euroconv/euroamount.h"
#include "euroconv/recordconv.h"
#include "euroconv/staging.h"
#include "foundation/money.h"
#include "platform/file.h"

namespace {

using foundation::Decimal;
using foundation::Real48;

constexpr int kArticles = 200000;
constexpr int kBookings = 50000;

std::string Directory() {
  static const std::string dir = [] {
    char name[] = "/tmp/euroconv-bench-XXXXXX";
    return std::string(::mkdtemp(name)) + "/";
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
    for (int k = 0; k < 26; ++k) r[29 + k] = static_cast<uint8_t>('A' + (i + k) % 26);
    if (r[27] == 1) {
      for (int at : {127, 133}) PutPrice(articles, i * 172 + at, random);
    } else {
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

void Convert(benchmark::State& state) {
  BuildInstallation();
  for (auto _ : state) {
    euroconv::ResetConversionState();
    euroconv::conversionState().hooks = {};
    euroconv::ConvertRecordArea(euroconv::RecordLayout("Artikel"), Directory() + "material.dat");
    euroconv::ConvertInvoiceBook(Directory());
    if (euroconv::conversionState().conversionErrorFlag || euroconv::conversionState().staged.size() != 3)
      state.SkipWithError("conversion failed");
  }
}
BENCHMARK(Convert)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void PlainCopy(benchmark::State& state) {
  BuildInstallation();
  for (auto _ : state) {
    for (const char* name : {"material.dat", "rabuch.dat", "rabuch.zus"}) {
      const plat::WholeFile whole = plat::ReadWholeFile(Directory() + name, INT64_MAX);
      plat::File out;
      if (!whole.ok() || !out.create(Directory() + name + ".copy") ||
          !out.writeAt(0, whole.bytes.data(), whole.bytes.size()) || !out.flush() || !out.close())
        state.SkipWithError("copy failed");
    }
  }
}
BENCHMARK(PlainCopy)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
