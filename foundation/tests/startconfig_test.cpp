#include "foundation/startconfig.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/daynumber.h"
#include "foundation/helpers.h"
#include "foundation/installation.h"
#include "foundation/isam.h"
#include "foundation/isamdurable.h"
#include "foundation/pathslots.h"
#include "foundation/tests/config_fixture.h"
#include "platform/io/application_hooks.h"
#include "platform/io/codepage.h"
#include "platform/io/paths.h"
#include "platform/io/profile.h"
#include "platform/io/system.h"
#include "platform/io/testsupport/boxscript.h"
#include "platform/io/testsupport/hooks.h"
#include "platform/io/testsupport/tempdir.h"
#include "platform/io/testsupport/boxscript.h"

namespace foundation {
namespace {

using plat::ModalResult;
using plat::testkit::ReadFileBytes;
using plat::testkit::ScopedCurrentDirectory;
using plat::testkit::TempDir;
using plat::testkit::Terminated;
using plat::testkit::TerminateTrap;

std::string RealBytes(Extended v) {
  const Real48 r(v);
  return std::string(r.bytes().begin(), r.bytes().end());
}

Extended Stored(Extended v) {
  return Real48(v).value();
}

// An installation in a temporary directory, started from its program
// directory as qov is.
class StartConfigTest : public FreshConfigTest {
 protected:
  // The readers in the order of the program start.
  void Load() {
    ScopedCurrentDirectory cwd(dir.path());
    LoadPathConfig();
    LoadFlags();
    LoadPrintSettings();
    LoadLabourRates();
    LoadUserFlags();
  }

  void Build() { ASSERT_TRUE(install.build()) << install.error(); }

