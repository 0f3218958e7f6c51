// The demo invoice printed on queues of a CUPS scheduler of the test's own,
// as a user prints it: a queue that takes no jobs is told with the print
// system's reason, and the invoice is neither booked nor entered in the
// customer's history; a queue that takes it offers the booking as before.
// Skipped where the scheduler cannot run (not installed, not root).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "apps/tests/qovdemotest.h"
#include "output/printparams.h"
#include "platform/testsupport/privatecups.h"
#include "platform/testsupport/road.h"
#include "platform/io/testsupport/tempdir.h"

namespace {

namespace road = plat::road;

class PrintSystemTest : public apps::testing::QovRoadTest {
 protected:
  void SetUp() override {
    const std::string why = cups_.start(spool_.path());
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(cups_.addQueue("roh"));
    QovRoadTest::SetUp();
  }
  static bool TitleIs(const std::string& title) { return road::ActiveTitle() == title; }

  // Every file of the installation that a booking or a history entry
  // writes, with its bytes.
  std::map<std::string, std::string> Books() const {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_)) {
      if (!e.is_regular_file()) continue;
      const std::string path = e.path().string();
      std::string name = e.path().filename().string();
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (name.rfind("rabuch", 0) == 0 || name.rfind("vost", 0) == 0 || name.find("fibu") != std::string::npos)
        files[path] = plat::testkit::ReadFileBytes(path);
    }
    return files;
  }

  plat::testkit::TempDir spool_;
  plat::testkit::PrivateCups cups_;
};

TEST_F(PrintSystemTest, AnInvoiceTheQueueRefusesIsToldAndNotBooked) {
  ASSERT_TRUE(cups_.command("/usr/sbin/cupsreject -r voll roh"));
  Start(root_ + "ANGEBOTE/rechnung.qov");
  output::printTables().slot(output::printTables().form(3).printerSlot).device = "roh";
  const auto before = Books();
  ASSERT_FALSE(before.empty());
  road::Walk walk;
  PrintInvoiceOn(walk, "Mit Kopf", 'D');
  walk.until("the notice", [&] { return !MainWindowActive() && road::ActiveFormClass().empty(); })
      .check([] {
        const std::string text = road::ActiveWindowText();
        EXPECT_NE(text.find("Der Auftrag ist nicht gedruckt worden."), std::string::npos) << text;
        EXPECT_NE(text.find("Drucker (roh): "), std::string::npos) << text;
        EXPECT_NE(text.find("not accepting"), std::string::npos) << text;
      })
      .act("Return", [] { road::Key(plat::VK_RETURN); })
      .until("back in the document, no booking asked", [&] { return MainWindowActive(); });
  EXPECT_TRUE(walk.run());
  EXPECT_EQ(Books(), before) << "neither booked nor in the customer's history";

  // The queue taking jobs again: the same invoice prints and the booking is offered.
  ASSERT_TRUE(cups_.command("/usr/sbin/cupsaccept roh"));
  road::Walk again;
  PrintInvoiceOn(again, "Mit Kopf", 'D');
  again
      .until("the booking",
             [] {
               return TitleIs(
                   "\xC3\x9C"
                   "bernahme RA-Buch");
             })
      .act("Alt+N", [] { road::Key('N', plat::kAlt); })
      .until("back in the document", [&] { return MainWindowActive(); });
  EXPECT_TRUE(again.run());
  ASSERT_TRUE(cups_.waitForJobs("roh", 1));
  EXPECT_EQ(cups_.jobs("roh")[0].title, "rechnung") << "the document's name";
}

}  // namespace
