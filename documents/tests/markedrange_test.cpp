#include <gtest/gtest.h>

#include "documents/tests/editor_fixture.h"

namespace documents::testing {
namespace {

class MarkedRangeTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    SetLine(20, kTextLine, ShortStr(16, ' ') + "Kopf");
    AddPosition(21, "P1", {"Draht"});
    SetLine(22, kTextLine, ShortStr(16, ' ') + "Langtext");
    AddPosition(23, "P2", {"Rohr", "Muffe"});
  }

  // A position line whose number column and record name the same number.
  static void AddPosition(int line, const ShortStr& number, const std::vector<ShortStr>& materials) {
    SetPosition(line, number, 1, "Leistung " + number, 5);
    PositionRecord& record = lineStore().positions[PositionIndexOfLine(line)];
    record.number = number;
    // Clearing first lets a test call this again for a line that already has materials and get
    // exactly the new list.
    record.materials.clear();
    for (const auto& name : materials)
      record.materials.push_back(MaterialNode{ShortString<18>(name), Real48(2.0L), Real48(3.5L)});
  }

  static void MarkLines(int first, int last) {
    // Cursor column 16 counts from 0, so it is the first column of the text field, column 17 in
    // Columns().
    PlaceCursor(first, 16);
    RunCommandOperation(46);
    PlaceCursor(last, 16);
    RunCommandOperation(47);
  }

  // Every position line's record carries the line's number; returns the
  // numbers in line order with their material counts.
  static std::vector<std::string> PositionsInOrder() {
    std::vector<std::string> seen;
    for (int line = 1; line <= lineStore().LineCapacity; ++line) {
      if (!IsPositionLine(line)) continue;
      const PositionRecord& record = lineStore().positions[PositionIndexOfLine(line)];
      // A record that did not move with its line shows up here, since the number is stored both in
      // the line's text and in the record.
      EXPECT_EQ(Trimmed(GetPositionNumber(line)), record.number.str()) << "line " << line;
      seen.push_back(record.number.str() + "/" + std::to_string(record.materials.size()));
    }
    return seen;
  }

  static uint32_t PrivateFormat() { return plat::Clipboard::registerFormat(kPrivateClipboardFormat); }
};

TEST_F(MarkedRangeTest, CopiedLinesPasteWithTheirPositionsAndMaterials) {
  MarkLines(21, 23);
  RunCommandOperation(41);
  ASSERT_TRUE(plat::Clipboard::hasFormat(PrivateFormat()));
  PlaceCursor(22, 16);
  RunCommandOperation(42);
  EXPECT_EQ(PositionsInOrder(), (std::vector<std::string>{"P1/1", "P1/1", "P2/2", "P2/2"}));
  EXPECT_EQ(Trimmed(LineText(23)), "Langtext");
  EXPECT_EQ(Trimmed(LineText(25)), "Langtext");
  const PositionRecord& pasted = lineStore().positions[2];
  EXPECT_EQ(pasted.materials[0].name, "Draht");
  EXPECT_EQ(pasted.materials[0].price.value(), 3.5L);
  EXPECT_EQ(pasted.marks[1], ' ');
  EXPECT_EQ(LineTypeOf(26), kShortPosition);
}

TEST_F(MarkedRangeTest, DeletingARangeTakesItsPositionRecordsAlong) {
  AddPosition(30, "P3", {});
  MarkLines(22, 23);
  // The answer is queued before the command because the question comes up while the command runs.
  boxes_.answerNext(plat::ModalResult::Yes);
  RunCommandOperation(43);
  EXPECT_EQ(PositionsInOrder(), (std::vector<std::string>{"P1/1", "P3/0"}));
  EXPECT_EQ(Trimmed(LineText(22)), "");
  // Two lines went, so P3 moved up from 30 to 28 and its record closed up behind P1's.
  EXPECT_EQ(LineTypeOf(28), kShortPosition);
  EXPECT_EQ(markState().count, 0);
  EXPECT_EQ(editor().CursorLine, 22);
  EXPECT_EQ(editor().CursorRow, 1);

  MarkLines(21, 21);
  boxes_.answerNext(plat::ModalResult::No);
  RunCommandOperation(43);
  EXPECT_EQ(PositionsInOrder(), (std::vector<std::string>{"P1/1", "P3/0"})) << "No keeps the range";
}

