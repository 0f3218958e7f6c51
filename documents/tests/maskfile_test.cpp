/*
 * Checks how a mask file becomes the top of a new document. Bytes up to 26 in a mask line are
 * markers: ReadMaskLine notes their place in the header field or jump mark tables and replaces
 * them in the line with text or a blank. LoadDocumentMask does this for a whole file, then fills
 * in default jump marks where needed and insists on the required fields. The loading tests write
 * their own mask first with WriteMask, since the file is looked up in the network user directory.
 */
#include "documents/maskfile.h"

#include <gtest/gtest.h>

#include "documents/tests/doc_fixture.h"
#include "foundation/daynumber.h"
#include "foundation/pathslots.h"
#include "output/graphicseq.h"

namespace documents {
namespace {

using plat::testkit::Terminated;
using testing::LineRecord;
using testing::WriteRecords;

// An 80-column line with marker bytes at the given columns.
ShortStr LineWith(std::initializer_list<std::pair<int, int>> markers, ShortStr text = "") {
  text.resize(kLineWidth, ' ');
  // Columns count from 1 and the string from 0. The line is padded before this, so a marker at
  // column 80 still has a place.
  for (auto [column, byte] : markers) text[column - 1] = static_cast<char>(byte);
  return text;
}

class MaskFileTest : public testing::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    auto& own = settings().ownCompanyLines;
    own[2] = "Hauptstrasse 1";
    own[3] = "12345 Musterstadt";
    own[4] = "Tel. 0123/4567";
  }

  // A mask with the required fields (the date only when asked), extra lines
  // between its head and the position line.
  void WriteMask(const std::vector<std::pair<int, ShortStr>>& extra, bool withDate = true,
                 const ShortStr& name = "maske.ini") {
    std::vector<DocumentFileRecord> records{LineRecord(99, "any first record")};
    records.push_back(LineRecord(0, LineWith({{5, 1}})));
    records.push_back(LineRecord(0, withDate ? LineWith({{60, 4}, {40, 14}}) : LineWith({{40, 14}})));
    records.push_back(LineRecord(0, LineWith({{10, 2}})));
    for (const auto& [kind, text] : extra) records.push_back(LineRecord(kind, text));
    records.push_back(LineRecord(0, LineWith({{1, 16}}, " Pos Menge Text")));
    WriteRecords(foundation::config().pathTable[foundation::kNetworkUserDirectory] + name, records);
  }
};

TEST_F(MaskFileTest, MarkersSetTheirSlotsAndTheirTexts) {
  ShortStr text = LineWith({{2, 1}, {10, 2}, {20, 11}, {30, 23}, {40, 22}, {45, 26}, {50, 24}, {60, 18}});
  ReadMaskLine(7, text);
  auto& fields = headerFields();
  EXPECT_EQ(fields[kRecipientAddressField].line, 7);
  EXPECT_EQ(fields[kRecipientAddressField].column, 2);
  EXPECT_EQ(ColumnText(text, 10, 16), "ANGEBOT");
  EXPECT_EQ(fields[kTitleField].column, 10);
  EXPECT_EQ(ColumnText(text, 20, 24), "10000");
  EXPECT_EQ(fields[kCustomerNumberField].column, 20);
  EXPECT_EQ(fields[kSubjectField].column, 30);
  EXPECT_EQ(fields[kClerkField].column, 41) << "clerk and commission take the column after the marker";
  EXPECT_EQ(fields[kCommissionField].column, 46);
  ASSERT_EQ(tabStops().count, 1);
  EXPECT_EQ(tabStops().entries[0].column, 49) << "jump marks take the column before";
  EXPECT_EQ(ColumnText(text, 60, 73), "Hauptstrasse 1");
  EXPECT_EQ(fields[kCompanyStreetField].column, 60);
  // 26 is the highest marker byte used here, and the texts put in consist of printable characters
  // from 32 up.
  for (unsigned char c : text) EXPECT_GT(c, 26) << "no marker byte is left";
}

TEST_F(MaskFileTest, DocumentNumberMarkerAlsoGivesAJumpMark) {
  ShortStr text = LineWith({{40, 14}});
  ReadMaskLine(3, text);
  EXPECT_EQ(headerFields()[kDocumentNumberField].column, 40);
  ASSERT_EQ(tabStops().count, 1);
  EXPECT_EQ(tabStops().entries[0].line, 3);
  // One marker fills two tables: the number itself at column 40 and a jump mark one column before
  // it, as for marker 24.
  EXPECT_EQ(tabStops().entries[0].column, 39);
}

TEST_F(MaskFileTest, DateMarkerWritesToday) {
  ShortStr text = LineWith({{60, 4}});
  ReadMaskLine(2, text);
  EXPECT_EQ(ColumnText(text, 60, 67), foundation::TodayAsText("dd.mm.yy"));
  settings().fourDigitYear = true;
  // The first call wrote the date over the marker, so the line has to be built again for the
  // second format.
  text = LineWith({{60, 4}});
  ReadMaskLine(2, text);
  EXPECT_EQ(ColumnText(text, 60, 69), foundation::TodayAsText("dd.mm.yyyy"));
}

