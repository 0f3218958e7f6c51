/*
 * Checks how Windows-style international settings become date, time and currency formats, and how
 * text is written and read through the resulting masks. A TWidIntlSup is built from a profile of
 * key and value pairs, and keys the profile lacks take defaults. In a mask, "/" stands for the
 * configured date separator, lower-case digit fields are padded with zeros and upper-case ones
 * with blanks. Text that doesn't fit its mask reads as BadDate or BadTime.
 */
#include "forms/widintl.h"

#include <gtest/gtest.h>

#include "platform/io/profile.h"
#include "platform/io/testsupport/tempdir.h"

namespace forms {
namespace {

TEST(WidIntl, EmptyProfileGivesTheBuiltInDefaults) {
  TWidIntlSup intl{IntlProfile{}};
  EXPECT_EQ(intl.ShortDateMask, "MM/dd/yy");
  EXPECT_EQ(intl.InternationalDateMask(false), "mm/dd/yy");
  EXPECT_EQ(intl.InternationalDateMask(true), "mm/dd/yyyy");
  EXPECT_EQ(intl.CurrencyLeft, "$");
  EXPECT_EQ(intl.InternationalTimeMask(true), "Hh:mm:ss tt");
}

TEST(WidIntl, ShortDateWithoutLeadingZeros) {
  TWidIntlSup intl{IntlProfile{{"sShortDate", "d.M.yyyy"}, {"sDate", "."}}};
  EXPECT_EQ(intl.ShortDateMask, "d/M/yyyy");
  // The single d and M of the profile mean no leading zeros, so they become the blank-padded DD
  // and MM.
  EXPECT_EQ(intl.InternationalDateMask(true), "DD/MM/yyyy");
  WidDate d = DMYToDate(5, 3, 2001, 0);
  EXPECT_EQ(intl.DateToMaskText(d, "DD/MM/yyyy", false, 1970), " 5. 3.2001");
  // The third argument set to true drops the padding, so the text no longer has the width of the
  // mask.
  EXPECT_EQ(intl.DateToMaskText(d, "DD/MM/yyyy", true, 1970), "5.3.2001");
}

TEST(WidIntl, CurrencyPositions) {
  // 3 puts the symbol after the amount and 2 before it, both with a space, which becomes part of
  // the stored string.
  TWidIntlSup right{IntlProfile{{"iCurrency", "3"}, {"sCurrency", "DM"}}};
  EXPECT_EQ(right.CurrencyRight, " DM");
  EXPECT_EQ(right.CurrencyLeft, "DM");
  TWidIntlSup left{IntlProfile{{"iCurrency", "2"}, {"sCurrency", "DM"}}};
  EXPECT_EQ(left.CurrencyLeft, "DM ");
}

TEST(WidIntl, LongDateLiteralsAndNames) {
  TWidIntlSup intl{IntlProfile{{"sLongDate", "dddd,d.'de' MMMM yyyy"}}};
  // The quoted text moves into LiteralTexts, and an "f" for each of its characters keeps the place
  // in the mask.
  EXPECT_EQ(intl.LiteralTexts[0], "de");
  EXPECT_EQ(intl.LongDateMask, "wwww, d. ff nnnn yyyy");
  TWidIntlSup german{GermanIntlProfile()};
  EXPECT_EQ(german.InternationalDateMask(german.ShortDateHasCentury()), "dd/mm/yyyy");
  EXPECT_EQ(german.InternationalTimeMask(true), "hh:mm:ss");
  WidDate d = DMYToDate(3, 3, 2024, 0);
  // The month field is nine wide, so the four letters are followed by five blanks. The umlaut is a
  // single byte and counts as one character.
  EXPECT_EQ(german.DateToMaskText(d, "ww, dd. nnnnnnnnn", false, 1970), "So, 03. M\xE4rz     ");
  EXPECT_EQ(german.DateToMaskText(d, "NNN", false, 1970), "M\xC4R");
  // Month names match regardless of case, but the spelling "Maerz" in the next check isn't
  // accepted.
  EXPECT_EQ(german.MaskTextToDate("03.m\xE4rz      2024", "dd/nnnnnnnnn yyyy", 1970), d);
  EXPECT_EQ(german.MaskTextToDate("03.Maerz      2024", "dd/nnnnnnnnn yyyy", 1970), BadDate);
}

TEST(WidIntl, DateTextTable) {
  TWidIntlSup intl{GermanIntlProfile()};
  // Fixes the current date for the masks that leave parts out: "yyyy" alone takes the current
  // month and day 1.
  dateGlobals().currentYear = 2026;
  dateGlobals().currentMonth = 12;
  struct Case {
    const char* text;
    const char* mask;
    int epoch;
    int d, m, y;
  } cases[] = {
      {"24.12.2026", "dd/mm/yyyy", 1970, 24, 12, 2026},
      {"24.12.69", "dd/mm/yy", 1970, 24, 12, 2069},
      {"24.12.70", "dd/mm/yy", 1970, 24, 12, 1970},
      {" 1. 2.2000", "DD/MM/yyyy", 1970, 1, 2, 2000},
      {"24.12", "dd/mm", 1970, 24, 12, 2026},  // the year the mask lacks is the current one
      {"2026", "yyyy", 1970, 1, 12, 2026},
      {"29.02.2001", "dd/mm/yyyy", 1970, 0, 0, 0},
      {"  .12.2026", "dd/mm/yyyy", 1970, 0, 0, 0},
      {"ab.12.2026", "dd/mm/yyyy", 1970, 0, 0, 0},
      {"24.12.202", "dd/mm/yyyy", 1970, 0, 0, 0},  // shorter than the mask
  };
  for (const auto& c : cases) {
    // A day of 0 in the table marks text that must be rejected.
    WidDate expected = c.d ? DMYToDate(c.d, c.m, c.y, 0) : BadDate;
    EXPECT_EQ(intl.MaskTextToDate(c.text, c.mask, c.epoch), expected) << c.text;
  }
  EXPECT_EQ(intl.DateToMaskText(BadDate, "dd/mm/yyyy", false, 1970), "  .  .    ");
}

TEST(WidIntl, TimesInTwelveAndTwentyFourHours) {
  TWidIntlSup us{IntlProfile{}};
  EXPECT_EQ(us.TimeToMaskText(HMSToTime(0, 5, 0), "hh:mm tt", false), "12:05 AM");
  EXPECT_EQ(us.TimeToMaskText(HMSToTime(13, 5, 9), "Hh:mm:ss tt", false), " 1:05:09 PM");
  EXPECT_EQ(us.MaskTextToTime("12:05 am", "hh:mm tt"), HMSToTime(0, 5, 0));
  EXPECT_EQ(us.MaskTextToTime("01:05 PM", "hh:mm tt"), HMSToTime(13, 5, 0));
  // With an AM/PM field the hour runs from 1 to 12, so 13 is refused although 13:05 is a valid
  // time.
  EXPECT_EQ(us.MaskTextToTime("13:05 PM", "hh:mm tt"), BadTime);
  EXPECT_EQ(us.MaskTextToTime("01:05 XX", "hh:mm tt"), BadTime);
  TWidIntlSup de{GermanIntlProfile()};
  EXPECT_EQ(de.TimeToMaskText(HMSToTime(23, 30, 0), "hh:mm", false), "23:30");
  EXPECT_EQ(de.MaskTextToTime("23:60", "hh:mm"), BadTime);
  // A blank hour isn't read as 0.
  EXPECT_EQ(de.MaskTextToTime("  :30", "hh:mm"), BadTime);
  EXPECT_EQ(de.MaskTextToTime("07:30", "hh:mm"), HMSToTime(7, 30, 0));
  EXPECT_EQ(de.TimeToMaskText(BadTime, "hh:mm", false), "  :  ");
}

}  // namespace
}  // namespace forms

