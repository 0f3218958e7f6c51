// The invoice book pair, the files of bare reals, the text files and the
// euro value of every DM amount.
#include <cstring>

#include "euroconv/convutil.h"
#include "euroconv/recordconv.h"
#include "euroconv/staging.h"
#include "euroconv/tests/convfixture.h"
#include "foundation/helpers.h"
#include "foundation/shortstr.h"

namespace euroconv {
namespace {

using foundation::Decimal;
using testing::ConversionTest;
using testing::PutReal;
using testing::RealText;

// Runs through the 6,000,001 cent amounts from -30000.00 to 30000.00 DM and compares EuroOf with a
// quotient computed in whole numbers, so the expected value has no binary rounding of its own.
TEST_F(ConversionTest, EveryDmAmountUpTo30000BecomesTheExactQuotientRoundedHalfUp) {
  // Exact: cents / 1.95583 = cents * 100000 / 195583, halves away from zero.
  constexpr int64_t kRate = 195583;
  for (int64_t cents = -3000000; cents <= 3000000; ++cents) {
    // Adding kRate before dividing by 2 * kRate rounds a half up, and working on the magnitude
    // sends halves away from zero on both sides. For 100 DM, cents is 10000: (2000000000 + 195583)
    // / 391166 gives 5113, so 51.13 euro.
    const int64_t magnitude = (2 * (cents < 0 ? -cents : cents) * 100000 + kRate) / (2 * kRate);
    const Decimal expected = Decimal::FromUnits(cents < 0 ? -magnitude : magnitude, 2);
    // The detour over Real48 tests EuroOf on what a six-byte real can hold, not on the exact
    // decimal.
    const Decimal dm = Decimal::Of(foundation::Real48(Decimal::FromUnits(cents, 2).stored()));
    const Decimal euro = EuroOf(dm);
    // FAIL leaves the test at the first wrong amount, so a wrong rate does not print millions of
    // lines.
    if (!(euro == expected)) FAIL() << cents << " cents give " << euro.text();
    // The system's own DmToEuro gives the same, checked on a stride.
    if (cents % 97 == 0 && !(foundation::DmToEuro(dm) == expected)) FAIL() << cents << " cents by DmToEuro";
  }
  EXPECT_EQ(EuroOf(100).text(), "51.13");
}

// Returns one zeroed block; a test fills just the fields it checks, at record number times size
// plus the field's offset.
std::vector<uint8_t> Records(int count, int size) {
  return std::vector<uint8_t>(static_cast<std::size_t>(count) * size, 0);
}

TEST_F(ConversionTest, TheInvoiceBookConvertsCompanionAmountsOnlyForMarkedBookings) {
  std::vector<uint8_t> book = Records(3, 53), extra = Records(2, 205);
  for (int i = 0; i < 3; ++i) {
    PutReal(book, i * 53 + 33, "100");
    PutReal(book, i * 53 + 39, "200");
  }
  // A string with its length in front: 4, then four line feeds. Booking 0 gets it whole, which
  // marks its companion record for conversion.
  const uint8_t marker[5] = {4, 10, 10, 10, 10};
  std::memcpy(book.data() + 22, marker, 5);  // booking 0 carries companion amounts
  // Copies the length and three line feeds; the next statement lowers the length to 3, so booking
  // 1 holds a well-formed but shorter string that must not count as the marker.
  std::memcpy(book.data() + 53 + 22, marker, 4);
  book[53 + 22] = 3;  // booking 1: only three line feeds
  // Both companion records get the same ten amounts, at offsets 138 to 192 in steps of 6, so a
  // difference in the result can come only from the marker in the book.
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 10; ++k) PutReal(extra, i * 205 + 138 + 6 * k, "100");
  book.push_back(0xEE);  // a torn tail the book itself writes past
  Write("rabuch.dat", book);
  Write("rabuch.zus", extra);  // shorter: booking 2 has no companion

