/*
 * Exercises how services are stored as chains of linked records, keyed by number and by search
 * key, and how they are loaded, replaced, deleted, repaired and listed. A test fills the shared
 * serviceState(), calls WriteServiceRecord and loads the service back with FindServiceByNumber
 * into that same state, so a load overwrites what the test had put there. Raw Isam calls then look
 * past the state at the record chain, the keys and the locks. The fixture opens the service file
 * before each test; a test that closes the master files has to mark the state closed and open the
 * file again before loading.
 */
#include "masterdata/servicefile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

using foundation::IsamRef;
using foundation::Real48;

class ServiceFileTest : public testing::MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    OpenServiceFile();
    ASSERT_TRUE(serviceState().open);
  }
  // Writes every slot of the table, blanking those from `count` on, so that lines of an earlier,
  // longer text cannot slip into the next write. Texts(3, "Neu ") gives "Neu 1" to "Neu 3" and
  // blanks after them.
  static void Texts(int count, const std::string& prefix = "Zeile ") {
    for (int i = 0; i < kServiceTextLines; ++i) {
      serviceState().textTable[i] = i < count ? prefix + std::to_string(i + 1) : "";
    }
  }
  // Service "F" with 12 text lines on file; then a write of `number` with 40
  // lines on a disk with room for two more records, which must fail; the file
  // opened afresh.
  static void WriteFortyLinesOnAFullDisk(const char* number) {
    ClearServiceRecord();
    Texts(12, "Alt ");
    ASSERT_TRUE(WriteServiceRecord("F"));
    ReleaseServiceFile();
    Texts(40, "Neu ");
    const auto names = foundation::IsamSetFileNames(ServiceSetName());
    {
      // Forty lines need six records: five lines in the main record and 35 more at seven a record.
      // With room for two the write runs out of space part way through the chain, not before it
      // starts.
      testing::FileSizeLimit full(std::filesystem::file_size(names.data) + 2 * kServiceRecordLength);
      ASSERT_TRUE(full.active());
      // The failure may arrive as a false result or as an EIsam exception, and both count. Only a
      // write that returns true fails the test.
      try {
        EXPECT_FALSE(WriteServiceRecord(number));
      } catch (const foundation::EIsam&) {
      }
    }
    CloseMasterFiles();
    // The sets were closed behind the service state's back, so its flag is reset to match before
    // the file is opened again.
    serviceState().open = false;
    OpenServiceFile();
  }
  // Row i gets the number "A(i+1)" and the quantity i+1, so a row that moves can be recognised by
  // its number. The others are reset whole, which also drops texts and prices left from an earlier
  // load.
  static void Articles(int count) {
    for (int i = 0; i < kServiceArticleLines; ++i) {
      serviceState().articleTable[i] = ServiceArticleEntry{};
      if (i < count) {
        serviceState().articleTable[i].number = "A" + std::to_string(i + 1);
        serviceState().articleTable[i].quantity = Real48(i + 1.0L);
      }
    }
  }
  // The types of the chain from the main record of the number.
  static std::vector<int> Chain(const std::string& number) {
    // Follows the links on file, independently of the loading code under test. A number without a
    // key gives an empty list, and a link of 0 ends the chain.
    std::vector<int> types;
    IsamRef ref = 0;
    foundation::IsamFindKey(ServiceFileBlock(), 1, ref, number);
    // The cap of 40 stops the walk if links ever form a ring. The longest text chain in these
    // tests has 22 records.
    while (foundation::IsamOK() && ref > 0 && types.size() < 40) {
      MasterRecordHeader header;
      uint8_t bytes[kServiceRecordLength];
      foundation::isam::GetRecord(ServiceFileBlock(), ref, bytes, sizeof bytes);
      // The header is read the same way whatever the record's type; copying it out of the byte
      // buffer avoids alignment trouble.
      std::memcpy(&header, bytes, sizeof header);
      types.push_back(header.type);
      ref = header.link;
    }
    return types;
  }
  // Counts back from the end to the last line that is not blank, so blank lines inside the text
  // are counted too.
  static int LoadedTextLines() {
    int n = kServiceTextLines;
    while (n > 0 && foundation::TrimBlanks(serviceState().textTable[n - 1]).empty()) --n;
    return n;
  }
  // Counts filled rows wherever they stand, so gaps are left out, unlike in LoadedTextLines.
  static int LoadedArticles() {
    int n = 0;
    for (const auto& e : serviceState().articleTable) n += e.number.empty() ? 0 : 1;
    return n;
  }
};

