// The costing over master data of a large installation: 200,000 articles,
// 20,000 services of 10 article lines and 2,000 bills of materials, answered
// from memory as the master files' look-ups would. Menu 111 (back to master
// costing) and the copper group "/CU" over 9,999 positions should each take
// under 1 s; importing 1,000 article prices into 1,000 service positions with
// 10-node material lists under 3 s.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>

#include "costing/costingstate.h"
#include "costing/factorcosting.h"
#include "costing/groupcosting.h"
#include "costing/masterlookup.h"
#include "costing/materialtable.h"
#include "documents/documentview.h"
#include "documents/linestore.h"
#include "foundation/startconfig.h"
#include "platform/messagebox.h"
#include "platform/paths.h"

namespace {

using namespace costing;
using foundation::Real48;

constexpr int kArticles = 200000;
constexpr int kServices = 20000;
constexpr int kBills = 2000;
constexpr int kLinesPerService = 10;

struct Master {
  std::unordered_map<std::string, MasterArticle> articles;
  std::unordered_map<std::string, MasterService> services;
  std::unordered_map<std::string, std::vector<BomComponent>> boms;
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
    MasterArticle& a = m.articles[ArticleNumber(i)];
    a.reference = i + 1;
    a.number = ArticleNumber(i);
    a.text1 = "Artikel";
    a.purchasePrice = Real48(1 + i % 97 * 0.13L);
    a.salesPrice = Real48(2 + i % 89 * 0.17L);
    a.copperWeight = Real48(i % 5 * 0.25L);
    a.copperBaseQuote = "150";
  }
  for (int i = 0; i < kServices; ++i) {
    MasterService& s = m.services[ServiceNumber(i)];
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
  auto& lookup = masterLookup();
  lookup.findArticle = [](const ShortStr& n) -> std::optional<MasterArticle> {
    const auto it = BuildMaster().articles.find(n);
    if (it == BuildMaster().articles.end()) return std::nullopt;
    return it->second;
  };
  lookup.findService = [](const ShortStr& n) -> std::optional<MasterService> {
    const auto it = BuildMaster().services.find(n);
    if (it == BuildMaster().services.end()) return std::nullopt;
    return it->second;
  };
  lookup.findBom = [](const ShortStr& n) -> std::optional<std::vector<BomComponent>> {
    const auto it = BuildMaster().boms.find(n);
    if (it == BuildMaster().boms.end()) return std::nullopt;
    return it->second;
  };
  return m;
}

// 9,999 positions (or `positions`), every third an article, the others
// services with a 10-node material list.
void BuildDocument(int positions) {
  BuildMaster();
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

void BM_ResetToMasterCosting(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    BuildDocument(9999);
    state.ResumeTiming();
    ResetAllPositionsToMasterCosting();
  }
}
BENCHMARK(BM_ResetToMasterCosting)->Unit(benchmark::kMillisecond);

void BM_CopperGroup(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    BuildDocument(9999);
    ResetMaterialTable();
    state.ResumeTiming();
    ApplyCostingGroup("/CU", 2, 250);
  }
}
BENCHMARK(BM_CopperGroup)->Unit(benchmark::kMillisecond);

void BM_ImportArticles(benchmark::State& state) {
  const std::string dir = (std::filesystem::temp_directory_path() / "costing_bench").string() + "/";
  plat::CreateDirectories(dir);
  foundation::config().pathTable[1] = dir;
  {
    std::ofstream out(dir + "artikel.tmp");
    for (int i = 0; i < 1000; ++i) {
      std::string number = ArticleNumber((i * 13) % kArticles);
      number.resize(28, ' ');
      out << number << "     12.34"
          << "     20.00\n";
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    BuildDocument(1000);
    state.ResumeTiming();
    ImportArticles();
  }
}
BENCHMARK(BM_ImportArticles)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The notices of the commands are answered without a window.
  plat::setMessageBoxHook([](const plat::MessageBoxRequest&) { return plat::ModalResult::Ok; });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
