/*
 * Checks how a document is written to its file and read back: the order of the records, round
 * trips, damaged and cut files, capacity limits, positions with their materials, and the
 * conversion between currencies. Tests either save a document built in the line store or put raw
 * records together with FileWith, alter some of their fields and write them out before calling
 * ReadDocument. Results are looked up in the shared line store and the field, font and graphic
 * tables, in the captured message boxes and in the recorded lock calls. Loops that count boxes
 * therefore clear them before a read.
 */
#include "documents/docfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "documents/currencyconv.h"
#include "documents/doccommands.h"
#include "documents/docparse.h"
#include "documents/docsums.h"
#include "documents/linecolumns.h"
#include "documents/tests/docfile_fixture.h"
#include "documents/totals.h"
#include "foundation/docpaths.h"
#include "output/graphicseq.h"

namespace documents {
namespace {

using plat::testkit::ReadFileBytes;
using plat::testkit::WriteFileBytes;
using testing::LineRecord;

// What a damaged document file is refused with, as the box shows it.
std::string DamagedText(const std::string& file) {
  // The literal is split after the umlaut because a hex escape swallows all hex digits that follow
  // it, and the d of the next syllable is one.
  return "Fehler: Die Datei " + file +
         " ist besch\xC3\xA4"
         "digt und kann nicht gelesen werden!";
}
using testing::RecordBytes;
using testing::WriteRecords;

class DocFileTest : public testing::DocFileFixture {};

TEST_F(DocFileTest, AnEmptyDocumentHasTwoFreeLines) {
  ASSERT_TRUE(SaveAs("leer"));
  const std::string bytes = ReadFileBytes(PathOf("leer.qov"));
  // Records have one fixed size, so the offsets below are multiples of it: 0 is the file header, 1
  // the document header, 2 and 3 the two free lines, and 4 the first font. The byte at such an
  // offset is the record's kind.
  ASSERT_EQ(bytes.size() % kDocumentRecordSize, 0u);
  DocumentFileRecord first;
  // Copied out instead of cast, since the bytes of a string need not be aligned for the record
  // type.
  std::memcpy(&first, bytes.data(), sizeof first);
  const auto header = As<DocumentFileHeader>(first);
  EXPECT_EQ(static_cast<long long>(header.lineCount), 2u);
  EXPECT_EQ(static_cast<long long>(header.positionCount), 0u);
  EXPECT_EQ(header.signature, "kelvo5.0");
  EXPECT_EQ(header.customerNumber, "10000");
  EXPECT_EQ(bytes[kDocumentRecordSize], static_cast<char>(kDocumentHeaderKind));
  EXPECT_EQ(bytes[2 * kDocumentRecordSize], 0);
  EXPECT_EQ(bytes[3 * kDocumentRecordSize], 0);
  EXPECT_EQ(bytes[4 * kDocumentRecordSize], static_cast<char>(kFontKind));
  EXPECT_EQ(documentFile().DisplayName, "leer");
  EXPECT_EQ(documentFile().LockedKey, "QOVleer");
}

// A correction left open in one document must not write its line into the
// document read next.
TEST_F(DocFileTest, ReadingADocumentEndsTheExclusiveLineCorrection) {
  BuildSample();
  ASSERT_TRUE(SaveAs("muster"));
  ExclusiveLineCorrection('z');
  // Asserted first, because a correction that never started would let the last check pass without
  // proving anything.
  ASSERT_TRUE(ExclusiveLineCorrectionActive());
  ASSERT_TRUE(ReadDocument(false, "muster"));
  EXPECT_FALSE(ExclusiveLineCorrectionActive());
}

TEST_F(DocFileTest, SaveReadSaveIsByteForByte) {
  BuildSample();
  ASSERT_TRUE(SaveAs("muster"));
  const std::string first = ReadFileBytes(PathOf("muster.qov"));
  FreshDocument();
  ASSERT_TRUE(ReadDocument(false, "muster"));
  EXPECT_EQ(boxes_.messages().size(), 0u) << (boxes_.messages().size() ? boxes_.lastMessage().text : "");
  ASSERT_TRUE(SaveAs("kopie"));
  // Equal bytes also cover the parts of the records that no check below names.
  EXPECT_EQ(ReadFileBytes(PathOf("kopie.qov")), first);

  // A value that both saves drop would still give equal files, so the store is compared with the
  // sample as well.
  auto& store = lineStore();
  EXPECT_EQ(LineTypeOf(12), kLongPosition);
  EXPECT_EQ(LineTypeOf(16), kPictureLine);
  EXPECT_EQ(store.AttachedLineData[11], ShortStr("\x01\x01\x02", 3));
  ASSERT_EQ(store.positions[1].materials.size(), 3u);
  EXPECT_EQ(store.positions[1].materials[0].name, "Steckdose") << "the list keeps its order";
  EXPECT_EQ(store.positions[1].materials[2].name, "Dose");
  EXPECT_EQ(store.positions[2].number, "NYM");
  EXPECT_EQ(store.header.addressKey, "MUSTER");
  EXPECT_EQ(store.header.reserved[5], 0x5A);
  EXPECT_EQ(headerFields()[kSubjectField].line, 5);
  EXPECT_EQ(static_cast<long long>(tabStops().count), 2);
  EXPECT_EQ(static_cast<long long>(costingGroups().count), 2);
  EXPECT_EQ(services().fonts->HighestFont(), 3);
  EXPECT_EQ(services().fonts->Font(3).name, "Arial");
  ASSERT_EQ(services().graphics->UsedGraphicReferences().size(), 1u);
  EXPECT_EQ(documentAddress().current[1], foundation::PadRightBlanks("Firma Muster GmbH", 40));
  EXPECT_EQ(documentAddress().current[5], ShortStr(40, ' ')) << "line 6 of the block is the fifth line";
  // The net amount of 85.00 and 13.60 VAT, right-aligned in the ten columns of the amount.
  EXPECT_EQ(ColumnText(LineText(14), 68, 77), "     98.60");
}

TEST_F(DocFileTest, SavedRecordsFollowTheFileOrder) {
  BuildSample();
  const auto records = BuildDocumentRecords();
  std::vector<int> kinds;
  for (const auto& r : records) kinds.push_back(r.kind);
  // header, document header, 17 lines with one attached text, 4 fonts, 12
  // fields + 2 jump marks, 1 picture, 2 costing groups, summary, subject, 2
  // positions, 3 material nodes
  const std::vector<int> expected = {200, 202, 0,   0,   0,   0,   0,   0,   0,   0,   0,   10,
                                     1,   203, 9,   7,   5,   0,   150, 0,   204, 204, 204, 204,
                                     152, 152, 152, 152, 152, 152, 152, 152, 152, 152, 152, 152,
                                     152, 152, 151, 210, 210, 205, 206, 201, 201, 255, 255, 255};
  std::vector<int> withTypes = expected;
  for (int line = 1; line <= 7; ++line) withTypes[line + 1] = line == 6 ? 0 : kTextLine;
  EXPECT_EQ(kinds, withTypes);
  // Index 41 follows from the counts: 2 headers, 18 lines and attached texts, 4 fonts, 14 fields
  // and jump marks, 1 picture and 2 costing groups come before it. A record added to the sample
  // shifts it, and the 45 below too.
  const auto summary = As<SummaryRecord>(records[41]);
  EXPECT_EQ(summary.documentNumber, "A1000   ");
  EXPECT_EQ(static_cast<long long>(summary.date), foundation::DMYToDayNumber(12, 3, 1998));
  EXPECT_EQ(static_cast<long long>(summary.netAmountTimes10000), 850000) << "net 85.00";
  EXPECT_EQ(As<ArticleRecord>(records[45]).name, "Dose") << "the last node first";
}

TEST_F(DocFileTest, ExtendedLayoutTravelsWithTheFile) {
  lineStore().ExtendedLayout = true;
  SetLine(10, kPositionHead, "  01.001");
  ASSERT_TRUE(SaveAs("erw"));
  FreshDocument();
  ASSERT_TRUE(ReadDocument(false, "erw"));
  EXPECT_TRUE(lineStore().ExtendedLayout);
}

TEST_F(DocFileTest, DamagedFilesAreRefusedAndTheOpenDocumentStays) {
  // The largest store: a file with a line or a position too many is read
  // in many windows before the excess shows.
  AllocateLineStore(kMaxLineCapacity, kMaxPositionCapacity);
  BuildSample();
  ASSERT_TRUE(SaveAs("offen"));
  // The whole open document as records. A refused read must leave it able to produce exactly these
  // bytes again.
  const std::string before = RecordBytes(BuildDocumentRecords());
  const int capacity = lineStore().LineCapacity;

  std::vector<DocumentFileRecord> tooManyLines;
  // Counting from 0 up to and including the capacity gives one line more than the store can take.
  // The positions below are built the same way, behind one line.
  for (int k = 0; k <= capacity; ++k) tooManyLines.push_back(LineRecord(kTextLine, "x"));
  std::vector<DocumentFileRecord> tooManyPositions{LineRecord(0, "")};
  for (int k = 0; k <= lineStore().PositionCapacity; ++k)
    tooManyPositions.push_back(ToRaw(PositionFileRecord{}));
  DocumentFileHeader oldHeader;
  oldHeader.signature = "kelvo4.1";
  const std::string good = RecordBytes(FileWith({LineRecord(1, "gut")}));
  const std::string damaged = DamagedText("kaputt.qov");

  struct Case {
    std::string name;
    std::string bytes;
    std::string error;
  };
  // The first case loses 10 bytes, so its size is no longer a whole number of records. In the case
  // without a header the first record is a text line that merely reads like the signature, and
  // this must not pass for a header: it is refused like an older version.
  std::vector<Case> cases = {
      {"truncated", good.substr(0, good.size() - 10), damaged},
      {"empty", "", damaged},
      {"older version", RecordBytes({ToRaw(oldHeader), LineRecord(1, "alt")}),
       "Fehler: Angebot alte Version!"},
      {"no header", RecordBytes({LineRecord(1, "kelvo5.0"), LineRecord(1, "x")}),
       "Fehler: Angebot alte Version!"},
      {"too many lines", RecordBytes(FileWith(tooManyLines)), "Fehler: Zeilenanzahl reicht nicht aus!"},
      {"too many positions", RecordBytes(FileWith(tooManyPositions)),
       "Fehler: Positionsanzahl reicht nicht aus!"},
  };
  // A record of a kind no line has where the header counts a line, or a
  // header counting more lines than the file holds.
  for (const int kind : {101, 149, 199, 203, 204, 255}) {
    auto file = FileWith({LineRecord(1, "eins"), LineRecord(1, "zwei"), LineRecord(1, "drei")});
    // Index 0 is the header, so this is the second line. The header still counts three lines,
    // which puts the changed record where a line is due.
    file[2].kind = static_cast<uint8_t>(kind);
    cases.push_back({"line record of kind " + std::to_string(kind), RecordBytes(file), damaged});
  }
  auto counted = FileWith({LineRecord(1, "eins"), LineRecord(1, "zwei")});
  auto header = As<DocumentFileHeader>(counted[0]);
  // Two lines follow, so the file ends where the third one is due.
  header.lineCount = 3;
  counted[0] = ToRaw(header);
  cases.push_back({"more lines counted than held", RecordBytes(counted), damaged});
  for (const auto& c : cases) {
    WriteFileBytes(PathOf("kaputt.qov"), c.bytes);
    boxes_.clearMessages();
    // Cleared so that the comparison below sees the lock calls of this read alone.
    locks_.calls.clear();
    EXPECT_FALSE(ReadDocument(false, "kaputt")) << c.name;
    ASSERT_EQ(boxes_.messages().size(), 1u) << c.name;
    EXPECT_EQ(boxes_.lastMessage().text, c.error) << c.name;
    EXPECT_EQ(RecordBytes(BuildDocumentRecords()), before) << c.name;
    EXPECT_EQ(documentFile().DisplayName, "offen") << c.name;
    EXPECT_EQ(documentFile().LockedKey, "QOVoffen") << c.name;
    // The lock of the new file is taken for the attempt and given back on refusal. The lock of the
    // open document stays held all along, as the set checked next shows.
    EXPECT_EQ(locks_.calls, (std::vector<ShortStr>{"+QOVkaputt", "-QOVkaputt"})) << c.name;
    EXPECT_EQ(locks_.held, (std::set<ShortStr>{"QOVoffen"})) << c.name;
  }
}

// The positions of a document that was read are decoded only as they are
// reached: a read that fails after it staged positions of its own leaves
// them as the file held them.
TEST_F(DocFileTest, PositionsOfAReadDocumentOutliveAFailedRead) {
  BuildSample();
  ASSERT_TRUE(SaveAs("offen"));
  const std::string saved = ReadFileBytes(PathOf("offen.qov"));
  // The name fremd would show up in the open document if positions staged by the failing read got
  // into it.
  PositionFileRecord stranger;
  stranger.position.number = "fremd";
  std::vector<DocumentFileRecord> tooMany{LineRecord(kShortPosition, "")};
  for (int k = 0; k <= lineStore().PositionCapacity; ++k) tooMany.push_back(ToRaw(stranger));
  WriteRecords(PathOf("kaputt.qov"), FileWith(tooMany));
  ASSERT_TRUE(ReadDocument(false, "offen"));
  // Nothing may look at the positions between these two reads. A check in between would decode
  // them early, and the test would no longer cover positions still waiting to be decoded.
  ASSERT_FALSE(ReadDocument(false, "kaputt"));
  const auto& positions = lineStore().positions;
  EXPECT_EQ(positions[2].number, "NYM");
  EXPECT_EQ(positions[2].value(kMaterialVk), 3.5L);
  // The sample has two positions, while the refused file had a record for this slot too.
  EXPECT_EQ(positions[3].number, "");
  ASSERT_TRUE(SaveAs("wieder"));
  // The save writes out both positions in full, so equal bytes cover the values that were not
  // checked one by one.
  EXPECT_EQ(ReadFileBytes(PathOf("wieder.qov")), saved);
}

// A file cut anywhere before the end of its lines is refused like any other
// cut file; only a file whose header counts no lines reads as empty.
TEST_F(DocFileTest, AFileCutInOrRightAfterItsFirstRecordsIsRefused) {
  BuildSample();
  ASSERT_TRUE(SaveAs("offen"));
  const std::string whole = ReadFileBytes(PathOf("offen.qov"));
  const std::string before = RecordBytes(BuildDocumentRecords());
  const std::size_t record = kDocumentRecordSize;
  // Makes sure that the file is longer than the longest piece tried below, so that each of them is
  // a real cut.
  ASSERT_GT(whole.size(), 4 * record);
  // Goes byte by byte, so that cuts fall inside a record as well as exactly between two. At 3
  // whole records the two headers and one line are left of the 17 lines that the header counts,
  // which looks well-formed by size but must be refused too.
  for (std::size_t cut = 0; cut <= 3 * record; ++cut) {
    WriteFileBytes(PathOf("kurz.qov"), whole.substr(0, cut));
    boxes_.clearMessages();
    EXPECT_FALSE(ReadDocument(false, "kurz")) << cut;
    ASSERT_EQ(boxes_.messages().size(), 1u) << cut;
    EXPECT_EQ(boxes_.lastMessage().text, DamagedText("kurz.qov")) << cut;
    EXPECT_EQ(RecordBytes(BuildDocumentRecords()), before) << cut;
    EXPECT_EQ(documentFile().DisplayName, "offen") << cut;
  }

  // A header that counts no lines, alone or with the document header, is an
  // empty document.
  DocumentFileHeader empty;
  empty.signature = "kelvo5.0";
  empty.customerNumber = "999";
  // Both files are whole numbers of records like some of the cuts above; the difference is that
  // the count in the header is 0, so no line is missing.
  for (const std::size_t records : {1u, 2u}) {
    std::vector<DocumentFileRecord> file{ToRaw(empty)};
    if (records == 2) file.push_back(ToRaw(DocumentHeaderRecord{}));
    WriteRecords(PathOf("leer.qov"), file);
    boxes_.clearMessages();
    EXPECT_TRUE(ReadDocument(false, "leer")) << records;
    EXPECT_TRUE(boxes_.messages().empty()) << records;
    EXPECT_EQ(HighestUsedLine(), 0) << records;
    EXPECT_EQ(documentFile().DisplayName, "leer") << records;
  }
}

TEST_F(DocFileTest, AFileShortenedWhileItIsReadGivesAReadError) {
  const std::vector<DocumentFileRecord> body(5000, LineRecord(kTextLine, "x"));
  WriteRecords(PathOf("kurz.qov"), FileWith(body));
  DocumentRecordReader reader;
  ASSERT_TRUE(reader.Open(PathOf("kurz.qov")));
  ASSERT_NE(reader.Next(), nullptr);
  // Shortened after the first record was handed out. What the reader already holds in memory can
  // still be delivered, so the number of records that arrive is not fixed; the test asks just for
  // fewer than the 5001 written, header included.
  ASSERT_EQ(::truncate(PathOf("kurz.qov").c_str(), 1000 * kDocumentRecordSize), 0);
  // Starts at 1 for the record taken before the file was cut.
  int records = 1;
  while (reader.Next() != nullptr) ++records;
  // Next returns null at a regular end of the file too, so the code is what tells a failed read
  // from a finished one.
  EXPECT_NE(reader.ioCode(), 0);
  EXPECT_LT(records, 5001);
}

// A read takes the place of everything the open document held, however its
// lines were moved, each time again.
TEST_F(DocFileTest, ReadingLeavesNothingOfThePreviousDocument) {
  BuildSample();
  for (int line = 20; line <= 150; ++line) SetLine(line, kTextLine, "Zeile " + std::to_string(line));
  lineStore().AttachedLineData[1] = ShortStr("\x02\x01", 2);
  lineStore().AttachedLineData[120] = ShortStr("\x02\x02", 2);
  DeleteLines(3, 2);
  ASSERT_TRUE(InsertLines(5, 3));
  ASSERT_TRUE(SaveAs("gross"));
  // Taken after the deletion and the insertion, so it describes the moved lines as they were
  // saved.
  const std::string large = RecordBytes(BuildDocumentRecords());
  PositionFileRecord position;
  position.position.number = "K1";
  WriteRecords(PathOf("klein.qov"),
               FileWith({LineRecord(kTextLine, "klein"), LineRecord(kShortPosition, "1"), ToRaw(position)}));

  // The second round reads the large document over what the small one left, and not over the one
  // built here.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(ReadDocument(false, "gross")) << round;
    EXPECT_EQ(RecordBytes(BuildDocumentRecords()), large) << round;
    ASSERT_TRUE(ReadDocument(false, "klein")) << round;
    const auto& store = lineStore();
    EXPECT_EQ(HighestUsedLine(), 2) << round;
    EXPECT_EQ(foundation::TrimBlanks(LineText(1)), "klein") << round;
    for (int line = 1; line <= store.LineCapacity; ++line) {
      if (line > 2) {
        EXPECT_EQ(LineText(line), ShortStr(kLineWidth, ' ')) << round << " line " << line;
      }
      EXPECT_FALSE(store.AttachedLineData[line]) << round << " line " << line;
    }
    EXPECT_EQ(store.positions[1].number, "K1") << round;
    EXPECT_TRUE(store.positions[1].materials.empty()) << round;
    for (int k = 2; k <= store.PositionCapacity; ++k) {
      EXPECT_EQ(store.positions[k].number, "") << round << " position " << k;
      EXPECT_TRUE(store.positions[k].materials.empty()) << round << " position " << k;
    }
  }
}

// A document read over a full one keeps nothing of it: not a line, a type,
// an attached text (the last line's too), a position or a picture slot,
// whether the full one was built here or read from its file.
TEST_F(DocFileTest, ASmallDocumentReadOverAFullOneKeepsNothingOfIt) {
  AllocateLineStore(300, 20);
  auto& store = lineStore();
  const int capacity = store.LineCapacity;
  for (int line = 1; line <= capacity; ++line) SetLine(line, kTextLine, "voll " + std::to_string(line));
  for (int k = 1; k <= store.PositionCapacity; ++k) SetPosition(20 + k, std::to_string(k), 1, "P", 2);
  store.positions[20].materials.push_back(MaterialNode{ShortString<18>("Dose"), Real48(1.0L), Real48(2.0L)});
  // The last line and the one before it are included, since clearing that stops one line early
  // would leave their texts behind.
  for (int line : {2, 150, capacity - 1, capacity}) store.AttachedLineData[line] = ShortStr("\x01\x02", 2);
  SetLine(100, kPictureLine, "\xFF\x01\x01    \xFE");
  // This line refers to slot 7, whose picture file does not exist. The slot still keeps the file
  // name, so a slot without a usable picture has to be cleared as well as a loaded one.
  SetLine(101, kPictureLine, "\xFF\x07\x01    \xFE");
  auto& graphics = *services().graphics;
  graphics.LoadGraphicFromLine(ShortStr("\x01\x01", 2) + PictureFile("voll.jpg"));
  graphics.LoadGraphicFromLine(ShortStr("\x07\x01", 2) + PathOf("fehlt.jpg"));  // a missing picture
  ASSERT_TRUE(SaveAs("voll"));
  WriteRecords(PathOf("klein.qov"), FileWith({LineRecord(kTextLine, "klein"), LineRecord(kFreeLine, "")}));

  // The first pass reads the small file over the document built in memory, the second over the
  // same document read from its file.
  for (const bool fromFile : {false, true}) {
    if (fromFile) {
      ASSERT_TRUE(ReadDocument(false, "voll"));
    }
    // These four checks prove that the store and the slots are full at this moment. Without them
    // the emptiness checks below could pass on a store that had been empty before.
    ASSERT_EQ(foundation::TrimBlanks(LineText(capacity)), "voll 300") << fromFile;
    ASSERT_TRUE(store.AttachedLineData[capacity]) << fromFile;
    ASSERT_FALSE(output::GraphicTable().Slot(1)->bitmap.empty()) << fromFile;
    ASSERT_FALSE(output::GraphicTable().Slot(7)->fileName.empty()) << fromFile;
    ASSERT_TRUE(ReadDocument(false, "klein")) << fromFile;
    EXPECT_EQ(foundation::TrimBlanks(LineText(1)), "klein") << fromFile;
    EXPECT_EQ(LineTypeOf(1), kTextLine) << fromFile;
    const ShortStr blank(kLineWidth, ' ');
    for (int line = 1; line <= capacity; ++line) {
      if (line > 1) {
        EXPECT_EQ(LineText(line), blank) << fromFile << " line " << line;
      }
      if (line > 1) {
        EXPECT_EQ(LineTypeOf(line), kFreeLine) << fromFile << " line " << line;
      }
      // Looked up through a const view, so that the check reads the entry without using the access
      // meant for changing it.
      EXPECT_FALSE(std::as_const(store).AttachedLineData[line]) << fromFile << " line " << line;
    }
    for (int k = 1; k <= store.PositionCapacity; ++k) {
      EXPECT_EQ(store.positions[k].number, "") << fromFile << " position " << k;
      EXPECT_TRUE(store.positions[k].materials.empty()) << fromFile << " position " << k;
    }
    // Slots count from 1, so the loop includes the last number.
    for (int slot = 1; slot <= output::kGraphicSlots; ++slot) {
      const output::DocumentGraphicSlot& s = *output::GraphicTable().Slot(slot);
      EXPECT_TRUE(s.bitmap.empty()) << fromFile << " slot " << slot;
      EXPECT_EQ(s.width + s.height + s.columns + s.rows, 0) << fromFile << " slot " << slot;
      EXPECT_EQ(s.fileName, "") << fromFile << " slot " << slot;
      EXPECT_FALSE(s.inUse) << fromFile << " slot " << slot;
      EXPECT_EQ(s.reference, "") << fromFile << " slot " << slot;
    }
  }
}

TEST_F(DocFileTest, UntrustedIndexesAndLengthsAreSkippedWithOneNotice) {
  auto overlong = As<TextRecord>(LineRecord(kTextLine, "abc"));
  // Claims 200 characters in a field of 80, so the line must come out 80 long with abc at its
  // start.
  overlong.text.length = 200;
  ArticleRecord stray;
  stray.name = "weg";
  // Far beyond the positions of the store; the -1 below is the same error at the lower end.
  // Neither may be used as an index.
  stray.position = 9999;
  ArticleRecord negative;
  negative.position = -1;
  FieldRecordName field;
  field.name = "BETREFF";
  field.line = 100000;
  FontRecord font;
  font.name = "Courier";
  std::vector<DocumentFileRecord> body{LineRecord(kAttachedTextKind, "before any line"),
                                       ToRaw(overlong),
                                       LineRecord(kFreeLine, ""),
                                       ToRaw(stray),
                                       ToRaw(negative),
                                       ToRaw(field)};
  // Fonts are numbered from 0 in the order of their records, so 130 records would reach number
  // 129. The highest one kept is 127, and the last two are skipped.
  for (int k = 0; k < 130; ++k) body.push_back(ToRaw(font));
  WriteRecords(PathOf("schief.qov"), FileWith(body));

  ASSERT_TRUE(ReadDocument(false, "schief"));
  EXPECT_EQ(LineText(1).size(), 80u);
  EXPECT_EQ(LineText(1).substr(0, 3), "abc");
  EXPECT_EQ(headerFields()[kSubjectField].line, 0);
  EXPECT_EQ(services().fonts->HighestFont(), 127);
  // One box for the whole file, however many entries were skipped or cut.
  ASSERT_EQ(boxes_.messages().size(), 1u);
  EXPECT_EQ(boxes_.lastMessage().text,
            "Achtung: Die Datei enthielt ungültige Einträge, die übergangen wurden!");
}

TEST_F(DocFileTest, OverlongHeaderTextsAreCutOnReadingAndSavedCut) {
  auto records = FileWith({LineRecord(kTextLine, "kopf")});
  auto fileHeader = As<DocumentFileHeader>(records[0]);
  fileHeader.customerNumber = "4711";
  // Set after the text, because assigning the text sets the length as well. The characters stay,
  // and just the length byte is wrong.
  fileHeader.customerNumber.length = 200;
  fileHeader.addressKey.length = 99;
  records[0] = ToRaw(fileHeader);
  DocumentHeaderRecord head;
  head.header.addressKey = "MUSTER";
  head.header.addressKey.length = 255;
  // 11 and 12 lie just past the ten characters of these fields, while the 255 above is the most a
  // length byte can hold.
  head.header.customerNumber.length = 11;
  head.header.termsCode.length = 12;
  auto withHead = records;
  // The document header belongs right behind the file header. It is no line, so the line count
  // made by FileWith stays correct.
  withHead.insert(withHead.begin() + 1, ToRaw(head));

  // Without a document header the texts must come from the file header; with one, its terms code
  // is read and cut too.
  for (const auto& file : {records, withHead}) {
    const bool hasHead = file.size() > records.size();
    WriteRecords(PathOf("lang.qov"), file);
    boxes_.clearMessages();
    ASSERT_TRUE(ReadDocument(false, "lang")) << hasHead;
    ASSERT_EQ(boxes_.messages().size(), 1u) << "one notice for the cut texts; " << hasHead;
    const auto& header = lineStore().header;
    EXPECT_EQ(header.customerNumber.length, 10) << hasHead;
    EXPECT_EQ(header.addressKey.length, 20) << hasHead;
    EXPECT_EQ(header.termsCode.length, hasHead ? 10 : 0) << hasHead;

    // Saved again under the same name, because both headers on disk must now carry the cut lengths
    // and not the ones read.
    ASSERT_TRUE(SaveAs("lang")) << hasHead;
    const std::string bytes = ReadFileBytes(PathOf("lang.qov"));
    DocumentFileRecord raw[2];
    std::memcpy(static_cast<void*>(raw), bytes.data(), sizeof raw);
    const auto savedFileHeader = As<DocumentFileHeader>(raw[0]);
    const auto savedHead = As<DocumentHeaderRecord>(raw[1]).header;
    EXPECT_EQ(savedFileHeader.customerNumber.length, 10) << hasHead;
    EXPECT_EQ(savedFileHeader.addressKey.length, 20) << hasHead;
    EXPECT_EQ(savedHead.customerNumber.length, 10) << hasHead;
    EXPECT_EQ(savedHead.addressKey.length, 20) << hasHead;
    EXPECT_EQ(savedHead.termsCode.length, hasHead ? 10 : 0) << hasHead;
  }
}

TEST_F(DocFileTest, AFullDocumentCanBeReadBack) {
  const int capacity = lineStore().LineCapacity;
  SetLine(capacity, kTextLine, "letzte Zeile");
  // Puts the positions on the first lines, one on each, until the position table is full as well.
  for (int k = 1; k <= lineStore().PositionCapacity; ++k) SetPosition(k, std::to_string(k), 1, "P", 1);
  ASSERT_TRUE(SaveAs("voll"));
  const auto header = As<DocumentFileHeader>(BuildDocumentRecords()[0]);
  EXPECT_EQ(static_cast<long long>(header.lineCount), static_cast<uint32_t>(capacity))
      << "the line count stops at the capacity";
  EXPECT_EQ(static_cast<long long>(header.positionCount), 50u);
  FreshDocument();
  ASSERT_TRUE(ReadDocument(false, "voll"));
  EXPECT_EQ(foundation::TrimBlanks(LineText(capacity)), "letzte Zeile");
  // The index counts the positions down to the given line, so the last line yields all 50,
  // although it is a text line itself.
  EXPECT_EQ(PositionIndexOfLine(capacity), 50);
  EXPECT_EQ(boxes_.messages().size(), 0u);
}

TEST_F(DocFileTest, TrailingFreeLinesBeyondTheCapacityAreIgnored) {
  std::vector<DocumentFileRecord> body;
  body.push_back(LineRecord(kTextLine, "eins"));
  // With the line before it this makes capacity + 5 line records. Free lines hold nothing and can
  // be dropped past the end, whereas a single text line too many gets the file refused, as the
  // test of damaged files shows.
  for (int k = 1; k < lineStore().LineCapacity + 5; ++k) body.push_back(LineRecord(kFreeLine, ""));
  body.push_back(LineRecord(kAttachedTextKind, "attr of an ignored line"));
  WriteRecords(PathOf("lang.qov"), FileWith(body));
  ASSERT_TRUE(ReadDocument(false, "lang"));
  EXPECT_EQ(foundation::TrimBlanks(LineText(1)), "eins");
  EXPECT_EQ(boxes_.messages().size(), 0u);
}

// The lines are read as the file holds them, wherever records that are no
// lines lie among them and whatever the header counts.
TEST_F(DocFileTest, LinesAreReadAsTheFileHoldsThem) {
  AllocateLineStore(5000, 50);
  const ShortStr blanks(kLineWidth, ' ');
  // Appends the part of a blank line that the text leaves open. The text must not be longer than a
  // line, or substr throws.
  const auto padded = [&](const std::string& text) { return text + blanks.substr(text.size()); };
  const auto whole = [](char c) { return std::string(kLineWidth, c); };
  auto overlong = As<TextRecord>(LineRecord(kTextLine, "abc"));
  // Cut to the field, the length covers all 80 bytes. The 77 bytes behind abc are zero in the
  // record, so the expected line ends in zero bytes and not in the blanks that a short line is
  // filled up with.
  overlong.text.length = 200;
  PositionFileRecord position;
  position.position.number = "P1";
  std::vector<DocumentFileRecord> many;
  for (int k = 1; k <= 5000; ++k) {
    many.push_back(LineRecord(kTextLine, "Zeile " + std::to_string(k)));
    if (k == 4000) many.push_back(LineRecord(kAttachedTextKind, "an 4000"));
  }

  struct Line {
    int number;
    std::string text;
    int type;
  };
  const struct {
    const char* name;
    std::vector<DocumentFileRecord> body;
    int headerLines;  // -1: the line records of the body
    int highestLine;
    std::vector<Line> lines;
    std::vector<std::pair<int, std::string>> attached;
    // The number of message boxes the read may show. Several cut entries would still be one box.
    std::size_t notices;
  } cases[] = {
      {"short, empty and whole lines",
       {LineRecord(kTextLine, "abc"), LineRecord(kFreeLine, ""), LineRecord(kSumLine, std::string(80, 'w'))},
       -1,
       3,
       {{1, padded("abc"), kTextLine}, {2, blanks, kFreeLine}, {3, std::string(80, 'w'), kSumLine}},
       {},
       0},
      {"a length byte beyond the line",
       {ToRaw(overlong), LineRecord(kTextLine, "def")},
       -1,
       2,
       {{1, "abc" + std::string(77, '\0'), kTextLine}, {2, padded("def"), kTextLine}},
       {},
       1},
      {"an attached text among the lines",
       {LineRecord(kTextLine, "eins"), LineRecord(kTextLine, "zwei"), LineRecord(kAttachedTextKind, "anhang"),
        LineRecord(kTextLine, "drei"), LineRecord(kTextLine, "vier")},
       -1,
       4,
       {{1, padded("eins"), kTextLine}, {3, padded("drei"), kTextLine}, {4, padded("vier"), kTextLine}},
       {{2, "anhang"}},
       0},
      {"a position among the lines",
       {LineRecord(kShortPosition, "1"), ToRaw(position), LineRecord(kTextLine, "nach"),
        LineRecord(kTextLine, "ende")},
       -1,
       3,
       {{1, padded("1"), kShortPosition}, {2, padded("nach"), kTextLine}, {3, padded("ende"), kTextLine}},
       {},
       0},
      {"a header that counts fewer lines",
       {LineRecord(kTextLine, "eins"), LineRecord(kTextLine, "zwei"), LineRecord(kTextLine, "drei")},
       1,
       3,
       {{1, padded("eins"), kTextLine}, {3, padded("drei"), kTextLine}},
       {},
       0},
      {"five records before the lines",
       {ToRaw(DocumentHeaderRecord{}), LineRecord(kSubjectKind, "a"), LineRecord(kSubjectKind, "b"),
        LineRecord(kSubjectKind, "c"), LineRecord(kSubjectKind, "d"), LineRecord(kTextLine, "eins"),
        LineRecord(kTextLine, "zwei")},
       -1,
       2,
       {{1, padded("eins"), kTextLine}, {2, padded("zwei"), kTextLine}},
       {},
       0},
      {"whole lines around lines of other lengths and kinds",
       {LineRecord(kTextLine, whole('a')), LineRecord(kLongPosition, whole('b')),
        LineRecord(kTextLine, "kurz"), LineRecord(kLongPosition, whole('c')),
        LineRecord(kPictureLine, whole('d')), ToRaw(overlong), LineRecord(kSumLine, whole('e'))},
       -1,
       7,
       {{1, whole('a'), kTextLine},
        {2, whole('b'), kLongPosition},
        {3, padded("kurz"), kTextLine},
        {4, whole('c'), kLongPosition},
        {5, whole('d'), kPictureLine},
        {6, "abc" + std::string(77, '\0'), kTextLine},
        {7, whole('e'), kSumLine}},
       {},
       2},  // the overlong length, and two position lines without their records
      {"many lines, an attached text far down",
       many,
       -1,
       5000,
       {{1, padded("Zeile 1"), kTextLine},
        {3196, padded("Zeile 3196"), kTextLine},
        {3197, padded("Zeile 3197"), kTextLine},
        {4001, padded("Zeile 4001"), kTextLine},
        {5000, padded("Zeile 5000"), kTextLine}},
       {{4000, "an 4000"}},
       0},
  };
  for (const auto& c : cases) {
    auto file = FileWith(c.body);
    if (c.headerLines >= 0) {
      auto header = As<DocumentFileHeader>(file[0]);
      // A count that is too low does not end the reading: with a header that says 1, all three
      // lines arrive. A count that is too high is a damaged file, which another test covers.
      header.lineCount = static_cast<uint32_t>(c.headerLines);
      file[0] = ToRaw(header);
    }
    WriteRecords(PathOf("fall.qov"), file);
    boxes_.clearMessages();
    ASSERT_TRUE(ReadDocument(false, "fall")) << c.name;
    EXPECT_EQ(boxes_.messages().size(), c.notices) << c.name;
    EXPECT_EQ(HighestUsedLine(), c.highestLine) << c.name;
    for (const Line& line : c.lines) {
      EXPECT_EQ(LineText(line.number), line.text) << c.name << " line " << line.number;
      EXPECT_EQ(lineStore().LineType[line.number], line.type) << c.name << " line " << line.number;
    }
    EXPECT_EQ(LineText(c.highestLine + 1), blanks) << c.name;
    std::vector<std::pair<int, std::string>> attached;
    // Collects the attached texts of all lines, so one that landed on a wrong line fails the
    // comparison as well as one that is missing.
    for (int line = 1; line <= lineStore().LineCapacity; ++line)
      if (lineStore().AttachedLineData[line])
        attached.emplace_back(line, *lineStore().AttachedLineData[line]);
    EXPECT_EQ(attached, c.attached) << c.name;
  }
}

// Records handed out in a run are given back and handed out again from the
// file, not from what the window held before the run.
TEST_F(DocFileTest, TheReaderGivesRecordsBack) {
  // Plain records without a file header: the reader hands out records and does not look at what
  // they mean.
  std::vector<DocumentFileRecord> records;
  for (int k = 0; k < 5000; ++k) records.push_back(LineRecord(kTextLine, std::to_string(k)));
  WriteRecords(PathOf("satz.qov"), records);
  const auto textOf = [](const DocumentFileRecord* record) {
    // The end of the file becomes a text of its own, so a comparison fails with a readable message
    // instead of using a null pointer.
    return record == nullptr ? std::string("(none)") : As<TextRecord>(*record).text.str();
  };
  DocumentRecordReader reader;
  ASSERT_TRUE(reader.Open(PathOf("satz.qov")));
  EXPECT_EQ(textOf(reader.Next()), "0");
  std::vector<DocumentFileRecord> run(3000);
  // NextRecords fills a plain byte buffer, which must have room for the number of records asked
  // for.
  auto* into = reinterpret_cast<unsigned char*>(run.data());
  // Record 0 is gone, so these are 1, 2 and 3. Giving back two makes 2 the next one again.
  ASSERT_EQ(reader.NextRecords(into, 3), 3);
  EXPECT_EQ(textOf(&run[2]), "3");
  reader.GiveBack(2);
  EXPECT_EQ(textOf(reader.Next()), "2");
  ASSERT_EQ(reader.NextRecords(into, 3000), 3000);
  EXPECT_EQ(textOf(&run[0]), "3");
  EXPECT_EQ(textOf(&run[2999]), "3002");
  // The run ended with 3002, so five records back is 2998. After that one is read, 2999 to 4999
  // remain, which are the 2001 counted below.
  reader.GiveBack(5);
  EXPECT_EQ(textOf(reader.Next()), "2998");
  int rest = 0;
  std::string last;
  for (const DocumentFileRecord* record = reader.Next(); record != nullptr; record = reader.Next(), ++rest)
    last = textOf(record);
  EXPECT_EQ(rest, 2001);
  EXPECT_EQ(last, "4999");
  EXPECT_EQ(reader.ioCode(), 0);
  // At the end of the file a run is empty, and this is no error.
  EXPECT_EQ(reader.NextRecords(into, 10), 0);
}

TEST_F(DocFileTest, PositionRecordsAreResetAndAMismatchIsReported) {
  lineStore().positions[7].number = "alt";
  SetPosition(1, "1", 1, "a", 1);
  // Two position lines but a single position record. The read still succeeds, fills the first
  // position and reports the mismatch in one box.
  std::vector<DocumentFileRecord> body{LineRecord(kShortPosition, LineText(1)),
                                       LineRecord(kShortPosition, "x")};
  PositionFileRecord position;
  position.position.number = "neu";
  body.push_back(ToRaw(position));
  WriteRecords(PathOf("halb.qov"), FileWith(body));
  ASSERT_TRUE(ReadDocument(false, "halb"));
  EXPECT_EQ(lineStore().positions[1].number, "neu");
  EXPECT_EQ(lineStore().positions[7].number, "") << "records of the previous document are reset";
  ASSERT_EQ(boxes_.messages().size(), 1u);
  EXPECT_EQ(boxes_.lastMessage().text, "Achtung: Positionsdaten der Datei unvollständig!");
}

// Positions are taken in runs, straight from the file past what the window
// holds, however many the header counts; whatever follows a run is read as
// it stands, and the positions go into the store only with the whole file.
TEST_F(DocFileTest, PositionsAreReadAsTheFileHoldsThem) {
  constexpr int kPositions = 5000;  // more than one window holds
  // One slot more than the file has positions, so that slot 5001 can hold a leftover which the
  // read must clear.
  AllocateLineStore(200, kPositions + 1);
  const auto positionRecord = [](int k) {
    PositionFileRecord record;
    record.position.kind = kArticlePosition;
    record.position.number = "P" + std::to_string(k);
    record.position.values[kMaterialVk] = Real48(static_cast<long double>(k));
    return ToRaw(record);
  };
  const auto article = [](const char* name, int position) {
    ArticleRecord record;
    record.name = name;
    record.position = position;
    return ToRaw(record);
  };
  auto overlong = As<PositionFileRecord>(positionRecord(2));
  // The number field has room for 18 characters. The cut must not disturb the rest of the record,
  // so the value 2 is still expected for this position.
  overlong.position.number.length = 40;

  const struct {
    const char* name;
    // The count in the header is no limit and no promise: with 0, 10 or 100 too many, all 5000
    // positions must arrive.
    int headerPositions;
    int splitAfter;  // a subject record after this many positions (0: none)
    bool overlongSecond;
    std::size_t notices;
    int recordsBefore = 0;  // skipped records between the lines and the positions
  } cases[] = {
      {"as many as the header counts", kPositions, 0, false, 0},
      {"a header that counts none", 0, 0, false, 0},
      {"a header that counts fewer", 10, 0, false, 0},
      {"a header that counts more", kPositions + 100, 0, false, 0},
      {"two runs", kPositions, 3500, false, 0},
      {"a number longer than its field", kPositions, 0, true, 1},
      {"a few records before them", kPositions, 0, false, 0, 3},
      {"more records before them than a small window holds", kPositions, 0, false, 0, 700},
  };
  for (const auto& c : cases) {
    std::vector<DocumentFileRecord> body{LineRecord(kShortPosition, "1"), LineRecord(kTextLine, "text")};
    for (int k = 0; k < c.recordsBefore; ++k) body.push_back(LineRecord(kSubjectKind, "vorher"));
    for (int k = 1; k <= kPositions; ++k) {
      // Position 2 is replaced by the overlong record in the one case that asks for it.
      body.push_back(c.overlongSecond && k == 2 ? ToRaw(overlong) : positionRecord(k));
      if (k == c.splitAfter) body.push_back(LineRecord(kSubjectKind, "dazwischen"));
    }
    // Materials name their position by number, so they need not follow it: the last position gets
    // its material before the first one does.
    body.push_back(article("Dose", kPositions));
    body.push_back(article("Rahmen", 1));
    auto file = FileWith(body);
    auto header = As<DocumentFileHeader>(file[0]);
    header.positionCount = static_cast<uint32_t>(c.headerPositions);
    file[0] = ToRaw(header);
    WriteRecords(PathOf("posten.qov"), file);
    // Leftovers put in before each read: a number in the slot behind the last position, and a
    // material at position 3, for which the file has none.
    lineStore().positions[kPositions + 1].number = "alt";
    lineStore().positions[3].materials.push_back(MaterialNode{ShortString<18>("alt"), Real48(), Real48()});
    boxes_.clearMessages();
    ASSERT_TRUE(ReadDocument(false, "posten")) << c.name;
    const auto& positions = lineStore().positions;
    // Includes both sides of the split after 3500, where the subject record between the runs must
    // not cost a position or shift the ones behind it.
    for (int k : {1, 2, 3, 3196, 3197, 3500, 3501, kPositions}) {
      if (c.overlongSecond && k == 2) {
        EXPECT_EQ(positions[k].number.size(), 18u) << c.name << ": cut to its field";
      } else {
        EXPECT_EQ(positions[k].number, "P" + std::to_string(k)) << c.name << " " << k;
      }
      EXPECT_EQ(positions[k].value(kMaterialVk), k) << c.name << " " << k;
      EXPECT_EQ(positions[k].kind, kArticlePosition) << c.name << " " << k;
    }
    EXPECT_TRUE(positions[3].materials.empty()) << c.name;
    EXPECT_EQ(positions[kPositions + 1].number, "") << c.name;
    ASSERT_EQ(positions[kPositions].materials.size(), 1u) << c.name;
    EXPECT_EQ(positions[kPositions].materials[0].name, "Dose") << c.name;
    ASSERT_EQ(positions[1].materials.size(), 1u) << c.name;
    EXPECT_EQ(positions[1].materials[0].name, "Rahmen") << c.name;
    // The position lines (1) differ from the records: one notice for that,
    // one for a cut length.
    EXPECT_EQ(boxes_.messages().size(), 1u + c.notices) << c.name;
  }
}

TEST_F(DocFileTest, ReadingThePrintCopyOrAnotherCurrencyRecomputesTheSums) {
  SetPosition(1, "1", 1, "a", 100);
  SetLine(2, kSumLine, "");
  std::vector<DocumentFileRecord> body{LineRecord(kShortPosition, LineText(1)),
                                       LineRecord(kSumLine, LineText(2))};
  // The same records go out under two names, so a difference between the two reads comes from the
  // name alone. The ordinary file keeps its blank sum as it stands, while the print copy has its
  // sum worked out again.
  WriteRecords(PathOf("DRUCK.QOV"), FileWith(body));
  WriteRecords(PathOf("gleich.qov"), FileWith(body));
  ASSERT_TRUE(ReadDocument(false, "gleich"));
  EXPECT_EQ(ColumnText(LineText(2), 68, 77), ShortStr(10, ' '));
  ASSERT_TRUE(ReadDocument(false, "druck"));
  EXPECT_EQ(ColumnText(LineText(2), 68, 77), "    100.00");
  EXPECT_EQ(documentFile().LockedKey, "") << "the print copy is guarded by its own lock";
}

TEST_F(DocFileTest, ANationalFileReadInEuroModeIsConverted) {
  SetPosition(1, "1", 2, "a", 100);
  SetLine(2, kSumLine, ShortStr(59, ' ') + "DM ");
  // This line carries its amount inside the text, so the conversion has to change the number and
  // the currency name there as well as the columns.
  SetLine(3, kSurchargeLine, ShortStr(16, ' ') + "Rabatt (" + FormatFixed(-10, 11, 2) + " DM Mwst.)");
  PositionFileRecord position;
  position.position.values[kLabourVk] = Real48(100.0L);
  position.position.values[kTimeMinutes] = Real48(60.0L);
  WriteRecords(PathOf("dm.qov"),
               FileWith({LineRecord(kShortPosition, LineText(1)), LineRecord(kSumLine, LineText(2)),
                         LineRecord(kSurchargeLine, LineText(3)), ToRaw(position)}));
  auto& config = foundation::config();
  // Switched on after the lines and the file were made in marks, which is what makes the read
  // convert.
  config.options.euroMode = true;
  config.currency = foundation::CurrencyTexts{"EU", "EUR", "EURO", "DM", "DM ", "DM  "};
  ASSERT_TRUE(ReadDocument(false, "dm"));
  EXPECT_EQ(Boxes()[0], "Datei ist in nationaler Waehrung und wird nach Euro konvertiert");
  EXPECT_EQ(documentFile().ConversionState, 2);
  EXPECT_EQ(ColumnText(LineText(1), 60, 67), "   51.13");
  EXPECT_EQ(ColumnText(LineText(1), 68, 77), "    102.26");
  EXPECT_EQ(lineStore().positions[1].value(kLabourVk), Real48(51.13L).value());
  // Minutes are not money and must pass through the conversion unchanged.
  EXPECT_EQ(lineStore().positions[1].value(kTimeMinutes), 60);
  EXPECT_EQ(ColumnText(LineText(2), 60, 62), "EUR");
  EXPECT_EQ(ColumnText(LineText(2), 68, 77), "    102.26") << "sums recomputed after the conversion";
  EXPECT_NE(LineText(3).find("    -5.11 EU Mwst.)"), ShortStr::npos) << LineText(3);
}

// A unit price that shows asterisks stands for its record's parts: read in
// the other currency it is their converted sum, never 0.
TEST_F(DocFileTest, AUnitPriceBeyondItsColumnIsConvertedFromItsParts) {
  struct Case {
    Extended quantity;
    Extended parts;  // DM
    const char* price;
    const char* total;
  };
  const Case cases[] = {
      {2, 150000, "76693.78", "153387.56"},  // 76,693.7822 euro
      {3, 300000, "*****.**", "460162.68"},  // still beyond: 3 x 153,387.56
  };
  auto& config = foundation::config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.price);
    // The previous round left the euro mode on, and the line has to be built in marks.
    config.options.euroMode = false;
    SetPosition(1, "1", c.quantity, "a", c.parts);
    // The case rests on this: a price that fitted its column would be converted from the line and
    // not from the record.
    ASSERT_NE(ColumnText(LineText(1), 60, 67).find('*'), ShortStr::npos);
    PositionFileRecord position;
    // The two halves add up to the unit price, which the asterisks in the line no longer show.
    position.position.values[kLabourVk] = Real48(c.parts / 2);
    position.position.values[kMaterialVk] = Real48(c.parts / 2);
    WriteRecords(PathOf("breit.qov"), FileWith({LineRecord(kShortPosition, LineText(1)), ToRaw(position)}));
    config.options.euroMode = true;
    ASSERT_TRUE(ReadDocument(false, "breit"));
    ASSERT_EQ(documentFile().ConversionState, 2);
    // 150,000 DM become 76693.78, which just fits the eight columns. 300,000 DM become 153387.56,
    // nine characters, so the price shows asterisks again, yet the total must come from the real
    // value.
    EXPECT_EQ(foundation::TrimBlanks(ColumnText(LineText(1), 60, 67)), c.price);
    EXPECT_EQ(foundation::TrimBlanks(ColumnText(LineText(1), 68, 77)), c.total);
  }
}

