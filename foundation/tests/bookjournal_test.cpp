#include "foundation/bookjournal.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/testsupport/childprocess.h"
#include "platform/testsupport/tempdir.h"

namespace foundation {
namespace {

using plat::testkit::ReadFileBytes;
using plat::testkit::WriteFileBytes;

// Two files of 4- and 6-byte records, as the book and its companion.
FileJournal TwoFiles() {
  FileJournal j;
  j.files.push_back({"a.dat", 4, 12, {{1, "BBBB"}, {2, "CCCC"}}});
  j.files.push_back({"a.zus", 6, 18, {{2, "zzzzzz"}}});
  return j;
}

class BookJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(dir_ / "a.dat",
                   "AAAA"
                   "xx");  // one record and a torn tail
    WriteFileBytes(dir_ / "a.zus", "aaaaaabbbbbb");
  }
  void TearDown() override { journalStepHook() = nullptr; }
  std::string Journal() const { return dir_ / kInvoiceBookJournalName; }
  plat::testkit::TempDir dir_;
};

TEST_F(BookJournalTest, EncodingRoundTripsAndRefusesEveryCut) {
  const std::string bytes = EncodeFileJournal(TwoFiles());
  FileJournal back;
  ASSERT_TRUE(ParseFileJournal(bytes, back));
  EXPECT_EQ(EncodeFileJournal(back), bytes);
  for (std::size_t n = 0; n < bytes.size(); ++n)
    EXPECT_FALSE(ParseFileJournal(bytes.substr(0, n), back)) << n;
  std::string flipped = bytes;
  flipped.back() ^= 1;
  EXPECT_FALSE(ParseFileJournal(flipped, back));
  FileJournal escaping;
  escaping.files.push_back({"../x", 4, 4, {{0, "abcd"}}});
  EXPECT_FALSE(ParseFileJournal(EncodeFileJournal(escaping), back));
}

TEST_F(BookJournalTest, CommitWritesRecordsCutsTornTailsAndRemovesTheJournal) {
  ASSERT_EQ(CommitFileJournal(Journal(), TwoFiles()), 0);
  EXPECT_EQ(ReadFileBytes(dir_ / "a.dat"), "AAAABBBBCCCC");
  EXPECT_EQ(ReadFileBytes(dir_ / "a.zus"), "aaaaaabbbbbbzzzzzz");
  EXPECT_FALSE(plat::FileExists(Journal()));
  EXPECT_EQ(ReplayFileJournal(Journal()), ReplayOutcome::NoJournal);
}

TEST_F(BookJournalTest, AWholeJournalReplaysToTheSameBytesEveryTime) {
  const std::string bytes = EncodeFileJournal(TwoFiles());
  WriteFileBytes(Journal(), bytes);
  ASSERT_EQ(ReplayFileJournal(Journal()), ReplayOutcome::Replayed);
  const std::string book = ReadFileBytes(dir_ / "a.dat"), companion = ReadFileBytes(dir_ / "a.zus");
  WriteFileBytes(Journal(), bytes);  // a station died after applying, before removing
  ASSERT_EQ(ReplayFileJournal(Journal()), ReplayOutcome::Replayed);
  EXPECT_EQ(ReadFileBytes(dir_ / "a.dat"), book);
  EXPECT_EQ(ReadFileBytes(dir_ / "a.zus"), companion);
  EXPECT_EQ(book, "AAAABBBBCCCC");
}

TEST_F(BookJournalTest, ATornJournalIsDroppedAndNothingChanges) {
  const std::string bytes = EncodeFileJournal(TwoFiles());
  WriteFileBytes(Journal(), bytes.substr(0, bytes.size() - 3));
  EXPECT_EQ(ReplayFileJournal(Journal()), ReplayOutcome::TornDropped);
  EXPECT_FALSE(plat::FileExists(Journal()));
  EXPECT_EQ(ReadFileBytes(dir_ / "a.dat"), "AAAAxx");
}

TEST_F(BookJournalTest, AClearEmptiesBothFiles) {
  FileJournal clear;
  clear.files.push_back({"a.dat", 4, 0, {}});
  clear.files.push_back({"a.zus", 6, 0, {}});
  ASSERT_EQ(CommitFileJournal(Journal(), clear), 0);
  EXPECT_EQ(ReadFileBytes(dir_ / "a.dat"), "");
  EXPECT_EQ(ReadFileBytes(dir_ / "a.zus"), "");
}

TEST_F(BookJournalTest, AFailedWriteLeavesTheJournalForTheNextReplay) {
  FileJournal j = TwoFiles();
  // A directory where the companion should be: it cannot be written.
  plat::CreateDirectories(dir_ / "a.zus.d");
  j.files[1].name = "a.zus.d";
  EXPECT_NE(CommitFileJournal(Journal(), j), 0);
  EXPECT_TRUE(plat::FileExists(Journal()));
  int code = 0;
  EXPECT_EQ(ReplayFileJournal(Journal(), &code), ReplayOutcome::Failed);
  EXPECT_NE(code, 0);
}

// A process killed at each step of a commit: afterwards a replay gives
// either the old or the new bytes, never a mixture.
TEST_F(BookJournalTest, AKillAtAnyStepLeavesOldOrNewAfterTheReplay) {
  const std::string before = ReadFileBytes(dir_ / "a.dat") + "|" + ReadFileBytes(dir_ / "a.zus");
  for (int step = 0; step < 5; ++step) {
    WriteFileBytes(dir_ / "a.dat", "AAAAxx");
    WriteFileBytes(dir_ / "a.zus", "aaaaaabbbbbb");
    const pid_t child = plat::testkit::ForkChild([&] {
      int seen = 0;
      journalStepHook() = [&](JournalStep) {
        if (seen++ == step) ::raise(SIGKILL);
      };
      return CommitFileJournal(Journal(), TwoFiles());
    });
    ASSERT_EQ(plat::testkit::WaitChild(child), 128 + SIGKILL) << step;
    const ReplayOutcome outcome = ReplayFileJournal(Journal());
    const std::string after = ReadFileBytes(dir_ / "a.dat") + "|" + ReadFileBytes(dir_ / "a.zus");
    if (step == 0) {
      EXPECT_EQ(outcome, ReplayOutcome::TornDropped);
      EXPECT_EQ(after, before);
    } else {
      EXPECT_EQ(outcome, ReplayOutcome::Replayed) << step;
      EXPECT_EQ(after, "AAAABBBBCCCC|aaaaaabbbbbbzzzzzz") << step;
    }
    EXPECT_FALSE(plat::FileExists(Journal()));
  }
}

}  // namespace
}  // namespace foundation
