/*
 * Takes one key code at a time from the character screen and turns it into typing, cursor
 * movement, marking or a command on the document. HandleDocumentKey hides the cursor and mark,
 * sorts out mouse and scroll bar codes, sends the rest to ExtendedKey or ControlOrCharacter, and
 * ends in FinalSteps, which shows both again. Edits are made in CurrentLine, while many operations
 * work on the stored lines; hence the recurring order of WriteLine before such an operation and
 * ReadLine after it. Hooks and screen are optional and shared through globals().
 */
#include "documents/keyhandler.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "documents/commandtable.h"
#include "documents/cursormoves.h"
#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/markedrange.h"
#include "documents/maskfields.h"
#include "documents/sonderfunktion.h"
#include "documents/wordwrap.h"
#include "foundation/helpers.h"
#include "output/crt.h"

namespace documents {

namespace {

constexpr int kNormalAttribute = 31;
constexpr int kInverseAttribute = 112;

enum Scan : int {
  kScanShiftF1 = 84,
  kScanShiftF7 = 90,
  kScanCtrlF7 = 100,
  kScanAltF1 = 104,
  kScanAltF8 = 111,
  kScanHome = 71,
  kScanUp = 72,
  kScanPgUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPgDn = 81,
  kScanIns = 82,
  kScanDel = 83,
};

// These codes are compared as whole keys before the key is split into bytes. 61184 is 0xEF00,
// whose low byte 0 would otherwise make it scan code 239.
constexpr uint16_t kThumbDragEnded = 65535;
constexpr uint16_t kMouseClick = 61184;
constexpr uint16_t kMouseClickOther = 60416;

struct KeyHandlerGlobals {
  EditorHooks hooks;
  output::TCrt* screen = nullptr;
};
KeyHandlerGlobals& globals() {
  static KeyHandlerGlobals g;
  return g;
}

// A view drawing the document's lines on the character screen.
class CrtDocumentView : public DocumentView {
 public:
  explicit CrtDocumentView(output::TCrt& crt) : crt_(crt) {}
  void DrawScreenRow(int row, int line) override {
    if (row < 1 || row > editor().ScreenRows) return;
    const auto& store = lineStore();
    const ShortStr text = PadLine(store.CurrentLine);
    // The range of the line is tested before it indexes AttachedLineData. A line with attached
    // data is written through WriteColumnText, which receives that data too.
    if (line >= 1 && line <= store.LineCapacity && store.AttachedLineData[line]) {
      crt_.WriteColumnText(text, row, *store.AttachedLineData[line], 1);
    } else {
      crt_.WriteTextAttr(text, row, 1, 0);
    }
  }