// A unit price is converted as a unit price, to the cent of its exact
// value, whether it fits its column or not: never as the sum of its parts
// converted one by one, and never from parts that say another price.
TEST_F(DocFileTest, AUnitPriceIsConvertedExactlyWhetherItFitsOrNot) {
  struct Case {
    const char* name;
    bool euroFile;
    // In the second case the parts add up to 50,000 and not to the price of 60,000, so a price
    // taken from them would be noticed.
    Extended quantity, price, labourPart, materialPart;
    const char* shown;
    const char* total;
    Extended value;  // what the unit price stands for after the read
  };
  const Case cases[] = {
      // 108,153.19 DM are 55,297.8505 euro; the parts one by one give 55,297.84.
      {"beyond its column in marks", false, 9, 108153.19L, 54076.61L, 54076.58L, "55297.85", "497680.65",
       55297.85L},
      // 60,000.00 euro are 117,349.80 DM: beyond the column once converted,
      // whatever the parts (a price typed over them) say.
      {"beyond its column once converted", true, 1, 60000, 25000, 25000, "*****.**", "117349.80", 117349.80L},
  };
  auto& config = foundation::config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config.options.euroMode = c.euroFile;
    config.currency = c.euroFile ? foundation::CurrencyTexts{"EU", "EUR", "EURO", "DM", "DM ", "DM  "}
                                 : foundation::CurrencyTexts{};
    FreshDocument();
    SetPosition(1, "1", c.quantity, "a", c.price);
    lineStore().positions[1].setValue(kLabourVk, c.labourPart);
    lineStore().positions[1].setValue(kMaterialVk, c.materialPart);
    ASSERT_TRUE(SaveAs("preis"));
    // The file is read in the opposite mode to the one it was saved in, so the two cases convert
    // in both directions.
    config.options.euroMode = !c.euroFile;
    config.currency = !c.euroFile ? foundation::CurrencyTexts{"EU", "EUR", "EURO", "DM", "DM ", "DM  "}
                                  : foundation::CurrencyTexts{};
    FreshDocument();
    ASSERT_TRUE(ReadDocument(false, "preis"));
    ASSERT_NE(documentFile().ConversionState, kNoConversion);
    EXPECT_EQ(foundation::TrimBlanks(ColumnText(LineText(1), 60, 67)), c.shown);
    EXPECT_EQ(foundation::TrimBlanks(ColumnText(LineText(1), 68, 77)), c.total);
    // The value behind the line must be exact even where its column shows asterisks: in the second
    // case 117,349.80 is still found.
    EXPECT_EQ(LineUnitPriceValue(1), foundation::Decimal::OfStored(c.value));
  }
}

