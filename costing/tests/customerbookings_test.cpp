/*
 * Tests the customer history entry made from an invoice and the booking of its material out of
 * stock, either in the article file or through the side stock. The seams are replaced by lambdas
 * that keep articles, history entries and requests in the fixture's members, while the stock
 * journal and the intended booking are real files in the test's directory. A stock booking is
 * therefore checked in two places: the quantities in booked_ and the bytes on disk. Tests that
 * limit the file size or append in parallel do so in forked children, whose members are copies, so
 * such a child reports through its exit code.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <map>
#include <set>

#include "costing/customerhistory.h"
#include "costing/stockbooking.h"
#include "costing/tests/invoice_fixture.h"
#include "foundation/daynumber.h"
#include "foundation/startconfig.h"
#include "platform/io/testsupport/childprocess.h"

namespace costing {
namespace {

// The replaced seams are global and capture this object, so TearDown puts the defaults back before
// the base is torn down.
class CustomerBookingsTest : public testing::InvoiceTest {
 protected:
  void SetUp() override {
    InvoiceTest::SetUp();
    customerHistorySeams().saveEntry = [this](const CustomerHistoryRecord& r) {
      saved_.push_back(r);
      return true;
    };
    auto& stock = stockBookingSeams();
    stock.openMasterFiles = [] { return 0; };
    stock.releaseMasterFiles = [this] { ++released_; };
    // The number is noted before the look-up fails, so a deleted article still shows as looked up.
    // It returns before booked_ is touched and so leaves no entry there. The stock is made up as
    // 100 less what was issued.
    stock.article.read = [this](const ShortStr& number) -> std::optional<ArticleStock> {
      looked_up_.push_back(number);
      if (number == "WEG") return std::nullopt;  // deleted meanwhile
      return ArticleStock{Real48(booked_[number]), Real48(100 - booked_[number]), Real48(2.5L)};
    };
    // The value passed is the new total of issues, not the quantity of this booking, so it
    // replaces the old one. Taking a booking back is a save as well and is counted too. A refused
    // save changes neither booked_ nor written_.
    stock.article.write = [this](const ShortStr& number, Real48 issues, Real48) {
      if (++saves_ == failingSave_) return false;  // the article file refuses this save
      written_.insert(number);
      booked_[number] = issues.value();
      return true;
    };
    stock.openSideStock = [this] { return sideStockAnswers_; };
    stock.sendSideStock = [this](const ShortStr& request) { sent_.push_back(request); };
    stock.closeSideStock = [] {};
    foundation::config().options.furtherArticleFields = true;
    for (const char* n :
         {"CU-KABEL", "l-MONTAGE", "g-GERUEST", "NULL", "WEG", "ALTERNATIV", "f-FREMD", "L-STUNDE"})
      master_.Article(n, 2.5L, 4);
    // Material lists: "100.01" (quantity 2) and "200.01" (5); the
    // alternative's material never goes out.
    Position(1).materials = {testing::Node("CU-KABEL", 2, 3),  testing::Node("l-MONTAGE", 1, 0),
                             testing::Node("g-GERUEST", 1, 0), testing::Node("#TEXT", 1, 0),
                             testing::Node("NULL", 0, 0),      testing::Node("FEHLT", 1, 0),
                             testing::Node("WEG", 1, 0)};
    Position(3).materials = {testing::Node("ALTERNATIV", 1, 0)};
    // CU-KABEL stands in both lists: 2 x 2 from the first position and 1 x 5 from this one make
    // the 9 that the tests expect. WEG comes to 1 x 2 = 2.
    Position(4).materials = {testing::Node("CU-KABEL", 1, 3), testing::Node("s-STUECK", 1, 0),
                             testing::Node("f-FREMD", 1, 0), testing::Node("L-STUNDE", 1, 0)};
  }
  void TearDown() override {
    customerHistorySeams() = CustomerHistorySeams{};
    stockBookingSeams() = StockBookingSeams{};
    InvoiceTest::TearDown();
  }
  std::string Journal() const { return plat::testkit::ReadFileBytes(StockJournalPath()); }

  std::vector<CustomerHistoryRecord> saved_;
  std::vector<ShortStr> looked_up_;
  std::map<ShortStr, Extended> booked_;  // booked out in all
  std::set<ShortStr> written_;
  std::vector<ShortStr> sent_;
  bool sideStockAnswers_ = true;
  int released_ = 0;
  int saves_ = 0;
  int failingSave_ = 0;  // the save the article file refuses (counted from 1), none when 0
};

TEST_F(CustomerBookingsTest, HistoryEntryBytes) {
  documents::headerFields()[documents::kCommissionField] = documents::FieldPlace{4, 60};
  SetLine(4, documents::kTextLine, ShortStr(59, ' ') + "BV-2001-17");
  RunCustomerHistoryCommand('e');
  ASSERT_EQ(saved_.size(), 1u);
  const CustomerHistoryRecord& r = saved_[0];
  // The entry is compared as raw bytes where its layout matters, as the positions of the fields
  // are part of what is tested.
  std::string bytes(reinterpret_cast<const char*>(&r), sizeof r);
  // The length is given because the text starts with zero bytes, at which a plain literal would
  // end.
  EXPECT_EQ(bytes.substr(0, 9), std::string("\0\0\0\0\xFF\xFF\xFF\xFF\x02", 9));
  // The first byte is the length, 18, and the name is cut to that many characters.
  EXPECT_EQ(bytes.substr(9, 19), "\x12Mustermann Bau Gmb");
  // The literal is split after the length byte, since the digits of 4711 would otherwise be read
  // as part of the hexadecimal escape.
  EXPECT_EQ(bytes.substr(28, 5),
            "\x04"
            "4711");
  EXPECT_EQ(static_cast<long>(r.date), foundation::DMYToDayNumber(15, 3, 2001));
  EXPECT_EQ(static_cast<long>(r.dateAgain), static_cast<long>(r.date));
  EXPECT_EQ(r.title.str(), "") << "a mask without a title field";
  EXPECT_EQ(r.number.str(), "R0001   ");
  EXPECT_EQ(foundation::Decimal::Of(r.gross).text(), "178.64");
  EXPECT_EQ(r.subject.str(), documents::PadLine("Betreff: Neubau Halle").substr(0, 70));
  EXPECT_EQ(r.fileKey.str(), "*") << "a document never saved";
  EXPECT_EQ(bytes[164], '\0');
  // The ten characters of the commission are filled with blanks to 18.
  EXPECT_EQ(bytes.substr(167, 18),
            "BV-2001-1"
            "7"
            "        ");
}

// Here a quote file of the displayed name exists, so the key is that name filled to eight
// characters instead of the asterisk.
TEST_F(CustomerBookingsTest, HistoryKeyOfASavedDocument) {
  plat::testkit::WriteFileBytes(Quotes() + "kunde12.qov", "x");
  documents::documentFile().DisplayName = "kunde12";
  RunCustomerHistoryCommand('e');
  ASSERT_EQ(saved_.size(), 1u);
  EXPECT_EQ(saved_[0].fileKey.str(), "kunde12 ");
}

TEST_F(CustomerBookingsTest, StockBookingWritesPairsForStockArticlesOnly) {
  boxes_.answerNext(plat::ModalResult::Yes);
  BookMaterialFromStock();
  EXPECT_EQ(booked_, (std::map<ShortStr, Extended>{{"CU-KABEL", 9}}));
  EXPECT_EQ(std::set<ShortStr>(looked_up_.begin(), looked_up_.end()),
            (std::set<ShortStr>{"CU-KABEL", "WEG"}));
  const std::string journal = Journal();
  // One pair of 28 + 28 bytes for CU-KABEL.
  ASSERT_EQ(journal.size(), 56u) << "articles not found write nothing";
  StockJournalBooking a;
  StockJournalReference i;
  // The halves are copied out because the bytes of a string need not be aligned for the records.
  std::memcpy(&a, journal.data(), 28);
  std::memcpy(&i, journal.data() + 28, 28);
  EXPECT_EQ(a.kind, 'A');
  EXPECT_EQ(static_cast<long>(a.date), foundation::GetToday());
  EXPECT_EQ(a.articleNumber.str(), "CU-KABEL");
  EXPECT_EQ(a.quantity.value(), 9);
  EXPECT_EQ(i.kind, 'i');
  EXPECT_EQ(i.documentNumber.str(), "R0001   ");
  EXPECT_EQ(i.purchasePrice.value(), 2.5L);
  EXPECT_EQ(released_, 1);
}

TEST_F(CustomerBookingsTest, StockBookingOffOrRefusedDoesNothing) {
  boxes_.answerNext(plat::ModalResult::No);
  BookMaterialFromStock();
  foundation::config().options.furtherArticleFields = false;
  BookMaterialFromStock();
  // The one message is the question answered with No. With the option off the second call returns
  // without asking.
  EXPECT_EQ(boxes_.messages().size(), 1u);
  EXPECT_TRUE(looked_up_.empty());
  EXPECT_FALSE(plat::FileExists(StockJournalPath()));
}

// A journal that cannot take the pair (the disk full): the article's stock
// goes back, the journal keeps its bytes, and the user is told.
TEST_F(CustomerBookingsTest, AJournalThatCannotTakeThePairLeavesTheStockAsItWas) {
  const std::string before(56, 'p');
  plat::testkit::WriteFileBytes(StockJournalPath(), before);
  // The limit holds for a whole process, so it is set in a child and the test program keeps its
  // own. With SIGXFSZ ignored, a write beyond the limit returns an error instead of ending the
  // child.
  const pid_t child = plat::testkit::ForkChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // The intended booking of one article takes 96 bytes and fits. The journal already has 56 and
    // would need 112.
    limit.rlim_cur = 100;  // room for the intended booking, not for a second pair
    ::setrlimit(RLIMIT_FSIZE, &limit);
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    script.answerNext(plat::ModalResult::Yes);
    BookMaterialFromStock();
    // written_ shows that the save took place, and the zero in booked_ that it was undone. The
    // parent cannot see either, so it checks only the files.
    if (!written_.count("CU-KABEL") || booked_["CU-KABEL"] != 0) return 1;  // saved, then taken back
    return script.messages().size() == 2 ? 0 : 2;                           // the question and the error
  });
  EXPECT_EQ(plat::testkit::WaitChild(child), 0);
  EXPECT_EQ(Journal(), before);
  EXPECT_FALSE(plat::FileExists(StockIntentPath()));
}

// A document of two stock articles whose booking fails at each of its
// writes (the intended booking or the journal on a full disk, either
// article's save refused): no article is booked out, the journal keeps its
// bytes, the error is followed by the sentence that the booking did not take
// place, and booking again books each article once.
TEST_F(CustomerBookingsTest, AStockBookingOfADocumentIsWhollyInOrOut) {
  master_.Article("ROHR", 2.5L, 4);
  // The position has quantity 2, so 3 of this article make 6 to be booked.
  Position(1).materials.push_back(testing::Node("ROHR", 3, 0));
  struct Case {
    const char* what;
    rlim_t fileSize;  // the full disk; RLIM_INFINITY for room
    int failingSave;
  };
  const std::vector<Case> cases = {
      {"no room for the intended booking", 100, 0},
      {"the first article refused", RLIM_INFINITY, 1},
      {"the second article refused", RLIM_INFINITY, 2},
      {"no room in the journal", 400, 0},
  };
  const std::string before(560, 'p');  // beyond the full disk's size: the journal cannot grow
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::testkit::WriteFileBytes(StockJournalPath(), before);
    const pid_t child = plat::testkit::ForkChild([&] {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit saved{};
      ::getrlimit(RLIMIT_FSIZE, &saved);
      // Only the soft limit is lowered, because a process may raise that again up to the hard one.
      // For RLIM_INFINITY the minimum gives the hard limit itself.
      rlimit full{std::min(c.fileSize, saved.rlim_max), saved.rlim_max};
      ::setrlimit(RLIMIT_FSIZE, &full);
      // Each child starts with the parent's count of saves, which is still 0, so the number of the
      // refused save means the same in every case.
      failingSave_ = c.failingSave;
      plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
      BookMaterialFromStock();
      // Adds up the failed checks, so exit code 0 means that all of them held.
      int failures = 0;
      for (const auto& [number, issued] : booked_) failures += issued != 0;  // every save taken back
      failures += Journal() != before;
      failures += plat::FileExists(StockIntentPath());
      failures += script.lastMessage().text.find("nicht durchgef") == std::string::npos;
      ::setrlimit(RLIMIT_FSIZE, &saved);
      failingSave_ = 0;
      BookMaterialFromStock();  // again, with room
      failures += booked_["CU-KABEL"] != 9 || booked_["ROHR"] <= 0;
      // Two articles add two pairs: 560 + 112 = 672 bytes.
      failures += Journal().size() != before.size() + 2 * 56;
      return failures;
    });
    EXPECT_EQ(plat::testkit::WaitChild(child), 0);
  }
}

// An intended booking cut short (a station killed while writing it) was
// never acted on: the next booking drops it and books as usual.
TEST_F(CustomerBookingsTest, ATornIntendedBookingIsDropped) {
  // All three lengths are short of the 96 bytes that an intended booking of one article has, down
  // to an empty file and up to one byte missing.
  for (const std::size_t length : {std::size_t{0}, std::size_t{40}, std::size_t{95}}) {
    SCOPED_TRACE(length);
    (void)plat::RemoveFile(StockJournalPath());  // not there in every case
    // Issues are kept as totals, so without this the second case would end at 18 instead of 9.
    booked_.clear();
    plat::testkit::WriteFileBytes(StockIntentPath(), std::string(length, 'S'));
    boxes_.answerNext(plat::ModalResult::Yes);
    BookMaterialFromStock();
    EXPECT_EQ(Journal().size(), 56u);
    EXPECT_EQ(booked_["CU-KABEL"], 9);
    EXPECT_FALSE(plat::FileExists(StockIntentPath()));
  }
}

// An intended booking of whole length that is none (damaged on disk): set
// aside with a notice naming it, and the booking goes on.
TEST_F(CustomerBookingsTest, ADamagedIntendedBookingIsSetAsideWithANotice) {
  // The same filling as in the torn files, but at full length, so the length alone decides between
  // dropping the file and setting it aside.
  const std::string damaged(96, 'S');
  plat::testkit::WriteFileBytes(StockIntentPath(), damaged);
  boxes_.answerNext(plat::ModalResult::Yes);
  BookMaterialFromStock();
  EXPECT_EQ(Journal().size(), 56u);
  EXPECT_EQ(booked_["CU-KABEL"], 9);
  EXPECT_FALSE(plat::FileExists(StockIntentPath()));
  EXPECT_EQ(plat::testkit::ReadFileBytes(StockIntentPath() + ".defekt"), damaged);
  // The question comes first, then the notice.
  ASSERT_EQ(boxes_.messages().size(), 2u);
  EXPECT_NE(boxes_.messages()[1].text.find("prot.jnl"), std::string::npos) << boxes_.messages()[1].text;
}

TEST_F(CustomerBookingsTest, ATornJournalTailIsOverwrittenByTheNextPair) {
  // One whole record of 28 bytes and 4 torn ones. The pair is written from byte 28 on, so the file
  // ends at 28 + 56 = 84 and not at 88.
  plat::testkit::WriteFileBytes(StockJournalPath(), std::string(28, 'x') + "torn");
  StockJournalBooking a;
  StockJournalReference i;
  ASSERT_EQ(AppendStockJournal(StockJournalPath(), a, i), 0);
  const std::string journal = Journal();
  ASSERT_EQ(journal.size(), 84u);
  EXPECT_EQ(journal[28], 'A');
  EXPECT_EQ(journal[56], 'i');
}

TEST_F(CustomerBookingsTest, ParallelAppendsKeepEveryPairWhole) {
  std::vector<pid_t> children;
  // The gate holds the children back until all eight are forked, so that their appends really
  // overlap.
  plat::testkit::Gate start;
  for (int station = 0; station < 8; ++station)
    children.push_back(plat::testkit::ForkChild([&, station] {
      start.wait();
      for (int k = 0; k < 25; ++k) {
        StockJournalBooking a;
        a.articleNumber = "S" + std::to_string(station);
        a.quantity = Real48(k);
        StockJournalReference i;
        // Both halves carry the station's name, so a pair mixed from two stations can be
        // recognised below.
        i.documentNumber = a.articleNumber.str();
        if (AppendStockJournal(StockJournalPath(), a, i) != 0) return 1;
      }
      return 0;
    }));
  start.open();
  for (pid_t child : children) EXPECT_EQ(plat::testkit::WaitChild(child), 0);
  const std::string journal = Journal();
  // 8 stations with 25 pairs of 56 bytes make 11200. A smaller file would mean that one station
  // wrote over another's pair.
  ASSERT_EQ(journal.size(), 8u * 25 * 56);
  for (std::size_t at = 0; at < journal.size(); at += 56) {
    ASSERT_EQ(journal[at], 'A');
    ASSERT_EQ(journal[at + 28], 'i');
    EXPECT_EQ(journal.substr(at + 3, 3), journal.substr(at + 29, 3)) << "the pair belongs together";
  }
}

TEST_F(CustomerBookingsTest, SideStockGetsOneRequestPerStockArticle) {
  boxes_.answerNext(plat::ModalResult::Yes);
  BookMaterialFromSideStock();
  ASSERT_EQ(sent_.size(), 2u);
  // WEG gets a request although the article file no longer has it, because this way of booking
  // does not read the stock there, as the empty looked_up_ confirms.
  EXPECT_EQ(sent_[0], "Buche(CU-KABEL,     9.000,");
  EXPECT_EQ(sent_[1], "Buche(WEG,     2.000,");
  EXPECT_TRUE(looked_up_.empty());
  // When the side stock cannot be opened nothing is sent, yet the master files are released again,
  // which brings the count to 2.
  sideStockAnswers_ = false;
  sent_.clear();
  boxes_.answerNext(plat::ModalResult::Yes);
  BookMaterialFromSideStock();
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(released_, 2);
}

}  // namespace
}  // namespace costing
