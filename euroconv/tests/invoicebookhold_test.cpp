// The conversion's hold of the invoice book: the lock "rabuch" taken and a
// journal left by a booking station that died finished (or, torn, dropped)
// before the book is read for its conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "euroconv/convstate.h"
#include "foundation/bookjournal.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "platform/io/file.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/tempdir.h"
#include "platform/testsupport/harness.h"

namespace euroconv {
namespace {

class InvoiceBookHoldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::ResetConfig();
    // A data directory deep enough that a question naming two of its files
    // is longer than a short string.
    EXPECT_TRUE(plat::CreateDirectories(Dir()));
    foundation::config().pathTable[foundation::kClientDirectory] = Dir();
    plat::testkit::WriteFileBytes(Dir() + "rabuch.dat", std::string(53, 'a'));
  }
  void TearDown() override { foundation::ResetConfig(); }
  std::string Dir() const { return dir_ / "Buchhaltung der Sanitaer- und Heizungstechnik Meisterbetrieb/"; }
  std::string Journal() const { return Dir() + foundation::kInvoiceBookJournalName; }
  foundation::FileJournal Booking() const {
    foundation::FileJournal j;
    j.files.push_back({"rabuch.dat", 53, 106, {{1, std::string(53, 'b')}}});
    return j;
  }
  plat::testkit::TempDir dir_;
  plat::ModalScript boxes_{plat::ModalScript::OtherMessages::Answer};
};

TEST_F(InvoiceBookHoldTest, APendingBookingIsFinishedBeforeTheConversion) {
  plat::testkit::WriteFileBytes(Journal(), foundation::EncodeFileJournal(Booking()));
  const auto hold = DefaultHooks().holdInvoiceBook();
  ASSERT_TRUE(hold);
  EXPECT_EQ(plat::testkit::ReadFileBytes(Dir() + "rabuch.dat"), std::string(53, 'a') + std::string(53, 'b'));
  EXPECT_FALSE(plat::FileExists(Journal()));
}

TEST_F(InvoiceBookHoldTest, ATornJournalIsDropped) {
  const std::string bytes = foundation::EncodeFileJournal(Booking());
  plat::testkit::WriteFileBytes(Journal(), bytes.substr(0, bytes.size() / 2));
  ASSERT_TRUE(DefaultHooks().holdInvoiceBook());
  EXPECT_EQ(plat::testkit::ReadFileBytes(Dir() + "rabuch.dat"), std::string(53, 'a'));
  EXPECT_FALSE(plat::FileExists(Journal()));
}

TEST_F(InvoiceBookHoldTest, AJournalThatCannotBeFinishedEndsTheRun) {
  plat::testkit::WriteFileBytes(Journal(), foundation::EncodeFileJournal(Booking()));
  EXPECT_TRUE(plat::RemoveFile(Dir() + "rabuch.dat"));
  EXPECT_TRUE(plat::CreateDirectories(Dir() + "rabuch.dat"));  // in the way
  EXPECT_FALSE(DefaultHooks().holdInvoiceBook());
  ASSERT_FALSE(boxes_.messages().empty());
  EXPECT_NE(boxes_.lastMessage().text.find("Journal des RA-Buchs"), std::string::npos);
  EXPECT_TRUE(plat::FileExists(Journal()));
}

// A journal no booking can have written, or one with a damaged byte: the
// conversion does not go on over the book it belongs to, and says why.
TEST_F(InvoiceBookHoldTest, ADamagedJournalEndsTheRunWithItsNotice) {
  foundation::FileJournal beyond = Booking();
  beyond.files[0].sizeAfter = int64_t{1} << 40;
  std::string flipped = foundation::EncodeFileJournal(Booking());
  flipped[flipped.size() - 7] ^= 0x01;
  for (const std::string& damaged : {foundation::EncodeFileJournal(beyond), flipped}) {
    (void)plat::RemoveFile(foundation::DamagedJournalPath(Journal()));  // not there in every case
    boxes_.clearMessages();
    plat::testkit::WriteFileBytes(Journal(), damaged);
    EXPECT_FALSE(DefaultHooks().holdInvoiceBook());
    ASSERT_FALSE(boxes_.messages().empty());
    EXPECT_NE(boxes_.lastMessage().text.find("besch"), std::string::npos);
    EXPECT_NE(boxes_.lastMessage().text.find("rabuch.jnl"), std::string::npos);
    EXPECT_EQ(plat::testkit::ReadFileBytes(foundation::DamagedJournalPath(Journal())), damaged);
    EXPECT_EQ(plat::testkit::ReadFileBytes(Dir() + "rabuch.dat"), std::string(53, 'a'));
  }
}

// The second run after a damaged journal: the book may lack the booking
// the journal held, so the run names the journal set aside and goes on only
// when the user says so.
TEST_F(InvoiceBookHoldTest, ARunAfterADamagedJournalNamesItAndAsksBeforeItGoesOn) {
  foundation::FileJournal damaged = Booking();
  damaged.files[0].sizeAfter = int64_t{1} << 40;
  plat::testkit::WriteFileBytes(Journal(), foundation::EncodeFileJournal(damaged));
  EXPECT_FALSE(DefaultHooks().holdInvoiceBook());  // the first run: the notice, and the end
  ASSERT_TRUE(plat::FileExists(foundation::DamagedJournalPath(Journal())));
  for (const bool goOn : {false, true}) {
    SCOPED_TRACE(goOn ? "yes" : "no");
    boxes_.clearMessages();
    boxes_.answerNext(goOn ? plat::ModalResult::Yes : plat::ModalResult::No);
    EXPECT_EQ(static_cast<bool>(DefaultHooks().holdInvoiceBook()), goOn);
    ASSERT_EQ(boxes_.messages().size(), 1u);
    EXPECT_NE(boxes_.lastMessage().text.find(foundation::DamagedJournalPath(Journal())), std::string::npos)
        << boxes_.lastMessage().text;
    EXPECT_NE(boxes_.lastMessage().text.find("Trotzdem"), std::string::npos);
  }
}

// A journal set aside under any of its numbers may hold a booking the book
// lacks, the first one removed or not: every later run asks.
TEST_F(InvoiceBookHoldTest, AnyJournalSetAsideIsNamedAndAskedAbout) {
  const std::string first = foundation::DamagedJournalPath(Journal());
  struct Case {
    std::vector<std::string> setAside;
    std::string named;  // in the question
  };
  const std::vector<Case> cases = {
      {{first + "2"}, first + "2"},
      {{first + "2", first + "3"}, first + "2 bis " + first + "3"},
      {{first, first + "1000"}, first + " bis " + first + "1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    for (const std::string& name : c.setAside) plat::testkit::WriteFileBytes(name, "x");
    plat::testkit::WriteFileBytes(first + "x", "not one of them");
    boxes_.clearMessages();
    boxes_.answerNext(plat::ModalResult::No);
    EXPECT_FALSE(DefaultHooks().holdInvoiceBook());
    ASSERT_EQ(boxes_.messages().size(), 1u);
    EXPECT_NE(boxes_.lastMessage().text.find(c.named), std::string::npos) << boxes_.lastMessage().text;
    EXPECT_NE(boxes_.lastMessage().text.find("Trotzdem"), std::string::npos);
    for (const std::string& name : c.setAside) {
      EXPECT_TRUE(plat::RemoveFile(name));
    }
  }
  boxes_.clearMessages();
  EXPECT_TRUE(DefaultHooks().holdInvoiceBook());  // only "rabuch.jnl.badx" is left: no journal of the book
  EXPECT_TRUE(boxes_.messages().empty());
}

}  // namespace
}  // namespace euroconv
