#include "foundation/bookjournal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/io/file.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/io/testsupport/tempdir.h"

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

TEST_F(BookJournalTest, AJournalThatCannotBeReplayedStays) {
  WriteFileBytes(Journal(), EncodeFileJournal(TwoFiles()));
  // A directory where the companion should be: it cannot be written.
  ::unlink((dir_ / "a.zus").c_str());
  ASSERT_TRUE(plat::CreateDirectories(dir_ / "a.zus"));
  int code = 0;
  EXPECT_EQ(ReplayFileJournal(Journal(), &code), ReplayOutcome::Failed);
  EXPECT_NE(code, 0);
  EXPECT_TRUE(plat::FileExists(Journal()));
}

// The disk runs full after the first file was written: the commit fails,
// and what failed is never applied later. With room to put the old bytes
// back they go back and the journal goes; without, the journal stays and
// tells that the change is pending, and the next replay completes it.
TEST_F(BookJournalTest, ACommitThatFailsOnAFullDiskIsRolledBackOrLeftPending) {
  struct Case {
    uint64_t room;
    bool pending;
  };
  for (const Case c : {Case{15, false}, Case{5, true}}) {
    SetUp();
    const pid_t child = plat::testkit::ForkChild([&] {
      bool first = true;
      journalStepHook() = [&](JournalStep step) {
        if (step == JournalStep::FileWritten && std::exchange(first, false))
          plat::testkit::LimitFileSize(c.room);
      };
      bool pending = !c.pending;
      const int code = CommitFileJournal(Journal(), TwoFiles(), &pending);
      return code == 101 && pending == c.pending ? 0 : 1;
    });
    ASSERT_EQ(plat::testkit::WaitChild(child), 0) << c.room;
    EXPECT_EQ(plat::FileExists(Journal()), c.pending);
    if (!c.pending) {
      EXPECT_EQ(ReadFileBytes(dir_ / "a.dat"), "AAAAxx");
      EXPECT_EQ(ReadFileBytes(dir_ / "a.zus"), "aaaaaabbbbbb");
      continue;
    }
    EXPECT_EQ(ReplayFileJournal(Journal()), ReplayOutcome::Replayed);
    EXPECT_EQ(ReadFileBytes(dir_ / "a.dat"), "AAAABBBBCCCC");
    EXPECT_EQ(ReadFileBytes(dir_ / "a.zus"), "aaaaaabbbbbbzzzzzz");
  }
}

// A whole journal whose size or record lies beyond the file plus the
// records it carries is damage: nothing is applied, the journal is set
// aside, and a commit of such a change writes nothing.
TEST_F(BookJournalTest, ASizeOrRecordBeyondTheFileAndTheJournalIsDamage) {
  FileJournal huge = TwoFiles();
  huge.files[1].sizeAfter = int64_t{1} << 40;
  FileJournal far = TwoFiles();
  far.files[0].records[1].number = 1 << 29;
  FileJournal oneTooMany = TwoFiles();
  oneTooMany.files[0].sizeAfter = 6 + 2 * 4 + 1;
  for (const FileJournal& bad : {huge, far, oneTooMany}) {
    WriteFileBytes(Journal(), EncodeFileJournal(bad));
    EXPECT_EQ(ReplayFileJournal(Journal()), ReplayOutcome::Damaged);
    EXPECT_FALSE(plat::FileExists(Journal()));
    EXPECT_EQ(ReadFileBytes(DamagedJournalPath(Journal())), EncodeFileJournal(bad));
    ASSERT_TRUE(plat::RemoveFile(DamagedJournalPath(Journal())));
    EXPECT_NE(CommitFileJournal(Journal(), bad), 0);
    EXPECT_FALSE(plat::FileExists(Journal()));
    EXPECT_EQ(ReadFileBytes(dir_ / "a.dat"), "AAAAxx");
    EXPECT_EQ(ReadFileBytes(dir_ / "a.zus"), "aaaaaabbbbbb");
  }
  FileJournal grows = TwoFiles();  // the largest size its records allow
  grows.files[0].sizeAfter = 6 + 2 * 4;
  ASSERT_EQ(CommitFileJournal(Journal(), grows), 0);
  EXPECT_EQ(ReadFileBytes(dir_ / "a.dat"), std::string("AAAABBBBCCCC\0\0", 14));
}

