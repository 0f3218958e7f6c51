// The euro marker in flag.dat and the journal of the commit.
#include "euroconv/journal.h"

#include "euroconv/staging.h"
#include "euroconv/tests/convfixture.h"
#include "platform/io/paths.h"

namespace euroconv {
namespace {

using testing::ConversionTest;

TEST_F(ConversionTest, TheEuroMarkerPadsAShortFirstLineAndKeepsEveryOtherByte) {
  const std::string longLine(300, '0');
  struct Case {
    std::string before, after;
  };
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

TEST_F(ConversionTest, AJournalRollsForwardAgainAndAgainToTheSameEnd) {
  plat::testkit::WriteFileBytes(Path("flag.dat"), "0\r\n");
  plat::testkit::WriteFileBytes(Path("a.dat"), "alt");
  plat::testkit::WriteFileBytes(StagingPathFor(Path("a.eat")), "neu");
  CommitPlan plan{Path("flag.dat"), {{Path("a.eat"), StagingPathFor(Path("a.eat"))}}, {Path("a.dat")}};
  std::string error;
  ASSERT_TRUE(WriteJournal(Path("j"), plan, error)) << error;
  const auto read = ReadJournal(Path("j"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->renames[0].staging, plan.renames[0].staging);
  EXPECT_EQ(read->deletes, plan.deletes);
  ASSERT_TRUE(RollForward(Path("j"), *read, error)) << error;
  ASSERT_TRUE(WriteJournal(Path("j"), plan, error));
  ASSERT_TRUE(RollForward(Path("j"), plan, error)) << error;  // every step done already
  EXPECT_EQ(plat::testkit::ReadFileBytes(Path("a.eat")), "neu");
  EXPECT_FALSE(plat::FileExists(Path("a.dat")));
  EXPECT_FALSE(plat::FileExists(Path("j")));
  plat::testkit::WriteFileBytes(Path("j"), "EUROVAK 1\nF\tx\n");  // no end: damaged
  EXPECT_FALSE(ReadJournal(Path("j")));
}

}  // namespace
}  // namespace euroconv
