/*
 * Checks the look-ups that costing and documents use for articles, services, bills of materials
 * and contents entries against real master files. SetUp writes a small set of records through the
 * master-data layer and then installs the look-ups; the tests query them directly or run whole
 * commands whose forms and messages a ModalScript answers. The current article and service, the
 * browser captions and the mark lists are shared state, so several tests also check what a look-up
 * or command leaves behind there. The last tests check that no article lock is held while the user
 * is being asked.
 */
#include "costing/masterfilelookup.h"

#include <gtest/gtest.h>

#include "costing/costingcommands.h"
#include "costing/groupcosting.h"
#include "costing/materiallists.h"
#include "costing/materialtable.h"
#include "costing/orderprep.h"
#include "costing/overview.h"
#include "costing/sitebookings.h"
#include "costing/sitefiles.h"
#include "costing/tests/costing_fixture.h"
#include "costing/tests/masterfiles_fixture.h"
#include "documents/docservices.h"
#include "documents/docsettings.h"
#include "foundation/installation.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "masterdata/articlefile.h"
#include "masterdata/bomfile.h"
#include "masterdata/browserform.h"
#include "masterdata/browserstate.h"
#include "masterdata/contentsfile.h"
#include "masterdata/masterlock.h"
#include "masterdata/servicefile.h"
#include "masterdata/tests/keydamage.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/io/testsupport/tempdir.h"
#include "platform/testsupport/harness.h"

namespace costing {
namespace {

using foundation::Real48;
using testing::R;

// An installation whose master files were written through the master-data
// layers, with the costing's look-ups answered by them.
class MasterFileLookupTest : public testing::CostingTest {
 protected:
  // The order matters: the files must be started before anything is written, and the extended
  // article format is switched on before the articles, which fill the extension. The bill file is
  // closed here and not inside WriteMasterFiles, because the write lock taken there lasts until
  // that function returns.
  void SetUp() override {
    CostingTest::SetUp();
    ASSERT_TRUE(files_.Start());
    foundation::LoadLabourRates();
    foundation::config().options.extendedArticleRecord = true;
    WriteMasterFiles();
    masterdata::CloseBomFile();
    WriteContents();
    InstallMasterDataLookups();
  }
  // Undoes SetUp in reverse: the master files stop before the base fixture takes down what they
  // were started on.
  void TearDown() override {
    files_.Stop();
    CostingTest::TearDown();
  }

