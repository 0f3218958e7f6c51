// Files the program writes for a moment or for another program, in folders
// other local users may write to: never through a link nor into a file
// another left there, the user's alone; and the modes of what the program
// creates for the office.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "platform/io/file.h"
#include "platform/mail.h"
#include "platform/outputport.h"
#include "platform/io/paths.h"
#include "platform/io/safefile.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/testsupport/ddepartner.h"
#include "platform/io/testsupport/tempdir.h"

namespace plat {
namespace {

using testkit::ReadFileBytes;
using testkit::WriteFileBytes;

constexpr uid_t kNobody = 65534;

// Runs `plant` as another local user; false when none can be had.
bool AsAnotherUser(const std::function<bool()>& plant) {
  const pid_t child = testkit::ForkChild([&] {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 77;
    return plant() ? 0 : 1;
  });
  return testkit::WaitChild(child) == 0;
}

struct stat LinkStat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

class PrivateFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "a second user needs a process that may become one";
    // A temporary folder an office shares: everyone writes, no sticky bit,
    // so the kernel's own protection of links and files does not apply.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
    WriteFileBytes(victim_, "des Benutzers eigene Datei");
  }
  // Plants a link to the user's file and a file of the stranger's, open to
  // all, under the names.
  void Plant(const std::string& linkName, const std::string& fileName) {
    ASSERT_TRUE(AsAnotherUser([&] {
      if (::symlink(victim_.c_str(), (dir_ / linkName).c_str()) != 0) return false;
      const int fd = ::open((dir_ / fileName).c_str(), O_CREAT | O_WRONLY, 0666);
      return fd >= 0 && ::fchmod(fd, 0666) == 0 && ::close(fd) == 0;
    }));
  }
  // Neither the user's file nor the stranger's got anything, and the new
  // file is a plain file of the user's alone holding `text`.
  void ExpectPrivate(const std::string& name, const std::string& text) {
    EXPECT_EQ(ReadFileBytes(victim_), "des Benutzers eigene Datei");
    const struct stat st = LinkStat(dir_ / name);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    EXPECT_EQ(st.st_uid, ::geteuid()) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    EXPECT_EQ(ReadFileBytes(dir_ / name), text) << name;
  }

  testkit::TempDir dir_, home_;
  std::string victim_ = home_ / "profil";
};

TEST_F(PrivateFilesTest, APrivateFileIsMadeAfreshInPlaceOfALinkOrAnothersFile) {
  Plant("demo.txt", "demo.RTF");
  for (const char* name : {"demo.txt", "demo.RTF"}) {
    File file;
    ASSERT_TRUE(file.createPrivate(dir_ / name)) << name;
    ASSERT_TRUE(file.writeAt(0, "Angebot", 7));
    ASSERT_TRUE(file.close());
    ExpectPrivate(name, "Angebot");
  }
}

TEST_F(PrivateFilesTest, APrintToTheScreenNeverWritesThroughALink) {
  Plant("DRUCK1.TMP", "DRUCK2.TMP");
  for (const char* name : {"DRUCK1.TMP", "DRUCK2.TMP"}) {
    OutputPort port;
    ASSERT_TRUE(port.openPrivate(dir_ / name)) << name;
    ASSERT_TRUE(port.write("Seite 1\r\n"));
    ASSERT_TRUE(port.close());
    ExpectPrivate(name, "Seite 1\r\n");
  }
}

// In a sticky folder another's file cannot be removed: the file is not made
// rather than written into.
TEST_F(PrivateFilesTest, AnothersFileThatCannotBeRemovedIsNotWrittenInto) {
  ASSERT_EQ(::chmod(dir_.path().c_str(), 01777), 0);
  Plant("link.txt", "fremd.txt");
  const pid_t child = testkit::ForkChild([&] {
    // The user is not root here, or the sticky bit would not hold.
    if (::setgid(kNobody + 1) != 0 || ::setuid(kNobody - 1) != 0) return 77;
    const int fd = CreatePrivateFile(dir_ / "fremd.txt");
    return fd < 0 && errno == EEXIST ? 0 : 1;
  });
  const int result = testkit::WaitChild(child);
  if (result == 77) GTEST_SKIP() << "no third user to be had";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFileBytes(dir_ / "fremd.txt"), "");
}

