#pragma once
// The program's own table layer: the grid asks the table object itself for
// each data cell's text (tbGetCellString) and hands that text to the cell
// as its data, in the fixed-pitch "fixedsys" font. Form tables derive from
// TWIDTable and answer tbGetCellString from their records; row 0 holds the
// headings. TWIDTable also tells its entry form when the focus enters or
// leaves the table with its editors (InTable).

#include <cstdint>
#include <string>

#include "forms/widtable.h"
#include "forms/widtcpic.h"

namespace forms {

// The one attribute record of every program table, with its shared
// "fixedsys" font.
struct TableOptGlobals {
  TWidCellAttributes attr;
  TableOptGlobals();
};
TableOptGlobals& tableOptGlobals();

class TWIDTable : public TWidTable {
 public:
  using TWidTable::TWidTable;
  // The cell's text; "Zeile: <row> Spalte: <col>" unless a form answers.
  virtual std::string tbGetCellString(int32_t row, int32_t col);
  void tbDrawRow(plat::Canvas& canvas, int32_t rowIndex, int32_t firstColIndex,
                 int32_t lastColIndex) override;
  void FocusEnteredWhole() override;
  void FocusLeftWhole() override;
};

// The picture cell of program tables: paints the text it is given, plainly.
class TWIDTCPictureField : public TWidTCPictureField {
 public:
  using TWidTCPictureField::TWidTCPictureField;
  void tcPaint(plat::Canvas& canvas, const plat::Rect& rect, int32_t row, int32_t col,
               const TWidCellAttributes& attr, TCellData data) override;
};

}  // namespace forms
