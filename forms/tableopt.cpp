/*
 * Paints table rows whose text comes from the table object itself. tbDrawRow works through the
 * columns, fetches an unlocked cell's text from tbGetCellString and passes it to PaintCell as cell
 * data, which TWIDTCPictureField::tcPaint turns back into text. The attributes travel in one
 * record shared by all tables, so they are resolved anew for each cell before painting.
 */
#include "forms/tableopt.h"

#include <algorithm>

#include "forms/entryform.h"

namespace forms {

TableOptGlobals::TableOptGlobals() {
  attr.font.setName("fixedsys");
}

TableOptGlobals& tableOptGlobals() {
  static TableOptGlobals g;
  return g;
}

std::string TWIDTable::tbGetCellString(int32_t row, int32_t col) {
  return "Zeile: " + std::to_string(row) + " Spalte: " + std::to_string(col);
}

void TWIDTable::tbDrawRow(plat::Canvas& canvas, int32_t rowIndex, int32_t firstColIndex,
                          int32_t lastColIndex) {
  const TWidVisibleMap& rows = RowMap();
  const TWidVisibleMap& cols = ColMap();
  const int32_t row = rows.Number(rowIndex);
  // A row whose first drawn column holds a heading cell goes to the base class whole; no cell
  // there casts to null and takes the path below.
  if (dynamic_cast<TWidTCColHead*>(CellFor(row, cols.Number(firstColIndex)))) {
    TWidTable::tbDrawRow(canvas, rowIndex, firstColIndex, lastColIndex);
    return;
  }
  const bool lockedRow = row < LockedRows();
  DoEnteringRow(row);
  canvas.font().setName("fixedsys");
  canvas.font().setStyle(0);
  TWidCellAttributes& attr = tableOptGlobals().attr;
  for (int32_t ci = lastColIndex; ci >= firstColIndex; --ci) {
    const int32_t col = cols.Number(ci);
    const bool locked = lockedRow || col < LockedCols();
    DoEnteringColumn(col);
    const TWidGridPen& pen = locked ? GridPenSet().LockedGrid : GridPenSet().NormalGrid;
    const plat::Rect full = MapRect(rowIndex, ci);
    const TWidRectInset in = GridEffectInset(pen.Effect());
    plat::Rect rect{full.left + in.all, full.top + in.all, full.right - in.right - in.all,
                    full.bottom - in.bottom - in.all};
    const bool underEditor = IsEditing() && row == ActiveRow() && col == ActiveCol();
    // The cell under the open editor counts as no cell, so its area is only filled.
    TWidBaseTableCell* cell = underEditor ? nullptr : CellFor(row, col);
    if (cell) {
      TCellData unused;
      // The data fetched here is dropped; the painted text comes from tbGetCellString.
      DoGetCellData(row, col, dpPaint, unused);
      cell->ResolveAttributes(row, col, attr);
      if (!locked) {
        // The data is a length byte followed by the characters, so the text is cut to 255 to fit
        // both the byte and the buffer. "Zeile: 1 Spalte: 0" gives a length byte of 18 and 19
        // bytes in all.
        const std::string s = tbGetCellString(row, col).substr(0, 255);
        uint8_t text[256];
        text[0] = static_cast<uint8_t>(s.size());
        std::copy(s.begin(), s.end(), text + 1);
        PaintCell(*cell, canvas, rect, row, col, attr, TCellData(text, s.size() + 1));
      } else {
        attr.font = font();
        rect.top -= 1;
        PaintCell(*cell, canvas, rect, row, col, attr, {});
      }
    } else {
      FillWithoutCell(canvas, rect, row, col, attr);
    }
    DrawGridLines(canvas, full, pen);
  }
}

void TWIDTable::FocusEnteredWhole() {
  entryform::TableFocusSeam::Entered(*this);
}

void TWIDTable::FocusLeftWhole() {
  entryform::TableFocusSeam::Exited(*this);
}

void TWIDTCPictureField::tcPaint(plat::Canvas& canvas, const plat::Rect& rect, int32_t, int32_t,
                                 const TWidCellAttributes& attr, TCellData data) {
  canvas.brush().color = attr.color;
  canvas.brush().style = plat::BrushStyle::Solid;
  canvas.fillRect(rect);
  canvas.setFont(attr.font);
  canvas.font().setColor(attr.textColor);
  canvas.textRect(rect, rect.left + 2, rect.top + 1, DataText(data));
}

}  // namespace forms
