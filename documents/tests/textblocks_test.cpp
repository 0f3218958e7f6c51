/*
 * Checks how phrase files and text files become text lines at the cursor. The tests write their
 * input bytes into the master directory, then import a phrase by name or put a file name into
 * nextName_, which the import takes as the chooser's answer. Results are read back from the line
 * store, the header's payment terms and the recorded message boxes. SetUp has to come first,
 * because it registers the operations and points the path table at that directory.
 */
#include "documents/textblocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/maskfields.h"
#include "documents/tests/editor_fixture.h"
#include "foundation/pathslots.h"

namespace documents::testing {
namespace {

class TextBlockTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    RegisterTextBlockOperations();
    master_ = dir_.path() + "stamm/";
    foundation::config().pathTable[foundation::kMasterDataDirectory] = master_;
    EXPECT_TRUE(plat::CreateDirectories(master_));
    headerFields()[kDateField] = FieldPlace{2, 60};
    SetLine(2, kTextLine, ShortStr(59, ' ') + "01.03.99");
    SetLine(20, kTextLine, "         darunter");
    PlaceCursor(10, 16);
  }
  void WriteMaster(const std::string& name, const std::string& bytes) {
    plat::testkit::WriteFileBytes(master_ + name, bytes);
  }
  // A line's text after the 9 blanks of the text column.
  static ShortStr Text(int line) { return Trimmed(LineText(line)); }

  std::string master_;
};

// The digits of $A1430 set 14 payment days and 30 cash discount days. Counted from 01.03.99 they
// give 15.03.99 for the first 0xAF marker and 31.03.99 for the second.
TEST_F(TextBlockTest, PaymentTermsPhraseFillsDatesTermsAndTheCashDiscountSum) {
  // A date overwrites the blanks after its marker: nine blanks become eight date characters and
  // one blank, so the rest of the line keeps its column.
  WriteMaster("$A1430.flo",
              "Zahlbar bis \xAF         mit 3% Skonto\r\n"
              "oder bis \xAF          netto\r\n"
              "  #skontosumme \r\n"
              "Danke \xAF bleibt\n");
  // A nonzero rate beforehand makes it visible that the import sets the rate to 0.
  lineStore().header.cashDiscountPerMille = 25;
  nextName_ = master_ + "$A1430.flo";
  RunCommandOperation(66);
  EXPECT_EQ(Text(10),
            "Zahlbar bis \xAF"
            "15.03.99 mit 3% Skonto");
  EXPECT_EQ(Columns(10, 1, 10), "         Z");
  EXPECT_EQ(Text(11),
            "oder bis \xAF"
            "31.03.99  netto");
  EXPECT_EQ(Text(13), "Danke \xAF bleibt") << "only the first two placeholders take dates";
  for (int line : {10, 11, 13}) EXPECT_EQ(LineTypeOf(line), kTextLine);
  EXPECT_EQ(LineTypeOf(12), kCashDiscountSumLine);
  EXPECT_NE(Text(12).find("Summe bei Zahlung mit Skonto"), ShortStr::npos);
  EXPECT_EQ(Text(24), "darunter") << "the lines below move down by the phrase's four";
  const DocumentHeader& h = lineStore().header;
  EXPECT_EQ(h.paymentDays, 14);
  EXPECT_EQ(h.cashDiscountDays, 30);
  EXPECT_EQ(h.cashDiscountPerMille, 0);
  EXPECT_EQ(editor().CursorLine, 13) << "the sum line moves the cursor below it";
}

// An empty payment-terms phrase sets the terms, also on a full document.
TEST_F(TextBlockTest, AnEmptyPhraseInsertsNothingAndSetsTheTerms) {
  WriteMaster("$E0102.flo", "");
  // With the last line occupied there is no room for even one more line, so success shows that an
  // empty phrase needs none.
  SetLine(lineStore().LineCapacity, kTextLine, "         letzte");
  EXPECT_TRUE(ImportTextBlock("$E0102"));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(lineStore().header.paymentDays, 1);
  EXPECT_EQ(Text(20), "darunter");
}

TEST_F(TextBlockTest, PhraseDatesFollowTheFourDigitYearAndADocumentWithoutDateKeepsTheText) {
  // The ten dots leave room for a four-digit year: 01.03.1999 plus the 7 days from the name is
  // 08.03.1999.
  WriteMaster("$x0710.flo", "bis \xAF..........\r\n");
  settings().fourDigitYear = true;
  EXPECT_TRUE(ImportTextBlock("$x0710"));
  EXPECT_EQ(Text(10),
            "bis \xAF"
            "08.03.1999");

  // Without a valid date the text stays as written; the terms are still set.
  SetLine(2, kTextLine, ShortStr(59, ' ') + "kein Datum");
  PlaceCursor(30, 16);
  EXPECT_TRUE(ImportTextBlock(" $x0710 "));
  EXPECT_EQ(Text(30), "bis \xAF..........");
  EXPECT_EQ(lineStore().header.paymentDays, 7);
  EXPECT_EQ(lineStore().header.cashDiscountDays, 10);
}

