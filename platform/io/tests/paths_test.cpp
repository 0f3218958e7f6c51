/*
 * Checks how DOS-style names turn into host paths, using a real tree in a temporary directory and
 * a profile whose [Drives] section maps letters into it. Each fixture case builds the tree first
 * and then installs the profile, which HostPath, ResolvePath and File all go through. The
 * installed profile outlives a single test, so teardown clears it.
 */
#include "platform/io/paths.h"

#include <gtest/gtest.h>

#include "platform/io/file.h"
#include "platform/io/profile.h"
#include "platform/io/testsupport/tempdir.h"

namespace plat {
namespace {

using testkit::ReadFileBytes;
using testkit::TempDir;
using testkit::WriteFileBytes;

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDirectories(dir / "Kelvo/Stamm"));
    WriteFileBytes(dir / "Kelvo/Stamm/material.dat", "data");
    // dir.path() ends in a slash, so names are appended to it directly. K has an absolute target,
    // R a relative one, D the profile's own directory, and C no entry.
    WriteFileBytes(dir / "win.ini", "[Drives]\nK=" + dir.path() + "Kelvo\nR=Kelvo\nD=.\n");
    SetProfileFile(dir / "win.ini");
  }
  void TearDown() override { InstallationProfile().clear(); }
  TempDir dir;
};

// HostPath does not look up the spelling on disk: STAMM stays in capitals although the directory
// is Stamm.
TEST_F(PathsTest, HostPathTurnsBackslashesAndMapsDriveLetters) {
  EXPECT_EQ(HostPath("K:\\STAMM\\"), dir.path() + "Kelvo/STAMM/");
  // With no backslash after the colon, a slash is still put between the drive's target and the
  // rest.
  EXPECT_EQ(HostPath("k:STAMM"), dir.path() + "Kelvo/STAMM");
  // A relative mapping counts from the profile's directory.
  EXPECT_EQ(HostPath("R:\\x.dat"), dir.path() + "Kelvo/x.dat");
  EXPECT_EQ(HostPath("D:\\x.dat"), dir.path() + "x.dat");
  // An unmapped letter stands for the root.
  EXPECT_EQ(HostPath("C:\\KELVO\\"), "/KELVO/");
  EXPECT_EQ(HostPath("/already/host"), "/already/host");
  EXPECT_EQ(HostPath("rel\\name.txt"), "rel/name.txt");
}

TEST_F(PathsTest, ExistingComponentsAreFoundWithoutRegardToCase) {
  const std::string expected = dir.path() + "Kelvo/Stamm/material.dat";
  EXPECT_EQ(ResolvePath("K:\\STAMM\\MATERIAL.DAT"), expected);
  EXPECT_EQ(ResolvePath(dir.path() + "KELVO/stamm/Material.Dat"), expected);
  EXPECT_EQ(ResolvePath(expected), expected);  // exact paths pass unchanged
  EXPECT_TRUE(FileExists("K:\\Stamm\\MATERIAL.DAT"));
  EXPECT_FALSE(FileExists("K:\\Stamm"));  // a directory is no file
  EXPECT_TRUE(DirectoryExists("k:\\stamm\\"));
  EXPECT_FALSE(FileExists("K:\\Stamm\\fehlt.dat"));
}

// Components that exist take the spelling on disk (STAMM becomes Stamm); from the first missing
// one on, the caller's spelling stays.
TEST_F(PathsTest, NewComponentsKeepTheSpellingGiven) {
  EXPECT_EQ(ResolvePath("K:\\STAMM\\Neu\\Datei.DAT"), dir.path() + "Kelvo/Stamm/Neu/Datei.DAT");
  EXPECT_EQ(ResolvePath("K:\\STAMM\\"), dir.path() + "Kelvo/Stamm/");
  ASSERT_TRUE(CreateDirectories("K:\\stamm\\Neu\\Tief"));
  EXPECT_TRUE(DirectoryExists(dir.path() + "Kelvo/Stamm/Neu/Tief"));

  File f;
  // Needs the Neu directory made above, since create does not make missing directories.
  ASSERT_TRUE(f.create("K:\\STAMM\\Neu\\LOHN.DAT"));
  EXPECT_EQ(f.path(), dir.path() + "Kelvo/Stamm/Neu/LOHN.DAT");
  ASSERT_TRUE(f.writeAt(0, "ab", 2));
  ASSERT_TRUE(f.close());
  // Opening under another spelling finds the same file.
  File g;
  ASSERT_TRUE(g.open("k:\\stamm\\neu\\lohn.dat", OpenMode::Read));
  char buf[2];
  ASSERT_TRUE(g.readAt(0, buf, 2));
  EXPECT_EQ(std::string(buf, 2), "ab");
}

TEST_F(PathsTest, CreatingAnExistingFileUnderAnotherSpellingReplacesIt) {
  File f;
  ASSERT_TRUE(f.create("K:\\Stamm\\MATERIAL.DAT"));
  // The name on disk wins; taking the caller's spelling would leave a second file beside the old
  // one where the file system tells case apart.
  EXPECT_EQ(f.path(), dir.path() + "Kelvo/Stamm/material.dat");
  EXPECT_TRUE(f.close());
  EXPECT_EQ(ReadFileBytes(dir / "Kelvo/Stamm/material.dat"), "");
}

TEST_F(PathsTest, MissingFileAndMissingDirectoryGiveDosCodes) {
  File f;
  EXPECT_FALSE(f.open("K:\\Stamm\\fehlt.dat", OpenMode::Read));
  // The directory exists and only the file is missing: DOS code 2, "file not found".
  EXPECT_EQ(f.dosError(), 2);
  EXPECT_FALSE(f.create("K:\\Fehlt\\neu.dat"));
  EXPECT_EQ(f.dosError(), 3);  // as DOS: a missing directory is "path not found"
}

TEST(WithTrailingSlash, AddsOneSlashOnly) {
  EXPECT_EQ(WithTrailingSlash(""), "");
  EXPECT_EQ(WithTrailingSlash("/a"), "/a/");
  EXPECT_EQ(WithTrailingSlash("/a/"), "/a/");
}

}  // namespace
}  // namespace plat
