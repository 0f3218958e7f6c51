/*
 * Answers the costing's look-ups from maps a test fills, and sets each test between two resets of
 * the costing's global state. Install points the look-up functions at one MemoryMasterFiles
 * object; they search its maps at the time of the call, so an article added in the middle of a
 * test is found. CostingTest::SetUp starts the document test, resets, creates the master data
 * directory and installs, and TearDown resets again before the document test ends.
 */
#pragma once
// A document test with master files in memory: articles, services, bills of
// materials and costing groups that the costing's look-ups answer from.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "costing/costingcommands.h"
#include "costing/costingservices.h"
#include "costing/costingstate.h"
#include "costing/materialtable.h"
#include "documents/commandtable.h"
#include "documents/linecolumns.h"
#include "documents/masterlookup.h"
#include "documents/tests/doc_fixture.h"
#include "foundation/pathslots.h"

namespace costing::testing {

struct MemoryMasterFiles {
  std::map<ShortStr, documents::MasterArticle> articles;
  std::map<ShortStr, documents::MasterService> services;
  std::map<ShortStr, std::vector<documents::BomComponent>> boms;
  std::vector<documents::ContentsEntry> contents;
  // Counts the calls of findArticle, including those that find nothing.
  int articleReads = 0;

  // A new article takes its reference from the map's size after the insertion: 100 for the first,
  // 200 for the second. A second call with the same number keeps the reference and overwrites both
  // prices. The returned reference stays valid while further articles are added, since a std::map
  // does not move its elements.
  documents::MasterArticle& Article(const ShortStr& number, Extended purchase, Extended sales) {
    documents::MasterArticle& a = articles[number];
    if (a.reference == 0) a.reference = static_cast<int32_t>(articles.size()) * 100;
    a.number = number;
    a.purchasePrice = Real48(purchase);
    a.salesPrice = Real48(sales);
    return a;
  }
  // Entering a service again replaces its article lines, so a call without the second argument
  // leaves it with none.
  documents::MasterService& Service(const ShortStr& number,
                                    std::vector<documents::ServiceArticleLine> lines = {}) {
    documents::MasterService& s = services[number];
    s.number = number;
    s.articleLines = std::move(lines);
    return s;
  }

  // The functions capture this object, so it has to live for as long as they can be called. They
  // hand out copies, and a number that was not entered gives nullopt, which differs from a bill of
  // materials with no components.
  void Install() {
    auto& m = documents::masterLookup();
    m.findArticle = [this](const ShortStr& n) -> std::optional<documents::MasterArticle> {
      ++articleReads;
      auto it = articles.find(n);
      if (it == articles.end()) return std::nullopt;
      return it->second;
    };
    m.findService = [this](const ShortStr& n) -> std::optional<documents::MasterService> {
      auto it = services.find(n);
      if (it == services.end()) return std::nullopt;
      return it->second;
    };
    m.findBom = [this](const ShortStr& n) -> std::optional<std::vector<documents::BomComponent>> {
      auto it = boms.find(n);
      if (it == boms.end()) return std::nullopt;
      return it->second;
    };
    m.contents = [this] { return contents; };
  }
};

// A value as a record stores it.
inline Extended R(Extended x) {
  // Real48 keeps fewer digits than Extended, so 9.9 read back from a record is not equal to the
  // literal 9.9L. Expected values go through the same storage before they are compared.
  return Real48(x).value();
}

inline documents::MaterialNode Node(const ShortStr& name, Extended quantity, Extended price) {
  documents::MaterialNode node;
  node.name = name;
  node.quantity = Real48(quantity);
  node.price = Real48(price);
  return node;
}

class CostingTest : public documents::testing::DocumentTest {
 protected:
  // The base comes first because the path is built from its dir_. Install follows ResetCosting,
  // which resets the same look-up table.
  void SetUp() override {
    DocumentTest::SetUp();
    ResetCosting();
    foundation::config().pathTable[foundation::kMasterDataDirectory] = dir_.path() + "stamm/";
    EXPECT_TRUE(plat::CreateDirectories(foundation::config().pathTable[foundation::kMasterDataDirectory]));
    master_.Install();
  }
  void TearDown() override {
    ResetCosting();
    DocumentTest::TearDown();
  }
  static void ResetCosting() {
    documents::ResetMasterLookup();
    ResetCostingServices();
    ResetCostingState();
    ResetMaterialTable();
  }

  static documents::PositionRecord& Position(int k) { return documents::lineStore().positions[k]; }

  // A position line with record k: labour, material, equipment and
  // subcontract VK, the line's unit price their sum.
  static void CostedPosition(int line, int k, const ShortStr& number, Extended quantity,
                             std::array<Extended, 4> vk, std::array<Extended, 4> ek = {}) {
    // With vk {10, 0, 0, 0} the record gets a labour VK of 10 and the line a unit price of 10. The
    // purchase values go into the record alone and do not enter the sum.
    auto& r = Position(k);
    r.number = number;
    const documents::PositionValue vks[] = {documents::kLabourVk, documents::kMaterialVk,
                                            documents::kEquipmentVk, documents::kSubcontractVk};
    const documents::PositionValue eks[] = {documents::kLabourEk, documents::kMaterialEk,
                                            documents::kEquipmentEk, documents::kSubcontractEk};
    Extended sum = 0;
    for (int i = 0; i < 4; ++i) {
      r.setValue(vks[i], vk[i]);
      r.setValue(eks[i], ek[i]);
      sum += vk[i];
    }
    SetPosition(line, number, quantity, "pos " + number, sum);
  }
  static void Cursor(int line) {
    documents::editor().CursorLine = line;
    documents::editor().CursorRow = line;
    documents::ReadLine(line);
  }
  // A field of a normal-layout line as it shows, trimmed.
  static std::string Field(int line, documents::ColumnRange range) {
    return foundation::TrimBlanks(documents::ColumnText(documents::LineText(line), range));
  }
  static std::string PriceShown(int line) { return Field(line, documents::ColumnsFor(false).unitPrice); }
  static std::string TotalShown(int line) { return Field(line, documents::ColumnsFor(false).total); }
  static Extended UnitPrice(int line) { return documents::GetLineUnitPrice(line); }
  static Extended Total(int line) { return documents::GetLineTotal(line); }
  static Extended Vk(int k, documents::PositionValue v) { return Position(k).value(v); }

  // A reference into the global services: a dialog assigned here stays replaced until the next
  // ResetCosting.
  CostingDialogs& dialogs() { return costingServices().dialogs; }
  MemoryMasterFiles master_;
};

// The same with the costing's commands registered, and no command left over
// from before or for after.
class CostingCommandTest : public CostingTest {
 protected:
  void SetUp() override {
    CostingTest::SetUp();
    documents::ClearOperations();
    RegisterCostingOperations();
  }
  void TearDown() override {
    documents::ClearOperations();
    CostingTest::TearDown();
  }
};

}  // namespace costing::testing
