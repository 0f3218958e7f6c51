// The document graphics table: placing pictures in cells, the lines they
// become, the references documents keep, and the failures.
#include "output/grafik.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/testsupport/harness.h"
#include "platform/io/testsupport/tempdir.h"

namespace output {
namespace {

// One call of the table's line callback, recorded in the order of arrival.
struct Placed {
  int row;
  std::string line;
  int rows;
};

class GrafikTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // All sizes expected below rest on cells 8 pixels wide and 16 high.
    table.SetCellSize(8, 16);
    table.PictureLineCallback = [this](int row, const std::string& line, int rows) {
      placed.push_back({row, line, rows});
    };
  }
  // A picture file of that size.
  std::string Picture(int width, int height, const std::string& name = "bild.jpg") {
    // Calls with the same name overwrite the earlier file, so tests needing two pictures at once
    // pass their own names.
    std::string path = dir / name;
    EXPECT_TRUE(plat::WriteJpegFile(path, plat::Image(width, height, plat::clGreen)));
    return path;
  }

  plat::testkit::TempDir dir;
  DocumentGraphicTable table;
  std::vector<Placed> placed;
};

TEST_F(GrafikTest, APictureBecomesWholeCellsAndOneLinePerRow) {
  // 100 pixels need 12.5 cells and 40 pixels need 2.5, which round up to 13 columns and 3 rows,
  // well within the 78 columns of room.
  table.LoadGraphicIntoSlot(78, Picture(100, 40), 0);
  ASSERT_EQ(placed.size(), 3u);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(placed[k - 1].row, k);
    EXPECT_EQ(placed[k - 1].rows, 3);
    // A picture line is the byte 0xFF, the slot, the row, blanks, and 0xFE. For 13 columns that
    // means 10 blanks and 14 bytes, one more than the picture has columns.
    EXPECT_EQ(placed[k - 1].line, std::string("\xFF\x01") + char(k) + std::string(10, ' ') + "\xFE");
  }
  const DocumentGraphicSlot* slot = table.Slot(1);
  EXPECT_TRUE(slot->inUse);
  EXPECT_EQ(slot->columns, 13);
  EXPECT_EQ(slot->rows, 3);
  // The pixel width stays 100; only the cell counts are rounded up, not the picture itself.
  EXPECT_EQ(slot->width, 100);
  EXPECT_EQ(slot->bitmap.width(), 100);
  EXPECT_EQ(MakePictureLine(1, 1, 13).size(), 14u);
}

TEST_F(GrafikTest, APictureWhoseReferenceWouldNotFitADocumentFileIsNotPlaced) {
  plat::ModalScript boxes{plat::ModalScript::OtherMessages::Answer};
  const std::string file = Picture(100, 40);
  // The file name alone has 84 characters, above the limit of 78 wherever the temporary directory
  // lies. The picture is a valid one that the first test places, so only its name can be the
  // reason for the refusal.
  const std::string longName = file.substr(0, file.rfind('/') + 1) + std::string(80, 'x') + ".jpg";
  ASSERT_EQ(::rename(file.c_str(), longName.c_str()), 0);
  table.LoadGraphicIntoSlot(78, longName, 0);
  EXPECT_TRUE(placed.empty());
  EXPECT_FALSE(table.Slot(1)->inUse);
  ASSERT_EQ(boxes.messages().size(), 1u);
  EXPECT_EQ(boxes.lastMessage().text, "Der Dateiname der Grafik ist zu lang (höchstens 78 Zeichen)!");
}

TEST_F(GrafikTest, PicturesNarrowerThanFourCellsAreRefused) {
  {
    plat::ModalScript script;
    script.onMessage(
        {.caption = "Hinweis", .text = "Diese Grafik ist zu klein und kann nicht übernommen werden!"},
        plat::ModalResult::Ok);
    // 24 pixels make exactly three cells, one short of the minimum.
    table.LoadGraphicIntoSlot(78, Picture(24, 16, "schmal.jpg"), 0);
  }
  EXPECT_TRUE(placed.empty());
  EXPECT_FALSE(table.Slot(1)->inUse);
  table.LoadGraphicIntoSlot(78, Picture(30, 16), 0);  // 25 pixels make four cells
  EXPECT_EQ(placed.size(), 1u);
  EXPECT_EQ(table.Slot(1)->columns, 4);
}

