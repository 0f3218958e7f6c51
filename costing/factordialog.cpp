/*
 * Puts the material lines of one service position into an editable grid and re-costs the position
 * as they change. The grid holds no values of its own: GetCellData lends it one byte buffer, and
 * TakeSavedCell carries an edited value from that buffer into materialLines(). Because display and
 * saving share the buffer, a pending value has to be collected before the next cell is served and
 * before the table is read. A changed cell then runs through DoneEdit to Recost, which computes
 * the cost values in the current position record and refreshes fields and grid. Article search,
 * article mask and drag mode end the running cell edit or use the active row of the same grid.
 */
#include "costing/factordialog.h"

#include <algorithm>
#include <cmath>

#include "costing/documentcosting.h"
#include "costing/factorcosting.h"
#include "documents/documentview.h"
#include "documents/linestore.h"
#include "forms/widgetdecl.h"
#include "foundation/helpers.h"
#include "foundation/shortstr.h"
#include "masterdata/articlefile.h"
#include "output/crtview.h"
#include "platform/application.h"
#include "platform/menu.h"

namespace costing {

namespace {

constexpr int kGridTag = 112;
constexpr int kNumberCol = 0, kTextCol = 1, kQuantityCol = 2, kPriceCol = 3;
constexpr int kGridWidth = 620;
// A text longer than this, so from 41 characters on, switches the whole grid to the tall rows.
constexpr int kLongText = 40;
constexpr int kNumberLength = 18, kTextLength = 80;
constexpr int kNormalRowHeight = 22, kTallRowHeight = 35;

// The names tie three places together: the column list, the cell declarations and the lookup in
// ConnectGrid that attaches the change handlers. They stand in the order of the column constants.
const char* const kCellNames[] = {"WidTCPictureField1", "WidTCPictureField2", "WidTCPictureField3",
                                  "WidTCPictureField4"};

// Gives null for the heading row 0, for rows beyond 213 and for the -1 that means no saved cell.
// Callers rely on this as their range check; slot 0 of the table exists but is not handed out.
MaterialLine* LineOfRow(int32_t row) {
  return row >= 1 && row <= kMaterialLines ? &materialLines().rows[row] : nullptr;
}

forms::TableDecl MaterialGrid() {
  using forms::CellDecl;
  forms::TableDecl t;
  t.create = [](plat::Component* owner) -> forms::TWidCustomTable* { return new TWidTable(owner); };
  // Row 0 holds the headings; rows 1..213 the material lines.
  t.rowLimit = kMaterialLines + 1;
  t.lockedRows = 1;
  t.lockedCols = 0;
  t.options = forms::otoNoRowResizing | forms::otoNoColResizing | forms::otoTabToArrow |
              forms::otoEnterToArrow | forms::otoAlwaysEditing;
  t.defaultRowHeight = kNormalRowHeight;
  // The widths add up to 114 + 294 + 94 + 96 = 598, which leaves 22 of kGridWidth for the scroll
  // bar and the grid lines.
  const int widths[] = {114, 294, 94, 96};
  for (int c = 0; c < 4; ++c) {
    t.colData.push_back({widths[c], false, kCellNames[c]});
    t.cellData.push_back(kCellNames[c]);
  }
  t.lockedRowsCell = "WidTCColHead1";
  t.cells = {
      {.kind = CellDecl::Kind::ProgramPicture,
       .name = kCellNames[kNumberCol],
       .dataType = forms::pftString,
       .field = {.mask = std::string(15, 'X'), .maxLength = kNumberLength}},
      {.kind = CellDecl::Kind::ProgramPicture,
       .name = kCellNames[kTextCol],
       .dataType = forms::pftString,
       .field = {.maxLength = kTextLength, .readOnly = true}},
      {.kind = CellDecl::Kind::ProgramPicture,
       .name = kCellNames[kQuantityCol],
       .dataType = forms::pftReal,
       .field = {.mask = "#######.###"}},
      {.kind = CellDecl::Kind::ProgramPicture,
       .name = kCellNames[kPriceCol],
       .dataType = forms::pftReal,
       .field = {.mask = "#######.##"}},
      {.kind = CellDecl::Kind::ColHead,
       .name = "WidTCColHead1",
       .headings = {"Artikel-Nr.", "Bezeichnung", "Menge", "E-Preis"}},
  };
  return t;
}

forms::FormDecl MakeDeclaration() {
  using namespace forms::decl;
  forms::FormDecl d{"TK_Matfaktor",
                    "Kalkulation einer Position \xFC"
                    "ber Materialfaktoren",
                    kGridWidth + 40,
                    0,
                    plat::FormBorder::Dialog,
                    TPositionCostingForm::HeadControls()};
  // The tags are used as numbers elsewhere: 12 to 14 are enabled with the grid's focus and reached
  // in PickArticle as 11 + kind, and F5Action focuses 15.
  d.controls.push_back(Table(kGridTag, "WidTable1", MaterialGrid()));
  d.controls.push_back(Button(10, "&Ende", true));
  d.controls.push_back(Button(11, "&Hilfe"));
  d.controls.push_back(Button(12, "&Nummer"));
  d.controls.push_back(Button(13, "&Matchcode"));
  d.controls.push_back(Button(14, "Suche im &Text"));
  d.controls.push_back(Button(15, "&Artikelpflege"));
  return d;
}

// Converts a size designed for 96 pixels per inch to the screen's density, rounded to the nearest
// pixel. At 120 pixels per inch the row height 22 becomes 27.5 and so 28.
int Scaled(int designPixels) {
  const int ppi = plat::Application::instance().screen().pixelsPerInch;
  return static_cast<int>(std::lround(designPixels * ppi / 96.0));
}

}  // namespace

// Width and decimals follow the masks of the cells: "#######.###" has 11 characters with 3
// decimals, "#######.##" has 10 with 2. The table's texts are in the OEM character set and are
// converted for display.
std::string TWidTable::tbGetCellString(int32_t row, int32_t col) {
  const MaterialLine* line = LineOfRow(row);
  if (!line) return {};
  switch (col) {
    case kNumberCol:
      return foundation::OemToAnsiStr(line->number);
    case kTextCol:
      return foundation::OemToAnsiStr(line->text);
    case kQuantityCol:
      return documents::FormatReal(line->quantity.value(), 11, 3);
    case kPriceCol:
      return documents::FormatReal(line->price.value(), 10, 2);
    default:
      return {};
  }
}

const forms::FormDecl& TK_Matfaktor::Declaration() {
  static const forms::FormDecl d = MakeDeclaration();
  return d;
}

// The base constructor has to build the controls from the declaration before the grid can be found
// by its tag. The handlers and the popup menu are attached to that grid, so they come last.
TK_Matfaktor::TK_Matfaktor(plat::Component* owner) : TPositionCostingForm(owner, Declaration()) {
  grid_ = dynamic_cast<TWidTable*>(FindTag(kGridTag));
  grid_->SetScrollBars(forms::TWidScrollBars::Vertical);
  // The lines read like the document screen: fixed-pitch, so numbers align.
  plat::Font font = grid_->font();
  font.setName("Fixedsys");
  grid_->setFont(font);
  grid_->setBounds(grid_->left(), grid_->top(), kGridWidth, grid_->height());
  ConnectGrid();
  BuildPopupMenu();
}

void TK_Matfaktor::ConnectGrid() {
  grid_->OnGetCellData = [this](plat::Component&, int32_t row, int32_t col, int purpose,
                                forms::TCellData& data) { GetCellData(row, col, purpose, data); };
  grid_->OnBeginEdit = [](plat::Component&, int32_t, int32_t, bool& allowIt) { allowIt = true; };
  grid_->OnDoneEdit = [this](plat::Component&, int32_t row, int32_t col) { DoneEdit(row, col); };
  grid_->OnActiveCellMoving = [this](plat::Component&, uint16_t command, int32_t& row, int32_t& col) {
    ActiveCellMoving(command, row, col);
  };
  grid_->OnDragOver = [this](plat::Control&, plat::Control* source, plat::Point at, bool& accept) {
    DragOver(at, source, accept);
  };
  // The drop itself only marks its row (done while dragging over).
  grid_->OnDragDrop = [](plat::Control&, plat::Control*, plat::Point) {};
  // Typing in one of these three columns sets TableChanged, which DoneEdit needs to tell a real
  // edit from a cell merely left. The text column is read-only and gets no handler.
  for (int c : {kNumberCol, kQuantityCol, kPriceCol})
    if (auto* cell = dynamic_cast<forms::TWidTCBaseEntryField*>(findComponent(kCellNames[c])))
      cell->OnChange = [this](plat::Control&) { TableChanged = true; };
}

void TK_Matfaktor::BuildPopupMenu() {
  popup_ = new plat::PopupMenu(this);
  auto add = [this](const char* caption, std::function<void()> action) {
    plat::MenuItem* item = popup_->items().add(caption);
    item->OnClick = [action = std::move(action)](plat::MenuItem&) { action(); };
    return item;
  };
  add("Suche nach &Artikelnummer", [this] { PickArticle(1); });
  add("Suche nach &Suchbegriff", [this] { PickArticle(2); });
  add("Suche nach &Text", [this] { PickArticle(3); });
  add("Artikel&pflege", [this] { F5Action(); });
  add("\xDC"
      "bernahme per D&rag&&Drop",
      [] {})
      ->setVisible(false);
  // Enabling is decided each time the menu opens, because PickArticle does nothing while the focus
  // is outside the grid. The bound of 4 leaves out the hidden fifth entry.
  popup_->OnPopup = [this](plat::PopupMenu& menu) {
    const auto& items = menu.items().items();
    for (size_t i = 0; i < 4 && i < items.size(); ++i) items[i]->setEnabled(tableHasFocus_);
  };
  grid_->setPopupMenu(popup_);
}

void TK_Matfaktor::BeforeShow() {
  TPositionCostingForm::BeforeShow();
  // The search buttons act on the active grid row, so they stay disabled until FieldEntered sees
  // the focus in the grid.
  for (int tag : {12, 13, 14}) DisableTag(tag, true);
  grid_->SetRowLimit(kMaterialLines + 1);
  const auto& rows = materialLines().rows;
  // Starts at row 1, since slot 0 holds no line. A single long text is enough to make all rows
  // tall.
  longTexts_ = std::any_of(rows.begin() + 1, rows.end(),
                           [](const MaterialLine& l) { return static_cast<int>(l.text.size()) > kLongText; });
  normalRowHeight_ = Scaled(kNormalRowHeight);
  tallRowHeight_ = Scaled(kTallRowHeight);
  AnzeigeAnpassen();
}

void TK_Matfaktor::AfterShow() {
  TakeSavedCell();
}

void TK_Matfaktor::AnzeigeAnpassen() {
  grid_->Rows().SetDefaultHeight(longTexts_ ? tallRowHeight_ : normalRowHeight_);
  grid_->InvalidateTable();
}

void TK_Matfaktor::FieldEntered(plat::Control& control) {
  TPositionCostingForm::FieldEntered(control);
  tableHasFocus_ = control.tag() == kGridTag;
  for (int tag : {12, 13, 14}) DisableTag(tag, !tableHasFocus_);
}

// Lends the grid the address of cell_ for reading and for saving alike. For dpSave the grid puts
// the new value there after this call has returned, so only row and column are noted here and
// TakeSavedCell fetches the value later.
void TK_Matfaktor::GetCellData(int32_t row, int32_t col, int purpose, forms::TCellData& data) {
  // Must come before the buffer is cleared and refilled below, or an edit not yet collected would
  // be lost.
  TakeSavedCell();
  data = {};
  const MaterialLine* line = LineOfRow(row);
  if (!line) return;
  cell_.fill(0);
  // Lays the text out as a length byte followed by its characters: "l-100" is stored as 5 and then
  // the five characters. The size passed on is the full capacity plus the length byte, 19 for a
  // number, so the field has room for longer input.
  auto shortString = [&](const ShortStr& text, size_t capacity) {
    const size_t n = std::min(text.size(), capacity);
    cell_[0] = static_cast<uint8_t>(n);
    std::copy_n(text.begin(), n, cell_.begin() + 1);
    data = forms::TCellData(cell_.data(), capacity + 1);
  };
  auto real = [&](foundation::Real48 value) {
    std::copy(value.bytes().begin(), value.bytes().end(), cell_.begin());
    data = forms::TCellData(cell_.data(), value.bytes().size());
  };
  switch (col) {
    case kNumberCol:
      shortString(line->number, kNumberLength);
      break;
    case kTextCol:
      shortString(line->text, kTextLength);
      break;
    case kQuantityCol:
      real(line->quantity);
      break;
    case kPriceCol:
      real(line->price);
      break;
    default:
      return;
  }
  if (purpose == forms::dpSave) {
    savedRow_ = row;
    savedCol_ = col;
  }
}

// Stores a value left in cell_ by a save. The position is reset to -1 before anything else, so a
// further call without a new save changes nothing and callers may call it freely. The length byte
// is capped at 18 when a number is read.
void TK_Matfaktor::TakeSavedCell() {
  MaterialLine* line = LineOfRow(savedRow_);
  const int32_t col = savedCol_;
  savedRow_ = savedCol_ = -1;
  if (!line) return;
  auto real = [&] {
    std::array<uint8_t, 6> bytes{};
    std::copy_n(cell_.begin(), bytes.size(), bytes.begin());
    return foundation::Real48::fromBytes(bytes);
  };
  switch (col) {
    case kNumberCol:
      // The field pads to its length; the lines hold numbers as typed.
      line->number = foundation::TrimBlanks(
          ShortStr(reinterpret_cast<const char*>(cell_.data() + 1), std::min<int>(cell_[0], kNumberLength)));
      break;
    case kQuantityCol:
      line->quantity = real();
      break;
    case kPriceCol:
      line->price = real();
      break;
    default:
      break;  // the text is shown only
  }
}

void TK_Matfaktor::DoneEdit(int32_t row, int32_t col) {
  // The table must hold the new number before the article is looked up by it.
  TakeSavedCell();
  if (!TableChanged) return;
  TableChanged = false;
  // Only a changed number fetches text and price from the article. After an edit of quantity or
  // price the lookup is skipped, so a price typed by hand stays.
  if (col == kNumberCol) FillRowFromArticle(row);
  Recost();
}

void TK_Matfaktor::FillRowFromArticle(int row) {
  if (!LineOfRow(row)) return;
  FillMaterialLineFromArticle(row);
  grid_->InvalidateRow(row);
  // Rows only grow here; the normal height returns at the next BeforeShow if no long text is left.
  if (static_cast<int>(materialLines().rows[row].text.size()) > kLongText && !longTexts_) {
    longTexts_ = true;
    AnzeigeAnpassen();
  }
}

// Redraws the whole table, because formula lines change the row above them. With "#" in row 5, the
// text 2*3 and the quantity 4, row 4 gets the quantity 24.
void TK_Matfaktor::Recost() {
  RecalculateFromMaterialLines();
  TransferFields(forms::kFieldsToControls);
  grid_->InvalidateTable();
}

// Row and col arrive as the grid's intended target and may be changed here. Left from the number
// in row 3 leads to the price in row 2, and right from the price in row 3 to the number in row 4.
void TK_Matfaktor::ActiveCellMoving(uint16_t command, int32_t& row, int32_t& col) {
  const int32_t fromRow = grid_->ActiveRow(), fromCol = grid_->ActiveCol();
  if (command == forms::ccLeft && fromCol == kNumberCol) {
    row = fromRow;
    col = fromCol;
    if (fromRow > 1) {
      row = fromRow - 1;
      col = kPriceCol;
    } else {
      // Above row 1 there is no line, so the active cell stays and the focus goes to the control
      // with tag 111.
      PostFocusTag(111);
    }
    return;
  }
  if (command == forms::ccRight && fromCol == kPriceCol) {
    if (fromRow < kMaterialLines) {
      row = fromRow + 1;
      col = kNumberCol;
    }
    return;
  }
  // The text is not edited: the way into it leads past it.
  if (col == kTextCol) col = command == forms::ccLeft ? kNumberCol : kQuantityCol;
}

void TK_Matfaktor::DragOver(plat::Point at, plat::Control* source, bool& accept) {
  int32_t row = 0;
  // Searches from the first visible row down; an empty rectangle means the row is not shown and
  // ends the search. Only the height of the pointer counts, so any column will do as a target.
  for (int32_t r = std::max<int32_t>(1, grid_->TopRow()); r <= kMaterialLines; ++r) {
    const plat::Rect rect = grid_->CellRect(r, kNumberCol);
    if (rect.empty()) break;
    if (at.y >= rect.top && at.y < rect.bottom) {
      row = r;
      break;
    }
  }
  if (row > 0) {
    grid_->SetActiveRow(row);
    dragTargetRow_ = row;
  }
  accept = row >= 1 && row <= kMaterialLines && dynamic_cast<output::CrtView*>(source) != nullptr;
}

void TK_Matfaktor::DoneAction() {
  // A cell whose edit cannot be ended keeps the dialog open.
  if (!grid_->StopCellEditing(true)) return;
  TakeSavedCell();
  TPositionCostingForm::DoneAction();
}

void TK_Matfaktor::PickArticle(int kind) {
  if (!tableHasFocus_) return;
  // Ends the edit first, so that the cell's old content is not saved over the number picked below.
  grid_->StopCellEditing(true);
  FocusTag(11 + kind);
  const auto& pick = costingServices().pickers.pickArticle;
  // An empty number, from a missing picker or a search without a choice, leaves the row as it is.
  const ShortStr number = pick ? pick(this, kind) : ShortStr();
  const int32_t row = grid_->ActiveRow();
  if (!number.empty() && LineOfRow(row)) {
    materialLines().rows[row].number = number.substr(0, kNumberLength);
    FillRowFromArticle(row);
    Recost();
  }
  FocusTag(LastDataTag);
  grid_->StartCellEditing();
}

void TK_Matfaktor::F5Action() {
  FocusTag(15);
  const MaterialLine* line = LineOfRow(grid_->ActiveRow());
  const ShortStr number = line ? foundation::TrimBlanks(line->number) : ShortStr();
  bool fileOpen = false;
  // Without a number the article file is not opened here, and the mask is told so through
  // fileOpen.
  if (!number.empty()) {
    masterdata::OpenArticleFile();
    masterdata::FindArticleByNumber(number);
    fileOpen = masterdata::articleState().open;
  }
  if (const auto& mask = costingServices().pickers.showArticleMask) mask(this, fileOpen);
  FocusTag(LastDataTag);
}

void TK_Matfaktor::F9Action() {
  // The value still being edited has to reach the table before the costing is taken over.
  grid_->StopCellEditing(true);
  TakeSavedCell();
  TakeCostingIntoMaster(true);
}

// Sets the factor so that the whole position uses one unit of the article: a position quantity of
// 8 gives 0.125, and 8 x 0.125 is 1. A quantity of 0 is refused because it would be divided by.
void TK_Matfaktor::F10Action() {
  const Extended quantity = documents::GetLineQuantity(documents::editor().CursorLine);
  if (quantity == 0) {
    foundation::ShowNoticeFor(this, "Positionsmenge ist Null!");
    return;
  }
  if (!foundation::AskYesNoFor(this, "Kalkulierte Menge auf 1 / Positions-Menge setzen?")) return;
  grid_->StopCellEditing(true);
  TakeSavedCell();
  if (MaterialLine* line = LineOfRow(grid_->ActiveRow())) {
    line->quantity = StoredValue(1 / quantity);
    grid_->InvalidateRow(grid_->ActiveRow());
    Recost();
  }
  grid_->StartCellEditing();
}

// While dragging, the grid marks a whole row instead of keeping a cell editor open, and the
// colours of the unfocused active cell are set to the highlight so that the target row shows
// without the focus. Ending the drag reverses both and reopens the editor only if the grid has the
// focus.
void TK_Matfaktor::SetDragMode(bool dragging) {
  forms::TWidTableColors& colors = grid_->Colors();
  if (dragging) {
    grid_->StopCellEditing(true);
    TakeSavedCell();
    grid_->SetOptions((grid_->Options() | forms::otoBrowseRow) & ~forms::otoAlwaysEditing);
    colors.Set(&forms::TWidTableColors::ActiveUnfocused, plat::clHighlight);
    colors.Set(&forms::TWidTableColors::ActiveUnfocusedText, plat::clHighlightText);
  } else {
    grid_->SetOptions((grid_->Options() & ~forms::otoBrowseRow) | forms::otoAlwaysEditing);
    colors.Set(&forms::TWidTableColors::ActiveUnfocused, plat::clWindow);
    colors.Set(&forms::TWidTableColors::ActiveUnfocusedText, plat::clWindowText);
    if (tableHasFocus_) grid_->StartCellEditing();
  }
  dragTargetRow_ = 0;
}

void TK_Matfaktor::onMessage(plat::Message& m) {
  if (m.id == kMsgDragMode) {
    // 1 starts and 2 ends the drag mode; other values are swallowed without effect.
    if (m.w == 1 || m.w == 2) SetDragMode(m.w == 1);
    return;
  }
  // The message hands over ownership of the control it carries, which is deleted here.
  if (m.id == kMsgFreeObject) {
    delete m.lCtl.get();
    return;
  }
  TPositionCostingForm::onMessage(m);
}

}  // namespace costing
