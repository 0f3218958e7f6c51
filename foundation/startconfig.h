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

// The 1-based positions of the option line (the first line of flag.dat, one
// character a position) that the program reads, by what they switch. The
// line keeps its format; the values below are its positions.
namespace optionpos {
// Positions 1 to 9 switch nothing this program does: they have no effect
// here beyond the line, which the letters of the settings command flip.
inline constexpr int kNumberingModes = 1;         // not '1' / '2': two linked mode options
inline constexpr int kLetterW = 2;                // '1'; not '2' a second option
inline constexpr int kThree = 3;                  // '1' and the extended layout off
inline constexpr int kLetterC = 4;                // '0'
inline constexpr int kLetterQ = 5;                // '0'
inline constexpr int kLetterR = 7;                // '1'
inline constexpr int kLetterK = 8;                // '1'
inline constexpr int kLetterI = 9;                // '1'
inline constexpr int kFurtherArticleFields = 13;  // '1'
inline constexpr int kRuleStyle = 16;             // a digit
inline constexpr int kCarryOverPerTitle = 17;     // the character itself
inline constexpr int kMetalMode = 18;             // a digit: the metal prices to read
inline constexpr int kCustomerHistory = 19;       // '1': a history entry after a real print
inline constexpr int kTimesInHours = 20;          // '1'
inline constexpr int kArticleMinutes = 22;        // '1'
// Position 25 ('1') is named by the special functions and the document
// initialisation, but nothing this program does depends on it: it has no
// effect here and is not read.
inline constexpr int kExtendedLayout = 26;           // '1': the extended line layout
inline constexpr int kAutoBackup = 28;               // '1'
inline constexpr int kSystemFileDialogs = 29;        // '0': the system's file dialogs
inline constexpr int kAccountingSplit = 30;          // the character itself
inline constexpr int kCostingGroups = 31;            // '1'
inline constexpr int kTenDigitNumbers = 32;          // '1': document numbers of 10 characters
inline constexpr int kNationalCurrency = 34;         // a character: the national currency
inline constexpr int kDefaultSaveName = 35;          // '1'
inline constexpr int kPieceRateLabour = 36;          // '1': "Akkord", flipped by special function 15
inline constexpr int kNumberFieldProtection = 37;    // '1'
inline constexpr int kInvoiceCheck = 38;             // the character itself
inline constexpr int kDirectPrint = 40;              // '0'
inline constexpr int kBackspaceOnlyMoves = 45;       // '0'
inline constexpr int kStockWithPriceGroups = 49;     // '1'
inline constexpr int kExtendedDatabase = 50;         // '1'; also a print option of the documents
inline constexpr int kMailViaClipboard = 51;         // '1'
inline constexpr int kNtCacheLocking = 53;           // '1'
inline constexpr int kEuroMode = 54;                 // '1'
inline constexpr int kUnitPriceOnly = 61;            // '1': alternatives show their unit price only
inline constexpr int kFixedLabourCosts = 63;         // '1'
inline constexpr int kOpenItemsFromAccounting = 64;  // '1'
inline constexpr int kFourDigitYear = 66;            // '1'
inline constexpr int kAddressMemo = 67;              // '1'
inline constexpr int kLineLength = 80;               // a flip extends a shorter line with '0'
// The positions read as on or off, by their test: on at '0', on at '1'
// (position 1 besides knows '2', and 2 '2' as its second option; 3 is on
// at '1' while the extended layout is off). Of those not named above,
// 15, 24, 33, 39, 46, 47, 48 and 65 are kept on the line but have no
// effect here.
inline constexpr int kOnAtZero[] = {4, 5, 6, 40, 45, 46};
inline constexpr int kOnAtOne[] = {2,  3,  7,  8,  9,  13, 15, 19, 20, 22, 24, 26, 28, 29, 31, 32, 33,
                                   35, 36, 37, 39, 47, 48, 49, 50, 51, 53, 54, 61, 63, 64, 65, 66, 67};
}  // namespace optionpos

// The per-user options of flaguser.dat that the program reads, as indices
// of StartConfig::userOptions (character n of the line at index n - 1).
// Characters 2, 3 and 6 switch nothing here.
namespace useroption {
inline constexpr int kSymbolBar = 0;          // the main window shows its symbol bar
inline constexpr int kAlternativeLayout = 3;  // the alternative menu layout; positions through their dialog
inline constexpr int kFieldsFollowLines = 4;  // the head's field lines follow inserted and deleted lines
}  // namespace useroption

