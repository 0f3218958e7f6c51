/*
 * Checks how the serial lines of a customer are stored, booked, edited, moved and rebuilt. A
 * booking writes its record straight to the file, while an edit loads the customer's lines into
 * the shared table, changes them there and saves the table back. Stored reads the file by its key
 * and does not go through that table, so it shows what really arrived. The fixture keeps the file
 * open during a test; the tests of moving and rebuilding close it themselves and open it again
 * before they read.
 */
#include "masterdata/serialfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "foundation/daynumber.h"
#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

using foundation::IsamRef;
using foundation::Real48;

class SerialFileTest : public testing::MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    ASSERT_TRUE(OpenCustomerSerialFile());
  }
  void TearDown() override {
    CloseCustomerSerialFile();
    MasterFileTest::TearDown();
  }
  // The (date, line key, number) of every record of the customer, in key order.
  static std::vector<std::tuple<int, int, std::string>> Stored(const std::string& customer) {
    std::vector<std::tuple<int, int, std::string>> out;
    auto* fb = CustomerSerialFileBlock();
    // The padded key is the prefix, so a longer customer key that begins with the same letters
    // does not match and ends the loop.
    const ShortStr prefix = PaddedCustomerKey(customer);
    IsamRef ref = 0;
    ShortStr key = prefix;
    foundation::IsamSearchKey(fb, 1, ref, key);
    while (foundation::IsamOK() && key.compare(0, prefix.size(), prefix) == 0) {
      CustomerSerialRecord r;
      foundation::isam::GetRecord(fb, ref, r);
      const auto byte = [&key](int i) { return static_cast<uint8_t>(key[i]); };
      // Date and line key take two bytes each, high byte first, which makes the key order the
      // numeric order. Bytes 3 and 232, for example, give 3 x 256 + 232 = 1000. The cast to
      // unsigned keeps bytes above 127 from turning negative.
      out.emplace_back(byte(18) << 8 | byte(19), byte(20) << 8 | byte(21), r.number.str());
      foundation::IsamNextKey(fb, 1, ref, key);
    }
    return out;
  }
  static void Line(int i, const std::string& number, int day, long double price = 0) {
    auto& line = customerSerialTables().lines[i];
    line.number = number;
    line.quantity = Real48(1.0L);
    line.price = Real48(price);
    // The table holds dates with the base added, the key holds them without it, so the tests can
    // use the same small day numbers here and in what Stored returns.
    line.date = day + foundation::kDayCountBase;
  }
  static int Today() { return foundation::GetToday(); }
};

TEST_F(SerialFileTest, BookingsOfOneDayTakeConsecutiveLineKeys) {
  ASSERT_TRUE(BookPositionToCustomer("kunde", 'M', "A1", Real48(1.0L), Real48(2.0L)));
  ASSERT_TRUE(BookPositionToCustomer("kunde", 'L', "L1", Real48(1.0L), Real48(2.0L)));
  LoadCustomerSerialLines("kunde");
  // The two bookings fill the first two lines of the table, so this third one is stored with line
  // key 3, although it is alone on its day. The bookings keep keys 1 and 2, and the older day
  // sorts first.
  Line(2, "ALT", 1000);
  ASSERT_TRUE(SaveCustomerSerialLines());
  EXPECT_EQ(Stored("kunde"), (std::vector<std::tuple<int, int, std::string>>{
                                 {1000, 3, "ALT"}, {Today(), 1, "A1"}, {Today(), 2, "L1"}}));
}

TEST_F(SerialFileTest, ACustomerKeyThatPrefixesAnotherLoadsOnlyItsOwnLines) {
  ASSERT_TRUE(BookPositionToCustomer("mai", 'M', "A1", Real48(1.0L), Real48(0.0L)));
  ASSERT_TRUE(BookPositionToCustomer("maier", 'M', "A2", Real48(1.0L), Real48(0.0L)));
  LoadCustomerSerialLines("mai");
  EXPECT_EQ(customerSerialTables().lines[0].number, "A1");
  EXPECT_TRUE(SerialLineEmpty(customerSerialTables().lines[1]));
}

