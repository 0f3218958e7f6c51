/*
 * Checks the tables that remember where a mask's header fields and jump marks lie, each as line
 * and column. Markers fill the tables, inserting and deleting lines shifts them, and the writers
 * and the listing read them to find their place on the page. The position head's line divides the
 * document: changes above it move the jump marks too, changes below it only the header fields. All
 * shifting depends on the FieldsFollowLines setting, which SetUp turns on.
 */
#include "documents/maskfields.h"

#include <gtest/gtest.h>

#include "documents/tests/doc_fixture.h"

namespace documents {
namespace {

class MaskFieldsTest : public testing::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    settings().FieldsFollowLines = true;
    auto& fields = headerFields();
    fields[kDateField] = {3, 60};
    fields[kRecipientAddressField] = {5, 5};
    fields[kPositionHeadField] = {15, 1};
    fields[kSubjectField] = {12, 21};
    fields[kCustomerNumberField] = {4, 60};
    auto& stops = tabStops();
    stops.count = 2;
    stops.entries[0] = {10, 37};
    stops.entries[1] = {20, 16};
  }
};

TEST_F(MaskFieldsTest, MarkersSetSlotsAndJumpMarks) {
  ResetMaskFields();
  bool restart = true;
  // A leftover count from an earlier mask. The first marker clears it even though it is not a jump
  // mark itself, and resets the flag so that later markers add to the table.
  tabStops().count = 5;
  RegisterMaskMarker({"KOMMISSION", 7, 30}, restart);
  EXPECT_FALSE(restart);
  EXPECT_EQ(tabStops().count, 0) << "the first marker of a read starts the jump marks anew";
  RegisterMaskMarker({"SPRUNGMARKE", 8, 9}, restart);
  RegisterMaskMarker({"UNBEKANNT", 9, 9}, restart);
  EXPECT_EQ(headerFields()[kCommissionField].line, 7);
  EXPECT_EQ(headerFields()[kCommissionField].column, 30);
  ASSERT_EQ(tabStops().count, 1);
  // Jump marks are asked for from 1, while the entries count from 0.
  EXPECT_EQ(GetJumpMarkInfo(1).line, 8);
  EXPECT_EQ(GetHeaderFieldInfo(kCommissionField).name, "KOMMISSION");
  EXPECT_EQ(GetHeaderFieldInfo(kDateField).line, 0);
  for (int k = 0; k < 20; ++k) RegisterMaskMarker({"SPRUNGMARKE", 30 + k, 1}, restart);
  EXPECT_EQ(tabStops().count, 20);
  EXPECT_EQ(tabStops().entries[19].line, 48);
  ASSERT_EQ(boxes_.messages().size(), 1u);
  EXPECT_EQ(boxes_.lastMessage().text, "Zu viele Sprungmarken in dem Dokument definiert!");
}

TEST_F(MaskFieldsTest, InsertAboveTheHeadEndMovesSlotsAndJumpMarks) {
  ASSERT_TRUE(InsertLines(4, 2));
  EXPECT_EQ(headerFields()[kDateField].line, 3);
  EXPECT_EQ(headerFields()[kCustomerNumberField].line, 6);
  EXPECT_EQ(headerFields()[kPositionHeadField].line, 17);
  EXPECT_EQ(tabStops().entries[0].line, 12);
  EXPECT_EQ(tabStops().entries[1].line, 22);
}

TEST_F(MaskFieldsTest, InsertBelowTheHeadEndMovesOnlySlots) {
  headerFields()[kCommissionField] = {18, 5};
  ASSERT_TRUE(InsertLines(16, 2));
  EXPECT_EQ(headerFields()[kCommissionField].line, 20);
  EXPECT_EQ(headerFields()[kPositionHeadField].line, 15);
  EXPECT_EQ(tabStops().entries[1].line, 20);
}

TEST_F(MaskFieldsTest, DeletingAFieldsLineClearsTheSlot) {
  DeleteLines(12, 1);
  EXPECT_FALSE(HasHeaderField(kSubjectField));
  EXPECT_EQ(headerFields()[kPositionHeadField].line, 14);
  EXPECT_EQ(tabStops().entries[0].line, 10);
  EXPECT_EQ(tabStops().entries[1].line, 19);
  for (const auto& line : BuildMaskFieldListing(false)) EXPECT_EQ(line.find("[Betreff"), ShortStr::npos);
}