// An amount a line keeps that the conversion pushes beyond its column would
// count 0 and a save would store its asterisks: the read is refused with the
// overflow notice, and the open document stays as it was.
TEST_F(DocFileTest, AKeptAmountThatTheConversionPushesBeyondItsColumnRefusesTheRead) {
  auto& config = foundation::config();
  config.options.euroMode = true;
  config.currency = foundation::CurrencyTexts{"EU", "EUR", "EURO", "DM", "DM ", "DM  "};
  SetPosition(1, "1", 10, "Anlage", 70000);
  // -600,000.00 euro are -1,173,498.00 DM. Written without separators that takes 11 characters,
  // one more than columns 68 to 77 offer. The position total of 700,000.00 euro becomes 1369081.00
  // and still fits, so it is the surcharge that gets the file refused.
  SetLine(2, kSurchargeLine,
          ClosingLineText(ShortStr(16, ' ') + "Pauschale", "EUR", foundation::Decimal(-600000)));
  SetLine(3, kVatLine, "");
  SetLine(4, kSumLine, "");
  EXPECT_TRUE(RecalculateAllSums());
  ASSERT_TRUE(SaveAs("pauschal"));
  config.options.euroMode = false;
  config.currency = foundation::CurrencyTexts{};
  FreshDocument();
  // A document the refused file could not have produced: its first line is a position there, and
  // its second line is not free.
  SetLine(1, kTextLine, "offen");
  EXPECT_FALSE(ReadDocument(false, "pauschal"));
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back(), kAmountOverflowNotice);
  EXPECT_EQ(LineText(1), PadLine("offen"));
  EXPECT_EQ(LineTypeOf(2), kFreeLine);
}

