// The costing over master data of a large installation: 200,000 articles,
// 20,000 services of 10 article lines and 2,000 bills of materials, written
// through the master-data file layers and read by the costing's file
// look-ups. Menu 111 (back to master costing) and the copper group "/CU" over
// 9,999 positions should each take under 1 s; importing 1,000 article prices
// into 1,000 service positions with 10-node material lists under 3 s. Each
// case runs on the same master data in memory too; on the files it must take
// at most 5 times as long, and it must leave the document as the run in
// memory does (its lines, with every unit price, total and sum, compared
// after each run). The end prints each case's median wall and CPU time over
// the repetitions (at least 5), their range, its bar and the ratio.
// The files are generated once (in /dev/shm, then copied) into
// TRELMOSKAR_BENCH_DIR (default /var/tmp/trelmoskar-costing-bench, on a real
// disk, where every sync of the record-file engine costs what it costs an
// installation) and reused.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include "costing/costingstate.h"
#include "costing/factorcosting.h"
#include "costing/groupcosting.h"
#include "costing/masterfilelookup.h"
#include "costing/materialtable.h"
#include "documents/costinggroups.h"
#include "documents/documentview.h"
#include "documents/linestore.h"
#include "documents/masterlookup.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/startconfig.h"
#include "masterdata/articlefile.h"
#include "masterdata/bomfile.h"
#include "masterdata/masterlock.h"
#include "masterdata/servicefile.h"
#include "platform/file.h"
#include "platform/messagebox.h"
#include "platform/paths.h"
#include "referencetimes.h"