TEST_F(MaskFileTest, OwnCompanyTextsStopAtColumn80) {
  settings().ownCompanyLines[3] = ShortStr(30, 'O');
  ShortStr text = LineWith({{70, 15}});
  ReadMaskLine(1, text);
  EXPECT_EQ(text.size(), 80u);
  // From column 70 only 11 of the 30 characters fit, and the line must not grow beyond 80.
  EXPECT_EQ(ColumnText(text, 70, 80), ShortStr(11, 'O'));
}

TEST_F(MaskFileTest, MarkersInsideAGraphicSequenceAreText) {
  // The rule takes 10 columns and contains a byte 1 of its own. Only the byte 1 appended at column
  // 11 is a marker, so the reader has to step over the whole graphic sequence.
  ShortStr text = output::MakeSingleRuleLine(10) + ShortStr(1, '\x01');
  ReadMaskLine(4, text);
  EXPECT_EQ(text[2], '\x01') << "the rule's byte 1 stays";
  EXPECT_EQ(headerFields()[kRecipientAddressField].column, 11);
}

TEST_F(MaskFileTest, TooManyJumpMarksEndTheProgram) {
  for (int k = 0; k < 20; ++k) {
    ShortStr text = LineWith({{10, 24}});
    ReadMaskLine(k + 1, text);
  }
  ShortStr text = LineWith({{10, 24}});
  // The table holds 20 jump marks. Here the 21st ends the program, whereas RegisterMaskMarker only
  // shows a message and carries on.
  EXPECT_THROW(ReadMaskLine(21, text), Terminated);
  EXPECT_EQ(boxes_.lastMessage().text, "Zu viele Tabs");
}

TEST_F(MaskFileTest, LoadingTheMaskFillsTheNewDocument) {
  WriteMask({{0, LineWith({{2, 24}})}, {kPictureLine, "picture row"}, {0, ""}});
  ASSERT_TRUE(LoadDocumentMask());
  auto& fields = headerFields();
  EXPECT_EQ(fields[kRecipientAddressField].line, 1);
  EXPECT_EQ(fields[kDateField].line, 2);
  EXPECT_EQ(fields[kPositionHeadField].line, 7);
  EXPECT_EQ(fields[kSubjectField].line, 12) << "a mask without a subject marker keeps the preset";
  EXPECT_EQ(fields[kSubjectField].column, 21);
  EXPECT_EQ(tabStops().count, 2) << "the number's and the extra jump mark";
  for (int line = 1; line <= 7; ++line)
    EXPECT_EQ(LineTypeOf(line), line == 5 ? kPictureLine : kTextLine) << line;
  EXPECT_EQ(LineTypeOf(8), kFreeLine);
  EXPECT_EQ(foundation::TrimBlanks(LineText(3)), "ANGEBOT");
}

TEST_F(MaskFileTest, LoadingTheMaskClearsTheSlotsFromTheDateToTheCommission) {
  WriteMask({});
  auto& fields = headerFields();
  // Every slot gets a value no mask line here could produce, so a 90 afterwards means untouched
  // and a 0 means cleared.
  for (int slot = 0; slot < kHeaderFieldSlots; ++slot) fields[slot] = {90, 3};
  ASSERT_TRUE(LoadDocumentMask());
  EXPECT_EQ(fields[kCommissionField].line, 0) << "a mask without the marker leaves the slot empty";
  EXPECT_EQ(fields[kCustomerNumberField].line, 0);
  EXPECT_EQ(fields[kClerkField].line, 90) << "the clerk's slot is not cleared";
  EXPECT_EQ(fields[kNamedHeaderFields].line, 90);
}

TEST_F(MaskFileTest, AMaskWithOneJumpMarkGetsTheThreeDefaultMarks) {
  WriteMask({});
  ASSERT_TRUE(LoadDocumentMask());
  // The document number's marker gives just one jump mark. The three defaults then take its place,
  // while the two marks of the mask loaded above were kept.
  ASSERT_EQ(tabStops().count, 3);
  EXPECT_EQ(tabStops().entries[0].line, 10);
  EXPECT_EQ(tabStops().entries[0].column, 37);
  EXPECT_EQ(tabStops().entries[2].line, 16);
  EXPECT_EQ(tabStops().entries[2].column, 0);
}

TEST_F(MaskFileTest, MaskeqovIniIsPreferred) {
  WriteMask({}, true, "maske.ini");
  WriteMask({{0, "eigene Maske"}}, true, "MASKEQOV.INI");
  ASSERT_TRUE(LoadDocumentMask());
  EXPECT_EQ(foundation::TrimBlanks(LineText(4)), "eigene Maske");
}

TEST_F(MaskFileTest, AMissingRequiredFieldEndsTheProgram) {
  // Leaving out the date is enough to stop the program, and the message names the field that is
  // absent.
  WriteMask({}, false);
  EXPECT_THROW((void)LoadDocumentMask(), Terminated);
  EXPECT_EQ(boxes_.lastMessage().text, "Fehler in Maske: Datum");
}

TEST_F(MaskFileTest, AMissingMaskIsADiskError) {
  // No mask was written for this test. The caller gets false and a message, while a mask lacking a
  // required field ends the program.
  EXPECT_FALSE(LoadDocumentMask());
  EXPECT_EQ(boxes_.lastMessage().text, "Fehler:  Diskettenfehler!2");
}

}  // namespace
}  // namespace documents