// A whole journal with one damaged byte, wherever it lies (magic, length,
// checksums, names, sizes, record bytes), may have been applied in part:
// it is never dropped, but set aside as it is. A journal cut at any length,
// as a writer that died leaves it, is dropped, and nothing changes.
TEST_F(BookJournalTest, ADamagedByteSetsTheJournalAsideAndEveryCutIsDropped) {
  const std::string bytes = EncodeFileJournal(TwoFiles());
  const struct {
    const char* region;
    std::size_t at;
  } flips[] = {{"magic", 0},
               {"magic's version", 5},
               {"length", 8},
               {"length's top", 15},
               {"body checksum", 16},
               {"header checksum", 20},
               {"file count", 24},
               {"name", 30},
               {"record size", 35},
               {"record bytes", 64},
               {"last byte", bytes.size() - 1}};
  for (const auto& flip : flips) {
    for (const unsigned char mask : {0x01, 0x80, 0x03}) {
      SCOPED_TRACE(std::string(flip.region) + " ^ " + std::to_string(mask));
      SetUp();
      (void)plat::RemoveFile(DamagedJournalPath(Journal()));  // none yet in the first round
      std::string damaged = bytes;
      damaged[flip.at] = static_cast<char>(damaged[flip.at] ^ mask);
      WriteFileBytes(Journal(), damaged);
      EXPECT_EQ(ReplayFileJournal(Journal()), ReplayOutcome::Damaged);
      EXPECT_FALSE(plat::FileExists(Journal()));
      EXPECT_EQ(ReadFileBytes(DamagedJournalPath(Journal())), damaged);
      EXPECT_EQ(ReadFileBytes(dir_ / "a.dat"), "AAAAxx");
    }
  }
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    WriteFileBytes(Journal(), bytes.substr(0, n));
    EXPECT_EQ(ReplayFileJournal(Journal()), ReplayOutcome::TornDropped) << n;
    EXPECT_FALSE(plat::FileExists(Journal())) << n;
    EXPECT_EQ(ReadFileBytes(dir_ / "a.dat"), "AAAAxx") << n;
  }
}

// A second damaged journal never replaces the first one set aside: each
// may be all that is left of a booking.
TEST_F(BookJournalTest, ASecondDamagedJournalIsKeptBesideTheFirst) {
  std::string first = EncodeFileJournal(TwoFiles()), second = first;
  first[30] ^= 0x01;
  second[40] ^= 0x01;
  std::vector<std::string> kept;
  for (const std::string& damaged : {first, second}) {
    WriteFileBytes(Journal(), damaged);
    std::string keptAs;
    EXPECT_EQ(ReplayFileJournal(Journal(), nullptr, &keptAs), ReplayOutcome::Damaged);
    kept.push_back(keptAs);
  }
  EXPECT_EQ(kept[0], DamagedJournalPath(Journal()));
  EXPECT_EQ(kept[1], DamagedJournalPath(Journal()) + "2");
  EXPECT_EQ(ReadFileBytes(kept[0]), first);
  EXPECT_EQ(ReadFileBytes(kept[1]), second);
  EXPECT_NE(InvoiceBookJournalDamagedNotice(kept[1]).find("rabuch.jnl.bad2"), std::string::npos);
}

// However many journals were set aside before, the next one takes a name
// of its own (a gap a removed one left, or the next number): the numbering
// has no end at which it overwrites one. Every journal set aside is found
// again, past a gap in the numbers too.
TEST_F(BookJournalTest, TheSetAsideNumberingNeverOverwritesAJournal) {
  const std::string first = DamagedJournalPath(Journal());
  WriteFileBytes(first, "kept 1");
  for (int n = 2; n <= 999; ++n) WriteFileBytes(first + std::to_string(n), "kept " + std::to_string(n));
  ASSERT_TRUE(plat::RemoveFile(first + "500"));
  WriteFileBytes(first + "x", "no journal");
  std::string damaged = EncodeFileJournal(TwoFiles());
  damaged[30] ^= 0x01;
  for (const char* expected : {"500", "1000"}) {
    WriteFileBytes(Journal(), damaged);
    std::string keptAs;
    EXPECT_EQ(ReplayFileJournal(Journal(), nullptr, &keptAs), ReplayOutcome::Damaged);
    EXPECT_EQ(keptAs, first + expected);
    EXPECT_EQ(ReadFileBytes(keptAs), damaged);
  }
  EXPECT_EQ(ReadFileBytes(first + "999"), "kept 999");
  EXPECT_EQ(FreeDamagedJournalPath(Journal()), first + "1001");

  ASSERT_TRUE(plat::RemoveFile(first + "2"));
  const std::vector<std::string> setAside = DamagedJournalsSetAside(Journal());
  ASSERT_EQ(setAside.size(), 999u);
  EXPECT_EQ(setAside.front(), first);
  EXPECT_EQ(setAside[1], first + "3");
  EXPECT_EQ(setAside.back(), first + "1000");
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