TEST_F(MarkedRangeTest, WithoutAMarkCopyDoesNothingAndPasteStillInserts) {
  plat::Clipboard::setText("vorher");
  PlaceCursor(21, 16);
  RunCommandOperation(41);
  EXPECT_EQ(plat::Clipboard::text(), "vorher");
  PlaceCursor(40, 16);
  RunCommandOperation(42);
  EXPECT_EQ(Trimmed(LineText(40)), "vorher");
  EXPECT_EQ(LineTypeOf(40), kTextLine);
}

TEST_F(MarkedRangeTest, PlainTextPastesInLinesOfTheTextFieldWithoutGraphicMarks) {
  const std::string longLine(50, 'x');
  plat::Clipboard::setText(
      "erste \xFE"
      "Zeile\xFF\r\n" +
      longLine + "\r\n");
  PlaceCursor(40, 16);
  RunCommandOperation(42);
  // Each graphic mark byte becomes one blank, so the text keeps its length of 13 columns.
  EXPECT_EQ(Columns(40, 17, 29), "erste  Zeile ");
  // The text field is 43 columns wide, 17 to 59. The 50 characters therefore fill one line and
  // leave 7 for the next.
  EXPECT_EQ(Columns(41, 17, 59), std::string(43, 'x'));
  EXPECT_EQ(Trimmed(LineText(42)), std::string(7, 'x'));
  EXPECT_EQ(LineTypeOf(42), kTextLine);
  // The line end that closes the clipboard text does not produce another, empty line.
  EXPECT_EQ(LineTypeOf(43), kFreeLine);
}

TEST_F(MarkedRangeTest, ABlockMarkCopiesItsColumnsAsText) {
  auto& m = markState();
  m.count = 1;
  m.marks[0] = DocumentMark{22, 19, 20, 16, 1};
  RunCommandOperation(41);
  EXPECT_EQ(plat::Clipboard::text(), "Kopf\r\nLeis\r\nLang\r\n");
}

TEST_F(MarkedRangeTest, PastesThatDoNotFitAreRefusedWhole) {
  MarkLines(21, 23);
  RunCommandOperation(41);
  // The new store is empty while the clipboard keeps its stream. Room for 3 records minus P1 and
  // P2 leaves one, but the stream brings two.
  AllocateLineStore(200, 3);
  AddPosition(21, "P1", {});
  AddPosition(22, "P2", {});
  PlaceCursor(22, 16);
  RunCommandOperation(42);
  EXPECT_TRUE(ShowedError(kErrPositionCapacity));
  EXPECT_EQ(PositionsInOrder(), (std::vector<std::string>{"P1/0", "P2/0"}));
  EXPECT_EQ(LineTypeOf(23), kFreeLine);

  AllocateLineStore(200, 50);
  SetLine(199, kTextLine, "voll");
  PlaceCursor(30, 16);
  RunCommandOperation(42);
  EXPECT_TRUE(ShowedError(kErrLineCapacity));
  EXPECT_EQ(LineTypeOf(30), kFreeLine);
}

TEST_F(MarkedRangeTest, PlainTextThatDoesNotFitIsRefusedWhole) {
  SetLine(199, kTextLine, "voll");
  plat::Clipboard::setText("eins\r\nzwei");
  PlaceCursor(40, 16);
  RunCommandOperation(42);
  EXPECT_TRUE(ShowedError(kErrLineCapacity));
  EXPECT_EQ(LineTypeOf(40), kFreeLine);
  EXPECT_EQ(Trimmed(LineText(199)), "voll");
}