TEST_F(GrafikTest, WidePicturesAreScaledToTheRoomLeft) {
  // At 8 pixels a cell the picture would need 160 columns. Fitting it to 80 columns halves it to
  // 640 by 160 pixels, which is 10 rows, so the proportions are kept.
  table.LoadGraphicIntoSlot(80, Picture(1280, 320), 0);
  const DocumentGraphicSlot* slot = table.Slot(1);
  EXPECT_EQ(slot->columns, 80);
  EXPECT_EQ(slot->rows, 10);
  EXPECT_EQ(slot->bitmap.width(), 640);
  EXPECT_EQ(slot->bitmap.height(), 160);
  EXPECT_EQ(placed.size(), 10u);
  // With no room left the picture cannot be placed.
  placed.clear();
  plat::ModalScript script;
  script.onMessage({.caption = "Hinweis", .textContains = "zu klein"}, plat::ModalResult::Ok);
  // A negative room is handled like a picture that is too narrow and gives the same message.
  table.LoadGraphicIntoSlot(-2, Picture(1280, 320), 0);
  EXPECT_TRUE(placed.empty());
}

TEST_F(GrafikTest, LongPicturesAreCutAtRow253) {
  plat::ModalScript script;
  script.onMessage({.caption = "Hinweis", .text = "Die Grafik ist zu lang und wird abgeschnitten!"},
                   plat::ModalResult::Ok);
  // 260 rows are asked for, in the smallest width accepted. The row number is one byte of the
  // picture line, and 253 is the last value below the marks 0xFE and 0xFF. Only the row count is
  // cut; the bitmap keeps its full height.
  table.LoadGraphicIntoSlot(78, Picture(32, 260 * 16), 0);
  EXPECT_EQ(table.Slot(1)->rows, 253);
  EXPECT_EQ(table.Slot(1)->bitmap.height(), 260 * 16);
  EXPECT_EQ(placed.size(), 253u);
}

TEST_F(GrafikTest, UnreadablePicturesLoadNothingAndSayNothing) {
  plat::testkit::WriteFileBytes(dir / "kaputt.jpg", "\xFF\xD8\xFF\xE0 kein Bild");
  plat::testkit::WriteFileBytes(dir / "bild.wmf", std::string(200, '\x01'));
  for (const char* name : {"kaputt.jpg", "bild.wmf", "fehlt.jpg"}) {
    table.LoadGraphicIntoSlot(78, dir / name, 0);
    // Checking slot 1 each time shows that a failed load does not use up a slot.
    EXPECT_FALSE(table.Slot(1)->inUse) << name;
  }
  EXPECT_TRUE(placed.empty());
}

TEST_F(GrafikTest, TheTwoHundredFiftySecondPictureIsTooMany) {
  const std::string file = Picture(40, 16);
  // The same file may fill any number of slots; each load takes a new one up to slot 251.
  for (int i = 0; i < kLastGraphicSlot; ++i) table.LoadGraphicIntoSlot(78, file, 0);
  EXPECT_TRUE(table.Slot(251)->inUse);
  placed.clear();
  plat::ModalScript script;
  script.onMessage({.caption = "Hinweis", .text = "Zu viele Grafiken in dem Dokument!"},
                   plat::ModalResult::Ok);
  table.LoadGraphicIntoSlot(78, file, 0);
  EXPECT_TRUE(placed.empty());
}