TEST_F(ServiceFileTest, TextLinesGoIntoSevenLineRecords) {
  // The main record takes five lines and each further record seven: 12 = 5 + 7 needs one more, 19
  // = 5 + 7 + 7 two. For 150 lines the remaining 145 fill 20 records and part of a 21st.
  const std::vector<std::pair<int, int>> cases = {{5, 0}, {12, 1}, {19, 2}, {150, 21}};
  for (const auto& [lines, records] : cases) {
    SCOPED_TRACE(lines);
    ClearServiceRecord();
    Texts(lines);
    ASSERT_TRUE(WriteServiceRecord("L1"));
    // The expected chain is one record of type 1 followed by `records` of type 2, so 12 lines give
    // {1, 2}.
    EXPECT_EQ(Chain("L1"), [&] {
      std::vector<int> types{1};
      types.insert(types.end(), records, 2);
      return types;
    }());
    FindServiceByNumber("L1", false);
    ASSERT_TRUE(serviceState().found);
    // Every line written comes back, the last record's up to line 150 too.
    EXPECT_EQ(LoadedTextLines(), lines);
    EXPECT_EQ(foundation::TrimBlanks(serviceState().textTable[lines - 1]), "Zeile " + std::to_string(lines));
  }
}

TEST_F(ServiceFileTest, ArticleLinesFillTheMainRecordThenSixteenPerRecord) {
  ClearServiceRecord();
  Articles(kServiceArticleLines);
  serviceState().articleTable[2].number.clear();  // an empty line closes up on loading
  ASSERT_TRUE(WriteServiceRecord("A"));
  EXPECT_EQ(Chain("A").size(), 1u + 13u);
  FindServiceByNumber("A", false);
  EXPECT_EQ(LoadedArticles(), kServiceArticleLines - 1);
  // Row 2 held "A3" and was emptied, so later rows move up by one: "A4" goes from index 3 to 2,
  // and "A213" from index 212 to 211.
  EXPECT_EQ(serviceState().articleTable[2].number, "A4");
  EXPECT_EQ(serviceState().articleTable[211].number, "A213");
}

TEST_F(ServiceFileTest, ArticleDetailsTakePurchaseOrLabourSalesPrice) {
  OpenArticleFile();
  for (const char* number : {"M1", "l-STD"}) {
    ClearArticleRecord();
    articleState().main.text1 = number;
    articleState().main.purchasePrice = Real48(10.0L);
    articleState().main.salesPrice = Real48(15.0L);
    ASSERT_TRUE(SaveArticle(number));
  }
  ClearServiceRecord();
  serviceState().articleTable[0].number = "M1";
  serviceState().articleTable[1].number = "l-STD";
  serviceState().articleTable[2].number = "FEHLT";
  ASSERT_TRUE(WriteServiceRecord("P"));
  // The second argument asks for the article details. M1 takes its purchase price of 10, l-STD its
  // sales price of 15, and FEHLT, which has no article, gets a price of zero.
  FindServiceByNumber("P", true);
  EXPECT_EQ(serviceState().articleTable[0].price.value(), Real48(10.0L).value());
  EXPECT_EQ(serviceState().articleTable[1].price.value(), Real48(15.0L).value());
  EXPECT_TRUE(serviceState().articleTable[2].price.isZero());
  EXPECT_EQ(serviceState().articleTable[0].text, "M1 ");
}