TEST_F(SerialFileTest, PriceLookUpTakesTheLowestNonZeroPrice) {
  // Zero is booked first and the lowest real price last, so neither taking the first record nor
  // taking the plain minimum would give 11.
  for (long double price : {0.0L, 12.5L, 11.0L}) {
    ASSERT_TRUE(BookPositionToCustomer("k", 'M', "A1", Real48(1.0L), Real48(price)));
  }
  ASSERT_TRUE(BookPositionToCustomer("k", 'M', "A0", Real48(1.0L), Real48(0.0L)));
  Real48 price;
  // The lower-case kind finds the lines booked with 'M'.
  EXPECT_TRUE(LookUpCustomerPrices("k", 'm', "A1", price));
  EXPECT_EQ(price.value(), Real48(11.0L).value());
  // An article with nothing but zero prices still counts as found, and the price comes back as
  // zero.
  EXPECT_TRUE(LookUpCustomerPrices("k", 'M', "A0", price));
  EXPECT_TRUE(price.isZero());
  EXPECT_FALSE(LookUpCustomerPrices("k", 'L', "A1", price));
}

TEST_F(SerialFileTest, SavingClosesUpEmptyLinesAndDropsDateOnlyLines) {
  LoadCustomerSerialLines("k");
  Line(0, "A", 2000);
  Line(2, "B", 2000);
  Line(4, "C", 2000);
  customerSerialTables().lines[6].date = 3000 + foundation::kDayCountBase;  // only a date
  ASSERT_TRUE(SaveCustomerSerialLines());
  EXPECT_EQ(Stored("k"),
            (std::vector<std::tuple<int, int, std::string>>{{2000, 1, "A"}, {2000, 2, "B"}, {2000, 3, "C"}}));
}

TEST_F(SerialFileTest, SaveKeepsLinesItDidNotLoad) {
  LoadCustomerSerialLines("viel");
  for (int i = 0; i < kSerialLines; ++i) Line(i, "N" + std::to_string(i), 100);
  ASSERT_TRUE(SaveCustomerSerialLines());
  // Two lines beyond the 500 the table shows (they sort after day 100).
  ASSERT_TRUE(BookPositionToCustomer("viel", 'M', "SPAET1", Real48(1.0L), Real48(0.0L)));
  ASSERT_TRUE(BookPositionToCustomer("viel", 'M', "SPAET2", Real48(1.0L), Real48(0.0L)));
  LoadCustomerSerialLines("viel");
  EXPECT_EQ(customerSerialTables().lines[499].number, "N499");
  // Another station books while the lines are edited.
  ASSERT_TRUE(BookPositionToCustomer("viel", 'M', "GEBUCHT", Real48(1.0L), Real48(0.0L)));
  customerSerialTables().lines[0].number = "GEAENDERT";
  customerSerialTables().lines[1] = NewSerialLine();  // one line removed
  ASSERT_TRUE(SaveCustomerSerialLines());
  std::map<std::string, int> numbers;
  for (const auto& [day, line, number] : Stored("viel")) ++numbers[number];
  // Of the 500 lines N1 is gone and N0 lives on as GEAENDERT, which leaves 499; SPAET1, SPAET2 and
  // GEBUCHT make the other 3. The size has to be checked before the look-ups below, because
  // operator[] adds an entry for a number that is absent.
  EXPECT_EQ(numbers.size(), 499u + 3u);
  EXPECT_EQ(numbers["GEAENDERT"], 1);
  EXPECT_EQ(numbers["N1"], 0);
  EXPECT_EQ(numbers["SPAET2"], 1);
  EXPECT_EQ(numbers["GEBUCHT"], 1);
}

TEST_F(SerialFileTest, ANewLineWhoseKeyAnotherStationTookGetsTheNextFreeKey) {
  LoadCustomerSerialLines("k");
  Line(0, "EIGEN", Today());
  ASSERT_TRUE(BookPositionToCustomer("k", 'M', "FREMD", Real48(1.0L), Real48(0.0L)));  // takes line key 1
  ASSERT_TRUE(SaveCustomerSerialLines());
  EXPECT_EQ(Stored("k"),
            (std::vector<std::tuple<int, int, std::string>>{{Today(), 1, "FREMD"}, {Today(), 2, "EIGEN"}}));
}