// What the option line switches in the foundation, derived from it in one
// place (ApplyOptionLine), every reader taking it from here.
struct Options {
  bool furtherArticleFields = false;     // 13
  int metalMode = 0;                     // 18
  bool timesInHours = false;             // 20
  bool articleMinutes = false;           // 22
  bool systemFileDialogs = false;        // 29 (on when '0'): the system's dialogs, not the own chooser
  bool pieceRateLabour = false;          // 36
  bool directPrintMode = false;          // 40 (on when '0')
  bool stockWithPriceGroups = false;     // 49: the article's stock lines show the price groups
  bool extendedDatabase = false;         // 50
  bool mailViaClipboard = false;         // 51: an address's mail goes through the clipboard and the alias
  bool ntCacheLocking = false;           // 53
  bool euroMode = false;                 // 54
  bool fixedLabourCosts = false;         // 63
  bool openItemsFromAccounting = false;  // 64: the open items come from the accounting program
  bool fourDigitYear = false;            // 66: dates of the document head with four digits
  bool addressMemo = false;              // 67: the address's further lines in a memo window
  bool extendedArticleRecord = false;    // 13, 22 or 50 on, or metal mode not 0
};

// Whether the option line holds '1' (or `value`) at a 1-based position; a
// position beyond its end holds neither.
char OptionCharAt(const ShortStr& line, int position);
[[nodiscard]] bool OptionIs(const ShortStr& line, int position, char value = '1');

// Who derives switches of their own from the option line (the document
// settings): filled at start, run by every ApplyOptionLine after the
// foundation's own. `before` is the line applied until now when one
// position flipped (a switch whose position kept its character keeps what a
// dialog may have made of it since), nullptr when the line is read.
struct OptionLineSeams {
  std::function<void(const ShortStr& line, const ShortStr* before)> deriveUpperSwitches;
};
OptionLineSeams& optionLineSeams();

struct StartConfig {
  ShortStr configDirectory;  // where konf.dat was read; empty: the current directory
  // Directories with a trailing '/', in their spelling on disk (konf.dat may
  // hold Windows paths; see platform/io/paths.h).
  std::array<ShortStr, kPathSlots> pathTable;
  ShortStr currentFileName;       // the settings file being read, named by I/O errors
  ShortStr optionFlags;           // first line of flag.dat
  ShortStr flagText3, flagText4;  // line 6 of flag.dat
  ShortStr userFlagLine = ShortStr(40, ' ');
  std::array<bool, 6> userOptions{};  // indexed by useroption::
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
// The temporary directory of konf.dat (path slot 6), where the program
// writes files for a moment or for another program; where konf.dat leaves
// it empty, a folder of the user's own made for this process
// (plat::PrivateTemporaryDirectory), never a shared one itself.
ShortStr TemporaryDirectory();

// The readers end the program with the error box naming the file when a
// required file is missing, short or damaged (see foundation/settingsfile.h).
// True when line 12 of konf.dat names a client directory ('@').
bool LoadPathConfig();
// Reads flag.dat, applies its option line and runs LoadVatAndEuroRate.
// Returns the flag line. A character other than '0' and '1' at a position
// read as on or off is told (naming the position) and counts as off.
ShortStr LoadFlags();
// The one parse of the option line: keeps it, sets the options, currency
// texts and euro-mode names (also the engine's file extensions), then lets
// the upper floors derive theirs (OptionLineSeams).
void ApplyOptionLine(const ShortStr& line, const ShortStr* before = nullptr);
// Flips one position of the option line ('1' <-> '0'; a shorter line is
// extended with '0') and applies the line again, so every switch derived
// from it, here and above, follows at once.
void FlipOptionPosition(int position);
// The 40-character user flag line (blanks without flaguser.dat).
ShortStr LoadUserFlags();
// A labour rate that is no cents value (not 0, but below half a cent) is
// told and taken as 0.
void LoadLabourRates();
// VAT rate and national currency per euro from "mw"; a VAT rate outside
// 0 <= v < 100 or a rate that is not above 0 ends the program like a damaged
// file. A euro rate no national currency has (outside kEuroRateRange) is
// told and 1.95583 taken instead.
void LoadVatAndEuroRate();
// Tests today's date (notice before 1900 or after 2078, question before 1990,
// whose No asks the application to end) and sets the date texts.
void CheckSystemDate();
void LoadPrintSettings();

}  // namespace foundation