TEST_F(ServiceFileTest, StandardRecordLoadedInTheExtendedLayoutMovesLineFive) {
  ClearServiceRecord();
  Texts(5);
  ASSERT_TRUE(WriteServiceRecord("X"));
  // The option changes between write and load, so a record stored in the standard layout meets a
  // reader using the extended one.
  foundation::config().options.extendedDatabase = true;
  FindServiceByNumber("X", false);
  EXPECT_EQ(foundation::TrimBlanks(serviceState().textTable[4]), "Zeile 5");
  // Line five lives on in the text table, but its place in the main record has been blanked. The
  // next write therefore puts it into a continuation record, which makes the chain {1, 2}.
  EXPECT_EQ(CharsOf(serviceState().record.text[4]), std::string(43, ' '));
  ASSERT_TRUE(WriteServiceRecord("X"));
  EXPECT_EQ(Chain("X"), (std::vector<int>{1, 2}));
  FindServiceByNumber("X", false);
  EXPECT_EQ(serviceState().record.layoutFlag, '1');
  EXPECT_EQ(foundation::TrimBlanks(serviceState().textTable[4]), "Zeile 5");
}

TEST_F(ServiceFileTest, DerivedValuesUseTheLabourRatesWithoutATime) {
  foundation::config().labourRates.rate1 = Real48(40.0L);
  foundation::config().labourRates.rate2 = Real48(55.0L);
  ClearServiceRecord();
  // Clearing the record is enough to set the derived values; with no time entered they equal the
  // configured rates.
  EXPECT_EQ(serviceState().derived.labourCostRate, Real48(40.0L).value());
  EXPECT_EQ(serviceState().derived.labourSaleRate, Real48(55.0L).value());
  serviceState().record.time = Real48(30.0L);
  serviceState().record.labourCost = Real48(20.0L);
  serviceState().record.materialCost = Real48(8.0L);
  serviceState().record.materialSale = Real48(10.0L);
  ComputeServiceDerivedValues();
  EXPECT_EQ(serviceState().derived.labourCostRate, 40.0L);
  // The markup is the gain over cost: (10 - 8) / 8 = 25 percent.
  EXPECT_EQ(serviceState().derived.materialMarkup, 25.0L);
}

TEST_F(ServiceFileTest, ReplacingAServiceKeysTheNewChainAndFreesTheOld) {
  ClearServiceRecord();
  serviceState().record.searchKey = "ALT";
  Texts(20);
  ASSERT_TRUE(WriteServiceRecord("R"));
  // The reference of the old main record has to be taken now, because after the second write the
  // number leads to the new one.
  const IsamRef first = [] {
    IsamRef ref = 0;
    foundation::IsamFindKey(ServiceFileBlock(), 1, ref, "R");
    return ref;
  }();
  serviceState().record.searchKey = "NEU";
  Texts(3, "Neu ");
  ASSERT_TRUE(WriteServiceRecord("R"));
  FindServiceByNumber("R", false);
  EXPECT_EQ(LoadedTextLines(), 3);
  // Twenty lines took four records, three lines fit into the main record. A leftover type 2 here
  // would mean that part of the old chain is still linked.
  EXPECT_EQ(Chain("R"), (std::vector<int>{1}));
  IsamRef ref = 0;
  foundation::IsamFindKey(ServiceFileBlock(), 2, ref, "ALT");
  EXPECT_FALSE(foundation::IsamOK());
  foundation::IsamFindKey(ServiceFileBlock(), 2, ref, "NEU");
  EXPECT_TRUE(foundation::IsamOK());
  // Key 1 is the number and key 2 the search key. A single number key shows that the old entry
  // went away instead of staying beside the new one.
  EXPECT_EQ(foundation::isam::UsedKeys(ServiceFileBlock(), 1), 1);
  EXPECT_FALSE(DeleteServiceChain(first));  // no longer a live main record
}

// A command that reads many services under one lock of its own (the
// costing's look-ups) keeps that lock through every look-up; one without a
// lock has none afterwards.
TEST_F(ServiceFileTest, ALookUpKeepsTheLockItsCallerHolds) {
  ClearServiceRecord();
  Texts(20);
  ASSERT_TRUE(WriteServiceRecord("L7"));
  foundation::IsamFileBlock* fb = ServiceFileBlock();
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held);
    if (held) foundation::IsamReadLockFile(fb);
    FindServiceByNumber("L7", false);
    EXPECT_TRUE(serviceState().found);
    EXPECT_EQ(LoadedTextLines(), 20);
    // The look-up that finds nothing takes another way out, and it must leave the caller's lock
    // alone as well.
    FindServiceByNumber("L8", false);
    EXPECT_FALSE(serviceState().found);
    EXPECT_EQ(foundation::isam::HoldsLock(fb), held);
    if (held) foundation::IsamUnlockFile(fb);
  }
}

