#pragma once
// Document-wide settings: options that start-up takes from the option lines
// and the own-company lines of "ts", read by the document code.

#include <array>
#include <cstdint>
#include <string>

#include "foundation/real48.h"
#include "foundation/shortstrtype.h"

namespace documents {

using foundation::ShortStr;

inline constexpr int kOwnCompanyLines = 8;
inline constexpr int kOwnCompanyLineLength = 120;

struct DocumentSettings {
  // The capacities the line store is allocated with ("zeilen").
  int lineCapacity = 1000;
  int positionCapacity = 750;
  bool FieldsFollowLines = false;  // user flag character 5
  bool fourDigitYear = false;      // option position 66
  int numberLength = 8;            // 10 with option position 32
  bool confirmRead = false;        // ask before reading a chosen file
  bool defaultSaveName = false;    // option position 35: propose a name built from the head
  bool windowsDialogs = false;     // the system's open and save dialogs instead of the own chooser
  bool noUmlauts = false;          // file names without ü, ä, ö
  bool AutomaticMode = false;      // set while the automatic transfer drives a command
  bool costingGroups = false;      // option position 31
  char RuleStyle = '0';            // '0'..'5'
  // The "&Return-Taste" preset "N\x84chste Zeile": Enter after a position or
  // text line goes to the very next line.
  bool ReturnKeyNextLine = false;
  long double TimeFactor = 1;           // Ctrl+Z multiplies a position's quantity by it
  bool MaskCheck = false;               // the head down to the document number is protected from 131/132
  bool NumberFieldProtection = false;   // option position 37: no typing in the document number
  bool BackspaceOnlyMoves = false;      // option position 45
  bool BarcodeSwitch = false;           // flipped by special function 19, cleared on reading
  int ArticleLabourMode = 0;            // 0, 1, 2, cycled by special function 23
  int16_t InvoiceBookMode = 2;          // alternated between 1 and 2 by special function 27
  bool PrintOptionFlag50 = false;       // option position 50
  bool SecondPrintOption = false;       // flipped with option position 50 by special function 51
  bool CostingOption = false;           // flipped by special function 52
  bool OutsideQuotesDirectory = false;  // the document lies outside the quotes directory (79)
  bool SpareSwitch = false;             // flipped by special function 83; nothing reads it
  // Lines 1..8 (index 0..7) of "ts"; 3, 4, 5 are street, place and telephone.
  std::array<ShortStr, kOwnCompanyLines> ownCompanyLines{};
  // The position writer: the reference line names the position ("siehe
  // Position  " + number) after ReferenceIndent + 16 blanks; the number is
  // asked in "Neue Position schreiben" instead of "Auswahl von Bausteinen".
  bool ReferenceWithNumber = true;
  int ReferenceIndent = 0;  // 0..9
  bool UsePositionDialog = false;

  // ---- the option line as start-up interprets it ----
  // The switch of every position the option table names, by the table's
  // test ("1", or "0" where the table tests for "0"), index = position.
  std::array<bool, 81> optionOn{};
  bool customerHistory = false;                   // 19: history entry after a real print
  bool autoBackup = false;                        // 28
  bool pieceRateCaption = false;                  // 36: "Akkord", the print of the labour values offered
  int metalPriceCount = 0;                        // 18
  char CarryOverPerTitle = ' ';                   // 17
  char AccountingSplitSetting = ' ';              // 30
  char InvoiceCheckOption = ' ';                  // 38
  foundation::Real48 copperQuote, silverPrice;    // edel.dat
  // Fixed initial values of every initialisation.
  bool specificationText = false;
  bool suppressQuestions = false;
  // Settings that stay off.
  bool PriceBelow = false, PageLineWithDocumentData = false, KeepMarkedText = false, TimeListBarcodes = false;
  bool shortEndDialog = false;
};
DocumentSettings& settings();
void ResetSettings();

// While a transfer or the demo drives commands, they ask no questions.
class AutomaticModeOn {
 public:
  AutomaticModeOn() : saved_(settings().AutomaticMode) { settings().AutomaticMode = true; }
  ~AutomaticModeOn() { settings().AutomaticMode = saved_; }
  AutomaticModeOn(const AutomaticModeOn&) = delete;
  AutomaticModeOn& operator=(const AutomaticModeOn&) = delete;

 private:
  bool saved_;
};

}  // namespace documents