namespace {

using namespace costing;
using foundation::Real48;

constexpr int kArticles = 200000;
constexpr int kServices = 20000;
constexpr int kBills = 2000;
constexpr int kLinesPerService = 10;

struct Master {
  std::unordered_map<std::string, documents::MasterArticle> articles;
  std::unordered_map<std::string, documents::MasterService> services;
  std::unordered_map<std::string, std::vector<documents::BomComponent>> boms;
};

std::string ArticleNumber(int i) {
  return "A" + std::to_string(i);
}
std::string ServiceNumber(int i) {
  return "S" + std::to_string(i);
}

Master& BuildMaster() {
  static Master m;
  if (!m.articles.empty()) return m;
  for (int i = 0; i < kArticles; ++i) {
    documents::MasterArticle& a = m.articles[ArticleNumber(i)];
    a.reference = i + 1;
    a.number = ArticleNumber(i);
    a.text1 = "Artikel";
    a.purchasePrice = Real48(1 + i % 97 * 0.13L);
    a.salesPrice = Real48(2 + i % 89 * 0.17L);
    a.copperWeight = Real48(i % 5 * 0.25L);
    a.copperBaseQuote = "150";
  }
  for (int i = 0; i < kServices; ++i) {
    documents::MasterService& s = m.services[ServiceNumber(i)];
    s.number = ServiceNumber(i);
    for (int j = 0; j < kLinesPerService; ++j)
      s.articleLines.push_back({ArticleNumber((i * 7 + j * 13) % kArticles), Real48(1 + j * 0.5L)});
    s.values[documents::kMaterialEk] = Real48(10.0L + i % 50);
    s.values[documents::kMaterialVk] = Real48(13.0L + i % 50);
    s.price = Real48(13.0L + i % 50);
  }
  for (int i = 0; i < kBills; ++i)
    for (int j = 0; j < kLinesPerService; ++j)
      m.boms["B" + std::to_string(i)].push_back({ArticleNumber((i * 11 + j) % kArticles), Real48(2.0L)});
  return m;
}

// The costing's look-ups answered from the maps.
void InstallMemoryLookups() {
  BuildMaster();
  auto& lookup = documents::masterLookup();
  lookup = documents::MasterLookup{};
  lookup.findArticle = [](const ShortStr& n) -> std::optional<documents::MasterArticle> {
    const auto it = BuildMaster().articles.find(n);
    if (it == BuildMaster().articles.end()) return std::nullopt;
    return it->second;
  };
  lookup.findService = [](const ShortStr& n) -> std::optional<documents::MasterService> {
    const auto it = BuildMaster().services.find(n);
    if (it == BuildMaster().services.end()) return std::nullopt;
    return it->second;
  };
  lookup.findBom = [](const ShortStr& n) -> std::optional<std::vector<documents::BomComponent>> {
    const auto it = BuildMaster().boms.find(n);
    if (it == BuildMaster().boms.end()) return std::nullopt;
    return it->second;
  };
}

std::string BenchDir() {
  if (const char* dir = std::getenv("TRELMOSKAR_BENCH_DIR")) return std::string(dir) + "/";
  return "/var/tmp/trelmoskar-costing-bench/";
}

void WriteArticles(const Master& m) {
  masterdata::OpenArticleFile();
  auto& a = masterdata::articleState();
  for (const auto& [number, article] : m.articles) {
    masterdata::ClearArticleRecord();
    a.main.text1 = article.text1;
    a.main.purchasePrice = article.purchasePrice;
    a.main.salesPrice = article.salesPrice;
    masterdata::SetChars(a.extension.metalCode1, article.copperBaseQuote);
    a.extension.metalWeight1 = article.copperWeight;
    if (!masterdata::SaveArticle(number)) std::abort();
  }
  masterdata::ReleaseArticleFile();
}

void WriteServices(const Master& m) {
  masterdata::OpenServiceFile();
  auto& s = masterdata::serviceState();
  for (const auto& [number, service] : m.services) {
    masterdata::ClearServiceRecord();
    s.record.materialCost = service.values[documents::kMaterialEk];
    s.record.materialSale = service.values[documents::kMaterialVk];
    s.record.price = service.price;
    for (size_t j = 0; j < service.articleLines.size(); ++j) {
      s.articleTable[j].number = service.articleLines[j].number;
      s.articleTable[j].quantity = service.articleLines[j].quantity;
    }
    if (!masterdata::WriteServiceRecord(number)) std::abort();
  }
  masterdata::ReleaseServiceFile();
}

// Bills are entered by a maintenance outside the program: written raw, the
// components chained from the head.
void WriteBills(const Master& m) {
  if (!masterdata::OpenBomFile()) std::abort();
  auto* fb = foundation::masterDataGlobals()[foundation::MasterFile::BillsOfMaterials].fileBlock;
  masterdata::IsamWriteLock lock(fb);
  for (const auto& [number, components] : m.boms) {
    masterdata::IsamRef next = masterdata::kNoLink;
    for (auto it = components.rbegin(); it != components.rend(); ++it) {
      masterdata::BomRecord component;
      component.type = masterdata::kBomComponent;
      component.number = it->number;
      component.amount = it->quantity;
      component.link = next;
      foundation::IsamAddRecord(fb, next, component);
    }
    masterdata::BomRecord head;
    head.type = masterdata::kBomHead;
    head.number = number;
    head.amount = Real48(1.0L);
    head.link = next;
    masterdata::IsamRef ref = 0;
    foundation::IsamAddRecord(fb, ref, head);
    foundation::IsamAddKey(fb, 1, ref, number);
    if (!foundation::IsamOK()) std::abort();
  }
  masterdata::CloseBomFile();
}

// The master files of the maps in the bench directory, written once; the
// record-file engine runs to the end of the program.
void PrepareMasterFiles() {
  static bool done = false;
  if (done) return;
  done = true;
  const std::string dir = BenchDir();
  auto& config = foundation::config();
  for (auto& path : config.pathTable) path = dir;
  config.options.extendedArticleRecord = true;
  foundation::isamSettings().stationNumber = 1;
  if (!std::filesystem::exists(dir + "complete")) {
    // Written by one station alone: without the locks of the network, which
    // every single save would otherwise take and give back. 200,000 saves,
    // each synced, take long on a disk: they are written in memory
    // (/dev/shm) where there is one, and the finished files copied.
    const std::string scratch = std::filesystem::is_directory("/dev/shm")
                                    ? "/dev/shm/trelmoskar-costing-bench-" + std::to_string(getpid()) + "/"
                                    : dir;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories(scratch);
    for (auto& path : config.pathTable) path = scratch;
    foundation::isam::StartEngine(foundation::isam::kNoLockMethod, 200);
    const Master& m = BuildMaster();
    WriteArticles(m);
    WriteServices(m);
    WriteBills(m);
    for (auto& file : foundation::masterDataGlobals().files)
      if (file.fileBlock) foundation::IsamCloseFile(file.fileBlock);
    foundation::isam::StopEngine();
    foundation::ResetMasterDataGlobals();
    masterdata::ResetArticleState();
    masterdata::ResetServiceState();
    if (scratch != dir) {
      for (const auto& entry : std::filesystem::directory_iterator(scratch))
        std::filesystem::copy_file(entry.path(), dir + entry.path().filename().string());
      std::filesystem::remove_all(scratch);
      for (auto& path : config.pathTable) path = dir;
    }
    plat::File marker;
    marker.create(dir + "complete");
  }
  foundation::isam::StartEngine(foundation::isam::kRegionLocks, 200);
}

// The look-ups of the case: the master files, or the same data in memory;
// the case is skipped when they do not answer.
void UseMaster(benchmark::State& state, bool files) {
  PrepareMasterFiles();
  if (files)
    InstallMasterDataLookups();
  else
    InstallMemoryLookups();
  const auto article = documents::FindArticle(ArticleNumber(kArticles - 1));
  const auto service = documents::FindService(ServiceNumber(kServices - 1));
  if (!article || article->copperBaseQuote != "150" || !service || service->articleLines.size() != 10 ||
      !documents::FindBom("B1"))
    state.SkipWithError("the master data is not there");
}

// 9,999 positions (or `positions`), every third an article, the others
// services with a 10-node material list.
void BuildDocument(int positions) {
  documents::ResetLineStore();
  documents::ResetEditorState();
  documents::AllocateLineStore(positions + 100, positions + 1);
  documents::editor().NoRedraw = true;
  foundation::config().vatRate = Real48(16.0L);
  auto& store = documents::lineStore();
  for (int k = 1; k <= positions; ++k) {
    documents::StoreLineText(k, "");
    documents::SetLineType(k, documents::kShortPosition);
    documents::SetPositionNumber(k, std::to_string(k));
    documents::SetLineQuantity(k, 2, 1 + k % 5);
    auto& r = store.positions[k];
    r = documents::PositionRecord{};
    if (k % 3 == 0) {
      r.kind = documents::kArticlePosition;
      r.number = ArticleNumber(k * 17 % kArticles);
    } else {
      r.kind = documents::kServicePosition;
      r.number = ServiceNumber(k % kServices);
      for (int j = 0; j < kLinesPerService; ++j) {
        documents::MaterialNode node;
        node.name = ArticleNumber((k * 7 + j * 13) % kArticles);
        node.quantity = Real48(1.0L);
        node.price = Real48(3.0L);
        r.materials.push_back(node);
      }
    }
    r.setValue(documents::kMaterialEk, 30);
    r.setValue(documents::kMaterialVk, 39);
  }
}

// The document as the command left it: every line, with the unit prices,
// totals and sums it shows.
std::string DocumentLines() {
  std::string all;
  const auto& store = documents::lineStore();
  for (int line = 1; line <= store.LineCapacity; ++line) all += documents::LineText(line) + "\n";
  return all;
}

// One case: `prepare` builds the document untimed, `command` is timed. On
// the files the document afterwards must be the one the same command leaves
// with the master data in memory.
// Runs a case, each run recorded as the step "<name>/files" or "<name>/memory"
// (wall, CPU and the system calls of the file layer).
void RunCase(benchmark::State& state, const std::string& name, bool files,
             const std::function<void()>& prepare, const std::function<void()>& command) {
  std::string expected;
  if (files) {
    UseMaster(state, false);
    prepare();
    command();
    expected = DocumentLines();
  }
  UseMaster(state, files);
  for (auto _ : state) {
    state.PauseTiming();
    prepare();
    state.ResumeTiming();
    const bench::StepStart start;
    command();
    bench::Record(name + (files ? "/files" : "/memory"), start);
    state.PauseTiming();
    if (files && DocumentLines() != expected)
      state.SkipWithError("the document differs from the run in memory");
    state.ResumeTiming();
  }
}

void BM_ResetToMasterCosting(benchmark::State& state, bool files) {
  RunCase(
      state, "BM_ResetToMasterCosting", files, [] { BuildDocument(9999); },
      [] { ResetAllPositionsToMasterCosting(); });
}

void BM_CopperGroup(benchmark::State& state, bool files) {
  RunCase(
      state, "BM_CopperGroup", files,
      [] {
        BuildDocument(9999);
        ResetMaterialTable();
        documents::costingGroups() = {};
        costingState().copperQuote = Real48(150.0L);
      },
      [] { ApplyCostingGroup("/CU", 2, 250); });
}

void WriteArticlePriceFile() {
  std::ofstream out(foundation::config().pathTable[1] + "artikel.tmp");
  for (int i = 0; i < 1000; ++i) {
    std::string number = ArticleNumber((i * 13) % kArticles);
    number.resize(28, ' ');
    out << number << "     12.34"
        << "     20.00\n";
  }
}

void BM_ImportArticles(benchmark::State& state, bool files) {
  PrepareMasterFiles();
  WriteArticlePriceFile();
  RunCase(
      state, "BM_ImportArticles", files, [] { BuildDocument(1000); }, [] { ImportArticles(); });
}

// Each case five times, one run each: the median and range of five.
void Cases(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
}
BENCHMARK_CAPTURE(BM_ResetToMasterCosting, memory, false)->Apply(Cases);
BENCHMARK_CAPTURE(BM_ResetToMasterCosting, files, true)->Apply(Cases);
BENCHMARK_CAPTURE(BM_CopperGroup, memory, false)->Apply(Cases);
BENCHMARK_CAPTURE(BM_CopperGroup, files, true)->Apply(Cases);
BENCHMARK_CAPTURE(BM_ImportArticles, memory, false)->Apply(Cases);
BENCHMARK_CAPTURE(BM_ImportArticles, files, true)->Apply(Cases);

// The bar of each case on the files, in ms.
double BarOf(const std::string& name) {
  if (name.rfind("BM_ImportArticles", 0) == 0) return 3000;
  return 1000;
}
constexpr double kRatioBar = 5;

// The console report, and at the end each case on the files beside its bar
// and its ratio to the run in memory.
class BarReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.error_occurred)
        failed_[run.run_name.function_name] = run.error_message;
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-26s %-8s %21s %10s %10s %8s %6s %s\n", "case", "master", "wall ms (range)", "cpu ms",
                "calls", "bar ms", "ratio", "");
    for (const char* base : {"BM_ResetToMasterCosting", "BM_CopperGroup", "BM_ImportArticles"}) {
      const std::string files = std::string(base) + "/files", memory = std::string(base) + "/memory";
      const bench::Spread wall = bench::SpreadOf(files, &bench::Sample::wall);
      if (wall.runs == 0) continue;
      const bench::Spread memoryWall = bench::SpreadOf(memory, &bench::Sample::wall);
      const double ratio = memoryWall.median > 0 ? wall.median / memoryWall.median : 0;
      if (memoryWall.runs > 0) PrintLine(base, "memory", memory);
      // Without the run in memory (a filter) only the bar counts.
      const std::string failed = failed_.count(files) ? failed_[files] : "";
      const bool met = failed.empty() && wall.median * 1e3 < BarOf(base) && ratio <= kRatioBar;
      PrintLine(base, "files", files);
      std::printf("%-26s %-8s %21s %10s %10s %8.0f %6.2f %s\n", "", "", "", "", "", BarOf(base), ratio,
                  !failed.empty() ? failed.c_str()
                  : met           ? "ok"
                                  : "OVER THE BAR");
    }
  }

 private:
  static void PrintLine(const char* base, const char* master, const std::string& step) {
    const bench::Spread wall = bench::SpreadOf(step, &bench::Sample::wall),
                       cpu = bench::SpreadOf(step, &bench::Sample::cpu),
                       calls = bench::SpreadOf(step, &bench::Sample::calls);
    std::printf("%-26s %-8s %9.1f (%4.0f-%4.0f) %10.1f %10.0f\n", base, master, wall.median * 1e3,
                wall.low * 1e3, wall.high * 1e3, cpu.median * 1e3, calls.median);
  }
  std::map<std::string, std::string> failed_;
};

}  // namespace

int main(int argc, char** argv) {
  // The notices of the commands are answered without a window.
  plat::setMessageBoxHook([](const plat::MessageBoxRequest&) { return plat::ModalResult::Ok; });
  benchmark::Initialize(&argc, argv);
  BarReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