TEST_F(ServiceFileTest, AWriteThatFailsKeepsTheOldService) {
  // Same number as the stored service: the failed replacement must leave the twelve "Alt" lines
  // readable, with no "Neu" line among them.
  WriteFortyLinesOnAFullDisk("F");
  FindServiceByNumber("F", false);
  ASSERT_TRUE(serviceState().found);
  EXPECT_EQ(LoadedTextLines(), 12);
  EXPECT_EQ(foundation::TrimBlanks(serviceState().textTable[11]), "Alt 12");
}

// A new service that does not fit is reported, and the set stays as it was.
TEST_F(ServiceFileTest, ANewServiceThatCannotBeWrittenIsReportedAndLeavesNothing) {
  WriteFortyLinesOnAFullDisk("G");
  FindServiceByNumber("G", false);
  EXPECT_FALSE(serviceState().found);
  FindServiceByNumber("F", false);
  ASSERT_TRUE(serviceState().found);
  EXPECT_EQ(LoadedTextLines(), 12);
}

TEST_F(ServiceFileTest, RepairKeepsEveryReferenceAndKeysOnlyMainRecords) {
  ClearServiceRecord();
  Texts(30);
  serviceState().record.searchKey = "SUCH";
  ASSERT_TRUE(WriteServiceRecord("S1"));
  ClearServiceRecord();
  ASSERT_TRUE(WriteServiceRecord("S2"));
  IsamRef s2 = 0;
  foundation::IsamFindKey(ServiceFileBlock(), 1, s2, "S2");
  // Leaves a freed slot in the file, so the repair meets a deleted record as well as the
  // five-record chain of S1.
  ASSERT_TRUE(DeleteServiceChain(s2));
  CloseMasterFiles();
  serviceState().open = false;
  plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
  ASSERT_TRUE(ReorganiseServiceFile());
  OpenServiceFile();
  FindServiceByNumber("S1", false);
  EXPECT_EQ(LoadedTextLines(), 30);
  FindServiceByNumber("S2", false);
  EXPECT_FALSE(serviceState().found);
  // One key for each index, although S1 has four continuation records: neither those nor the
  // deleted S2 may be keyed by the rebuild.
  EXPECT_EQ(foundation::isam::UsedKeys(ServiceFileBlock(), 1), 1);
  EXPECT_EQ(foundation::isam::UsedKeys(ServiceFileBlock(), 2), 1);
}

TEST_F(ServiceFileTest, ListLines) {
  ClearServiceRecord();
  SetChars(serviceState().record.shortText, "Heizung warten");
  serviceState().record.searchKey = "HW";
  ASSERT_TRUE(WriteServiceRecord("100"));
  IsamRef ref = 0;
  foundation::IsamFindKey(ServiceFileBlock(), 1, ref, "100");
  EXPECT_EQ(FormatServiceNumberLine(ref),
            "100              " + foundation::PadRightBlanks("Heizung warten", 50));
  EXPECT_EQ(FormatServiceSearchKeyLine(ref),
            "HW               " + foundation::PadRightBlanks("Heizung warten", 50));
  // Without the toggle the key column is dropped and the short text is padded to 43 characters
  // instead of 50.
  browserGlobals().displayToggle = false;
  EXPECT_EQ(FormatServiceNumberLine(ref), foundation::PadRightBlanks("Heizung warten", 43));
  // The reference lies beyond the records on file. The list line then carries the error text, so a
  // browser still has something to show.
  EXPECT_EQ(FormatServiceNumberLine(ref + 50).substr(0, 10), "Isamfehler");
}

}  // namespace
}  // namespace masterdata
