/*
 * Implements what the cells of a table do: keep their look, share one cell object among many
 * places of a table, and paint. A use count ties a cell to one table at a time; the first use
 * registers it and the last release cuts the link, and default cells and overrides must pair these
 * calls. For painting, ResolveAttributes builds the look from the cell and then the table, and
 * Paint offers it to an owner-draw handler before tcPaint. TWidTableCells stores the overrides of
 * single cells in sparse rows, and its row and column edits keep them at their places.
 */
#include "forms/widtcell.h"

#include <algorithm>
#include <cmath>

#include "forms/widtable.h"
#include "platform/application.h"

namespace forms {

// ---- ancestor -----------------------------------------------------------------

TWidTableCellAncestor::~TWidTableCellAncestor() {
  // Runs after the destructors of the derived classes. By then ~TWidBaseTableCell has already had
  // the table forget the cell, and only the registration is left to undo.
  if (TWidTableAncestor* t = TableLink()) t->UnregisterCell(this);
}

// Both members must be set together: TableLink tests table_ and then hands out tablePtr_.
void TWidTableCellAncestor::SetTableLink(TWidTableAncestor* t) {
  table_ = t;
  tablePtr_ = t;
}

TWidTableAncestor* TWidTableCellAncestor::TableLink() const {
  return table_ ? tablePtr_ : nullptr;
}

// ---- base cell --------------------------------------------------------------------

TWidBaseTableCell::TWidBaseTableCell(plat::Component* owner) : TWidTableCellAncestor(owner) {}

TWidBaseTableCell::~TWidBaseTableCell() {
  if (TWidTableAncestor* t = Table()) t->ForgetCell(this);
}

plat::Color TWidBaseTableCell::Color() {
  // The table's colour is fetched late if the cell had no table when it was asked to follow one.
  // Until a table is there, the old colour is returned and the mark stays.
  if (tableColor_ && colorStale_ && Table()) {
    color_ = Table()->color();
    colorStale_ = false;
  }
  return color_;
}

void TWidBaseTableCell::SetColor(plat::Color c) {
  // A colour of its own ends the following of the table, even if it equals the present colour.
  // Later changes of the table's colour then pass the cell by.
  tableColor_ = false;
  Change(color_, c);
}

const plat::Font& TWidBaseTableCell::Font() {
  if (tableFont_ && fontStale_ && Table()) {
    font_ = Table()->font();
    fontStale_ = false;
  }
  return font_;
}

void TWidBaseTableCell::SetFont(const plat::Font& f) {
  // Cleared before the comparison, so setting an equal font still detaches the cell from the
  // table's font, only without a notification.
  tableFont_ = false;
  if (font_ == f) return;
  font_ = f;
  CellChanged();
}

void TWidBaseTableCell::SetMargin(int32_t m) {
  // A negative margin is ignored and the old one stays.
  if (m >= 0) Change(margin_, m);
}

void TWidBaseTableCell::SetTableColor(bool on) {
  if (on == tableColor_) return;
  tableColor_ = on;
  // Turning this off keeps the last colour taken from the table as the cell's own.
  if (on) {
    if (Table())
      color_ = Table()->color();
    else
      colorStale_ = true;
  }
  CellChanged();
}

void TWidBaseTableCell::SetTableFont(bool on) {
  if (on == tableFont_) return;
  tableFont_ = on;
  if (on) {
    if (Table())
      font_ = Table()->font();
    else
      fontStale_ = true;
  }
  CellChanged();
}

void TWidBaseTableCell::SetTable(TWidTableAncestor* t) {
  TWidTableAncestor* old = Table();
  if (t == old) return;
  // The old table must drop its references while the link still stands. After that the callback
  // and the count start afresh, so the next AddUse registers the cell with the new table.
  if (old) old->ForgetCell(this);
  OnCellChange = nullptr;
  useCount_ = 0;
  SetTableLink(t);
  TableColorOrFontChanged();
}

// A cell in use belongs to its table, because the link, the callback and the count exist once. An
// idle cell may go to any table.
bool TWidBaseTableCell::CanServe(const TWidTableAncestor* table) const {
  return useCount_ == 0 || Table() == table;
}

void TWidBaseTableCell::AddUse(TWidTableAncestor* table) {
  // Only an idle cell changes its table here, so callers ask CanServe first. The link and the
  // colours are in place before the cell is registered.
  if (useCount_ == 0 && Table() != table) {
    SetTableLink(table);
    TableColorOrFontChanged();
  }
  if (++useCount_ == 1 && table) table->RegisterCell(this);
}

void TWidBaseTableCell::ReleaseUse() {
  // A surplus release is ignored rather than taking the count below zero.
  if (useCount_ == 0) return;
  if (--useCount_ == 0) {
    // The table is told before the link is cleared, as it is found through that link.
    if (TWidTableAncestor* t = Table()) t->UnregisterCell(this);
    OnCellChange = nullptr;
    SetTableLink(nullptr);
  }
}

void TWidBaseTableCell::TableColorOrFontChanged() {
  TWidTableAncestor* t = Table();
  if (!t) return;
  if (tableFont_) font_ = t->font(), fontStale_ = false;
  if (tableColor_) color_ = t->color(), colorStale_ = false;
}

void TWidBaseTableCell::tcPaint(plat::Canvas& canvas, const plat::Rect& rect, int32_t, int32_t,
                                const TWidCellAttributes& attr, TCellData) {
  // The base cell only fills its background. Descendants call this first and draw on top.
  canvas.brush().color = attr.color;
  canvas.brush().style = plat::BrushStyle::Solid;
  canvas.fillRect(rect);
}

int TWidBaseTableCell::FilterKey(const plat::KeyEvent& e) {
  TWidTableAncestor* t = Table();
  return t ? t->FilterKey(e) : kfEditorKeeps;
}

bool TWidBaseTableCell::DoOwnerDraw(plat::Canvas& canvas, const plat::Rect& rect, int32_t row, int32_t col,
                                    const TWidCellAttributes& attr, TCellData data) {
  // Stays false without a handler or if the handler leaves it alone, and Paint then does the
  // normal painting.
  bool done = false;
  if (OnOwnerDraw) OnOwnerDraw(*this, canvas, rect, row, col, attr, data, done);
  return done;
}

// The cell's own values go in first, the table may then change them, and what is still undecided
// gets a fixed value: otxNormal, otaCenterLeft and clBtnFace. The order matters, since filling the
// defaults earlier would hide from the table that nothing was chosen.
void TWidBaseTableCell::ResolveAttributes(int32_t row, int32_t col, TWidCellAttributes& attr) {
  attr.access = access_;
  attr.adjust = adjust_;
  attr.color = Color();
  attr.font = Font();
  attr.textColor = attr.font.color();
  attr.textHiColor = textHiColor_;
  attr.textStyle = textStyle_;
  if (TWidTableAncestor* t = Table()) t->ResolveCellAttributes(row, col, attr);
  if (attr.access == otxDefault) attr.access = otxNormal;
  if (attr.adjust == otaDefault) attr.adjust = otaCenterLeft;
  if (attr.color == plat::clNotSet) attr.color = plat::clBtnFace;
}

void TWidBaseTableCell::Paint(plat::Canvas& canvas, const plat::Rect& rect, int32_t row, int32_t col,
                              const TWidCellAttributes& attr, TCellData data) {
  if (!DoOwnerDraw(canvas, rect, row, col, attr, data)) tcPaint(canvas, rect, row, col, attr, data);
}

TWidTblOptionSet TWidBaseTableCell::TableOptions() const {
  const TWidTableAncestor* t = Table();
  return t ? t->OptionBits() : 0;
}
int32_t TWidBaseTableCell::TableLockedCols() const {
  const TWidTableAncestor* t = Table();
  return t ? t->LockedColCount() : 0;
}
int32_t TWidBaseTableCell::TableActiveCol() const {
  const TWidTableAncestor* t = Table();
  // -1 matches no column, so a heading without a table marks none as active.
  return t ? t->ActiveColumn() : -1;
}

// The key is posted, not handled on the spot, so the table sees it once its message is taken from
// the queue. Without a table it is dropped.
void TWidBaseTableCell::PostKeyToTable(uint16_t vk, plat::ShiftState shift) {
  if (TWidTableAncestor* t = Table())
    plat::Application::instance().postMessage(*t, plat::Message{kMsgTblKeyDown, vk, shift});
}

void TWidBaseTableCell::ScaleBy(int m, int d) {
  // A font that follows the table is left alone, as its size comes from there. Heights may be
  // negative: -11 at 120/96 is -13.75 and becomes -14.
  if (tableFont_ || d == 0) return;
  font_.setHeight(static_cast<int>(std::lround(static_cast<double>(font_.height()) * m / d)));
}

void TWidBaseTableCell::DrawCellText(plat::Canvas& canvas, const plat::Rect& rect,
                                     const TWidCellAttributes& attr, const std::string& text, bool wordWrap) {
  if (text.empty()) return;
  canvas.setFont(attr.font);
  canvas.font().setColor(attr.textColor);
  // Half the margin is taken off on each side, so a margin of 4 leaves 2 pixels all round.
  const int m = margin_ / 2;
  plat::Rect r{rect.left + m, rect.top + m, rect.right - m, rect.bottom - m};
  TWidTblAdjust adj = attr.adjust;
  auto horiz = [](TWidTblAdjust a) -> unsigned {
    switch (a) {
      case otaTopLeft:
      case otaCenterLeft:
      case otaBottomLeft:
        return plat::dtLeft;
      case otaTopRight:
      case otaCenterRight:
      case otaBottomRight:
        return plat::dtRight;
      default:
        return plat::dtCenter;
    }
  };
  unsigned flags = plat::dtNoPrefix;
  if (wordWrap) {
    // Wrapped text uses only the horizontal part of the adjustment; the vertical part is applied
    // to single lines.
    flags |= plat::dtWordBreak | horiz(adj);
  } else {
    const bool leftAligned = adj == otaTopLeft || adj == otaCenterLeft || adj == otaBottomLeft;
    // Only centred and right-aligned texts need measuring for the fallback.
    if (!leftAligned && canvas.textWidth(text) > r.width()) {
      // A text too wide for the cell falls back to the left so that its beginning stays visible.
      // Each line keeps the vertical part.
      if (adj == otaTopCenter || adj == otaTopRight) adj = otaTopLeft;
      if (adj == otaCenter || adj == otaCenterRight) adj = otaCenterLeft;
      if (adj == otaBottomCenter || adj == otaBottomRight) adj = otaBottomLeft;
    }
    flags |= plat::dtSingleLine | horiz(adj);
    if (adj == otaCenterLeft || adj == otaCenter || adj == otaCenterRight) flags |= plat::dtVCenter;
    if (adj == otaBottomLeft || adj == otaBottomCenter || adj == otaBottomRight) flags |= plat::dtBottom;
  }
  auto draw = [&](int dx, int dy, plat::Color c) {
    plat::Rect rr{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    canvas.font().setColor(c);
    canvas.drawText(rr, text, flags);
  };
  if (attr.textStyle == tsFlat) {
    canvas.setTransparentText(true);
    draw(0, 0, attr.textColor);
  } else {
    canvas.setTransparentText(true);
    const int d = attr.textStyle == tsRaised ? -1 : 1;
    // The highlight copy goes first so that the real text lies over it. Transparent drawing keeps
    // the second pass from wiping out the first.
    draw(d, d, attr.textHiColor);
    draw(0, 0, attr.textColor);
  }
  canvas.setTransparentText(false);
}

// ---- overrides ---------------------------------------------------------------------

TWidCellOverride::~TWidCellOverride() {
  // Removing an override by any route, such as deleting its row, gives back the use of its cell
  // here.
  if (cell) cell->ReleaseUse();
}

TWidTableCells::Record TWidTableCells::Get(int32_t row, int32_t col) const {
  Record out;
  if (row < 0 || col < 0 || row >= kSparseMaxItems || col >= kSparseMaxItems) return out;
  const RowArray* r = rows_.Get(row);
  const TWidCellOverride* o = r ? r->Get(col) : nullptr;
  if (!o) return out;
  // The font pointer is borrowed from the override and is good only until that font is replaced or
  // the override goes.
  return {o->access, o->adjust, o->color, o->font.get(), o->cell};
}

// Returns the override of a place, making the row and the record when they are missing. count_
// grows only for a new record, since it counts overrides and lets the row and column edits below
// leave early when there are none.
TWidCellOverride& TWidTableCells::Ensure(int32_t row, int32_t col) {
  RowArray* r = rows_.Get(row);
  if (!r) {
    rows_.Put(row, std::make_unique<RowArray>());
    r = rows_.Get(row);
  }
  TWidCellOverride* o = r->Get(col);
  if (!o) {
    r->Put(col, std::make_unique<TWidCellOverride>());
    o = r->Get(col);
    ++count_;
  }
  return *o;
}

void TWidTableCells::SetAccess(int32_t row, int32_t col, TWidTblAccess a) {
  Ensure(row, col).access = a;
  Notify();
}
void TWidTableCells::SetAdjust(int32_t row, int32_t col, TWidTblAdjust a) {
  Ensure(row, col).adjust = a;
  Notify();
}
void TWidTableCells::SetColor(int32_t row, int32_t col, plat::Color c) {
  Ensure(row, col).color = c;
  Notify();
}
void TWidTableCells::SetFont(int32_t row, int32_t col, const plat::Font& f) {
  Ensure(row, col).font = std::make_unique<plat::Font>(f);
  Notify();
}
void TWidTableCells::SetCell(int32_t row, int32_t col, TWidBaseTableCell* cell) {
  // A cell that another table is using is refused silently, before an override is made for it.
  if (cell && !cell->CanServe(table_)) return;
  TWidCellOverride& o = Ensure(row, col);
  // Needed before the release: giving back the only use of the same cell would unregister it and
  // drop its callback.
  if (o.cell == cell) return;
  if (o.cell) o.cell->ReleaseUse();
  o.cell = cell;
  if (cell) cell->AddUse(table_);
  Notify();
}

// Deleting a row or column removes an unknown number of overrides, so they are counted anew.
// Inserting and exchanging only move them and need no recount.
void TWidTableCells::Recount() {
  count_ = 0;
  rows_.ForAll([&](int32_t, RowArray& r) {
    count_ += r.ActiveCount();
    return true;
  });
}

void TWidTableCells::InsertRow(int32_t r) {
  // Past the last stored row there is nothing to shift.
  if (count_ == 0 || r >= rows_.Count()) return;
  rows_.Insert(r, nullptr);
  Notify();
}
void TWidTableCells::DeleteRow(int32_t r) {
  if (count_ == 0 || r >= rows_.Count()) return;
  // The row's overrides are destroyed with it, which releases their cells.
  rows_.Delete(r);
  Recount();
  Notify();
}
void TWidTableCells::InsertCol(int32_t c) {
  if (count_ == 0) return;
  rows_.ForAll([&](int32_t, RowArray& r) {
    // Rows hold columns only as far as they need, so a row that ends before c stays as it is.
    if (c < r.Count()) r.Insert(c, nullptr);
    return true;
  });
  Notify();
}
void TWidTableCells::DeleteCol(int32_t c) {
  if (count_ == 0) return;
  rows_.ForAll([&](int32_t, RowArray& r) {
    if (c < r.Count()) r.Delete(c);
    return true;
  });
  Recount();
  Notify();
}
void TWidTableCells::ExchangeRows(int32_t r1, int32_t r2) {
  if (count_ == 0) return;
  rows_.Exchange(r1, r2);
  Notify();
}
void TWidTableCells::ExchangeCols(int32_t c1, int32_t c2) {
  if (count_ == 0) return;
  rows_.ForAll([&](int32_t, RowArray& r) {
    r.Exchange(c1, c2);
    return true;
  });
  Notify();
}
void TWidTableCells::ForgetCell(const TWidBaseTableCell* cell) {
  if (count_ == 0) return;
  rows_.ForAll([&](int32_t, RowArray& r) {
    r.ForAll([&](int32_t, TWidCellOverride& o) {
      if (o.cell == cell) {
        // Only the cell reference goes; the override keeps its colour, font and other settings.
        o.cell = nullptr;  // the cell is going: no release through it
      }
      return true;
    });
    return true;
  });
  Notify();
}

// ---- string cell -------------------------------------------------------------------

std::string TWidTCBaseString::DataText(std::span<const uint8_t> data) const {
  if (data.empty()) return {};
  // Reads up to the zero byte, or to the end of the data if there is none.
  if (asciiz_) {
    auto end = std::find(data.begin(), data.end(), uint8_t{0});
    return std::string(data.begin(), end);
  }
  // Here the first byte is the length, held to what is really there: a length of 5 followed by
  // three characters gives three.
  const size_t n = std::min<size_t>(data[0], data.size() - 1);
  return std::string(data.begin() + 1, data.begin() + 1 + n);
}

void TWidTCBaseString::tcPaint(plat::Canvas& canvas, const plat::Rect& rect, int32_t row, int32_t col,
                               const TWidCellAttributes& attr, TCellData data) {
  TWidBaseTableCell::tcPaint(canvas, rect, row, col, attr, data);
  // An invisible cell still gets its background, only the text is left out.
  if (attr.access == otxInvisible || data.empty()) return;
  DrawCellText(canvas, rect, attr, DataText(data), wordWrap_);
}

// ---- column heading cell -----------------------------------------------------------------

std::string ColumnLetters(int32_t n) {
  std::string s;
  while (n > 0) {
    // Letters run from 1 with no zero digit, hence the n - 1 in both steps: 26 gives Z, 27 gives
    // AA and 702 gives ZZ. Zero or less gives an empty text.
    s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
    n = (n - 1) / 26;
  }
  return s;
}

TWidTCColHead::TWidTCColHead(plat::Component* owner) : TWidTCBaseString(owner) {
  SetAccess(otxReadOnly);
  SetUseASCIIZStrings(false);
}

void TWidTCColHead::SetHeadings(std::vector<std::string> h) {
  if (h == headings_) return;
  headings_ = std::move(h);
  CellChanged();
}

// Keeps the headings beside their columns when these move. The list may be shorter than the
// columns, as a missing heading reads as empty, so an insertion beyond its end needs nothing.
void TWidTCColHead::ColumnsChanged(int32_t col1, int32_t col2, int action) {
  const auto n = static_cast<int32_t>(headings_.size());
  switch (action) {
    case taInserted:
      if (col1 >= 0 && col1 < n)
        headings_.insert(headings_.begin() + col1, std::string());
      else if (col1 == n)
        headings_.emplace_back();
      break;
    case taDeleted:
      if (col1 >= 0 && col1 < n) headings_.erase(headings_.begin() + col1);
      break;
    case taExchanged:
      if (col1 < 0 || col2 < 0) break;
      if (static_cast<size_t>(std::max(col1, col2)) >= headings_.size())
        headings_.resize(std::max(col1, col2) + 1);
      std::swap(headings_[col1], headings_[col2]);
      break;
    default:
      break;
  }
}

// Letters win over the cell's data, and the data wins over the stored headings. Letters start
// after the locked columns: with one locked, column 1 is A and column 3 is C.
std::string TWidTCColHead::HeadingText(int32_t col, std::span<const uint8_t> data) const {
  if (showLetters_) {
    const int32_t locked = TableLockedCols();
    return col < locked ? std::string() : ColumnLetters(col - locked + 1);
  }
  if (!data.empty()) return DataText(data);
  return col >= 0 && static_cast<size_t>(col) < headings_.size() ? headings_[col] : std::string();
}

void TWidTCColHead::tcPaint(plat::Canvas& canvas, const plat::Rect& rect, int32_t row, int32_t col,
                            const TWidCellAttributes& attr, TCellData data) {
  TWidBaseTableCell::tcPaint(canvas, rect, row, col, attr, data);
  if (attr.access == otxInvisible) return;
  if (showActiveCol_ && col == TableActiveCol()) {
    // The active column shows a triangle pointing down in place of its text, a third of the
    // smaller side in size. A heading of 90 by 24 gives a size of 8, centred at 41 and 8; the
    // adjustment then moves it to an edge, one whole margin away.
    const int w = rect.width(), h = rect.height(), s = std::min(w, h) / 3, m = Margin();
    int x = (w - s) / 2, y = (h - s) / 2;
    if (attr.adjust == otaTopLeft || attr.adjust == otaCenterLeft || attr.adjust == otaBottomLeft) x = m;
    if (attr.adjust == otaTopRight || attr.adjust == otaCenterRight || attr.adjust == otaBottomRight)
      x = w - m - s;
    if (attr.adjust == otaTopLeft || attr.adjust == otaTopCenter || attr.adjust == otaTopRight) y = m;
    if (attr.adjust == otaBottomLeft || attr.adjust == otaBottomCenter || attr.adjust == otaBottomRight)
      y = h - m - s;
    const plat::Point pts[] = {{rect.left + x, rect.top + y},
                               {rect.left + x + s, rect.top + y},
                               {rect.left + x + s / 2, rect.top + y + s}};
    canvas.pen().color = attr.textColor;
    canvas.brush().color = attr.textColor;
    canvas.polygon(pts);
    return;
  }
  DrawCellText(canvas, rect, attr, HeadingText(col, data), UseWordWrap());
}

// ---- glyphs ------------------------------------------------------------------------------

TGlyphResourceManager& TGlyphResourceManager::instance() {
  // Built on the first call and shared from then on.
  static TGlyphResourceManager m;
  return m;
}

TGlyphResourceManager::TGlyphResourceManager() {
  // Six 12×12 boxes: unchecked, checked, grey; each plain and pressed.
  plat::Image img(72, 12, plat::clWhite);
  for (int g = 0; g < 6; ++g)
    for (int i = 0; i < 12; ++i) {
      img.setPixel(g * 12 + i, 0, plat::clGray);
      img.setPixel(g * 12 + i, 11, plat::clGray);
      img.setPixel(g * 12, i, plat::clGray);
      img.setPixel(g * 12 + 11, i, plat::clGray);
      // g % 3 chooses the mark: none, black or grey. Box 4 covers pixels 48 to 59 and has a black
      // diagonal from 51 to 56, inside its grey frame.
      if (g % 3 != 0 && i >= 3 && i <= 8)
        img.setPixel(g * 12 + i, i, g % 3 == 1 ? plat::clBlack : plat::clGray);
    }
  glyphs_.push_back({img, 1});
}

}  // namespace forms
