#pragma once
// The cursor on the document screen: where it may stand on each kind of
// line, how it moves, how Enter finds the next input place, and the screen
// and status-line drawing around the moves. Columns are cursor columns
// (0-based: cursor column c stands on character c + 1 of the line).

#include "foundation/shortstrtype.h"

namespace documents {

// The home column of a line (title head 25, position line 8 or 20 in the
// extended layout, text lines in wide-text mode or the mask head 9, else 16).
int HomeColumnForLine(int line);
// The line lies in the mask head (down to the line of the position-head field).
[[nodiscard]] bool InMaskHead(int line);
// The first text column (cursor column) of running text on a line: 9 in
// wide-text mode or the mask head, else 16.
int LeftMargin(int line);

// Screen and status.
void ShowLineStatus();
void ShowLinesFrom(int first, bool moveCursor);
void GoToLine(int i);
void ScrollScreenUp();
void ScrollScreenDown();
void RedrawFromCursorRow();
void RedrawDocumentScreen();
// Draws the lines shown from the top row again, the cursor where it is (a
// dialog or command closed over the screen), and reads the cursor line.
void RedrawShownLines();
void RedrawCursorRow();  // draws CurrentLine in the cursor's row
void CursorDown(int n);
// Shows or hides the cursor of the document screen at its row and column.
void ShowDocumentCursor(bool visible);

// Moves.
void CursorLineUp();
void CursorLineDown();
void CursorRight();
void CursorLeft();
void PageUp();
void PageDown();
void GoToTextEnd();
void CursorToNextTabStop();
void ReformatPositionLine(int line);
// Moves the cursor down to the next free line, not past line capacity - 1;
// false when there is none. The writers of position lists go on there.
[[nodiscard]] bool CursorToNextFreeLine();

}  // namespace documents