TEST_F(DocFileTest, AFileOfTheSameCurrencyIsNotConverted) {
  SetPosition(1, "1", 1, "a", 100);
  ASSERT_TRUE(SaveAs("gleich"));
  // Kept before FreshDocument wipes the store, to compare the line that was saved with the one
  // read.
  const ShortStr line = LineText(1);
  FreshDocument();
  ASSERT_TRUE(ReadDocument(false, "gleich"));
  EXPECT_EQ(LineText(1), line);
  EXPECT_EQ(documentFile().ConversionState, 0);
  EXPECT_EQ(boxes_.messages().size(), 0u);
}

TEST_F(DocFileTest, AnotherVatRateIsReported) {
  ASSERT_TRUE(SaveAs("mwst"));
  // Changed between the save and the read, so the rate in the file and the configured one differ.
  // The document is still read, and the box is just a notice.
  foundation::config().vatRate = Real48(19.0L);
  ASSERT_TRUE(ReadDocument(false, "mwst"));
  EXPECT_EQ(Boxes()[0], "Dokument wurde mit anderem Mwst.-Satz erstellt. Bitte kontrollieren!");
}

TEST_F(DocFileTest, ScreenFontsZeroToTwoStayTheScreens) {
  std::vector<DocumentFileRecord> body{LineRecord(kTextLine, "x")};
  for (const char* name : {"eins", "zwei", "drei", "vier"}) {
    FontRecord font;
    font.name = name;
    body.push_back(ToRaw(font));
  }
  WriteRecords(PathOf("fonts.qov"), FileWith(body));
  // Remembered before the read, because the file brings a font of its own for number 1.
  const DocumentFont screenFont = services().fonts->Font(1);
  ASSERT_TRUE(ReadDocument(false, "fonts"));
  EXPECT_EQ(services().fonts->Font(1), screenFont);
  EXPECT_EQ(services().fonts->HighestFont(), 3);
  // The four records stand for the fonts 0 to 3. The first three give way to the fonts of the
  // screen, so the fourth is the one that gets through.
  EXPECT_EQ(services().fonts->Font(3).name, "vier");
}

