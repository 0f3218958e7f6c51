/*
 * Checks the commands that work on saved document files: appending a file to the open document,
 * writing a reduced copy for printing, deleting a file and rebuilding the project list. The tests
 * fill the line store by hand or through OpenDocument, put raw records into the test directory and
 * name the target through nextName_, which the file chooser returns. They then compare the line
 * store, the bytes on disk, the recorded lock calls and the boxes. Position entries are numbered
 * from 1 in the order of the position lines, so positions[2] belongs to the second one from the
 * top.
 */
#include "documents/doccombine.h"

#include <gtest/gtest.h>

#include "documents/commandtable.h"
#include "documents/currencyconv.h"
#include "documents/keyhandler.h"
#include "documents/linecolumns.h"
#include "documents/tests/doc_fixture.h"
#include "documents/totals.h"
#include "foundation/docpaths.h"

namespace documents {
namespace {

using plat::testkit::ReadFileBytes;
using plat::testkit::WriteFileBytes;
using testing::LineRecord;
using testing::RecordBytes;
using testing::WriteRecords;

class DocCombineTest : public testing::DocumentTest {
 protected:
  // The open document "offen": a text line, a position with a material and a sum.
  void OpenDocument() {
    SetLine(1, kTextLine, "Angebot");
    SetPosition(3, "1", 1, "Eigene Position", 10);
    lineStore().positions[1].number = "EIGEN";
    lineStore().positions[1].materials.push_back(
        MaterialNode{ShortString<18>("Eigen"), Real48(1.0L), Real48(1.0L)});
    SetLine(4, kSumLine, "");
    nextName_ = "offen";
    ASSERT_TRUE(SaveDocument());
    // Saving took the lock QOVoffen. The call list is emptied so that a test sees just the calls
    // of its own command; the key itself stays in locks_.held.
    locks_.calls.clear();
    boxes_.clearMessages();
  }

  std::vector<DocumentFileRecord> FileWith(std::vector<DocumentFileRecord> body,
                                           const char* signature = "kelvo5.0") {
    DocumentFileHeader header;
    header.signature = signature;
    body.insert(body.begin(), ToRaw(header));
    return body;
  }