TEST_F(SerialFileTest, AFailedSaveKeepsTheStoredLines) {
  LoadCustomerSerialLines("k");
  for (int i = 0; i < 3; ++i) Line(i, "ALT" + std::to_string(i), 100);
  ASSERT_TRUE(SaveCustomerSerialLines());
  LoadCustomerSerialLines("k");
  for (int i = 0; i < 40; ++i) Line(i, "NEU" + std::to_string(i), 100);
  const auto names = foundation::IsamSetFileNames(CustomerSerialSetName());
  {
    // The file may grow by no more than two records, while 37 of the 40 lines are new, so the save
    // runs out of room partway.
    testing::FileSizeLimit full(std::filesystem::file_size(names.data) + 2 * kSerialRecordLength);
    ASSERT_TRUE(full.active());
    // A save may report the failure by its result or by an exception; both are accepted, as what
    // counts is the state of the file afterwards.
    try {
      EXPECT_FALSE(SaveCustomerSerialLines());
    } catch (const foundation::EIsam&) {
    }
  }
  // The size limit ended with the block above, so closing and rebuilding can write again.
  CloseCustomerSerialFile();
  // The write-back that failed left the set marked for rebuild.
  plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
  ASSERT_TRUE(OpenCustomerSerialFile());
  EXPECT_EQ(Stored("k"), (std::vector<std::tuple<int, int, std::string>>{
                             {100, 1, "ALT0"}, {100, 2, "ALT1"}, {100, 3, "ALT2"}}));
}

TEST_F(SerialFileTest, MovingKeepsDateAndLineKey) {
  LoadCustomerSerialLines("alt");
  Line(0, "A", 100);
  Line(1, "B", 200);
  ASSERT_TRUE(SaveCustomerSerialLines());
  LoadCustomerSerialLines("neu");
  Line(0, "N", 100);
  ASSERT_TRUE(SaveCustomerSerialLines());
  CloseCustomerSerialFile();
  EXPECT_TRUE(MoveCustomerSerialLines("alt", "neu"));
  ASSERT_TRUE(OpenCustomerSerialFile());
  EXPECT_TRUE(Stored("alt").empty());
  // On day 100 line key 1 belongs to N, so A moves on to key 2. Key 2 of day 200 was free, and B
  // keeps it.
  EXPECT_EQ(Stored("neu"),
            (std::vector<std::tuple<int, int, std::string>>{{100, 1, "N"}, {100, 2, "A"}, {200, 2, "B"}}));
}

}  // namespace
}  // namespace masterdata

namespace masterdata {
namespace {

TEST_F(SerialFileTest, ADamagedFileIsRebuiltAfterOk) {
  ASSERT_TRUE(BookPositionToCustomer("k", 'M', "A1", Real48(1.0L), Real48(2.0L)));
  ASSERT_TRUE(BookPositionToCustomer("k", 'M', "A2", Real48(1.0L), Real48(2.0L)));
  CloseCustomerSerialFile();
  // The marker is set by hand on a closed file whose records are intact, so the rebuild has to
  // bring back both bookings.
  foundation::isam::WriteUpdateMarker(CustomerSerialSetName(), true);
  std::vector<ShortStr> shown;
  masterSeams().showProgressText = [&shown](const ShortStr& text) { shown.push_back(text); };
  plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
  ASSERT_TRUE(OpenCustomerSerialFile());
  ASSERT_EQ(boxes.messages().size(), 1u);
  EXPECT_EQ(boxes.messages()[0].text, "Die Serien-Datenbank ist defekt! Reorganisieren?");
  EXPECT_EQ(Stored("k").size(), 2u);
  ASSERT_FALSE(shown.empty());
  // The first 22 characters end with the first letter of the customer key; what follows in the
  // progress text is left open.
  EXPECT_EQ(shown[0].substr(0, 22), "Aktueller Schl\x81ssel: k");
}

}  // namespace
}  // namespace masterdata