TEST_F(DocFileTest, TwentyOneJumpMarksInAFile) {
  std::vector<DocumentFileRecord> body{LineRecord(kTextLine, "x")};
  for (int k = 1; k <= 21; ++k) {
    FieldRecordName mark;
    mark.name = "SPRUNGMARKE";
    mark.line = k;
    body.push_back(ToRaw(mark));
  }
  WriteRecords(PathOf("marken.qov"), FileWith(body));
  ASSERT_TRUE(ReadDocument(false, "marken"));
  // The 21st mark is dropped, and the document is read all the same.
  EXPECT_EQ(static_cast<long long>(tabStops().count), 20);
  EXPECT_EQ(boxes_.lastMessage().text,
            "Zu viele Sprungmarken in dem Dokument definiert! Es sind 21, nur die ersten 20 gelten.");
}

// Thousands of jump marks: one notice with their count, not one box per
// mark dropped; the read goes on to the records after them.
TEST_F(DocFileTest, ThousandsOfJumpMarksAreToldOnceWithTheirCount) {
  std::vector<DocumentFileRecord> body{LineRecord(kTextLine, "x")};
  for (int k = 1; k <= 20807; ++k) {
    FieldRecordName mark;
    mark.name = "SPRUNGMARKE";
    mark.line = 1 + k % 150;
    body.push_back(ToRaw(mark));
  }
  FieldRecordName commission;
  commission.name = "KOMMISSION";
  commission.line = 7;
  commission.column = 30;
  body.push_back(ToRaw(commission));
  body.push_back(LineRecord(kTextLine, "danach"));
  WriteRecords(PathOf("marken.qov"), FileWith(body));
  ASSERT_TRUE(ReadDocument(false, "marken"));
  ASSERT_EQ(boxes_.messages().size(), 1u);
  EXPECT_EQ(boxes_.lastMessage().text,
            "Zu viele Sprungmarken in dem Dokument definiert! Es sind 20807, nur die ersten 20 gelten.");
  EXPECT_EQ(static_cast<long long>(tabStops().count), 20);
  EXPECT_EQ(GetJumpMarkInfo(20).line, 21);
  EXPECT_EQ(headerFields()[kCommissionField].line, 7);
  EXPECT_EQ(headerFields()[kCommissionField].column, 30);
  EXPECT_EQ(foundation::TrimBlanks(LineText(2)), "danach");
}

