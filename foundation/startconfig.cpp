/*
 * Reads the settings files of an installation into the one StartConfig that config() hands out,
 * and derives from the option line the switches, currency texts and file names other code takes
 * from there. Order matters: LoadPathConfig fills the path table that the other file readers build
 * their paths from. LoadFlags then applies the option line, which decides the euro-mode file names
 * and the fixed-cost switch LoadLabourRates goes by. FlipOptionPosition sends a changed line
 * through the same ApplyOptionLine, so a switch flipped later takes the same route as one read at
 * start.
 */
#include "foundation/startconfig.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/daynumber.h"
#include "foundation/helpers.h"
#include "foundation/isam.h"
#include "foundation/isamdurable.h"
#include "foundation/pathslots.h"
#include "foundation/settingsfile.h"
#include "platform/io/application_hooks.h"
#include "platform/io/paths.h"
#include "platform/io/profile.h"
#include "platform/io/system.h"

namespace foundation {

namespace {

constexpr int kKonfRequiredLines =
    kClientDirectory;  // the slots before the client line; lines 12 and 13 may be missing
// Serves as the rate of a DM installation, as the default when "mw" has no second record, and as
// the replacement for an implausible rate.
constexpr Extended kDmPerEuro = 1.95583L;
// Labour rates beyond this are no rates but a damaged file.
constexpr Extended kLabourRateMax = 1e8L;
// National currency per euro that no currency of the euro ever had: the
// smallest and largest rate a settings file may give.
constexpr Extended kEuroRateMin = 1e-3L;
constexpr Extended kEuroRateMax = 1e5L;

std::string ValueText(Extended x) {
  char text[40];
  std::snprintf(text, sizeof text, "%.6Lg", x);
  return text;
}

// Tells the on/off positions that hold another character (blanks after the
// line's last character are no characters); each counts as off.
void TellUnknownFlags(const ShortStr& line) {
  namespace pos = optionpos;
  // For an empty or all-blank line find_last_not_of gives npos, and adding 1 wraps to 0, so the
  // loop below does not run.
  const std::size_t end = line.find_last_not_of(' ') + 1;
  auto among = [](int position, const auto& positions) {
    return std::find(std::begin(positions), std::end(positions), position) != std::end(positions);
  };
  std::string told;
  for (int position = 1; static_cast<std::size_t>(position) <= end; ++position) {
    // Position 1 stands in neither list because it is tested for '1' and '2' as modes, so it is
    // named here on its own.
    if (position != pos::kNumberingModes && !among(position, pos::kOnAtZero) &&
        !among(position, pos::kOnAtOne))
      continue;
    const char c = line[position - 1];
    // Positions 1 and 2 also know '2'; at position 13 a '2' would be told.
    const bool twoKnown = position <= pos::kLetterW;
    if (c == '0' || c == '1' || (twoKnown && c == '2')) continue;
    told += (told.empty() ? "" : ", ") + std::to_string(position) + " \"" + std::string(1, c) + "\"";
  }
  if (told.empty()) return;
  ShowNotice("flag.dat: weder 0 noch 1 an Stelle " + told + ". Diese Optionen bleiben aus.");
}

// A konf.dat line as a directory of the path table: blanks around it removed,
// a trailing separator added, drive letter and case resolved.
ShortStr SlotDirectory(const ShortStr& line) {
  return plat::ResolvePath(EnsureTrailingBackslash(TrimBlanks(line)));
}

// Texts are two characters wide, blanks included, so that the padded forms made from them come out
// at three and four. A line too short for the position passes '\0' here and gets "DM".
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

// Replaces each default name of EuroModeNames; one left out would keep its usual name, and both
// modes would then share that file.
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

// Past the end the result is '\0', which equals neither '0' nor '1'. Options that are on at '0'
// are therefore off too when the line is too short to reach them.
char OptionCharAt(const ShortStr& line, int position) {
  return position >= 1 && position <= static_cast<int>(line.size()) ? line[position - 1] : '\0';
}

bool OptionIs(const ShortStr& line, int position, char value) {
  return OptionCharAt(line, position) == value;
}

OptionLineSeams& optionLineSeams() {
  static OptionLineSeams seams;
  return seams;
}

// Built on first use and later reset by assignment in place, so a reference to it stays valid,
// while its contents may change.
StartConfig& config() {
  static StartConfig cfg;
  return cfg;
}

ShortStr TemporaryDirectory() {
  const ShortStr& named = config().pathTable[kTemporaryDirectory];
  return named.empty() ? ShortStr(plat::PrivateTemporaryDirectory()) : named;
}

// The reset also drops printSettingsReaders, which must be installed again before
// LoadPrintSettings has an effect. The hook in optionLineSeams() and the isamDurable() setting lie
// outside StartConfig and stay.
void ResetConfig() {
  config() = StartConfig{};
  isamSettings().euroNames = false;
}

bool LoadPathConfig() {
  StartConfig& cfg = config();
  // A konf.dat in the current directory wins over the one beside the program. The empty text then
  // works as a prefix for relative names, and the profile path below puts the current directory in
  // its place.
  cfg.configDirectory = plat::FileExists("konf.dat") ? ShortStr() : plat::ProgramDirectory();
  // The installation's profile lies beside konf.dat; its drive map serves the
  // paths read next.
  plat::SetProfileFile((cfg.configDirectory.empty() ? plat::CurrentDirectory() : cfg.configDirectory) +
                       "win.ini");
  // A station may trade the syncs of every change for speed: its changes
  // then survive a killed program but not a power cut.
  isamDurable() = plat::GetProfileString("Datenbank", "Durchschreiben", "1") != "0";

  const auto lines = RequireSettingsLines(cfg.configDirectory + "konf.dat", kKonfRequiredLines, kPathSlots);
  for (int slot = 0; slot < kClientDirectory; ++slot) cfg.pathTable[slot] = SlotDirectory(lines[slot]);
  // Kept as raw text, since the '@' mark must be looked for before the line is treated as a path.
  const ShortStr clientLine = lines.size() > kClientDirectory ? lines[kClientDirectory] : ShortStr();
  cfg.pathTable[kThirteenthDirectory] =
      lines.size() > kThirteenthDirectory ? SlotDirectory(lines[kThirteenthDirectory]) : ShortStr();

  // Set before the '@' test, so the slot holds a usable directory when the function returns false
  // as well.
  cfg.pathTable[kClientDirectory] = cfg.pathTable[kSystemDirectory];
  // The mark must be the very first character: "@D:\KUNDE" names the directory D:\KUNDE, while a
  // blank before the '@' means no client directory.
  if (clientLine.empty() || clientLine[0] != '@') return false;
  cfg.pathTable[kClientDirectory] = SlotDirectory(clientLine.substr(1));
  return true;
}

ShortStr LoadFlags() {
  StartConfig& cfg = config();
  const auto lines = RequireSettingsLines(cfg.pathTable[kSystemDirectory] + "flag.dat", 1, 6);
  const ShortStr& line = lines[0];
  cfg.flagText3 = lines.size() >= 6 ? lines[5].substr(0, 3) : ShortStr();
  cfg.flagText4 = lines.size() >= 6 && lines[5].size() > 3 ? lines[5].substr(3, 4) : ShortStr();
  TellUnknownFlags(line);
  // Must come before LoadVatAndEuroRate, which looks at the currency text set here.
  ApplyOptionLine(line);
  LoadVatAndEuroRate();
  return line;
}

// Options and currency texts are built from fresh defaults and stored whole, so nothing of the
// previous line lingers when a position is switched off.
void ApplyOptionLine(const ShortStr& line, const ShortStr* before) {
  namespace pos = optionpos;
  StartConfig& cfg = config();
  cfg.optionFlags = line;
  const ShortStr national = NationalCurrencyText(OptionCharAt(line, pos::kNationalCurrency));
  CurrencyTexts currency;
  currency.current2 = national;
  currency.current3 = national + " ";
  currency.current4 = national + "  ";

  Options o;
  const char metal = OptionCharAt(line, pos::kMetalMode);
  // '3' gives mode 3; a letter, a blank or a missing position gives 0.
  o.metalMode = (metal >= '0' && metal <= '9') ? metal - '0' : 0;
  o.timesInHours = OptionIs(line, pos::kTimesInHours);
  o.articleMinutes = OptionIs(line, pos::kArticleMinutes);
  o.systemFileDialogs = OptionIs(line, pos::kSystemFileDialogs, '0');
  o.pieceRateLabour = OptionIs(line, pos::kPieceRateLabour);
  o.stockWithPriceGroups = OptionIs(line, pos::kStockWithPriceGroups);
  o.directPrintMode = OptionIs(line, pos::kDirectPrint, '0');
  o.extendedDatabase = OptionIs(line, pos::kExtendedDatabase);
  cfg.articleBaseName = o.extendedDatabase ? "MATERNEU" : "material";
  cfg.serviceBaseName = o.extendedDatabase ? "LEISTNEU" : "leistung";
  o.mailViaClipboard = OptionIs(line, pos::kMailViaClipboard);
  o.fourDigitYear = OptionIs(line, pos::kFourDigitYear);
  o.ntCacheLocking = OptionIs(line, pos::kNtCacheLocking);
  o.fixedLabourCosts = OptionIs(line, pos::kFixedLabourCosts);
  o.euroMode = OptionIs(line, pos::kEuroMode);
  // Back to the default names first, so that flipping euro mode off undoes the euro names.
  cfg.names = EuroModeNames{};
  // After the swap the current texts are the euro's and the other texts the national ones, for
  // example current3 "EUR" and other3 "DM ".
  if (o.euroMode) {
    std::swap(currency.current2, currency.other2);
    std::swap(currency.current3, currency.other3);
    std::swap(currency.current4, currency.other4);
    cfg.names = EuroNames();
  }
  // The engine names every file set it opens or creates with these extensions.
  isamSettings().euroNames = o.euroMode;
  o.addressMemo = OptionIs(line, pos::kAddressMemo);
  o.openItemsFromAccounting = OptionIs(line, pos::kOpenItemsFromAccounting);
  o.furtherArticleFields = OptionIs(line, pos::kFurtherArticleFields);
  // Needs the four switches above to be set already; one of them is enough, such as metal mode 2
  // alone.
  o.extendedArticleRecord =
      o.furtherArticleFields || o.articleMinutes || o.extendedDatabase || o.metalMode != 0;
  cfg.options = o;
  cfg.currency = currency;
  // Runs last, so that the hook finds the new options, currency and names already in config().
  if (const auto& derive = optionLineSeams().deriveUpperSwitches) derive(line, before);
}

void FlipOptionPosition(int position) {
  if (position < 1 || position > optionpos::kLineLength) return;
  // A copy, because ApplyOptionLine overwrites optionFlags before it hands the earlier line to the
  // hook.
  const ShortStr before = config().optionFlags;
  ShortStr line = before;
  // Flipping position 36 of a 30-character line first fills positions 31 to 36 with '0', then
  // turns the last into '1'.
  if (static_cast<int>(line.size()) < position) line.resize(position, '0');
  // A character other than '1', be it a blank or '2', becomes '1'.
  line[position - 1] = line[position - 1] == '1' ? '0' : '1';
  ApplyOptionLine(line, &before);
}

ShortStr LoadUserFlags() {
  StartConfig& cfg = config();
  ShortStr line;
  const ShortStr path = cfg.pathTable[kNetworkUserDirectory] + "flaguser.dat";
  if (plat::FileExists(path)) {
    const auto lines = RequireSettingsLines(path, 0, 1);
    if (!lines.empty()) line = lines[0];
  }
  // Without the file, or with an empty one, this leaves blanks, so the loop below finds a
  // character at each index and reads the options as off.
  line = PadRightBlanks(line, 40);
  cfg.userFlagLine = line;
  for (std::size_t i = 0; i < cfg.userOptions.size(); ++i) cfg.userOptions[i] = line[i] == '1';
  return line;
}

void LoadLabourRates() {
  StartConfig& cfg = config();
  const auto records = RequireSettingsReals(cfg.pathTable[kMasterDataDirectory] + cfg.names.labourFile, 2);
  // Corrections go into a copy; the configuration gets its rates in one assignment at the end,
  // after the checks have passed.
  std::array<Real48, 2> taken = {records[0], records[1]};
  for (Real48& r : taken) {
    if (r.value() < 0 || r.value() >= kLabourRateMax) HaltOnDataError();
    // No settings dialog writes a rate below half a cent but 0.
    if (r.value() != 0 && r.value() < 0.005L) {
      ShowNotice(std::string(cfg.names.labourFile) + ": Lohnsatz " + ValueText(r.value()) +
                 " ist kein Betrag. Genommen wird 0.00.");
      r = Real48(0.0L);
    }
  }
  LabourRateSet rates;
  // The file holds rate2 first and rate1 second.
  rates.rate2 = taken[0];
  rates.rate1 = taken[1];
  rates.fixedCostRate = Real48(0.0L);

  const ShortStr fixedCostPath = cfg.pathTable[kMasterDataDirectory] + cfg.names.fixedCostFile;
  if (cfg.options.fixedLabourCosts) {
    Extended fixedPerHour = 0;
    if (plat::FileExists(fixedCostPath)) {
      const auto lines = RequireSettingsLines(fixedCostPath, 2, 2);
      if (!StrToReal(TrimBlanks(lines[1]), fixedPerHour) || !Real48::tryFrom(fixedPerHour)) HaltOnDataError();
    }
    // What remains of rate1 after the fixed costs per hour: 60.00 less 15.50 gives 44.50. Without
    // the file the deduction is 0 and the full rate1 results; with the option off the field stays
    // 0.
    const auto fixedCostRate = Real48::tryFrom(rates.rate1.value() - fixedPerHour);
    if (!fixedCostRate) HaltOnDataError();
    rates.fixedCostRate = *fixedCostRate;
  }
  cfg.labourRates = rates;
}

void LoadVatAndEuroRate() {
  StartConfig& cfg = config();
  const auto records = RequireSettingsReals(cfg.pathTable[kSystemDirectory] + "mw", 1);
  const Extended vat = records[0].value();
  // The second record is optional; a file with the VAT rate alone gets the DM rate.
  Real48 rate = records.size() > 1 ? records[1] : Real48(kDmPerEuro);
  // An installation in DM converts at the fixed rate whatever the file holds.
  if (cfg.currency.current2 == "DM") rate = Real48(kDmPerEuro);
  // A rate that would turn every amount into 0 or garbage, or a VAT rate that
  // is no percentage, is a damaged file, not a setting.
  if (!(vat >= 0 && vat < 100) || !(rate.value() > 0)) HaltOnDataError();
  // Zero and negative rates have already ended the program above. A rate of 0.0005 is told and
  // replaced, while the two limits themselves are accepted.
  if (rate.value() < kEuroRateMin || rate.value() > kEuroRateMax) {
    ShowNotice("mw: Euro-Kurs " + ValueText(rate.value()) + " hat keine W\x84hrung. Genommen wird 1.95583.");
    rate = Real48(kDmPerEuro);
  }
  cfg.vatRate = records[0];
  cfg.currencyRate = rate;
}

void CheckSystemDate() {
  StartConfig& cfg = config();
  const plat::LocalTime now = plat::LocalNow();
  const DayNumber today = DMYToDayNumber(now.day, now.month, now.year);
  if (today == kNoDate) ShowNotice("Falsches Systemdatum!");
  // Tuples compare year, then month, then day: 31.12.1989 brings the question, 1.1.1990 does not.
  if (std::tie(now.year, now.month, now.day) < std::make_tuple(1990, 1, 1) &&
      !AskYesNo("Ihr PC meldet ein Tagesdatum vor 1990! Weiter?")) {
    // This is a request, and the function goes on to set the date texts.
    plat::RequestQuit();
  }
  cfg.todayShort = DateToMaskStr("dd.mm.yy", today);
  cfg.todayLong = DateToMaskStr("dd.mm.yyyy", today);
}

void LoadPrintSettings() {
  // Calling an empty std::function would throw, so without installed readers nothing happens.
  if (config().printSettingsReaders) config().printSettingsReaders();
}

}  // namespace foundation
