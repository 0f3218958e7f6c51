// Stations of one installation booking into the invoice book at once, and
// stations dying mid-booking: real processes in network mode, each with its
// own station number and the lock "rabuch" in the shared lock file.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <map>
#include <thread>

#include "costing/tests/stations_fixture.h"
#include "foundation/bookjournal.h"
#include "foundation/network.h"
#include "foundation/pathslots.h"
#include "platform/io/testsupport/childprocess.h"

namespace costing {
namespace {

using plat::testkit::ForkChild;
using plat::testkit::Gate;
using plat::testkit::WaitChild;

class InvoiceBookStationsTest : public testing::InvoiceTest {
 protected:
  void SetUp() override {
    InvoiceTest::SetUp();
    system_ = dir_.path() + "system/";
    EXPECT_TRUE(plat::CreateDirectories(system_));
    plat::testkit::WriteFileBytes(system_ + foundation::kTambikName, "3\r\n\r\n");
    documents::settings().AccountingSplitSetting = '3';
    documents::settings().InvoiceBookMode = 2;
  }
  void TearDown() override {
    foundation::journalStepHook() = nullptr;
    foundation::ResetNetworkState();
    InvoiceTest::TearDown();
  }

  // A station in its own process: joins the network, books the invoice
  // `number` for `customer` and ends with 0 when the booking succeeded.
  pid_t Station(const ShortStr& number, const ShortStr& customer, Gate* gate,
                std::function<void()> prepare = nullptr) {
    return ForkChild([=, this] {
      foundation::config().pathTable[foundation::kSystemDirectory] = system_;
      if (!testing::JoinNetworkAsStation()) return 2;
      MakeInvoice(*this, number);
      documents::lineStore().header.addressKey = customer;
      if (prepare) prepare();
      if (gate) gate->wait();
      return BookInvoice("") ? 0 : 1;
    });
  }
  static ShortStr Customer(int k) {
    return "Kunde" + std::to_string(k) + "xxxxRest" + std::to_string(k) + "abc";
  }

  // Every live entry of the book with the index of its record; each must be
  // followed by its one continuation record, and the companion must hold
  // its address and split records at the same numbers.
  std::map<ShortStr, std::size_t> CheckWholeBook() {
    const auto book = Book();
    const auto companion = Companion();
    EXPECT_EQ(BookBytes().size() % 53, 0u);
    EXPECT_EQ(CompanionBytes().size() % 205, 0u);
    EXPECT_EQ(companion.size(), book.size());
    std::map<ShortStr, std::size_t> live;
    for (std::size_t n = 0; n < book.size(); ++n) {
      if (book[n].passedOver()) continue;
      const ShortStr number = foundation::TrimBlanks(book[n].number.str());
      EXPECT_EQ(live.count(number), 0u) << number << " twice";
      live[number] = n;
      EXPECT_EQ(ContinuationsAfter(book, n), 1) << number;
      if (n + 1 >= companion.size()) continue;
      const auto address = As<InvoiceBookAddressRecord>(companion[n]);
      const auto split = As<InvoiceBookSplitRecord>(companion[n + 1]);
      const std::string name = book[n].name.str();
      EXPECT_EQ(address.nameContinuation.str(), "Rest" + name.substr(5, 1) + "abc") << number;
      EXPECT_EQ(split.count, 5);
      EXPECT_EQ(split.names[0].str(), "100");
      EXPECT_EQ(split.names[1].str(), "200");
    }
    EXPECT_FALSE(plat::FileExists(Client() + "rabuch.jnl"));
    return live;
  }

  std::string system_;
};

TEST_F(InvoiceBookStationsTest, EightStationsBookEightInvoicesAtOnce) {
  Gate start;
  std::vector<pid_t> stations;
  for (int k = 1; k <= 8; ++k) stations.push_back(Station("R000" + std::to_string(k), Customer(k), &start));
  start.open();
  for (pid_t pid : stations) EXPECT_EQ(WaitChild(pid), 0);
  const auto live = CheckWholeBook();
  EXPECT_EQ(live.size(), 8u);
  EXPECT_EQ(Book().size(), 16u);
  for (const auto& [number, n] : live)
    EXPECT_EQ(Book()[n].name.str(), "Kunde" + number.substr(4, 1) + "xxxx");
}

TEST_F(InvoiceBookStationsTest, EightStationsBookOneInvoiceNumberAtOnce) {
  Gate start;
  std::vector<pid_t> stations;
  for (int k = 1; k <= 8; ++k)
    stations.push_back(
        Station("R0001", Customer(k), &start, [] { documents::settings().AutomaticMode = true; }));
  start.open();
  for (pid_t pid : stations) EXPECT_EQ(WaitChild(pid), 0);
  const auto live = CheckWholeBook();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live.begin()->first, "R0001");
  EXPECT_EQ(Book().size(), 16u) << "each earlier entry marked removed, with its continuation";
}

TEST_F(InvoiceBookStationsTest, AStationKilledAtEachStepLeavesItsInvoiceWholeOrAbsent) {
  const foundation::JournalStep steps[] = {
      foundation::JournalStep::JournalHalfWritten, foundation::JournalStep::JournalFlushed,
      foundation::JournalStep::FileWritten, foundation::JournalStep::FileWritten,
      foundation::JournalStep::Applied};
  for (int s = 0; s < 5; ++s) {
    (void)plat::RemoveFile(Client() + "rabuch.dat");  // not there in every case
    (void)plat::RemoveFile(Client() + "rabuch.zus");  // not there in every case
    // A first booking that stays, so the dying one appends to a book.
    ASSERT_EQ(WaitChild(Station("R0000", Customer(0), nullptr)), 0);
    const pid_t dying = Station("R0001", Customer(1), nullptr, [s, steps] {
      foundation::journalStepHook() = [s, seen = 0, steps](foundation::JournalStep step) mutable {
        if (step == steps[s] && seen++ == (s == 3 ? 1 : 0)) ::raise(SIGKILL);
      };
    });
    ASSERT_EQ(WaitChild(dying), 128 + SIGKILL) << s;
    ASSERT_EQ(WaitChild(Station("R0002", Customer(2), nullptr)), 0)
        << "the lock of the dead station is taken over";
    const auto live = CheckWholeBook();
    EXPECT_EQ(live.count("R0000"), 1u);
    EXPECT_EQ(live.count("R0002"), 1u);
    EXPECT_EQ(live.count("R0001"), s == 0 ? 0u : 1u) << "killed at step " << s;
    EXPECT_EQ(Book().size(), 2u * live.size());
  }
}

}  // namespace
}  // namespace costing