TEST_F(MarkedRangeTest, CutOrForeignStreamsAreRefused) {
  const std::vector<uint8_t> good = BuildLineStream(21, 23);
  ASSERT_TRUE(ParseLineStream(good));
  // One parsed entry for each line from 21 to 23, whether it has a position record or not.
  EXPECT_EQ(ParseLineStream(good)->size(), 3u);

  std::vector<uint8_t> cut(good.begin(), good.end() - 5);
  std::vector<uint8_t> badLength = good;
  // The first four bytes hold the length of what follows, low byte first; here it is off by one.
  badLength[0] ^= 1;
  std::vector<uint8_t> noRecord = BuildLineStream(21, 21);
  noRecord.resize(4 + 4 + 81);  // the position line without its record
  // 85 is 4 + 81, the true length of the shortened stream. The length check thus passes, and only
  // the absent record can cause the refusal.
  noRecord[0] = 85;
  noRecord[1] = noRecord[2] = noRecord[3] = 0;
  std::vector<uint8_t> badKind = good;
  badKind[8] = 120;
  std::vector<uint8_t> longName = good;
  longName[8 + 81 + 1 + 2] = 40;  // the position number's length byte
  for (const auto& stream : {cut, badLength, noRecord, badKind, longName, std::vector<uint8_t>{1, 2, 3}})
    EXPECT_FALSE(ParseLineStream(stream));

  plat::Clipboard::setData(PrivateFormat(), cut);
  PlaceCursor(40, 16);
  RunCommandOperation(42);
  EXPECT_EQ(LineTypeOf(40), kFreeLine);
  EXPECT_EQ(boxes_.messages().size(), 1u);
}

TEST_F(MarkedRangeTest, LongMaterialListsCopyWhole) {
  std::vector<ShortStr> many;
  for (int k = 0; k < 500; ++k) many.push_back("Teil" + std::to_string(k));
  AddPosition(21, "P1", many);
  MarkLines(21, 21);
  RunCommandOperation(41);
  PlaceCursor(40, 16);
  RunCommandOperation(42);
  EXPECT_EQ(PositionsInOrder(), (std::vector<std::string>{"P1/500", "P2/2", "P1/500"}));
  EXPECT_EQ(lineStore().positions[3].materials.back().name, "Teil499");
}

TEST_F(MarkedRangeTest, ExtendedLayoutRefusesARangeEndingOnAPositionHead) {
  lineStore().ExtendedLayout = true;
  SetLine(24, kPositionHead, "Kopf der Position");
  plat::Clipboard::setText("bleibt");
  MarkLines(22, 24);
  RunCommandOperation(41);
  EXPECT_EQ(plat::Clipboard::text(), "bleibt");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "Positionen muessen vollstaendig markiert werden!");
}

TEST_F(MarkedRangeTest, ShiftWithCursorKeysMarksWholeLines) {
  output::TCrt crt;
  SetDocumentScreen(&crt);
  PlaceCursor(21, 16);
  crt.ShiftHeld = true;
  // The first Down starts the mark at the line the cursor leaves, 21; two steps extend it to 23.
  Key(Ext(kDown));
  Key(Ext(kDown));
  ASSERT_EQ(markState().count, 1);
  const DocumentMark m = NormalizedMark();
  EXPECT_EQ(m.startLine, 21);
  EXPECT_EQ(m.endLine, 23);
  EXPECT_EQ(m.block, 0);
  const auto marked = [&crt](int row) {
    for (const auto& run : crt.Line(row).runs)
      if (run.marked()) return true;
    return false;
  };
  EXPECT_TRUE(marked(22));
  EXPECT_FALSE(marked(24));
  crt.ShiftHeld = false;
  // A cursor key without Shift drops the mark and also takes the highlighting off the screen.
  Key(Ext(kDown));
  EXPECT_EQ(markState().count, 0);
  EXPECT_FALSE(marked(22));
}

}  // namespace
}  // namespace documents::testing