  ConvertInvoiceBook(dir.path());
  // The odd byte at the end is logged and dropped without failing the area: the new book has
  // exactly 3 * 53 bytes.
  EXPECT_FALSE(conversionState().conversionErrorFlag);
  EXPECT_TRUE(LogHas("RA-Buch umgestellt!"));
  EXPECT_TRUE(LogHas("unvollstaendiger letzter Satz (1 Bytes)"));
  const auto newBook = Staged("rabuch.eat");
  const auto newExtra = Staged("rabuch.eus");
  ASSERT_EQ(newBook.size(), 3u * 53);
  ASSERT_EQ(newExtra.size(), 2u * 205);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(RealText(newBook, i * 53 + 33), "51.13");
    EXPECT_EQ(RealText(newBook, i * 53 + 39), "102.26");
  }
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(RealText(newExtra, 138 + 6 * k), "51.13");
    EXPECT_EQ(RealText(newExtra, 205 + 138 + 6 * k), "100");
  }
}

TEST_F(ConversionTest, AnInvoiceBookCompanionWithoutOrBeyondItsBookFailsTheArea) {
  struct Case {
    int bookRecords;  // -1: no rabuch.dat
    int extraRecords;
  };
  // First a companion without a book, then a companion one record longer than its book. Both must
  // set the error flag and stage nothing.
  for (const Case c : {Case{-1, 1}, Case{1, 2}}) {
    // The framework runs SetUp once per test, so the loop calls it again to prepare each case.
    SetUp();
    ::remove(Path("rabuch.dat").c_str());
    if (c.bookRecords >= 0) Write("rabuch.dat", Records(c.bookRecords, 53));
    Write("rabuch.zus", Records(c.extraRecords, 205));
    ConvertInvoiceBook(dir.path());
    EXPECT_TRUE(conversionState().conversionErrorFlag);
    EXPECT_TRUE(conversionState().staged.empty());
  }
}

TEST_F(ConversionTest, TheBookAloneConvertsToo) {
  std::vector<uint8_t> book = Records(1, 53);
  PutReal(book, 33, "100");
  Write("RABUCH.DAT", book);
  ConvertInvoiceBook(dir.path());
  // The base name keeps its upper case while the mapped extension comes in lower case.
  EXPECT_EQ(RealText(Staged("RABUCH.eat"), 33), "51.13");
  EXPECT_EQ(conversionState().staged.size(), 1u);
}

TEST_F(ConversionTest, FilesOfBareRealsMustHoldExactlyTheirValues) {
  std::vector<uint8_t> values = Records(15, 6);
  for (int i = 0; i < 15; ++i) PutReal(values, i * 6, std::to_string(i) + ".5");
  Write("rohpreis.dat", values);
  ConvertFixedCount("ZPreis-Rohstoffpreise", Path("rohpreis.dat"), 15);
  const auto converted = Staged("rohpreis.eat");
  ASSERT_EQ(converted.size(), 90u);
  EXPECT_EQ(RealText(converted, 6), "0.77");  // 1.50 DM

  // Two values need 2 * 6 = 12 bytes; 6 is one value too few and 18 one too many, and either size
  // must fail.
  for (int size : {6, 18}) {
    SetUp();
    Write("edel.dat", Records(1, size));
    ConvertFixedCount("Parameter-Edelmetall-Tagesnotierungen", Path("edel.dat"), 2);
    EXPECT_TRUE(conversionState().conversionErrorFlag) << size;
    EXPECT_TRUE(LogHas("Dateigroesse " + std::to_string(size) + " statt 12"));
  }
}

std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

TEST_F(ConversionTest, NumberLinesAreWrittenAsTheRuntimeWritesARealAndReadBack) {
  // Covers a plain number, one between blanks, an empty line that must survive, and a negative
  // one: -3 / 1.95583 is -1.5339, so -1.53.
  Write("gemein.dat", Bytes("100\r\n  12.5 \r\n\r\n-3\r\n"));
  ConvertNumberLines("Parameter-Gemeinkosten", Path("gemein.dat"));
  const std::string expected =
      " 5.11300000000000E+0001\r\n 6.39000000000000E+0000\r\n\r\n-1.53000000000000E+0000\r\n";
  const auto staged = Staged("gemein.eat");
  EXPECT_EQ(std::string(staged.begin(), staged.end()), expected);
  foundation::Extended back = 0;
  ASSERT_TRUE(foundation::StrToReal(foundation::TrimBlanks(" 5.11300000000000E+0001"), back));
  EXPECT_EQ(Decimal::OfStored(back).text(), "51.13");
  EXPECT_EQ(RuntimeRealText(Decimal(0)), " 0.00000000000000E+0000");
  EXPECT_EQ(RuntimeRealText(Decimal::FromUnits(5, 2)), " 5.00000000000000E-0002");

  SetUp();
  // The good first line does not save the file: one unreadable line fails the area, and nothing is
  // staged.
  Write("ecklohn.dat", Bytes("12\r\nzwoelf\r\n"));
  ConvertNumberLines("Baustellen-Ecklohn", Path("ecklohn.dat"));
  EXPECT_TRUE(LogHas("Zeile 2 \"zwoelf\" ist keine Zahl"));
  EXPECT_TRUE(conversionState().staged.empty());
}

