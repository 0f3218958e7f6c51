#pragma once
// Site bookings, purchase orders and lists on real record files in a
// temporary installation, over an invoice of three positions and an
// alternative: "100.01" 2 x (labour VK 25, material VK 12) = 74.00,
// "100.02" 30.00, the alternative "100.03", "200.01" 5 x 10 = 50.00, VAT 16 %
// 24.64, dated 15.03.01.

#include <gtest/gtest.h>

#include "costing/purchaseorders.h"
#include "costing/sitebookings.h"
#include "costing/sitefiles.h"
#include "costing/tests/costing_fixture.h"
#include "documents/maskfields.h"
#include "documents/totals.h"
#include "foundation/isamretry.h"
#include "foundation/pathslots.h"
#include "output/printengine.h"
#include "platform/io/testsupport/tempdir.h"
#include "platform/testsupport/harness.h"

namespace costing::testing {

class SiteTest : public CostingTest {
 protected:
  void SetUp() override {
    CostingTest::SetUp();
    auto& paths = foundation::config().pathTable;
    paths[0] = dir_.path() + "prog/";
    paths[foundation::kSiteDirectory] = dir_.path() + "bau/";
    for (int slot : {foundation::kSystemDirectory, foundation::kSiteDirectory}) {
      EXPECT_TRUE(plat::CreateDirectories(paths[slot]));
    }
    foundation::isamSettings() = foundation::IsamEngineSettings{};
    foundation::isamSettings().stationNumber = 1;
    ASSERT_EQ(foundation::isam::StartEngine(foundation::isam::kRegionLocks, 30), 30);
    ResetSiteFiles();
    ResetPurchaseOrders();
    ResetSiteBookingSeams();
  }
  void TearDown() override {
    output::ResetPrintEngine();
    output::printSeams() = {};
    output::printDialogHooks() = {};
    output::ResetPrintTables();
    ResetSiteFiles();
    ResetPurchaseOrders();
    ResetSiteBookingSeams();
    foundation::isam::StopEngine();
    CostingTest::TearDown();
  }

  // Lists go to the screen file, whose lines (trailing blanks cut) land in
  // `printed` when the job ends.
  void CaptureLists() {
    for (auto& p : foundation::config().pathTable)
      if (p.empty()) p = dir_.path();
    output::ResetPrintTables();
    output::ResetPrintEngine();
    output::printTables().slot(1).pageLength = 72;
    output::printDialogHooks().setupListOutput = [](const ShortStr&, bool) {
      output::printJob().device = output::kDeviceScreen;
      return true;
    };
    output::printSeams().showTextFile = [this](const ShortStr& name) {
      const std::string bytes = plat::testkit::ReadFileBytes(name);
      printed.clear();
      std::size_t start = 0;
      for (std::size_t p = bytes.find("\r\n"); p != std::string::npos; p = bytes.find("\r\n", start)) {
        std::string line = bytes.substr(start, p - start);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        printed.push_back(line);
        start = p + 2;
      }
      // The rest of the page is filled with empty lines.
      while (!printed.empty() && printed.back().empty()) printed.pop_back();
    };
  }
  std::vector<std::string> printed;

  static void PlaceCursor(int line) {
    documents::editor().CursorLine = line;
    documents::editor().CursorRow = line;
    documents::ReadLine(line);
  }

  // The invoice of the fixture; the cursor below its VAT line.
  void BuildInvoice() {
    auto& fields = documents::headerFields();
    fields[documents::kDateField] = documents::FieldPlace{2, 60};
    fields[documents::kDocumentNumberField] = documents::FieldPlace{3, 60};
    fields[documents::kSubjectField] = documents::FieldPlace{4, 5};
    SetLine(2, documents::kTextLine, ShortStr(59, ' ') + "15.03.01");
    SetLine(3, documents::kTextLine, ShortStr(9, ' ') + "RECHNUNG" + ShortStr(42, ' ') + "R-1001");
    SetLine(4, documents::kTextLine, "    Betreff: Neubau Halle");
    CostedPosition(6, 1, "100.01", 2, {25, 12, 0, 0}, {20, 8, 0, 0});
    CostedPosition(7, 2, "100.02", 1, {30, 0, 0, 0}, {24, 0, 0, 0});
    CostedPosition(8, 3, "100.03", 1, {99, 0, 0, 0});
    documents::SetLineType(8, documents::kAltShortPosition);
    CostedPosition(9, 4, "200.01", 5, {0, 10, 0, 0}, {0, 6, 0, 0});
    PlaceCursor(11);
    documents::InsertVatLine();
    PlaceCursor(13);
  }

  // Stores a project of that number.
  static void StoreProject(const ShortStr& number, const ShortStr& designation = "Halle") {
    ASSERT_TRUE(OpenProjectFile());
    ClearProjectRecord();
    siteFiles().project.designation = designation;
    ASSERT_TRUE(StoreProjectRecord(number));
    CloseProjectFile();
  }

  // Every booking of the site in key order (continuations included).
  static std::vector<BookingRecord> SiteBookings(const ShortStr& site) {
    std::vector<BookingRecord> found;
    EXPECT_TRUE(OpenBookingFile());
    for (FindFirstSiteBooking(site); siteFiles().found; FindNextSiteBooking(site))
      found.push_back(siteFiles().booking);
    CloseBookingFile();
    return found;
  }

  // Answers TBAUSTELLE with the number.
  static void AnswerSite(plat::ModalScript& script, const std::string& number) {
    script.onForm("TBAUSTELLE", [number](plat::Form& f) {
      plat::ui::typeInto(f, 100, number);
      plat::ui::clickTag(f, 1);
    });
  }
};

}  // namespace costing::testing
