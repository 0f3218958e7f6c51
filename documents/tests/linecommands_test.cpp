/*
 * Drives the editor's line commands and special functions by number, key and dialog, and checks
 * the lines, switches and message boxes they leave behind. The tests place the cursor before a
 * line command, since it acts on the cursor's line. Commands 131 to 134 delete a line, insert one,
 * clear to the end and insert a counted number; 127 starts a new document. Dialogs are answered by
 * a ModalScript, which must exist before the command that opens them.
 */
#include "documents/linecommands.h"

#include <gtest/gtest.h>

#include "documents/sonderfunktion.h"
#include "documents/tests/editor_fixture.h"

namespace documents::testing {
namespace {

class LineCommandTest : public EditorTest {
 protected:
  // Answers the line-count dialog with a text; the message boxes that followed.
  static std::vector<std::string> InsertCount(const std::string& text) {
    // The script collects the message boxes that appear while it is alive, so an error raised by
    // command 134 is returned from here. Control 100 takes the text and tag 1 accepts the form.
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    script.onForm("TFZeilen", [text](plat::Form& f) {
      plat::ui::typeInto(f, 100, text);
      plat::ui::clickTag(f, 1);
    });
    RunCommandOperation(134);
    std::vector<std::string> texts;
    for (const auto& box : script.messages()) texts.push_back(box.text);
    return texts;
  }
};

TEST_F(LineCommandTest, DeleteRemovesALineButNotAPosition) {
  SetLine(30, kTitleHead, "Titel");
  SetLine(31, kTextLine, "darunter");
  SetPosition(40, "1", 2, "Kabel", 10);
  PlaceCursor(40, 8);
  RunCommandOperation(131);
  EXPECT_EQ(LineTypeOf(40), kShortPosition);
  EXPECT_TRUE(ShowedError(kErrPositionLine));
  PlaceCursor(30, 16);
  RunCommandOperation(131);
  EXPECT_EQ(Trimmed(LineText(30)), "darunter");
  EXPECT_EQ(LineTypeOf(39), kShortPosition);
}

TEST_F(LineCommandTest, TheMaskCheckProtectsTheHeadDownToTheDocumentNumber) {
  settings().MaskCheck = true;
  headerFields()[kDocumentNumberField] = {6, 50};
  SetLine(5, kTextLine, "Kopf");
  PlaceCursor(5, 16);
  RunCommandOperation(131);
  RunCommandOperation(132);
  EXPECT_EQ(Trimmed(LineText(5)), "Kopf");
  PlaceCursor(7, 16);
  RunCommandOperation(132);
  EXPECT_EQ(LineTypeOf(8), kFreeLine);
}

TEST_F(LineCommandTest, InsertNeedsAFreeLastLineAndNotTheLastLine) {
  SetLine(30, kTextLine, "hier");
  PlaceCursor(30, 16);
  RunCommandOperation(132);
  EXPECT_EQ(Trimmed(LineText(31)), "hier");
  PlaceCursor(200, 16);
  RunCommandOperation(132);
  EXPECT_EQ(LineTypeOf(200), kFreeLine);
  SetLine(200, kTextLine, "letzte");
  PlaceCursor(31, 16);
  RunCommandOperation(132);
  EXPECT_EQ(Trimmed(LineText(31)), "hier");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(LineCommandTest, InsertWithOnlyTheLastLineFreeIsRefusedWithError50) {
  SetLine(30, kTextLine, "hier");
  SetLine(199, kTextLine, "vorletzte");
  PlaceCursor(30, 16);
  RunCommandOperation(132);
  EXPECT_TRUE(ShowedError(kErrLineCapacity));
  EXPECT_EQ(Trimmed(LineText(30)), "hier");
}

TEST_F(LineCommandTest, ClearToTheEndAsksFirst) {
  SetLine(30, kTextLine, "bleibt");
  SetLine(40, kTextLine, "weg");
  SetLine(41, kTitleHead, "weg");
  lineStore().AttachedLineData[41] = ShortStr(80, '\x03');
  PlaceCursor(40, 16);
  boxes_.answerNext(plat::ModalResult::No);
  RunCommandOperation(133);
  EXPECT_EQ(Trimmed(LineText(40)), "weg");
  boxes_.answerNext(plat::ModalResult::Yes);
  RunCommandOperation(133);
  EXPECT_EQ(Utf8(Boxes().back()), Utf8("Sind Sie sicher (J/N) ?"));
  for (int line : {40, 41, 200}) {
    EXPECT_EQ(LineTypeOf(line), kFreeLine);
    EXPECT_EQ(Trimmed(LineText(line)), "");
  }
  EXPECT_FALSE(lineStore().AttachedLineData[41]);
  EXPECT_EQ(Trimmed(LineText(30)), "bleibt");
}

TEST_F(LineCommandTest, ClearToTheEndTakesTheRecordsOfTheClearedPositions) {
  SetPosition(10, "01", 1, "bleibt", 5, kShortPosition);
  SetPosition(20, "02", 1, "weg", 7, kShortPosition);
  lineStore().positions[1].number.assign("P1");
  lineStore().positions[2].number.assign("P2");
  lineStore().positions[2].materials.push_back({});
  settings().AutomaticMode = true;
  PlaceCursor(15, 16);
  RunCommandOperation(133);
  settings().AutomaticMode = false;
  EXPECT_EQ(lineStore().positions[1].number.str(), "P1");
  EXPECT_EQ(lineStore().positions[2].number.str(), "");
  EXPECT_TRUE(lineStore().positions[2].materials.empty());
}

TEST_F(LineCommandTest, ClearToTheEndIsRefusedInsideAnExtendedPosition) {
  lineStore().ExtendedLayout = true;
  SetLine(40, kPositionHead, "Kopf");
  SetPosition(41, "1", 2, "Kabel", 10, kLongPosition);
  PlaceCursor(41, 20);
  RunCommandOperation(133);
  EXPECT_TRUE(ShowedError(kErrInsidePosition));
  EXPECT_EQ(LineTypeOf(41), kLongPosition);
}

TEST_F(LineCommandTest, InsertCountTakesTwoToTwentyFourLines) {
  SetLine(30, kTextLine, "hier");
  PlaceCursor(30, 16);
  InsertCount("1");
  InsertCount("25");
  EXPECT_EQ(Trimmed(LineText(30)), "hier");
  InsertCount("24");
  EXPECT_EQ(Trimmed(LineText(54)), "hier");
  EXPECT_EQ(LineTypeOf(30), kFreeLine);

  SetLine(177, kTextLine, "unten");  // 24 lines free after it: one too few
  PlaceCursor(54, 16);
  const auto boxes = InsertCount("24");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(Utf8(DocErrorText(kErrLineCapacity))), std::string::npos);
  EXPECT_EQ(Trimmed(LineText(54)), "hier");

  plat::ModalScript cancel(plat::ModalScript::OtherMessages::Answer);
  cancel.onForm("TFZeilen", [](plat::Form& f) {
    plat::ui::typeInto(f, 100, "5");
    plat::ui::clickTag(f, 2);
  });
  RunCommandOperation(134);
  EXPECT_EQ(Trimmed(LineText(54)), "hier");
}

class SpecialFunctionTest : public EditorTest {};

TEST_F(SpecialFunctionTest, CancelledAndUnknownNumbersDoNothing) {
  const auto before = settings().ArticleLabourMode;
  {
    plat::ModalScript script(plat::ModalScript::OtherMessages::Fail);
    script.onForm("TFSonderfunktion", [](plat::Form& f) {
      plat::ui::typeInto(f, 100, "23");
      plat::ui::clickTag(f, 2);
    });
    Key(5);
  }
  for (int number : {57, 100, 16, -3}) RunSpecialFunction(number);
  EXPECT_EQ(settings().ArticleLabourMode, before);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SpecialFunctionTest, TheDialogRunsTheNumberTypedOrChosenFromItsMenu) {
  {
    plat::ModalScript script(plat::ModalScript::OtherMessages::Fail);
    script.onForm("TFSonderfunktion", [](plat::Form& f) {
      plat::ui::typeInto(f, 100, "23");
      plat::ui::clickTag(f, 1);
    });
    RunSpecialFunction(0);
  }
  EXPECT_EQ(settings().ArticleLabourMode, 1);

  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  script.onForm("TFSonderfunktion", [](plat::Form& f) { plat::ui::clickTag(f, 12); }).onPopup("Festpreis");
  SetSpecialFunction(4, [] { settings().ArticleLabourMode = 4; });
  RunSpecialFunction(0);
  EXPECT_EQ(settings().ArticleLabourMode, 4) << "the menu's item 4 ran";
}

TEST_F(SpecialFunctionTest, SwitchesAndModes) {
  auto& s = settings();
  RunSpecialFunction(23);
  RunSpecialFunction(23);
  RunSpecialFunction(23);
  EXPECT_EQ(s.ArticleLabourMode, 0) << "0, 1, 2, 0";
  EXPECT_EQ(s.InvoiceBookMode, 2);
  RunSpecialFunction(27);
  EXPECT_EQ(s.InvoiceBookMode, 1);
  RunSpecialFunction(27);
  EXPECT_EQ(s.InvoiceBookMode, 2);
  RunSpecialFunction(19);
  RunSpecialFunction(51);
  RunSpecialFunction(52);
  RunSpecialFunction(53);
  RunSpecialFunction(79);
  RunSpecialFunction(83);
  EXPECT_TRUE(s.BarcodeSwitch && s.PrintOptionFlag50 && s.SecondPrintOption && s.CostingOption &&
              lineStore().UnitPriceOnly && s.OutsideQuotesDirectory && s.SpareSwitch);
  PlaceCursor(40, 20);
  RunSpecialFunction(82);
  EXPECT_EQ(static_cast<uint8_t>(LineText(40)[20]), 231);
  RunSpecialFunction(99);
  EXPECT_EQ(Boxes().back(), "Diese Funktion ist noch nicht eingebaut.");
}

TEST_F(SpecialFunctionTest, KeysOfOtherFunctionsReachTheirNumbers) {
  std::vector<int> ran;
  // Replaces the commands by recorders; special function 60 records -60 to tell it from the
  // command numbers. The keys are pressed in the order of the expected list, so scan 59 gives 91
  // and scan 100 gives -60.
  for (int number : {91, 92, 22, 21, 51, 52, 61, 62, 103, 65})
    SetCommand(number, [&ran, number] { ran.push_back(number); });
  SetSpecialFunction(60, [&ran] { ran.push_back(-60); });
  PlaceCursor(40, 16);
  for (int scan : {59, 60, 61, 62, 63, 64, 65, 66, 84, 90, 100}) Key(Ext(scan));
  EXPECT_EQ(ran, (std::vector<int>{91, 92, 22, 21, 51, 52, 61, 62, 103, 65, -60}));
  SetLine(40, kTextLine, "bleibt");
  PlaceCursor(40, 16);
  Key(Ext(68));  // F10 deletes the line
  EXPECT_EQ(Trimmed(LineText(40)), "");
}

TEST_F(SpecialFunctionTest, NewDocumentAsksReleasesTheLockAndStartsEmpty) {
  SetLine(30, kTextLine, "alt");
  documentFile().LockedKey = "QOVangebot";
  locks_.held.insert("QOVangebot");
  // agree is captured by reference, so the hook refuses the first run and allows the second.
  // initialised then holds a single false, which shows that the refused run did not get as far as
  // starting a document.
  bool agree = false;
  std::vector<bool> initialised;
  ShortStr caption;
  editorHooks().mayEndDocument = [&] { return agree; };
  editorHooks().initializeDocument = [&](bool start) { initialised.push_back(start); };
  services().setCaption = [&](const ShortStr& c) { caption = c; };
  RunCommandOperation(127);
  EXPECT_EQ(Trimmed(LineText(30)), "alt");
  agree = true;
  markState().count = 1;
  RunCommandOperation(127);
  EXPECT_EQ(Trimmed(LineText(30)), "");
  EXPECT_TRUE(locks_.held.empty());
  EXPECT_EQ(initialised, std::vector<bool>{false});
  EXPECT_EQ(caption, "Angebot/Rechnung");
  EXPECT_EQ(markState().count, 0);
}

TEST_F(SpecialFunctionTest, PictureRowsBecomePictureLinesWithRoomMadeFirst) {
  SetLine(51, kTextLine, "darunter");
  PlaceCursor(50, 4);
  for (int k = 1; k <= 3; ++k) PictureLineCallback(k, "#" + std::to_string(k), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(LineTypeOf(50 + k), kPictureLine);
    EXPECT_EQ(Columns(50 + k, 5, 6), "#" + std::to_string(k + 1));
  }
  EXPECT_EQ(Trimmed(LineText(53)), "darunter");

  SetLine(199, kTextLine, "voll");
  PlaceCursor(100, 4);
  SetLine(101, kTextLine, "belegt");
  for (int k = 1; k <= 3; ++k) PictureLineCallback(k, "#", 3);
  EXPECT_TRUE(ShowedError(kErrLineCapacity));
  EXPECT_EQ(LineTypeOf(100), kFreeLine) << "a picture without room writes nothing";
  EXPECT_EQ(Trimmed(LineText(101)), "belegt");
}

}  // namespace
}  // namespace documents::testing