TEST_F(TextBlockTest, BadNamesMissingFilesCancelAndNoRoomChangeNothing) {
  const ShortStr before = LineText(10) + LineText(20);
  EXPECT_FALSE(ImportTextBlock("../geheim"));
  EXPECT_TRUE(ShowedError(kErrBadFileName));
  EXPECT_FALSE(ImportTextBlock("fehlt"));
  EXPECT_TRUE(ShowedError(kErrFileMissing));
  nextName_ = "";  // the chooser cancelled
  RunCommandOperation(66);
  // The two boxes come from the bad name and the missing file; the cancelled chooser adds none.
  EXPECT_EQ(Boxes().size(), 2u);

  // No room for the phrase's lines: error 50, nothing written, the terms untouched.
  std::string phrase;
  for (int i = 0; i < 30; ++i) phrase += "Zeile \xAF\r\n";
  WriteMaster("$A1430.flo", phrase);
  for (int line = 175; line <= 200; ++line) SetLine(line, kTextLine, "belegt");
  EXPECT_FALSE(ImportTextBlock("$A1430"));
  EXPECT_TRUE(ShowedError(kErrLineCapacity));
  EXPECT_EQ(LineText(10) + LineText(20), before);
  EXPECT_EQ(lineStore().header.paymentDays, 0);
  EXPECT_EQ(LineTypeOf(10), kFreeLine);
}

TEST_F(TextBlockTest, LongPhrasesAreCutTo750LinesOf80Columns) {
  // 2000 lines would hold all 800, so the cut at 750 comes from the phrase limit and not from the
  // document's size.
  AllocateLineStore(2000, 50);
  PlaceCursor(1, 16);
  std::string phrase;
  for (int i = 1; i <= 800; ++i) {
    phrase += 'L';
    phrase += std::to_string(i);
    phrase.append(100, 'x');
    phrase += "\r\n";
  }
  WriteMaster("lang.flo", phrase);
  EXPECT_TRUE(ImportTextBlock("lang"));
  EXPECT_EQ(LineTypeOf(750), kTextLine);
  EXPECT_EQ(LineTypeOf(751), kFreeLine);
  EXPECT_EQ(Columns(750, 10, 13), "L750");
  // L750 and its 100 x make 104 characters, of which columns 10 to 80 hold the first 71.
  EXPECT_EQ(Columns(750, 80, 80), "x");
}

TEST_F(TextBlockTest, TextFilesLandInTheTextColumnByTheirWidth) {
  struct Case {
    std::size_t longest;
    int firstColumn;
  };
  // The longest line decides the start column for the whole file. A width of 43 still starts in
  // column 17 and ends in column 59; from 44 on the text starts in column 10.
  for (const Case c : {Case{40, 17}, Case{60, 10}, Case{43, 17}, Case{44, 10}}) {
    SCOPED_TRACE(c.longest);
    AllocateLineStore(200, 50);
    PlaceCursor(5, 16);
    // CRLF, a bare LF and the end of the file each finish a line, so this makes three lines.
    WriteMaster("brief.txt", "kurz\r\n" + std::string(c.longest, 'w') + "\nende");
    nextName_ = "brief.txt";
    RunSpecialFunctionOperation(20);
    EXPECT_EQ(Columns(5, c.firstColumn, c.firstColumn + 3), "kurz");
    EXPECT_EQ(Columns(5, 1, c.firstColumn - 1), ShortStr(c.firstColumn - 1, ' '));
    EXPECT_EQ(Trimmed(LineText(6)), std::string(c.longest, 'w'));
    EXPECT_EQ(Trimmed(LineText(7)), "ende");
    for (int line : {5, 6, 7}) EXPECT_EQ(LineTypeOf(line), kTextLine);
    EXPECT_EQ(LineTypeOf(8), kFreeLine);
  }
}

TEST_F(TextBlockTest, WideTextFilesAreCutAndFilesThatDoNotFitAreLeftOut) {
  WriteMaster("breit.txt", std::string(300, 'b') + "\r\nzwei\r\n");
  nextName_ = "breit.txt";
  ImportTextFile();
  // Of the 300 characters 69 remain, which fill columns 10 to 78.
  EXPECT_EQ(Trimmed(LineText(10)), std::string(69, 'b'));
  EXPECT_EQ(Columns(11, 10, 13), "zwei");

  std::string many;
  for (int i = 0; i < 195; ++i) many += "z\r\n";
  WriteMaster("viel.txt", many);
  nextName_ = "viel.txt";
  ImportTextFile();
  EXPECT_TRUE(Boxes().empty()) << "a file that does not fit is left out without a message";
  EXPECT_EQ(LineTypeOf(12), kFreeLine);

  nextName_ = "a b.c.txt";
  ImportTextFile();
  EXPECT_TRUE(ShowedError(kErrBadFileName));
  nextName_ = "nichtda.txt";
  ImportTextFile();
  EXPECT_TRUE(ShowedError(kErrFileMissing));
}

TEST_F(TextBlockTest, TextFileWithoutRoomBelowShowsError50) {
  WriteMaster("drei.txt", "a\r\nb\r\nc\r\n");
  for (int line = 196; line <= 200; ++line) SetLine(line, kTextLine, "belegt");
  PlaceCursor(190, 16);
  nextName_ = "drei.txt";
  ImportTextFile();
  EXPECT_TRUE(ShowedError(kErrLineCapacity));
  EXPECT_EQ(LineTypeOf(190), kFreeLine);
}

}  // namespace
}  // namespace documents::testing
