#pragma once
// Declaring tables, array editors and notebooks in a form's declaration
// table: the table's "RowData", "ColData" and "CellData" with its cells, the
// array editor's picture settings (its "RangeLow"/"RangeHigh" as range
// texts) and the notebook's pages with the controls each page holds. The
// entry form's builder creates them; StoreTable writes a table back in the
// same structure.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "forms/entryform.h"
#include "forms/widtable.h"

namespace forms {

struct CellDecl {
  enum class Kind { String, Picture, ProgramPicture, ColHead };
  Kind kind = Kind::String;
  std::string name;
  uint8_t dataType = 0;  // picture cells
  FieldOptions field;    // mask, maxLength, decimals, rangeLo/rangeHi
  std::vector<std::string> headings;
  bool showLetters = false;
  bool autoAdvanceChar = false, autoAdvanceLeftRight = false;
};

// One item of "ColData".
struct ColumnDecl {
  int32_t width = 150;
  bool hidden = false;
  std::string defaultCell;  // "form.cell" or "cell"; empty: none
  [[nodiscard]] bool operator==(const ColumnDecl&) const = default;
};

// One row of "RowData" with its own height or hidden flag.
struct RowDecl {
  int32_t row = 0;
  bool hidden = false;
  int32_t height = -1;
  [[nodiscard]] bool operator==(const RowDecl&) const = default;
};

struct TableDecl {
  // The table's class (a form's own program table); empty: TWIDTable.
  std::function<TWidCustomTable*(plat::Component* owner)> create;
  int32_t rowLimit = 10, lockedRows = 1, lockedCols = 1;
  TWidTblOptionSet options = 0;
  int32_t defaultRowHeight = 30;  // "RowData": the default height, then the rows
  std::vector<RowDecl> rowData;
  std::vector<ColumnDecl> colData;
  std::vector<std::string> cellData;  // cells registered with the table
  std::string lockedRowsCell;
  std::vector<CellDecl> cells;  // the cell components on the form
};

struct ArrayEditorDecl {
  uint8_t dataType = 0;
  FieldOptions field;  // mask, maxLength, decimals, rangeLo/rangeHi
  int32_t rowHeight = 17;
  int32_t numItems = 0;
  bool drawLines = false;
};

struct NotebookDecl {
  std::vector<std::string> pages;
  // Per page the names of the form's controls that lie on it.
  std::vector<std::vector<std::string>> pageControls;
  int tabRowCount = 0;
};

struct WidgetDecl {
  std::variant<TableDecl, ArrayEditorDecl, NotebookDecl> body;
};

namespace decl {
CtlDecl Table(int tag, std::string name, TableDecl table, plat::Rect bounds = {});
CtlDecl ArrayEditor(int tag, std::string name, ArrayEditorDecl editor, plat::Rect bounds = {});
CtlDecl Notebook(std::string name, NotebookDecl notebook, plat::Rect bounds = {});
// The control on the row of the control before it, to its right.
inline CtlDecl Beside(CtlDecl cd) {
  cd.besidePrevious = true;
  return cd;
}
}  // namespace decl

// Writes a table's rows, columns and cells back as a declaration would
// hold them; cell names of other forms keep their form part.
TableDecl StoreTable(TWidCustomTable& table);

namespace entryform {
// The rows the builder lays controls out in: the form's, and one for each
// notebook page. y is the next row's top, right the rightmost edge so far;
// rowTop and rowRight belong to the last row (for controls beside others);
// labels are those the builder made for the controls of these rows.
struct LayoutFlow {
  int y = 8, right = 0;
  int rowTop = 8, rowRight = 0;
  std::vector<plat::Control*> labels;
};
// The name a declared control gets: its own, else Feld<Tag> for data
// fields; empty for the others.
std::string DeclaredName(const CtlDecl& cd);
// One flow per page of every notebook declared, in declaration order; maps
// the names of the pages' controls to their flow.
std::map<std::string, int> PageFlowsOf(const FormDecl& declaration, std::vector<LayoutFlow>& pages);
// A notebook as wide and tall as its pages' rows need (never smaller than
// declared), its tabs spread over its width.
void FitNotebookToPages(plat::Control& notebook, const FormDecl& declaration, const CtlDecl& cd,
                        const std::vector<LayoutFlow>& pages);

// The builder's part: creates the widget of a declaration at (x, y) and
// returns its height; FinishWidgets puts page controls (and the labels of
// the pages' rows) on their pages and attaches the cells once every
// component exists.
int BuildWidget(TEntryForm& form, const CtlDecl& cd, int x, int y);
void FinishWidgets(TEntryForm& form, const FormDecl& declaration, const std::vector<LayoutFlow>& pages = {});
}  // namespace entryform

}  // namespace forms
