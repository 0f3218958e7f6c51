// The euro marker in flag.dat and the journal of the commit.
#include "euroconv/journal.h"

#include "euroconv/staging.h"
#include "euroconv/tests/convfixture.h"
#include "platform/io/paths.h"

namespace euroconv {
namespace {

using testing::ConversionTest;

// The marker is the character at offset 53 of the first line. A shorter line is filled with blanks
// up to it, a longer one has only that character replaced, and the line end and later lines stay.
TEST_F(ConversionTest, TheEuroMarkerPadsAShortFirstLineAndKeepsEveryOtherByte) {
  const std::string longLine(300, '0');
  struct Case {
    std::string before, after;
  };
  // In the first case 4 characters and 49 blanks make 53, then comes the marker; in the second 53
  // + 1 + 6 keeps the 60 characters, in the third 53 + 1 + 246 the 300. The empty file gains no
  // line end.
  const std::vector<Case> cases = {
      {"0000\r\nzwei\r\n", "0000" + std::string(49, ' ') + "1\r\nzwei\r\n"},
      {std::string(60, '0') + "\nx", std::string(53, '0') + "1" + std::string(6, '0') + "\nx"},
      {longLine + "\r\n", std::string(53, '0') + "1" + std::string(246, '0') + "\r\n"},
      {"", std::string(53, ' ') + "1"},
  };
  for (const Case& c : cases) {
    plat::testkit::WriteFileBytes(Path("flag.dat"), c.before);
    std::string error;
    ASSERT_TRUE(SetEuroMarker(Path("flag.dat"), error)) << error;
    EXPECT_EQ(plat::testkit::ReadFileBytes(Path("flag.dat")), c.after);
    ASSERT_TRUE(SetEuroMarker(Path("flag.dat"), error));  // set already: unchanged
    EXPECT_EQ(plat::testkit::ReadFileBytes(Path("flag.dat")), c.after);
  }
  std::string error;
  EXPECT_FALSE(SetEuroMarker(Path("fehlt.dat"), error));
}

// The second roll forward meets the state of a run that died after its last step but before its
// journal was removed: the staging file and a.dat are gone, a.eat is in place, and it still has to
// succeed.
TEST_F(ConversionTest, AJournalRollsForwardAgainAndAgainToTheSameEnd) {
  const InstallationDirs dirs = {{0, plat::WithTrailingSlash(Path(""))}};
  plat::testkit::WriteFileBytes(Path("flag.dat"), "0\r\n");
  plat::testkit::WriteFileBytes(Path("a.dat"), "alt");
  plat::testkit::WriteFileBytes(StagingPathFor(Path("a.eat")), "neu");
  CommitPlan plan{Path("flag.dat"), {{Path("a.eat"), StagingPathFor(Path("a.eat")), 3, 0}}, {Path("a.dat")}};
  // Taken while the staging file still exists, since the journal has to carry the digest of the
  // new bytes.
  ASSERT_TRUE(FileDigest(StagingPathFor(Path("a.eat")), plan.renames[0].size, plan.renames[0].digest));
  std::string error;
  ASSERT_TRUE(WriteJournal(Path("j"), plan, dirs, error)) << error;
  const auto read = ReadJournal(Path("j"), dirs);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->renames[0].staging, plan.renames[0].staging);
  EXPECT_EQ(read->deletes, plan.deletes);
  ASSERT_TRUE(RollForward(Path("j"), *read, error)) << error;
  ASSERT_TRUE(WriteJournal(Path("j"), plan, dirs, error));
  ASSERT_TRUE(RollForward(Path("j"), plan, error)) << error;  // every step done already
  EXPECT_EQ(plat::testkit::ReadFileBytes(Path("a.eat")), "neu");
  EXPECT_FALSE(plat::FileExists(Path("a.dat")));
  EXPECT_FALSE(plat::FileExists(Path("j")));
  EXPECT_FALSE(plat::FileExists(JournalCopyPath(Path("j"))));
}

// The journal names its files relative to the installation's directories
// and carries a checksum: a copy of the installation reads its own files,
// a damaged journal is read from its copy, and a name outside the
// installation is never written.
TEST_F(ConversionTest, TheJournalProtectsItselfAndNamesItsFilesInsideTheInstallation) {
  // Neither m.eat nor dort/ is created: writing and reading the journal works on names alone, and
  // the reader's directories decide where the paths lead.
  const std::string here = Path("hier/"), there = Path("dort/");
  ASSERT_TRUE(plat::CreateDirectories(here + "stamm"));
  CommitPlan plan{here + "flag.dat",
                  {{here + "stamm/m.eat", here + "stamm/.m.eat.euro-neu", 12, 0xabcdef01u}},
                  {here + "stamm/m.dat"}};
  plan.flagLineLength = 7;
  plan.flagMarker = '0';
  std::string error;
  ASSERT_TRUE(WriteJournal(Path("j"), plan, {{0, here}, {1, here + "stamm/"}}, error)) << error;
  const std::string text = plat::testkit::ReadFileBytes(Path("j"));
  EXPECT_EQ(text.find(here), std::string::npos) << text;
  const auto moved = ReadJournal(Path("j"), {{0, there}, {1, there + "stamm/"}});
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->flagFile, there + "flag.dat");
  EXPECT_EQ(moved->renames[0].target, there + "stamm/m.eat");
  EXPECT_EQ(moved->renames[0].size, 12);
  EXPECT_EQ(moved->renames[0].digest, 0xabcdef01u);
  EXPECT_EQ(moved->deletes, std::vector<std::string>{there + "stamm/m.dat"});
  EXPECT_EQ(moved->flagLineLength, 7);
  // One bit anywhere: the copy is read instead; both damaged: none.
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::string damaged = text;
    damaged[at] ^= 1;
    plat::testkit::WriteFileBytes(Path("j"), damaged);
    const auto plan2 = ReadJournal(Path("j"), {{0, here}, {1, here + "stamm/"}});
    ASSERT_TRUE(plan2) << at;
    EXPECT_EQ(plan2->renames[0].target, here + "stamm/m.eat") << at;
    // Both files now carry the same damage, so their agreeing with each other must not be enough.
    plat::testkit::WriteFileBytes(JournalCopyPath(Path("j")), damaged);
    EXPECT_FALSE(ReadJournal(Path("j"), {{0, here}, {1, here + "stamm/"}})) << at;
    // The copy has to be whole again for the next pass, which first damages only the journal.
    plat::testkit::WriteFileBytes(JournalCopyPath(Path("j")), text);
  }
  // A file outside every directory of the installation is never named.
  plan.deletes.push_back(Path("woanders.dat"));
  // The stamm files still lie below hier/, the one directory passed, so the added path beside it
  // is what causes the refusal.
  EXPECT_FALSE(WriteJournal(Path("k"), plan, {{0, here}}, error));
  EXPECT_FALSE(plat::FileExists(Path("k")));
}

}  // namespace
}  // namespace euroconv