  // Fills the shared current record of each file and saves it under a number. The values differ
  // from field to field, so a look-up that mixes up two fields shows in the tests.
  static void WriteMasterFiles() {
    using masterdata::SetChars;
    masterdata::OpenArticleFile();
    masterdata::ClearArticleRecord();
    auto& a = masterdata::articleState();
    a.main.text1 = "Kupferrohr 15 mm";
    a.main.text2 = "hart, in Stangen";
    SetChars(a.main.unit, "m");
    a.main.purchasePrice = Real48(10.0L);
    a.main.salesPrice = Real48(15.0L);
    a.main.timeValue = 12;
    SetChars(a.extension.metalCode1, "150");
    a.extension.metalWeight1 = Real48(0.5L);
    SetChars(a.extension.metalCode2, "200");
    a.extension.metalWeight2 = Real48(0.25L);
    // Groups 1 to 5 get the fixed prices 11 to 15. The list price of 20 comes back from the
    // look-up as the price of group 6.
    for (int g = 0; g < 5; ++g) a.extension.fixedPrices[g] = Real48(11.0L + g);
    a.extension.listPrice = Real48(20.0L);
    ASSERT_TRUE(masterdata::SaveArticle("CU-1"));
    // Saving works from the shared current record, so it is cleared first; otherwise "F-2" would
    // carry the metals and fixed prices of "CU-1".
    masterdata::ClearArticleRecord();
    a.main.text1 = "Fitting";
    a.main.purchasePrice = Real48(2.0L);
    a.main.salesPrice = Real48(3.0L);
    ASSERT_TRUE(masterdata::SaveArticle("F-2"));
    masterdata::ReleaseArticleFile();

    masterdata::OpenServiceFile();
    masterdata::ClearServiceRecord();
    auto& s = masterdata::serviceState();
    // The record holds equipment (5, 6) before subcontract (7, 8), whereas a position has them the
    // other way round. The service look-up has to reorder them.
    s.record.time = Real48(30.0L);
    s.record.labourCost = Real48(1.0L);
    s.record.labourSale = Real48(2.0L);
    s.record.materialCost = Real48(3.0L);
    s.record.materialSale = Real48(4.0L);
    s.record.equipmentCost = Real48(5.0L);
    s.record.equipmentSale = Real48(6.0L);
    s.record.subcontractCost = Real48(7.0L);
    s.record.subcontractSale = Real48(8.0L);
    s.record.price = Real48(99.5L);
    // Seven article lines reach past the main record's five.
    for (int i = 0; i < 7; ++i) {
      // Even indexes give "CU-1" and odd ones "F-2", with quantities from 1 to 7; the seventh line
      // is therefore "CU-1" with a quantity of 7.
      s.articleTable[i].number = i % 2 ? "F-2" : "CU-1";
      s.articleTable[i].quantity = Real48(1.0L + i);
    }
    ASSERT_TRUE(masterdata::WriteServiceRecord("L1"));
    masterdata::ReleaseServiceFile();

    ASSERT_TRUE(masterdata::OpenBomFile());
    auto* fb = foundation::masterDataGlobals()[foundation::MasterFile::BillsOfMaterials].fileBlock;
    // Bills are entered by a maintenance outside the program: written raw.
    masterdata::IsamWriteLock lock(fb);
    // The bill is a chain built from its end: "F-2" is added first with no link, "CU-1" links to
    // it and the head links to "CU-1". Read from the head, the components therefore come as
    // "CU-1", "F-2".
    masterdata::IsamRef next = masterdata::kNoLink;
    for (const auto& [number, quantity] : {std::pair{"F-2", 4.0L}, std::pair{"CU-1", 2.5L}}) {
      masterdata::BomRecord component;
      component.type = masterdata::kBomComponent;
      component.number = number;
      component.amount = Real48(quantity);
      // The link is taken before IsamAddRecord puts the reference of the new record into next, so
      // a component points to the one added before it and not to itself.
      component.link = next;
      foundation::IsamAddRecord(fb, next, component);
    }
    masterdata::BomRecord head;
    head.type = masterdata::kBomHead;
    head.number = "S1";
    head.text = "Montageset";
    head.amount = Real48(42.0L);
    head.link = next;
    masterdata::IsamRef ref = 0;
    foundation::IsamAddRecord(fb, ref, head);
    // The head alone gets a key. The components are reached from it through their links.
    foundation::IsamAddKey(fb, 1, ref, "S1");
    ASSERT_TRUE(foundation::IsamOK());
  }
  // The entries are written against their key order: "/" sorts before "1", so "/LO" must come
  // first when they are read back, although it was added second.
  static void WriteContents() {
    ASSERT_TRUE(masterdata::OpenContentsFile());
    ASSERT_TRUE(masterdata::WriteContentsEntryOf("12", masterdata::kContentsArticles, "Rohre", "", ""));
    ASSERT_TRUE(masterdata::WriteContentsEntryOf("/LO", masterdata::kContentsServices, "Lohn", "", ""));
    masterdata::CloseContentsFile();
  }

