#include "platform/io/file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "platform/io/filecalls.h"
#include "platform/io/filetap.h"
#include "platform/io/lockwait.h"
#include "platform/io/testsupport/tempdir.h"

namespace plat {
namespace {

TEST(ReadWholeFile, ReadsFilesUpToTheLimitAndRefusesLargerOnes) {
  testkit::TempDir dir;
  testkit::WriteFileBytes(dir / "bild.jpg", std::string("\xFF\xD8\0\x01", 4));
  testkit::WriteFileBytes(dir / "leer.dat", "");
  const struct {
    const char* name;
    int64_t maxBytes;
    WholeFile::Status status;
    std::size_t bytes;
  } cases[] = {
      {"bild.jpg", 4, WholeFile::Status::Read, 4},          {"BILD.JPG", 100, WholeFile::Status::Read, 4},
      {"bild.jpg", 3, WholeFile::Status::TooLarge, 0},      {"leer.dat", 0, WholeFile::Status::Read, 0},
      {"fehlt.jpg", 100, WholeFile::Status::CannotOpen, 0},
  };
  for (const auto& c : cases) {
    const WholeFile file = ReadWholeFile(dir / c.name, c.maxBytes);
    EXPECT_EQ(file.status, c.status) << c.name;
    EXPECT_EQ(file.ok(), c.status == WholeFile::Status::Read) << c.name;
    EXPECT_EQ(file.bytes.size(), c.bytes) << c.name;
  }
  EXPECT_EQ(ReadWholeFile(dir / "bild.jpg", 4).bytes, (std::vector<uint8_t>{0xFF, 0xD8, 0, 1}));
  EXPECT_EQ(ReadWholeFile(dir / "fehlt.jpg", 4).error, ENOENT);
  EXPECT_EQ(ReadWholeFile(dir.path(), 4).status, WholeFile::Status::CannotOpen) << "a directory";
}

// DOS tells a missing file (2) from a missing directory (3) when a file is
// opened.
TEST(File, AMissingDirectoryIsPathNotFound) {
  testkit::TempDir dir;
  const struct {
    const char* name;
    std::string path;
    int err;
  } cases[] = {
      {"file missing", dir / "fehlt.dat", ENOENT},
      {"directory missing", dir / "fehlt/kunden.dat", ENOTDIR},
      {"directories missing", dir / "a/b/kunden.dat", ENOTDIR},
  };
  for (const auto& c : cases) {
    File file;
    EXPECT_FALSE(file.open(c.path, OpenMode::Read)) << c.name;
    EXPECT_EQ(file.error(), c.err) << c.name;
    EXPECT_EQ(file.dosError(), c.err == ENOENT ? 2 : 3) << c.name;
    if (c.err == ENOENT) continue;  // creating the missing file works
    EXPECT_FALSE(file.createOrOpenExisting(c.path)) << c.name;
    EXPECT_EQ(file.dosError(), 3) << c.name;
  }
}

// An open under the path rules finds a name in another case and names the
// file by its spelling on disk, one of a path on disk takes it as it is;
// either keeps the size the file had when it was opened, until it is
// closed.
TEST(File, OpenKeepsTheSizeItSaw) {
  testkit::TempDir dir;
  const struct {
    std::string path;
    PathLookup lookup;
    bool opens;
  } cases[] = {
      {dir / "Kunden.dat", PathLookup::Rules, true},
      {dir / "KUNDEN.DAT", PathLookup::Rules, true},
      {dir / "Kunden.dat", PathLookup::OnDisk, true},
      {dir / "KUNDEN.DAT", PathLookup::OnDisk, false},
  };
  for (const auto& c : cases) {
    testkit::WriteFileBytes(dir / "Kunden.dat", "0123456789");
    File file;
    EXPECT_EQ(file.open(c.path, OpenMode::ReadWrite, c.lookup), c.opens) << c.path;
    EXPECT_EQ(file.sizeAtOpen(), c.opens ? 10 : -1) << c.path;
    if (!c.opens) continue;
    EXPECT_EQ(file.path(), dir / "Kunden.dat");
    ASSERT_TRUE(file.writeAt(10, "ab", 2));
    EXPECT_EQ(file.size(), 12);
    EXPECT_EQ(file.sizeAtOpen(), 10);
    ASSERT_TRUE(file.close());
    EXPECT_EQ(file.sizeAtOpen(), -1);
  }
}

// Every read, write, flush and lock call through the file layer is counted
// once, and a gathered write of many pieces as the calls it took; a flush
// while data syncs are switched off makes no call and counts none.
TEST(File, CountsItsSystemCalls) {
  testkit::TempDir dir;
  struct DiskSyncsOn {  // test runs keep them off
    DiskSyncsOn() { SetDiskSyncs(true); }
    ~DiskSyncsOn() { SetDiskSyncs(false); }
  } syncsOn;
  File file;
  ASSERT_TRUE(file.create(dir / "zaehler.dat"));
  const FileCallCounts before = FileCalls();
  char bytes[64] = {};
  const File::Piece pieces[] = {{bytes, 10}, {bytes, 20}, {bytes, 30}};
  ASSERT_TRUE(file.writeAt(0, bytes, sizeof bytes));
  ASSERT_TRUE(file.writeAt(64, pieces, 3));
  ASSERT_TRUE(file.readAt(0, bytes, 32));
  EXPECT_EQ(file.readUpTo(100, bytes, 64), 24);
  ASSERT_TRUE(file.flush());
  ASSERT_TRUE(TryLockRegion(file, 0, 1, LockKind::Exclusive));
  ASSERT_TRUE(LockRegionWaitFor(file, 1, 1, LockKind::Shared, 10));
  ASSERT_TRUE(UnlockRegion(file, 0, 2));
  const FileCallCounts after = FileCalls();
  EXPECT_EQ(after.writes - before.writes, 2u);
  EXPECT_EQ(after.reads - before.reads, 3u);  // the read up to the end needs a second call to see it
  EXPECT_EQ(after.syncs - before.syncs, 1u);
  EXPECT_EQ(after.locks - before.locks, 3u);
  EXPECT_EQ(after.readsAndWrites() - before.readsAndWrites(), 5u);
  EXPECT_EQ(after.total() - before.total(), 9u);

  SetDiskSyncs(false);
  ASSERT_TRUE(file.flush());
  EXPECT_EQ(FileCalls().syncs, after.syncs);
}

// Pieces of memory written back to back as one write: more pieces than one
// system call takes, and a write the file-size limit cuts short, which ends
// with the error after the bytes that fit.
TEST(File, WritesPiecesBackToBack) {
  testkit::TempDir dir;
  std::vector<std::string> parts;
  std::vector<File::Piece> pieces;
  std::string expected(10, '.');
  for (int i = 0; i < 150; ++i) parts.push_back(std::string(i % 7, static_cast<char>('a' + i % 26)));
  for (const std::string& part : parts) {
    pieces.push_back({part.data(), part.size()});
    expected += part;
  }
  File file;
  ASSERT_TRUE(file.create(dir / "teile.dat"));
  ASSERT_TRUE(file.writeAt(0, std::string(10, '.').data(), 10));
  EXPECT_TRUE(file.writeAt(10, pieces.data(), static_cast<int>(pieces.size())));
  EXPECT_TRUE(file.close());
  EXPECT_EQ(testkit::ReadFileBytes(dir / "teile.dat"), expected);

  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  ASSERT_TRUE(file.create(dir / "voll.dat"));
  const bool written = file.writeAt(0, pieces.data(), static_cast<int>(pieces.size()));
  const int error = file.error();
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(error, EFBIG);
  EXPECT_TRUE(file.close());
  EXPECT_EQ(testkit::ReadFileBytes(dir / "voll.dat"), expected.substr(10, 100));
}

// A read into pieces of memory fills them one after another from the offset
// with one call; empty pieces take nothing; a file that ends before the last
// piece is full is a short read (EIO), or a clean end when nothing was left.
TEST(File, ReadsIntoPiecesBackToBack) {
  testkit::TempDir dir;
  testkit::WriteFileBytes(dir / "teile.dat", "0123456789abcdefghij");
  File file;
  ASSERT_TRUE(file.open(dir / "teile.dat", OpenMode::Read));
  char first[4], second[7], none[1];
  const File::ReadPiece pieces[] = {{first, sizeof first}, {none, 0}, {second, sizeof second}};
  const FileCallCounts before = FileCalls();
  ASSERT_TRUE(file.readAt(2, pieces, 3));
  EXPECT_EQ(FileCalls().reads - before.reads, 1u);
  EXPECT_EQ(file.lastRead(), 11u);
  EXPECT_EQ(std::string(first, sizeof first), "2345");
  EXPECT_EQ(std::string(second, sizeof second), "6789abc");

  EXPECT_FALSE(file.readAt(12, pieces, 3));
  EXPECT_EQ(file.error(), EIO);
  EXPECT_EQ(file.lastRead(), 8u);
  EXPECT_EQ(std::string(second, 4), "ghij");
  EXPECT_FALSE(file.readAt(20, pieces, 3));
  EXPECT_EQ(file.error(), 0);
  EXPECT_EQ(file.lastRead(), 0u);
}

}  // namespace
}  // namespace plat
