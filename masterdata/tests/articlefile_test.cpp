/*
 * Checks the article file by storing articles and reading them back. A test fills the shared
 * articleState(), stores it with SaveArticle, then reads it through FindArticleByNumber or
 * straight from the file by reference. The look-up trims numbers and corrects odd stored values,
 * while Raw and PutRaw go past that, so what is stored can be told from what is shown. With the
 * extended record option an article is a chain joined by header.link: main record (type 1),
 * extension (3), Datanorm texts (4) and foreign texts (5). State and options are global, so a test
 * sets its options before the first save that depends on them.
 */
#include "masterdata/articlefile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/daynumber.h"
#include "foundation/helpers.h"
#include "masterdata/bomfile.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/testsupport/harness.h"
#include "platform/io/testsupport/hooks.h"

namespace masterdata {
namespace {

using foundation::IsamRef;
using foundation::Real48;

class ArticleFileTest : public testing::MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    OpenArticleFile();
    // A fatal failure here keeps the test body from running on a file that is not open.
    ASSERT_TRUE(articleState().open);
  }
  static void UseExtensions(bool extendedLayout = false) {
    foundation::config().options.extendedArticleRecord = true;
    foundation::config().options.extendedDatabase = extendedLayout;
  }
  // Clears the record first, so nothing of an earlier article slips into the new one. After the
  // save the article stays in articleState(), so a test can change one field and call SaveArticle
  // again.
  static bool NewArticle(const std::string& number, const std::string& text, long double ek, long double vk,
                         const std::string& searchKey = "") {
    ClearArticleRecord();
    auto& r = articleState().main;
    r.text1 = text;
    r.searchKey = searchKey;
    r.purchasePrice = Real48(ek);
    r.salesPrice = Real48(vk);
    return SaveArticle(number);
  }
  // Gives 0 when the key is missing, which lets tests compare against 0 for "gone". The text is
  // looked up under keyNr: 1 is the article number, 2 the search key, 3 the EAN, 4 the alternative
  // number and 5 the goods group.
  static IsamRef RefOf(const std::string& number, int keyNr = 1) {
    IsamRef ref = 0;
    foundation::IsamFindKey(ArticleFileBlock(), keyNr, ref, number);
    return foundation::IsamOK() ? ref : 0;
  }
  // Reads the record as it is stored, without the corrections of a look-up. The caller must name
  // the type that fits the reference, as nothing here checks it.
  template <typename Record>
  static Record Raw(IsamRef ref) {
    Record r;
    foundation::isam::GetRecord(ArticleFileBlock(), ref, r);
    return r;
  }
  // Overwrites a record in place under the write lock. It calls no key function, so it suits
  // links, dates and damaged values, not fields that an index follows.
  template <typename Record>
  static void PutRaw(IsamRef ref, const Record& r) {
    foundation::isam::WriteLock(ArticleFileBlock());
    foundation::isam::PutRecord(ArticleFileBlock(), ref, r);
    foundation::isam::Unlock(ArticleFileBlock());
  }
  // The types of the records of the article's chain from its main record.
  static std::vector<int> ChainTypes(const std::string& number) {
    std::vector<int> types;
    // An unknown number gives an empty list, since RefOf returns 0. The limit of 20 ends the walk
    // should the links form a ring.
    for (IsamRef ref = RefOf(number); ref > 0 && types.size() < 20;) {
      // Each record of the chain is read as a main record just for its header, which relies on the
      // header lying at the same place in the other record types.
      const auto header = Raw<ArticleRecord>(ref).header;
      types.push_back(header.type);
      ref = header.link;
    }
    return types;
  }
};

