/*
 * Checks the ini reader by itself, then the installation-wide lookup built on it. That lookup
 * tries the profile file first, then built-in German defaults, and the caller's fallback last.
 */
#include "platform/io/profile.h"

#include <gtest/gtest.h>

#include "platform/io/testsupport/tempdir.h"

namespace plat {
namespace {

TEST(Profile, SectionsAndKeysIgnoreCaseAndCommentsAreSkipped) {
  testkit::TempDir dir;
  testkit::WriteFileBytes(
      dir / "win.ini", "; Kommentar\r\n[Mail]\r\nMAPI = 1\r\n\r\n[intl]\r\nsDate=-\r\nsDate=/\r\nkaputt\r\n");
  Profile p;
  ASSERT_TRUE(p.load(dir / "win.ini"));
  EXPECT_EQ(p.get("mail", "mapi", "0"), "1");
  EXPECT_EQ(p.get("INTL", "SDATE", "x"), "-");  // the first entry counts
  // A line without an equals sign defines no key, so the fallback comes back.
  EXPECT_EQ(p.get("intl", "kaputt", "x"), "x");
  EXPECT_EQ(p.get("fehlt", "a", "x"), "x");
  EXPECT_EQ(p.directory(), dir.path());
  EXPECT_FALSE(p.load(dir / "fehlt.ini"));
  // A failed load also drops the entries read before it.
  EXPECT_FALSE(p.has("Mail", "MAPI"));
}

TEST(Profile, InstallationProfileFallsBackToGermanDefaults) {
  testkit::TempDir dir;
  testkit::WriteFileBytes(dir / "win.ini", "[intl]\nsShortDate=d.M.yyyy\n");
  SetProfileFile(dir / "win.ini");
  EXPECT_EQ(GetProfileString("intl", "sShortDate", "MM/dd/yy"), "d.M.yyyy");
  // The file has no sDate, and the built-in "." goes before the caller's "/".
  EXPECT_EQ(GetProfileString("intl", "sDate", "/"), ".");
  EXPECT_EQ(GetProfileString("intl", "iTLZero", "0"), "1");
  EXPECT_EQ(GetProfileString("intl", "s1159", "AM"), "");
  // No mail system unless the installation names one.
  EXPECT_EQ(GetProfileString("Mail", "MAPI", "0"), "0");

  // With the file missing, d.M.yyyy from the first profile is gone and the built-in dd.MM.yyyy
  // answers.
  SetProfileFile(dir / "fehlt.ini");
  EXPECT_EQ(GetProfileString("intl", "sShortDate", "MM/dd/yy"), "dd.MM.yyyy");
  EXPECT_EQ(GetProfileString("intl", "sUnbekannt", "x"), "x");
  InstallationProfile().clear();
}

}  // namespace
}  // namespace plat
