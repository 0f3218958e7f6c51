/*
 * Builds small installations in a temporary directory and compares the bytes on disk with the
 * expected file formats, then reads text files back through the settings reader. The builder's
 * setters are chained first and build() then writes the result, so the file checks follow a
 * successful build(). The reader reports failure through its return value, with the reason in
 * IoResult(), and records the file name in the shared config().
 */
#include "foundation/installation.h"

#include <gtest/gtest.h>

#include "foundation/helpers.h"
#include "foundation/settingsfile.h"
#include "foundation/startconfig.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/tempdir.h"

namespace foundation {
namespace {

using plat::testkit::ReadFileBytes;
using plat::testkit::TempDir;
using plat::testkit::WriteFileBytes;

// Takes numbers rather than a string literal because a literal converted to std::string would stop
// at its first zero byte.
std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s += static_cast<char>(b);
  return s;
}

TEST(InstallationBuilder, WritesTheSettingsFilesInTheirFormats) {
  TempDir dir;
  InstallationBuilder b(dir.path());
  b.windowsPaths('K').clientDirectory("MANDANT").labourRates(1, 100).euroRate(std::nullopt).vatRate(100);
  b.capacities(30003, std::nullopt).stationSlotSwitch(1).userFlags("1").fixedCosts(500, 12.5L);
  // Each of the eight lines ends in a byte 13 that is not shifted: 0x8E becomes 0x82, the six
  // empty lines leave only their 13s, and Z is stored 12 lower.
  b.companyLines({"\x8E", "", "", "", "", "", "", "Z"});
  ASSERT_TRUE(b.build()) << b.error();

  const std::string konf = ReadFileBytes(dir / "konf.dat");
  EXPECT_EQ(konf.substr(0, 16), "K:\\\r\nK:\\STAMM\\\r\n");
  EXPECT_NE(konf.find("\r\n@K:\\MANDANT\\\r\nK:\\\r\n"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(dir / "win.ini"), "[Drives]\r\nK=.\r\n\r\n");
  const std::string flags = ReadFileBytes(dir / "flag.dat");
  EXPECT_EQ(flags.size(), 82u);
  EXPECT_EQ(flags[39], '1');  // printing through the window system
  EXPECT_EQ(ReadFileBytes(dir / "mw"), Bytes({0x87, 0, 0, 0, 0, 0x48}));  // one record: 100.0
  EXPECT_EQ(ReadFileBytes(dir / "STAMM/lohn.dat"), Bytes({0x87, 0, 0, 0, 0, 0x48, 0x81, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ReadFileBytes(dir / "Tambik"), "3\r\n\r\n1\r\n");
  // Two bytes, low one first: 0x75 * 256 + 0x33 = 29952 + 51 = 30003.
  EXPECT_EQ(ReadFileBytes(dir / "NETZUSER/zeilen"), Bytes({0x33, 0x75}));  // 30003
  EXPECT_EQ(ReadFileBytes(dir / "NETZUSER/flaguser.dat"), "1\r\n");
  EXPECT_EQ(ReadFileBytes(dir / "STAMM/gemein.dat"), "500.000000\r\n12.500000\r\n");
  // "ts" lies in the client directory, each character 12 below its code.
  EXPECT_EQ(ReadFileBytes(dir / "MANDANT/ts"), Bytes({0x82, 13, 13, 13, 13, 13, 13, 13, 'Z' - 12, 13}));
  for (const char* d :
       {"ADRESSEN", "ANGEBOTE", "AUFMASSE", "BRIEFE", "TEMP", "OVERLAY", "AUSLAGER", "BAUSTELL"})
    EXPECT_TRUE(plat::DirectoryExists(dir / d)) << d;
}

TEST(InstallationBuilder, EuroModeNamesTheLabourFileAndDamageIsApplied) {
  TempDir dir;
  InstallationBuilder b(dir.path());
  // Requested before build(), yet the damage must outlast it: the files build() would write itself
  // must not win.
  b.euroMode().replaceFile("mw", "kaputt").removeFile("Tambik");
  ASSERT_TRUE(b.build());
  EXPECT_TRUE(plat::FileExists(dir / "STAMM/lohn.eat"));
  EXPECT_FALSE(plat::FileExists(dir / "STAMM/lohn.dat"));
  EXPECT_FALSE(plat::FileExists(dir / "Tambik"));
  EXPECT_EQ(ReadFileBytes(dir / "mw"), "kaputt");
  EXPECT_EQ(b.pathOf("lohn.eat"), dir.path() + "STAMM/lohn.eat");
}

TEST(InstallationBuilder, ReportsWhatCannotBeWritten) {
  TempDir dir;
  // A plain file holding the name blocks the directory even for a user whom permissions would not
  // stop.
  WriteFileBytes(dir / "STAMM", "a file where a directory belongs");
  InstallationBuilder b(dir.path());
  EXPECT_FALSE(b.build());
  EXPECT_NE(b.error().find("STAMM"), std::string::npos);
}

TEST(SettingsFile, LinesEndWithCrLfLfOrCrAndCtrlZEndsTheFile) {
  TempDir dir;
  // The literal is split after \x1A because the hex escape would otherwise swallow the "da" of
  // "danach".
  WriteFileBytes(dir / "t.txt",
                 "eins\r\nzwei\ndrei\rvier\r\n\x1A"
                 "danach\r\n");
  std::vector<ShortStr> lines;
  ASSERT_TRUE(ReadSettingsLines(dir / "t.txt", 10, lines));
  EXPECT_EQ(lines, (std::vector<ShortStr>{"eins", "zwei", "drei", "vier"}));
  EXPECT_EQ(config().currentFileName, dir / "t.txt");
  // The count is an upper limit, and the vector is refilled rather than appended to: two lines,
  // not six.
  ASSERT_TRUE(ReadSettingsLines(dir / "t.txt", 2, lines));
  EXPECT_EQ(lines.size(), 2u);
  // Garbage after the lines read is not looked at.
  WriteFileBytes(dir / "u.txt", "gut\r\n" + std::string(300, 'x'));
  EXPECT_TRUE(ReadSettingsLines(dir / "u.txt", 1, lines));
  EXPECT_FALSE(ReadSettingsLines(dir / "u.txt", 2, lines));
  EXPECT_EQ(IoResult(), kIoDataError);
  EXPECT_FALSE(ReadSettingsLines(dir / "fehlt.txt", 2, lines));
  EXPECT_EQ(IoResult(), 2);
  EXPECT_FALSE(ReadSettingsLines(dir.path(), 2, lines));  // a directory
  EXPECT_EQ(IoResult(), 5);
  // The reads above left their file name in the shared config(), which later tests would otherwise
  // see.
  ResetConfig();
}

}  // namespace
}  // namespace foundation