TEST_F(ArticleFileTest, SavedArticleIsFoundWithItsFieldsAndMarkup) {
  ClearArticleRecord();
  auto& r = articleState().main;
  r.text1 = "Kupferrohr 15 mm";
  r.text2 = "hart, 5 m";
  r.purchasePrice = Real48(2.0L);
  r.salesPrice = Real48(3.0L);
  SetChars(r.unit, "m");
  // 2.5 is stored in two parts, 2 whole and 50 hundredths, and put together again by the look-up.
  articleState().packingUnit = Real48(2.5L);
  ASSERT_TRUE(SaveArticle("  KR15  "));

  // Emptying the state makes sure that the values below come from the file. The file itself was
  // not closed, so the open flag is set again by hand.
  ResetArticleState();
  articleState().open = true;
  FindArticleByNumber("*KR15");
  ASSERT_TRUE(articleState().found);
  EXPECT_EQ(articleState().main.text1, "Kupferrohr 15 mm");
  EXPECT_EQ(articleState().main.header.key, "KR15");
  EXPECT_EQ(static_cast<long long>(articleState().main.packingWhole), 2);
  EXPECT_EQ(static_cast<long long>(articleState().main.packingHundredths), 50);
  EXPECT_EQ(articleState().packingUnit.value(), Real48(2.5L).value());
  // The markup is worked out from the prices: 3.00 on 2.00 is 50 percent.
  EXPECT_EQ(articleState().markup.value(), Real48(50.0L).value());
  EXPECT_EQ(ArticleShortLabel(), "m Kupferrohr 15 mm hart, 5 m");

  // A miss must also empty the record, or the caller would go on with the fields of KR15.
  FindArticleByNumber("KR16");
  EXPECT_FALSE(articleState().found);
  EXPECT_TRUE(articleState().main.text1.empty());
}