  testing::InstalledMasterFiles files_;
};

TEST_F(MasterFileLookupTest, ArticlesAreReadWithTheirExtensionAndTheCurrentArticleStays) {
  // A marker for the article the user has in the mask. The look-up reads through the same file
  // layer and must leave this record as it was, which is checked after the field comparisons.
  masterdata::articleState().main.text1 = "in der Maske";
  // The leading asterisk is not part of the key: the article is found, and returned, as "CU-1".
  const auto a = documents::FindArticle("*CU-1");
  ASSERT_TRUE(a);
  EXPECT_NE(a->reference, 0);
  EXPECT_EQ(a->number, "CU-1");
  EXPECT_EQ(a->text1, "Kupferrohr 15 mm");
  EXPECT_EQ(a->text2, "hart, in Stangen");
  // The unit is a fixed field of four characters, so "m" comes back with three blanks.
  EXPECT_EQ(a->unit, "m   ");
  EXPECT_EQ(a->purchasePrice.value(), 10);
  EXPECT_EQ(a->salesPrice.value(), 15);
  EXPECT_EQ(a->timeMinutes, 12);
  EXPECT_EQ(a->copperBaseQuote, "150");
  EXPECT_EQ(a->copperWeight.value(), R(0.5L));
  EXPECT_EQ(a->silverBasePrice, "200");
  EXPECT_EQ(a->silverWeight.value(), R(0.25L));
  for (int g = 1; g <= 5; ++g) EXPECT_EQ(a->groupPrices.of(g).value(), 10 + g) << g;
  EXPECT_EQ(a->groupPrices.of(6).value(), 20);
  EXPECT_EQ(masterdata::articleState().main.text1, "in der Maske");

  // A bill of materials stands in for an "s-" number that is no article.
  const auto bill = documents::FindArticle("s-S1");
  ASSERT_TRUE(bill);
  // The bill has no article record behind it, hence the reference 0. Its text and its price of 42
  // come from the head record.
  EXPECT_EQ(bill->reference, 0);
  EXPECT_EQ(bill->text1, "Montageset");
  EXPECT_EQ(bill->purchasePrice.value(), 42);
  EXPECT_FALSE(documents::FindArticle("fehlt"));
}

TEST_F(MasterFileLookupTest, ArticlesCarryTheirStockAndOrderData) {
  masterdata::OpenArticleFile();
  masterdata::ClearArticleRecord();
  auto& a = masterdata::articleState();
  a.main.text1 = "Schelle";
  a.packingUnit = Real48(2.5L);
  a.extension.stock = Real48(5.0L);
  a.extension.minimumStock = Real48(2.0L);
  a.extension.storagePlace = "Regal 7";
  a.extension.ean = "4000001";
  a.extension.alternativeNumber = "ALT-9";
  ASSERT_TRUE(masterdata::SaveArticle("SCH-1"));
  // The file is released before the look-up, which then has to find the article in the file by
  // itself.
  masterdata::ReleaseArticleFile();
  const auto found = documents::FindArticle("SCH-1");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->packingUnit, 2.5L);
  EXPECT_TRUE(found->hasExtension);
  EXPECT_EQ(found->stock.value(), 5);
  EXPECT_EQ(found->minimumStock.value(), 2);
  EXPECT_EQ(found->storagePlace, "Regal 7");
  EXPECT_EQ(found->ean, "4000001");
  EXPECT_EQ(found->alternativeNumber, "ALT-9");
  // "F-2" was saved from a cleared record without a packing unit, so the 1 is the value that
  // clearing gives and not a 0 that would break a division by packs.
  EXPECT_EQ(documents::FindArticle("F-2")->packingUnit, 1) << "a fresh article packs by one";
}

// The price list pages through the article file in the order its buttons
// choose until "&Ende"; without the extended format "Zeile2" (25) ends it.
TEST_F(MasterFileLookupTest, ThePriceListFollowsItsButtons) {
  std::vector<std::string> captions;
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  // Queues one handler for each browser that opens. "Button4" in the first brings up the list by
  // search term, and "Button6" in the second ends it. The button is captured by value because the
  // handler runs after the loop is over.
  for (const char* button : {"Button4", "Button6"}) {
    script.onForm("TBrowser", [&captions, button](plat::Form& f) {
      captions.push_back(f.caption());
      EXPECT_EQ(static_cast<plat::Button*>(f.findComponent("Button3"))->text(), "Nummer");
      plat::ui::click(*static_cast<plat::Control*>(f.findComponent(button)));
    });
  }
  PrintPriceComparisonList();
  EXPECT_EQ(captions,
            (std::vector<std::string>{"Liste Artikel nach Artikelnummer", "Liste Artikel nach Suchbegriff"}));
  // The captions are global to the browser, so the list has to clear its own; left in place, they
  // would show up in the next browser opened.
  EXPECT_TRUE(masterdata::browserGlobals().buttonCaptions[2].empty());
}

// A material booking of a site comes back as an article position written
// from the article file, with the booking's quantity.
TEST_F(MasterFileLookupTest, SiteBookingsComeBackAsArticlePositions) {
  // The site files and their hooks keep state beyond a single test, so they are reset before use
  // and again at the end. The directory must exist before the project file is opened in it, and
  // the site "B1" is stored before a booking refers to it.
  ResetSiteFiles();
  ResetSiteBookingSeams();
  EXPECT_TRUE(plat::CreateDirectories(foundation::config().pathTable[foundation::kSiteDirectory]));
  ASSERT_TRUE(OpenProjectFile());
  ClearProjectRecord();
  ASSERT_TRUE(StoreProjectRecord("B1"));
  CloseProjectFile();
  ASSERT_TRUE(OpenBookingFile());
  BookingRecord b;
  b.site = "B1";
  b.kind = 3;
  b.item = "CU-1";
  b.quantity = Real48(4.0L);
  ASSERT_TRUE(WriteBooking(b));
  CloseBookingFile();
  documents::editor().CursorLine = 10;
  documents::ReadLine(10);
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  // The first form takes the site in the field with tag 100 and is confirmed with tag 1; the
  // second form, which reads the bookings in, just needs confirming.
  script.onForm("TBAUSTELLE", [](plat::Form& f) {
    plat::ui::typeInto(f, 100, "B1");
    plat::ui::clickTag(f, 1);
  });
  script.onForm("TBUCH_EINLESEN", [](plat::Form& f) { plat::ui::clickTag(f, 1); });
  BookConstructionSite('b');
  int found = 0;
  // The line the position lands on is not fixed here, so the first 40 lines are searched. A
  // further position with other contents would fail the checks inside the loop.
  for (int line = 1; line <= 40; ++line) {
    if (!documents::IsPositionLine(line)) continue;
    found = line;
    EXPECT_EQ(documents::GetLineQuantity(line), 4);
    EXPECT_EQ(documents::lineStore().positions[documents::PositionIndexOfLine(line)].number.str(), "CU-1");
  }
  EXPECT_GT(found, 0) << "the position was written";
  // The command must not leave automatic mode switched on, since the setting is shared with
  // whatever runs next.
  EXPECT_FALSE(documents::settings().AutomaticMode);
  ResetSiteFiles();
}

TEST_F(MasterFileLookupTest, ServicesGiveTheirValuesInPositionOrderAndAllArticleLines) {
  masterdata::serviceState().textTable[0] = "in der Maske";
  const auto s = documents::FindService("L1");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->number, "L1");
  // The order of a position: time, labour, material, subcontract, equipment, with cost before sale
  // in each pair. The record's 5, 6, 7, 8 therefore arrive as 7, 8, 5, 6.
  const Extended expected[] = {30, 1, 2, 3, 4, 7, 8, 5, 6};  // subcontract before equipment
  for (int v = 0; v < documents::kPositionValueCount; ++v) EXPECT_EQ(s->values[v].value(), expected[v]) << v;
  EXPECT_EQ(s->price.value(), 99.5L);
  // Two of the seven lines lie beyond the main record, so finding them shows that the look-up
  // follows the continuation as well.
  ASSERT_EQ(s->articleLines.size(), 7u);
  EXPECT_EQ(s->articleLines[5].number, "F-2");
  EXPECT_EQ(s->articleLines[6].number, "CU-1");
  EXPECT_EQ(s->articleLines[6].quantity.value(), 7);
  EXPECT_EQ(masterdata::serviceState().textTable[0], "in der Maske");
  EXPECT_FALSE(documents::FindService("L2"));
}