namespace forms {
namespace {

TEST(WidIntl, InstallationProfileFallsBackToGermanValues) {
  TWidIntlSup intl(InstallationIntlProfile());
  EXPECT_EQ(intl.InternationalDateMask(intl.ShortDateHasCentury()), "dd/mm/yyyy");
  EXPECT_EQ(intl.DateSeparator, '.');
  EXPECT_EQ(intl.InternationalTimeMask(false), "hh:mm");
}

TEST(WidIntl, InstallationFileOverridesOnlyTheKeysItHolds) {
  plat::testkit::TempDir dir;
  plat::testkit::WriteFileBytes(dir / "win.ini", "[intl]\nsDate=-\nsShortDate=yyyy-MM-dd\n");
  plat::SetProfileFile(dir / "win.ini");
  TWidIntlSup installed(InstallationIntlProfile());
  TWidIntlSup german(GermanIntlProfile());
  // The profile is shared by the whole process, so it is emptied for later tests. The checks below
  // still hold because the objects took their values when they were built.
  plat::InstallationProfile().clear();
  EXPECT_EQ(installed.DateSeparator, '-');
  // The mask keeps "/" although the file asks for "-"; the character itself is held in
  // DateSeparator.
  EXPECT_EQ(installed.InternationalDateMask(true), "yyyy/mm/dd");
  EXPECT_EQ(installed.InternationalTimeMask(false), "hh:mm");  // from the German defaults
  EXPECT_EQ(german.DateSeparator, '.');
  EXPECT_EQ(german.InternationalDateMask(true), "dd/mm/yyyy");
}

}  // namespace
}  // namespace forms
