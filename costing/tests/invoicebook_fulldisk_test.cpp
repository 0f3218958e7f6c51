// Invoice bookings on a disk that runs full: what the user is told is what
// is on disk. A booking reported as failed leaves the book as before and is
// never booked later; one that could not even be taken back is reported as
// waiting for room, keeps later bookings out of the book, and is completed
// once there is room.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>

#include "costing/tests/invoice_fixture.h"
#include "foundation/bookjournal.h"
#include "foundation/pathslots.h"
#include "platform/io/testsupport/childprocess.h"

namespace costing {
namespace {

namespace fs = std::filesystem;

// Fills a file system page by page until it is full, then frees `pages`
// pages; returns the ballast's files.
std::vector<fs::path> FillLeaving(const fs::path& dir, int pages) {
  std::vector<fs::path> ballast;
  const std::string page(4096, 'x');
  for (int k = 0;; ++k) {
    ballast.push_back(dir / ("ballast" + std::to_string(k)));
    std::ofstream out(ballast.back(), std::ios::binary);
    out.write(page.data(), static_cast<std::streamsize>(page.size()));
    out.flush();
    if (!out || fs::file_size(ballast.back()) < page.size()) break;
  }
  fs::remove(ballast.back());  // the one cut short
  ballast.pop_back();
  for (int k = 0; k < pages && !ballast.empty(); ++k) {
    fs::remove(ballast.back());
    ballast.pop_back();
  }
  return ballast;
}

class InvoiceBookFullDiskTest : public testing::InvoiceTest {
 protected:
  void SetUp() override {
    InvoiceTest::SetUp();
    documents::settings().AccountingSplitSetting = '0';
    documents::settings().InvoiceBookMode = 2;
    documents::settings().AutomaticMode = true;  // no questions, no notices on success
  }
  bool BookAs(const ShortStr& number, const ShortStr& customer = "Mustermann Bau GmbH") {
    MakeInvoice(*this, number);
    documents::lineStore().header.addressKey = customer;
    return BookInvoice("");
  }
  void BookMany(int count) {
    for (int k = 1; k <= count; ++k) ASSERT_TRUE(BookAs("R" + std::to_string(1000 + k)));
  }
  std::string Journal() const { return Client() + foundation::kInvoiceBookJournalName; }
  std::string Numbers() const {
    std::string numbers;
    for (const auto& r : Book()) numbers += foundation::TrimBlanks(r.number.str()) + " ";
    return numbers;
  }
  std::string LastText() const { return boxes_.lastMessage().text; }
};

// 19 invoices: the companion's next record crosses into a page of its own,
// the book's stays in its page. The disk (a tmpfs where one can be mounted,
// else a file-size limit) has room for the journal, not for that page.
TEST_F(InvoiceBookFullDiskTest, ABookingThatFailsIsTakenBackAndNeverBookedLater) {
  for (const bool mount : {true, false}) {
    const pid_t child = plat::testkit::ForkChild([&] {
      const fs::path disk = dir_.path() + (mount ? "tmpfs/" : "limited/");
      fs::create_directories(disk);
      const bool mounted = mount && ::unshare(CLONE_NEWNS) == 0 &&
                           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                           ::mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") == 0;
      if (mount && !mounted) return 0;  // no tmpfs here: the limit below stands in
      foundation::config().pathTable[foundation::kClientDirectory] = disk.string();
      BookMany(19);
      const std::string book = BookBytes(), companion = CompanionBytes();
      std::vector<fs::path> ballast;
      if (mounted) {
        ballast = FillLeaving(disk, 1);
      } else {
        plat::testkit::LimitFileSize(companion.size() + 50);
      }
      EXPECT_FALSE(BookAs("R2000"));
      EXPECT_NE(LastText().find("Diskettenfehler!101"), std::string::npos) << LastText();
      EXPECT_EQ(BookBytes(), book);
      EXPECT_EQ(CompanionBytes(), companion);
      EXPECT_FALSE(plat::FileExists(Journal()));
      for (const auto& f : ballast) fs::remove(f);
      plat::testkit::LimitFileSize(UINT64_MAX);
      EXPECT_TRUE(BookAs("R3000"));
      EXPECT_EQ(Book().size(), 20u);
      EXPECT_EQ(Numbers().find("R2000"), std::string::npos) << Numbers();
      EXPECT_EQ(CompanionBytes().size(), 20u * kCompanionRecordSize);
      return HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(plat::testkit::WaitChild(child), 0) << (mount ? "tmpfs" : "file-size limit");
  }
}

// A re-booking in place whose record lies beyond the room left: neither the
// new bytes nor the old ones can be written. The user is told that the
// booking is completed once there is room; until then no booking enters the
// book, and the first one after room was freed completes it.
TEST_F(InvoiceBookFullDiskTest, ABookingThatCannotBeTakenBackIsCompletedOnceThereIsRoom) {
  const pid_t child = plat::testkit::ForkChild([&] {
    BookMany(19);
    const std::string book = BookBytes();
    plat::testkit::LimitFileSize(500);  // room for the journal, not for the last record's place
    EXPECT_TRUE(BookAs("R1019", "Neu GmbH"));
    EXPECT_NE(LastText().find("wird abgeschlossen, sobald"), std::string::npos) << LastText();
    EXPECT_TRUE(plat::FileExists(Journal()));
    EXPECT_FALSE(BookAs("R2000"));  // the waiting booking cannot be completed yet
    EXPECT_EQ(BookBytes(), book);
    plat::testkit::LimitFileSize(UINT64_MAX);
    EXPECT_TRUE(BookAs("R3000"));
    const auto records = Book();
    EXPECT_EQ(records.size(), 20u);
    EXPECT_EQ(records[18].name.str(), "Neu GmbH");
    EXPECT_EQ(Numbers().find("R2000"), std::string::npos) << Numbers();
    EXPECT_FALSE(plat::FileExists(Journal()));
    return HasFailure() ? 1 : 0;
  });
  EXPECT_EQ(plat::testkit::WaitChild(child), 0);
}

}  // namespace
}  // namespace costing