// A service whose chain holds article and text records: the look-up walks
// the chain and takes every article line, as the service mask reads them.
TEST_F(MasterFileLookupTest, ServiceArticleLinesOfAChainWithTextAreAllFound) {
  masterdata::OpenServiceFile();
  masterdata::ClearServiceRecord();
  auto& state = masterdata::serviceState();
  // Forty text lines and thirty article lines are enough to need further records of both kinds, so
  // the article lines cannot be read as one unbroken run.
  for (int i = 0; i < 40; ++i) state.textTable[i] = "Zeile " + std::to_string(i);
  for (int i = 0; i < 30; ++i) {
    state.articleTable[i].number = "A" + std::to_string(i);
    state.articleTable[i].quantity = Real48(1.0L + i);
  }
  ASSERT_TRUE(masterdata::WriteServiceRecord("L3"));
  masterdata::ReleaseServiceFile();
  // Clearing the current service makes the later check meaningful: had the look-up loaded "L3"
  // into the shared state, the first article number would no longer be empty.
  masterdata::ClearServiceRecord();
  const auto s = documents::FindService("L3");
  ASSERT_TRUE(s);
  EXPECT_TRUE(masterdata::serviceState().articleTable[0].number.empty()) << "the current service stays";
  // Now the service is loaded the way the mask does it, into the shared state, so that the loop
  // can compare both readings line by line.
  masterdata::FindServiceByNumber("L3", false);
  ASSERT_EQ(s->articleLines.size(), 30u);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(s->articleLines[i].number, "A" + std::to_string(i)) << i;
    EXPECT_EQ(s->articleLines[i].quantity.value(), 1 + i) << i;
    EXPECT_EQ(state.articleTable[i].number, s->articleLines[i].number) << i;
  }
}