TEST_F(ConversionTest, SecuritiesConvertTheirAmountColumnAndKeepHeadingsAndShortLines) {
  const std::string heading = "Name              Betrag      Bemerkung";
  const std::string row = "Meier             " + std::string("      100.00") + " Bank";
  // The amount column takes characters 18 to 29. The last row ends exactly at 30 and still
  // converts, "kurz" is too short for an amount, and the mixed line ends must come back as they
  // were.
  Write("sicher.txt", Bytes(heading + "\r\n" + row + "\r\nkurz\n" + "Schulz            " + "        7.00"));
  ConvertSecurities(Path("sicher.txt"));
  const auto staged = Staged("sicher.ext");
  EXPECT_EQ(std::string(staged.begin(), staged.end()), heading + "\r\n" + "Meier             " +
                                                           "       51.13" + " Bank\r\nkurz\n" +
                                                           "Schulz            " + "        3.58");
  EXPECT_TRUE(LogHas("Zeile 1: \"Betrag      \" ist kein Betrag und bleibt unveraendert"));
  EXPECT_TRUE(LogHas("Sicherheiten/Buergschaften umgestellt!"));
}

TEST_F(ConversionTest, FileNamesFollowTheExtensionMapping) {
  // An empty result stands for an extension without a mapping, as with "o.doc".
  const std::vector<std::pair<std::string, std::string>> cases = {{"hvbuch01.dat", "hvbuch01.eat"},
                                                                  {"A.DA", "A.eat"},
                                                                  {"x.ix", "x.eix"},
                                                                  {"rabuch.zus", "rabuch.eus"},
                                                                  {"p.svs", "p.evs"},
                                                                  {"s.TXT", "s.ext"},
                                                                  {"o.bau", "o.eau"},
                                                                  {"o.kae", "o.eae"},
                                                                  {"o.han", "o.ean"},
                                                                  {"o.doc", ""}};
  for (const auto& [from, to] : cases) EXPECT_EQ(NewFileName(from), to) << from;
  EXPECT_EQ(FileBaseName("hvbuch01.dat"), "hvbuch01");
  EXPECT_EQ(FileBaseName("ohne"), "");
}

TEST_F(ConversionTest, FileSearchesMatchWithoutRegardToCaseAndNeverFindStagingFiles) {
  // The files are empty because the search goes by name alone; hits come back in the spelling they
  // have on disk.
  Write("HVBUCH01.DAT", {});
  Write("hvbuch02.dat", {});
  Write("hvbuch.ix", {});
  Write(".hvbuch03.dat.euro-neu", {});
  EXPECT_EQ(FindFiles(dir.path(), "hvbuch*.dat"), (std::vector<std::string>{"HVBUCH01.DAT", "hvbuch02.dat"}));
  EXPECT_TRUE(IsStagingName(".hvbuch03.dat.euro-neu"));
}

TEST_F(ConversionTest, ReportConversionErrorMarksTheRunFailedWhateverTheAnswer) {
  // Even a yes to going on leaves the error flag set and the result false.
  answers = {true};
  EXPECT_FALSE(ReportConversionError("Ger\x84te"));
  EXPECT_TRUE(conversionState().conversionErrorFlag);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(
      questions[0],
      "Es ist ein Fehler bei der Umstellung von \"Ger\x84te\" aufgetreten, daher kann Trelmoskar nicht auf "
      "EURO umgestellt werden. Wollen Sie mit der Umstellung anderer Bereiche testweise fortfahren?");
}

}  // namespace
}  // namespace euroconv
