#include "foundation/startconfig.h"

#include <tuple>
#include <vector>

#include "foundation/daynumber.h"
#include "foundation/helpers.h"
#include "foundation/isam.h"
#include "foundation/isamdurable.h"
#include "foundation/settingsfile.h"
#include "platform/io/application_hooks.h"
#include "platform/io/paths.h"
#include "platform/io/profile.h"
#include "platform/io/system.h"

namespace foundation {

namespace {

constexpr int kKonfRequiredLines = 11;  // slots 0-10; line 12 and 13 may be missing
constexpr Extended kDmPerEuro = 1.95583L;
// Labour rates beyond this are no rates but a damaged file.
constexpr Extended kLabourRateMax = 1e8L;

// A konf.dat line as a directory of the path table: blanks around it removed,
// a trailing separator added, drive letter and case resolved.
ShortStr SlotDirectory(const ShortStr& line) {
  return plat::ResolvePath(EnsureTrailingBackslash(TrimBlanks(line)));
}

// The character at a 1-based position of the flag line; 0 beyond its end.
char FlagAt(const ShortStr& line, int position) {
  return position >= 1 && position <= static_cast<int>(line.size()) ? line[position - 1] : '\0';
}

bool FlagOn(const ShortStr& line, int position) {
  return FlagAt(line, position) == '1';
}

ShortStr NationalCurrencyText(char code) {
  switch (code) {
    case '1':
      return "\x99S";  // "ÖS" in code page 437
    case '2':
      return "LF";
    case '3':
      return "Fr";
    case '4':
      return "FF";
    case '5':
      return " L";
    case '6':
      return "DK";
    case '7':
      return "Zl";
    case '8':
    case '9':
      return "  ";
    default:
      return "DM";
  }
}

EuroModeNames EuroNames() {
  EuroModeNames n;
  n.dataExt = "EAT";
  n.indexExt = "EIX";
  n.networkExt = "EIA";
  n.backupExt = "EAV";
  n.labourFile = "lohn.eat";
  n.fixedCostFile = "gemein.eat";
  n.metalFile = "edel.eat";
  n.protocolFile = "prot.eat";
  n.invoiceBook = "rabuch.eat";
  n.invoiceBookParallel = "rabuch.eus";
  return n;
}

}  // namespace

StartConfig& config() {
  static StartConfig cfg;
  return cfg;
}

void ResetConfig() {
  config() = StartConfig{};
  isamSettings().euroNames = false;
}

bool LoadPathConfig() {
  StartConfig& cfg = config();
  cfg.configDirectory = plat::FileExists("konf.dat") ? ShortStr() : plat::ProgramDirectory();
  // The installation's profile lies beside konf.dat; its drive map serves the
  // paths read next.
  plat::SetProfileFile((cfg.configDirectory.empty() ? plat::CurrentDirectory() : cfg.configDirectory) +
                       "win.ini");
  // A station may trade the syncs of every change for speed: its changes
  // then survive a killed program but not a power cut.
  isamDurable() = plat::GetProfileString("Datenbank", "Durchschreiben", "1") != "0";

  const auto lines = RequireSettingsLines(cfg.configDirectory + "konf.dat", kKonfRequiredLines, kPathSlots);
  for (int slot = 0; slot <= 10; ++slot) cfg.pathTable[slot] = SlotDirectory(lines[slot]);
  const ShortStr clientLine = lines.size() > 11 ? lines[11] : ShortStr();
  cfg.pathTable[12] = lines.size() > 12 ? SlotDirectory(lines[12]) : ShortStr();

  cfg.pathTable[11] = cfg.pathTable[0];
  if (clientLine.empty() || clientLine[0] != '@') return false;
  cfg.pathTable[11] = SlotDirectory(clientLine.substr(1));
  return true;
}

ShortStr LoadFlags() {
  StartConfig& cfg = config();
  const auto lines = RequireSettingsLines(cfg.pathTable[0] + "flag.dat", 1, 6);
  const ShortStr& line = lines[0];
  cfg.optionFlags = line;
  cfg.flagText3 = lines.size() >= 6 ? lines[5].substr(0, 3) : ShortStr();
  cfg.flagText4 = lines.size() >= 6 && lines[5].size() > 3 ? lines[5].substr(3, 4) : ShortStr();

  const ShortStr national = NationalCurrencyText(FlagAt(line, 34));
  CurrencyTexts currency;
  currency.current2 = national;
  currency.current3 = national + " ";
  currency.current4 = national + "  ";
  currency.other2 = "EU";
  currency.other3 = "EUR";
  currency.other4 = "EURO";

  Options o;
  o.option25 = FlagOn(line, 25);
  const char metal = FlagAt(line, 18);
  o.metalMode = (metal >= '0' && metal <= '9') ? metal - '0' : 0;
  o.timesInHours = FlagOn(line, 20);
  o.articleMinutes = FlagOn(line, 22);
  o.option29 = FlagAt(line, 29) == '0';
  o.pieceRateLabour = FlagOn(line, 36);
  o.option49 = FlagOn(line, 49);
  o.directPrintMode = FlagAt(line, 40) == '0';
  o.extendedDatabase = FlagOn(line, 50);
  cfg.articleBaseName = o.extendedDatabase ? "MATERNEU" : "material";
  cfg.serviceBaseName = o.extendedDatabase ? "LEISTNEU" : "leistung";
  o.option51 = FlagOn(line, 51);
  o.option66 = FlagOn(line, 66);
  o.ntCacheLocking = FlagOn(line, 53);
  o.fixedLabourCosts = FlagOn(line, 63);
  o.euroMode = FlagOn(line, 54);
  cfg.names = EuroModeNames{};
  if (o.euroMode) {
    std::swap(currency.current2, currency.other2);
    std::swap(currency.current3, currency.other3);
    std::swap(currency.current4, currency.other4);
    cfg.names = EuroNames();
  }
  // The engine names every file set it opens or creates with these extensions.
  isamSettings().euroNames = o.euroMode;
  o.option67 = FlagOn(line, 67);
  o.option64 = FlagOn(line, 64);
  o.furtherArticleFields = FlagOn(line, 13);
  o.extendedArticleRecord =
      o.furtherArticleFields || o.articleMinutes || o.extendedDatabase || o.metalMode != 0;
  cfg.options = o;
  cfg.currency = currency;

  LoadVatAndEuroRate();
  return line;
}

ShortStr LoadUserFlags() {
  StartConfig& cfg = config();
  ShortStr line;
  const ShortStr path = cfg.pathTable[8] + "flaguser.dat";
  if (plat::FileExists(path)) {
    const auto lines = RequireSettingsLines(path, 0, 1);
    if (!lines.empty()) line = lines[0];
  }
  line = PadRightBlanks(line, 40);
  cfg.userFlagLine = line;
  for (std::size_t i = 0; i < cfg.userOptions.size(); ++i) cfg.userOptions[i] = line[i] == '1';
  return line;
}

void LoadLabourRates() {
  StartConfig& cfg = config();
  const auto records = RequireSettingsReals(cfg.pathTable[1] + cfg.names.labourFile, 2);
  for (const Real48& r : {records[0], records[1]}) {
    if (r.value() < 0 || r.value() >= kLabourRateMax) HaltOnDataError();
  }
  LabourRateSet rates;
  rates.rate2 = records[0];
  rates.rate1 = records[1];
  rates.fixedCostRate = Real48(0.0L);

  const ShortStr fixedCostPath = cfg.pathTable[1] + cfg.names.fixedCostFile;
  if (cfg.options.fixedLabourCosts) {
    Extended fixedPerHour = 0;
    if (plat::FileExists(fixedCostPath)) {
      const auto lines = RequireSettingsLines(fixedCostPath, 2, 2);
      if (!StrToReal(TrimBlanks(lines[1]), fixedPerHour) || !Real48::tryFrom(fixedPerHour)) HaltOnDataError();
    }
    const auto fixedCostRate = Real48::tryFrom(rates.rate1.value() - fixedPerHour);
    if (!fixedCostRate) HaltOnDataError();
    rates.fixedCostRate = *fixedCostRate;
  }
  cfg.labourRates = rates;
}

void LoadVatAndEuroRate() {
  StartConfig& cfg = config();
  const auto records = RequireSettingsReals(cfg.pathTable[0] + "mw", 1);
  const Extended vat = records[0].value();
  Real48 rate = records.size() > 1 ? records[1] : Real48(kDmPerEuro);
  // An installation in DM converts at the fixed rate whatever the file holds.
  if (cfg.currency.current2 == "DM") rate = Real48(kDmPerEuro);
  // A rate that would turn every amount into 0 or garbage, or a VAT rate that
  // is no percentage, is a damaged file, not a setting.
  if (!(vat >= 0 && vat < 100) || !(rate.value() > 0)) HaltOnDataError();
  cfg.vatRate = records[0];
  cfg.currencyRate = rate;
}

void CheckSystemDate() {
  StartConfig& cfg = config();
  const plat::LocalTime now = plat::LocalNow();
  const DayNumber today = DMYToDayNumber(now.day, now.month, now.year);
  if (today == kNoDate) ShowNotice("Falsches Systemdatum!");
  if (std::tie(now.year, now.month, now.day) < std::make_tuple(1990, 1, 1) &&
      !AskYesNo("Ihr PC meldet ein Tagesdatum vor 1990! Weiter?")) {
    plat::RequestQuit();
  }
  cfg.todayShort = DateToMaskStr("dd.mm.yy", today);
  cfg.todayLong = DateToMaskStr("dd.mm.yyyy", today);
}

void LoadPrintSettings() {
  if (config().printSettingsReaders) config().printSettingsReaders();
}

}  // namespace foundation