TEST_F(MaskFieldsTest, TablesStayWhileFieldsDoNotFollowLines) {
  settings().FieldsFollowLines = false;
  ASSERT_TRUE(InsertLines(1, 3));
  DeleteLines(12, 1);
  EXPECT_EQ(headerFields()[kSubjectField].line, 12);
  EXPECT_EQ(tabStops().entries[0].line, 10);
}

TEST_F(MaskFieldsTest, RecipientAddressAndCustomerNumberWriters) {
  SetLine(6, kTextLine, "....................................................tail");
  SetRecipientAddressLine(2, "Firma Muster");
  EXPECT_EQ(LineText(6).substr(0, 20), "....Firma Muster....");
  EXPECT_EQ(view_->drawn.back(), std::make_pair(6, 6));
  SetCustomerNumberField("12345678", 5);
  // The number is cut to the 5 characters allowed.
  EXPECT_EQ(ColumnText(LineText(4), 60, 66), "12345  ");
  headerFields()[kRecipientAddressField] = {};
  headerFields()[kCustomerNumberField] = {};
  SetRecipientAddressLine(1, "x");
  SetCustomerNumberField("1", 5);
  // Only the address writer reports its empty slot; the customer number is skipped silently, hence
  // one message for two calls.
  ASSERT_EQ(boxes_.messages().size(), 1u);
  EXPECT_EQ(boxes_.lastMessage().text, "Das Feld \"Empfänger-Adresse\" wurde aus dem Dokument entfernt!");
}

TEST_F(MaskFieldsTest, ListingPutsPlaceholdersAtTheFields) {
  settings().fourDigitYear = true;
  headerFields()[kClerkField] = {3, 40};
  SetLine(15, kTextLine, " Pos   Menge  Text");
  const auto lines = BuildMaskFieldListing(true);
  ASSERT_EQ(lines.size(), 21u) << "down to the last jump mark, with the end of the head's line";
  EXPECT_EQ(ColumnText(lines[2], 60, 69), "[Datum   ]");
  EXPECT_EQ(ColumnText(lines[2], 40, 41), "[]");
  EXPECT_EQ(ColumnText(lines[4], 5, 44), foundation::PadRightBlanks("[Anrede", 39) + "]");
  // The address block covers five lines, 5 to 9, each 40 columns wide with its own label.
  EXPECT_EQ(ColumnText(lines[8], 5, 44), foundation::PadRightBlanks("[PLZ/Ort", 39) + "]");
  EXPECT_EQ(ColumnText(lines[11], 21, 60), "[Betreff                               ]");
  EXPECT_EQ(foundation::TrimTrailing(lines[14]), "[Maskenende]") << "above the heading line";
  EXPECT_EQ(foundation::TrimTrailing(lines[15]), " Pos   Menge  Text") << "the heading stays whole";
  EXPECT_EQ(ColumnText(lines[20], 16, 16), "#") << "the jump mark below it on its line";
  EXPECT_EQ(ColumnText(lines[9], 37, 37), "#");
  settings().fourDigitYear = false;
  // The date's placeholder is as wide as the date: 10 columns with a four-digit year, 8 without.
  EXPECT_EQ(ColumnText(BuildMaskFieldListing(false)[2], 60, 67), "[Datum ]");
  // Without jump marks the listing ends at the head: 15 document lines plus the end mark.
  EXPECT_EQ(BuildMaskFieldListing(false).size(), 16u);
}

TEST_F(MaskFieldsTest, PrintingAsksAboutJumpMarksAndUsesThePrintChannel) {
  std::vector<ShortStr> printed;
  services().printLines = [&](const std::vector<ShortStr>& lines) {
    printed = lines;
    return true;
  };
  boxes_.answerNext(plat::ModalResult::No);
  PrintMaskFields();
  EXPECT_EQ(boxes_.lastMessage().text, "Sollen die Einsprungmarken gedruckt werden?");
  // Answering No gives the short listing without jump marks, 16 lines as in the test above.
  EXPECT_EQ(printed.size(), 16u);
}

}  // namespace
}  // namespace documents
