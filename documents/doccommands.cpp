/*
 * Connects the document commands to the command table and the editor, and carries out the jumps,
 * the exclusive line mode and the settings letters itself. Registration enters a function under
 * each number, and a later menu choice runs what was entered. The exclusive mode spans many calls:
 * a command switches it on, and the editor's hook then passes keys to ExclusiveKey until Enter or
 * Escape. Its flag is kept in one static state shared by these functions.
 */
#include "documents/doccommands.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "documents/commandtable.h"
#include "documents/cursormoves.h"
#include "documents/docdialogs.h"
#include "documents/docexport.h"
#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/keyhandler.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/macrowindow.h"
#include "documents/markedrange.h"
#include "documents/numblock.h"
#include "documents/posutilities.h"
#include "documents/presetforms.h"
#include "documents/rulelines.h"
#include "documents/textsearch.h"
#include "documents/titles.h"
#include "forms/widvalues.h"
#include "foundation/helpers.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"

namespace documents {

namespace {

// Scan codes of the left and right arrow keys; they stand in the high byte of a key whose low byte
// is 0.
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;
constexpr int kWideMargin = 76;
constexpr int kNormalMargin = 59;

struct CommandState {
  // While this is set, ExclusiveKey consumes every key it is given.
  bool exclusiveLine = false;
};
CommandState& commandState() {
  static CommandState s;
  return s;
}

// A whole number of at least 1, or 0.
int PositiveNumber(const ShortStr& text) {
  // The limit of six digits keeps stoi within the range of int. "12a" and "0" both give 0, which
  // the callers take as nothing found.
  if (text.empty() || text.find_first_not_of("0123456789") != ShortStr::npos || text.size() > 6) return 0;
  return std::stoi(text);
}

// The line of the n-th line of a type, or 0.
int NthLineOfType(int type, int n) {
  const auto& store = lineStore();
  // The countdown runs only on lines of the wanted type, so n = 2 returns the second such line. n
  // must be at least 1; JumpTo checks this before calling.
  for (int line = 1; line <= store.LineCapacity; ++line)
    if (store.LineType[line] == type && --n == 0) return line;
  return 0;
}

// The walk does not stop at a hit, so among positions with the same number the last one wins; 0
// means none. In the extended layout the number is compared at the position's head line.
int LastPositionLineNumbered(const ShortStr& number) {
  const auto& store = lineStore();
  int target = 0;
  for (int line = 1; line <= store.LineCapacity; ++line) {
    const int type = store.LineType[line];
    const bool normal = store.ExtendedLayout ? type == kPositionHead : IsNormalPositionType(type);
    if (normal && foundation::TrimBlanks(GetPositionNumber(line)) == number) target = line;
  }
  return target;
}

// The title's block: its head down to the line before the next title or Los
// head, or the last used line.
void MarkTitleBlock(int head) {
  const auto& store = lineStore();
  int end = std::max(head, HighestUsedLine());
  for (int line = head + 1; line <= store.LineCapacity; ++line) {
    if (store.LineType[line] == kTitleHead || store.LineType[line] == kLosHead) {
      end = line - 1;
      break;
    }
  }
  auto& marks = markState();
  marks.marks[0] =
      DocumentMark{static_cast<uint16_t>(head), 0, static_cast<uint16_t>(end), kLineWidth - 1, 0};
  // A count of 1 makes the title block the only mark, replacing an earlier marking.
  marks.count = 1;
}

void ShowFromLine(int target) {
  const auto& ed = editor();
  // Keeps a screenful below the top line: with 200 lines and 20 rows, a jump to 195 shows from
  // 180. The inner maximum keeps the upper bound at 1 or more, as std::clamp needs bounds in
  // order.
  target = std::clamp(target, 1, std::max(1, lineStore().LineCapacity - ed.ScreenRows));
  ShowLinesFrom(target, true);
}

// Returns false only while the mode is off, which leaves the key to the editor. While it is on,
// keys without a meaning here are swallowed too.
bool ExclusiveKey(uint16_t key) {
  if (!commandState().exclusiveLine) return false;
  auto& ed = editor();
  auto& store = lineStore();
  const uint8_t c = key & 0xFF;
  const int scan = c == 0 ? key >> 8 : 0;
  // Enter and Escape do the same: the edited line is written back in both cases, so Escape does
  // not discard the changes.
  if (c == 13 || c == 27) {
    commandState().exclusiveLine = false;
    ed.CursorColumn = 16;
    WriteLine(ed.CursorLine);
    // Backspace only moves the cursor left, like the arrow key; it deletes nothing.
    ShowLineStatus();
  } else if (c == 8 || scan == kScanLeft) {
    ed.CursorColumn = std::max(0, ed.CursorColumn - 1);
  } else if (scan == kScanRight) {
    ed.CursorColumn = std::min(kLineWidth - 1, ed.CursorColumn + 1);
  } else if (c != 0) {
    // Padding makes sure the line reaches the cursor column before the character there is
    // overwritten. Nothing is shifted, and a control character becomes a blank. The column counts
    // from 0 and stops at the last one of the line.
    store.CurrentLine = PadLine(store.CurrentLine);
    store.CurrentLine[ed.CursorColumn] = c < 32 ? ' ' : static_cast<char>(c);
    RedrawCursorRow();
    ed.CursorColumn = std::min(kLineWidth - 1, ed.CursorColumn + 1);
  }
  ShowDocumentCursor(true);
  return true;
}

}  // namespace

void JumpTo(int command) {
  std::string answer;
  if (!forms::InputStringDialogMain<TSPRINGEN>(answer, 12)) return;
  ShortStr text = foundation::TrimBlanks(answer);
  if (text.empty()) return;
  int target = 0;
  switch (command) {
    case 141:
      target = PositiveNumber(text);
      break;
    case 142:
      target = LastPositionLineNumbered(foundation::CommaToDot(text));
      break;
    case 143: {
      const bool mark = text[0] == '#';
      // Blanks after the mark sign are allowed, so "#3" and "# 3" both mean the third title.
      const int n = PositiveNumber(mark ? foundation::TrimBlanks(text.substr(1)) : text);
      target = n > 0 ? NthLineOfType(kTitleHead, n) : 0;
      if (target > 0 && mark) MarkTitleBlock(target);
      break;
    }
    case 144: {
      const int n = PositiveNumber(text);
      target = n > 0 ? NthLineOfType(kLosHead, n) : 0;
      break;
    }
    default:
      break;
  }
  if (target > 0) ShowFromLine(target);
}

void ExclusiveLineCorrection(char mode) {
  auto& ed = editor();
  switch (mode) {
    case 'e':
      ed.RightMargin = ed.TextEndColumn = kWideMargin;
      ed.WideText = true;
      break;
    case 'a':
      ed.RightMargin = ed.TextEndColumn = kNormalMargin;
      ed.WideText = false;
      break;
    default:
      // Every mode but 'e' and 'a' arrives here. The line is read before the flag is set, because
      // ExclusiveKey then overwrites characters in CurrentLine.
      ReadLine(ed.CursorLine);
      commandState().exclusiveLine = true;
      foundation::ShowStatusText("Exklusivfunktion Zeile aktiv - Ende mit Enter!");
      break;
  }
}

bool ExclusiveLineCorrectionActive() {
  return commandState().exclusiveLine;
}

void EndExclusiveLineCorrection() {
  commandState().exclusiveLine = false;
}

void ToggleDocumentSetting(char letter) {
  switch (letter) {
    case 'a':
      // Steps through three modes, with 2 going back to 0.
      SetNumberingMode((NumberingMode() + 1) % 3);
      break;
    case 'w':
      FlipOptionPosition(foundation::optionpos::kLetterW);
      break;
    case 'c':
      FlipOptionPosition(foundation::optionpos::kLetterC);
      break;
    case 'q':
      FlipOptionPosition(foundation::optionpos::kLetterQ);
      break;
    case 'r':
      FlipOptionPosition(foundation::optionpos::kLetterR);
      break;
    case 'k':
      FlipOptionPosition(foundation::optionpos::kLetterK);
      break;
    case 'i':
      FlipOptionPosition(foundation::optionpos::kLetterI);
      break;
    case 'd':
      EditPrintParameters();
      break;
    case 't':
      WriteTodayIntoDateField();
      break;
    default:
      break;  // "l" and unknown letters do nothing
  }
}

void ResetDocumentCommandState() {
  commandState() = CommandState{};
  ResetNumberingSettings();
  ResetSearchSettings();
  ResetDocumentPresets();
}

void RegisterDocumentCommandOperations() {
  SetCommand(17, SendDocumentMail);
  SetCommand(19, [] { InsertRuleLine(false); });
  SetCommand(20, [] { InsertRuleLine(true); });
  SetCommand(44, SearchText);
  SetCommand(45, SearchAgain);
  SetCommand(51, [] { InsertTitleHead(); });
  SetCommand(52, InsertTitleSum);
  SetCommand(53, InsertTitleComposition);
  SetCommand(54, RenumberDocument);
  SetCommand(55, [] { InsertLotHead(); });
  SetCommand(56, InsertLotSum);
  SetCommand(57, InsertAlternativeTitleSum);
  SetCommand(58, ShowOutline);
  SetCommand(128, SwitchPresets);
  // The number is captured by value, so each entry keeps its own after the loop; JumpTo chooses
  // the kind of target by it.
  for (int command = 141; command <= 144; ++command) SetCommand(command, [command] { JumpTo(command); });
  SetCommand(1211, [] { ExclusiveLineCorrection('z'); });
  SetCommand(1212, [] { ExclusiveLineCorrection('e'); });
  SetCommand(1213, [] { ExclusiveLineCorrection('a'); });
  // The letter at index k serves both 1271 + k and 1281 + k: 'd' at index 2 answers 1273 and 1283.
  static constexpr char kLetters[] = "akdrtiw";
  for (int k = 0; k < 7; ++k) {
    const char letter = kLetters[k];
    SetCommand(1271 + k, [letter] { ToggleDocumentSetting(letter); });
    SetCommand(1281 + k, [letter] { ToggleDocumentSetting(letter); });
  }
  // Entered although the letter changes nothing, so that the command has an entry like its
  // neighbours.
  SetCommand(1288, [] { ToggleDocumentSetting('l'); });
  SetCommand(1294, EditTimeFactor);
  SetCommand(1296, ToggleKeypad);
  SetCommand(1299, PrintServiceNumberList);

  // Special functions are numbered apart from the commands: command 58 shows the outline, while
  // special function 58 inserts an opening bracket.
  SetSpecialFunction(1, ExportAndOpenDocument);
  SetSpecialFunction(3, EditStartValues);
  SetSpecialFunction(4, ToggleFixedPrice);
  SetSpecialFunction(5, EditPriceGroup);
  SetSpecialFunction(6, ZeroPositionTimes);
  SetSpecialFunction(8, TakeOverCustomerPrices);
  SetSpecialFunction(9, BookPositionsToCustomer);
  SetSpecialFunction(11, EditPrintMark);
  SetSpecialFunction(13, SwitchColumnLayout);
  SetSpecialFunction(15, FlipPieceRateOption);
  SetSpecialFunction(35, NegateQuantities);
  SetSpecialFunction(38, ImportComparisonPrices);
  SetSpecialFunction(40, OpenMacroWindow);
  SetSpecialFunction(58, InsertOpeningBracket);
  SetSpecialFunction(59, InsertClosingBracket);
  SetSpecialFunction(85, SwitchPresets);
  SetSpecialFunction(98, PrintMarkedBlock);

  auto& hooks = editorHooks();
  hooks.squareMetresToPieces = ConvertAreaToPieces;
  // The exclusive mode depends on this hook, as it is how keys get to ExclusiveKey.
  hooks.exclusiveKey = ExclusiveKey;
}

}  // namespace documents
