/*
 * Turns the table, array editor and notebook entries of a form's declaration into live controls,
 * and reads a live table back into the same structure. BuildWidget creates one widget and returns
 * its height for the layout; FinishWidgets runs after all components exist, because it looks up
 * cells and page controls by name. Notebook pages and their layout flows are linked by position
 * alone, so PageFlowsOf, FirstPageFlow and FinishWidgets have to count the pages in the same
 * order.
 */
#include "forms/widgetdecl.h"

#include <algorithm>
#include <climits>

#include "forms/tableopt.h"
#include "forms/widarray.h"
#include "forms/widnote.h"
#include "forms/widtcpic.h"

namespace forms {

namespace decl {
namespace {
CtlDecl Widget(CtlKind kind, int tag, std::string name, WidgetDecl w, plat::Rect bounds) {
  CtlDecl c;
  c.kind = kind;
  c.tag = tag;
  c.name = std::move(name);
  c.bounds = bounds;
  // Copies of the CtlDecl share this one declaration; it is const, so no copy can change it for
  // the others.
  c.widget = std::make_shared<const WidgetDecl>(std::move(w));
  return c;
}
}  // namespace
CtlDecl Table(int tag, std::string name, TableDecl table, plat::Rect bounds) {
  return Widget(CtlKind::Table, tag, std::move(name), WidgetDecl{std::move(table)}, bounds);
}
CtlDecl ArrayEditor(int tag, std::string name, ArrayEditorDecl editor, plat::Rect bounds) {
  return Widget(CtlKind::ArrayEditor, tag, std::move(name), WidgetDecl{std::move(editor)}, bounds);
}
CtlDecl Notebook(std::string name, NotebookDecl notebook, plat::Rect bounds) {
  // Tag 0 lies below the 100 from which DeclaredName makes up a name, so a notebook has only the
  // name given here.
  return Widget(CtlKind::Notebook, 0, std::move(name), WidgetDecl{std::move(notebook)}, bounds);
}
}  // namespace decl

namespace {

// The data type goes first, as in TWidCustomPictureField::Assign. An empty mask or range text and
// a zero length leave the field's own setting alone, while decimals and read-only are always
// overwritten.
void ApplyFieldOptions(TWidPictureField& f, uint8_t dataType, const FieldOptions& o) {
  f.SetDataType(dataType);
  std::string mask = o.mask;
  // A string with a length but no mask gets one X per character: a maxLength of 5 gives "XXXXX".
  if (mask.empty() && dataType == pftString && o.maxLength) mask.assign(o.maxLength, 'X');
  if (!mask.empty()) f.SetPictureMask(mask);
  if (o.maxLength) f.SetMaxLength(o.maxLength);
  f.Model().DecimalPlaces = o.decimals;
  if (!o.rangeLo.empty()) f.Model().SetRangeLoText(o.rangeLo);
  if (!o.rangeHi.empty()) f.Model().SetRangeHiText(o.rangeHi);
  f.Model().ReadOnly = o.readOnly;
}

void BuildCell(TEntryForm& form, const CellDecl& cd) {
  TWidBaseTableCell* cell = nullptr;
  switch (cd.kind) {
    case CellDecl::Kind::String: {
      auto* s = new TWidTCString(&form);
      s->SetMaxLength(cd.field.maxLength);
      s->AutoAdvanceChar = cd.autoAdvanceChar;
      s->AutoAdvanceLeftRight = cd.autoAdvanceLeftRight;
      cell = s;
      break;
    }
    case CellDecl::Kind::Picture:
    case CellDecl::Kind::ProgramPicture: {
      // The two class names differ only in the case of "Wid"; ProgramPicture selects the second.
      TWidTCPictureField* p =
          cd.kind == CellDecl::Kind::Picture ? new TWidTCPictureField(&form) : new TWIDTCPictureField(&form);
      p->Both([&](TWidPictureField& f) { ApplyFieldOptions(f, cd.dataType, cd.field); });
      p->SetAutoAdvanceChar(cd.autoAdvanceChar);
      p->SetAutoAdvanceLeftRight(cd.autoAdvanceLeftRight);
      cell = p;
      break;
    }
    case CellDecl::Kind::ColHead: {
      auto* h = new TWidTCColHead(&form);
      h->SetHeadings(cd.headings);
      h->SetShowLetters(cd.showLetters);
      cell = h;
      break;
    }
  }
  // The name is the cell's only link to its table: colData, cellData and lockedRowsCell refer to
  // it, and FinishWidgets looks it up.
  cell->setName(cd.name);
}

// What a table's vertical scroll bar and border take of its width.
constexpr int kTableFrame = 21;

int BuildTable(TEntryForm& form, const CtlDecl& cd, const TableDecl& t, int x, int y) {
  for (const CellDecl& c : t.cells) BuildCell(form, c);
  TWidCustomTable* table = t.create ? t.create(&form) : new TWIDTable(&form);
  table->setParent(&form);
  table->setTag(cd.tag);
  table->setName(cd.name);
  // Without declared bounds the table takes the flow position and a size of 420 by 200.
  table->setBounds(cd.bounds.empty() ? plat::Rect{x, y, x + 420, y + 200} : cd.bounds);
  // Has to precede the rows, which are checked against this limit. A declared limit below 1
  // becomes 1.
  table->SetRowLimit(std::max(t.rowLimit, 1));
  // "RowData": cleared, then the default height and every row of its own;
  // a row past the limit raises here, when the form is built.
  table->Rows().Clear();
  table->Rows().SetDefaultHeight(t.defaultRowHeight);
  for (const RowDecl& r : t.rowData) table->Rows().SetRow(r.row, {r.height, r.hidden});
  // "ColData": cleared, then the columns in order; their cells by name.
  if (!t.colData.empty()) {
    // Held to the end of the block, so that clearing and refilling the columns counts as one
    // change.
    RedrawLock lock(*table);
    table->Columns().Clear();
    for (size_t i = 0; i < t.colData.size(); ++i) {
      auto col = table->Columns().NewColumn();
      col->SetWidth(t.colData[i].width);
      col->SetHidden(t.colData[i].hidden);
      // The column is given away here and col must not be used afterwards. Its default cell is
      // therefore noted by index and name, to be resolved in FinishWidgets.
      table->Columns().Append(std::move(col));
      if (!t.colData[i].defaultCell.empty())
        table->Columns().PendingCellNames().emplace_back(static_cast<int32_t>(i), t.colData[i].defaultCell);
    }
  }
  // Its columns side by side fit beside the vertical scroll bar, within the
  // border: a last column is never cut at the right.
  int columns = 0;
  for (const auto& c : t.colData)
    if (!c.hidden) columns += c.width;
  // Only ever widens. Three visible columns of 150 need 450 + 21 = 471, so a table of 420 grows to
  // 471; with two, 321 fits and the width stays.
  if (!t.colData.empty() && columns + kTableFrame > table->width()) {
    const plat::Rect r = table->bounds();
    table->setBounds({r.left, r.top, r.left + columns + kTableFrame, r.bottom});
  }
  table->SetLockedRows(t.lockedRows);
  table->SetLockedCols(t.lockedCols);
  table->SetOptions(t.options);
  // Names only; ResolveCellNames turns them into cells once every component exists.
  table->CellNames() = t.cellData;
  return table->height();
}

int BuildArrayEditor(TEntryForm& form, const CtlDecl& cd, const ArrayEditorDecl& a, int x, int y) {
  auto* e = new entryform::TWidPictureArrayEditor(&form);
  e->setParent(&form);
  e->setTag(cd.tag);
  e->setName(cd.name);
  e->SetRowHeight(a.rowHeight);
  // Eight rows tall by default: a row height of 17 gives 136.
  e->setBounds(cd.bounds.empty() ? plat::Rect{x, y, x + 420, y + 8 * a.rowHeight} : cd.bounds);
  ApplyFieldOptions(e->CellField(), a.dataType ? a.dataType : uint8_t{pftString}, a.field);
  // Read back from the cell field, so that the editor and its field agree even when a declared
  // type of 0 was replaced by pftString.
  e->SetDataType(e->CellField().DataType());
  e->SetDrawLines(a.drawLines);
  e->SetNumItems(a.numItems);
  return e->height();
}

int BuildNotebook(TEntryForm& form, const CtlDecl& cd, const NotebookDecl& n, int x, int y) {
  auto* nb = new TWidNotebook(&form);
  nb->setParent(&form);
  nb->setName(cd.name);
  nb->setBounds(cd.bounds.empty() ? plat::Rect{x, y, x + 420, y + 240} : cd.bounds);
  nb->SetPages(n.pages);
  nb->SetTabRowCount(n.tabRowCount);
  return nb->height();
}

}  // namespace

namespace entryform {

std::string DeclaredName(const CtlDecl& cd) {
  if (!cd.name.empty()) return cd.name;
  // Tag 100 gives "Feld100", tag 99 an empty name.
  return cd.tag >= 100 ? "Feld" + std::to_string(cd.tag) : std::string();
}

std::map<std::string, int> PageFlowsOf(const FormDecl& declaration, std::vector<LayoutFlow>& pages) {
  // The flow numbers start at pages.size(), while FirstPageFlow counts from 0, so pages must come
  // in empty for the two to match.
  std::map<std::string, int> pageOf;
  for (const CtlDecl& cd : declaration.controls) {
    const auto* n = cd.widget ? std::get_if<NotebookDecl>(&cd.widget->body) : nullptr;
    if (!n) continue;
    for (const auto& names : n->pageControls) {
      // The size before the append is the index of the flow about to be added. Notebooks of two
      // and three pages get flows 0 to 1 and 2 to 4. emplace keeps the first entry, so a control
      // named on two pages stays with the earlier flow.
      for (const std::string& name : names) pageOf.emplace(name, static_cast<int>(pages.size()));
      pages.emplace_back();
    }
  }
  return pageOf;
}

namespace {

// The first flow of the notebook's pages.
int FirstPageFlow(const FormDecl& declaration, const CtlDecl& notebook) {
  int first = 0;
  for (const CtlDecl& cd : declaration.controls) {
    // Compares addresses: the notebook must be the very element of this declaration's controls. A
    // copy would never match and would yield the count of all pages.
    if (&cd == &notebook) return first;
    if (const auto* n = cd.widget ? std::get_if<NotebookDecl>(&cd.widget->body) : nullptr)
      first += static_cast<int>(n->pageControls.size());
  }
  return first;
}

}  // namespace

void FitNotebookToPages(plat::Control& notebook, const FormDecl& declaration, const CtlDecl& cd,
                        const std::vector<LayoutFlow>& pages) {
  auto* nb = dynamic_cast<TWidNotebook*>(&notebook);
  const auto* n = std::get_if<NotebookDecl>(&cd.widget->body);
  // At least one page is needed, since Page(0) is measured below.
  if (!nb || !n || nb->PageCount() == 0) return;
  const int first = FirstPageFlow(declaration, cd);
  int width = 0, height = 0;
  for (int p = first;
       p < first + static_cast<int>(n->pageControls.size()) && p < static_cast<int>(pages.size()); ++p) {
    // The largest need of all the pages counts, because they share one size. The 8 is a margin at
    // the right edge.
    width = std::max(width, pages[p].right + 8);
    height = std::max(height, pages[p].y);
  }
  nb->Aligned = true;
  // Laid out first, so that the page bounds read next fit the current size and tabs.
  nb->Relayout();
  const plat::Rect page = nb->Page(0)->bounds();
  // The shortfall of the page is added to the notebook, which keeps the room taken by tabs and
  // border. A page 400 wide whose rows need 450 makes the notebook 50 wider; a page with room to
  // spare changes nothing.
  const int growW = std::max(0, width - page.width()), growH = std::max(0, height - page.height());
  nb->setBounds(nb->left(), nb->top(), nb->width() + growW, nb->height() + growH);
  // The pages have to follow the new outer size.
  nb->Relayout();
}

int BuildWidget(TEntryForm& form, const CtlDecl& cd, int x, int y) {
  // A plain control is not built here and takes no height.
  if (!cd.widget) return 0;
  if (const auto* t = std::get_if<TableDecl>(&cd.widget->body)) return BuildTable(form, cd, *t, x, y);
  if (const auto* a = std::get_if<ArrayEditorDecl>(&cd.widget->body))
    return BuildArrayEditor(form, cd, *a, x, y);
  if (const auto* n = std::get_if<NotebookDecl>(&cd.widget->body)) return BuildNotebook(form, cd, *n, x, y);
  return 0;
}

void FinishWidgets(TEntryForm& form, const FormDecl& d, const std::vector<LayoutFlow>& pages) {
  int flowIndex = 0;
  for (const CtlDecl& cd : d.controls) {
    if (!cd.widget) continue;
    if (const auto* t = std::get_if<TableDecl>(&cd.widget->body)) {
      auto* table = dynamic_cast<TWidCustomTable*>(form.findComponent(cd.name));
      if (!table) continue;
      // Comes before the locked rows' cell is set, and only now, when cells declared with any
      // control of the form can be found.
      table->ResolveCellNames();
      if (!t->lockedRowsCell.empty())
        table->SetLockedRowsCell(
            dynamic_cast<TWidBaseTableCell*>(table->FindCellComponent(t->lockedRowsCell, false)));
    }
    if (const auto* n = std::get_if<NotebookDecl>(&cd.widget->body)) {
      auto* nb = dynamic_cast<TWidNotebook*>(form.findComponent(cd.name));
      const int firstFlow = flowIndex;
      // Advanced before the test for a missing notebook, so that the notebooks after it still find
      // their own flows.
      flowIndex += static_cast<int>(n->pageControls.size());
      if (!nb) continue;
      // Stops at the shorter of the two lists, as there may be more control lists than pages or
      // the reverse.
      for (size_t p = 0; p < n->pageControls.size() && static_cast<int>(p) < nb->PageCount(); ++p) {
        TWidNotebookPage* page = nb->Page(static_cast<int>(p));
        const size_t flow = firstFlow + p;
        // The page's controls keep their places to each other (a label
        // beside its field stays beside it); the topmost comes to the
        // page's top.
        std::vector<plat::Control*> controls;
        int firstTop = INT_MAX;
        for (const std::string& name : n->pageControls[p])
          if (auto* c = dynamic_cast<plat::Control*>(form.findComponent(name))) {
            controls.push_back(c);
            firstTop = std::min(firstTop, c->top());
          }
        // The labels the builder made for the page's rows go with them.
        if (flow < pages.size())
          for (plat::Control* label : pages[flow].labels)
            if (std::find(controls.begin(), controls.end(), label) == controls.end())
              controls.push_back(label);
        // Each control is in the list once; a second pass over the same label would shift it
        // twice.
        for (plat::Control* c : controls) {
          c->setParent(page);
          // Controls at tops 100 and 130 move to 8 and 38. The left edge and the size stay.
          c->setBounds(c->left(), c->top() - firstTop + 8, c->width(), c->height());
        }
      }
    }
  }
}

}  // namespace entryform

// ---- writing back ---------------------------------------------------------------

TableDecl StoreTable(TWidCustomTable& table) {
  // The create function and the cells list stay empty: cells are written as names only, so their
  // components have to come from elsewhere when the result is built again.
  TableDecl d;
  d.rowLimit = table.RowLimit();
  d.lockedRows = table.LockedRows();
  d.lockedCols = table.LockedCols();
  d.options = table.Options();
  d.defaultRowHeight = table.Rows().DefaultHeight();
  table.Rows().ForEachSet([&](int32_t row, const TWidRowInfo& info) {
    // Filled by position as row, hidden, height, whereas SetRow in BuildTable takes the height
    // before the hidden flag.
    d.rowData.push_back({row, info.hidden, info.height});
  });
  plat::Form* own = table.form();
  // Walks up the owners to the nearest form. A cell "Preis" of the table's own form, or one with
  // no form above it, stays "Preis"; on another form "Form2" it becomes "Form2.Preis", with the
  // class name standing in if that form has no name.
  auto nameOf = [&](const plat::Component* c) {
    const plat::Form* f = own;
    for (const plat::Component* o = c->owner(); o; o = o->owner())
      if (const auto* form = dynamic_cast<const plat::Form*>(o)) {
        f = form;
        break;
      }
    if (f == own) return c->name();
    return (f->name().empty() ? f->className() : f->name()) + "." + c->name();
  };
  for (int32_t i = 0; i < table.ColCount(); ++i) {
    const TWidTableColumn* c = table.Columns().Items(i);
    d.colData.push_back(
        {c->Width(), c->Hidden(), c->DefaultCell() ? nameOf(c->DefaultCell()) : std::string()});
  }
  for (const TWidTableCellAncestor* c : table.Cells()) d.cellData.push_back(nameOf(c));
  if (table.LockedRowsCell()) d.lockedRowsCell = nameOf(table.LockedRowsCell());
  return d;
}

}  // namespace forms
