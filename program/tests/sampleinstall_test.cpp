/*
 * Writes the demo installation once into a temporary directory and checks that its files fit
 * together when the program's own readers open them. Each test makes that directory the current
 * one, installs the commands, starts with an empty document and starts the ISAM engine. From there
 * the tests follow the sample quote and invoice into the invoice book, the customer's history, the
 * project list, the site's bookings, the purchase order and the transfer files. The files on disk
 * are shared by the whole suite, while the state in memory is set up anew for each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "costing/costingstate.h"
#include "costing/invoicebookcommands.h"
#include "costing/overview.h"
#include "costing/purchaseorders.h"
#include "costing/sitefiles.h"
#include "costing/supplierforms.h"
#include "costing/tests/installed_services.h"
#include "documents/commandtable.h"
#include "documents/docfile.h"
#include "documents/docnumber.h"
#include "documents/headerreaders.h"
#include "documents/projinfo.h"
#include "documents/startup.h"
#include "documents/tests/doc_fixture.h"
#include "documents/textblocks.h"
#include "documents/totals.h"
#include "documents/transferfiles.h"
#include "foundation/isam.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/pathslots.h"
#include "foundation/tests/networkfixture.h"
#include "masterdata/sampledata.h"
#include "masterdata/serialfile.h"
#include "masterdata/storefile.h"
#include "program/demoinstallation.h"
#include "program/qovcommands.h"
#include "program/qovmain.h"
#include "program/sampledocuments.h"

namespace documents::testing {
namespace {

// The demo installation, written once, read back through the system's
// readers from its own directory.
class SampleInstallTest : public DocumentTest {
 protected:
  // Runs once, before the first test. The result and the error text are kept rather than asserted
  // here, so that SetUp can report them for each test.
  static void SetUpTestSuite() {
    root_ = new plat::testkit::TempDir;
    // The current directory belongs to the whole process, so it is put back after the writing.
    const std::string previous = plat::CurrentDirectory();
    written_ = WriteDemoInstallation(root_->path(), 0, error_);
    EXPECT_TRUE(plat::SetCurrentDirectory(previous));
    // Drops what the writing left in memory, so that the tests get their data from the files.
    ResetAll();
    UndoProgramInstallation();
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    DocumentTest::SetUp();
    // A fatal failure here skips the test body, but TearDown still runs; cwd_ is then null, and
    // resetting it does nothing.
    ASSERT_TRUE(written_) << error_;
    cwd_ = std::make_unique<plat::testkit::ScopedCurrentDirectory>(root_->path());
    // As qov has them.
    InstallQovCommands();
    InitializeDocument(false);
    // The ISAM settings are made before the engine starts.
    foundation::isamSettings().euroNames = true;
    foundation::isamSettings().stationNumber = 1;
    foundation::isam::StartEngine(foundation::isam::kRegionLocks, 100);
  }
  void TearDown() override {
    // The master data is closed while the demo directory is still the current one; only then does
    // cwd_ go back to the previous directory.
    EndMasterDataAccess();
    UndoProgramInstallation();
    cwd_.reset();
    DocumentTest::TearDown();
  }

  // A pointer, so that the directory is created and deleted by the suite's hooks and not during
  // static initialisation and exit.
  static plat::testkit::TempDir* root_;
  static bool written_;
  static std::string error_;
  // Lines count from 1. The whole capacity is searched, and each position line adds 1 through the
  // conversion from bool.
  static int PositionCount() {
    int positions = 0;
    for (int line = 1; line <= lineStore().LineCapacity; ++line) positions += IsPositionLine(line);
    return positions;
  }
  // Finds the text anywhere within a line. It is compared byte for byte, so umlauts have to be
  // given in the document's own code, such as \x81 for the u umlaut.
  static bool HasLine(const ShortStr& text) {
    for (int line = 1; line <= HighestUsedLine(); ++line)
      if (LineText(line).find(text) != ShortStr::npos) return true;
    return false;
  }
  // A file that can't be opened gives an empty list, just like an empty file, so the caller has to
  // check the size.
  static std::vector<ShortStr> ReadLines(const std::string& path) {
    TransferReader reader;
    std::vector<ShortStr> lines;
    ShortStr line;
    if (reader.Open(path, path))
      while (reader.Next(line)) lines.push_back(line);
    return lines;
  }
  // The cursor on the first line below the mask's position head.
  static void BelowPositionHead() {
    editor().CursorLine = headerFields()[kPositionHeadField].line + 2;
    // Follows the change of CursorLine, so that the line read is the one the cursor now stands on.
    ReadLine(editor().CursorLine);
  }

  std::unique_ptr<plat::testkit::ScopedCurrentDirectory> cwd_;
};

plat::testkit::TempDir* SampleInstallTest::root_ = nullptr;
bool SampleInstallTest::written_ = false;
std::string SampleInstallTest::error_;

// What ./run.sh does: qov starts on the demo quote without a question.
TEST_F(SampleInstallTest, QovStartsOnTheDemoQuote) {
  // Ends the access that SetUp began. The paths, the user flags and the master data globals are
  // then loaded afresh, ahead of the window.
  EndMasterDataAccess();
  foundation::LoadPathConfig();
  foundation::LoadUserFlags();
  foundation::InitMasterDataGlobals();
  {
    TFQov window(nullptr, root_->path() + "ANGEBOTE/demo.qov");
    window.show();
    plat::ui::pump();
    // If pumping the messages has not brought the first activation, it is called by hand. The
    // condition keeps it from running twice.
    if (!window.FirstActivationDone) window.FormActivate();
    EXPECT_TRUE(window.FirstActivationDone);
    EXPECT_EQ(PositionCount(), 7);
    EXPECT_EQ(documentFile().DisplayName, kSampleQuoteName);
    EXPECT_TRUE(foundation::config().options.extendedArticleRecord) << "the demo's stock is shown";
    EXPECT_TRUE(Boxes().empty());
    // The document is shut down while the window still exists; the window itself goes at the end
    // of this block, before the network start is reset.
    ShutDownDocument();
  }
  foundation::testing::ResetNetworkStart();
}

TEST_F(SampleInstallTest, TheQuoteIsCostedFromTheMasterData) {
  ASSERT_TRUE(ReadDocument(false, kSampleQuoteName));
  EXPECT_EQ(PositionCount(), 7);
  // The literal is split because a hex escape takes in every hex digit that follows: the e of "en"
  // would become part of \xE1.
  EXPECT_TRUE(
      HasLine("Mit freundlichen Gr\x81\xE1"
              "en"));
  // Net sum, VAT, gross sum.
  std::vector<foundation::Decimal> totals;
  // The amounts are collected in line order, so index 0 is the net sum, 1 the VAT and 2 the gross
  // sum.
  for (int line = 1; line <= HighestUsedLine(); ++line)
    if (LineTypeOf(line) == kSumLine || LineTypeOf(line) == kVatLine) totals.push_back(LineAmount(line));
  ASSERT_EQ(totals.size(), 3u);
  // With a VAT of zero the addition below would hold even if the tax had not been computed.
  EXPECT_FALSE(totals[1] == foundation::Decimal(0));
  EXPECT_EQ(totals[2], totals[0] + totals[1]);
  costing::ComputeCostingTotals(false, true);
  const costing::CostingTotals& t = costing::costingState().totals;
  EXPECT_GT(t.labourEk.value(), 0);
  EXPECT_GT(t.labourVk.value(), t.labourEk.value());
  EXPECT_GT(t.materialEk.value(), 0);
  EXPECT_GT(t.materialVk.value(), t.materialEk.value());
  EXPECT_GT(t.time.value(), 0);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SampleInstallTest, TheInvoiceIsBookedOnceAndInTheCustomersHistory) {
  // The book's list on the screen, as the command shows it.
  auto& dialogs = costing::invoiceBookCommandDialogs();
  // Answers the print dialog: a list is wanted, and true lets the command go on.
  dialogs.printBook = [](costing::InvoiceBookPrintParams& p) {
    p.list = true;
    return true;
  };
  std::vector<ShortStr> listed;
  // The list is handed over as a count and a function that returns the line for an index from 0 to
  // count - 1. The lines are copied here, to be checked after the command has ended.
  dialogs.showList = [&listed](const ShortStr&, std::size_t count,
                               const std::function<ShortStr(std::size_t)>& line) {
    for (std::size_t i = 0; i < count; ++i) listed.push_back(line(i));
  };
  costing::RunInvoiceBookCommand('d');
  // showList holds a reference to the local vector, so the dialogs are put back to their defaults
  // before that vector goes out of scope.
  dialogs = costing::InvoiceBookCommandDialogs{};
  // A second booking of the same invoice would show up as a second line.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].substr(0, 4), kSampleInvoiceNumber);
  EXPECT_NE(listed[0].find("10010"), ShortStr::npos);

  ASSERT_TRUE(masterdata::OpenStoreFiles());
  std::vector<ShortStr> history;
  for (const auto& hit : masterdata::CollectStoreHits(kSampleCustomerKey, ' ')) {
    masterdata::InfoStoreRecord r;
    ASSERT_TRUE(masterdata::ReadStoreEntry(hit.ref, r));
    history.push_back(foundation::TrimBlanks(r.designation.str()) + " " +
                      foundation::TrimBlanks(r.number.str()));
  }
  masterdata::CloseStoreFiles();
  // Sorted, so that the comparison does not depend on the order in which the store returns its
  // hits.
  std::sort(history.begin(), history.end());
  EXPECT_EQ(history, (std::vector<ShortStr>{"ANGEBOT 1000", "ANGEBOT 2010", "RECHNUNG 5000"}));
}

TEST_F(SampleInstallTest, TheInvoiceTakesItsTermsFromThePaymentPhrase) {
  ASSERT_TRUE(ReadDocument(false, kSampleInvoiceName));
  const DocumentHeader& h = lineStore().header;
  // The terms are 30 days net, or 10 days with a discount of 20 per mille, which is 2 percent. The
  // two dates expected below lie 20 days apart, 30 - 10, so both count from the same day.
  EXPECT_EQ(h.paymentDays, 30);
  EXPECT_EQ(h.cashDiscountDays, 10);
  EXPECT_EQ(h.cashDiscountPerMille, 20);
  // Split after \xAF because the digits of the date would otherwise be read as part of the hex
  // escape.
  EXPECT_TRUE(
      HasLine("Zahlbar ohne Abzug bis \xAF"
              "31.12.26"));
  EXPECT_TRUE(
      HasLine("bei Zahlung bis \xAF"
              "11.12.26"));
  EXPECT_EQ(foundation::TrimBlanks(GetProjectNumber()), kSampleSiteNumber);
  costing::InvoiceBook book;
  ASSERT_EQ(book.Load(true), 0);
  // Checked fatally, because the first entry is accessed below.
  ASSERT_FALSE(book.book.empty());
  // Dates are day numbers here, so the 30 days of the payment terms are simply added to the
  // document's date.
  EXPECT_EQ(book.book[0].dueDate, GetDocumentDate() + 30);
  EXPECT_EQ(book.book[0].amount.value(), GetDocumentAmount(true));
}

TEST_F(SampleInstallTest, TheNoteImportsAsText) {
  std::vector<ShortStr> offered;
  // Answers the chooser with code 0, a file chosen, and notes the mask it was offered. The mask
  // shows that the import looks for text files in the master data directory.
  services().chooseFile = [&offered](const ShortStr& mask, const ShortStr&, const ShortStr&) {
    offered.push_back(mask);
    return FileChoice{0, "wartung.txt"};
  };
  BelowPositionHead();
  ImportTextFile();
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], foundation::config().pathTable[foundation::kMasterDataDirectory] + "*.txt");
  EXPECT_TRUE(HasLine("Wir empfehlen, die Heizungsanlage einmal im Jahr warten zu lassen."));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SampleInstallTest, TheNumberingContinuesAfterTheDemo) {
  // Each number record is expected to hold the last number the demo used; 1000 is also the number
  // of a quote in the customer's history.
  const std::pair<int, const char*> counters[] = {
      {0, "1000"}, {1, kSampleInvoiceNumber}, {kCustomerNumberRecord, "10050"}};
  for (const auto& [record, last] : counters) {
    ShortStr number;
    ASSERT_EQ(ReadNumberRecord(record, number), 0);
    EXPECT_EQ(foundation::TrimBlanks(number), last) << record;
  }
}

TEST_F(SampleInstallTest, BothDocumentsAreInTheProjectList) {
  foundation::IsamFileBlock* fb = nullptr;
  ASSERT_TRUE(OpenProjectInfoFile(fb));
  for (const char* name : {kSampleQuoteName, kSampleInvoiceName}) {
    foundation::IsamRef ref = 0;
    // The lookup reports its result through the global ISAM status, which is reset after each name
    // so that a failure does not carry over to the next. The check is not fatal, so the file is
    // closed in either case.
    foundation::IsamFindKey(fb, 1, ref, ProjectInfoKey(name));
    EXPECT_TRUE(foundation::IsamOK()) << name;
    foundation::isamStatus().reset();
  }
  CloseProjectInfoFile(fb);
}

TEST_F(SampleInstallTest, TheSiteHasItsObjectDataAndBookings) {
  ASSERT_TRUE(costing::OpenProjectFile());
  EXPECT_TRUE(costing::ProjectExists(kSampleSiteNumber));
  costing::CloseProjectFile();
  ASSERT_TRUE(costing::OpenBookingFile());
  // Kind, item and amount of each booking.
  std::vector<ShortStr> bookings;
  // A reference, because both find functions deliver through this shared state: found ends the
  // loop, and booking is overwritten by each step.
  const costing::SiteFiles& s = costing::siteFiles();
  for (costing::FindFirstSiteBooking(kSampleSiteNumber); s.found;
       costing::FindNextSiteBooking(kSampleSiteNumber))
    bookings.push_back(std::to_string(s.booking.kind) + " " + foundation::TrimBlanks(s.booking.item.str()) +
                       " " + foundation::TrimBlanks(FormatReal(s.booking.amount.value(), 10, 2)));
  costing::CloseBookingFile();
  // The kind comes first in each string, so sorting groups the bookings by kind and gives them
  // fixed places for the checks below.
  std::sort(bookings.begin(), bookings.end());
  ASSERT_EQ(bookings.size(), 6u);
  EXPECT_EQ(bookings[0], "0 Monteur 450.00");
  EXPECT_EQ(bookings[1], "1 Anzahlung 500.00");
  EXPECT_EQ(bookings[3], "3 gh-4711 394.00");
  EXPECT_EQ(bookings[4], "3 gh-4712 49.60");
  // Seven characters are compared: the kind and a blank, the four digits of the invoice number and
  // another blank. The amount after them is left out.
  EXPECT_EQ(bookings[5].substr(0, 7), std::string("6 ") + kSampleInvoiceNumber + " ");
}

TEST_F(SampleInstallTest, ThePurchaseOrderIsStored) {
  foundation::IsamFileBlock* fb = costing::OpenPurchaseOrderFile();
  ASSERT_NE(fb, nullptr);
  foundation::IsamRef ref = 0;
  foundation::IsamFindKey(fb, 1, ref, kSampleOrderNumber);
  int records = 0;
  // The key leads to the first record and link to the next, with -1 as the end. If the key is not
  // found, the status keeps the loop from starting and the count stays 0. The limit of 10 ends the
  // loop even if the links should form a ring.
  while (foundation::IsamOK() && ref != -1 && records < 10) {
    costing::PurchaseOrderRecord r;
    foundation::IsamGetRecord(fb, ref, &r, sizeof r);
    ++records;
    ref = r.link;
  }
  foundation::isamStatus().reset();
  costing::ClosePurchaseOrderFile(fb);
  EXPECT_EQ(records, 4);
}

TEST_F(SampleInstallTest, TheQuoteWentToTheMeasurementProgram) {
  TransferReader reader;
  ASSERT_TRUE(
      reader.Open(foundation::config().pathTable[foundation::kNetworkUserDirectory] + kMeasurementOutFile,
                  kMeasurementOutFile));
  // Only the tags of the first three lines are compared, in this order; the rest of each line is
  // free.
  for (const ShortStr expected : {"MIT_VORGABE", "#ps", "L1002"}) {
    ShortStr line;
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(TagOf(line), expected);
  }
}

TEST_F(SampleInstallTest, TheAutomaticTransferBuildsPositionsFromTheFiles) {
  BelowPositionHead();
  RunAutomatic('k');
  EXPECT_EQ(PositionCount(), 3);
  EXPECT_TRUE(HasLine("Alle Arbeiten nach VOB/C."));

  // The order the preparation wrote of the quote: the wholesaler as
  // "Bestellung erzeugen" offers it, its key also the prefix of its
  // articles, whose purchase prices the order takes.
  const auto suppliers = costing::SupplierKeys(
      ReadLines(foundation::config().pathTable[foundation::kNetworkUserDirectory] + kOrderFile));
  ASSERT_EQ(suppliers.size(), 1u);
  const ShortStr supplier = foundation::TrimBlanks(suppliers[0]);
  EXPECT_EQ(supplier, masterdata::kSupplierKey);
  // Starts again with an empty document, so that the positions of the first transfer are not
  // counted among the ordered ones.
  InitializeDocument(false);
  // Takes the place of the dialog and fills in both fields. The supplier is captured by reference
  // and must live until the transfer below has run.
  transferServices().runCreatePurchaseOrderDialog = [&supplier](PurchaseOrderChoice& choice) {
    choice.supplierKey = supplier;
    choice.articlePrefix = supplier;
    return true;
  };
  BelowPositionHead();
  RunAutomatic('b');
  std::vector<ShortStr> ordered;
  for (int line = 1; line <= HighestUsedLine(); ++line)
    if (IsPositionLine(line))
      ordered.push_back(foundation::TrimBlanks(FormatReal(GetLineQuantity(line), 8, 2)) + " x " +
                        foundation::TrimBlanks(FormatReal(GetLineUnitPrice(line), 10, 2)));
  // These are the amounts booked to the site for the same supplier's articles: 4 x 98.50 = 394.00
  // and 4 x 12.40 = 49.60.
  EXPECT_EQ(ordered, (std::vector<ShortStr>{"4.00 x 98.50", "4.00 x 12.40"}));
  EXPECT_TRUE(HasLine("Wir bestellen zur Lieferung an unser Lager:"));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SampleInstallTest, TheSerialMaskFindsTheCustomersLines) {
  ASSERT_TRUE(masterdata::OpenCustomerSerialTables());
  masterdata::LoadCustomerSerialLines(kSampleCustomerKey);
  // A reference into the shared tables, so the lines are counted before the tables are closed and
  // reset.
  const auto& lines = masterdata::customerSerialTables().lines;
  int used = 0;
  for (const auto& line : lines) used += !masterdata::SerialLineEmpty(line);
  masterdata::CloseCustomerSerialTables();
  masterdata::ResetCustomerSerialTables();
  EXPECT_GE(used, 2);
}

}  // namespace
}  // namespace documents::testing
