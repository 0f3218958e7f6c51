// The exact money helper against the six-byte arithmetic it replaced, on
// 4,096 stored operand pairs (quantities with 0-3 decimals up to 99,999,
// unit prices up to 99,999.99): a line total (quantity times unit price), a
// VAT amount (amount times 16 percent) and a conversion to euro (amount
// divided by 1.95583). Each pair of measurements should stay within a
// factor of 3. The end prints the ratios of the medians of seven runs of
// 1,048,576 operations each by wall and by CPU time, each median with its
// range and the system calls per operation (the arithmetic makes none).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/referencetimes.h"
#include "foundation/money.h"
#include "foundation/real48.h"

namespace {

using foundation::Extended;
using foundation::Real48;

struct Operands {
  std::vector<Extended> quantities, prices;
};

const Operands& Data() {
  static const Operands data = [] {
    Operands d;
    std::mt19937_64 random(1);
    for (int i = 0; i < 4096; ++i) {
      const int decimals = static_cast<int>(random() % 4);
      const Extended scale[] = {1, 10, 100, 1000};
      d.quantities.push_back(Real48(static_cast<Extended>(random() % 100000) / scale[decimals]).value());
      d.prices.push_back(Real48(static_cast<Extended>(random() % 10000000) / 100).value());
    }
    return d;
  }();
  return data;
}

// The replaced rounding: trunc(x * 100 +- 0.500001) * 0.01, stored.
Extended SixByteRoundCents(Extended x) {
  const Extended scaled = x >= 0 ? x * 100 + 0.500001L : x * 100 - 0.500001L;
  return Real48(static_cast<Extended>(static_cast<int64_t>(scaled)) * 0.01L).value();
}

const Extended kRate = Real48(1.95583L).value();
const Extended kVat = Real48(16.0L).value();

// Each run is recorded as the step `step`, per operation.
template <typename F>
void Run(benchmark::State& state, const char* step, F f) {
  const Operands& d = Data();
  std::size_t i = 0;
  bench::TimedLoop(state, step, [&] {
    benchmark::DoNotOptimize(f(d.quantities[i], d.prices[i]));
    i = (i + 1) & 4095;
  });
}

void BM_LineTotal_SixByte(benchmark::State& state) {
  Run(state, "BM_LineTotal_SixByte", [](Extended q, Extended p) { return SixByteRoundCents(q * p); });
}
void BM_LineTotal_Exact(benchmark::State& state) {
  Run(state, "BM_LineTotal_Exact", [](Extended q, Extended p) { return foundation::MoneyProduct(q, p); });
}
void BM_Vat_SixByte(benchmark::State& state) {
  Run(state, "BM_Vat_SixByte", [](Extended, Extended p) { return SixByteRoundCents(p * kVat * 0.01L); });
}
void BM_Vat_Exact(benchmark::State& state) {
  Run(state, "BM_Vat_Exact", [](Extended, Extended p) { return foundation::MoneyPercent(p, kVat); });
}
void BM_ToEuro_SixByte(benchmark::State& state) {
  Run(state, "BM_ToEuro_SixByte", [](Extended, Extended p) { return SixByteRoundCents(p / kRate); });
}
void BM_ToEuro_Exact(benchmark::State& state) {
  const foundation::Decimal rate = foundation::Decimal::OfStored(kRate);
  Run(state, "BM_ToEuro_Exact", [&](Extended, Extended p) {
    return foundation::NationalToEuroCents(foundation::Decimal::OfStored(p), rate).stored();
  });
}

// Five rounds in which each case takes its turn: a run of 1,048,576
// operations each, so that every ratio compares runs taken moments apart.
void RegisterInTurns() {
  const std::pair<const char*, void (*)(benchmark::State&)> cases[] = {
      {"BM_LineTotal_SixByte", BM_LineTotal_SixByte},
      {"BM_LineTotal_Exact", BM_LineTotal_Exact},
      {"BM_Vat_SixByte", BM_Vat_SixByte},
      {"BM_Vat_Exact", BM_Vat_Exact},
      {"BM_ToEuro_SixByte", BM_ToEuro_SixByte},
      {"BM_ToEuro_Exact", BM_ToEuro_Exact}};
  for (int round = 0; round < bench::kRuns; ++round)
    for (const auto& [name, run] : cases) benchmark::RegisterBenchmark(name, run)->Iterations(1 << 20);
}

}  // namespace

int main(int argc, char** argv) {
  RegisterInTurns();
  if (!bench::RunBenchmarks(&argc, argv)) return 1;
  std::printf("\nThe exact money helper against the six-byte arithmetic, per operation:\n");
  for (const char* what : {"LineTotal", "Vat", "ToEuro"}) {
    const std::string base = std::string("BM_") + what;
    bench::PrintRatio((std::string(what) + ": exact / six-byte").c_str(), base + "_Exact",
                      {base + "_SixByte"}, 3.0);
  }
  return 0;
}