TEST_F(MasterFileLookupTest, BillsAndContentsEntriesComeInFileOrder) {
  const auto components = documents::FindBom("S1");
  ASSERT_TRUE(components);
  ASSERT_EQ(components->size(), 2u);
  EXPECT_EQ((*components)[0].number, "CU-1");
  EXPECT_EQ((*components)[0].quantity.value(), 2.5L);
  EXPECT_EQ((*components)[1].number, "F-2");
  EXPECT_FALSE(documents::FindBom("S9"));

  const auto entries = documents::ContentsEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].key, "/LO");
  // Kind 1 is the services entry and kind 2 the articles entry, as WriteContents stored them.
  EXPECT_EQ(entries[0].kind, 1);
  EXPECT_EQ(entries[1].key, "12");
  EXPECT_EQ(entries[1].kind, 2);
  EXPECT_EQ(entries[1].designation, "Rohre");

  // Start-up takes "/LO" with its kind and the rate it prices labour with.
  const auto labour = ContentsLabourGroup();
  ASSERT_TRUE(labour);
  EXPECT_EQ(labour->first, 1);
  EXPECT_EQ(labour->second.value(), foundation::config().labourRates.rate2.value());

  // The material table expands the bill from the file, articles by reference.
  ClearMaterialTable();
  ExpandBomIntoMaterialTable("S1", 2);
  const MaterialTable& t = materialTable();
  ASSERT_EQ(t.count, 2);
  EXPECT_EQ(t.entries[1].number, "CU-1");
  // Entries count from 1. Two sets of the bill need 2 x 2.5 = 5 of "CU-1"; the reference shows
  // that the article was found in the file.
  EXPECT_EQ(t.entries[1].quantity.value(), 5);
  EXPECT_NE(t.entries[1].reference, 0);
}

TEST_F(MasterFileLookupTest, MasterCostingTakesServicesAndPriceGroupPricesFromTheFiles) {
  // Both positions start with zero values, so the prices checked below must have come from the
  // master files.
  CostedPosition(1, 1, "L1", 1, {0, 0, 0, 0});
  Position(1).kind = documents::kServicePosition;
  CostedPosition(2, 2, "CU-1", 2, {0, 0, 0, 0});
  Position(2).kind = documents::kArticlePosition;
  documents::lineStore().header.priceGroup = 2;
  ResetAllPositionsToMasterCosting();
  EXPECT_EQ(Vk(1, documents::kSubcontractVk), 8);
  EXPECT_EQ(Vk(1, documents::kEquipmentVk), 6);
  // The unit price is the one stored with the service. Its sale values would add up to 2 + 4 + 8 +
  // 6 = 20 instead.
  EXPECT_EQ(UnitPrice(1), 99.5L);
  EXPECT_EQ(Vk(2, documents::kMaterialEk), 10);
  // Group 2 takes the second fixed price, 12, ahead of the general sales price of 15; two metres
  // make 24.
  EXPECT_EQ(Vk(2, documents::kMaterialVk), 12);  // the fixed price of group 2
  EXPECT_EQ(Total(2), 24);
}