  // A file with a position (number "FREMD", two materials), an attached
  // text, a picture line and a header field.
  void WriteOtherFile(const ShortStr& name, const char* signature = "kelvo5.0") {
    PositionFileRecord position;
    position.position.number = "FREMD";
    ArticleRecord first, second;
    first.name = "Erstes";
    first.position = 1;
    second.name = "Zweites";
    second.position = 1;
    FieldRecordName field;
    field.name = "BETREFF";
    field.line = 1;
    field.column = 1;
    WriteRecords(
        PathOf(name),
        FileWith({LineRecord(kTextLine, "Fremder Text"), LineRecord(kAttachedTextKind, "a"),
                  LineRecord(kPictureLine, "\xFF\x01\x01 \xFE"), LineRecord(kShortPosition, LineText(3)),
                  ToRaw(field), ToRaw(position), ToRaw(second), ToRaw(first)},
                 signature));
  }
};

TEST_F(DocCombineTest, CombinedLinesFollowTheLastUsedLine) {
  OpenDocument();
  WriteOtherFile("anderes.qov");
  nextName_ = "anderes";
  ASSERT_TRUE(CombineDocument());
  EXPECT_EQ(foundation::TrimBlanks(LineText(5)), "Fremder Text");
  EXPECT_EQ(lineStore().AttachedLineData[5], "a");
  EXPECT_EQ(LineTypeOf(6), kShortPosition) << "the picture line is not taken";
  EXPECT_EQ(lineStore().positions[2].number, "FREMD");
  ASSERT_EQ(lineStore().positions[2].materials.size(), 2u);
  EXPECT_EQ(lineStore().positions[2].materials[0].name, "Erstes");
  EXPECT_EQ(lineStore().positions[1].materials.size(), 1u);
  EXPECT_EQ(headerFields()[kSubjectField].line, 0) << "header fields of the combined file are not taken";
  EXPECT_EQ(ColumnText(LineText(4), 68, 77), "     10.00") << "sums recomputed";
  EXPECT_EQ(documentFile().DisplayName, "offen");
  EXPECT_EQ(documentFile().LockedKey, "QOVoffen");
  EXPECT_TRUE(locks_.calls.empty()) << "combining neither takes nor releases a lock";
}

// A combine right after a read keeps the positions read, which are decoded
// only as they are reached, and adds its own behind them.
TEST_F(DocCombineTest, ACombineAfterAReadKeepsThePositionsRead) {
  SetPosition(6, "2", 2, "Zweite Position", 4);
  lineStore().positions[2].number = "ZWEI";
  OpenDocument();
  ASSERT_TRUE(ReadDocument(false, "offen"));
  WriteOtherFile("anderes.qov");
  nextName_ = "anderes";
  ASSERT_TRUE(CombineDocument());
  const auto& positions = lineStore().positions;
  EXPECT_EQ(positions[1].number, "EIGEN");
  ASSERT_EQ(positions[1].materials.size(), 1u);
  EXPECT_EQ(positions[2].number, "ZWEI");
  EXPECT_EQ(positions[3].number, "FREMD");
  EXPECT_EQ(positions[3].materials.size(), 2u);
}

TEST_F(DocCombineTest, LayoutsMustMatchButOlderVersionsAreAccepted) {
  OpenDocument();
  // The signature kelvo5.2 marks the extended layout, which cannot be mixed with the normal layout
  // of the open document. kelvo4.9 is an older version of the normal layout and passes.
  WriteOtherFile("erweitert.qov", "kelvo5.2");
  WriteOtherFile("aelter.qov", "kelvo4.9");
  nextName_ = "erweitert";
  EXPECT_FALSE(CombineDocument());
  EXPECT_EQ(boxes_.lastMessage().text,
            "Fehler: Kombinieren von Dateien mit und ohne Format \"Erweiterung\" nicht möglich");
  nextName_ = "aelter";
  EXPECT_TRUE(CombineDocument());
}

TEST_F(DocCombineTest, AnOverflowLeavesTheDocumentAsItWas) {
  OpenDocument();
  const std::string before = RecordBytes(BuildDocumentRecords());
  std::vector<DocumentFileRecord> lines;
  // The open document uses 4 lines, and 4 + 197 = 201 is one more than the store holds.
  for (int k = 0; k < 197; ++k) lines.push_back(LineRecord(kTextLine, "x"));
  WriteRecords(PathOf("zuviel.qov"), FileWith(lines));
  // A single text line keeps the line count in range, so the positions alone decide: 1 + 50 = 51
  // against a capacity of 50.
  std::vector<DocumentFileRecord> positions{LineRecord(kTextLine, "x")};
  for (int k = 0; k < 50; ++k) positions.push_back(ToRaw(PositionFileRecord{}));
  WriteRecords(PathOf("zuvielpos.qov"), FileWith(positions));

  nextName_ = "zuviel";
  EXPECT_FALSE(CombineDocument());
  EXPECT_EQ(boxes_.lastMessage().text, "Fehler: Zeilenanzahl reicht nicht aus!");
  nextName_ = "zuvielpos";
  EXPECT_FALSE(CombineDocument());
  EXPECT_EQ(boxes_.lastMessage().text, "Fehler: Positionsanzahl reicht nicht aus!");
  EXPECT_EQ(RecordBytes(BuildDocumentRecords()), before);
}

TEST_F(DocCombineTest, AFailedCombineKeepsTheConversionStateOfTheOpenDocument) {
  OpenDocument();
  ASSERT_EQ(documentFile().ConversionState, kNoConversion);
  // In euro mode a national file would be converted: its state is taken only
  // with its content.
  foundation::config().options.euroMode = true;
  const std::string good = RecordBytes(FileWith({LineRecord(kTextLine, "gut")}));
  std::vector<DocumentFileRecord> tooManyLines;
  for (int k = 0; k <= lineStore().LineCapacity; ++k) tooManyLines.push_back(LineRecord(kTextLine, "x"));
  // The first case loses its last 10 bytes and so ends in an incomplete record. The second has
  // whole records but one line more than the capacity.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"truncated", good.substr(0, good.size() - 10)},
      {"too many lines", RecordBytes(FileWith(tooManyLines))},
  };
  for (const auto& c : cases) {
    WriteFileBytes(PathOf("kaputt.qov"), c.bytes);
    nextName_ = "kaputt";
    EXPECT_FALSE(CombineDocument()) << c.name;
    EXPECT_EQ(documentFile().ConversionState, kNoConversion) << c.name;
  }
  // The intact file does bring its conversion state along, which shows that the failed cases would
  // have changed it too if it were taken over before the content.
  WriteFileBytes(PathOf("national.qov"), good);
  nextName_ = "national";
  ASSERT_TRUE(CombineDocument());
  EXPECT_EQ(documentFile().ConversionState, kNationalToEuro);
}

// A combined file in the other currency: a unit price that shows asterisks
// is its own record's converted parts, not 0 and not the open document's.
TEST_F(DocCombineTest, AUnitPriceBeyondItsColumnIsConvertedFromItsOwnParts) {
  OpenDocument();
  // 150000.00 needs nine characters and columns 60 to 67 hold eight, so the price shows as
  // asterisks. The line is needed just for its text and is freed again before the combine.
  SetPosition(5, "9", 2, "Breit", 150000);
  const ShortStr wide = LineText(5);
  SetLine(5, kFreeLine, "");
  ASSERT_NE(ColumnText(wide, 60, 67).find('*'), ShortStr::npos);
  PositionFileRecord position;
  position.position.values[kLabourVk] = Real48(75000.0L);
  position.position.values[kMaterialVk] = Real48(75000.0L);
  WriteRecords(PathOf("breit.qov"), FileWith({LineRecord(kShortPosition, wide), ToRaw(position)}));
  foundation::config().options.euroMode = true;
  nextName_ = "breit";
  ASSERT_TRUE(CombineDocument());
  int line = 0;
  for (int i = 1; i <= lineStore().LineCapacity && line == 0; ++i)
    if (LineText(i).find("Breit") != ShortStr::npos) line = i;
  ASSERT_NE(line, 0);
  // 150000 / 1.95583 = 76693.78 fits the eight columns again, and twice that is the total
  // 153387.56.
  EXPECT_EQ(ColumnText(LineText(line), 60, 67), "76693.78");  // 150,000 DM
  EXPECT_EQ(ColumnText(LineText(line), 68, 77), " 153387.56");
  EXPECT_EQ(ColumnText(LineText(3), 60, 67), "   10.00") << "the open document's position stays";
}

// A combined file whose flat discount the conversion pushes beyond its
// column is refused with the overflow notice; the open document stays.
TEST_F(DocCombineTest, AKeptAmountBeyondItsColumnOnceConvertedRefusesTheCombine) {
  OpenDocument();
  std::vector<ShortStr> before;
  // Six lines are kept: the four of the document and two below, where the refused line would have
  // gone.
  for (int i = 1; i <= 6; ++i) before.push_back(LineText(i));
  // -600000.00 takes ten characters. Converted at 1.95583 it becomes -1173498.00, which takes
  // eleven and no longer fits.
  const ShortStr discount =
      ClosingLineText(ShortStr(16, ' ') + "Pauschale", "EUR", foundation::Decimal(-600000));
  // A euro file, read by this national installation.
  DocumentFileHeader euro;
  euro.signature = "kelvo5.0";
  euro.extensionMark[0] = '9';
  euro.extensionMark[1] = '0';
  euro.euroCurrency = 1;
  WriteRecords(PathOf("euro.qov"), {ToRaw(euro), LineRecord(kSurchargeLine, discount)});
  nextName_ = "euro";
  EXPECT_FALSE(CombineDocument());
  EXPECT_EQ(Boxes().back(), kAmountOverflowNotice);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(LineText(i), before[i - 1]) << i;
  EXPECT_EQ(documentFile().ConversionState, kNoConversion);
}

TEST_F(DocCombineTest, PrintCopyLeavesOutPositionsOfQuantityZero) {
  SetPosition(1, "1", 1, "bleibt", 10);
  SetLine(2, kTextLine, "                Langtext bleibt");
  SetPosition(3, "2", 0, "entfaellt", 10);
  SetLine(4, kTextLine, "                Langtext entfaellt");
  SetLine(5, kFreeLine, "");
  SetPosition(6, "3", 2, "bleibt auch", 10);
  SetLine(7, kSumLine, "");
  lineStore().positions[3].materials.push_back(
      MaterialNode{ShortString<18>("M3"), Real48(1.0L), Real48(1.0L)});
  documentFile().DisplayName = "offen";
  ASSERT_TRUE(PrintDocumentCopy(false));
  EXPECT_EQ(locks_.calls, (std::vector<ShortStr>{"+QOVDRUCK", "-QOVDRUCK"}));
  EXPECT_EQ(documentFile().DisplayName, "offen");

  const std::string bytes = ReadFileBytes(PathOf("DRUCK.QOV"));
  ASSERT_EQ(bytes.size() % kDocumentRecordSize, 0u);
  std::vector<DocumentFileRecord> records(bytes.size() / kDocumentRecordSize);
  std::memcpy(records.data(), bytes.data(), bytes.size());
  const auto header = As<DocumentFileHeader>(records[0]);
  EXPECT_EQ(static_cast<long long>(header.lineCount), 5u);
  EXPECT_EQ(static_cast<long long>(header.positionCount), 2u);
  std::vector<int> kinds;
  for (const auto& r : records) kinds.push_back(r.kind);
  // After the header 200 and a record of kind 202 come the five lines: position 10, text 1,
  // position 10, sum 5 and a last one of kind 0. The two 201 are the positions kept, 255 is the
  // material node.
  EXPECT_EQ(kinds, (std::vector<int>{200, 202, 10, 1, 10, 5, 0, 201, 201, 255}));
  EXPECT_EQ(As<ArticleRecord>(records[9]).position, 2) << "nodes carry their new position number";

  AllocateLineStore(200, 50);
  ASSERT_TRUE(ReadDocument(false, "druck"));
  EXPECT_EQ(ColumnText(LineText(4), 68, 77), "     30.00");
}

TEST_F(DocCombineTest, PrintCopyWithASelection) {
  SetPosition(1, "1", 1, "a", 10);
  SetPosition(2, "2", 1, "b", 20);
  SetPosition(3, "3", 1, "c", 30);
  lineStore().positions[1].number = "L-100";
  lineStore().positions[2].number = "A-200";
  lineStore().positions[3].number = "L-300";
  ShortStr answer;
  services().inputText = [&](const ShortStr&, int maxLength, ShortStr& text) {
    EXPECT_EQ(maxLength, 18);
    text = answer;
    return true;
  };
  // Gives the number of positions, not of lines, from the header of the copy on disk.
  auto keptLines = [&] {
    const std::string bytes = ReadFileBytes(PathOf("DRUCK.QOV"));
    DocumentFileRecord first;
    std::memcpy(&first, bytes.data(), sizeof first);
    return As<DocumentFileHeader>(first).positionCount;
  };
  // Blanks around the answer are cut off and * matches the rest of a number, so L-* selects L-100
  // and L-300. With No these two stay; with Yes it is A-200 alone.
  answer = " L-* ";
  boxes_.answerNext(plat::ModalResult::No);
  ASSERT_TRUE(PrintDocumentCopy(true));
  EXPECT_EQ(boxes_.lastMessage().text, "Auswahl umkehren (alle ungleich gewaehlte Nummer?");
  EXPECT_EQ(keptLines(), 2u);
  boxes_.answerNext(plat::ModalResult::Yes);
  ASSERT_TRUE(PrintDocumentCopy(true));
  EXPECT_EQ(keptLines(), 1u);
  answer = "L-100";
  boxes_.answerNext(plat::ModalResult::No);
  ASSERT_TRUE(PrintDocumentCopy(true));
  EXPECT_EQ(keptLines(), 1u);
  answer = "  ";
  EXPECT_FALSE(PrintDocumentCopy(true)) << "an empty answer ends the command";
}

TEST_F(DocCombineTest, SpecialFunctionFiftyAsksForTheSelection) {
  SetPosition(1, "1", 1, "a", 10);
  SetPosition(2, "2", 1, "b", 20);
  lineStore().positions[1].number = "L-100";
  lineStore().positions[2].number = "A-200";
  int asked = 0;
  services().inputText = [&](const ShortStr&, int, ShortStr& text) {
    ++asked;
    text = "A-200";
    return true;
  };
  // The operation is reached by its number, so it has to be registered first. The table is cleared
  // again before the ASSERT below, which on failure would leave the test and skip a later cleanup.
  RegisterEditingOperations();
  boxes_.answerNext(plat::ModalResult::No);
  RunSpecialFunctionOperation(50);
  ClearOperations();
  EXPECT_EQ(asked, 1) << "the selection is asked for";
  const std::string bytes = ReadFileBytes(PathOf("DRUCK.QOV"));
  ASSERT_GE(bytes.size(), sizeof(DocumentFileRecord));
  DocumentFileRecord first;
  std::memcpy(&first, bytes.data(), sizeof first);
  EXPECT_EQ(+As<DocumentFileHeader>(first).positionCount, 1u) << "only the selected position is in the copy";
}

TEST_F(DocCombineTest, PrintCopyInTheExtendedLayoutDecidesAtTheHeads) {
  lineStore().ExtendedLayout = true;
  SetLine(1, kPositionHead, "  01");
  SetLine(2, kTextLine, "Text eins");
  SetLine(3, kShortPosition, "");
  SetLineQuantity(3, 2, 0);
  SetLine(4, kPositionHead, "  02");
  SetLine(5, kShortPosition, "");
  SetLineQuantity(5, 2, 1);
  ASSERT_TRUE(PrintDocumentCopy(false));
  const std::string bytes = ReadFileBytes(PathOf("DRUCK.QOV"));
  std::vector<int> kinds;
  // The kind is the first byte of a record. Where char is signed, 200 would come out as -56; the
  // mask brings it back to the range 0 to 255.
  for (std::size_t at = 0; at < bytes.size(); at += kDocumentRecordSize) kinds.push_back(bytes[at] & 0xFF);
  EXPECT_EQ(kinds, (std::vector<int>{200, 202, 29, 10, 0, 201}));
}

TEST_F(DocCombineTest, PrintCopyNeedsItsLock) {
  locks_.heldByOthers.insert("QOVDRUCK");
  EXPECT_FALSE(PrintDocumentCopy(false));
  EXPECT_EQ(boxes_.lastMessage().text, "Fehler: Funktion wegen Netzwerksperre nicht ausgeführt!");
  EXPECT_FALSE(foundation::DocumentFileExists(PathOf("DRUCK.QOV")));
}

TEST_F(DocCombineTest, DeleteRemovesTheTargetAndItsEntryOnly) {
  OpenDocument();
  WriteOtherFile("alt.qov");
  // Entries are keyed by the file name in capitals, padded to eight characters. A file written
  // directly to disk has none, so it is added here.
  projects_->entries["ALT     "] = ProjectInfoRecord{};
  nextName_ = "alt";
  // The No answers the question of the first call. The second call finds no queued answer and goes
  // ahead on the script's default.
  boxes_.answerNext(plat::ModalResult::No);
  EXPECT_FALSE(DeleteDocumentFile());
  EXPECT_TRUE(foundation::DocumentFileExists(PathOf("alt.qov")));
  EXPECT_EQ(boxes_.lastMessage().text, "Löschen ?");

  EXPECT_TRUE(DeleteDocumentFile());
  EXPECT_FALSE(foundation::DocumentFileExists(PathOf("alt.qov")));
  EXPECT_EQ(projects_->deleted, (std::vector<ShortStr>{"ALT     "}));
  EXPECT_EQ(projects_->entries.count("OFFEN   "), 1u);
  // One pair of lock calls for two commands: the declined one did not reach the lock, so the
  // question comes first.
  EXPECT_EQ(locks_.calls, (std::vector<ShortStr>{"+QOValt", "-QOValt"}));
  EXPECT_EQ(documentFile().DisplayName, "offen");
  EXPECT_EQ(documentFile().LockedKey, "QOVoffen");
}

TEST_F(DocCombineTest, ADocumentHeldElsewhereIsNotDeleted) {
  OpenDocument();
  WriteOtherFile("fremd.qov");
  locks_.heldByOthers.insert("QOVfremd");
  nextName_ = "fremd";
  EXPECT_FALSE(DeleteDocumentFile());
  EXPECT_EQ(boxes_.lastMessage().text, "Fehler: Funktion wegen Netzwerk-Konflikt abgebrochen");
  EXPECT_TRUE(foundation::DocumentFileExists(PathOf("fremd.qov")));
  EXPECT_TRUE(projects_->deleted.empty());
}

TEST_F(DocCombineTest, DeletingTheOpenDocumentsFileKeepsItsLock) {
  OpenDocument();
  // The station already holds QOVoffen for the open document. Deleting the file must not lock the
  // key a second time and must not release it either, as it belongs to the open document.
  nextName_ = "offen";
  EXPECT_TRUE(DeleteDocumentFile());
  EXPECT_TRUE(locks_.calls.empty());
  EXPECT_EQ(locks_.held, (std::set<ShortStr>{"QOVoffen"}));
}

TEST_F(DocCombineTest, ReorganizingRebuildsEveryEntry) {
  headerFields()[kSubjectField] = {2, 5};
  SetLine(1, kTextLine, "    Firma Eins");
  SetLine(2, kTextLine, "    Betreff eins");
  headerFields()[kRecipientAddressField] = {1, 5};
  headerFields()[kDocumentNumberField] = {1, 60};
  // 4 + 10 + 45 = 59 characters put R-17 at column 60, where the document number field points. The
  // address starts at column 5 of the same line, and its text has to end before the number.
  SetLine(1, kTextLine, "    Firma Eins" + ShortStr(45, ' ') + "R-17");
  nextName_ = "eins";
  ASSERT_TRUE(SaveDocument());
  // A file that is not a document must be passed over without ending the run, and it gets no
  // entry.
  WriteFileBytes(PathOf("kaputt.qov"), "kein Dokument");
  projects_->entries.clear();
  ASSERT_TRUE(ReorganizeProjectList());
  EXPECT_EQ(projects_->erased, 1);
  ASSERT_EQ(projects_->entries.size(), 1u);
  const auto& entry = projects_->entries["EINS    "];
  EXPECT_EQ(entry.address[0], "Firma Eins");
  EXPECT_EQ(entry.documentNumber, "R-17");
  EXPECT_EQ(entry.subject, foundation::PadRightBlanks("Betreff eins", 36));
}

TEST_F(DocCombineTest, ReorganizingPassesOverAnAddressPlaceOutsideTheFile) {
  DocumentFileHeader header;
  header.signature = kNormalSignature;
  FieldRecordName address;
  address.name = kHeaderFieldNames[kRecipientAddressField];
  // The largest 32-bit signed number, far beyond the single text line of the file. A range check
  // that first added something to it would overflow a 32-bit int.
  address.line = 2147483647;
  address.column = 2147483647;
  WriteRecords(PathOf("wirr.qov"), {ToRaw(header), LineRecord(kTextLine, "    Firma Wirr"), ToRaw(address)});
  ASSERT_TRUE(ReorganizeProjectList());
  ASSERT_EQ(projects_->entries.size(), 1u);
  EXPECT_EQ(projects_->entries["WIRR    "].address[0], "");
}

}  // namespace
}  // namespace documents
