#pragma once
// Start-up configuration: the path table of konf.dat, the option line of
// flag.dat, the user flags, labour rates, VAT and euro rate, currency texts
// and the system-date check. Read once at start, read by everyone after.

#include <array>
#include <functional>
#include <string>

#include "foundation/real48.h"
#include "foundation/shortstr.h"

namespace foundation {

inline constexpr int kPathSlots = 13;

struct CurrencyTexts {
  ShortStr current2 = "DM", current3 = "DM ", current4 = "DM  ";
  ShortStr other2 = "EU", other3 = "EUR", other4 = "EURO";
};

struct LabourRateSet {
  Real48 rate1, rate2, fixedCostRate;
};

struct EuroModeNames {
  ShortStr dataExt = "DAT", indexExt = "IX", networkExt = "DIA", backupExt = "SAV";
  ShortStr labourFile = "lohn.dat", fixedCostFile = "gemein.dat", metalFile = "edel.dat",
           protocolFile = "prot.dat", invoiceBook = "rabuch.dat", invoiceBookParallel = "rabuch.zus";
};

// The values the option line switches (positions in comments).
struct Options {
  bool furtherArticleFields = false;   // 13
  int metalMode = 0;                   // 18
  bool timesInHours = false;           // 20
  bool articleMinutes = false;         // 22
  bool option25 = false;               // 25
  bool option29 = false;               // 29 (on when '0')
  bool pieceRateLabour = false;        // 36
  bool directPrintMode = false;        // 40 (on when '0')
  bool option49 = false;               // 49
  bool extendedDatabase = false;       // 50
  bool option51 = false;               // 51
  bool ntCacheLocking = false;         // 53
  bool euroMode = false;               // 54
  bool fixedLabourCosts = false;       // 63
  bool option64 = false;               // 64
  bool option66 = false;               // 66
  bool option67 = false;               // 67
  bool extendedArticleRecord = false;  // 13, 22 or 50 on, or metal mode not 0
};

struct StartConfig {
  ShortStr configDirectory;  // where konf.dat was read; empty: the current directory
  // Directories with a trailing '/', in their spelling on disk (konf.dat may
  // hold Windows paths; see platform/io/paths.h).
  std::array<ShortStr, kPathSlots> pathTable;
  ShortStr currentFileName;       // the settings file being read, named by I/O errors
  ShortStr optionFlags;           // first line of flag.dat
  ShortStr flagText3, flagText4;  // line 6 of flag.dat
  ShortStr userFlagLine = ShortStr(40, ' ');
  std::array<bool, 6> userOptions{};
  Options options;
  CurrencyTexts currency;
  EuroModeNames names;
  ShortStr articleBaseName = "material", serviceBaseName = "leistung";
  LabourRateSet labourRates;
  Real48 vatRate;
  Real48 currencyRate = Real48(1.95583L);
  ShortStr todayShort, todayLong;  // "dd.mm.yy", "dd.mm.yyyy"
  // The print engine's readers of the printer slots and form layouts, which
  // LoadPrintSettings runs; the print engine installs them.
  std::function<void()> printSettingsReaders;
};
StartConfig& config();
void ResetConfig();

// The readers end the program with the error box naming the file when a
// required file is missing, short or damaged (see foundation/settingsfile.h).
// True when line 12 of konf.dat names a client directory ('@').
bool LoadPathConfig();
// Reads flag.dat, sets the options, currency texts and euro-mode names (also
// the engine's file extensions), then runs LoadVatAndEuroRate. Returns the
// flag line.
ShortStr LoadFlags();
// The 40-character user flag line (blanks without flaguser.dat).
ShortStr LoadUserFlags();
void LoadLabourRates();
// VAT rate and national currency per euro from "mw"; a VAT rate outside
// 0 <= v < 100 or a rate that is not above 0 ends the program like a damaged file.
void LoadVatAndEuroRate();
// Tests today's date (notice before 1900 or after 2078, question before 1990,
// whose No asks the application to end) and sets the date texts.
void CheckSystemDate();
void LoadPrintSettings();

}  // namespace foundation