// Menu 112: the contents file's groups in the browser, whose first
// function button prints the overview.
TEST_F(MasterFileLookupTest, TheCostingGroupListIsTheBrowserWithItsPrintButton) {
  documents::settings().costingGroups = true;
  std::vector<ShortStr> chosen, printed;
  dialogs().groupDialog = [&](GroupDialogParams& p) { chosen.push_back(p.groupText.substr(0, 6)); };
  costingServices().printer.begin = [](const ShortStr&) { return true; };
  costingServices().printer.line = [&](const ShortStr& l) { printed.push_back(l); };
  // Keys go to the control that has the focus, so the list gets it and the pending messages are
  // processed before a step sends any. The steps are captured by value because the handler runs
  // later.
  const auto inList = [](std::function<void(plat::Form&)> steps) {
    return [steps](plat::Form& f) {
      static_cast<plat::Control*>(f.findComponent("Crt1"))->setFocus();
      plat::ui::pump();
      steps(f);
    };
  };
  plat::ModalScript script;
  // The browser comes back after every action, so three handlers are queued: choose the second
  // row, print, and leave with Escape.
  script.onForm("TBrowser", inList([](plat::Form& f) {
                  EXPECT_EQ(f.caption(), "Kalkulations-Gruppen");
                  plat::ui::key(plat::VK_DOWN);
                  plat::ui::key(plat::VK_RETURN);
                }));
  script.onForm("TBrowser", inList([](plat::Form& f) {
                  plat::ui::click(*static_cast<plat::Control*>(f.findComponent("Button3")));
                }));
  script.onForm("TBrowser", inList([](plat::Form&) { plat::ui::key(plat::VK_ESCAPE); }));
  RunCostingGroupCosting();
  // Down and Return pick the second row, "12", and the group text reaches the dialog padded to six
  // characters.
  EXPECT_EQ(chosen, std::vector<ShortStr>{"12    "});
  // Six lines of heading come before the two groups, so the groups stand at indexes 6 and 7, in
  // key order.
  ASSERT_EQ(printed.size(), 8u);
  EXPECT_EQ(printed[6].substr(0, 13), "/LO    Lohn  ");
  EXPECT_EQ(printed[7].substr(0, 13), "12     Rohre ");
  EXPECT_TRUE(masterdata::browserGlobals().buttonCaptions[2].empty());
}

// The contents entry of the first group damaged on disk to name the second
// group's record: the group list tells the damage when it is built (the
// command's end shows it), lists neither group, and the next list offers
// the repair and lists both.
TEST_F(MasterFileLookupTest, AContentsEntryNamingAnotherGroupIsToldWhenTheGroupListIsBuilt) {
  documents::settings().costingGroups = true;
  // The file is closed before its bytes are changed on disk, so that the next access reads the
  // damaged entry.
  masterdata::CloseContentsFile();
  const ShortStr name = masterdata::ContentsSetName();
  const auto [first, second] = masterdata::testing::TwoEntries(name);
  ASSERT_EQ(first.key, "/LO");
  masterdata::testing::PointEntry(name, first, second.ref);
  std::string told;
  // The hook collects what would be shown to the user. It refers to a local variable, so the
  // previous hook is put back as soon as the command is over.
  const plat::ExceptionHook before = plat::setExceptionHook([&told](const std::string& w) { told += w; });
  {
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    try {
      RunCostingGroupCosting();
    } catch (const std::exception& e) {
      // Stands in for the end of a command, where an exception that got through is handed to the
      // application and shown by the hook.
      plat::Application::instance().handleException(e);
    }
  }
  plat::setExceptionHook(before);
  // A match at position 0 means that the text begins with this error; more wording may follow it.
  EXPECT_EQ(told.rfind("Datenbankfehler: 10010", 0), 0u) << told;

  std::vector<std::string> listed;
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  // Runs on the second call. The script answers the question about the reorganisation, after which
  // the browser must show both groups again in key order.
  script.onForm("TBrowser", [&listed](plat::Form& f) {
    auto& list = static_cast<masterdata::TBrowser&>(f);
    for (int row = 1; row <= 2; ++row) listed.push_back(list.Crt().Line(row).text.substr(0, 6));
    static_cast<plat::Control*>(f.findComponent("Crt1"))->setFocus();
    plat::ui::pump();
    plat::ui::key(plat::VK_ESCAPE);
  });
  RunCostingGroupCosting();
  ASSERT_FALSE(script.messages().empty());
  EXPECT_NE(script.messages()[0].text.find("Reorganisation"), std::string::npos) << script.messages()[0].text;
  EXPECT_EQ(listed, (std::vector<std::string>{"/LO   ", "12    "}));
}

