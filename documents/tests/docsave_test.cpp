#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "documents/doccommands.h"
#include "documents/docfile.h"
#include "documents/tests/docfile_fixture.h"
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
  auto* previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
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
  plat::CreateDirectories(PathOf("zwei.qov"));
  boxes_.clearMessages();
  EXPECT_FALSE(SaveAs("zwei"));
  EXPECT_EQ(Boxes()[0], "Fehler:  Diskettenfehler!5");
  EXPECT_EQ(documentFile().DisplayName, "eins") << "a failed save keeps the document's name";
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
  for (const char* name : {"a*b", "x.y", "dir/name", "c:\\z", "?"}) {
    boxes_.clearMessages();
    EXPECT_FALSE(SaveAs(name)) << name;
    EXPECT_EQ(boxes_.lastMessage().text, "Fehler:  Falscher Dateiname!") << name;
  }
  settings().noUmlauts = true;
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
  graphics.LoadGraphicFromLine(ShortStr("\x02\x01", 2) + PictureFile("weg.jpg"));
  SetLine(5, kPictureLine, "\xFF\x03\x01    \xFE");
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
  plat::CreateDirectories(PathOf("zwei.qov"));  // the write fails
  EXPECT_FALSE(SaveAs("zwei"));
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
  ASSERT_EQ(projects_->entries.count("PROJEKT "), 1u);
  const auto& entry = projects_->entries["PROJEKT "];
  EXPECT_EQ(entry.address[0], "Firma Muster GmbH");
  EXPECT_EQ(entry.date, "12.03.98");
  EXPECT_EQ(entry.documentNumber, "A1000");
  EXPECT_EQ(entry.customerNumber, "4711");
  EXPECT_EQ(entry.title, "ANGEBOT   ");
}

class DefaultNameTest : public testing::DocumentTest {};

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
    SaveDocument();
    ASSERT_EQ(proposals_.size(), 1u);
    ShortStr expected = c.proposal;
    expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
    EXPECT_EQ(proposals_[0], expected) << c.title;
  }
}

}  // namespace
}  // namespace documents
