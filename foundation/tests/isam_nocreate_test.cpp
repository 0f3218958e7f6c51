// A directory where the station may change a set's files but not create
// files refuses the journal a read-write open needs. The open fails with a
// message that names the journal, its directory and the right to ask for;
// the set is not taken for damaged, and a read-only open still reads it.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/tests/isamtesting.h"
#include "platform/io/filetap.h"

namespace foundation {
namespace {

using isamtest::IsamTest;
using isamtest::KeyOf;
using isamtest::MakeRecord;
using isamtest::TestRecord;

constexpr int kRecords = 3;

class IsamNoCreate : public IsamTest {
 protected:
  void SetUp() override {
    IsamTest::SetUp();
    IsamFileBlock* fb = CreateOpen(Set());
    for (int id = 1; id <= kRecords; ++id) AddWithKeys(fb, MakeRecord(id));
    isam::CloseSet(fb);
    ASSERT_TRUE(IsamOK()) << IsamError();
    // The set as another station left it: every file of it there but the
    // journal, which this directory will not let the station create.
    std::filesystem::remove(Set() + ".JNL");
    plat::SetFileTap(RefuseCreates, &refused_);
  }
  void TearDown() override {
    plat::SetFileTap(nullptr, nullptr);
    IsamTest::TearDown();
  }

  // As a directory without the right to create files: every create fails
  // with EACCES, the files that are there stay writable.
  static int RefuseCreates(const plat::FileEvent& e, void* refused) {
    if (e.kind != plat::FileEvent::Kind::Create) return 0;
    *static_cast<std::string*>(refused) = e.path;
    return EACCES;
  }

  std::string refused_;
};

// The journal alone is missing, or the network file too (it is created
// first); either way the first file the directory refuses is named.
TEST_F(IsamNoCreate, TheOpenNamesTheFileItsDirectoryAndTheRightToAskFor) {
  struct Case {
    const char* missing;
    const char* named;
  };
  for (const Case c : {Case{".JNL", "art.JNL"}, Case{".DIA", "art.DIA"}}) {
    std::filesystem::remove(Set() + c.missing);
    IsamFileBlock* fb = nullptr;
    IsamOpenFile(fb, Set());
    EXPECT_EQ(fb, nullptr) << c.named;
    ASSERT_FALSE(IsamOK()) << c.named;
    EXPECT_EQ(IsamError(), kIsamAccessDenied) << c.named << ": the set is refused, not damaged";
    EXPECT_EQ(std::filesystem::path(refused_).filename(), c.named);

    std::string message;
    try {
      CheckIsamError();
    } catch (const EIsam& e) {
      message = e.what();
    }
    const std::string& directory = dir_.path();  // with its closing slash
    EXPECT_EQ(message, "Datenbankfehler: 9908 Zugriff nicht erlaubt. Die Datei \"" + std::string(c.named) +
                           "\" im Verzeichnis \"" + directory +
                           "\" kann nicht angelegt werden. Bitten Sie Ihren Administrator um das "
                           "Recht, in diesem Verzeichnis Dateien anzulegen.");
    EXPECT_FALSE(std::filesystem::exists(Set() + c.missing)) << c.named;
  }
}

TEST_F(IsamNoCreate, TheSetStaysReadableAndWhole) {
  IsamFileBlock* fb = nullptr;
  IsamOpenFile(fb, Set());
  ASSERT_EQ(IsamError(), kIsamAccessDenied);

  // A read-only open needs no journal of its own.
  fb = isam::OpenSet(Set(), isam::OpenOptions{.readOnly = true});
  ASSERT_NE(fb, nullptr) << IsamError();
  for (int id = 1; id <= kRecords; ++id) {
    const TestRecord wanted = MakeRecord(id);
    const IsamRef ref = isam::FindKey(fb, 1, KeyOf(wanted, 1));
    ASSERT_TRUE(IsamOK()) << id << ": " << IsamError();
    TestRecord got;
    isam::GetRecord(fb, ref, got);
    EXPECT_EQ(got.id, id);
  }
  isam::CloseSet(fb);

  // Once the directory lets the station create files, the set opens for
  // writing as it was: the refused open left no mark on it.
  plat::SetFileTap(nullptr, nullptr);
  IsamOpenFile(fb, Set());
  ASSERT_TRUE(IsamOK()) << IsamError();
  EXPECT_EQ(isamtest::LiveRecordsOf(fb).size(), static_cast<std::size_t>(kRecords));
  IsamCloseFile(fb);
}

}  // namespace
}  // namespace foundation
