/*
 * Checks the project list entry of a document: how it is built from the header fields, how its key
 * is formed, and how it is stored, replaced and deleted. The first fixture works on the entries
 * held in memory by projects_, the second on the real ISAM files, where Entry opens the set, looks
 * up one key and closes it again. Storing and deleting form the key the same way, which is what
 * makes a second save replace the first.
 */
#include "documents/projinfo.h"

#include <gtest/gtest.h>

#include "documents/tests/doc_fixture.h"
#include "foundation/docpaths.h"
#include "foundation/isamretry.h"
#include "foundation/pathslots.h"
#include "foundation/tests/brokenheaderwrite.h"
#include "platform/io/filetap.h"

namespace documents {
namespace {

using documents::ShortStr;

class ProjectInfoTest : public documents::testing::DocumentTest {};

TEST_F(ProjectInfoTest, TheEntryOfTheOpenDocument) {
  auto& fields = documents::headerFields();
  // A field is a line and a column counted from 1, so 59 blanks put the date at column 60.
  fields[documents::kDateField] = {2, 60};
  fields[documents::kTitleField] = {3, 10};
  fields[documents::kDocumentNumberField] = {3, 60};
  fields[documents::kSubjectField] = {5, 5};
  SetLine(2, documents::kTextLine, ShortStr(59, ' ') + "01.02.03");
  // The 9 blanks, 12 characters of title and 38 blanks fill columns 1 to 59, so the document
  // number's field starts at the blank before R-5, which is trimmed away.
  SetLine(3, documents::kTextLine, ShortStr(9, ' ') + "RECHNUNG NR." + ShortStr(38, ' ') + " R-5");
  SetLine(5, documents::kTextLine, "    " + ShortStr(50, 'S'));
  auto& address = documents::documentAddress().current;
  // Address lines count from 1 here and from 0 in the record; the empty third line keeps its
  // place, so the town lands at index 3.
  address[1] = "   Herrn  ";
  address[2] = "Max Muster";
  address[4] = "12345 Ort";
  documents::lineStore().header.customerNumber = " 4711 ";
  documents::documentFile().DisplayName = "Rechnung1";
  plat::testkit::WriteFileBytes(
      foundation::config().pathTable[foundation::kDocumentDirectory] + "RECHNUNG1.QOV", "");

  const ProjectInfoRecord record = BuildProjectInfo();
  EXPECT_EQ(record.fileKey, "RECHNUNG") << "the stem of the file on disk, cut to 8";
  EXPECT_EQ(record.address[0], "Herrn");
  EXPECT_EQ(record.address[1], "Max Muster");
  EXPECT_EQ(record.address[3], "12345 Ort");
  EXPECT_EQ(record.date, "01.02.03");
  // The title is cut to 10 characters and the subject below to 36 of its 50.
  EXPECT_EQ(record.title, "RECHNUNG N");
  EXPECT_EQ(record.documentNumber, "R-5");
  EXPECT_EQ(record.customerNumber, "4711");
  EXPECT_EQ(record.subject, ShortStr(36, 'S'));
  EXPECT_TRUE(record.amount.isZero());
  EXPECT_EQ(record.live, 1);
}

TEST_F(ProjectInfoTest, KeysAreTheFirstEightCharactersInCapitals) {
  EXPECT_EQ(ProjectInfoKey("/x/angebote/lang_name.qov"), "LANG_NAM");
  // A short name is filled up with blanks to eight characters, so keys have one length.
  EXPECT_EQ(ProjectInfoKey("kurz"), "KURZ    ");
  ProjectInfoRecord record;
  record.fileKey = "klein";
  StoreProjectInfo(record);
  StoreProjectInfo(record);
  EXPECT_EQ(projects_->entries.size(), 1u) << "saving twice leaves one entry";
  EXPECT_EQ(projects_->entries.begin()->first, "KLEIN   ");
  DeleteProjectInfo("/x/klein.qov");
  EXPECT_TRUE(projects_->entries.empty());
}

}  // namespace
}  // namespace documents

namespace documents {
namespace {

class ProjectInfoFileTest : public documents::testing::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    // This has to follow the base set-up, so that the functions under test use the files instead
    // of the entries in memory.
    SetProjectInfoFile(nullptr);  // the ISAM file set
    foundation::IsamInitEngine(foundation::kIsamDefaultPageBuffers);
  }
  void TearDown() override {
    foundation::IsamExitEngine();
    DocumentTest::TearDown();
  }

  // The stored entry of a key, if any.
  std::optional<ProjectInfoRecord> Entry(const ShortStr& key) {
    foundation::IsamFileBlock* fb = nullptr;
    if (!OpenProjectInfoFile(fb)) return std::nullopt;
    foundation::IsamRef ref = 0;
    // The key is searched as given, so callers pass it in capitals and at full length.
    foundation::IsamFindKey(fb, 1, ref, key);
    std::optional<ProjectInfoRecord> record;
    if (foundation::IsamOK()) {
      record.emplace();
      foundation::IsamGetRecord(fb, ref, *record);
    }
    // The count covers the whole file, so it also finds a duplicate; it holds only while a test
    // stores a single key.
    EXPECT_EQ(foundation::IsamKeyCount(fb, 1), record ? 1 : 0);
    CloseProjectInfoFile(fb);
    return record;
  }
};

TEST_F(ProjectInfoFileTest, StoringTwiceKeepsOneEntryWithTheNewerValues) {
  ProjectInfoRecord record;
  record.fileKey = "angebot1";
  record.subject = "erste Fassung";
  StoreProjectInfo(record);
  record.subject = "zweite Fassung";
  StoreProjectInfo(record);
  const auto stored = Entry("ANGEBOT1");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->subject, "zweite Fassung");
  EXPECT_EQ(stored->freeChain, 0u);

  DeleteProjectInfo(PathOf("angebot1.qov"));
  EXPECT_FALSE(Entry("ANGEBOT1"));
  // Deleting a key that was never stored must not leave an ISAM error behind.
  DeleteProjectInfo("nie_da");
  EXPECT_TRUE(foundation::IsamOK());

  StoreProjectInfo(record);
  EXPECT_TRUE(foundation::DocumentFileExists(ProjectInfoSetName() + ".DAT"));
  projectInfoFile().Erase();
  EXPECT_FALSE(foundation::DocumentFileExists(ProjectInfoSetName() + ".DAT"));
}

// The entry reaches the file as the lock ends; a broken disk there undoes
// it, and the store says so instead of passing for saved.
TEST_F(ProjectInfoFileTest, AnEntryThatCannotBeWrittenAtTheUnlockFailsAndKeepsTheOldOne) {
  ProjectInfoRecord record;
  record.fileKey = "angebot1";
  record.subject = "erste Fassung";
  StoreProjectInfo(record);
  // The fault is set up after the first save, so that an older entry exists to fall back to.
  foundation::isamtest::BrokenHeaderWrite fault{foundation::IsamSetFileNames(ProjectInfoSetName()).data};
  record.subject = "zweite Fassung";
  plat::SetFileTap(foundation::isamtest::BrokenHeaderWrite::Tap, &fault);
  EXPECT_THROW(StoreProjectInfo(record), foundation::EIsam);
  // The tap holds a pointer to the local fault, so it is removed before that goes out of scope and
  // before Entry opens the files again.
  plat::SetFileTap(nullptr, nullptr);
  // Shows that the exception came with the broken write actually reached.
  EXPECT_TRUE(fault.failed);
  const auto stored = Entry("ANGEBOT1");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->subject, "erste Fassung");
}

}  // namespace
}  // namespace documents