// Menu 110: the first mark of the master kind's list is the default answer
// and leaves the list; the answer is costed from the files.
TEST_F(MasterFileLookupTest, AssigningAMasterPositionTakesTheFirstMark) {
  // Marks are kept per master kind. Two are set so that the test can tell taking the first one
  // from emptying the list.
  auto& marks = masterdata::browserGlobals().markLists[1];
  marks.count = 2;
  marks.slots[0].key = "L1";
  marks.slots[1].key = "L7";
  CostedPosition(1, 1, "9", 1, {0, 0, 0, 0});
  Position(1).kind = documents::kServicePosition;
  documents::editor().CursorLine = 1;
  documents::settings().UsePositionDialog = true;
  plat::ModalScript script;
  script.onForm("TFPositionSchreiben", [](plat::Form& f) {
    EXPECT_EQ(f.caption(), "Leistung aus Stammdaten zuordnen");
    plat::ui::clickTag(f, 1);
  });
  AssignMasterPosition();
  EXPECT_EQ(Position(1).number.str(), "L1");
  EXPECT_EQ(UnitPrice(1), 99.5L);
  // "L1" has been used up and "L7" has moved into the first slot, which makes it the default for
  // the next assignment.
  ASSERT_EQ(marks.count, 1);
  EXPECT_EQ(marks.slots[0].key, "L7");
  // Without the dialog option an input line asks, with the next mark.
  documents::settings().UsePositionDialog = false;
  ShortStr asked;
  const auto saved = documents::services().inputText;
  // Records caption, length and suggested text in one string, then answers with "L1" instead of
  // the suggested "L7". The original function is put back afterwards, since this one refers to
  // locals of the test.
  documents::services().inputText = [&](const ShortStr& caption, int length, ShortStr& text) {
    asked = caption + "|" + std::to_string(length) + "|" + text;
    text = "L1";
    return true;
  };
  AssignMasterPosition();
  documents::services().inputText = saved;
  // The answer typed in decides and not the mark that was offered, so the position ends up with
  // "L1" again.
  EXPECT_EQ(asked, "Leistung aus Stammdaten zuordnen|18|L7");
  EXPECT_EQ(Position(1).number.str(), "L1");
}

// A command that asks the user holds no master file meanwhile: no other
// station waits to write it for as long as the question stays open. The
// export reads its articles under the command's lock and then says it is done.
TEST_F(MasterFileLookupTest, NoMasterFileStaysLockedWhileACommandAsksTheUser) {
  CostedPosition(1, 1, "CU-1", 2, {0, 0, 0, 0});
  Position(1).kind = documents::kArticlePosition;
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  std::vector<bool> lockedWhileAsked;
  // Called while a message is open, which is the moment at which a lock still held would keep
  // other stations waiting.
  script.whileMessageShown([&](const plat::MessageBoxRequest&) {
    lockedWhileAsked.push_back(foundation::isam::HoldsLock(masterdata::ArticleFileBlock()));
  });
  PrintMaterialLists(true);
  ASSERT_EQ(script.lastMessage().text, "Artikel fuer Z-Preis exportiert");
  // Finding "CU-1" in the export shows that the command really worked through the article; without
  // that, the missing lock would prove nothing.
  EXPECT_NE(plat::testkit::ReadFileBytes(foundation::config().pathTable[foundation::kMasterDataDirectory] +
                                         "artikel.tmp")
                .find("CU-1"),
            std::string::npos);
  // One element means that exactly one message was shown, and false that the article file was not
  // locked during it.
  EXPECT_EQ(lockedWhileAsked, std::vector<bool>{false});
}

// The costing overview reads the articles' copper under the command's
// lock; while it shows its sums, and after an edit has recomputed them, it
// holds no master file.
TEST_F(MasterFileLookupTest, TheCostingOverviewHoldsNoMasterFileWhileTheUserEdits) {
  RegisterCostingOperations();
  foundation::config().options.metalMode = 1;
  CostedPosition(1, 1, "CU-1", 2, {100, 10000, 0, 0});
  Position(1).kind = documents::kArticlePosition;
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  std::vector<bool> locked;
  script.onForm("TK_UEBERSICHT", [&](plat::Form& f) {
    // The lock is sampled twice: when the form opens and after the edit. Tab leaves the field,
    // which makes the overview take the 150 and recompute its sums before the second sample.
    locked.push_back(foundation::isam::HoldsLock(masterdata::ArticleFileBlock()));
    plat::ui::typeInto(f, 102, "150");
    plat::ui::key(plat::VK_TAB);
    locked.push_back(foundation::isam::HoldsLock(masterdata::ArticleFileBlock()));
    plat::ui::clickTag(f, 1);
  });
  CostingOverview('b');
  EXPECT_EQ(locked, (std::vector<bool>{false, false}));
  EXPECT_EQ(Vk(1, documents::kLabourVk), 75);  // 150 over the 2 metres
  // 0.5 kg of copper per metre, 2 metres: read from the article file.
  EXPECT_EQ(costingState().totals.copperWeight.value(), 1);
}

}  // namespace
}  // namespace costing
