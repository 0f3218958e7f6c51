// The costing over master data of a large installation: 200,000 articles,
// 20,000 services of 10 article lines and 2,000 bills of materials, written
// through the master-data file layers and read by the costing's file
// look-ups. Menu 111 (back to master costing) and the copper group "/CU" over
// 9,999 positions should each take under 1 s; importing 1,000 article prices
// into 1,000 service positions with 10-node material lists under 3 s. Each
// case runs on the same master data in memory too; on the files it must take
// at most 5 times as long, and it must leave the document as the run in
// memory does (its lines, with every unit price, total and sum, compared
// after each round). The runs take turns: each of 7 rounds runs the case once
// in memory and once on the files. The end prints each case's medians of
// wall and CPU time with their range, the system calls per run, its bar and
// the ratios.
// The files are generated once (in /dev/shm, then copied) into
// TRELMOSKAR_BENCH_DIR (default /var/tmp/trelmoskar-costing-bench, on a real
// disk, where every sync of the record-file engine costs what it costs an
// installation) and reused.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "masterdata/articlefile.h"
#include "masterdata/bomfile.h"
#include "masterdata/masterlock.h"
#include "masterdata/servicefile.h"
#include "platform/io/file.h"
#include "platform/io/messagebox.h"
#include "platform/io/paths.h"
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
    if (!marker.create(dir + "complete")) std::abort();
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

// Rounds of each case; every round runs the command once with the master
// data in memory and once on the files.
constexpr int kRounds = 7;

// One case in turns: each round runs `command` once on each side, the side
// that goes first changing from round to round, each after `prepare` has
// built the document untimed. A run is recorded as the step "<name>/files"
// or "<name>/memory" (wall, CPU, the calls of the file layer and the
// process's read and write calls). The files' run must leave the document
// as the run in memory does (its lines, with every unit price, total and
// sum).
void RunCase(benchmark::State& state, const std::string& name, const std::function<void()>& prepare,
             const std::function<void()>& command) {
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string lines[2];
    for (int turn = 0; turn < 2; ++turn) {
      const bool files = (round + turn) % 2 == 1;
      UseMaster(state, files);
      prepare();
      const bench::StepStart start(bench::Counting::WholeProcess);
      command();
      bench::Record(name + (files ? "/files" : "/memory"), start);
      lines[files] = DocumentLines();
    }
    if (lines[0] != lines[1]) state.SkipWithError("the document differs from the run in memory");
    ++round;
    state.ResumeTiming();
  }
}

void BM_ResetToMasterCosting(benchmark::State& state) {
  RunCase(
      state, "BM_ResetToMasterCosting", [] { BuildDocument(9999); },
      [] { ResetAllPositionsToMasterCosting(); });
}

void BM_CopperGroup(benchmark::State& state) {
  RunCase(
      state, "BM_CopperGroup",
      [] {
        BuildDocument(9999);
        ResetMaterialTable();
        documents::costingGroups() = {};
        costingState().copperQuote = Real48(150.0L);
      },
      [] {
        if (!ApplyCostingGroup("/CU", 2, 250)) std::abort();
      });
}

// The copper group in memory on documents of 100, 1,000 and 9,999
// positions: how its time grows with the positions (linear: an exponent of
// about 1). Measured twice: the sizes taking turns in 7 rounds (the bar), and
// one size at a time, 7 runs in a row, where the small document's articles
// stay in the processor's caches from run to run. Beside each, two floors
// without any costing: the article reads alone, each position's articles
// found in the master data in memory and their copper fields read; and the
// command's look-ups alone, the same articles looked up twice each (as the
// command looks them up for its material table and again for their metal)
// through the command's read cache. Both grow as the distinct articles a
// document meets (about 6 a position) outgrow the processor's caches.
constexpr int kGrowthSizes[] = {100, 1000, 9999};
constexpr const char* kGrowthCommand = "copper group in memory";
constexpr const char* kGrowthFloor = "its article reads alone";
constexpr const char* kGrowthLookups = "its look-ups alone";

std::string GrowthStep(const std::string& what, bool alone, int positions) {
  return what + (alone ? " one size at a time/" : "/") + std::to_string(positions);
}

void PrepareCopperGroup(int positions) {
  BuildDocument(positions);
  ResetMaterialTable();
  documents::costingGroups() = {};
  costingState().copperQuote = Real48(150.0L);
}

// The articles the copper group reads, position by position: an article
// position's own, a service position's material nodes.
std::vector<std::string> ArticlesOfDocument() {
  std::vector<std::string> numbers;
  const auto& positions = documents::lineStore().positions;
  for (std::size_t k = 1; k < positions.size(); ++k) {
    if (positions[k].kind == documents::kArticlePosition) numbers.push_back(positions[k].number.str());
    for (const documents::MaterialNode& node : positions[k].materials) numbers.push_back(node.name.str());
  }
  return numbers;
}

// The floor's reads: every article found and its copper fields summed (the
// sum kept, so that no read is left out).
double ReadArticles(const std::vector<std::string>& numbers) {
  const auto& articles = BuildMaster().articles;
  double sum = 0;
  for (const std::string& number : numbers) {
    const auto it = articles.find(number);
    if (it == articles.end()) continue;
    sum += static_cast<double>(it->second.copperWeight.value()) +
           static_cast<double>(documents::BasePriceValue(it->second.copperBaseQuote));
  }
  return sum;
}

// The command's look-ups: each article twice, through the read cache.
double LookUpArticles(const std::vector<std::string>& numbers) {
  const documents::MasterReadCache cache;
  double sum = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (const std::string& number : numbers)
      if (const auto article = documents::FindArticle(number))
        sum += static_cast<double>(article->copperWeight.value()) +
               static_cast<double>(documents::BasePriceValue(article->copperBaseQuote));
  return sum;
}

