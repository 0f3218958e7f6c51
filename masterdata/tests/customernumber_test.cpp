#include "masterdata/customernumber.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "masterdata/masterseams.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

constexpr auto kAnswer = plat::ModalScript::OtherMessages::Answer;

// The counter in a number file the test keeps: the file on disk only for
// its size, the records in memory, a write code the test chooses.
class CustomerNumberTest : public testing::MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    std::ofstream(Path("nummer.dat"), std::ios::binary) << std::string(10 * kNumberRecordSize, '\0');
    records_[kCustomerNumberRecord] = "41";
  }
  void PlugNumberFile() {
    auto& seams = masterSeams();
    seams.numberFileName = [this] { return ShortStr(Path("nummer.dat")); };
    seams.readNumberRecord = [this](int record, ShortStr& text) {
      text = records_[record];
      return 0;
    };
    seams.writeNumberRecord = [this](int record, const ShortStr& text) {
      if (writeCode_ == 0) records_[record] = text;
      return writeCode_;
    };
  }

  std::map<int, ShortStr> records_;
  int writeCode_ = 0;
};

TEST_F(CustomerNumberTest, TheCounterIsTheCustomerRecordOfTheNumberFile) {
  PlugNumberFile();
  plat::ModalScript script(kAnswer);
  script.onMessage({.textContains = "Neue Kunden-Nr.: 42     J/N ?"}, plat::ModalResult::Yes);
  ShortStr number;
  EXPECT_TRUE(AssignNewCustomerNumber(number));
  EXPECT_EQ(number, "42    ");
  EXPECT_EQ(records_, (std::map<int, ShortStr>{{kCustomerNumberRecord, "42    "}}));
}

// A number is given only when it went back into the file: a failed write is
// told and the counter stays, so the next one asked gets the same number.
TEST_F(CustomerNumberTest, AFailedWriteIsToldAndGivesNoNumber) {
  PlugNumberFile();
  writeCode_ = 5;
  plat::ModalScript script(kAnswer);
  script.onMessage({.textContains = "Neue Kunden-Nr.: 42     J/N ?"}, plat::ModalResult::Yes);
  ShortStr number = "alt";
  EXPECT_FALSE(AssignNewCustomerNumber(number));
  EXPECT_EQ(number, "alt");
  EXPECT_EQ(records_[kCustomerNumberRecord], "41");
  ASSERT_EQ(script.messages().size(), 2u);
  EXPECT_NE(script.messages()[1].text.find("NUMMER.DAT"), std::string::npos);
}

// Without the program's number file (wholly or in part) no number is
// proposed, asked for or stored, and the user is told.
TEST_F(CustomerNumberTest, WithoutTheNumberFileNoNumberIsGiven) {
  for (int plugged : {0, 1, 2}) {
    masterSeams() = MasterSeams{};
    if (plugged) PlugNumberFile();
    if (plugged == 1) masterSeams().writeNumberRecord = nullptr;
    if (plugged == 2) masterSeams().numberFileName = nullptr;
    plat::ModalScript script(kAnswer);
    ShortStr number = "alt";
    EXPECT_FALSE(AssignNewCustomerNumber(number)) << plugged;
    EXPECT_EQ(number, "alt");
    EXPECT_FALSE(StoreCustomerNumber("50")) << plugged;
    EXPECT_EQ(records_[kCustomerNumberRecord], "41");
    ASSERT_EQ(script.messages().size(), 2u) << plugged;
    for (const auto& message : script.messages())
      EXPECT_EQ(message.text, "Die Kundennummer fehlt in nummer.dat!") << plugged;
  }
}

}  // namespace
}  // namespace masterdata
