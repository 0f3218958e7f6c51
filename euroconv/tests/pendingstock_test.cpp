// A stock booking left half done by a station that died: finished or
// dropped before the conversion, as the next stock booking would, so that
// no intended booking is left under a name the converted program never
// looks at.
#include "euroconv/pendingstock.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "costing/stockjournal.h"
#include "euroconv/convstate.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "platform/io/file.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/tempdir.h"
#include "platform/testsupport/harness.h"

namespace euroconv {
namespace {

using costing::ArticleStock;
using costing::StockBookingStep;
using foundation::Real48;

// Plays a station that dies in the middle of a stock booking: the step hook throws this exception
// out of the booking, which leaves the intent file prot.jnl behind. The fixture keeps the articles
// in a map and points the master data directory at a temporary one. The tests then call the
// finishing step and look at prot.jnl, at the size of prot.dat and at the messages shown.
struct Ended : std::runtime_error {
  Ended() : std::runtime_error("the station ended") {}
};

class PendingStockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::ResetConfig();
    foundation::config().pathTable[foundation::kMasterDataDirectory] = dir_.path();
    stock_["ROHR"] = ArticleStock{Real48(0.0L), Real48(100.0L), Real48(2.5L)};
    access_.read = [this](const foundation::ShortStr& n) -> std::optional<ArticleStock> {
      // Looks up with find, because operator[] would create an unknown article instead of
      // reporting it as absent.
      const auto it = stock_.find(n);
      return it == stock_.end() ? std::nullopt : std::optional(it->second);
    };
    access_.write = [this](const foundation::ShortStr& n, Real48 issues, Real48 stock) {
      stock_[n].issues = issues;
      stock_[n].stock = stock;
      // Saving an article succeeds in these tests, so a failure to finish has to come from the
      // files.
      return true;
    };
  }
  void TearDown() override {
    // The hook outlives the fixture, so it is cleared here even when a test leaves early.
    costing::stockBookingStepHook() = nullptr;
    foundation::ResetConfig();
  }
  // A booking of 3 pipes whose station ends right after `step`.
  void BookingEndedAfter(StockBookingStep step) {
    costing::stockBookingStepHook() = [step](StockBookingStep at) {
      if (at == step) throw Ended();
    };
    bool booked = false;
    EXPECT_THROW((void)costing::BookArticleOutOfStock(access_, "ROHR", 3, "R4711", 1000, booked), Ended);
    // The hook has to be off before the tests finish the booking, or it could throw once more
    // there.
    costing::stockBookingStepHook() = nullptr;
    ASSERT_TRUE(plat::FileExists(dir_ / "prot.jnl"));
  }
  int64_t JournalSize() const {
    return static_cast<int64_t>(plat::testkit::ReadFileBytes(dir_ / "prot.dat").size());
  }

  plat::testkit::TempDir dir_;
  plat::ModalScript boxes_{plat::ModalScript::OtherMessages::Answer};
  std::map<foundation::ShortStr, ArticleStock> stock_;
  costing::ArticleStockAccess access_;
  std::vector<foundation::ShortStr> shown_;
  std::function<void(const foundation::ShortStr&)> showInfo_ = [this](const foundation::ShortStr& t) {
    shown_.push_back(t);
  };
};

TEST_F(PendingStockTest, ASavedArticleGetsItsJournalPairAndAnUnsavedOneNone) {
  struct Case {
    StockBookingStep endedAfter;
    int64_t journalSize;
  };
  // With the article saved, the booking has taken effect and its two journal records are added.
  // With only the intent written nothing was changed, so the intent is dropped and the journal
  // stays at 0 bytes.
  for (const Case& c : {Case{StockBookingStep::ArticleSaved, 2 * costing::kStockJournalRecordSize},
                        Case{StockBookingStep::IntentWritten, 0}}) {
    (void)plat::RemoveFile(dir_ / "prot.dat");  // not there in every case
    BookingEndedAfter(c.endedAfter);
    EXPECT_TRUE(FinishStockBookingBeforeConversion(access_, showInfo_));
    EXPECT_FALSE(plat::FileExists(dir_ / "prot.jnl"));
    EXPECT_EQ(JournalSize(), c.journalSize);
    EXPECT_TRUE(shown_.empty());
  }
}

TEST_F(PendingStockTest, AnIntendedBookingThatCannotBeFinishedEndsTheRun) {
  BookingEndedAfter(StockBookingStep::ArticleSaved);
  EXPECT_TRUE(plat::RemoveFile(dir_ / "prot.dat"));
  // A directory under the journal's name keeps the file from being opened for writing.
  EXPECT_TRUE(plat::CreateDirectories(dir_ / "prot.dat"));  // in the way
  EXPECT_FALSE(FinishStockBookingBeforeConversion(access_, showInfo_));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_NE(shown_[0].find("prot.jnl"), std::string::npos);
  // The intent must survive the failure, as it is the only record of the booking still to be
  // finished.
  EXPECT_TRUE(plat::FileExists(dir_ / "prot.jnl"));
}

TEST_F(PendingStockTest, TheProgramsRunFinishesItBeforeTheFileList) {
  // The hook takes no arguments, so the directory it works in has to come from the configuration
  // made in SetUp.
  const auto finish = DefaultHooks().finishStockBooking;
  ASSERT_TRUE(finish);
  EXPECT_TRUE(finish());  // nothing pending: no master file is opened
  EXPECT_FALSE(plat::FileExists(dir_ / "prot.dat"));
}

}  // namespace
}  // namespace euroconv
