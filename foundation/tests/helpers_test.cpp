/*
 * Exercises the general helpers: rounding and currency conversion, fixed-width texts, code pages,
 * error messages, database status, waiting, help and status output. The tests share
 * FreshConfigTest, which resets the configuration and helper state before and after each one, so a
 * test may change them freely. Message boxes, program end, clock and help calls are caught by test
 * objects, which lets the tests run without a user and look at what was requested.
 */
#include "foundation/helpers.h"

#include <gtest/gtest.h>

#include "foundation/money.h"
#include "foundation/startconfig.h"
#include "foundation/tests/config_fixture.h"
#include "platform/io/system.h"
#include "platform/io/testsupport/boxscript.h"
#include "platform/io/testsupport/hooks.h"
#include "platform/io/testsupport/tempdir.h"
#include "platform/io/textaccess.h"

namespace foundation {
namespace {

using plat::ModalResult;

// Sends an expected value through Real48 so that it loses the same low bits as a stored result;
// the literal 2.68L itself would not compare equal.
Extended Stored(Extended v) {
  return Real48(v).value();
}

class HelpersTest : public FreshConfigTest {};

// Halves go away from zero on both sides, so 2.675 gives 2.68 and -2.675 gives -2.68, while
// anything below the half is dropped.
TEST_F(HelpersTest, RoundCentsRoundsHalvesAwayFromZero) {
  const struct {
    Extended in, out;
  } cases[] = {{2.675L, 2.68L},
               {-2.675L, -2.68L},
               {0.004999L, 0},
               {0.005L, 0.01L},
               {-0.005L, -0.01L},
               {1.2349L, 1.23L},
               {100.0L, 100.0L},
               {0, 0},
               {0.0049999999L, 0},  // below the half, however little
               {123456789.125L, 123456789.13L}};
  for (const auto& c : cases) EXPECT_EQ(RoundCents(c.in), Stored(c.out)) << static_cast<double>(c.in);
  // Amounts beyond the exact range are the money overflow.
  EXPECT_EQ(RoundCents(1e30L), kMoneyOverflow);
}

// 100 DM are 51.129 euro, rounded to 51.13. Converting back and rounding gives 100.00 again, so
// the small remainder does not show.
TEST_F(HelpersTest, DmAndEuroConvertAtTheRateRoundedToCents) {
  EXPECT_EQ(DmToEuro(100), Stored(51.13L));
  EXPECT_EQ(EuroToDm(51.13L), Stored(100.00L));  // 100.0016 rounded
  EXPECT_EQ(DmToEuro(-100), Stored(-51.13L));
  config().currencyRate = Real48(0.0L);
  EXPECT_EQ(DmToEuro(100), 0);  // the division fault gives 0
  // The quotient of 1e60 is beyond the range of Real48 and gives 0, just as the division by zero
  // does.
  config().currencyRate = Real48(1e-30L);
  EXPECT_EQ(DmToEuro(1e30L), 0);
}

TEST_F(HelpersTest, ApplyLabourRatesFollowsTheFixedLabourCostOption) {
  config().labourRates.rate1 = Real48(40.0L);
  config().labourRates.fixedCostRate = Real48(28.0L);  // fixed costs 12 per hour
  EXPECT_EQ(ApplyLabourRates(100, 30, 90), 100);       // option 63 off
  config().options.fixedLabourCosts = true;
  // The third argument counts minutes: 90 / 60 hours at 40 - 28 = 12 make 18, and 100 - 30 + 18 =
  // 88. Stored is needed because 1/60 has no exact binary form; the next line checks the plain
  // result.
  EXPECT_EQ(ApplyLabourRates(100, 30, 90), Stored(100 - 30 + 90 * (1.0L / 60) * 12));
  EXPECT_EQ(ApplyLabourRates(100, 30, 90), 88);
}

// Text that is not a number as a whole gives 0 rather than its leading part, so "12,5" with a
// comma is 0 and not 12. Surrounding blanks and a trailing dot are accepted.
TEST_F(HelpersTest, TextToRealTable) {
  const struct {
    const char* text;
    Extended value;
  } cases[] = {{" 12. ", 12},   {"E5", 0},         {"abc", 0},    {"", 0},     {"   ", 0},
               {"12.5", 12.5L}, {"-3.25", -3.25L}, {"1e3", 1000}, {"12,5", 0}, {"1e39", 0},  // too large
               {"  7  ", 7}};
  for (const auto& c : cases) EXPECT_EQ(TextToReal(c.text), Stored(c.value)) << c.text;
  // Only the first 80 characters count.
  EXPECT_EQ(TextToReal(std::string(79, ' ') + "45"), 4);
}

// DM is replaced only as a word of its own, in either case, and the currency text goes in as
// given, trailing blank included.
TEST_F(HelpersTest, ReplaceCurrencyWordTable) {
  const struct {
    const char *text, *currency, *result;
  } cases[] = {
      {"Betrag in DM", "EUR", "Betrag in EUR"},
      {"DMARK", "EUR", "DMARK"},           // a letter follows
      {"ADM 5", "EUR", "ADM 5"},           // a letter precedes
      {"Summe dm:", "EUR", "Summe EUR:"},  // found in the upper-cased text
      {"DM", "EU", "EU"},
      {"DMARK in DM", "EUR", "DMARK in DM"},  // only the first DM is looked at
      {"Preis (DM)", "DM ", "Preis (DM )"},
      {"ohne", "EUR", "ohne"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceCurrencyWord(c.text, c.currency), c.result) << c.text;
}

// Keeps a control's text in memory and counts repaints, so the test needs no window.
class TextHolder : public plat::TextAccess {
 public:
  explicit TextHolder(std::string t) : text_(std::move(t)) {}
  plat::AnsiString text() const override { return text_; }
  void setText(const plat::AnsiString& t) override { text_ = t; }
  void repaint() override { ++repaints; }
  int repaints = 0;

 private:
  std::string text_;
};

TEST_F(HelpersTest, ReplaceCurrencyInControlUsesTheCurrent3WideText) {
  config().currency.current3 = "EUR";
  TextHolder label("Preis in DM");
  ReplaceCurrencyInControl(label);
  EXPECT_EQ(label.text(), "Preis in EUR");
  // Exactly one repaint is expected for one replacement.
  EXPECT_EQ(label.repaints, 1);
}

TEST_F(HelpersTest, FixedWidthTextHelpers) {
  EXPECT_EQ(MakeBlanks(3), "   ");
  // Lengths are held between 0 and 80: 200 gives 80 blanks and -1 an empty text.
  EXPECT_EQ(MakeBlanks(200).size(), 80u);
  EXPECT_EQ(MakeBlanks(-1), "");
  ShortStr s = "123456789012";
  // A text longer than the width is not cut but replaced by blanks: 12 characters in a width of 10
  // leave 10 blanks.
  AlignRight(s, 10);
  EXPECT_EQ(s, std::string(10, ' '));
  s = "42";
  AlignRight(s, 5);
  EXPECT_EQ(s, "   42");
  EXPECT_EQ(FitToLength("abc", 5), "abc  ");
  EXPECT_EQ(FitToLength("abcdef", 3), "abc");
  EXPECT_EQ(CommaToDot("1,5,2"), "1.5.2");
  // Positions count from 1 and both ends are included, so 2 to 4 gives "bcd". An end past the text
  // is cut back, a start after the end gives an empty text, and the result holds at most 80
  // characters.
  EXPECT_EQ(CopyRange("abcdef", 2, 4), "bcd");
  EXPECT_EQ(CopyRange("abcdef", 5, 20), "ef");
  EXPECT_EQ(CopyRange("abcdef", 4, 3), "");
  EXPECT_EQ(CopyRange(std::string(100, 'x'), 1, 100).size(), 80u);
  s = "ab \t\r";
  TrimTrailingInPlace(s);
  EXPECT_EQ(s, "ab");
  EXPECT_EQ(LowerAsciiChar('Q'), 'q');
  EXPECT_EQ(LowerAsciiChar('\x8E'), '\x8E');  // not the umlauts
  EXPECT_EQ(ConvertOemToAnsi("\x84\x94\x81\xE1"), "\xE4\xF6\xFC\xDF");
  EXPECT_EQ(ConvertAnsiToOem("\xE4\xF6\xFC\xDF"), "\x84\x94\x81\xE1");
}

// The two day counts differ by 109573. Only results from 0 to 65378 are valid, so 109572 and
// 174952, one before and one after the range, both give kNoDate.
TEST_F(HelpersTest, ShortDayNumbersAndTheWidgetDayCount) {
  EXPECT_EQ(ToShortDayNumber(109573), 0);
  EXPECT_EQ(ToShortDayNumber(109573 + 65378), 65378);
  EXPECT_EQ(ToShortDayNumber(174952), kNoDate);
  EXPECT_EQ(ToShortDayNumber(109572), kNoDate);
  EXPECT_EQ(FromShortDayNumber(36524), 109573 + 36524);
  // kNoDate maps to the same value as day 0, so the way back cannot tell the two apart.
  EXPECT_EQ(FromShortDayNumber(kNoDate), 109573);
}

TEST_F(HelpersTest, ShowIoErrorTextsThroughTheMessageBox) {
  plat::testkit::BoxScript boxes{plat::testkit::BoxScript::OtherMessages::Answer};
  const struct {
    int code;
    const char* text;
  } cases[] = {{2, "Datei wurde nicht gefunden"},
               {4, "Es sind zuviele Dateien geöffnet"},
               {101, "Die Diskette/Festplatte ist voll"},
               {154, "Prüfsummenfehler beim Lesen"},
               {151, "Der Fehler ist nicht lokalisierbar"}};
  for (const auto& c : cases) {
    // The blanks around the file name must be trimmed and the name upper-cased in the message.
    ShowIoError(c.code, "  c:\\kelvo\\flag.dat ");
    ASSERT_TRUE(boxes.messages().size() > 0);
    EXPECT_EQ(boxes.lastMessage().text,
              "Fehler: " + std::to_string(c.code) + "\r" + c.text + "\rBei C:\\KELVO\\FLAG.DAT");
    EXPECT_EQ(boxes.lastMessage().caption, "Datei-Fehler ...");
    EXPECT_EQ(boxes.lastMessage().type, plat::MessageType::Error);
    EXPECT_EQ(boxes.lastMessage().buttons, plat::MessageButtons::Ok);
  }
  // Code 0 means no error; an unchanged message count shows that no box appeared.
  const auto shown = boxes.messages().size();
  ShowIoError(0, "x");
  EXPECT_EQ(boxes.messages().size(), shown);
}

TEST_F(HelpersTest, HaltOnIoErrorShowsTheErrorForTheCurrentFileAndEnds) {
  plat::testkit::BoxScript boxes{plat::testkit::BoxScript::OtherMessages::Answer};
  // Turns the program end into an exception, so the test goes on after HaltOnIoError and can look
  // at the message.
  plat::testkit::TerminateTrap trap;
  HaltOnIoError();  // nothing pending
  EXPECT_EQ(boxes.messages().size(), 0u);

  config().currentFileName = "/inst/lohn.dat";
  helperState().ioResult = 101;
  EXPECT_THROW(HaltOnIoError(), plat::testkit::Terminated);
  ASSERT_EQ(boxes.messages().size(), 1u);
  EXPECT_EQ(boxes.lastMessage().text, "Fehler: 101\rDie Diskette/Festplatte ist voll\rBei /INST/LOHN.DAT");
  EXPECT_EQ(IoResult(), 0);  // reading the result cleared it
}

TEST_F(HelpersTest, QuestionsAndNoticesConvertTheirTexts) {
  plat::testkit::BoxScript boxes{plat::testkit::BoxScript::OtherMessages::Answer};
  // The answers are used in the order given: No for the first question, Yes for the second.
  boxes.answerNext(ModalResult::No);
  boxes.answerNext(ModalResult::Yes);
  EXPECT_FALSE(AskYesNo("Datei l\x94schen?"));
  EXPECT_TRUE(AskYesNoFor(nullptr, "Weiter?"));
  // The literal is split because the "e" after \xE1 is a hexadecimal digit and would be taken into
  // the escape.
  ShowNotice(
      "Gr\x94\xE1"
      "e \xC4\xC4");
  ASSERT_EQ(boxes.messages().size(), 3u);
  EXPECT_EQ(boxes.messages()[0].caption, " ");
  EXPECT_EQ(boxes.messages()[0].text, "Datei löschen?");
  EXPECT_EQ(boxes.messages()[0].buttons, plat::MessageButtons::YesNo);
  EXPECT_EQ(boxes.lastMessage().caption, "Hinweis");
  // \xC4 is a line character in the OEM code page but an A-umlaut in ANSI, so this shows which of
  // the two is assumed.
  EXPECT_EQ(boxes.lastMessage().text, "Größe ──");  // the full code page, box drawing included
  EXPECT_EQ(boxes.lastMessage().buttons, plat::MessageButtons::Ok);
}

TEST_F(HelpersTest, CheckIsamStatusRaisesOnSevereClassesOnly) {
  // The first argument reports success and silences even class 4. After a failure, classes 1 and 2
  // (not found, duplicate) return normally, while 3 and 4 throw.
  EXPECT_NO_THROW(CheckIsamStatus(true, 4, 10000, "x"));
  EXPECT_NO_THROW(CheckIsamStatus(false, 1, 10200, "nicht gefunden"));
  EXPECT_NO_THROW(CheckIsamStatus(false, 2, 10230, "doppelt"));
  try {
    CheckIsamStatus(false, 4, 10010, "  Datei defekt \r\n");
    FAIL();
  } catch (const EIsam& e) {
    // The code is put before the text, and the blanks and line end around the text are removed.
    EXPECT_STREQ(e.what(), "Datenbankfehler: 10010 Datei defekt");
  }
  EXPECT_THROW(CheckIsamStatus(false, 3, 9903, ""), EIsam);
}

TEST_F(HelpersTest, DelayMsWaitsByTheTickCount) {
  // The count starts 256 ticks before its 32-bit limit, so waiting 500 passes through zero. The
  // unsigned differences below still come out as 500.
  plat::ManualClock clock({2001, 3, 1, 8, 0, 0, 0, 4}, 0xFFFFFF00u);  // the tick count wraps meanwhile
  plat::ScopedClock use(clock);
  DelayMs(500);
  EXPECT_EQ(clock.tickCount() - 0xFFFFFF00u, 500u);
  DelayMs(0);
  EXPECT_EQ(clock.tickCount() - 0xFFFFFF00u, 500u);
}

TEST_F(HelpersTest, HelpStatusAndBeep) {
  std::vector<int> contexts;
  auto previous = plat::setHelpHook([&](const std::string& file, int ctx) {
    EXPECT_EQ(file, "Wqov.hlp");
    contexts.push_back(ctx);
  });
  helperState().helpFile = "Wqov.hlp";
  helperState().helpContext = 128;
  // The first argument picks the context: 0 passes -1, 1 passes the given 5, 2 passes the stored
  // 128, and 3 makes no call at all.
  ShowHelp(0, 5);
  ShowHelp(1, 5);
  ShowHelp(2, 5);
  ShowHelp(3, 5);
  // The hook refers to the local vector, so the previous one must be back before the test ends.
  plat::setHelpHook(previous);
  EXPECT_EQ(contexts, (std::vector<int>{-1, 5, 128}));

  ShowStatusText("ohne Empfänger");  // nothing set: nothing happens
  ShortStr status;
  // This refers to a local too; the reset in TearDown removes it from the helper state.
  helperState().statusProc = [&](const ShortStr& s) { status = s; };
  ShowStatusText("Lese Datei");
  EXPECT_EQ(status, "Lese Datei");

  // The counter runs on across tests, so only the difference is compared.
  const int beeps = plat::testkit::CoreEnvironment::beeps();
  PlayBeep();
  EXPECT_EQ(plat::testkit::CoreEnvironment::beeps(), beeps + 1);
}

TEST_F(HelpersTest, FileExistsShortFollowsThePathRules) {
  plat::testkit::TempDir dir;
  plat::testkit::WriteFileBytes(dir / "Flag.dat", "1");
  // The file was created as "Flag.dat", so the upper-case name must find it regardless of case.
  EXPECT_TRUE(FileExistsShort(dir / "FLAG.DAT"));
  EXPECT_FALSE(FileExistsShort(dir / "fehlt.dat"));
}

TEST_F(HelpersTest, WindowsVersionClassIsTheNtPlatform) {
  // Filled beforehand to show that the call empties it.
  ShortStr servicePack = "x";
  const int v = GetWindowsVersionClass(servicePack);
  EXPECT_EQ(v, 8);
  EXPECT_EQ(servicePack, "");
}

}  // namespace
}  // namespace foundation
