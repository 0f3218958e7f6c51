/*
 * Writes a demo installation into a temporary directory once for the suite and reads its sample
 * quote and invoice back through the document, costing, invoice book and store file readers. The
 * tests share the written directory, the success flag and the error text as static members. Each
 * test then enters that directory and sets up the document and the isam engine anew, so what it
 * checks comes from the files.
 */
#include <gtest/gtest.h>

#include "costing/costingstate.h"
#include "costing/invoicebookcommands.h"
#include "costing/overview.h"
#include "documents/commandtable.h"
#include "documents/demoinstallation.h"
#include "documents/docfile.h"
#include "documents/sampledocuments.h"
#include "documents/startup.h"
#include "documents/tests/doc_fixture.h"
#include "foundation/isam.h"
#include "masterdata/storefile.h"

namespace documents::testing {
namespace {

// The demo installation, written once, read back through the system's
// readers from its own directory.
class SampleInstallTest : public DocumentTest {
 protected:
  static void SetUpTestSuite() {
    root_ = new plat::testkit::TempDir;
    // Remembered so that the suite goes on in the directory it started in, wherever the writing
    // leaves the process.
    const std::string previous = plat::CurrentDirectory();
    written_ = WriteDemoInstallation(root_->path(), 0, error_);
    plat::SetCurrentDirectory(previous);
    // Clears what the writing left in process-wide state, so that a test cannot pass on leftovers
    // in memory.
    ResetAll();
    ResetInstalledServices();
    ClearOperations();
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    DocumentTest::SetUp();
    // The result is checked here and not in the suite setup, so each test reports the writer's
    // error text.
    ASSERT_TRUE(written_) << error_;
    cwd_ = std::make_unique<plat::testkit::ScopedCurrentDirectory>(root_->path());
    InitializeDocument(false);
    foundation::isam::StartEngine(foundation::isam::kRegionLocks, 100);
  }
  void TearDown() override {
    foundation::isam::StopEngine();
    ResetInstalledServices();
    ClearOperations();
    // Leaves the demo directory before the base fixture cleans up; the directory itself stays
    // until the last test is done.
    cwd_.reset();
    DocumentTest::TearDown();
  }

  static plat::testkit::TempDir* root_;
  static bool written_;
  static std::string error_;
  std::unique_ptr<plat::testkit::ScopedCurrentDirectory> cwd_;
};

plat::testkit::TempDir* SampleInstallTest::root_ = nullptr;
bool SampleInstallTest::written_ = false;
std::string SampleInstallTest::error_;

TEST_F(SampleInstallTest, TheQuoteIsCostedFromTheMasterData) {
  ASSERT_TRUE(ReadDocument(false, kSampleQuoteName));
  int positions = 0;
  for (int line = 1; line <= lineStore().LineCapacity; ++line) positions += IsPositionLine(line);
  EXPECT_EQ(positions, 6);
  costing::ComputeCostingTotals(false, true);
  const costing::CostingTotals& t = costing::costingState().totals;
  EXPECT_GT(t.labourEk.value(), 0);
  // Relations are checked instead of amounts, so other sample prices pass as long as each Vk total
  // stays above its Ek total.
  EXPECT_GT(t.labourVk.value(), t.labourEk.value());
  EXPECT_GT(t.materialEk.value(), 0);
  EXPECT_GT(t.materialVk.value(), t.materialEk.value());
  EXPECT_GT(t.time.value(), 0);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SampleInstallTest, TheInvoiceIsBookedOnceAndInTheCustomersHistory) {
  costing::InvoiceBook book;
  ASSERT_EQ(book.Load(true), 0);
  const auto entries = costing::SortedInvoiceBookEntries(book, costing::InvoiceBookPrintParams{});
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(foundation::TrimBlanks(book.book[entries[0]].number.str()), kSampleInvoiceNumber);
  EXPECT_GT(book.book[entries[0]].amount.value(), 0);

  ASSERT_TRUE(masterdata::OpenStoreFiles());
  int invoices = 0;
  // The customer may have other 'R' entries. Just those with the sample number count, so an
  // invoice entered twice would give 2.
  for (const auto& hit : masterdata::CollectStoreHits(kSampleCustomerKey, 'R')) {
    masterdata::InfoStoreRecord r;
    ASSERT_TRUE(masterdata::ReadStoreEntry(hit.ref, r));
    invoices += foundation::TrimBlanks(r.number.str()) == kSampleInvoiceNumber;
  }
  masterdata::CloseStoreFiles();
  EXPECT_EQ(invoices, 1);
}

}  // namespace
}  // namespace documents::testing
