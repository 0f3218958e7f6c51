/*
 * Checks what saving does to the file on disk, to the network locks and to the document in memory,
 * including saves that fail or are refused. The fixture answers the name chooser and the message
 * boxes and records locks, project entries and recent documents, so a test saves under a name and
 * compares what is left. Where a value must survive the file, FreshDocument empties the document
 * before it is read again. Other tests look at the records before they are written, or at the raw
 * bytes of the saved file.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "documents/doccommands.h"
#include "documents/docfile.h"
#include "documents/docsums.h"
#include "documents/tests/docfile_fixture.h"
#include "documents/totals.h"
#include "foundation/docpaths.h"
#include "output/graphicseq.h"

namespace documents {
namespace {

using plat::testkit::ReadFileBytes;
using plat::testkit::WriteFileBytes;

class DocSaveTest : public testing::DocFileFixture {};

TEST_F(DocSaveTest, AFailedSaveKeepsThePreviousFileByteForByte) {
  BuildSample();
  ASSERT_TRUE(SaveAs("sicher"));
  const std::string saved = ReadFileBytes(PathOf("sicher.qov"));
  SetLine(20, kTextLine, "Aenderung, die nicht mehr auf die Platte passt");

  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // Writing past the limit raises SIGXFSZ, which ends the process by default. Once it is ignored,
  // the write fails with an error that the save has to handle.
  auto* previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Lowers the soft limit alone, so that the old value can be set again afterwards. The limit
  // holds for the whole process and is therefore lifted before the checks.
  small.rlim_cur = 1000;
  ::setrlimit(RLIMIT_FSIZE, &small);
  boxes_.clearMessages();
  const bool saved2 = SaveAs("sicher");
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(saved2) << "a failed write is no success";
  EXPECT_EQ(ReadFileBytes(PathOf("sicher.qov")), saved);
  EXPECT_TRUE(TemporaryFiles().empty());
  const auto texts = Boxes();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Datei existiert bereits!! Überschreiben?  (J/N)");
  EXPECT_EQ(texts[1], "Fehler:  Diskette ist voll");
  EXPECT_EQ(texts[2], "Achtung: Datei wurde nicht gespeichert!");
}

TEST_F(DocSaveTest, AFailedWriteReportsItsCode) {
  ASSERT_TRUE(SaveAs("eins"));
  // A directory with the target's name makes the write fail without limits or signals. The error
  // is the first box, with its code 5 at the end of the text.
  EXPECT_TRUE(plat::CreateDirectories(PathOf("zwei.qov")));
  boxes_.clearMessages();
  EXPECT_FALSE(SaveAs("zwei"));
  EXPECT_EQ(Boxes()[0], "Fehler:  Diskettenfehler!5");
  EXPECT_EQ(documentFile().DisplayName, "eins") << "a failed save keeps the document's name";
  // The lock on the new name is gone again and the old one is still held, in step with the
  // unchanged display name.
  EXPECT_EQ(locks_.held, (std::set<ShortStr>{"QOVeins"}));
}

TEST_F(DocSaveTest, OverwritingAsksFirst) {
  ASSERT_TRUE(SaveAs("da"));
  const std::string saved = ReadFileBytes(PathOf("da.qov"));
  SetLine(20, kTextLine, "neu");
  boxes_.answerNext(plat::ModalResult::No);
  EXPECT_FALSE(SaveAs("da"));
  EXPECT_EQ(ReadFileBytes(PathOf("da.qov")), saved);
  EXPECT_EQ(plat::TestEnvironment::beeps(), 2);
  settings().AutomaticMode = true;
  documentFile().DisplayName = "da";
  boxes_.clearMessages();
  EXPECT_TRUE(SaveDocument());
  EXPECT_EQ(boxes_.messages().size(), 0u) << "the automatic transfer does not ask";
}

TEST_F(DocSaveTest, BadTypedNamesAreRefused) {
  // Wildcards, separators, a drive and a foreign extension are refused. Blanks around the name and
  // the document's own extension are accepted, as "  GROSS.QOV " shows further down.
  for (const char* name : {"a*b", "x.y", "dir/name", "c:\\z", "?"}) {
    boxes_.clearMessages();
    EXPECT_FALSE(SaveAs(name)) << name;
    EXPECT_EQ(boxes_.lastMessage().text, "Fehler:  Falscher Dateiname!") << name;
  }
  settings().noUmlauts = true;
  // \x81 is the u umlaut in the DOS code page; the escape ends before the l, which is no hex
  // digit. The same name passes as soon as noUmlauts is off.
  EXPECT_FALSE(SaveAs("m\x81ller"));
  settings().noUmlauts = false;
  EXPECT_TRUE(SaveAs("m\x81ller"));
  EXPECT_TRUE(SaveAs("  GROSS.QOV "));
  EXPECT_TRUE(foundation::DocumentFileExists(PathOf("gross.qov")));
  nextName_ = "";
  EXPECT_FALSE(SaveDocument());
}

TEST_F(DocSaveTest, ANewNameIsLockedBeforeTheOldOneIsReleased) {
  ASSERT_TRUE(SaveAs("alt"));
  locks_.calls.clear();
  ASSERT_TRUE(SaveAs("neu"));
  // If the old lock were dropped first and the new one then refused, the document would be left
  // with no lock at all. In this order a refusal leaves the old one in place.
  EXPECT_EQ(locks_.calls, (std::vector<ShortStr>{"+QOVneu", "-QOValt"}));
  locks_.calls.clear();
  ASSERT_TRUE(SaveAs("neu"));
  EXPECT_TRUE(locks_.calls.empty()) << "the same name keeps its lock";
  EXPECT_EQ(locks_.held, (std::set<ShortStr>{"QOVneu"}));
}

TEST_F(DocSaveTest, ADocumentHeldElsewhereIsNeitherReadNorSaved) {
  SetLine(1, kTextLine, "fremd");
  ASSERT_TRUE(SaveAs("fremd"));
  ASSERT_TRUE(SaveAs("meins"));
  SetLine(1, kTextLine, "meins");
  locks_.heldByOthers.insert("QOVfremd");
  locks_.held.erase("QOVfremd");
  boxes_.clearMessages();
  EXPECT_FALSE(ReadDocument(false, "fremd")) << "documents opened by name are locked too";
  EXPECT_EQ(boxes_.lastMessage().text, "Fehler: Funktion wegen Netzwerk-Konflikt abgebrochen");
  EXPECT_EQ(foundation::TrimBlanks(LineText(1)), "meins");
  EXPECT_FALSE(SaveAs("fremd"));
  EXPECT_EQ(documentFile().LockedKey, "QOVmeins");
}

TEST_F(DocSaveTest, TheRescueCopyAsksNothingAndTakesNoLock) {
  ASSERT_TRUE(SaveAs("arbeit"));
  services().stationNumber = [] { return 7; };
  // With the flag set the file name is built from the station number, RETTE and 7, so two stations
  // do not overwrite each other's copy. The document keeps its own name and lock, because work on
  // it goes on.
  documentFile().RescueFlag = true;
  locks_.calls.clear();
  boxes_.clearMessages();
  ASSERT_TRUE(SaveDocument());
  documentFile().RescueFlag = false;
  EXPECT_TRUE(foundation::DocumentFileExists(PathOf("RETTE7.QOV")));
  EXPECT_TRUE(locks_.calls.empty());
  EXPECT_EQ(boxes_.messages().size(), 0u);
  EXPECT_EQ(documentFile().DisplayName, "arbeit");
  ASSERT_TRUE(ReadDocument(false, "rette7"));
  EXPECT_TRUE(locks_.calls.empty());
  EXPECT_EQ(documentFile().DisplayName, "arbeit") << "reading the rescue file keeps the document's name";
  EXPECT_EQ(documentFile().LockedKey, "QOVarbeit");
}

TEST_F(DocSaveTest, EveryMaterialNodeIsSaved) {
  SetPosition(1, "1", 1, "a", 1);
  // The names run from A0 to A249, so the count and the last name read back show that no node was
  // dropped.
  for (int k = 0; k < 250; ++k) {
    ShortStr name = std::to_string(k);
    name.insert(name.begin(), 'A');
    lineStore().positions[1].materials.push_back(
        MaterialNode{ShortString<18>(name), Real48(1.0L), Real48(1.0L)});
  }
  lineStore().positions[1].materials.push_back(
      MaterialNode{ShortString<18>("   "), Real48(1.0L), Real48(1.0L)});
  ASSERT_TRUE(SaveAs("viel"));
  FreshDocument();
  ASSERT_TRUE(ReadDocument(false, "viel"));
  ASSERT_EQ(lineStore().positions[1].materials.size(), 250u) << "blank names are left out";
  EXPECT_EQ(lineStore().positions[1].materials[249].name, "A249");
}

TEST_F(DocSaveTest, OnlyPicturesTheLinesUseAreSaved) {
  auto& graphics = *services().graphics;
  // No line refers to the mark \x02\x01, so this picture is left out without a message. The
  // picture line set next carries \x03\x01, the mark of the second picture.
  graphics.LoadGraphicFromLine(ShortStr("\x02\x01", 2) + PictureFile("weg.jpg"));
  SetLine(5, kPictureLine, "\xFF\x03\x01    \xFE");
  // Fills the path up to 79 characters: a directory of 9 characters takes 66 x and ".jpg". The two
  // mark bytes bring the reference to 81, too long to be stored, so it is left out with a message.
  const std::string longName = ShortStr(79 - dir_.path().size() - 4, 'x') + ".jpg";
  graphics.LoadGraphicFromLine(ShortStr("\x03\x01", 2) + PictureFile(longName));
  ASSERT_EQ(graphics.UsedGraphicReferences().size(), 2u);
  const auto records = BuildDocumentRecords();
  for (const auto& r : records) EXPECT_NE(r.kind, kGraphicReferenceKind) << "no cut reference is written";
  ASSERT_EQ(boxes_.messages().size(), 1u);
  EXPECT_EQ(boxes_.lastMessage().text,
            "Grafik-Verweis zu lang, die Grafik wird nicht gespeichert: " + dir_.path() + longName);
}

TEST_F(DocSaveTest, OnlyASuccessfulSaveJoinsTheRecentDocuments) {
  ASSERT_TRUE(SaveAs("eins"));
  EXPECT_EQ(recentDocuments_, std::vector<ShortStr>{PathOf("eins.qov")});
  recentDocuments_.clear();
  EXPECT_TRUE(plat::CreateDirectories(PathOf("zwei.qov")));  // the write fails
  EXPECT_FALSE(SaveAs("zwei"));
  // Set after the failed write, so that the answer goes to the overwrite question and not to the
  // error box of that write.
  boxes_.answerNext(plat::ModalResult::No);  // overwriting refused
  EXPECT_FALSE(SaveAs("eins"));
  EXPECT_TRUE(recentDocuments_.empty());
  services().stationNumber = [] { return 3; };
  documentFile().RescueFlag = true;
  ASSERT_TRUE(SaveDocument());
  documentFile().RescueFlag = false;
  EXPECT_EQ(recentDocuments_, std::vector<ShortStr>{PathOf("RETTE3.QOV")});
}

TEST_F(DocSaveTest, TheProjectListEntryIsStoredAfterASave) {
  BuildSample();
  ASSERT_TRUE(SaveAs("projekt"));
  // The key is the file name in capitals, padded to eight characters.
  ASSERT_EQ(projects_->entries.count("PROJEKT "), 1u);
  const auto& entry = projects_->entries["PROJEKT "];
  EXPECT_EQ(entry.address[0], "Firma Muster GmbH");
  EXPECT_EQ(entry.date, "12.03.98");
  EXPECT_EQ(entry.documentNumber, "A1000");
  EXPECT_EQ(entry.customerNumber, "4711");
  EXPECT_EQ(entry.title, "ANGEBOT   ");
}

// FNV-1a of each record of a file: a changed byte names its record.
std::vector<uint32_t> RecordHashes(const std::string& bytes) {
  // A rest shorter than a record is not hashed, so the caller checks first that the file is a
  // whole number of records. The cast keeps bytes from 0x80 on from being sign-extended, and the
  // product wraps at 32 bits.
  std::vector<uint32_t> hashes;
  for (std::size_t at = 0; at + kDocumentRecordSize <= bytes.size(); at += kDocumentRecordSize) {
    uint32_t hash = 2166136261u;
    for (std::size_t k = at; k < at + kDocumentRecordSize; ++k)
      hash = (hash ^ static_cast<unsigned char>(bytes[k])) * 16777619u;
    hashes.push_back(hash);
  }
  return hashes;
}

// The bytes of a saved file, pinned record by record: lines of every kind
// moved through the record table, one still reading as the fill, a short
// line, attached texts (one longer than a record holds), positions with
// material lists (a blank node is left out), pictures, fonts, fields, jump
// marks, costing groups and amounts that are plain and that are not.
TEST_F(DocSaveTest, TheSavedFileKeepsItsBytes) {
  // A larger document saved first leaves its records in the buffer a save
  // builds the next file in: none of their bytes may show in it.
  for (int line = 1; line <= 150; ++line) {
    SetLine(line, kTextLine, ShortStr(80, 'x'));
    lineStore().AttachedLineData[line] = ShortStr(80, 'y');
  }
  for (int position = 1; position <= 40; ++position) {
    SetPosition(position, std::to_string(position), 1, ShortStr(40, 'x'), 99);
    lineStore().positions[position].materials.push_back(
        MaterialNode{ShortString<18>("Rest"), Real48(7.0L), Real48(7.0L)});
  }
  ASSERT_TRUE(SaveAs("gross"));
  FreshDocument();
  BuildSample();
  auto& store = lineStore();
  ASSERT_TRUE(InsertLines(8, 2));  // lines 8 and 9 read items never written
  store.records.PutLineArrayItem(store.LineRecordTable[6], "kurz");
  SetLineType(6, kTextLine);
  store.AttachedLineData[3] = ShortStr(90, 'a');
  store.AttachedLineData[9] = ShortStr("\x02", 1);
  // The 67 blanks put the ten characters of the amount into columns 68 to 77. Neither amount is
  // plain: one has a decimal comma, the other three decimals.
  SetLine(20, kSurchargeLine, ShortStr(67, ' ') + "       1,5");
  SetLine(21, kSurchargeLine, ShortStr(67, ' ') + "   -12.345");
  store.positions[2].materials.push_back(MaterialNode{ShortString<18>("  "), Real48(1.0L), Real48(1.0L)});
  store.positions[2].materials.push_back(
      MaterialNode{ShortString<18>("Kabel"), Real48(10.0L), Real48(0.35L)});
  ASSERT_TRUE(SaveAs("bytes"));

  std::string bytes = ReadFileBytes(PathOf("bytes.qov"));
  ASSERT_EQ(bytes.size() % kDocumentRecordSize, 0u);
  // The picture's reference holds the test directory's path: checked here,
  // then left out of the comparison.
  bool pictureSeen = false;
  for (std::size_t at = 0; at < bytes.size(); at += kDocumentRecordSize) {
    if (static_cast<uint8_t>(bytes[at]) != kGraphicReferenceKind) continue;
    DocumentFileRecord raw;
    std::memcpy(&raw, bytes.data() + at, sizeof raw);
    EXPECT_EQ(As<TextRecord>(raw).text.str(), ShortStr("\x01\x05", 2) + dir_.path() + "bild.jpg");
    // Zeros everything behind the kind byte, so the hash no longer depends on where the test
    // directory lies but still shows that a picture record stands here.
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at) + 1,
              bytes.begin() + static_cast<std::ptrdiff_t>(at + kDocumentRecordSize), '\0');
    pictureSeen = true;
  }
  EXPECT_TRUE(pictureSeen);
  // One hash for each record in file order: entry n covers the bytes from n * kDocumentRecordSize
  // on. The first entry that differs leads to the changed record, while an added or dropped record
  // shifts those after it.
  const std::vector<uint32_t> expected = {
      0x53094dca, 0xf44eb871, 0x3c1b6d9d, 0x47d5ee19, 0xec303e42, 0x6c64951e, 0xe2563021, 0xbea190e4,
      0xed480cd8, 0x566fba83, 0x5b89e99d, 0x5b89e99d, 0x78791e13, 0x5b89e99d, 0x5b89e99d, 0xcb8d9704,
      0x65d04b17, 0x353b2037, 0x2c522876, 0x5f74d5b0, 0x2df6ac3a, 0x5b89e99d, 0x122000f4, 0x5b89e99d,
      0x2ccbe1ad, 0xc25e82dd, 0x5b89e99d, 0xba88a5d1, 0xba88a5d1, 0xba88a5d1, 0x76503b49, 0x3d1fb941,
      0x2cb28ea2, 0x2ab8cef2, 0x769a77b6, 0x825125bd, 0xed40a97f, 0x9a0cbc2c, 0xb56650b2, 0x9102fb60,
      0x0aeb69be, 0x0bd87c52, 0xad9a8ed1, 0xe521a22d, 0xea4dc5dd, 0x4d017922, 0x6d94dc51, 0x85384531,
      0x5c5e31f5, 0xf9e76643, 0x2e61d5de, 0xa21f288d, 0x9e946a3d, 0x38be963f, 0xc8ee3358, 0xcb76f964,
  };
  EXPECT_EQ(RecordHashes(bytes), expected);
}

// The net amount the file's summary holds is the document's, summed as the
// lines are written: with a VAT composition (net taken from the gross),
// amounts that are not plain, and lines moved through the record table.
TEST_F(DocSaveTest, TheSummaryHoldsTheDocumentsNetAmount) {
  // Takes the amount from the records a save would write, without writing a file; -1 means that
  // there was no summary among them.
  const auto savedNet = [] {
    for (const auto& record : BuildDocumentRecords())
      if (record.kind == kSummaryKind) return As<SummaryRecord>(record).netAmountTimes10000;
    return int64_t{-1};
  };
  const auto net = [] { return std::llround(static_cast<double>(GetDocumentAmount(false) * 10000)); };
  SetPosition(3, "1", 3, "a", 12.5L);
  SetLine(4, kSurchargeLine, ShortStr(67, ' ') + "    -1,25 ");
  SetLine(5, kSurchargeLine, ShortStr(67, ' ') + "   0.005  ");
  SetLine(6, kVatLine, ShortStr(67, ' ') + "      6.00");
  EXPECT_EQ(savedNet(), net());
  // 3 x 12.50 = 37.50, and 0.005 makes it 37.505, held times 10000. The amount with the decimal
  // comma counts as nothing, and the VAT line is no part of the net.
  EXPECT_EQ(savedNet(), 375050);
  ASSERT_TRUE(InsertLines(2, 3));
  SetPosition(1, "2", 1, "b", 0.01L);
  EXPECT_EQ(savedNet(), net());
  EXPECT_EQ(savedNet(), 375150);
  // With a breakdown line the net is worked back from the gross: 37.515 + 6.00 = 43.515, and
  // 43.515 / 1.16 = 37.5129, rounded to 37.51.
  SetLine(20, kVatBreakdownLine, "");
  EXPECT_EQ(savedNet(), net());
  EXPECT_EQ(savedNet(), 375100) << "the net of the gross 43.515 at 16 %, to the cent";
}

// A closing line beyond its column is stored as it shows, ten asterisks,
// and counts at its value after the file is read again: in the sums below
// it, the document's amount and the summary the file holds.
TEST_F(DocSaveTest, AClosingLineBeyondItsColumnKeepsItsValueThroughTheFile) {
  // 100 x 50000 is 5,000,000.00, and 27.14 % of that is -1357000.00, eleven characters for the ten
  // of columns 68 to 77. This overflow makes RecalculateAllSums return false.
  SetPosition(1, "1", 100, "a", 50000);
  SetLine(2, kSurchargeLine, "        -27.14  Abschlag -27.14%");
  SetLine(3, kVatLine, ShortStr(16, ' ') + "Mehrwertsteuer 16.00%");
  SetLine(4, kSumLine, ShortStr(16, ' ') + "Summe");
  EXPECT_FALSE(RecalculateAllSums());
  ASSERT_TRUE(SaveAs("abschlag"));
  int64_t summaryNet = -1;
  const std::string bytes = ReadFileBytes(PathOf("abschlag.qov"));
  for (std::size_t at = 0; at + kDocumentRecordSize <= bytes.size(); at += kDocumentRecordSize)
    if (static_cast<uint8_t>(bytes[at]) == kSummaryKind) {
      SummaryRecord summary;
      std::memcpy(static_cast<void*>(&summary), bytes.data() + at, sizeof summary);
      summaryNet = summary.netAmountTimes10000;
    }
  EXPECT_EQ(summaryNet, int64_t{36430000000}) << "net 3,643,000.00";

  FreshDocument();
  ASSERT_TRUE(ReadDocument(false, "abschlag"));
  EXPECT_EQ(ColumnText(LineText(2), 68, 80), "*******.**   ");
  EXPECT_EQ(LineAmount(2).text(), "-1357000.00");
  // 16 % of 3,643,000.00 is 582,880.00, and together they make 4,225,880.00. Both figures come out
  // only if the line showing asterisks counts with its full value.
  EXPECT_EQ(ColumnText(LineText(3), 68, 77), " 582880.00");
  EXPECT_EQ(ColumnText(LineText(4), 68, 77), "4225880.00");
  EXPECT_EQ(Decimal::OfStored(GetDocumentAmount(false)).text(), "3643000");
  EXPECT_EQ(Decimal::OfStored(GetDocumentAmount(true)).text(), "4225880");
}

class DefaultNameTest : public testing::DocumentTest {};

// The title supplies a letter, and the number follows without its blanks: ANGEBOT with "47 11"
// becomes A4711. The letter is not simply the first of the title, since AUFTRAG gives B and
// ABSCHLAG gives R. The chooser answers with an empty name, so no save takes place.
TEST_F(DefaultNameTest, TheChooserProposesANameBuiltFromTheHead) {
  settings().defaultSaveName = true;
  headerFields()[kTitleField] = {3, 10};
  headerFields()[kDocumentNumberField] = {3, 60};
  const struct {
    const char* title;
    const char* proposal;
  } cases[] = {
      {"ANGEBOT", "A47 11"}, {"AUFTRAG", "B47 11"}, {"ABSCHLAG", "R47 11"}, {"SCHLUSSRECHNUNG", "R47 11"}};
  for (const auto& c : cases) {
    SetLine(3, kTextLine, ShortStr(9, ' ') + c.title);
    StoreLineText(3, foundation::PadRightBlanks(LineText(3).substr(0, 59), 59) + "47 11");
    proposals_.clear();
    nextName_ = "";
    EXPECT_FALSE(SaveDocument());
    ASSERT_EQ(proposals_.size(), 1u);
    ShortStr expected = c.proposal;
    expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
    EXPECT_EQ(proposals_[0], expected) << c.title;
  }
}

}  // namespace
}  // namespace documents
