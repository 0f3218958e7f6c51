// A long costing command on one station while another station writes:
// real processes in network mode, each with a station number of its own, on
// one article file. The costing reads the master data in stretches, so the
// other station's writes go through while it runs, and every position is
// costed from one state of the master data.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "costing/groupcosting.h"
#include "costing/masterfilelookup.h"
#include "costing/tests/stations_fixture.h"
#include "documents/costinggroups.h"
#include "documents/docfile.h"
#include "documents/documentview.h"
#include "masterdata/articlefile.h"
#include "platform/io/file.h"
#include "platform/io/testsupport/childprocess.h"

namespace costing {
namespace {

using plat::testkit::ForkChild;
using plat::testkit::WaitChild;

constexpr int kPositions = 9999;
// The costing station lets the writer start at this position and goes on
// slowly (a pause at each position, up to the last of them) until the
// writer is done, so that the writes fall inside the command.
constexpr int kWriterStarts = 100;
constexpr int kSlowUpTo = 3000;

class MasterReadStationsTest : public testing::ArticleStationsTest {
 protected:
  void SetUp() override {
    ArticleStationsTest::SetUp();
    // The copper cable: bought at 10.00, 1 kg of copper per metre on a base
    // quote of 150 per 100 kg. At the quote 250 its EK is 11.00; once the
    // other station sets the base to 50, 12.00.
    ASSERT_TRUE(OpenArticlesAsStationOne());
    masterdata::ClearArticleRecord();
    auto& a = masterdata::articleState();
    a.main.purchasePrice = Real48(10.0L);
    masterdata::SetChars(a.extension.metalCode1, "150");
    a.extension.metalWeight1 = Real48(1.0L);
    ASSERT_TRUE(masterdata::SaveArticle("CU-KABEL"));
    CloseArticles();
  }

  std::string Marker(const char* name) const { return dir_.path() + name; }

  // 9,999 positions of the copper cable.
  static void BuildCableDocument() {
    documents::ResetLineStore();
    documents::ResetEditorState();
    documents::AllocateLineStore(kPositions + 100, kPositions + 1);
    documents::editor().NoRedraw = true;
    auto& store = documents::lineStore();
    for (int k = 1; k <= kPositions; ++k) {
      documents::StoreLineText(k, "");
      documents::SetLineType(k, documents::kShortPosition);
      documents::SetPositionNumber(k, std::to_string(k));
      documents::SetLineQuantity(k, 2, 1);
      auto& r = store.positions[k];
      r = documents::PositionRecord{};
      r.kind = documents::kArticlePosition;
      r.number = "CU-KABEL";
      r.setValue(documents::kMaterialEk, 30);
      r.setValue(documents::kMaterialVk, 39);
    }
  }

  // The station running "/CU" over the document; it writes the material EK
  // of its positions in runs of equal values ("11 104" per line) to `runs`.
  pid_t CostingStation() {
    return ForkChild([this] {
      if (!testing::JoinNetworkAsStation()) return 2;
      InstallMasterDataLookups();
      BuildCableDocument();
      documents::costingGroups() = {};
      costingState().copperQuote = Real48(150.0L);
      const std::string go = Marker("go"), done = Marker("done");
      int position = 0;
      foundation::helperState().statusProc = [&](const ShortStr&) {
        if (++position == kWriterStarts) plat::testkit::WriteFileBytes(go, "");
        if (position >= kWriterStarts && position <= kSlowUpTo && !plat::FileExists(done))
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      };
      if (!ApplyCostingGroup(documents::kCopperGroupKey, 2, 250)) return 3;
      std::vector<std::pair<Extended, int>> runs;
      for (int k = 1; k <= kPositions; ++k) {
        const Extended ek = documents::lineStore().positions[k].values[documents::kMaterialEk].value();
        if (runs.empty() || runs.back().first != ek) runs.emplace_back(ek, 0);
        ++runs.back().second;
      }
      std::ofstream out(Marker("runs"));
      for (const auto& [ek, count] : runs) out << static_cast<double>(ek) << ' ' << count << '\n';
      return 0;
    });
  }

  // The other station: once the costing runs, it saves a document, books
  // it as an invoice and sets the cable's copper base to 50.
  pid_t WritingStation() {
    return ForkChild([this] {
      if (!testing::JoinNetworkAsStation()) return 2;
      while (!plat::FileExists(Marker("go"))) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      MakeInvoice(*this, "R0001");
      if (!documents::WriteDocumentTo(Marker("rechnung.ang"), "rechnung")) return 3;
      if (!BookInvoice("")) return 4;
      masterdata::OpenArticleFile();
      masterdata::FindArticleByNumber("CU-KABEL");
      auto& a = masterdata::articleState();
      if (!a.found) return 5;
      masterdata::LoadArticleExtension(a.reference);
      masterdata::SetChars(a.extension.metalCode1, "050");
      if (!masterdata::SaveArticleExtension(a.reference)) return 6;
      masterdata::ReleaseArticleFile();
      plat::testkit::WriteFileBytes(Marker("done"), "");
      return 0;
    });
  }

  std::vector<std::pair<Extended, int>> Runs() const {
    std::vector<std::pair<Extended, int>> runs;
    std::istringstream in(plat::testkit::ReadFileBytes(Marker("runs")));
    double ek = 0;
    int count = 0;
    while (in >> ek >> count) runs.emplace_back(static_cast<Extended>(ek), count);
    return runs;
  }
};

TEST_F(MasterReadStationsTest, AnotherStationWritesWhileTheCopperGroupCostsAndEachPositionTakesOneState) {
  const pid_t costing = CostingStation();
  const pid_t writer = WritingStation();
  EXPECT_EQ(WaitChild(writer), 0);
  ASSERT_EQ(WaitChild(costing), 0);
  // The document and the invoice are written.
  EXPECT_TRUE(plat::FileExists(Marker("rechnung.ang")));
  const auto book = Book();
  ASSERT_EQ(book.size(), 1u);
  EXPECT_EQ(foundation::TrimBlanks(book[0].number.str()), "R0001");
  // The positions before the writes cost the old base, every one after
  // them the new one: the writes went through during the command, and no
  // article read before them was taken for a position after them.
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 2u) << "the writes did not fall inside the costing, or the states mixed";
  EXPECT_EQ(runs[0].first, 11);
  EXPECT_GE(runs[0].second, kWriterStarts - 1);
  EXPECT_EQ(runs[1].first, 12);
  EXPECT_EQ(runs[0].second + runs[1].second, kPositions);
}

}  // namespace
}  // namespace costing