std::vector<bench::Side> GrowthSides(bool alone, int positions) {
  auto numbers = std::make_shared<std::vector<std::string>>();
  auto kept = std::make_shared<double>();
  const auto prepareNumbers = [positions, numbers] {
    PrepareCopperGroup(positions);
    *numbers = ArticlesOfDocument();
  };
  return {{GrowthStep(kGrowthCommand, alone, positions),
           [] {
             if (!ApplyCostingGroup("/CU", 2, 250)) std::abort();
           },
           [positions] { PrepareCopperGroup(positions); },
           {},
           static_cast<double>(positions)},
          {GrowthStep(kGrowthFloor, alone, positions),
           [numbers, kept] { *kept += ReadArticles(*numbers); },
           prepareNumbers,
           {},
           static_cast<double>(positions)},
          {GrowthStep(kGrowthLookups, alone, positions),
           [numbers, kept] { *kept += LookUpArticles(*numbers); },
           prepareNumbers,
           {},
           static_cast<double>(positions)}};
}

void BM_CopperGroupGrowth(benchmark::State& state) {
  UseMaster(state, false);
  std::vector<bench::Side> sides;
  for (const int positions : kGrowthSizes)
    for (bench::Side& side : GrowthSides(false, positions)) sides.push_back(std::move(side));
  for (auto _ : state) bench::InTurns(kRounds, sides, 1);
}
BENCHMARK(BM_CopperGroupGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CopperGroupGrowthOneSizeAtATime(benchmark::State& state) {
  UseMaster(state, false);
  for (auto _ : state)
    for (const int positions : kGrowthSizes)
      for (const bench::Side& side : GrowthSides(true, positions)) bench::InTurns(kRounds, {side}, 1);
}
BENCHMARK(BM_CopperGroupGrowthOneSizeAtATime)->Unit(benchmark::kMillisecond)->Iterations(1);

// The exponent of the growth from the smallest to the largest document, by
// the medians of the time per position (the same time per position at
// every size: exponent 1).
void PrintGrowth(const std::string& what, bool alone, bool bar) {
  const std::string small = GrowthStep(what, alone, kGrowthSizes[0]);
  const std::string large = GrowthStep(what, alone, kGrowthSizes[2]);
  if (bench::SpreadOf(large, &bench::Sample::wall).runs == 0) return;
  std::printf("\n%s%s, per position:\n", what.c_str(),
              alone ? " one size at a time" : ", the sizes in turns");
  for (const int positions : kGrowthSizes) bench::PrintStep(GrowthStep(what, alone, positions));
  const double sizes = std::log(static_cast<double>(kGrowthSizes[2]) / kGrowthSizes[0]);
  for (const auto& [how, field] : {std::pair{"wall", &bench::Sample::wall}, {"CPU", &bench::Sample::cpu}}) {
    const double perPosition = bench::SpreadOf(large, field).median / bench::SpreadOf(small, field).median;
    const double exponent = 1 + std::log(perPosition) / sizes;
    std::printf("  exponent by %s time from %d to %d positions: %.2f", how, kGrowthSizes[0], kGrowthSizes[2],
                exponent);
    if (bar) std::printf(" (bar 1.05: %s)", exponent <= 1.05 ? "met" : "NOT met");
    std::printf("\n");
  }
}

void WriteArticlePriceFile() {
  std::ofstream out(foundation::config().pathTable[foundation::kMasterDataDirectory] + "artikel.tmp");
  for (int i = 0; i < 1000; ++i) {
    std::string number = ArticleNumber((i * 13) % kArticles);
    number.resize(28, ' ');
    out << number << "     12.34"
        << "     20.00\n";
  }
}

void BM_ImportArticles(benchmark::State& state) {
  PrepareMasterFiles();
  WriteArticlePriceFile();
  RunCase(
      state, "BM_ImportArticles", [] { BuildDocument(1000); }, [] { ImportArticles(); });
}

void Cases(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Iterations(kRounds);
}
BENCHMARK(BM_ResetToMasterCosting)->Apply(Cases);
BENCHMARK(BM_CopperGroup)->Apply(Cases);
BENCHMARK(BM_ImportArticles)->Apply(Cases);

constexpr double kRatioBar = 5;

// Each case run: on the files beside its bar (seconds), and against the
// run in memory.
void PrintCase(const std::string& name, double bar) {
  const std::string files = name + "/files";
  if (bench::SpreadOf(files, &bench::Sample::wall).runs == 0) return;
  std::printf("\n");
  bench::PrintBar((name + " on the files").c_str(), files, bar);
  bench::PrintRatio((name + ", the files against the master data in memory").c_str(), files,
                    {name + "/memory"}, kRatioBar);
}

}  // namespace

int main(int argc, char** argv) {
  // The notices of the commands are answered without a window.
  plat::setMessageBoxHook([](const plat::MessageBoxRequest&) { return plat::ModalResult::Ok; });
  if (!bench::RunBenchmarks(&argc, argv)) return 1;
  PrintCase("BM_ResetToMasterCosting", 1.0);
  PrintCase("BM_CopperGroup", 1.0);
  PrintCase("BM_ImportArticles", 3.0);
  for (const bool alone : {false, true}) {
    PrintGrowth(kGrowthCommand, alone, !alone);
    PrintGrowth(kGrowthFloor, alone, false);
    PrintGrowth(kGrowthLookups, alone, false);
  }
  return 0;
}
