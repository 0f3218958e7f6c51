/*
 * Places a chosen picture into the document row by row. The command lends PlacePictureLine to the
 * graphic table as its callback while the chooser runs, and takes it back afterwards. Row 1 has to
 * come first: it makes the room and leaves the outcome in a static flag that the later rows obey.
 */
#include "documents/picturelines.h"

#include "documents/cursormoves.h"
#include "documents/docerror.h"
#include "documents/documentview.h"
#include "documents/linestore.h"
#include "output/grafik.h"

namespace documents {

namespace {

// Whether the rows of the picture being placed have their lines.
bool& RoomMade() {
  static bool made = false;
  return made;
}

}  // namespace

void PlacePictureLine(int k, const ShortStr& row, int n) {
  auto& ed = editor();
  const auto& store = lineStore();
  if (k == 1) {
    int free = 0;
    while (free < n && ed.CursorLine + free <= store.LineCapacity &&
           LineTypeOf(ed.CursorLine + free) == kFreeLine)
      ++free;
    // Only the shortfall is inserted: with n = 5 and two free lines, three lines are added at the
    // cursor.
    RoomMade() = free == n || InsertLines(ed.CursorLine, n - free);
    if (!RoomMade()) {
      ShowDocError(kErrLineCapacity);
      return;
    }
    if (free < n) RedrawFromCursorRow();
  }
  if (!RoomMade()) return;
  const int line = ed.CursorLine + k - 1;
  if (line > store.LineCapacity) return;
  ReadLine(line);
  ShortStr& text = lineStore().CurrentLine;
  const std::size_t column = static_cast<std::size_t>(ed.CursorColumn);
  if (column >= text.size()) return;
  // The row overwrites in place and is cut at the line's end, so the line keeps its length.
  text.replace(column, std::min(row.size(), text.size() - column), row.substr(0, text.size() - column));
  WriteLine(line);
  SetLineType(line, kPictureLine);
  documentView().DrawScreenRow(ed.CursorRow + k - 1, line);
}

void InsertDocumentPicture() {
  output::DocumentGraphicTable& table = output::GraphicTable();
  table.PictureLineCallback = PlacePictureLine;
  table.ChooseDocumentGraphic(78 - editor().CursorColumn);
  table.PictureLineCallback = nullptr;
  ReadLine(editor().CursorLine);
}

}  // namespace documents