TEST_F(GrafikTest, SavingKeepsTheReferencesOfPicturesStillInTheDocument) {
  const std::string first = Picture(40, 16, "a.jpg"), second = Picture(40, 16, "b.jpg");
  table.LoadGraphicIntoSlot(78, first, 0);
  table.LoadGraphicIntoSlot(78, second, 0);
  // Five columns match the 40 pixel width, and the two leading blanks put the picture in the third
  // column. The reference therefore starts with slot 2 and column 3, followed by the path.
  const std::string lineOfSecond = "  " + MakePictureLine(2, 1, 5);
  EXPECT_EQ(table.BuildGraphicReference(lineOfSecond), std::string("\x02\x03") + second);
  // The lines of the first picture were deleted: its reference goes.
  table.ResetGraphicUsedFlags();
  // Saving works in three steps: clear the flags, mark the slots named by each line, then collect
  // the references. Skipping the reset would keep the references of deleted pictures.
  for (const std::string& line : {std::string("Text"), lineOfSecond}) table.MarkLineGraphicUsed(line);
  EXPECT_EQ(table.UsedGraphicReferences(), std::vector<std::string>{std::string("\x02\x03") + second});
  // Lines naming slots outside the table are ignored.
  table.MarkLineGraphicUsed("\xFF\xFC\x01  \xFE");
  // The length is given because the slot byte is zero; without it the string would end after its
  // first byte.
  table.MarkLineGraphicUsed(std::string("\xFF\x00\x01  \xFE", 6));
  EXPECT_EQ(table.UsedGraphicReferences().size(), 1u);
}

TEST_F(GrafikTest, ReadingRestoresPicturesAndReportsMissingFilesOnce) {
  const std::string file = Picture(100, 40);
  // The slot comes from the reference, so slot 5 is filled although the ones before it are empty.
  // This keeps it matching the picture lines already in the document.
  table.LoadGraphicFromLine(std::string("\x05\x01") + file);
  EXPECT_TRUE(table.Slot(5)->inUse);
  EXPECT_EQ(table.Slot(5)->columns, 13);
  EXPECT_TRUE(placed.empty());  // the document already holds the lines

  const std::string missing = dir / "weg.jpg";
  {
    plat::ModalScript script;
    script.onMessage({.caption = "Hinweis", .text = missing + " fehlt!"}, plat::ModalResult::Ok);
    table.LoadGraphicFromLine(std::string("\x06\x01") + missing);
    table.LoadGraphicFromLine(std::string("\x07\x01") + missing);  // the same name again: said once
  }
  EXPECT_FALSE(table.Slot(6)->inUse);
  // Slot 6 keeps its reference but no picture: drawing gets a null pointer, while marking and
  // saving below still work on it.
  EXPECT_TRUE(table.DrawableSlot(6, 1) == nullptr);
  // Saving the document keeps the missing picture's reference.
  table.ResetGraphicUsedFlags();
  table.MarkLineGraphicUsed(MakePictureLine(6, 1, 13));
  EXPECT_EQ(table.UsedGraphicReferences(), std::vector<std::string>{std::string("\x06\x01") + missing});
  // References to slots outside 1..251 are ignored.
  table.LoadGraphicFromLine(std::string("\xFC\x01") + file);
  EXPECT_EQ(table.Slot(252)->fileName, "");
}

TEST_F(GrafikTest, DrawableSlotsChecksSlotAndRow) {
  table.LoadGraphicIntoSlot(78, Picture(100, 40), 0);
  EXPECT_NE(table.DrawableSlot(1, 1), nullptr);
  EXPECT_NE(table.DrawableSlot(1, 3), nullptr);
  // Rows count from 1 to the picture's own 3, so both 0 and 4 give null.
  EXPECT_EQ(table.DrawableSlot(1, 0), nullptr);
  EXPECT_EQ(table.DrawableSlot(1, 4), nullptr);
  EXPECT_EQ(table.DrawableSlot(2, 1), nullptr);
  EXPECT_EQ(table.DrawableSlot(252, 1), nullptr);
  table.ClearDocumentGraphics();
  EXPECT_EQ(table.DrawableSlot(1, 1), nullptr);
}

TEST_F(GrafikTest, ChoosingAPictureUsesTheChooserAndPlacesIt) {
  std::string asked;
  table.ChoosePictureFile = [&](const std::string& directory,
                                const std::string& title) -> std::optional<std::string> {
    asked = directory + "|" + title;
    return Picture(100, 40);
  };
  table.ChooseDocumentGraphic(60);
  // Only the end of the directory is compared, since what precedes "bilder" is not this test's
  // concern.
  EXPECT_NE(asked.find("bilder\\|Grafik ausw\xE4hlen"), std::string::npos);
  EXPECT_EQ(placed.size(), 3u);
  // Without a chooser nothing happens.
  table.ChoosePictureFile = nullptr;
  table.ChooseDocumentGraphic(60);
  EXPECT_EQ(placed.size(), 3u);
}

}  // namespace
}  // namespace output