// The mail folder is used only while it is the user's own and closed to
// others; one another user made first is not.
TEST_F(PrivateFilesTest, AMailFolderAnotherUserMadeIsNotUsed) {
  const testkit::ScopedEnvironment cacheHome("XDG_CACHE_HOME", dir_.path().c_str());
  ASSERT_TRUE(AsAnotherUser([&] {
    return ::mkdir((dir_ / "trelmoskar").c_str(), 0777) == 0 && ::chmod((dir_ / "trelmoskar").c_str(), 0777) == 0 &&
           ::mkdir((dir_ / "trelmoskar/mail").c_str(), 0777) == 0 &&
           ::chmod((dir_ / "trelmoskar/mail").c_str(), 0777) == 0;
  }));
  EXPECT_EQ(MailCopyDirectory(), "");
  WriteFileBytes(home_ / "angebot.qov", "Angebot");
  const MailHandOver sent = SendFilesByMail({{home_ / "angebot.qov", "angebot.qov"}}, 1000);
  EXPECT_EQ(sent.status, MailHandOver::Status::Unreadable);
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "trelmoskar/mail")) << "nothing copied into it";
}

TEST_F(PrivateFilesTest, WithoutAHomeTheMailCopiesStayInAFolderOfTheUsersOwn) {
  const testkit::ScopedEnvironment cacheHome("XDG_CACHE_HOME", nullptr);
  const testkit::ScopedEnvironment home("HOME", nullptr);
  const std::string folder = MailCopyDirectory();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder, PrivateTemporaryDirectory());
  EXPECT_TRUE(IsPrivateFolder(folder));
  EXPECT_EQ(folder.find("/.cache"), std::string::npos);
}

// What the program and any library it uses create leaves the other users
// out, whatever the umask the user starts with.
TEST(OfficeModesTest, NewFilesAndFoldersAreForTheOwnerAndTheGroupOnly) {
  testkit::TempDir dir;
  const pid_t child = testkit::ForkChild([&] {
    ::umask(0);
    KeepNewFilesFromOthers();
    File made;
    if (!made.create(dir / "a.dat") || !made.close()) return 1;
    if (!CreateDirectories(dir / "neu/tiefer")) return 2;
    std::FILE* library = std::fopen((dir / "b.pdf").c_str(), "wb");
    if (!library || std::fclose(library) != 0) return 3;
    return 0;
  });
  ASSERT_EQ(testkit::WaitChild(child), 0);
  EXPECT_EQ(LinkStat(dir / "a.dat").st_mode & 0777, 0660u);
  EXPECT_EQ(LinkStat(dir / "neu").st_mode & 0777, 0770u);
  EXPECT_EQ(LinkStat(dir / "neu/tiefer").st_mode & 0777, 0770u);
  EXPECT_EQ(LinkStat(dir / "b.pdf").st_mode & 0777, 0660u);
}

// A folder with the group bit set hands its group to the folders made in it.
TEST(OfficeModesTest, FoldersKeepTheGroupOfTheInstallation) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to a group needs root";
  testkit::TempDir dir;
  ASSERT_EQ(::chown(dir.path().c_str(), 0, kNobody), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 02770), 0);
  ASSERT_TRUE(CreateDirectories(dir / "ANGEBOTE"));
  const struct stat st = LinkStat(dir / "ANGEBOTE");
  EXPECT_EQ(st.st_gid, kNobody);
  EXPECT_NE(st.st_mode & S_ISGID, 0u);
}

// A copy written without asking refuses a link under its name; a save the
// user asks for follows it.
TEST(RescueWriterTest, TheRefusingWriterLeavesALinkAlone) {
  testkit::TempDir dir;
  WriteFileBytes(dir / "ziel", "alt");
  ASSERT_EQ(::symlink((dir / "ziel").c_str(), (dir / "RETTE1.QOV").c_str()), 0);
  AtomicFileWriter refusing(dir / "RETTE1.QOV", LinkHandling::Refuse);
  EXPECT_FALSE(refusing.Open());
  EXPECT_TRUE(refusing.nameRefused());
  EXPECT_EQ(ReadFileBytes(dir / "ziel"), "alt");
  AtomicFileWriter following(dir / "RETTE1.QOV");
  ASSERT_TRUE(following.Open());
  ASSERT_TRUE(following.Append("neu", 3));
  ASSERT_TRUE(following.Commit());
  EXPECT_EQ(ReadFileBytes(dir / "ziel"), "neu");
  EXPECT_TRUE(S_ISLNK(LinkStat(dir / "RETTE1.QOV").st_mode));
}

}  // namespace
}  // namespace plat
