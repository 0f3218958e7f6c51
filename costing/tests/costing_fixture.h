#pragma once
// A document test with master files in memory: articles, services, bills of
// materials and costing groups that the costing's look-ups answer from.

#include <map>
#include <optional>
#include <vector>

#include "costing/masterlookup.h"
#include "costing/materialtable.h"
#include "documents/tests/doc_fixture.h"

namespace costing::testing {

struct MemoryMasterFiles {
  std::map<ShortStr, MasterArticle> articles;
  std::map<ShortStr, MasterService> services;
  std::map<ShortStr, std::vector<BomComponent>> boms;
  std::vector<ContentsEntry> contents;
  int articleReads = 0;

  MasterArticle& Article(const ShortStr& number, Extended purchase, Extended sales) {
    MasterArticle& a = articles[number];
    if (a.reference == 0) a.reference = static_cast<int32_t>(articles.size()) * 100;
    a.number = number;
    a.purchasePrice = Real48(purchase);
    a.salesPrice = Real48(sales);
    return a;
  }
  MasterService& Service(const ShortStr& number, std::vector<ServiceArticleLine> lines = {}) {
    MasterService& s = services[number];
    s.number = number;
    s.articleLines = std::move(lines);
    return s;
  }

  void Install() {
    auto& m = masterLookup();
    m.findArticle = [this](const ShortStr& n) -> std::optional<MasterArticle> {
      ++articleReads;
      auto it = articles.find(n);
      if (it == articles.end()) return std::nullopt;
      return it->second;
    };
    m.findService = [this](const ShortStr& n) -> std::optional<MasterService> {
      auto it = services.find(n);
      if (it == services.end()) return std::nullopt;
      return it->second;
    };
    m.findBom = [this](const ShortStr& n) -> std::optional<std::vector<BomComponent>> {
      auto it = boms.find(n);
      if (it == boms.end()) return std::nullopt;
      return it->second;
    };
    m.contents = [this] { return contents; };
  }
};

inline documents::MaterialNode Node(const ShortStr& name, Extended quantity, Extended price) {
  documents::MaterialNode node;
  node.name = name;
  node.quantity = Real48(quantity);
  node.price = Real48(price);
  return node;
}

class CostingTest : public documents::testing::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ResetCosting();
    master_.Install();
  }
  void TearDown() override {
    ResetCosting();
    DocumentTest::TearDown();
  }
  static void ResetCosting() {
    ResetMasterLookup();
    ResetMaterialTable();
  }

  static documents::PositionRecord& Position(int k) { return documents::lineStore().positions[k]; }

  MemoryMasterFiles master_;
};

}  // namespace costing::testing
