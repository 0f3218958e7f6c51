// An invoice of about 20 positions a page printed in Windows mode into a PDF
// file: the whole printout from the form dialog's answer to the closed file.
// Arguments are pages; the target is under 1 s for 30 pages (about 600
// positions), growing linearly with the pages. The end prints the medians of
// five printouts of each size by wall and CPU time with their range, whole
// and per page, with the system calls per printout: the file layer's and
// the whole process's reads and writes (Qt writes the PDF file past the file
// layer).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/referencetimes.h"
#include "docprint/docprint.h"
#include "documents/docsettings.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "foundation/startconfig.h"
#include "output/printengine.h"
#include "output/printparams.h"
#include "platform/application.h"

namespace {

using namespace documents;

const std::string kPdf = "/tmp/trelmoskar_print_bench.pdf";

void Setup(int pages) {
  output::ResetPrintTables();
  output::ResetPrintEngine();
  output::SetDirectPrintMode(false);
  output::PrinterSlot& s = output::printTables().slot(2);
  s.name = "PDF";
  s.device = "PDF";
  s.port = kPdf;
  s.pointSizes[0] = 10;
  s.fonts[0].faceName = "Courier New";
  output::FormLayout& f = output::printTables().form(2);
  f.printerSlot = 2;
  const std::pair<int, uint8_t> positions[] = {{2424, 2}, {2427, 6}, {2428, 6}, {2429, 58},
                                               {2432, 3}, {2433, 4}, {2434, 59}};
  for (auto [offset, value] : positions) f.setPosition(offset, value);
  f.texts[0] = "Muster-Handwerk GmbH";
  output::printDialogHooks().setupFormOutput = [] {
    output::printJob().form = 2;
    output::printJob().slot = 2;
    output::printJob().device = 2;
    return true;
  };
  const int positionCount = pages * 17;
  AllocateLineStore(positionCount * 3 + 20, positionCount + 2);
  int line = 1;
  for (int k = 1; k <= positionCount; ++k) {
    SetLineType(line, kShortPosition);
    SetPositionNumber(line, std::to_string(k));
    SetLineText(line, "Kupferleitung verlegen");
    SetLineQuantity(line, 2, 3);
    SetLineUnitPrice(line, 12.5L);
    RecalcPositionTotal(line);
    for (int t = 1; t <= 2; ++t) {
      StoreLineText(line + t,
                    std::string(16, ' ') + "in Leerrohr, einschliesslich Befestigung " + std::to_string(t));
      SetLineType(line + t, kTextLine);
    }
    line += 3;
  }
  SetLineType(line, kSumLine);
}

void BM_InvoiceToPdf(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  Setup(pages);
  const std::string step = std::to_string(pages) + " pages";
  for (auto _ : state) {
    const bench::StepStart start(bench::Counting::WholeProcess);
    output::PrintDocument('r');
    benchmark::DoNotOptimize(output::printJob().delivered);
    bench::Record(step, start);
    // The same printout per page: linear growth keeps it alike for all sizes.
    bench::Sample perPage = bench::Samples()[step].back();
    for (double* field : {&perPage.wall, &perPage.cpu, &perPage.calls, &perPage.process}) *field /= pages;
    bench::Samples()[step + ", per page"].push_back(perPage);
  }
  state.counters["pages"] = pages;
  std::remove(kPdf.c_str());
}
BENCHMARK(BM_InvoiceToPdf)
    ->Arg(10)
    ->Arg(20)
    ->Arg(30)
    ->Iterations(1)
    ->Repetitions(bench::kRuns)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  plat::ApplicationHost app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nAn invoice printed into a PDF file, per printout:\n");
  bench::PrintBar("30 pages", "30 pages", 1.0);
  std::printf("per page, alike for every size when the time grows linearly:\n");
  for (const char* step : {"10 pages, per page", "20 pages, per page", "30 pages, per page"})
    bench::PrintBar(step, step, 0);
  return 0;
}