  TempDir dir;
  InstallationBuilder install{dir.path()};
};

TEST_F(StartConfigTest, PathTableFromHostPaths) {
  Build();
  ScopedCurrentDirectory cwd(dir.path());
  EXPECT_FALSE(LoadPathConfig());
  const StartConfig& cfg = config();
  EXPECT_EQ(cfg.configDirectory, "");
  for (int slot = 0; slot < kClientDirectory; ++slot)
    EXPECT_EQ(cfg.pathTable[slot], install.directory(slot)) << slot;
  EXPECT_EQ(cfg.pathTable[foundation::kClientDirectory],
            cfg.pathTable[foundation::kSystemDirectory]);  // empty line 12: a copy of slot 0
  EXPECT_EQ(cfg.pathTable[foundation::kThirteenthDirectory], dir.path());
  EXPECT_EQ(cfg.pathTable[foundation::kMasterDataDirectory].back(), '/');
}

TEST_F(StartConfigTest, PathTableFromWindowsPathsWithClientDirectory) {
  install.windowsPaths('K').clientDirectory("MANDANT1");
  Build();
  ScopedCurrentDirectory cwd(dir.path());
  EXPECT_TRUE(LoadPathConfig());
  EXPECT_EQ(config().pathTable[foundation::kSystemDirectory], dir.path());
  EXPECT_EQ(config().pathTable[foundation::kMasterDataDirectory], dir.path() + "STAMM/");
  EXPECT_EQ(config().pathTable[foundation::kClientDirectory], dir.path() + "MANDANT1/");
}

TEST_F(StartConfigTest, KonfLinesAreResolvedWithoutRegardToCaseAndGetATrailingSlash) {
  Build();
  install.replaceFile(
      "konf.dat",
      "K:\r\n"                 // the drive root: the program directory
      "  k:\\stamm  \r\n"      // blanks around, lower case, no separator
      "K:\\Adressen\\Neu\r\n"  // a directory that does not exist yet
      "K:\\ANGEBOTE\\\r\nK:\\AUFMASSE\r\nK:\\BRIEFE\r\nK:\\TEMP\r\nK:\\OVERLAY\r\nK:\\NETZUSER\r\n"
      "K:\\AUSLAGER\r\nK:\\BAUSTELL\n"  // a line ending in LF alone
      "@k:\\mandant\r\n"
      "\r\n");
  install.replaceFile("win.ini", "[Drives]\r\nK=.\r\n");
  Build();
  ScopedCurrentDirectory cwd(dir.path());
  EXPECT_TRUE(LoadPathConfig());
  EXPECT_EQ(config().pathTable[foundation::kSystemDirectory], dir.path());
  EXPECT_EQ(config().pathTable[foundation::kMasterDataDirectory], dir.path() + "STAMM/");
  EXPECT_EQ(config().pathTable[foundation::kAddressDirectory], dir.path() + "ADRESSEN/Neu/");
  EXPECT_EQ(config().pathTable[foundation::kSiteDirectory], dir.path() + "BAUSTELL/");
  EXPECT_EQ(config().pathTable[foundation::kClientDirectory],
            dir.path() + "mandant/");  // new: the spelling given
  EXPECT_EQ(config().pathTable[foundation::kThirteenthDirectory], "");
}

// The section of win.ini where a station trades the syncs for speed says
// what that risks, and is read as the setting it holds.
TEST_F(StartConfigTest, TheDurabilitySettingSaysWhatItRisksAndIsRead) {
  for (const bool durable : {false, true}) {
    install.durableWrites(durable);
    Build();
    const std::string winIni = plat::testkit::ReadFileBytes(install.pathOf("win.ini"));
    EXPECT_NE(winIni.find("Stromausfall"), std::string::npos);
    EXPECT_NE(winIni.find("Reparatur"), std::string::npos);
    ScopedCurrentDirectory cwd(dir.path());
    isamDurable() = !durable;
    LoadPathConfig();
    EXPECT_EQ(isamDurable(), durable);
  }
  isamDurable() = true;
}

TEST_F(StartConfigTest, KonfDatFromTheProgramDirectoryWhenNotInTheCurrentOne) {
  Build();
  TempDir elsewhere;
  // A program directory whose name is far longer than 30 characters: it is
  // used whole, never cut into another name.
  const std::string longDir = dir.path();
  plat::SetProgramDirectory(longDir);
  {
    ScopedCurrentDirectory cwd(elsewhere.path());
    LoadPathConfig();
  }
  plat::SetProgramDirectory("");
  EXPECT_EQ(config().configDirectory, longDir);
  EXPECT_EQ(config().pathTable[foundation::kMasterDataDirectory], install.directory(1));
}

TEST_F(StartConfigTest, EuroModeSwapsCurrencyTextsAndFileNamesAndReadsTheRate) {
  install.euroMode().euroRate(2.5L);
  Build();
  Load();
  const StartConfig& cfg = config();
  EXPECT_TRUE(cfg.options.euroMode);
  EXPECT_EQ(cfg.currency.current2, "EU");
  EXPECT_EQ(cfg.currency.current3, "EUR");
  EXPECT_EQ(cfg.currency.current4, "EURO");
  EXPECT_EQ(cfg.currency.other2, "DM");
  EXPECT_EQ(cfg.currency.other3, "DM ");
  EXPECT_EQ(cfg.currency.other4, "DM  ");
  EXPECT_EQ(cfg.names.dataExt, "EAT");
  EXPECT_EQ(cfg.names.indexExt, "EIX");
  EXPECT_EQ(cfg.names.networkExt, "EIA");
  EXPECT_EQ(cfg.names.backupExt, "EAV");
  // The engine opens and creates the euro file sets, not the national ones.
  EXPECT_EQ(IsamSetFileNames("material").data, "material.EAT");
  EXPECT_EQ(IsamSetFileNames("material").network, "material.EIA");
  EXPECT_EQ(cfg.names.labourFile, "lohn.eat");
  EXPECT_EQ(cfg.names.invoiceBookParallel, "rabuch.eus");
  EXPECT_EQ(cfg.currencyRate.value(), Stored(2.5L));
  EXPECT_EQ(cfg.vatRate.value(), 19);
}

TEST_F(StartConfigTest, EuroModeWithoutASecondRecordKeepsTheFixedRate) {
  install.euroMode().euroRate(std::nullopt);
  Build();
  Load();
  EXPECT_EQ(config().currencyRate.value(), Stored(1.95583L));
}

TEST_F(StartConfigTest, AnInstallationInDmConvertsAtTheFixedRateWhateverTheFileHolds) {
  for (const Extended fileRate : {2.5L, 0.0L, -1.0L}) {
    ResetConfig();
    install.euroRate(fileRate);
    Build();
    Load();
    EXPECT_EQ(config().currency.current3, "DM ");
    EXPECT_EQ(config().currency.other3, "EUR");
    EXPECT_EQ(config().currencyRate.value(), Stored(1.95583L)) << static_cast<double>(fileRate);
    EXPECT_EQ(IsamSetFileNames("material").data, "material.DAT");
  }
}

TEST_F(StartConfigTest, NationalCurrencyByPosition34) {
  const std::map<char, std::string> texts = {{'0', "DM"}, {'1', "\x99S"}, {'2', "LF"}, {'3', "Fr"},
                                             {'4', "FF"}, {'5', " L"},    {'6', "DK"}, {'7', "Zl"},
                                             {'8', "  "}, {'9', "  "},    {'x', "DM"}};
  for (const auto& [code, text] : texts) {
    ResetConfig();
    install.flag(34, code);
    Build();
    Load();
    EXPECT_EQ(config().currency.current2, text) << code;
    EXPECT_EQ(config().currency.current4, text + "  ") << code;
  }
  // Another national currency keeps the rate of "mw".
  EXPECT_EQ(config().currencyRate.value(), Stored(1.95583L));
  ResetConfig();
  install.flag(34, '1').euroRate(13.7603L);
  Build();
  Load();
  EXPECT_EQ(config().currencyRate.value(), Stored(13.7603L));
}

TEST_F(StartConfigTest, OptionPositions) {
  install.flag(13, '1').flag(18, '2').flag(20, '1').flag(29, '1').flag(40, '0').flag(50, '1').flag(53, '1');
  install.flag(63, '1').flag(67, '1').flagLine6("ABCdefgh");
  Build();
  Load();
  const Options& o = config().options;
  EXPECT_TRUE(o.furtherArticleFields);
  EXPECT_EQ(o.metalMode, 2);
  EXPECT_TRUE(o.timesInHours);
  EXPECT_FALSE(o.articleMinutes);
  EXPECT_FALSE(o.systemFileDialogs);  // '1' switches it off
  EXPECT_TRUE(o.directPrintMode);
  EXPECT_TRUE(o.extendedDatabase);
  EXPECT_TRUE(o.ntCacheLocking);
  EXPECT_TRUE(o.fixedLabourCosts);
  EXPECT_TRUE(o.addressMemo);
  EXPECT_FALSE(o.openItemsFromAccounting);
  EXPECT_TRUE(o.extendedArticleRecord);
  EXPECT_EQ(config().articleBaseName, "MATERNEU");
  EXPECT_EQ(config().serviceBaseName, "LEISTNEU");
  EXPECT_EQ(config().flagText3, "ABC");
  EXPECT_EQ(config().flagText4, "defg");
}

TEST_F(StartConfigTest, AShortFlagLineLeavesTheOptionsBeyondItOff) {
  install.flagLine("0000000000001000001");  // 19 characters: 13 on, metal mode 0, 29 beyond
  Build();
  Load();
  const Options& o = config().options;
  EXPECT_TRUE(o.furtherArticleFields);
  EXPECT_EQ(o.metalMode, 0);
  EXPECT_FALSE(o.systemFileDialogs);  // neither '0' nor '1' beyond the end
  EXPECT_FALSE(o.directPrintMode);
  EXPECT_FALSE(o.euroMode);
  EXPECT_EQ(config().articleBaseName, "material");
  EXPECT_EQ(config().flagText3, "");
  EXPECT_EQ(config().currency.current2, "DM");
}

TEST_F(StartConfigTest, Position29On) {
  install.flag(29, '0').flag(18, 'x').flag(22, '1');
  Build();
  Load();
  EXPECT_TRUE(config().options.systemFileDialogs);
  EXPECT_EQ(config().options.metalMode, 0);  // no digit
  EXPECT_TRUE(config().options.extendedArticleRecord);
}

// Start values no run of the program writes are told at start with the
// value taken instead, and the program goes on.
TEST_F(StartConfigTest, StartValuesTheProgramCannotHaveWrittenAreTold) {
  const struct Case {
    const char* what;
    std::function<void(InstallationBuilder&)> arrange;
    const char* told;
    std::function<void()> taken;
  } cases[] = {
      {"flags neither 0 nor 1", [](auto& b) { b.flag(36, 'x').flag(40, '?').flag(13, '1'); },
       "flag.dat: weder 0 noch 1 an Stelle 36 \"x\", 40 \"?\". Diese Optionen bleiben aus.",
       [] {
         EXPECT_FALSE(config().options.pieceRateLabour);
         EXPECT_FALSE(config().options.directPrintMode);
         EXPECT_TRUE(config().options.furtherArticleFields);
       }},
      {"a euro rate of no currency", [](auto& b) { b.flag(34, '1').euroRate(9.8e-33L); },
       "mw: Euro-Kurs 9.8e-33 hat keine W\x84hrung. Genommen wird 1.95583.",
       [] { EXPECT_EQ(config().currencyRate.value(), Stored(1.95583L)); }},
      {"a labour rate below half a cent", [](auto& b) { b.labourRates(9.8e-33L, 40); },
       "lohn.dat: Lohnsatz 9.8e-33 ist kein Betrag. Genommen wird 0.00.",
       [] {
         EXPECT_EQ(config().labourRates.rate1.value(), 0);
         EXPECT_EQ(config().labourRates.rate2.value(), 40);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir where;
    InstallationBuilder b(where.path());
    c.arrange(b);
    ASSERT_TRUE(b.build()) << b.error();
    ResetConfig();
    plat::testkit::BoxScript boxes{plat::testkit::BoxScript::OtherMessages::Answer};
    {
      ScopedCurrentDirectory cwd(where.path());
      LoadPathConfig();
      LoadFlags();
      LoadLabourRates();
    }
    ASSERT_EQ(boxes.messages().size(), 1u);
    EXPECT_EQ(boxes.lastMessage().text, plat::Cp437ToUtf8(c.told));
    c.taken();
  }
  // What the program writes itself is taken without a word.
  ResetConfig();
  install.flag(36, '1').labourRates(0, 45.5L);
  Build();
  plat::testkit::BoxScript boxes{plat::testkit::BoxScript::OtherMessages::Answer};
  Load();
  EXPECT_EQ(boxes.messages().size(), 0u);
}

// The option line is parsed in one place: a flipped position re-derives
// every switch of the foundation and lets the floors above derive theirs,
// telling them which line was in force before.
TEST_F(StartConfigTest, AFlippedPositionReDerivesEverySwitch) {
  install.flag(36, '0').flag(54, '0');
  Build();
  Load();
  std::vector<std::pair<std::string, std::string>> derived;
  optionLineSeams().deriveUpperSwitches = [&](const ShortStr& line, const ShortStr* before) {
    derived.emplace_back(line, before ? std::string(*before) : "read");
  };
  const ShortStr line = config().optionFlags;
  FlipOptionPosition(optionpos::kPieceRateLabour);
  EXPECT_TRUE(config().options.pieceRateLabour);
  EXPECT_EQ(config().optionFlags[35], '1');
  ASSERT_EQ(derived.size(), 1u);
  EXPECT_EQ(derived[0].first, config().optionFlags);
  EXPECT_EQ(derived[0].second, line);
  FlipOptionPosition(optionpos::kEuroMode);
  EXPECT_TRUE(config().options.euroMode);
  EXPECT_EQ(config().currency.current3, "EUR");
  EXPECT_EQ(config().names.dataExt, "EAT");
  EXPECT_TRUE(isamSettings().euroNames);
  FlipOptionPosition(optionpos::kEuroMode);
  FlipOptionPosition(optionpos::kPieceRateLabour);
  EXPECT_FALSE(config().options.pieceRateLabour);
  EXPECT_EQ(config().currency.current3, "DM ");
  EXPECT_EQ(config().optionFlags, line);
  optionLineSeams() = {};
}

TEST_F(StartConfigTest, LabourRatesAndFixedCosts) {
  install.labourRates(40, 55).fixedCosts(1000, 12.5L).flag(63, '1');
  Build();
  Load();
  const LabourRateSet& r = config().labourRates;
  EXPECT_EQ(r.rate1.value(), 40);
  EXPECT_EQ(r.rate2.value(), 55);
  EXPECT_EQ(r.fixedCostRate.value(), 27.5L);
  EXPECT_EQ(ApplyLabourRates(100, 30, 60), 82.5L);  // 100 - (30 - 12.5)

  // Without option 63 the fixed-cost rate stays 0 and nothing is subtracted.
  ResetConfig();
  install.flag(63, '0');
  Build();
  Load();
  EXPECT_EQ(config().labourRates.fixedCostRate.value(), 0);
  EXPECT_EQ(ApplyLabourRates(100, 30, 60), 100);
}

TEST_F(StartConfigTest, OptionalFilesMayBeMissing) {
  install.flag(63, '1');  // asks for gemein.dat, which is not there
  Build();
  Load();
  EXPECT_EQ(config().userFlagLine, std::string(40, ' '));
  EXPECT_EQ(config().labourRates.fixedCostRate.value(), config().labourRates.rate1.value());
}

TEST_F(StartConfigTest, UserFlags) {
  install.userFlags("1010011111");
  Build();
  Load();
  EXPECT_EQ(config().userFlagLine, PadRightBlanks("1010011111", 40));
  EXPECT_EQ(config().userOptions, (std::array<bool, 6>{true, false, true, false, false, true}));
}

TEST_F(StartConfigTest, LoadPrintSettingsRunsThePrintEnginesReaders) {
  Build();
  int runs = 0;
  config().printSettingsReaders = [&] { ++runs; };
  LoadPrintSettings();
  EXPECT_EQ(runs, 1);
}

// Every required settings file that is missing, short, unreadable or holds
// garbage ends the program with the error box naming the file; nothing is
// written over.
TEST_F(StartConfigTest, BadSettingsFilesEndTheProgramNamingTheFile) {
  const std::string longLine(256, 'x');
  const struct Case {
    const char* what;
    std::function<void(InstallationBuilder&)> arrange;
    const char* file;  // the file named
    int code;
  } cases[] = {
      {"konf.dat missing", [](auto& b) { b.removeFile("konf.dat"); }, "konf.dat", 2},
      {"konf.dat empty", [](auto& b) { b.replaceFile("konf.dat", ""); }, "konf.dat", 100},
      {"konf.dat short", [](auto& b) { b.replaceFile("konf.dat", "/a/\r\n/b/\r\n"); }, "konf.dat", 100},
      {"konf.dat binary", [](auto& b) { b.replaceFile("konf.dat", std::string("\x00\x01\x02", 3)); },
       "konf.dat", 13},
      {"konf.dat line too long", [&](auto& b) { b.replaceFile("konf.dat", longLine + "\r\n"); }, "konf.dat",
       13},
      {"flag.dat missing", [](auto& b) { b.removeFile("flag.dat"); }, "flag.dat", 2},
      {"system directory missing",
       [](auto& b) {
         std::string konf = "/nirgends/kelvo/\r\n";
         for (int i = 1; i <= 10; ++i) konf += b.directory(i) + "\r\n";
         b.replaceFile("konf.dat", konf);
       },
       "/nirgends/kelvo/flag.dat", 3},
      {"flag.dat empty", [](auto& b) { b.replaceFile("flag.dat", ""); }, "flag.dat", 100},
      {"flag.dat garbage", [](auto& b) { b.replaceFile("flag.dat", std::string("0000\x00\x01\r\n", 8)); },
       "flag.dat", 13},
      {"mw missing", [](auto& b) { b.removeFile("mw"); }, "mw", 2},
      {"mw empty", [](auto& b) { b.replaceFile("mw", ""); }, "mw", 100},
      {"mw torn record", [](auto& b) { b.replaceFile("mw", RealBytes(19).substr(0, 4)); }, "mw", 13},
      {"mw VAT 100", [](auto& b) { b.replaceFile("mw", RealBytes(100) + RealBytes(1.95583L)); }, "mw", 13},
      {"mw VAT negative", [](auto& b) { b.replaceFile("mw", RealBytes(-7)); }, "mw", 13},
      {"mw euro rate 0", [](auto& b) { b.euroMode().replaceFile("mw", RealBytes(19) + RealBytes(0)); }, "mw",
       13},
      {"mw euro rate negative",
       [](auto& b) { b.flag(34, '3').replaceFile("mw", RealBytes(19) + RealBytes(-1.5L)); }, "mw", 13},
      {"lohn.dat missing", [](auto& b) { b.removeFile("lohn.dat"); }, "STAMM/lohn.dat", 2},
      {"lohn.dat one record", [](auto& b) { b.replaceFile("lohn.dat", RealBytes(45)); }, "STAMM/lohn.dat",
       100},
      {"lohn.dat wrong size", [](auto& b) { b.replaceFile("lohn.dat", RealBytes(45) + RealBytes(30) + "x"); },
       "STAMM/lohn.dat", 13},
      {"lohn.dat garbage rate",
       [](auto& b) { b.replaceFile("lohn.dat", RealBytes(45) + std::string("\xff\xff\xff\xff\xff\x7f", 6)); },
       "STAMM/lohn.dat", 13},
      {"lohn.eat missing in euro mode", [](auto& b) { b.euroMode().removeFile("lohn.eat"); },
       "STAMM/lohn.eat", 2},
      {"gemein.dat short", [](auto& b) { b.flag(63, '1').replaceFile("gemein.dat", "1000\r\n"); },
       "STAMM/gemein.dat", 100},
      {"gemein.dat garbage", [](auto& b) { b.flag(63, '1').replaceFile("gemein.dat", "1000\r\nzwoelf\r\n"); },
       "STAMM/gemein.dat", 13},
      {"flaguser.dat garbage", [](auto& b) { b.replaceFile("flaguser.dat", std::string("1\x00", 2)); },
       "NETZUSER/flaguser.dat", 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir where;
    InstallationBuilder b(where.path());
    c.arrange(b);
    ASSERT_TRUE(b.build()) << b.error();
    std::map<std::string, std::string> before;
    for (const char* name : {"konf.dat", "flag.dat", "mw", "STAMM/lohn.dat", "STAMM/lohn.eat",
                             "STAMM/gemein.dat", "NETZUSER/flaguser.dat"}) {
      if (plat::FileExists(where / name)) before[name] = ReadFileBytes(where / name);
    }

    ResetConfig();
    plat::testkit::BoxScript boxes{plat::testkit::BoxScript::OtherMessages::Answer};
    TerminateTrap trap;
    {
      ScopedCurrentDirectory cwd(where.path());
      plat::SetProgramDirectory(where.path());  // konf.dat missing: looked for here, too
      try {
        LoadPathConfig();
        LoadFlags();
        LoadLabourRates();
        LoadUserFlags();
        ADD_FAILURE() << "the program went on";
      } catch (const Terminated&) {
      }
      plat::SetProgramDirectory("");
    }
    ASSERT_EQ(boxes.messages().size(), 1u);
    // konf.dat in the current directory is named as found there.
    const bool inCurrentDirectory = std::string(c.file) == "konf.dat" && c.code != 2;
    const std::string expected =
        "Fehler: " + std::to_string(c.code) + "\r" + plat::Cp437ToUtf8(IoErrorText(c.code)) + "\rBei " +
        UpperStr((inCurrentDirectory || c.file[0] == '/' ? "" : where.path()) + c.file);
    EXPECT_EQ(boxes.lastMessage().text, expected);
    EXPECT_EQ(boxes.lastMessage().caption, "Datei-Fehler ...");
    for (const auto& [name, bytes] : before) EXPECT_EQ(ReadFileBytes(where / name), bytes) << name;
  }
}

class SystemDateTest : public StartConfigTest {
 protected:
  void RunAt(int year, int month, int day) {
    plat::ManualClock clock({year, month, day, 9, 30, 0, 0, 1});
    plat::ScopedClock use(clock);
    plat::ClearQuitRequest();
    auto previous = plat::setQuitHook([] {});
    CheckSystemDate();
    plat::setQuitHook(previous);
  }
  void TearDown() override {
    plat::ClearQuitRequest();
    StartConfigTest::TearDown();
  }
  plat::testkit::BoxScript boxes{plat::testkit::BoxScript::OtherMessages::Answer};
};

TEST_F(SystemDateTest, ADateBefore1990AsksWhetherToGoOn) {
  boxes.answerNext(ModalResult::Yes);
  RunAt(1989, 12, 31);
  ASSERT_EQ(boxes.messages().size(), 1u);
  EXPECT_EQ(boxes.lastMessage().text, "Ihr PC meldet ein Tagesdatum vor 1990! Weiter?");
  EXPECT_EQ(boxes.lastMessage().buttons, plat::MessageButtons::YesNo);
  EXPECT_FALSE(plat::QuitRequested());
  EXPECT_EQ(config().todayShort, "31.12.89");
  EXPECT_EQ(config().todayLong, "31.12.1989");

  boxes.answerNext(ModalResult::No);
  RunAt(1989, 12, 31);
  EXPECT_TRUE(plat::QuitRequested());
}

TEST_F(SystemDateTest, From1990OnNothingIsAsked) {
  RunAt(1990, 1, 1);
  EXPECT_EQ(boxes.messages().size(), 0u);
  EXPECT_EQ(config().todayLong, "01.01.1990");
  RunAt(2026, 3, 9);
  EXPECT_EQ(boxes.messages().size(), 0u);
  EXPECT_EQ(config().todayShort, "09.03.26");
}

TEST_F(SystemDateTest, TodayComesFromThePlatformClock) {
  plat::ManualClock clock({2001, 12, 31, 23, 59, 59, 999, 1});
  plat::ScopedClock use(clock);
  EXPECT_EQ(GetToday(), DMYToDayNumber(31, 12, 2001));
  clock.advance(1);
  EXPECT_EQ(GetToday(), DMYToDayNumber(1, 1, 2002));
}

TEST_F(SystemDateTest, ADateOutsideTheDayNumbersIsWrong) {
  RunAt(2079, 1, 1);
  ASSERT_EQ(boxes.messages().size(), 1u);
  EXPECT_EQ(boxes.lastMessage().text, "Falsches Systemdatum!");
  EXPECT_EQ(boxes.lastMessage().caption, "Hinweis");
  EXPECT_FALSE(plat::QuitRequested());

  boxes.clearMessages();
  boxes.answerNext(ModalResult::Ok);
  boxes.answerNext(ModalResult::No);
  RunAt(1899, 6, 1);
  ASSERT_EQ(boxes.messages().size(), 2u);
  EXPECT_EQ(boxes.messages()[0].text, "Falsches Systemdatum!");
  EXPECT_EQ(boxes.messages()[1].text, "Ihr PC meldet ein Tagesdatum vor 1990! Weiter?");
  EXPECT_TRUE(plat::QuitRequested());
}

}  // namespace
}  // namespace foundation
