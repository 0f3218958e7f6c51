// Stations booking the same articles out of the stock at once: real
// processes in network mode on one article file and one stock journal.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

#include "costing/bookingcommands.h"
#include "costing/stockbooking.h"
#include "costing/tests/stations_fixture.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/network.h"
#include "masterdata/articlefile.h"
#include "platform/io/filetap.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/testsupport/harness.h"

namespace costing {
namespace {

using plat::testkit::ForkChild;
using plat::testkit::Gate;
using plat::testkit::WaitChild;

constexpr int kStations = 8;
constexpr int kBookingsPerStation = 3;

class StockStationsTest : public testing::ArticleStationsTest {
 protected:
  void SetUp() override {
    ArticleStationsTest::SetUp();
    for (const char* n : {"CU-KABEL", "ROHR"}) master_.Article(n, 2.5L, 4);
    // Per booking 9 of the cable and 3 of the pipe.
    Position(1).materials = {testing::Node("CU-KABEL", 2, 3), testing::Node("ROHR", 1.5L, 0)};
    Position(4).materials = {testing::Node("CU-KABEL", 1, 3)};
    // The article file with a stock of 1000 of each.
    ASSERT_TRUE(OpenArticlesAsStationOne());
    for (const char* n : {"CU-KABEL", "ROHR"}) {
      masterdata::ClearArticleRecord();
      masterdata::articleState().main.purchasePrice = Real48(2.5L);
      ASSERT_TRUE(masterdata::SaveArticle(n));
      masterdata::FindArticleByNumber(n);
      masterdata::articleState().extension.stock = Real48(1000.0L);
      ASSERT_TRUE(masterdata::SaveArticleExtension(masterdata::articleState().reference));
    }
    CloseArticles();
  }
  void TearDown() override {
    stockBookingSeams() = StockBookingSeams{};
    ArticleStationsTest::TearDown();
  }
  // Stock on hand and booked out of the article, as the file holds them.
  static std::pair<Extended, Extended> StockOf(const char* number) {
    OpenArticlesAsStationOne();
    masterdata::FindArticleByNumber(number);
    masterdata::LoadArticleExtension(masterdata::articleState().reference);
    const auto& e = masterdata::articleState().extension;
    const auto result = std::make_pair(e.stock.value(), e.issues.value());
    CloseArticles();
    return result;
  }
};

// A station in network mode that books the document's material `bookings`
// times once the gate opens (none: at once).
pid_t Station(Gate* start, int bookings, const std::function<void()>& prepare = {}) {
  return ForkChild([=] {
    foundation::isamSettings().timing = {1, 12, 48};
    foundation::StartNetwork();
    if (!foundation::networkState().networkMode) return 2;
    // The conflict dialog's retries, without its window.
    foundation::networkState().conflictHandler = [](const std::function<bool()>& retry) {
      while (!retry()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    InstallBookingCommands();
    if (prepare) prepare();
    if (start) start->wait();
    for (int b = 0; b < bookings; ++b) BookMaterialFromStock();
    return 0;
  });
}

// Per article of the journal: the quantity its pairs book out.
std::map<std::string, Extended> JournalTotals() {
  std::map<std::string, Extended> totals;
  const std::string journal = plat::testkit::ReadFileBytes(StockJournalPath());
  for (std::size_t at = 0; at + 56 <= journal.size(); at += 56) {
    StockJournalBooking a;
    std::memcpy(&a, journal.data() + at, sizeof a);
    EXPECT_EQ(a.kind, 'A') << at;
    EXPECT_EQ(journal[at + 28], 'i') << at;
    totals[a.articleNumber.str()] += a.quantity.value();
  }
  EXPECT_EQ(journal.size() % 56, 0u);
  return totals;
}

TEST_F(StockStationsTest, EightStationsBookTheSameArticlesExactly) {
  Gate start;
  std::vector<pid_t> stations;
  for (int k = 0; k < kStations; ++k) stations.push_back(Station(&start, kBookingsPerStation));
  start.open();
  for (pid_t pid : stations) EXPECT_EQ(WaitChild(pid), 0);
  const Extended bookings = kStations * kBookingsPerStation;
  EXPECT_EQ(StockOf("CU-KABEL"), std::make_pair(1000 - 9 * bookings, 9 * bookings));
  EXPECT_EQ(StockOf("ROHR"), std::make_pair(1000 - 3 * bookings, 3 * bookings));
  const std::string journal = plat::testkit::ReadFileBytes(StockJournalPath());
  ASSERT_EQ(journal.size(), static_cast<std::size_t>(bookings) * 2 * 56);
  for (std::size_t at = 0; at < journal.size(); at += 56) {
    ASSERT_EQ(journal[at], 'A') << at;
    ASSERT_EQ(journal[at + 28], 'i') << at;
  }
}

// A station killed at each step of booking its document (after saving its
// second article), and another station booking after it: every article's stock and booked-out total agree
// with the journal, whole pairs only.
TEST_F(StockStationsTest, AStationKilledAtAnyStepLeavesStockAndJournalAgreeing) {
  for (const StockBookingStep step :
       {StockBookingStep::IntentWritten, StockBookingStep::ArticleSaved, StockBookingStep::JournalWritten}) {
    SCOPED_TRACE(static_cast<int>(step));
    const pid_t dying = Station(nullptr, 1, [step] {
      // The document's unit saves its articles one by one: killed after the
      // second save, or at the unit's one intended booking or journal write.
      const int killAt = step == StockBookingStep::ArticleSaved ? 2 : 1;
      stockBookingStepHook() = [step, killAt, seen = 0](StockBookingStep at) mutable {
        if (at == step && ++seen == killAt) ::raise(SIGKILL);
      };
    });
    ASSERT_EQ(WaitChild(dying), 128 + SIGKILL);
    ASSERT_EQ(WaitChild(Station(nullptr, 1)), 0);
    const auto totals = JournalTotals();
    for (const char* number : {"CU-KABEL", "ROHR"}) {
      SCOPED_TRACE(number);
      const Extended booked = totals.count(number) ? totals.at(number) : 0;
      EXPECT_EQ(StockOf(number), std::make_pair(1000 - booked, booked));
    }
  }
  // The last station finished or dropped what the dying ones left.
  EXPECT_FALSE(plat::FileExists(StockIntentPath()));
}

// Fails the first write to the lock file, as a failing share does.
int FailFirstLockFileWrite(const plat::FileEvent& event, void* failed) {
  auto& done = *static_cast<bool*>(failed);
  if (done || event.kind != plat::FileEvent::Kind::Write ||
      event.path.find(foundation::kLockFileName) == std::string::npos)
    return 0;
  done = true;
  return EIO;
}

// A lock whose file cannot be written ends the booking with the error box
// and the network notice, as the invoice booking does, before anything is
// booked: a user who repeats it books once.
TEST_F(StockStationsTest, ALockFileThatCannotBeWrittenStopsTheBookingBeforeItBooks) {
  const pid_t station = Station(nullptr, 1, [] {
    static bool failed = false;
    static plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
    plat::SetFileTap(FailFirstLockFileWrite, &failed);
    stockBookingStepHook() = [](StockBookingStep) {
      std::fprintf(stderr, "booked although the lock failed\n");
      ::_exit(3);
    };
    // The booking's end, whichever way it ends: the question, the lock
    // file's error box and the network notice, nothing more.
    stockBookingSeams().releaseMasterFiles = [] {
      const auto& m = boxes.messages();
      for (const auto& box : m) std::fprintf(stderr, "box: %s\n", box.text.c_str());
      const bool told = m.size() == 3 && m.back().text.find("Netzwerk-Konflikt abgebrochen") != std::string::npos;
      ::_exit(told ? 0 : 4);
    };
  });
  EXPECT_EQ(WaitChild(station), 0) << "3: it booked; 4: other messages";
  EXPECT_EQ(StockOf("CU-KABEL"), std::make_pair(Extended(1000), Extended(0)));
  EXPECT_EQ(StockOf("ROHR"), std::make_pair(Extended(1000), Extended(0)));
}

}  // namespace
}  // namespace costing
