#include "documents/safefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "documents/tests/doc_fixture.h"
#include "platform/io/filecalls.h"
#include "platform/io/testsupport/childprocess.h"

namespace documents {
namespace {

using plat::testkit::ReadFileBytes;
using plat::testkit::WriteFileBytes;

constexpr uid_t kNobody = 65534;

std::vector<std::string> TemporaryFilesIn(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (dirent* e = ::readdir(dir))
      if (std::string(e->d_name).find(".tmp") != std::string::npos) names.push_back(e->d_name);
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

void MakeOld(const std::string& path, int64_t seconds) {
  const timespec times[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The host part this program puts into the names of its temporary files.
std::string OwnHostTag(const std::string& directory) {
  AtomicFileWriter writer(directory + "probe");
  EXPECT_TRUE(writer.Open());
  const auto& name = writer.temporaryPath();
  return name.substr(name.rfind('@') + 1);
}

using DocumentSaveTest = testing::DocumentTest;

TEST_F(DocumentSaveTest, ASaveKeepsTheModeOwnerAndGroupOfTheFileItReplaces) {
  const bool root = ::geteuid() == 0;
  for (mode_t mode : {0664, 0600, 0640, 0444}) {
    ASSERT_TRUE(SaveAs("rechte"));
    const std::string path = PathOf("rechte.qov");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    if (root) {
      ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
    }
    const auto before = StatOf(path);
    SetLine(3, kTextLine, "Stand " + std::to_string(mode));
    ASSERT_TRUE(SaveAs("rechte")) << std::oct << mode;
    const auto after = StatOf(path);
    EXPECT_NE(after.st_ino, before.st_ino) << "the file was replaced, not written in place";
    EXPECT_EQ(after.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    ASSERT_TRUE(ReadDocument(false, "rechte"));
    EXPECT_EQ(foundation::TrimBlanks(LineText(3)), "Stand " + std::to_string(mode));
  }
  EXPECT_TRUE(TemporaryFilesIn(Quotes()).empty());
}

TEST_F(DocumentSaveTest, ASaveThroughASymbolicLinkReplacesTheFileItLeadsTo) {
  const std::string shelf = dir_ / "ablage/";
  EXPECT_TRUE(plat::CreateDirectories(shelf));
  const struct {
    const char* link;
    std::string leadsTo;
    const char* file;  // in the shelf
  } cases[] = {
      {"relativ.qov", "../ablage/echt.qov", "echt.qov"},
      {"absolut.qov", shelf + "zwei.qov", "zwei.qov"},
      {"kette.qov", "relativ.qov", "echt.qov"},       // a link to a link
      {"offen.qov", "../ablage/neu.qov", "neu.qov"},  // leads to no file yet
  };
  for (const auto& c : cases) {
    const std::string file = shelf + c.file;
    if (std::string(c.file) != "neu.qov") WriteFileBytes(file, "alt");
    ASSERT_EQ(::symlink(c.leadsTo.c_str(), PathOf(c.link).c_str()), 0) << c.link;
  }
  for (const auto& c : cases) {
    SetLine(2, kTextLine, c.link);
    const std::string name = std::string(c.link).substr(0, std::string(c.link).find('.'));
    ASSERT_TRUE(SaveAs(name)) << c.link;
    const auto link = StatOf(PathOf(c.link));
    EXPECT_TRUE(S_ISLNK(link.st_mode)) << c.link << " stays a link";
    std::string target(256, '\0');
    target.resize(static_cast<std::size_t>(::readlink(PathOf(c.link).c_str(), target.data(), target.size())));
    EXPECT_EQ(target, c.leadsTo);
    ASSERT_TRUE(ReadDocument(false, shelf + c.file)) << c.link;
    EXPECT_EQ(foundation::TrimBlanks(LineText(2)), c.link) << "the link's file holds the save";
  }
  EXPECT_TRUE(TemporaryFilesIn(Quotes()).empty());
  EXPECT_TRUE(TemporaryFilesIn(shelf).empty());
}

// A directory the saving user may not write to: the save reports error 5,
// says the file was not saved and leaves the old file as it was. Root may
// write anywhere, so the save runs in a child that has given up root.
TEST_F(DocumentSaveTest, ASaveIntoAReadOnlyDirectoryFailsAndKeepsTheOldFile) {
  ASSERT_TRUE(SaveAs("fest"));
  const std::string saved = ReadFileBytes(PathOf("fest.qov"));
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(Quotes().c_str(), 0555), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(PathOf("fest.qov").c_str(), kNobody, kNobody), 0);
  }

  SetLine(4, kTextLine, "nicht mehr gespeichert");
  boxes_.clearMessages();
  const pid_t child = plat::testkit::ForkChild([&] {
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) return 77;
    if (SaveAs("fest")) return 1;
    const std::vector<std::string> expected{"Datei existiert bereits!! Überschreiben?  (J/N)",
                                            "Fehler:  Diskettenfehler!5",
                                            "Achtung: Datei wurde nicht gespeichert!"};
    return Boxes() == expected ? 0 : 2;
  });
  const int result = plat::testkit::WaitChild(child);
  ASSERT_EQ(::chmod(Quotes().c_str(), 0755), 0);
  if (result == 77) GTEST_SKIP() << "this system lets no process give up root";
  EXPECT_EQ(result, 0) << "1: the save claimed success; 2: other messages";
  EXPECT_EQ(ReadFileBytes(PathOf("fest.qov")), saved);
  EXPECT_TRUE(TemporaryFilesIn(Quotes()).empty());
}

// A writer in a process of its own, stopped after part of its file; its
// temporary file's name.
struct Writer {
  pid_t pid = 0;
  std::string temporaryFile;
};

Writer StartWriterThatHangs(const std::string& target) {
  int ready[2];
  EXPECT_EQ(::pipe(ready), 0);
  Writer writer;
  writer.pid = plat::testkit::ForkChild([&] {
    ::close(ready[0]);
    AtomicFileWriter file(target);
    const std::string part(4000, 'x');
    if (!file.Open() || !file.Append(part.data(), part.size())) return 1;
    const std::string name = file.temporaryPath();
    if (::write(ready[1], name.data(), name.size()) != static_cast<ssize_t>(name.size())) return 2;
    ::close(ready[1]);
    for (;;) ::pause();
  });
  ::close(ready[1]);
  char buffer[1024];
  ssize_t n = 0;
  while ((n = ::read(ready[0], buffer, sizeof buffer)) > 0)
    writer.temporaryFile.append(buffer, static_cast<std::size_t>(n));
  ::close(ready[0]);
  return writer;
}

TEST_F(DocumentSaveTest, TheTemporaryFileOfAKilledWriterGoesWithTheNextSaveOrStartUp) {
  ASSERT_TRUE(SaveAs("abbruch"));
  const std::string saved = ReadFileBytes(PathOf("abbruch.qov"));
  const Writer first = StartWriterThatHangs(PathOf("abbruch.qov"));
  const Writer second = StartWriterThatHangs(PathOf("anderes.qov"));
  ASSERT_FALSE(first.temporaryFile.empty());
  ASSERT_FALSE(second.temporaryFile.empty());
  EXPECT_EQ(TemporaryFilesIn(Quotes()).size(), 2u);

  // While the writers run, nothing of theirs is touched.
  EXPECT_EQ(RemoveStaleDocumentTemporaryFiles(), 0);
  ASSERT_TRUE(SaveAs("neben"));
  EXPECT_EQ(TemporaryFilesIn(Quotes()).size(), 2u);

  ::kill(first.pid, SIGKILL);
  EXPECT_EQ(plat::testkit::WaitChild(first.pid), 128 + SIGKILL);
  EXPECT_TRUE(plat::FileExists(first.temporaryFile)) << "nothing removes it by itself";
  ASSERT_TRUE(SaveAs("neben"));
  EXPECT_FALSE(plat::FileExists(first.temporaryFile)) << "the next save removed it";
  EXPECT_TRUE(plat::FileExists(second.temporaryFile)) << "its writer still runs";
  EXPECT_EQ(ReadFileBytes(PathOf("abbruch.qov")), saved);

  ::kill(second.pid, SIGKILL);
  EXPECT_EQ(plat::testkit::WaitChild(second.pid), 128 + SIGKILL);
  EXPECT_EQ(RemoveStaleDocumentTemporaryFiles(), 1) << "start-up removes it";
  EXPECT_TRUE(TemporaryFilesIn(Quotes()).empty());
  EXPECT_FALSE(plat::FileExists(PathOf("anderes.qov")));
}

// A save lists the quotes directory, whose size grows with every document,
// only where a stale temporary file could lie: not again after a sweep that
// left none, while nothing but this program's own saves changed it.
TEST_F(DocumentSaveTest, SavesIntoADirectoryOfManyFilesListItOnlyWhenAStaleTemporaryFileCouldBeThere) {
  for (int k = 0; k < 300; ++k) WriteFileBytes(PathOf("alt" + std::to_string(k) + ".qov"), "x");
  const auto listings = [] { return plat::FileCalls().listings; };
  ASSERT_TRUE(SaveAs("viele"));
  const uint64_t before = listings();
  for (int k = 0; k < 5; ++k) ASSERT_TRUE(SaveAs("viele"));
  EXPECT_EQ(listings() - before, 0u) << "saves over an existing file in a clean directory";

  // Another program changed the directory: it is swept once more, then
  // known clean again.
  WriteFileBytes(PathOf("fremd.qov"), "x");
  const uint64_t changed = listings();
  ASSERT_TRUE(SaveAs("viele"));
  ASSERT_TRUE(SaveAs("viele"));
  EXPECT_EQ(listings() - changed, 1u);

  // A new file of the program's own, whose name is looked for without
  // regard to case, leaves the directory as clean as it found it.
  ASSERT_TRUE(SaveAs("neu"));
  const uint64_t fresh = listings();
  ASSERT_TRUE(SaveAs("neu"));
  EXPECT_EQ(listings() - fresh, 0u);
  EXPECT_TRUE(TemporaryFilesIn(Quotes()).empty());
}

TEST(StaleTemporaryFiles, OnlyFilesWhoseWriterIsGoneAreRemoved) {
  plat::testkit::TempDir dir;
  const std::string host = OwnHostTag(dir.path());
  const std::string live = std::to_string(::getpid());
  const std::string dead = "999999999";  // above every process number the system gives
  const int64_t hours2 = 2 * kForeignTemporaryFileAgeSeconds;
  const struct {
    std::string name;
    int64_t age;
    bool removed;
  } cases[] = {
      {".a.qov.tmp" + dead + "_0@" + host, 0, true},         // this host, process gone
      {".a.qov.tmp" + live + "_1@" + host, 0, false},        // this host, process runs
      {".a.qov.tmp" + live + "_2@" + host, hours2, true},    // its number taken by another process
      {".a.qov.tmp" + dead + "_0@andererpc", 0, false},      // another host: cannot ask
      {".b.qov.tmp" + dead + "_0@andererpc", hours2, true},  //   but nothing locked it for long
      {".a.qov.tmp" + dead + "_0", 60, false},               // an older version's name
      {".c.qov.tmp" + dead + "_0", hours2, true},            //   left long ago
      {".e@x.qov.tmp" + dead + "_0", hours2, true},          //   with an "@" in the name
      {"a.qov", hours2, false},                              // documents and other files
      {".a.qov.tmpx_0", hours2, false},
      {".a.qov.tmp12_", hours2, false},
      {".tmp12_0", hours2, false},
      {".a.qov.tmp" + dead + "_0@bad.host", hours2, false},
  };
  // A writer of this program that has been at it for long: its lock, not
  // its age, decides.
  AtomicFileWriter slow(dir / "langsam.qov");
  ASSERT_TRUE(slow.Open());
  MakeOld(slow.temporaryPath(), hours2);
  for (const auto& c : cases) {
    WriteFileBytes(dir / c.name, "teil");
    MakeOld(dir / c.name, c.age);
  }
  // A writer on another host that still holds its file's lock.
  const std::string held = dir / (".d.qov.tmp" + dead + "_0@andererpc");
  WriteFileBytes(held, "teil");
  MakeOld(held, hours2);
  plat::File holder;
  ASSERT_TRUE(holder.open(held, plat::OpenMode::Read));
  ASSERT_TRUE(plat::TryLockRegion(holder, 0, 1, plat::LockKind::Shared));

  int expected = 0;
  for (const auto& c : cases) expected += c.removed ? 1 : 0;
  EXPECT_EQ(RemoveStaleTemporaryFiles(dir.path()), expected);
  for (const auto& c : cases) EXPECT_EQ(plat::FileExists(dir / c.name), !c.removed) << c.name;
  EXPECT_TRUE(plat::FileExists(held));
  EXPECT_TRUE(plat::FileExists(slow.temporaryPath()));
  const char data[] = "fertig";
  ASSERT_TRUE(slow.Append(data, sizeof data));
  EXPECT_TRUE(slow.Commit());
  EXPECT_EQ(ReadFileBytes(dir / "langsam.qov"), std::string(data, sizeof data));
}

}  // namespace
}  // namespace documents
