#pragma once
// Document-wide settings: options that start-up takes from the option lines
// and the own-company lines of "ts", read by the document code.

#include <array>
#include <string>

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
  // Lines 1..8 (index 0..7) of "ts"; 3, 4, 5 are street, place and telephone.
  std::array<ShortStr, kOwnCompanyLines> ownCompanyLines{};
};
DocumentSettings& settings();
void ResetSettings();

}  // namespace documents