// A "*" in front of a number marks a position, as the look-up knows: a save
// under such a number stores the article of the number, which its look-up
// finds, with or without the "*"; a "*" alone is no number to store.
TEST_F(ArticleFileTest, AStarInFrontOfTheNumberIsDroppedByTheSaveAsByTheLookUp) {
  UseExtensions();
  ASSERT_TRUE(NewArticle("*KR22", "Kupferrohr 22 mm", 3, 4));
  articleState().textLines[0] = "weich";
  ASSERT_TRUE(SaveArticleDatanormText(" *KR22"));
  FindArticleByNumber("*KR22");
  // Only the main record is changed here; the save must keep the links to the extension and the
  // text behind it.
  articleState().main.text2 = "Ring 25 m";
  ASSERT_TRUE(SaveArticle("*KR22"));
  EXPECT_FALSE(NewArticle("*", "ohne Nummer", 1, 1));
  CloseMasterFiles();

  OpenArticleFile();
  for (const char* number : {"KR22", "*KR22"}) {
    FindArticleByNumber(number);
    ASSERT_TRUE(articleState().found) << number;
    EXPECT_EQ(articleState().main.header.key, "KR22") << number;
    EXPECT_EQ(articleState().main.text1, "Kupferrohr 22 mm") << number;
    EXPECT_EQ(articleState().main.text2, "Ring 25 m") << number;
  }
  // One text line takes one text record, so the chain is 1, 3, 4. The single key in index 1 proves
  // that no second article was stored under the star.
  EXPECT_EQ(ChainTypes("KR22"), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(foundation::isam::UsedKeys(ArticleFileBlock(), 1), 1);
}

TEST_F(ArticleFileTest, PackingUnitHundredthsAreRoundedAndZeroPriceLeavesNoMarkup) {
  ASSERT_TRUE(NewArticle("P1", "Nippel", 0, 5));
  // A binary value of 2.29 may lie a little below it, so cutting off could give 28 hundredths;
  // rounding gives 29. The purchase price of 0 allows no division, and the markup is then 0.
  articleState().packingUnit = Real48(2.29L);
  ASSERT_TRUE(SaveArticle("P1"));
  EXPECT_EQ(static_cast<long long>(Raw<ArticleRecord>(RefOf("P1")).packingHundredths), 29);
  FindArticleByNumber("P1");
  EXPECT_TRUE(articleState().markup.isZero());
}

TEST_F(ArticleFileTest, StoredOddValuesReadAsTheirMeaning) {
  ASSERT_TRUE(NewArticle("Q1", "Muffe", 1, 2));
  auto raw = Raw<ArticleRecord>(RefOf("Q1"));
  // These values are written past SaveArticle. The look-up is to turn the time of 129 into 0, the
  // date 0xFFFF into today and the text length of 200 into 40.
  raw.timeValue = 129;
  raw.priceDate = 0xFFFF;
  // A blank has the code 32 and reads as 0 hundredths, so real hundredths of 32 could not be told
  // from it.
  raw.packingHundredths = ' ';
  raw.text1.length = 200;  // a damaged length byte
  PutRaw(RefOf("Q1"), raw);
  FindArticleByNumber("Q1");
  ASSERT_TRUE(articleState().found);
  EXPECT_EQ(static_cast<long long>(articleState().main.timeValue), 0);
  EXPECT_EQ(static_cast<long long>(articleState().main.priceDate), foundation::GetToday());
  EXPECT_EQ(static_cast<long long>(articleState().main.packingHundredths), 0);
  EXPECT_EQ(articleState().main.text1.size(), 40u);
}

TEST_F(ArticleFileTest, PriceDateFollowsAChangedPurchasePriceOnly) {
  ASSERT_TRUE(NewArticle("D1", "Bogen", 1, 2));
  auto raw = Raw<ArticleRecord>(RefOf("D1"));
  // An old date is put into the file so that a new stamp with today's date can be seen. The
  // look-up after it brings that date into the image that SaveArticle works from.
  raw.priceDate = 1000;
  PutRaw(RefOf("D1"), raw);
  FindArticleByNumber("D1");
  articleState().main.salesPrice = Real48(4.0L);
  ASSERT_TRUE(SaveArticle("D1"));
  EXPECT_EQ(static_cast<long long>(Raw<ArticleRecord>(RefOf("D1")).priceDate), 1000);
  // Going from 1.00 to 1.50 changes the purchase price, so this save stamps today's date; the
  // changed sales price before left 1000 in place.
  articleState().main.purchasePrice = Real48(1.5L);
  ASSERT_TRUE(SaveArticle("D1"));
  EXPECT_EQ(static_cast<long long>(Raw<ArticleRecord>(RefOf("D1")).priceDate), foundation::GetToday());
}

TEST_F(ArticleFileTest, ChangedSearchKeyMovesInTheIndex) {
  ASSERT_TRUE(NewArticle("S1", "Rohr", 1, 2, "ROHR"));
  EXPECT_EQ(RefOf("ROHR", 2), RefOf("S1"));
  // The save has to take out the old key as well as add the new one, or the list by search key
  // would show the article twice.
  articleState().main.searchKey = "KUPFER";
  ASSERT_TRUE(SaveArticle("S1"));
  EXPECT_EQ(RefOf("ROHR", 2), 0);
  EXPECT_EQ(RefOf("KUPFER", 2), RefOf("S1"));
}

TEST_F(ArticleFileTest, NewArticleLinksNothingEvenWhenTheImageHeldALink) {
  UseExtensions();
  ASSERT_TRUE(NewArticle("L1", "Erstes", 1, 2));
  FindArticleByNumber("L1");
  const IsamRef extension = articleState().main.header.link;
  ASSERT_GT(extension, 0);
  // Another station deletes the article while the image still holds it.
  ASSERT_TRUE(DeleteArticleChain(RefOf("L1")));
  // A new article can take over records that the deletion freed, so the old link of L1 may now
  // lead into the chain of L2.
  ASSERT_TRUE(NewArticle("L2", "Zweites", 1, 2));
  articleState().main = Raw<ArticleRecord>(RefOf("L2"));
  articleState().main.header.link = extension;  // the stale link of the first image
  articleState().main.header.key = "L1";
  ASSERT_TRUE(SaveArticle("L1"));
  // If the save kept the link from the image, both articles would share one extension, and a
  // change or deletion of one would damage the other.
  EXPECT_NE(static_cast<long long>(Raw<ArticleRecord>(RefOf("L1")).header.link),
            static_cast<long long>(Raw<ArticleRecord>(RefOf("L2")).header.link));
  FindArticleByNumber("L2");
  EXPECT_EQ(articleState().extension.header.key, "L2");
}

TEST_F(ArticleFileTest, BillNumberFallsBackToTheBillOfMaterials) {
  ASSERT_TRUE(OpenBomFile());
  BomRecord head;
  head.type = kBomHead;
  head.number = "B7";
  head.text = "Heizkreis komplett";
  head.amount = Real48(120.5L);
  IsamRef ref = 0;
  auto* fb = foundation::masterDataGlobals()[foundation::MasterFile::BillsOfMaterials].fileBlock;
  // The record goes in first because it yields the reference that the key needs. Both steps stay
  // under one file lock.
  foundation::IsamLockFile(fb);
  foundation::IsamAddRecord(fb, ref, head);
  foundation::IsamAddKey(fb, 1, ref, "B7");
  foundation::IsamUnlockFile(fb);
  CloseBomFile();

  UseExtensions();
  // The leftover stock of 7 must be gone after the look-up, as a bill has no article extension to
  // replace it with.
  articleState().extension.stock = Real48(7.0L);
  // Behind "s-" stands the number of a bill, so "B7" is what is found in the other file. Its text
  // and amount appear as article text and purchase price.
  FindArticleByNumber("s-B7");
  EXPECT_TRUE(articleState().found);
  EXPECT_EQ(articleState().main.text1, "Heizkreis komplett");
  EXPECT_TRUE(articleState().main.text2.empty());
  EXPECT_EQ(articleState().main.purchasePrice.value(), Real48(120.5L).value());
  EXPECT_TRUE(articleState().extension.stock.isZero());
  FindArticleByNumber("s-B8");
  EXPECT_FALSE(articleState().found);
}

TEST_F(ArticleFileTest, ExtensionKeysFollowTheExtensionRecord) {
  UseExtensions(true);
  // SetUp opened the file set before the extended layout was chosen, so the set is deleted and
  // opened anew with the option on.
  CloseMasterFiles();
  foundation::IsamDeleteFileSet(ArticleSetName());
  OpenArticleFile();
  ClearArticleRecord();
  SetChars(articleState().main.goodsGroup, "H12");
  articleState().extension.ean = "4006381333931";
  articleState().extension.alternativeNumber = "ALT-1";
  ASSERT_TRUE(SaveArticle("E1"));
  const IsamRef extension = Raw<ArticleRecord>(RefOf("E1")).header.link;
  // The EAN and the alternative number are fields of the extension, so their keys point to that
  // record, while the goods group key points to the main record.
  EXPECT_EQ(RefOf("4006381333931", 3), extension);
  EXPECT_EQ(RefOf("ALT-1", 4), extension);
  EXPECT_EQ(RefOf("H12", 5), RefOf("E1"));
  // The list line gets the main record's reference and must follow the link to show the EAN, 13
  // digits padded to 16.
  EXPECT_EQ(FormatArticleListLine(4, RefOf("E1")).substr(0, 16), "4006381333931   ");
  articleState().extension.ean = "4006381333948";
  ASSERT_TRUE(SaveArticle("E1"));
  EXPECT_EQ(RefOf("4006381333931", 3), 0);
  EXPECT_EQ(RefOf("4006381333948", 3), extension);
  // Keys left behind would point to freed records, so the deletion must clear those of the
  // extension too.
  ASSERT_TRUE(DeleteArticleChain(RefOf("E1")));
  EXPECT_EQ(RefOf("4006381333948", 3), 0);
  EXPECT_EQ(RefOf("ALT-1", 4), 0);
  EXPECT_EQ(RefOf("H12", 5), 0);
}

// A look-up reads the article and its extension under one read lock of its
// own, and leaves a lock the station held before as it was.
TEST_F(ArticleFileTest, LookUpReadsTheExtensionAndKeepsAHeldLock) {
  UseExtensions();
  ClearArticleRecord();
  articleState().extension.ean = "4006381333931";
  ASSERT_TRUE(SaveArticle("L1"));
  foundation::IsamFileBlock* fb = ArticleFileBlock();
  // The first round starts without a lock and must end without one; the second starts with the
  // write lock and must still have it.
  for (const bool writeLocked : {false, true}) {
    if (writeLocked) foundation::isam::WriteLock(fb);
    // Emptied first, so that the EAN can come only from the look-up.
    ClearArticleRecord();
    FindArticleByNumber("L1");
    EXPECT_TRUE(articleState().found);
    EXPECT_EQ(articleState().extension.ean.str(), "4006381333931");
    EXPECT_EQ(foundation::isam::HoldsLock(fb), writeLocked);
    if (!writeLocked) continue;
    // Writing right after the look-up shows that the write lock still works and is not just
    // reported as held.
    foundation::isam::PutRecord(fb, articleState().reference, articleState().main);
    EXPECT_TRUE(foundation::IsamOK()) << foundation::IsamError();
    foundation::isam::Unlock(fb);
  }
  // The way out for a missing number has to give back its read lock as well.
  FindArticleByNumber("NONE");
  EXPECT_FALSE(articleState().found);
  EXPECT_FALSE(foundation::isam::HoldsLock(fb));
}

// A look-up into records of the caller's own reads what the current
// article would hold, and leaves the current article and a held lock alone.
TEST_F(ArticleFileTest, LookUpIntoOwnRecordsLeavesTheCurrentArticle) {
  UseExtensions();
  ClearArticleRecord();
  articleState().main.text1 = "Winkel";
  articleState().main.timeValue = 129;
  articleState().extension.ean = "4006381333931";
  ASSERT_TRUE(SaveArticle("W1"));
  ASSERT_TRUE(NewArticle("W2", "Bogen", 1, 2));
  FindArticleByNumber("W2");
  // W2 is the current article from here on; the copy is what it is compared with after the
  // look-ups.
  const ArticleState current = articleState();
  foundation::IsamFileBlock* fb = ArticleFileBlock();
  for (const bool writeLocked : {false, true}) {
    if (writeLocked) foundation::isam::WriteLock(fb);
    ArticleRecords records;
    // Blanks and star are dropped as in the shared look-up, and the stored time of 129 reads as 0
    // here too.
    EXPECT_EQ(ReadArticleByNumber(" *W1 ", records), ArticleLookup::kFound);
    EXPECT_EQ(records.reference, RefOf("W1"));
    EXPECT_EQ(records.main.text1.str(), "Winkel");
    EXPECT_EQ(static_cast<long long>(records.main.timeValue), 0);
    EXPECT_EQ(records.extension.ean.str(), "4006381333931");
    EXPECT_EQ(foundation::isam::HoldsLock(fb), writeLocked);
    if (writeLocked) foundation::isam::Unlock(fb);
  }
  ArticleRecords none;
  EXPECT_EQ(ReadArticleByNumber("W3", none), ArticleLookup::kNotKeyed);
  // A blank number is answered like an unknown one, not as an error.
  EXPECT_EQ(ReadArticleByNumber("  ", none), ArticleLookup::kNotKeyed);
  EXPECT_EQ(articleState().reference, current.reference);
  EXPECT_EQ(articleState().main.text1.str(), "Bogen");
  EXPECT_TRUE(articleState().extension.ean.str().empty());
}

TEST_F(ArticleFileTest, DatanormTextIsStoredInLineOrderAndATailSurvives) {
  UseExtensions();
  ASSERT_TRUE(NewArticle("T1", "Ventil", 1, 2));
  articleState().textLines[0] = "Zeile eins";
  articleState().textLines[1] = "Zeile zwei";
  articleState().textLines[2] = "Zeile drei";
  ASSERT_TRUE(SaveArticleDatanormText("T1"));
  EXPECT_EQ(articleState().main.textKey, 'D');
  // A text record holds two lines, so three lines need two records and the second half of the last
  // one stays empty.
  EXPECT_EQ(ChainTypes("T1"), (std::vector<int>{1, 3, 4, 4}));
  const IsamRef first = Raw<ArticleExtensionRecord>(Raw<ArticleRecord>(RefOf("T1")).header.link).header.link;
  const auto text = Raw<DatanormTextRecord>(first);
  EXPECT_EQ(text.halves[0].line, "Zeile eins");
  EXPECT_EQ(text.halves[1].line, "Zeile zwei");
  EXPECT_EQ(text.halves[0].marker, 'F');
  const auto second = Raw<DatanormTextRecord>(text.header.link);
  EXPECT_EQ(second.halves[0].line, "Zeile drei");
  EXPECT_TRUE(second.halves[1].line.empty());

  // A record of a foreign text at the end of the chain stays in place.
  DatanormTextRecord foreign;
  foreign.header.key = "T1";
  foreign.header.type = kArticleForeignText;
  IsamRef foreignRef = 0;
  auto* fb = ArticleFileBlock();
  foundation::IsamLockFile(fb);
  // The foreign record is added first, since its reference is needed for the link from the last
  // text record.
  foundation::IsamAddRecord(fb, foreignRef, foreign);
  auto last = second;
  last.header.link = foreignRef;
  foundation::IsamPutRecord(fb, text.header.link, last);
  foundation::IsamUnlockFile(fb);
  EXPECT_EQ(ChainTypes("T1"), (std::vector<int>{1, 3, 4, 4, 5}));

  // One line needs one record, so the second text record goes and the remaining one must link on
  // to the foreign record.
  articleState().textLines = {};
  articleState().textLines[0] = "Neu";
  ASSERT_TRUE(SaveArticleDatanormText("T1"));
  EXPECT_EQ(ChainTypes("T1"), (std::vector<int>{1, 3, 4, 5}));
  // With no lines left, the text key returns to a blank and the extension links straight to the
  // foreign record: 1, 3, 5.
  articleState().textLines = {};
  ASSERT_TRUE(SaveArticleDatanormText("T1"));
  EXPECT_EQ(articleState().main.textKey, ' ');
  EXPECT_EQ(ChainTypes("T1"), (std::vector<int>{1, 3, 5}));
}

TEST_F(ArticleFileTest, DatanormTextThatCannotBeWrittenLeavesTheOldText) {
  UseExtensions();
  ASSERT_TRUE(NewArticle("F1", "Pumpe", 1, 2));
  articleState().textLines[0] = "alt 1";
  articleState().textLines[1] = "alt 2";
  ASSERT_TRUE(SaveArticleDatanormText("F1"));
  // The file is released before its size is read, as the limit below is reckoned from that size.
  ReleaseArticleFile();
  for (int i = 0; i < 20; ++i) articleState().textLines[i] = "neu " + std::to_string(i);
  const auto names = foundation::IsamSetFileNames(ArticleSetName());
  const auto dataSize = std::filesystem::file_size(names.data);
  {
    // Room for one more record of the ten the new text needs; nothing else
    // grows on the way.
    testing::FileSizeLimit full(dataSize + kArticleRecordLength);
    ASSERT_TRUE(full.active());
    // The failure may come back as false or as an exception. Either will do; what counts is the
    // state of the file afterwards.
    try {
      EXPECT_FALSE(SaveArticleDatanormText("F1"));
    } catch (const foundation::EIsam&) {
    }
  }
  // Opening the file again shows what is really stored. The two old lines share one record, so the
  // chain must still be 1, 3, 4.
  CloseMasterFiles();
  OpenArticleFile();
  FindArticleByNumber("F1");
  ASSERT_TRUE(articleState().found);
  EXPECT_EQ(ChainTypes("F1"), (std::vector<int>{1, 3, 4}));
  const IsamRef first = Raw<ArticleExtensionRecord>(Raw<ArticleRecord>(RefOf("F1")).header.link).header.link;
  EXPECT_EQ(Raw<DatanormTextRecord>(first).halves[1].line, "alt 2");
}

TEST_F(ArticleFileTest, DeletingAChainStopsAtRecordsOfAnotherArticle) {
  UseExtensions();
  ASSERT_TRUE(NewArticle("X1", "Eins", 1, 2));
  ASSERT_TRUE(NewArticle("X2", "Zwei", 1, 2));
  const IsamRef x2Extension = Raw<ArticleRecord>(RefOf("X2")).header.link;
  // X1's extension links (wrongly) on to X2's extension.
  const IsamRef x1Extension = Raw<ArticleRecord>(RefOf("X1")).header.link;
  auto ext = Raw<ArticleExtensionRecord>(x1Extension);
  ext.header.link = x2Extension;
  PutRaw(x1Extension, ext);
  // The deletion follows the links and must stop where a header names another article, or the
  // damaged link would cost X2 its extension.
  ASSERT_TRUE(DeleteArticleChain(RefOf("X1")));
  EXPECT_EQ(RefOf("X1"), 0);
  FindArticleByNumber("X2");
  ASSERT_TRUE(articleState().found);
  // A chain value of 0 shows that this record was not given up by the deletion.
  EXPECT_EQ(static_cast<long long>(Raw<ArticleExtensionRecord>(x2Extension).header.chain), 0);
  EXPECT_FALSE(DeleteArticleChain(x1Extension));  // no main record there any more
}

TEST_F(ArticleFileTest, ListLinesByKindAndToggle) {
  ASSERT_TRUE(NewArticle("N1", "Flansch", 12.5, 20, "FL"));
  SetChars(articleState().main.goodsGroup, "G1");
  ASSERT_TRUE(SaveArticle("N1"));
  const IsamRef ref = RefOf("N1");
  const std::string prices = "     12.50     20.00";
  // Kind 1 leads with the number, 2 with the search key and 6 with the goods group; text and
  // prices follow in fixed widths, so the columns line up.
  EXPECT_EQ(FormatArticleListLine(1, ref),
            "N1                " + foundation::FitToLength("Flansch", 39) + prices);
  EXPECT_EQ(FormatArticleListLine(2, ref),
            "FL              " + foundation::FitToLength("Flansch", 39) + prices);
  EXPECT_EQ(FormatArticleListLine(6, ref), "G1   " + foundation::FitToLength("Flansch", 39) + prices);
  // With the toggle off the line is just the text, without padding.
  browserGlobals().displayToggle = false;
  EXPECT_EQ(FormatArticleListLine(1, ref), "Flansch");
  // A reference that cannot be read gives a line with the error, so a list can still be drawn.
  EXPECT_EQ(FormatArticleListLine(1, 99).substr(0, 11), "Isamfehler ");
}

TEST_F(ArticleFileTest, StockLinesGoInFrontWhenShown) {
  articleState().textLines[0] = "Text";
  articleState().textLines[149] = "faellt weg";
  // The option is not yet set, so this call must leave the lines alone.
  ShowArticleStockLines();
  EXPECT_EQ(articleState().textLines[0], "Text");
  foundation::config().options.stockWithPriceGroups = true;
  articleState().extension.stock = Real48(3.0L);
  // Stock, price groups and a blank line take up indexes 0 to 3, so the text moves from 0 to 4.
  ShowArticleStockLines();
  EXPECT_EQ(articleState().textLines[0], "Bestand:       3.00");
  EXPECT_EQ(articleState().textLines[1].substr(0, 9), "PG 1-3 : ");
  EXPECT_TRUE(articleState().textLines[3].empty());
  EXPECT_EQ(articleState().textLines[4], "Text");
}

}  // namespace
}  // namespace masterdata
