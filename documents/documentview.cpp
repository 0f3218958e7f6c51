/*
 * Holds the one editor state and the one installed view, and moves the screen and cursor over the
 * document's lines. Each drawing loop loads a line into CurrentLine with ReadLine and then calls
 * the DrawScreenRow hook, which draws from there. CurrentLine is therefore overwritten by these
 * operations, and a pending edit has to be written to the store before one of them is called.
 */
#include "documents/documentview.h"

#include <algorithm>

#include "documents/linestore.h"
#include "documents/maskfields.h"

namespace documents {

namespace {

struct ViewGlobals {
  EditorState editor;
  std::shared_ptr<DocumentView> view = std::make_shared<DocumentView>();
};

ViewGlobals& globals() {
  static ViewGlobals g;
  return g;
}

}  // namespace

EditorState& editor() {
  return globals().editor;
}

void ResetEditorState() {
  globals().editor = EditorState{};
}

DocumentView& documentView() {
  return *globals().view;
}

// A null view is replaced by a new plain one, so the dereference in documentView() holds. The
// former view loses this owner, and a reference taken from documentView() earlier does not keep it
// alive.
void SetDocumentView(std::shared_ptr<DocumentView> view) {
  globals().view = view ? std::move(view) : std::make_shared<DocumentView>();
}

void DocumentView::ShowLinesFrom(int first, bool moveCursor) {
  auto& ed = editor();
  const int capacity = lineStore().LineCapacity;
  const int rows = ed.ScreenRows;
  if (first > capacity - rows) first = capacity - rows - 1;
  first = std::max(first, 1);
  if (moveCursor) {
    ed.CursorLine = first;
    ed.CursorRow = 1;
  } else if (ed.CursorLine < first) {
    first = std::max(1, ed.CursorLine);
  } else if (ed.CursorLine > first + rows - 1) {
    // The lowered first line would leave the cursor below the screen: the
    // screen follows the cursor, never the cursor the screen, so a move down
    // near the end of the document cannot carry the cursor up again.
    first = std::max(1, ed.CursorLine - rows + 1);
  }
  for (int row = 1; row <= rows && first + row - 1 <= capacity; ++row) {
    ReadLine(first + row - 1);
    DrawScreenRow(row, first + row - 1);
  }
  if (!moveCursor) ed.CursorRow = std::max(1, ed.CursorLine - first + 1);
}

void DocumentView::RedrawFromCursorRow() {
  auto& ed = editor();
  const int capacity = lineStore().LineCapacity;
  for (int row = ed.CursorRow; row <= ed.ScreenRows; ++row) {
    const int line = ed.CursorLine + row - ed.CursorRow;
    if (line < 1 || line > capacity) break;
    ReadLine(line);
    DrawScreenRow(row, line);
  }
}

void DocumentView::RedrawDocumentScreen() {
  auto& ed = editor();
  const int capacity = lineStore().LineCapacity;
  for (int row = 1; row <= ed.ScreenRows && row <= capacity; ++row) {
    ReadLine(row);
    DrawScreenRow(row, row);
  }
  const auto& stops = tabStops();
  int line = stops.count > 0 ? stops.entries[0].line : 1;
  line = std::clamp(line, 1, std::min<int>(ed.ScreenRows, capacity));
  ed.CursorLine = line;
  ed.CursorRow = line;
  if (stops.count > 0) ed.CursorColumn = stops.entries[0].column;
  ReadLine(ed.CursorLine);
}

void DocumentView::CursorDown(int n) {
  auto& ed = editor();
  const int capacity = lineStore().LineCapacity;
  const int target = std::clamp(ed.CursorLine + n, 1, capacity);
  const int moved = target - ed.CursorLine;
  ed.CursorLine = target;
  ed.CursorRow = std::min<int>(ed.CursorRow + moved, ed.ScreenRows);
  ReadLine(ed.CursorLine);
}

}  // namespace documents
