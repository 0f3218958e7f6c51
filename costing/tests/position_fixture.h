/*
 * Builds a small installation in a temporary directory, fills its master files through the
 * program's own file layer and drives the position writer through scripted dialogs. SetUp builds
 * the installation, starts the record engine and plugs in the costing; a test then adds master
 * records, moves the cursor with At and calls Write. Boxes shown during Write collect in shown_,
 * which Shown searches. PositionsOwnRecords compares the document's lines with their records,
 * which it pairs purely by order.
 */
#pragma once
// A document test with an installation whose article, service and
// bill-of-materials files are written through the master-data file layer,
// for writing positions from real master records; and the check that every
// position line owns its record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "costing/costingcommands.h"
#include "costing/costingstate.h"
#include "costing/masterfilelookup.h"
#include "costing/materialtable.h"
#include "costing/tests/installed_services.h"
#include "documents/positionwriter.h"
#include "documents/presetforms.h"
#include "documents/tests/doc_fixture.h"
#include "documents/titles.h"
#include "foundation/installation.h"
#include "foundation/isam.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/pathslots.h"
#include "masterdata/articlefile.h"
#include "masterdata/bomfile.h"
#include "masterdata/browserstate.h"
#include "masterdata/masterlock.h"
#include "masterdata/servicefile.h"