TEST_F(DocFileTest, AMissingFileIsError6) {
  EXPECT_FALSE(ReadDocument(false, "nichtda"));
  EXPECT_EQ(boxes_.lastMessage().text, "Fehler:  Datei existiert nicht!");
  // The failed attempt must not leave a lock behind for a file that is not there.
  EXPECT_TRUE(locks_.held.empty());
}

// A name in another case than the file's on disk, with or without its
// directory, reads the file the name finds there, and the document is then
// that file's, by its name on disk.
TEST_F(DocFileTest, ANameInAnotherCaseReadsTheFileOnDisk) {
  const std::string archive = dir_.path() + "Archiv/";
  ASSERT_TRUE(plat::CreateDirectories(archive));
  // The same file name in two folders with different texts, so the text tells which of the two was
  // read.
  WriteRecords(PathOf("ANGEBOT.QOV"), FileWith({LineRecord(kTextLine, "im Angebotsordner")}));
  WriteRecords(archive + "ANGEBOT.QOV", FileWith({LineRecord(kTextLine, "im Archiv")}));
  const struct {
    std::string name;
    const char* text;
    std::string file;
  } cases[] = {
      {"angebot", "im Angebotsordner", PathOf("ANGEBOT.QOV")},
      {"Angebot.QOV", "im Angebotsordner", PathOf("ANGEBOT.QOV")},
      {archive + "angebot", "im Archiv", archive + "ANGEBOT.QOV"},
      {dir_.path() + "ARCHIV/Angebot.qov", "im Archiv", archive + "ANGEBOT.QOV"},
  };
  for (const auto& c : cases) {
    // Overwritten before each read, since the first two cases expect the same text and the second
    // could otherwise pass on what the first one left.
    StoreLineText(1, "vorher");
    ASSERT_TRUE(ReadDocument(false, c.name)) << c.name;
    EXPECT_EQ(foundation::TrimBlanks(LineText(1)), c.text) << c.name;
    // The full path as it is spelled on disk. The last case differs from it in the folder's name
    // as well as in the file's.
    EXPECT_EQ(documentFile().FileName, c.file) << c.name;
  }
}

}  // namespace
}  // namespace documents
