// The rescue copy, written without asking, in a quotes directory other
// users may write to: never through a link or into another's file, noted
// for the next start; and written at an unexpected end only when the
// document holds unsaved work.
#include "documents/rescuecopy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "documents/docfile.h"
#include "documents/keyhandler.h"
#include "documents/startup.h"
#include "documents/tests/doc_fixture.h"
#include "platform/io/testsupport/childprocess.h"

namespace documents {
namespace {

using plat::testkit::ReadFileBytes;
using plat::testkit::WriteFileBytes;

constexpr uid_t kNobody = 65534;

class RescueCopyTest : public testing::DocumentTest {
 protected:
  void SetUp() override {
    testing::DocumentTest::SetUp();
    // An office's shared quotes directory: everyone may write, no sticky bit.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(Quotes().c_str(), 0777), 0);
    StoreLineText(1, "Gerettete Zeile");
    SetLineType(1, kTextLine);
    ReadLine(editor().CursorLine);
  }
  void TearDown() override {
    startupState() = StartupState{};
    testing::DocumentTest::TearDown();
  }
  // Runs `plant` as another local user; false when none can be had.
  static bool AsAnotherUser(const std::function<bool()>& plant) {
    const pid_t child = plat::testkit::ForkChild([&] {
      if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) return 77;
      return plant() ? 0 : 1;
    });
    return plat::testkit::WaitChild(child) == 0;
  }
  std::string Rescue() const { return PathOf("RETTE0.QOV"); }
};

// What another user planted under the rescue file's name (a link to one of
// the user's own files, a file of theirs open to all) is left alone: the
// copy goes beside it, the user's files and the planted file are untouched,
// and the note names the copy for the next start.
TEST_F(RescueCopyTest, WhatIsPlantedUnderTheRescueNameIsLeftAloneAndTheCopyGoesBesideIt) {
  const std::string victim = dir_ / "profil";
  WriteFileBytes(victim, "des Benutzers eigene Datei");
  ASSERT_EQ(::chmod(victim.c_str(), 0666), 0);  // even one the planter could not write
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "a link" : "a file");
    ::unlink(Rescue().c_str());
    ::unlink(PathOf("RETTE0_1.QOV").c_str());
    ASSERT_TRUE(AsAnotherUser([&] {
      if (link) return ::symlink(victim.c_str(), Rescue().c_str()) == 0;
      WriteFileBytes(Rescue(), "fremd");
      return ::chmod(Rescue().c_str(), 0666) == 0;
    }));
    ASSERT_TRUE(SaveRescueCopy());
    EXPECT_EQ(ReadFileBytes(victim), "des Benutzers eigene Datei");
    struct stat st {};
    ASSERT_EQ(::lstat(Rescue().c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), link);
    if (!link) {
      EXPECT_EQ(ReadFileBytes(Rescue()), "fremd");
    }
    const std::string beside = PathOf("RETTE0_1.QOV");
    ASSERT_EQ(::lstat(beside.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0007, 0u) << "nothing of the business for other users";
    EXPECT_EQ(TakeNotedRescueCopy(), beside);
    StoreLineText(1, "");
    ASSERT_TRUE(ReadDocument(false, beside));
    EXPECT_EQ(LineText(1).substr(0, 15), "Gerettete Zeile");
  }
}

// A note another user made names nothing for this user's start.
TEST_F(RescueCopyTest, OnlyANoteOfTheUsersOwnNamesACopy) {
  ASSERT_TRUE(SaveRescueCopy());
  NoteRescueCopy(Rescue());
  EXPECT_EQ(TakeNotedRescueCopy(), Rescue());
  EXPECT_EQ(TakeNotedRescueCopy(), "") << "a note is taken once";
  if (::geteuid() != 0) GTEST_SKIP() << "a second user needs a process that may become one";
  ASSERT_TRUE(AsAnotherUser([&] {
    WriteFileBytes(PathOf("RETTE0.HIN"), Rescue() + "\n");
    return true;
  }));
  EXPECT_EQ(TakeNotedRescueCopy(), "");
}

// Typed lines, the cursor line not yet written back and nothing at all:
// only changes since the last read, save or new document count.
TEST_F(RescueCopyTest, OnlyWorkNotSavedCountsAsUnsaved) {
  startupState().started = true;
  MarkDocumentUnchanged();
  EXPECT_FALSE(DocumentHasUnsavedChanges());
  EXPECT_FALSE(RescueAtUnexpectedEnd());
  EXPECT_FALSE(plat::FileExists(Rescue())) << "no copy of work already saved";

  StoreLineText(3, "neu");
  SetLineType(3, kTextLine);
  EXPECT_TRUE(DocumentHasUnsavedChanges());
  ASSERT_TRUE(SaveAs("gesichert"));
  EXPECT_FALSE(DocumentHasUnsavedChanges()) << "a save leaves nothing unsaved";

  StoreLineText(2, "Alt");
  SetLineType(2, kTextLine);
  editor().CursorLine = 2;
  editor().CursorRow = 2;
  editor().CursorColumn = 20;
  ReadLine(2);
  MarkDocumentUnchanged();
  for (char c : std::string("Getippt")) HandleDocumentKey(static_cast<uint8_t>(c));
  EXPECT_TRUE(DocumentHasUnsavedChanges()) << "the typed cursor line";
  EXPECT_TRUE(RescueAtUnexpectedEnd());
  EXPECT_EQ(TakeNotedRescueCopy(), Rescue());
  StoreLineText(2, "");
  ASSERT_TRUE(ReadDocument(false, Rescue()));
  EXPECT_NE(LineText(2).find("Getippt"), std::string::npos);
}

}  // namespace
}  // namespace documents
