/*
 * Moves the cursor of the document screen and keeps three things in step: the cursor line in the
 * store, its row on the screen and the current line being edited. The moves share the state in
 * editor(); single-line steps change line and row here and scroll by one row, while larger jumps
 * leave the drawing to documentView(). An edited line has to be written back before a step,
 * because the step reads the neighbouring line in its place. Enter follows the tab stops first and
 * falls back on the type of the line.
 */
#include "documents/cursormoves.h"

#include <algorithm>

#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/keyhandler.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "foundation/helpers.h"
#include "output/crt.h"

namespace documents {

namespace {

bool IsFreeOrText(int type) {
  return type == kFreeLine || type == kTextLine;
}

// Position lines and the types from 9 up: Enter reformats them.
bool EnterReformats(int type) {
  return type == kAltLongPosition || type >= kLongPosition;
}

// The right end of a position line: from here CursorRight goes on to the next line, and CursorLeft
// lands here when it comes up from the line below.
int LastPositionColumn() {
  return lineStore().ExtendedLayout ? 64 : 66;
}

// One line down (the caller wrote the left line back), scrolling at the last row.
void StepDown() {
  auto& ed = editor();
  // The line number changes first, since ScrollScreenUp draws CursorLine in the bottom row.
  ++ed.CursorLine;
  ReadLine(ed.CursorLine);
  if (ed.CursorRow < ed.ScreenRows) {
    ++ed.CursorRow;
  } else {
    ScrollScreenUp();
  }
}

void StepUp() {
  auto& ed = editor();
  --ed.CursorLine;
  ReadLine(ed.CursorLine);
  if (ed.CursorRow > 1) {
    --ed.CursorRow;
  } else {
    ScrollScreenDown();
  }
}

// Down over the text lines below the cursor; stops at the last line and
// whenever a step does not get further down.
void PassTextLines() {
  auto& ed = editor();
  while (LineTypeOf(ed.CursorLine) == kTextLine && ed.CursorLine < lineStore().LineCapacity) {
    const int before = ed.CursorLine;
    CursorDown(1);
    if (ed.CursorLine <= before) break;
  }
}

}  // namespace

bool InMaskHead(int line) {
  const int head = headerFields()[kPositionHeadField].line;
  return head > 0 && line <= head;
}

int LeftMargin(int line) {
  return editor().WideText || InMaskHead(line) ? 9 : 16;
}

int HomeColumnForLine(int line) {
  const int type = LineTypeOf(line);
  if (type == kTitleHead) return 25;
  if (IsPositionType(type)) return lineStore().ExtendedLayout ? 20 : 8;
  if (IsFreeOrText(type) && (editor().WideText || InMaskHead(line))) return 9;
  return 16;
}

void ShowLineStatus() {
  ShortStr number = std::to_string(editor().CursorLine);
  foundation::AlignRight(number, 5);
  ShortStr text = "Zeile: " + number;
  if (editor().InsertMode) text += "    Einf\x81ge-Modus";
  foundation::ShowStatusText(text);
}

void ShowLinesFrom(int first, bool moveCursor) {
  if (output::TCrt* crt = documentScreen()) crt->ClearScreen();
  documentView().ShowLinesFrom(first, moveCursor);
  ReadLine(editor().CursorLine);
  ShowLineStatus();
}

void GoToLine(int i) {
  auto& ed = editor();
  ed.CursorLine = std::clamp<int>(i, 1, lineStore().LineCapacity);
  ShowLinesFrom(std::max(1, ed.CursorLine - 4), false);
}

void ScrollScreenUp() {
  auto& ed = editor();
  if (output::TCrt* crt = documentScreen()) crt->ScrollUp(1);
  documentView().DrawScreenRow(ed.ScreenRows, ed.CursorLine);
}

void ScrollScreenDown() {
  auto& ed = editor();
  if (output::TCrt* crt = documentScreen()) crt->ScrollDown(1);
  documentView().DrawScreenRow(1, ed.CursorLine);
}

void RedrawFromCursorRow() {
  documentView().RedrawFromCursorRow();
}

void RedrawDocumentScreen() {
  if (output::TCrt* crt = documentScreen()) crt->ClearScreen();
  documentView().RedrawDocumentScreen();
  ShowLineStatus();
  ReadLine(editor().CursorLine);
}

void RedrawShownLines() {
  const auto& ed = editor();
  ShowLinesFrom(std::max(1, ed.CursorLine - ed.CursorRow + 1), false);
}

void RedrawCursorRow() {
  documentView().DrawScreenRow(editor().CursorRow, editor().CursorLine);
}

void CursorDown(int n) {
  auto& ed = editor();
  // Decided before the move, because the view changes CursorRow: from row 20 of 25, six lines down
  // scroll, five do not.
  const bool scrolls = ed.CursorRow + n > ed.ScreenRows;
  documentView().CursorDown(n);
  if (scrolls) {
    // The cursor stays in the last row: the screen shows the lines above it.
    ShowLinesFrom(ed.CursorLine - ed.CursorRow + 1, false);
  }
  ShowLineStatus();
}

void ShowDocumentCursor(bool visible) {
  // GotoXY takes the row first; the 0-based cursor column 9 becomes screen column 10.
  if (output::TCrt* crt = documentScreen())
    crt->GotoXY(editor().CursorRow, editor().CursorColumn + 1, visible);
}

void CursorLineUp() {
  auto& ed = editor();
  if (ed.CursorLine <= 1) return;
  // Column 8 is the home column of position lines only, so the cursor moves to 9 before it reaches
  // another kind of line.
  if (ed.CursorColumn == 8 && !IsPositionLine(ed.CursorLine - 1)) ed.CursorColumn = 9;
  StepUp();
  ShowLineStatus();
}

void CursorLineDown() {
  auto& ed = editor();
  if (ed.CursorLine >= lineStore().LineCapacity) return;
  if (ed.CursorColumn == 8 && !IsPositionLine(ed.CursorLine + 1)) ed.CursorColumn = 9;
  StepDown();
  ShowLineStatus();
}

void CursorRight() {
  auto& ed = editor();
  const int line = ed.CursorLine;
  const int type = LineTypeOf(line);
  const int c = ed.CursorColumn;
  bool step = false;
  // The right limit depends on the line: position lines have their own, others go to 58, the mask
  // head to 76, and free or text lines in wide-text mode to the right margin.
  if (IsPositionType(type)) {
    step = c < LastPositionColumn();
  } else if (c < 58) {
    step = true;
  } else if (InMaskHead(line)) {
    step = c < 76;
  } else if (ed.WideText && IsFreeOrText(type)) {
    step = c < ed.RightMargin;
  }
  if (step) {
    ++ed.CursorColumn;
    // Compares for equality, so typing past the spot beeps once: with a margin of 70, on reaching
    // column 66.
    if (ed.CursorColumn == ed.RightMargin - 4) foundation::PlayBeep();
    return;
  }
  if (line >= lineStore().LineCapacity) return;
  // Must come before StepDown, which reads the next line and would lose the edits of this one.
  WriteLine(line);
  StepDown();
  const int next = ed.CursorLine;
  const int nextType = LineTypeOf(next);
  if (IsFreeOrText(nextType) && !InMaskHead(next) && !ed.WideText) {
    ed.CursorColumn = 16;
  } else if (lineStore().ExtendedLayout && !ed.WideText && IsPositionType(nextType)) {
    ed.CursorColumn = 20;
  } else {
    ed.CursorColumn = 9;
  }
  ShowLineStatus();
}

void CursorLeft() {
  auto& ed = editor();
  const int line = ed.CursorLine;
  const int type = LineTypeOf(line);
  const int c = ed.CursorColumn;
  // Column 16 is the left limit unless the next two tests lower it: to 8 on position lines of the
  // normal layout, to 9 on free and text lines in wide-text mode or the mask head.
  bool step = c >= 17;
  if (IsPositionType(type) && !lineStore().ExtendedLayout) step = c > 8;
  if (IsFreeOrText(type) && (ed.WideText || InMaskHead(line)) && c > 9) step = true;
  if (step) {
    --ed.CursorColumn;
    return;
  }
  if (line <= 1) return;
  WriteLine(line);
  StepUp();
  const int previous = ed.CursorLine;
  const int previousType = LineTypeOf(previous);
  if (IsPositionType(previousType)) {
    ed.CursorColumn = LastPositionColumn();
  } else if (InMaskHead(previous)) {
    ed.CursorColumn = 76;
  } else if (ed.WideText) {
    ed.CursorColumn = ed.RightMargin;
  } else {
    ed.CursorColumn = 58;
  }
  ShowLineStatus();
}

void PageUp() {
  auto& ed = editor();
  if (ed.CursorLine <= ed.ScreenRows) return;
  ed.CursorLine -= ed.ScreenRows;
  ShowLinesFrom(ed.CursorLine, true);
}

void PageDown() {
  auto& ed = editor();
  if (ed.CursorLine >= lineStore().LineCapacity - 2 * ed.ScreenRows - 2) return;
  ed.CursorLine += ed.ScreenRows;
  ShowLinesFrom(ed.CursorLine, true);
}

void GoToTextEnd() {
  auto& ed = editor();
  int line = lineStore().LineCapacity - ed.CursorRow - 1;
  while (line > ed.CursorRow && LineTypeOf(line) == kFreeLine) --line;
  // A line above CursorRow would give a top line below 1.
  line = std::max<int>(line, ed.CursorRow);
  ed.CursorLine = line;
  ShowLinesFrom(line - ed.CursorRow + 1, false);
}

void ReformatPositionLine(int line) {
  if (!IsPositionLine(line)) return;
  const int decimals = QuantityDecimals(line);
  SetLineQuantity(line, decimals, GetLineQuantity(line));
  // A price beyond its column shows its asterisks again, never 0.00.
  if (editor().LastKey != 9) SetLineUnitPrice(line, LineUnitPriceValue(line));
  ReadLine(line);
  if (line == editor().CursorLine) RedrawCursorRow();
}

void CursorToNextTabStop() {
  auto& ed = editor();
  const int line = ed.CursorLine;
  ReadLine(line);
  if (line >= lineStore().LineCapacity) {
    ed.CursorColumn = 16;
    return;
  }
  const auto& stops = tabStops();
  for (int k = 0; k < stops.count; ++k) {
    const FieldPlace& stop = stops.entries[k];
    const int column = stop.column == 0 ? HomeColumnForLine(stop.line) : stop.column;
    if (stop.line > line || (stop.line == line && column > ed.CursorColumn)) {
      if (stop.line > line) CursorDown(stop.line - line);
      ed.CursorColumn = stop.column == 0 ? HomeColumnForLine(ed.CursorLine) : stop.column;
      return;
    }
  }
  const int type = LineTypeOf(line);
  // When set, Enter stays on the line directly below instead of passing over text lines.
  const bool switchOver = settings().ReturnKeyNextLine;
  if (type == kTitleHead || type == kTitleSum) {
    CursorDown(2);
  } else if (EnterReformats(type)) {
    ReformatPositionLine(line);
    CursorDown(1);
    if (ed.Column32Request) {
      // The request holds for one move and takes precedence over the home column.
      ed.Column32Request = false;
      ed.CursorColumn = 32;
      return;
    }
    if (!switchOver) {
      PassTextLines();
      if (LineTypeOf(ed.CursorLine) == kFreeLine) CursorDown(lineStore().ExtendedLayout ? 2 : 1);
    }
  } else if (type == kTextLine) {
    CursorDown(1);
    if (!switchOver) {
      PassTextLines();
      const int reached = LineTypeOf(ed.CursorLine);
      if (reached == kFreeLine || reached == kRuleLine || reached == kSumLine || reached == kVatLine ||
          reached == kSurchargeLine)
        CursorDown(1);
    }
  } else {
    CursorDown(1);
  }
  ed.CursorColumn = HomeColumnForLine(ed.CursorLine);
}

// A cursor already on a free line stays there. When none is found, the cursor has still moved down
// to capacity - 1.
bool CursorToNextFreeLine() {
  auto& ed = editor();
  const int last = lineStore().LineCapacity - 1;
  int line = ed.CursorLine;
  while (line < last && LineTypeOf(line) != kFreeLine) ++line;
  if (line > ed.CursorLine) CursorDown(line - ed.CursorLine);
  return LineTypeOf(line) == kFreeLine;
}

}  // namespace documents
