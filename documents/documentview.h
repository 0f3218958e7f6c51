#pragma once
// The editor's cursor and the document's screen as the document code sees
// them. The editor draws on the character screen by overriding the drawing
// hook; the base class keeps the cursor state and CurrentLine as the screen
// operations leave them, so the document code and its tests run without a
// window.

#include <cstdint>
#include <memory>

namespace documents {

struct EditorState {
  int32_t CursorLine = 1;
  int32_t CursorRow = 1;  // 1..ScreenRows; the top row shows CursorLine - CursorRow + 1
  int32_t CursorColumn = 16;
  uint8_t ScreenRows = 23;
  int32_t EditorLastAction = 0;
  bool NoRedraw = false;         // suppresses the redraw after recomputing the sums
  int32_t RightMargin = 59;      // last column of running text; 76 in wide-text mode
  bool WideText = false;         // running text from column 9 instead of 16
  bool InsertMode = false;       // typing inserts and wraps instead of overwriting
  bool FreeTyping = false;       // no field rules while typing
  int32_t TextEndColumn = 59;    // the cursor passes to the next line beyond it
  bool Column32Request = false;  // one shot: Enter after a position goes to column 32
  uint8_t LastKey = 0;           // the last character typed (9 is Tab)
};
EditorState& editor();
void ResetEditorState();

class DocumentView {
 public:
  virtual ~DocumentView() = default;
  // Draws CurrentLine in a screen row (1..ScreenRows); the hook the editor
  // overrides. Other rows are ignored.
  virtual void DrawScreenRow(int row, int line) {}
  // Draws ScreenRows lines from `first` (lowered when too near the end); with
  // moveCursor the cursor goes to that line in row 1, else the cursor stays
  // on its line and the screen starts early or late enough to show it.
  // CurrentLine holds the last line drawn afterwards.
  virtual void ShowLinesFrom(int first, bool moveCursor);
  // Draws the rows from the cursor row down; CurrentLine holds the last line drawn.
  virtual void RedrawFromCursorRow();
  // Draws lines 1..ScreenRows and puts the cursor on the first jump mark;
  // CurrentLine holds the cursor line afterwards.
  virtual void RedrawDocumentScreen();
  // Moves the cursor n lines down (not past the line capacity) and reads the new line.
  virtual void CursorDown(int n);
};
DocumentView& documentView();
// Installs the editor's view (nullptr: back to the plain view).
void SetDocumentView(std::shared_ptr<DocumentView> view);

}  // namespace documents