 private:
  output::TCrt& crt_;
};

bool ShiftHeld() {
  return globals().screen && globals().screen->ShiftHeld;
}

bool IsSelectingKey(int scan) {
  return scan == kScanUp || scan == kScanPgUp || scan == kScanLeft || scan == kScanRight ||
         scan == kScanDown || scan == kScanPgDn;
}

int PositionHeadLine() {
  return headerFields()[kPositionHeadField].line;
}

// The mark is extended before it is drawn, so the inverse range already reaches the new cursor
// position. HandleDocumentKey has drawn the old range in the normal attribute beforehand.
void FinalSteps(bool selecting) {
  auto& ed = editor();
  if (selecting && markState().count > 0) ExtendMarkToCursor();
  if (globals().hooks.setScrollBarPosition) globals().hooks.setScrollBarPosition(ed.CursorLine);
  ShowDocumentCursor(true);
  DrawMarkedRange(kInverseAttribute);
  ShowLineStatus();
}

// The commands of the function keys by scan code.
constexpr std::pair<int, int> kFunctionKeyCommands[] = {
    {59, 91},
    {60, 92},
    {61, 22},
    {62, 21},
    {63, 51},
    {64, 52},
    {65, 61},
    {66, 62},
    {67, 132},
    {68, 131},
    {kScanShiftF1, 103},
    {kScanShiftF7, 65},
};

// Looks the scan code up in the table, so 59 runs command 91; Ctrl+F7 is the one key handled
// outside it. An unlisted scan code returns without touching the status or CurrentLine.
void RunFunctionKey(int scan) {
  const auto* entry = std::find_if(std::begin(kFunctionKeyCommands), std::end(kFunctionKeyCommands),
                                   [scan](const auto& e) { return e.first == scan; });
  if (entry != std::end(kFunctionKeyCommands)) {
    RunCommandOperation(entry->second);
  } else if (scan == kScanCtrlF7) {
    RunSpecialFunctionOperation(60);
  } else {
    return;
  }
  ShowLineStatus();
  ReadLine(editor().CursorLine);
}

void ExtendedKey(int scan, bool backspace) {
  auto& ed = editor();
  if (IsSelectingKey(scan)) {
    // The mark has to start before the cursor moves, since it begins at the old position;
    // FinalSteps extends it to the new one. Moving without Shift drops the mark.
    if (ShiftHeld()) {
      StartMarkAtCursor(false);
    } else {
      ClearMark();
    }
  }
  switch (scan) {
    case kScanLeft:
      CursorLeft();
      // Backspace arrives here as the left arrow: the cursor moves first, then the character now
      // under it is deleted, unless the setting makes Backspace a mere movement.
      if (backspace && !settings().BackspaceOnlyMoves) DeleteCharInText();
      return;
    case kScanRight:
      return CursorRight();
    case kScanIns:
      ed.InsertMode = !ed.InsertMode;
      ShowLineStatus();
      return;
    case kScanDel:
      return DeleteCharInText();
    default:
      break;
  }
  // The keys below leave the line or work on the stored document, so the edited text goes to the
  // store first. The keys above return before this and work on at the cursor.
  WriteLine(ed.CursorLine);
  switch (scan) {
    case kScanDown:
      CursorLineDown();
      break;
    case kScanUp:
      CursorLineUp();
      break;
    case kScanPgUp:
      PageUp();
      break;
    case kScanPgDn:
      PageDown();
      break;
    case kScanHome:
      ed.CursorLine = 1;
      ed.CursorColumn = HomeColumnForLine(1);
      ShowLinesFrom(1, true);
      break;
    case kScanEnd:
      GoToTextEnd();
      break;
    case 201:
      CopyMarkedRange();
      break;
    case 202:
      PasteClipboard();
      break;
    case 203:
      DeleteMarkedRange();
      break;
    default:
      RunFunctionKey(scan);
      return;
  }
  ShowLineStatus();
  ReadLine(ed.CursorLine);
}

// Jumps to the next \xAF mark in the line, or else to the next field or line. On a position line
// in the normal layout, column 20 leads to 59, but a mark at 40 stops it there. Without a mark,
// lines that are neither positions nor free are passed over, one line per round, until three lines
// before the capacity at the latest.
void TabKey() {
  auto& ed = editor();
  const bool extended = lineStore().ExtendedLayout;
  WriteLine(ed.CursorLine);
  for (;;) {
    const ShortStr& line = lineStore().CurrentLine;
    int p = 0;
    const auto found = line.find('\xAF', static_cast<size_t>(ed.CursorColumn) + 1);
    if (found != ShortStr::npos) p = static_cast<int>(found);
    if (IsPositionLine(ed.CursorLine)) {
      ReformatPositionLine(ed.CursorLine);
      const int end = extended ? 56 : 59;
      if (ed.CursorColumn >= end) {
        CursorDown(1);
        ed.CursorColumn = 16;
      } else {
        int target = ed.CursorColumn < 16 ? 16 : end;
        if (extended && ed.CursorColumn < 30) target = 32;
        if (p > 0 && p < target) target = p;
        ed.CursorColumn = target;
      }
    } else if (p > 0) {
      ed.CursorColumn = p;
    } else {
      CursorDown(1);
      ed.CursorColumn = extended && IsPositionLine(ed.CursorLine) ? 20 : 16;
    }
    const int type = LineTypeOf(ed.CursorLine);
    if (IsPositionType(type) || type == kFreeLine || p > 0 || ed.CursorLine >= lineStore().LineCapacity - 3)
      break;
  }
  ReadLine(ed.CursorLine);
}

// Ctrl+L, P, Q, R, S: a letter in column 1 of the line.
void ColumnOneFunction(char letter, char testPrint) {
  auto& ed = editor();
  ShortStr& line = lineStore().CurrentLine;
  if (line.empty()) line = ShortStr(kLineWidth, ' ');
  // Lines with t or F in column 1 keep that letter, and no test print follows.
  if (line[0] == 't' || line[0] == 'F') return;
  line[0] = letter;
  RedrawCursorRow();
  // The letter is stored before the test print hook runs. A testPrint of 0 sets the letter and
  // ends here.
  WriteLine(ed.CursorLine);
  if (!testPrint) return;
  if (globals().hooks.testPrint) {
    globals().hooks.testPrint(testPrint);
  } else {
    ShowNotBuiltNotice();
  }
}

void TimeFactorOnQuantity() {
  auto& ed = editor();
  if (!IsPositionLine(ed.CursorLine)) return;
  WriteLine(ed.CursorLine);
  const Extended quantity = GetLineQuantity(ed.CursorLine);
  // The factor is applied anew at each call: a quantity of 4 with factor 1.5 becomes 6, then 9.
  SetLineQuantity(ed.CursorLine, 2, quantity * settings().TimeFactor);
  ReadLine(ed.CursorLine);
  RecalcCurrentPositionTotal(true);
}

// The field a character may go into on a line below the position heading.
enum class Field { Quantity, UnitPrice, Text, None };

// The cursor column counts from 0, the limits here from 1: cursor column 8 is c = 9, the first
// quantity column of the normal layout. The number columns are tested before the line type, so
// they are reported on text lines too, where TypeCharacter then refuses the character.
Field FieldAt(int line, int column) {
  const bool extended = lineStore().ExtendedLayout;
  const int c = column + 1;
  const bool position = IsPositionLine(line);
  if (c >= (extended ? 21 : 9) && c <= (extended ? 30 : 16)) return Field::Quantity;
  if (c >= (extended ? 56 : 60) && c <= (extended ? 65 : 67)) return Field::UnitPrice;
  if (extended && position) return c >= 32 && c <= 40 ? Field::Text : Field::None;
  if (c >= 17 && c <= 59) return Field::Text;
  const int type = LineTypeOf(line);
  if (editor().WideText && (type == kFreeLine || type == kTextLine) && c >= 10 &&
      c <= editor().RightMargin + 1)
    return Field::Text;
  return Field::None;
}

// Refuses the columns from an \xFF to the \xFE that closes it, both included, and the document
// number if its protection is set. A number at column 61 with length 8 covers cursor columns 60 to
// 67.
bool TypingRefused(int line, int column) {
  const ShortStr& text = lineStore().CurrentLine;
  const auto open = text.find('\xFF');
  if (open != ShortStr::npos) {
    const auto close = text.find('\xFE', open);
    if (close != ShortStr::npos && column >= static_cast<int>(open) && column <= static_cast<int>(close))
      return true;
  }
  if (settings().NumberFieldProtection) {
    const FieldPlace number = headerFields()[kDocumentNumberField];
    const int from = number.column - 1;
    if (number.line > 0 && line == number.line && column >= from &&
        column <= from + settings().numberLength - 1)
      return true;
  }
  return false;
}

// Puts one character into the line at the cursor. Refusals come first and leave the line as it
// was; then insert mode makes room, the character is stored, the cursor advances or wraps, and a
// position's total is computed again.
void TypeCharacter(uint8_t c) {
  auto& ed = editor();
  auto& store = lineStore();
  const int line = ed.CursorLine;
  // Graphic-sequence marks cannot be typed: they would open a sequence.
  if (c == 254 || c == 255) c = ' ';
  if (ed.CursorColumn < 0 || ed.CursorColumn >= kLineWidth || TypingRefused(line, ed.CursorColumn)) return;
  const bool belowHead = line > PositionHeadLine();
  const bool position = IsPositionLine(line);
  const Field field = FieldAt(line, ed.CursorColumn);
  bool fieldCharacter = false;
  if (belowHead && !ed.FreeTyping) {
    if (field == Field::Quantity || field == Field::UnitPrice) {
      const bool allowed = (c >= '0' && c <= '9') || c == ' ' || c == ',' || c == '-' || c == '.';
      // Number columns take input on position lines alone, and a minus is accepted in the quantity
      // but not in the unit price. A comma is stored as a point.
      if (!position || !allowed || (c == '-' && field == Field::UnitPrice)) return;
      if (c == ',') c = '.';
      fieldCharacter = true;
    } else if (field != Field::Text) {
      return;
    }
  }
  // Insert mode is switched off here for good, not just for this character; it stays off until the
  // Ins key turns it on again.
  if (position && ed.CursorColumn >= (store.ExtendedLayout ? 55 : 59)) ed.InsertMode = false;
  store.CurrentLine = PadLine(store.CurrentLine);
  // Characters in number fields overwrite even in insert mode, so the columns to their right do
  // not shift.
  if (ed.InsertMode && !fieldCharacter) {
    // At the last text column a blank needs no room made for it: the character is stored there and
    // WrapAtMargin may carry the text on. If it does, nothing is left to do.
    if (ed.CursorColumn == ed.TextEndColumn - 1 && store.CurrentLine[ed.CursorColumn] == ' ') {
      store.CurrentLine[ed.CursorColumn] = static_cast<char>(c);
      if (LineTypeOf(line) == kFreeLine) SetLineType(line, kTextLine);
      WriteLine(line);
      if (c != ' ' && WrapAtMargin()) return;
    } else {
      WriteLine(line);
      const bool done = InsertBlankWrapped(line, ed.CursorColumn, false);
      ReadLine(ed.CursorLine);
      // When no blank could be inserted, the character is dropped instead of overwriting the text.
      if (!done) return;
    }
  }
  store.CurrentLine[ed.CursorColumn] = static_cast<char>(c);
  RedrawCursorRow();
  if (LineTypeOf(ed.CursorLine) == kFreeLine) {
    SetLineType(ed.CursorLine, kTextLine);
    WriteLine(ed.CursorLine);
  }
  // Characters in number fields do not advance here; CursorRight moves the cursor after the total
  // has been computed, so it moves once and not twice.
  const bool advances = field == Field::Text || !belowHead || ed.FreeTyping;
  if (advances) {
    ++ed.CursorColumn;
    if (belowHead && ed.CursorColumn == ed.TextEndColumn - 4) foundation::PlayBeep();
    // With TextEndColumn 59, a character typed in column 58 brings the cursor to 59 and on to the
    // next line. In the header or in free typing the last column is 76.
    const bool pastEnd =
        belowHead && !ed.FreeTyping ? ed.CursorColumn >= ed.TextEndColumn : ed.CursorColumn > 76;
    if (pastEnd) {
      WriteLine(ed.CursorLine);
      if (ed.CursorLine < store.LineCapacity) {
        CursorDown(1);
        if (!belowHead || ed.FreeTyping) {
          ed.CursorColumn = 9;
        } else if (IsPositionLine(ed.CursorLine)) {
          ed.CursorColumn = store.ExtendedLayout ? 20 : 8;
        } else {
          ed.CursorColumn = 16;
        }
      } else {
        // There is no line left to move to, so the cursor waits on the last text column.
        ed.CursorColumn = ed.TextEndColumn - 1;
      }
    }
  }
  if (position) {
    RecalcCurrentPositionTotal(true);
    ReadLine(ed.CursorLine);
    if (fieldCharacter) CursorRight();
  }
}

// The cases are the control codes of Ctrl plus a letter: 3 is Ctrl+C and 26 Ctrl+Z, while 9, 13
// and 27 are Tab, Enter and Escape.
void ControlOrCharacter(uint8_t c) {
  auto& ed = editor();
  switch (c) {
    case 3:
      WriteLine(ed.CursorLine);
      if (globals().hooks.backupNow) globals().hooks.backupNow();
      ReadLine(ed.CursorLine);
      return;
    case 5:
      return RunSpecialFunction(0);
    case 9:
      return TabKey();
    case 12:
      return ColumnOneFunction(' ', 't');
    case 13:
      WriteLine(ed.CursorLine);
      CursorToNextTabStop();
      return;
    case 16:
      return ColumnOneFunction('p', 0);
    case 17:
      return ColumnOneFunction('q', 0);
    case 18:
      return ColumnOneFunction('r', 0);
    case 19:
      return ColumnOneFunction('v', 't');
    case 21:
      if (IsPositionLine(ed.CursorLine)) {
        WriteLine(ed.CursorLine);
        if (globals().hooks.squareMetresToPieces) {
          globals().hooks.squareMetresToPieces();
        } else {
          ShowNotBuiltNotice();
        }
        ReadLine(ed.CursorLine);
      }
      return;
    case 26:
      return TimeFactorOnQuantity();
    case 27:
      return;
    default:
      return TypeCharacter(c);
  }
}

}  // namespace

EditorHooks& editorHooks() {
  return globals().hooks;
}

void ResetEditorHooks() {
  globals().hooks = EditorHooks{};
}

// The screen is not owned: the globals keep a pointer and the view a reference. It has to outlive
// both, or be taken out with nullptr, which also brings back the plain view.
void SetDocumentScreen(output::TCrt* crt) {
  globals().screen = crt;
  SetDocumentView(crt ? std::make_shared<CrtDocumentView>(*crt) : nullptr);
}

output::TCrt* documentScreen() {
  return globals().screen;
}

void HandleDocumentKey(uint16_t key) {
  auto& ed = editor();
  auto& hooks = globals().hooks;
  if (key == 238 || key == 239) return FinalSteps(false);
  // The exclusive line correction takes every key until it ends.
  if (hooks.exclusiveKey && hooks.exclusiveKey(key)) return;
  // From here on each path has to end in FinalSteps, which shows the cursor and the mark again.
  ShowDocumentCursor(false);
  DrawMarkedRange(kNormalAttribute);
  ResetPullUpBudget();
  uint8_t character = key & 0xFF;
  int scan = 0;
  if (character == 28) {
    foundation::ShowHelp(0, 0);
    return FinalSteps(false);
  }
  if (character == 0) scan = key >> 8;
  if (hooks.backupDue && hooks.autoBackup && hooks.backupDue()) {
    hooks.autoBackup();
    ShowLineStatus();
  }
  if (key == kThumbDragEnded) {
    WriteLine(ed.CursorLine);
    const int position = hooks.scrollBarPosition ? hooks.scrollBarPosition() : ed.CursorLine;
    // The upper limit matches the one in ShowLinesFrom: 100 lines and 23 rows give 76. In a short
    // document the inner max keeps it from falling below 1, which std::clamp requires.
    const int target = std::clamp(position, 1, std::max(1, lineStore().LineCapacity - ed.ScreenRows - 1));
    ShowLinesFrom(target, true);
    return FinalSteps(false);
  }
  if (key == kMouseClick || key == kMouseClickOther) {
    WriteLine(ed.CursorLine);
    output::TCrt* crt = globals().screen;
    // Without a screen the row is 0, so the branch below, which reads crt, is not entered.
    const int row = crt ? crt->MouseLine : 0;
    if (row >= 1 && row <= ed.ScreenRows) {
      if (ShiftHeld()) {
        StartMarkAtCursor(true);
      } else {
        ClearMark();
      }
      ed.CursorLine = std::clamp<int>(ed.CursorLine + row - ed.CursorRow, 1, lineStore().LineCapacity);
      ed.CursorRow = row;
      ed.CursorColumn = std::clamp<int>(crt->MouseColumn - 1, 0, kLineWidth - 1);
      if (markState().count > 0 && markState().marks[0].block) ExtendMarkToCursor();
    }
    ReadLine(ed.CursorLine);
    ShowLineStatus();
    return FinalSteps(false);
  }
  if (key == 60928 || key == 60929 || key == 61185) return FinalSteps(false);
  bool backspace = false;
  if (character == 8) {
    backspace = true;
    character = 0;
    scan = kScanLeft;
  }
  if (character == 0 && scan >= kScanAltF1 && scan <= kScanAltF8) {
    // Alt+F1 to Alt+F8 become the characters 200 to 207, so scan code 106 gives 202, and go on to
    // ControlOrCharacter.
    character = static_cast<uint8_t>(200 + scan - kScanAltF1);
    scan = 0;
  }
  const bool selecting = character == 0 && IsSelectingKey(scan) && ShiftHeld();
  if (character == 0) {
    ExtendedKey(scan, backspace);
  } else {
    ed.LastKey = character;
    ControlOrCharacter(character);
  }
  FinalSteps(selecting);
}

// Stores the line being edited, so that a command working on the stored lines finds the typed
// text. AfterCommand is the counterpart and loads whichever line the cursor is on by then.
void BeforeCommand() {
  ShowDocumentCursor(false);
  WriteLine(editor().CursorLine);
}

void AfterCommand() {
  ShowLineStatus();
  ReadLine(editor().CursorLine);
  ShowDocumentCursor(true);
}

}  // namespace documents