namespace documents::testing {

// Every position line owns its record: the k-th position line's record has
// the k-th number, and the slots after the last position line hold the
// initial record.
inline ::testing::AssertionResult PositionsOwnRecords(const std::vector<std::string>& numbers) {
  const auto& s = lineStore();
  std::vector<std::string> found;
  // The index is the count of position lines met so far plus one, so the second position line
  // reads positions[2] whatever number it shows.
  for (int line = 1; line <= s.LineCapacity; ++line)
    if (IsPositionLine(line)) found.push_back(s.positions[found.size() + 1].number.str());
  if (found != numbers) {
    std::string text;
    for (const auto& n : found) text += "[" + n + "]";
    return ::testing::AssertionFailure() << "records of the position lines: " << text;
  }
  // A delete that shifts the records down but leaves a copy behind in the last used slot fails
  // here.
  for (int k = static_cast<int>(numbers.size()) + 1; k <= s.PositionCapacity; ++k) {
    const PositionRecord& r = s.positions[k];
    if (!r.number.str().empty() || !r.materials.empty() || r.kind != kServicePosition)
      return ::testing::AssertionFailure() << "slot " << k << " is not the initial record";
  }
  return ::testing::AssertionSuccess();
}

// A service to be put on file. As an aggregate it takes its members in this order: {..., {}, 74}
// means no costs and a price of 74.
struct ServiceEntry {
  std::string number;
  std::string shortText;
  std::vector<std::string> longText;
  std::array<Extended, 9> values{};  // time, labour, material, equipment, subcontract EK/VK (file order)
  Extended price = 0;
  std::string secondShortText;  // set: written with two short lines
  bool textBlock = false;
};

// An article to be put on file. groupPrices starts at price group 1, so {0, 13} gives group 2 the
// price 13.
struct ArticleEntry {
  std::string number;
  std::string text1, text2, unit;
  Extended purchase = 0, sales = 0;
  uint16_t minutes = 0;
  std::array<Extended, 5> groupPrices{};
  std::string copperBase;
  Extended copperWeight = 0;
};

class PositionTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    // The rates go in before build and are read back by LoadLabourRates below. At 30 and 60 an
    // hour, 12 minutes cost 6 and sell for 12.
    install_.labourRates(30, 60);
    ASSERT_TRUE(install_.build()) << install_.error();
    foundation::LoadPathConfig();
    foundation::LoadLabourRates();
    foundation::config().options.extendedArticleRecord = true;
    EXPECT_TRUE(plat::CreateDirectories(foundation::config().pathTable[foundation::kNetworkUserDirectory]));
    foundation::ResetMasterDataGlobals();
    masterdata::ResetArticleState();
    masterdata::ResetServiceState();
    // Settings left by an earlier test are dropped first, and the station number is set before the
    // engine starts.
    foundation::isamSettings() = foundation::IsamEngineSettings{};
    foundation::isamSettings().stationNumber = 1;
    ASSERT_EQ(foundation::isam::StartEngine(foundation::isam::kRegionLocks, 30), 30);
    costing::InstallMasterDataLookups();
    ResetPositionWriter();
    ResetDocumentPresets();
    ResetNumberingSettings();
    costing::ResetCostingState();
    costing::ResetMaterialTable();
    // Bills of materials, copper and surcharge lines are costed as the
    // program costs them.
    costing::PlugDocumentCostingServices();
  }
  void TearDown() override {
    // Closes what a test left open, for instance after a failed ASSERT. The file blocks hang on
    // the globals, so this comes before those are reset and before the engine stops.
    for (auto& file : foundation::masterDataGlobals().files)
      if (file.fileBlock) foundation::IsamCloseFile(file.fileBlock);
    foundation::isam::StopEngine();
    foundation::ResetMasterDataGlobals();
    masterdata::ResetArticleState();
    masterdata::ResetServiceState();
    masterdata::ResetBrowserGlobals();
    ResetPositionWriter();
    ResetDocumentPresets();
    ResetNumberingSettings();
    ResetInstalledServices();
    DocumentTest::TearDown();
  }

  // Fills the shared service record and writes it under the entry's number. The record is cleared
  // first, as fields not set here would otherwise keep the previous service's contents.
  static void AddService(const ServiceEntry& entry) {
    masterdata::OpenServiceFile();
    masterdata::ClearServiceRecord();
    auto& s = masterdata::serviceState();
    auto& r = s.record;
    masterdata::SetChars(r.shortText, entry.shortText);
    // The pointers follow the file order, with equipment before subcontract. Position records hold
    // the two pairs the other way round.
    foundation::Real48* values[] = {&r.time,          &r.labourCost,      &r.labourSale,
                                    &r.materialCost,  &r.materialSale,    &r.equipmentCost,
                                    &r.equipmentSale, &r.subcontractCost, &r.subcontractSale};
    for (int i = 0; i < 9; ++i) *values[i] = foundation::Real48(entry.values[i]);
    r.price = foundation::Real48(entry.price);
    if (!entry.secondShortText.empty()) {
      r.layoutFlag = '1';
      masterdata::SetChars(r.text[4], entry.secondShortText);
    }
    if (entry.textBlock) r.phraseFlag = '1';
    for (std::size_t i = 0; i < entry.longText.size(); ++i) s.textTable[i] = entry.longText[i];
    // Two short lines are a service of the extended files.
    auto& options = foundation::config().options;
    // The option is put back before the ASSERT, so a failed write does not leave it changed for
    // the rest of the test.
    const bool extended = options.extendedDatabase;
    options.extendedDatabase = !entry.secondShortText.empty();
    const bool written = masterdata::WriteServiceRecord(entry.number);
    options.extendedDatabase = extended;
    ASSERT_TRUE(written);
    masterdata::ReleaseServiceFile();
  }

  static void AddArticle(const ArticleEntry& entry) {
    masterdata::OpenArticleFile();
    masterdata::ClearArticleRecord();
    auto& a = masterdata::articleState();
    a.main.text1 = entry.text1;
    a.main.text2 = entry.text2;
    masterdata::SetChars(a.main.unit, entry.unit);
    a.main.purchasePrice = foundation::Real48(entry.purchase);
    a.main.salesPrice = foundation::Real48(entry.sales);
    a.main.timeValue = entry.minutes;
    for (int g = 0; g < 5; ++g) a.extension.fixedPrices[g] = foundation::Real48(entry.groupPrices[g]);
    masterdata::SetChars(a.extension.metalCode1, entry.copperBase);
    a.extension.metalWeight1 = foundation::Real48(entry.copperWeight);
    ASSERT_TRUE(masterdata::SaveArticle(entry.number));
    masterdata::ReleaseArticleFile();
  }

  // A bill of materials as the maintenance outside the program writes it.
  static void AddBom(const std::string& number, const std::vector<std::pair<std::string, Extended>>& parts) {
    ASSERT_TRUE(masterdata::OpenBomFile());
    auto* fb = foundation::masterDataGlobals()[foundation::MasterFile::BillsOfMaterials].fileBlock;
    {
      masterdata::IsamWriteLock lock(fb);
      masterdata::IsamRef next = masterdata::kNoLink;
      // Built from the last component backwards, since each record holds the link to its follower
      // and that one must exist first. For {A-1, g-1}, g-1 is added with kNoLink, A-1 links to it
      // and the head links to A-1.
      for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        masterdata::BomRecord component;
        component.type = masterdata::kBomComponent;
        component.number = it->first;
        component.amount = foundation::Real48(it->second);
        // Taken before IsamAddRecord overwrites next with this component's own record number.
        component.link = next;
        foundation::IsamAddRecord(fb, next, component);
      }
      masterdata::BomRecord head;
      head.type = masterdata::kBomHead;
      head.number = number;
      head.text = "Stueckliste " + number;
      head.link = next;
      masterdata::IsamRef ref = 0;
      foundation::IsamAddRecord(fb, ref, head);
      // Only the head gets a key; the components are reached through its chain.
      foundation::IsamAddKey(fb, 1, ref, number);
      ASSERT_TRUE(foundation::IsamOK());
    }
    masterdata::CloseBomFile();
  }

  // Writes a position with the number typed into "Auswahl von Bausteinen".
  // The message boxes it showed go to shown_ (UTF-8).
  bool Write(char kind, const std::string& number, bool alternative = false) {
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    script.onForm("TFPosition", [number](plat::Form& f) {
      plat::ui::typeInto(f, 100, number);
      plat::ui::clickTag(f, 1);
    });
    // The script must be alive during the call, as it answers the modal forms. True does not prove
    // that something was written: a cancelled entry returns true too.
    const bool result = WritePosition(kind, alternative);
    for (const auto& m : script.messages()) shown_.push_back(m.text);
    return result;
  }
  // Whether a box shown by Write (or the fixture's) contained the text.
  bool Shown(const std::string& text) const {
    for (const auto& m : shown_)
      if (m.find(text) != std::string::npos) return true;
    // Boxes outside a Write script, such as those of a direct WritePosition call, end up in the
    // fixture's list.
    for (const auto& m : Boxes())
      if (m.find(text) != std::string::npos) return true;
    return false;
  }
  // The cursor to a line, in the first screen row.
  static void At(int line) {
    editor().CursorLine = line;
    editor().CursorRow = 1;
  }
  static std::string Text(int line) { return foundation::TrimBlanks(GetLineText(line)); }
  static std::string Number(int line) { return foundation::TrimBlanks(GetPositionNumber(line)); }
  // k is the record index counted from 1, not the line.
  static Extended Value(int k, PositionValue v) { return lineStore().positions[k].value(v); }

  std::vector<std::string> shown_;
  // Has to stay above install_ and cwd_, whose initialisers use its path. Destruction runs the
  // other way, so cwd_ goes before the directory does.
  plat::testkit::TempDir root_;
  foundation::InstallationBuilder install_{root_.path()};
  plat::testkit::ScopedCurrentDirectory cwd_{root_.path()};
};

}  // namespace documents::testing
