/*
 * Runs the entry form for one service: its number, texts, costing values and a table of article
 * lines, bound to the program-wide service state. Entering a field beyond the number opens the
 * service through the key scheme and loads it; ending or stepping on writes it back. Values pass
 * between controls and state in TransferFields, so a handler takes the controls in before it works
 * on the state and shows the fields again afterwards. A changed article row fetches its text and
 * price anew and has the service recomputed. The entry points at the end prepare the state and
 * keep the files open while the form runs.
 */
#include "masterdata/servicemask.h"

#include <algorithm>
#include <cstring>

#include "forms/msgdlg.h"
#include "forms/widgetdecl.h"
#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "masterdata/articledialogs.h"
#include "masterdata/articlefile.h"
#include "masterdata/articlemask.h"
#include "masterdata/bomfile.h"
#include "masterdata/longtexteditor.h"
#include "masterdata/servicefile.h"
#include "output/crt.h"
#include "platform/application.h"
#include "platform/menu.h"

namespace masterdata {

using foundation::Real48;
using foundation::ShortStr;
using foundation::TrimBlanks;

namespace {

constexpr int kTableTag = 122;
// Given in the constructor to labels found by their caption, so that BeforeShow can reword them.
constexpr int kTimeLabelTag = 91, kFactorLabelTag = 92, kTimeUnitTag = 93;
constexpr int kRowLimit = kServiceArticleLines;
constexpr int kFrameHeight = 40;

const foundation::Options& Options() {
  return foundation::config().options;
}

ShortStr& Number() {
  return ServiceEditNumber();
}

bool FindServiceNumber(const ShortStr& number, IsamRef& ref) {
  return FindNumberOnKey1(ServiceFileBlock(), number, ref);
}

// The column order is relied on elsewhere: tbGetCellString and the cell handlers take 0 as the
// number, 1 as the text and 2 as the quantity.
forms::TableDecl ArticleTableDecl() {
  forms::TableDecl t;
  t.create = [](plat::Component* owner) -> forms::TWidCustomTable* { return new TWidTable(owner); };
  // Row 0 is the heading; rows 1..213 are the article entries.
  t.rowLimit = kRowLimit + 1;
  t.lockedRows = 1;
  t.lockedCols = 0;
  t.defaultRowHeight = 22;
  // With otoAlwaysEditing a cell editor is normally open, which is why the code below ends or
  // drops the cell edit before it changes the entries or the service.
  t.options = forms::otoAlwaysEditing | forms::otoNoRowResizing | forms::otoTabToArrow;
  t.colData = {
      {130, false, "WidTCPictureField1"}, {236, false, "WidTCString1"}, {80, false, "WidTCPictureField2"}};
  t.cellData = {"WidTCPictureField1", "WidTCString1", "WidTCPictureField2"};
  t.lockedRowsCell = "WidTCColHead1";
  t.cells = {{.kind = forms::CellDecl::Kind::ProgramPicture,
              .name = "WidTCPictureField1",
              .dataType = forms::pftString,
              .field = {.maxLength = 18}},
             {.kind = forms::CellDecl::Kind::String, .name = "WidTCString1", .field = {.maxLength = 80}},
             {.kind = forms::CellDecl::Kind::ProgramPicture,
              .name = "WidTCPictureField2",
              .dataType = forms::pftReal,
              .field = {.mask = "######.###", .decimals = 3}},
             {.kind = forms::CellDecl::Kind::ColHead,
              .name = "WidTCColHead1",
              .headings = {"Artikel-Nr.", "Bezeichnung", "Menge"}}};
  return t;
}

// One long text is enough to make the whole table tall, as FitTable sets one default height for
// the rows: a text of 40 characters keeps the low rows, one of 41 does not.
bool AnyLongText() {
  const auto& table = serviceState().articleTable;
  return std::any_of(table.begin(), table.end(),
                     [](const ServiceArticleEntry& e) { return e.text.size() > 40; });
}

}  // namespace

// Kept outside the form, so an entry point can set the number before the form exists; the
// constructor binds field 100 to it.
ShortStr& ServiceEditNumber() {
  static ShortStr number;
  return number;
}

// ---- the article table ------------------------------------------------------------

TWidTable::TWidTable(plat::Component* owner) : forms::TWIDTable(owner) {}

// Table rows count from 1 and entries from 0: row 1 shows entry 0, row 213 entry 212. The heading
// row and rows past the table give an empty text. The entries hold OEM characters, hence the
// conversion.
std::string TWidTable::tbGetCellString(int32_t row, int32_t col) {
  const auto& table = serviceState().articleTable;
  if (row < 1 || row > static_cast<int32_t>(table.size())) return {};
  const ServiceArticleEntry& e = table[row - 1];
  switch (col) {
    case 0:
      return foundation::ConvertOemToAnsi(e.number);
    case 1:
      return foundation::ConvertOemToAnsi(e.text);
    case 2:
      return foundation::ConvertOemToAnsi(foundation::RealToStr(e.quantity.value(), 10, 3));
    default:
      return {};
  }
}

void TWidTable::onDragOver(plat::Control* source, plat::Point at, bool& accept) {
  if (OnDragOver) OnDragOver(*this, source, at, accept);
}

void TWidTable::onDragDrop(plat::Control* source, plat::Point at) {
  if (OnDragDrop) OnDragDrop(*this, source, at);
}

// ---- the mask --------------------------------------------------------------------

const forms::FormDecl& TFLeistung::Declaration() {
  using namespace forms::decl;
  using forms::pftReal;
  using forms::pftString;
  // Built on the first call and shared by later forms. The tags tie each field to its Bind call in
  // the constructor, and the component name of the table is looked up there too, so a change here
  // must be made in both places.
  static const forms::FormDecl d = [] {
    const forms::FieldOptions line{.maxLength = kServiceLineWidth};
    const forms::FieldOptions money{.mask = "#########.##", .decimals = 2};
    const forms::FieldOptions percent{.mask = "#####.##", .decimals = 2, .unit = "%"};
    forms::FormDecl f{"TFLeistung", "Pflege der Leistungs-Stammdaten", 0, 0, plat::FormBorder::Dialog, {}};
    f.controls = {
        Field(100, "Leistung-Nr.", pftString, {.maxLength = 18}),
        Field(101, "Suchbegriff", pftString, {.maxLength = 15}), Check(102, "Floskeltext"),
        Field(103, "Haupttext", pftString, line), Field(104, "", pftString, line),
        Field(105, "", pftString, line), Field(106, "", pftString, line), Field(107, "", pftString, line),
        Field(108, "Kurztext", pftString, line), Field(130, "", pftString, line),
        Field(109, "Preis", pftReal, money),
        Field(110, "   Zeit", pftReal, {.mask = "######.##", .decimals = 2, .unit = "min"}),
        Field(114, "x Lohnfaktor", pftReal, money), Field(118, "= Lohnanteil", pftReal, money),
        Field(111, "Ek Material", pftReal, money), Field(115, "%", pftReal, percent),
        Field(119, "Vk", pftReal, money), Field(112, "Ek Ger\xE4t", pftReal, money),
        Field(116, "%", pftReal, percent), Field(120, "Vk", pftReal, money),
        Field(113, "Ek Fremd", pftReal, money), Field(117, "%", pftReal, percent),
        Field(121, "Vk", pftReal, money),
        // Beside the fields, as tall as the form allows.
        forms::decl::Table(kTableTag, "WidTable1", ArticleTableDecl(), {528, 8, 528 + 472, 8 + 500}),
        Button(21, "&<"), Button(22, "&>"), Button(10, "&Ende"), Button(11, "&Hilfe"),
        Button(12, "Liste &Nummer"), Button(13, "&Suchbegriff"), Button(14, "Suche &im Text"),
        Button(15, "&Textfenster"), Button(16, "&Kopieren"), Button(17, "&Umbenenn"),
        Button(18, "&L\xF6schen")};
    return f;
  }();
  return d;
}

// The form keeps one number buffer more than there are article lines, so that numberCells_ can be
// indexed by the table row itself; element 0 belongs to the heading row.
TFLeistung::TFLeistung(plat::Component* owner)
    : TEntryForm(owner, Declaration()),
      scheme_(*this, MasterMaskKeyScheme::Layout{{kMaskNumberTag, 12, 13, 14}, {15, 16, 17}}),
      numberCells_(kRowLimit + 1) {
  struct Hint {
    int tag;
    const char* text;
  };
  static constexpr Hint kHints[] = {{11, "F1=Hilfe"},
                                    {12, "F2=Liste nach Leistungs-Nr."},
                                    {13, "F3=Liste nach Suchbegriff"},
                                    {14, "F4=Suche nach Textfragmenten"},
                                    {15, "F5=Langtext bearbeiten"},
                                    {16, "F6=Leistung kopieren"},
                                    {17, "F7=Leistung umbenennen"},
                                    {18, "F8=Leistung l\xF6schen"},
                                    {10, "ESC=Ende und Speichern"}};
  for (const Hint& h : kHints)
    if (auto* c = dynamic_cast<plat::Control*>(FindTag(h.tag))) c->setHint(h.text);
  setShowHint(true);

  // The labels are found by caption, so these texts must match the declaration exactly, including
  // the three blanks before "Zeit".
  TagLabels(*this, {{"   Zeit", kTimeLabelTag}, {"min", kTimeUnitTag}, {"x Lohnfaktor", kFactorLabelTag}});
  table_ = dynamic_cast<TWidTable*>(findComponent("WidTable1"));
  table_->OnGetCellData = [this](plat::Component&, int32_t row, int32_t col, int purpose,
                                 forms::TCellData& data) { WidTable1GetCellData(row, col, purpose, data); };
  table_->OnDoneEdit = [this](plat::Component&, int32_t row, int32_t col) { WidTable1DoneEdit(row, col); };
  table_->OnActiveCellMoving = [this](plat::Component&, uint16_t command, int32_t& row, int32_t& col) {
    WidTable1ActiveCellMoving(command, row, col);
  };
  table_->OnKeyDown = [this](plat::Control&, plat::KeyEvent& e) { WidTable1KeyDown(e); };
  table_->OnDblClick = [this](plat::Control&) { WidTable1DblClick(); };
  table_->OnDragOver = [this](plat::Control&, plat::Control* source, plat::Point at, bool& accept) {
    WidTable1DragOver(source, at, accept);
  };
  table_->OnDragDrop = [](plat::Control&, plat::Control*, plat::Point) {};
  BuildPopup();

  // The fields are bound to the shared state itself. Loading another service therefore needs no
  // new binding, just a TransferFields towards the controls.
  auto& s = serviceState();
  auto& r = s.record;
  BindString(100, Number(), 18);
  BindString(101, r.searchKey);
  BindCheckBox(102, phraseText_);
  // Fields 103 to 107 are the first five lines of the text table, not the text lines inside the
  // main record.
  for (int i = 0; i < 5; ++i) BindString(static_cast<uint16_t>(103 + i), s.textTable[i], kServiceLineWidth);
  // The field covers the first 43 of the 50 characters of the short text.
  BindChars(108, std::span<char>(r.shortText, kServiceLineWidth));
  // The fifth text line of the record is the additional text in the extended layout alone. Without
  // that option field 130 stays unbound, and BeforeShow hides it.
  if (Options().extendedDatabase) BindChars(130, std::span<char>(r.text[4], kServiceLineWidth));
  BindReal(109, r.price);
  // The time, the labour factor and the three markups are bound to members of the form, because
  // the state keeps them as Extended while the fields work on Real48. TransferFields converts them
  // in both directions.
  BindReal(110, timeShown_);
  BindReal(111, r.materialCost);
  BindReal(112, r.equipmentCost);
  BindReal(113, r.subcontractCost);
  BindReal(114, labourFactor_);
  for (int i = 0; i < 3; ++i) BindReal(static_cast<uint16_t>(115 + i), markups_[i]);
  BindReal(118, r.labourSale);
  BindReal(119, r.materialSale);
  BindReal(120, r.equipmentSale);
  BindReal(121, r.subcontractSale);
}

// OnPopup addresses the items by position, so their order counts: 0 to 3 act on articles, 4 is the
// separator, 5 the sum of the article times and 6 the hidden drag entry. An item added in between
// shifts these indexes.
void TFLeistung::BuildPopup() {
  popup_ = new plat::PopupMenu(this);
  popup_->setName("PopupMenuArtikel");
  auto& items = popup_->items();
  const auto add = [&items](const char* caption, std::function<void()> action) {
    plat::MenuItem* item = items.add(caption);
    item->OnClick = [action](plat::MenuItem&) { action(); };
    return item;
  };
  add("Artikel&pflege", [this] {
    ShortStr number = TrimBlanks(serviceState().articleTable[table_->ActiveRow() - 1].number);
    // A leading '*' is not passed on as part of the article number: "*100" opens article "100".
    if (!number.empty() && number[0] == '*') number.erase(0, 1);
    EditArticle(number);
    table_->InvalidateTable();
  });
  add("Liste &Nummer", [this] { F2Action(); });
  add("Liste &Suchbegriff", [this] { F3Action(); });
  add("Suche im &Text", [this] { F4Action(); });
  add("-", nullptr);
  add("S&umme Artikelzeiten", [this] { F9Action(); });
  add("&Drag && Drop", nullptr)->setVisible(false);
  popup_->OnPopup = [this](plat::PopupMenu& menu) {
    const auto& list = menu.items().items();
    for (int i = 0; i < 4; ++i) list[i]->setEnabled(recordOpen_);
    const bool sum = recordOpen_ && Options().articleMinutes;
    list[4]->setVisible(sum);
    list[5]->setVisible(sum);
    list[6]->setVisible(false);
  };
  table_->setPopupMenu(popup_);
}

void TFLeistung::BeforeShow() {
  TEntryForm::BeforeShow();
  HideTag(130, !Options().extendedDatabase);
  if (Options().timesInHours) SetTagCaption(kTimeUnitTag, "Std");
  if (Options().pieceRateLabour) {
    SetTagCaption(kTimeLabelTag, "Akk.-Lohn");
    SetTagCaption(kFactorLabelTag, "+ GK-Kost. %");
  }
  // Works out the row and table heights that FitTable uses below, so it has to come first.
  SizeToScreen();
  recordOpen_ = tableActive_ = rowChanged_ = timeSum_ = false;
  SetView(View::Idle);
  FitTable();
  ResetTable();
}

// The one place after BeforeShow where recordOpen_ and tableActive_ change, which keeps both flags
// in step with the key scheme. In the table view the list buttons are switched on after SetState,
// because there ListAction picks an article for the row and not another service.
void TFLeistung::SetView(View view) {
  recordOpen_ = view != View::Idle;
  tableActive_ = view == View::Table;
  scheme_.SetState(recordOpen_ ? MasterMaskState::RecordEditing : MasterMaskState::NumberEntry);
  if (tableActive_)
    for (int tag : {12, 13, 14}) DisableTag(tag, false);
}

// The order around the base call matters. Towards the controls the form's own members must be
// filled before the base class shows them; on the way back they hold the typed values once the
// base class has run. A phrase flag other than '1' shows as unticked and is stored as '0'.
void TFLeistung::TransferFields(uint16_t direction) {
  auto& s = serviceState();
  auto& d = s.derived;
  if (direction == forms::kFieldsToControls) {
    phraseText_ = s.record.phraseFlag == '1';
    timeShown_ = Real48(d.timeShown);
    labourFactor_ = Real48(d.labourFactor);
    markups_ = {Real48(d.materialMarkup), Real48(d.equipmentMarkup), Real48(d.subcontractMarkup)};
  }
  TEntryForm::TransferFields(direction);
  if (direction == forms::kControlsToFields) {
    s.record.phraseFlag = phraseText_ ? '1' : '0';
    d.timeShown = timeShown_.value();
    d.labourFactor = labourFactor_.value();
    d.materialMarkup = markups_[0].value();
    d.equipmentMarkup = markups_[1].value();
    d.subcontractMarkup = markups_[2].value();
  }
}

// Sets two pairs of heights, for low and for tall rows, between which FitTable chooses. On a
// screen at most 480 high the fixed row heights and the declared table height remain.
void TFLeistung::SizeToScreen() {
  rowHeight_ = 22;
  tallRowHeight_ = 35;
  tableHeight_ = tallTableHeight_ = table_->height();
  const plat::ScreenInfo screen = plat::Application::instance().screen();
  if (screen.height <= 480) return;
  // The window as tall as a maximised one; the table fills it in whole rows.
  // The window's frame and caption take their part of the screen's height.
  const int windowHeight = std::min(screen.workArea.height(), screen.height) - kFrameHeight;
  if (height() < windowHeight) setClientSize(width(), windowHeight);
  // Scales from 96 pixels per inch, rounding to the nearest pixel: at 120, a height of 22 gives
  // (2640 + 48) / 96 = 28.
  const auto scaled = [&screen](int h) { return (h * screen.pixelsPerInch + 48) / 96; };
  rowHeight_ = scaled(22);
  tallRowHeight_ = scaled(35);
  const int heading = table_->Rows().GetHeight(0);
  // Down to the row of buttons below it.
  const auto* buttons = dynamic_cast<plat::Control*>(FindTag(10));
  // The buttons limit the table when they lie lower than its top; otherwise the form's own height
  // does.
  const int bottom = buttons && buttons->top() > table_->top() ? buttons->top() : height();
  const int room = bottom - table_->top() - 15 - heading;
  // With no room for a single row the table keeps its declared height, though the row heights are
  // already scaled.
  if (room < rowHeight_) return;
  const auto fit = [&](int rowHeight) {
    // The integer division drops a partial row: a room of 500 with rows of 22 gives 22 rows, or
    // 484, to which the heading and both borders are added.
    return room / rowHeight * rowHeight + heading + 2 * screen.borderHeight;
  };
  tableHeight_ = fit(rowHeight_);
  tallTableHeight_ = fit(tallRowHeight_);
}

// The choice depends on the article texts held at this moment, so it must be made again after they
// change.
void TFLeistung::FitTable() {
  const bool tall = AnyLongText();
  table_->Rows().SetDefaultHeight(tall ? tallRowHeight_ : rowHeight_);
  table_->setHeight(tall ? tallTableHeight_ : tableHeight_);
  table_->InvalidateTable();
}

void TFLeistung::ResetTable() {
  EndCellEdit();
  table_->MoveActiveCell(1, 0);
  table_->InvalidateTable();
}

// Ends the edit and saves the typed text, for use before the entries are read or written.
// DropCellEdit is its counterpart, which throws the text away.
void TFLeistung::EndCellEdit() {
  if (table_->IsEditing()) table_->StopCellEditing(true);
}

void TFLeistung::DropCellEdit() {
  if (table_->IsEditing()) table_->StopCellEditing(false);
}

// The cell edit is dropped and not saved: its text belongs to the service being replaced and would
// otherwise land in a row of the new one.
void TFLeistung::LoadService(const ShortStr& number, bool withArticleDetails) {
  DropCellEdit();
  FindServiceByNumber(number, withArticleDetails);
}

// Controls with a tag below the number field, such as the buttons, do not touch the record. For
// the others the typed number must be in Number() before the key scheme decides whether to open
// the service or send the focus back.
void TFLeistung::FieldEntered(plat::Control& control) {
  TEntryForm::FieldEntered(control);
  const int tag = control.tag();
  if (tag < kMaskNumberTag) return;
  TransferFields(forms::kControlsToFields);
  const bool wasOpen = recordOpen_;
  const auto entry = scheme_.FieldEntered(tag, Number());
  if (entry == MasterMaskKeyScheme::Entry::BackToNumber) return;
  // Loads just on the step from closed to open. Moving between the fields of an open service must
  // not read it again, or the changes made so far would be lost. A number that is not found starts
  // with an empty record.
  if (entry == MasterMaskKeyScheme::Entry::Opened && !wasOpen) {
    LoadService(Number(), !TrimBlanks(Number()).empty());
    if (!serviceState().found) ClearServiceRecord();
    ComputeServiceDerivedValues();
    TransferFields(forms::kFieldsToControls);
    FitTable();
    ResetTable();
  }
  // Entered again while the conflict dialog asked for the lock: still closed.
  if (tag == kMaskNumberTag || !scheme_.Editing()) return;
  SetView(tag == kTableTag ? View::Table : View::Record);
}

// The table is left out because its cells report through WidTable1DoneEdit. For a field,
// ApplyServiceFieldChange works on the shared state, and the controls are filled again when it
// returns true.
void TFLeistung::FieldExited(plat::Control& control) {
  const int tag = control.tag();
  if (tag < kMaskNumberTag || tag == kTableTag) return;
  TransferFields(forms::kControlsToFields);
  if (ApplyServiceFieldChange(tag)) TransferFields(forms::kFieldsToControls);
}

// The open cell and the fields must both have reached the state before the write, as
// WriteServiceRecord stores what the state holds.
bool TFLeistung::WriteCurrent() {
  EndCellEdit();
  TransferFields(forms::kControlsToFields);
  // A failed write keeps the service on the mask; the file layer told why.
  return WriteServiceRecord(Number());
}

// Closes the record and returns to number entry. With clear false the service stays on the mask:
// Step goes on from its number, and F8Action has already cleared what was deleted.
void TFLeistung::EndRecord(bool clear) {
  if (clear) ClearServiceRecord();
  TransferFields(forms::kFieldsToControls);
  scheme_.EndEditing();
  SetView(View::Idle);
  ResetTable();
  FocusTag(kMaskNumberTag);
}

// With a service open this stores it and goes back to the number field; the base action runs when
// none is open. A failed write leaves the service open with its changes.
void TFLeistung::DoneAction() {
  if (!recordOpen_) return TEntryForm::DoneAction();
  if (!WriteCurrent()) return;
  EndRecord(true);
}

void TFLeistung::HelpAction() {
  TEntryForm::HelpAction();
}

// An open service is stored first, and a failed write stops the step. The neighbour is then shown
// but not opened: recordOpen_ stays false until one of its fields is entered. With no further key
// in that direction the mask is emptied.
void TFLeistung::Step(bool next) {
  if (!recordOpen_) TransferFields(forms::kControlsToFields);  // the number just typed
  if (recordOpen_) {
    if (!WriteCurrent()) return;
    EndRecord(false);
  }
  ShortStr key;
  if (StepKey1(ServiceFileBlock(), Number(), next, key)) {
    Number() = key;
    LoadService(key, true);
  } else {
    Number().clear();
    DropCellEdit();
    ClearServiceRecord();
  }
  TransferFields(forms::kFieldsToControls);
  FitTable();
  ResetTable();
  FocusTag(kMaskNumberTag);
}

void TFLeistung::ListAction(int kind) {
  if (tableActive_) {
    // An article for the current row; the article list must not overwrite
    // the service's text lines.
    // The cell editor lets go of the row first, so that its old text does
    // not come back over the chosen number.
    EndCellEdit();
    const int32_t row = std::max(table_->ActiveRow(), 1);
    // A copy of the whole text table, put back right after the list closes, whether or not an
    // article was chosen.
    const auto savedText = serviceState().textTable;
    ShortStr number;
    PickArticleFromList(this, kind, number);
    serviceState().textTable = savedText;
    if (!number.empty()) {
      // Cut to 18 characters, the length of the number in the stored article line.
      // UpdateArticleRow then fetches text and price and recomputes the service.
      serviceState().articleTable[row - 1].number = number.substr(0, 18);
      UpdateArticleRow(row);
    }
    table_->setFocus();
    // The edit was ended above, so it is started again, unless the table look has been switched to
    // row browsing by onMessage.
    if (table_->Options() & forms::otoAlwaysEditing) table_->StartCellEditing();
    return;
  }
  // An open service is not exchanged from the list; it has to be ended or stepped away from first.
  if (recordOpen_) return;
  foundation::PumpMessages();
  ShortStr number;
  ShowServiceList(this, kind, number);
  // Taken over even when nothing was chosen, so a cancelled list leaves the number field empty.
  Number() = number;
  if (!number.empty()) LoadService(number, true);
  TransferFields(forms::kFieldsToControls);
  FitTable();
  ResetTable();
  FocusTag(kMaskNumberTag);
}

// Fields 103 to 107 show the first lines of the service text, so they go into the state before the
// editor opens and are filled again when it closes.
void TFLeistung::F5Action() {
  if (!recordOpen_) return;
  TransferFields(forms::kControlsToFields);
  RunLongTextEditor(std::make_unique<TLANGTEXT_L>(this));
  TransferFields(forms::kFieldsToControls);
  scheme_.ReturnFocus();
}

// Shared by copy and rename. It takes the cell and the fields into the state before asking, so
// that the caller's write stores what the mask shows. The lock belongs to the caller and must
// outlive that write. The result is false when no service is open.
bool TFLeistung::AskServiceKey(bool rename, MasterRecordLock& lock, NewRecordKey& target) {
  if (!recordOpen_) return false;
  EndCellEdit();
  TransferFields(forms::kControlsToFields);
  const NewKeyQuestion question{rename,
                                "Schl\x81ssel existiert bereits! \x9A"
                                "berschreiben (J/N)?"};
  const RecordLookup lookup = [](const ShortStr& key, IsamRef& ref) { return FindServiceNumber(key, ref); };
  return AskNewRecordKey(*this, question, Number(), lookup, lock, target);
}

// Stores the current state under the second number. Number() is not changed, so the mask goes on
// editing the original.
void TFLeistung::F6Action() {
  MasterRecordLock targetLock;
  NewRecordKey target;
  // It tells its own failure.
  if (AskServiceKey(false, targetLock, target)) (void)WriteServiceRecord(target.key);
  TransferFields(forms::kFieldsToControls);
  scheme_.ReturnFocus();
}

// The service is written under the new number before the old chain is deleted, so a refused
// question or a failed write leaves the old service in place.
void TFLeistung::F7Action() {
  MasterRecordLock targetLock;
  NewRecordKey target;
  if (AskServiceKey(true, targetLock, target) && WriteServiceRecord(target.key)) {
    IsamRef old = 0;
    // A service that was typed in but not yet stored has no old record, so the look-up may find
    // nothing to delete.
    if (FindServiceNumber(Number(), old)) (void)DeleteServiceChain(old);  // it tells its own failure
    Number() = target.key;
    // The new number, still locked, is the current one; the old one is free.
    scheme_.AdoptLock(targetLock);
  }
  TransferFields(forms::kFieldsToControls);
  scheme_.ReturnFocus();
}

void TFLeistung::F8Action() {
  EndCellEdit();
  TransferFields(forms::kControlsToFields);
  const ShortStr number = TrimBlanks(Number());
  if (!recordOpen_ && number.empty()) {
    FocusTag(kMaskNumberTag);
    return;
  }
  // The service stays locked from before the question until it is gone.
  MasterRecordLock deleteLock;
  // An open service is written first. This gives a new one a record to find below, and keeps the
  // changes if the question is answered with no. A service that is not open has no lock from the
  // key scheme yet, so one is taken here; if that fails, nothing is asked or deleted.
  if (recordOpen_) {
    if (!WriteServiceRecord(Number())) return;
  } else if (!deleteLock.Take(number)) {
    FocusTag(kMaskNumberTag);
    return;
  }
  IsamRef ref = 0;
  if (FindServiceNumber(number, ref)) {
    if (foundation::AskYesNoFor(this, "Leistung l\x94schen (J/N) ?")) {
      (void)DeleteServiceChain(ref);  // it tells its own failure
      Number().clear();
      ClearServiceRecord();
    } else {
      foundation::PlayBeep();
    }
  }
  EndRecord(false);
}

// Available with the article minutes option and an open service. timeSum_ is set just for the
// length of the recomputation, which here gets true and a way to show notices; a plain row change
// passes false and none.
void TFLeistung::F9Action() {
  if (!recordOpen_ || !Options().articleMinutes) return;
  EndCellEdit();
  TransferFields(forms::kControlsToFields);
  if (foundation::AskYesNoFor(this, "Zeit aus Summe Artikelzeiten ermitteln?")) {
    timeSum_ = true;
    RecomputeServiceFromArticles(true,
                                 [this](const ShortStr& text) { foundation::ShowNoticeFor(this, text); });
    timeSum_ = false;
    TransferFields(forms::kFieldsToControls);
  }
  scheme_.ReturnFocus();
}

// ---- the table ---------------------------------------------------------------------

void TFLeistung::WidTable1GetCellData(int32_t row, int32_t col, int purpose, forms::TCellData& data) {
  auto& table = serviceState().articleTable;
  if (row < 1 || row > static_cast<int32_t>(table.size())) return;
  ServiceArticleEntry& e = table[row - 1];
  // The number is edited in a buffer with a length byte in front, not in the entry itself: "4711"
  // becomes 4 followed by the four characters.
  if (col == 0) {
    auto& cell = numberCells_[row];
    // On saving, the buffer must not be filled again, since that would put the old number over the
    // typed one before WidTable1DoneEdit reads it.
    if (purpose != forms::dpSave) {
      const ShortStr n = e.number.substr(0, 18);
      cell[0] = static_cast<uint8_t>(n.size());
      std::memcpy(cell.data() + 1, n.data(), n.size());
    }
    data = forms::TCellData(cell.data(), cell.size());
  } else if (col == 2) {
    // The quantity is edited in place, so its old value is noted at the start for
    // WidTable1DoneEdit to compare. The cell points into the article vector, which must therefore
    // not be reallocated during an edit.
    if (purpose == forms::dpStartEdit) quantityBefore_ = e.quantity;
    data = forms::TCellData(reinterpret_cast<uint8_t*>(&e.quantity), sizeof e.quantity);
  }
}

void TFLeistung::WidTable1DoneEdit(int32_t row, int32_t col) {
  auto& table = serviceState().articleTable;
  if (row < 1 || row > static_cast<int32_t>(table.size())) return;
  ServiceArticleEntry& e = table[row - 1];
  if (col == 0) {
    const auto& cell = numberCells_[row];
    // The length byte is limited to 18, so the text taken from the buffer is never longer than an
    // article number.
    const ShortStr number(reinterpret_cast<const char*>(cell.data() + 1), std::min<uint8_t>(cell[0], 18));
    if (number != e.number) {
      e.number = number;
      rowChanged_ = true;
    }
  } else if (col == 2 && !(e.quantity == quantityBefore_)) {
    rowChanged_ = true;
  }
  if (!rowChanged_) return;
  // Lowered before the update, so that the flag is already down should the update lead back here.
  rowChanged_ = false;
  UpdateArticleRow(row);
}

// Brings one row and the service totals up to date after its number or quantity changed. A blank
// number empties text and price but leaves the quantity. The article file is opened around this
// because FillServiceArticleEntry needs it open.
void TFLeistung::UpdateArticleRow(int32_t row) {
  auto& table = serviceState().articleTable;
  if (row < 1 || row > static_cast<int32_t>(table.size())) return;
  ServiceArticleEntry& e = table[row - 1];
  OpenArticleFile();
  if (TrimBlanks(e.number).empty()) {
    e.text.clear();
    e.price = Real48(0.0L);
  } else {
    FillServiceArticleEntry(e);
  }
  ReleaseArticleFile();
  table_->InvalidateRow(row);
  FitTable();
  // Values typed but not yet taken over go into the state first; otherwise the transfer after the
  // recomputation would overwrite them with old ones.
  TransferFields(forms::kControlsToFields);
  RecomputeServiceFromArticles(false, nullptr);
  TransferFields(forms::kFieldsToControls);
}

// Row and column come in as the cell the table wants to go to and leave as the cell it shall go
// to. The limit here is the last row, 213, while the declaration counts one more for the heading.
void TFLeistung::WidTable1ActiveCellMoving(uint16_t command, int32_t& row, int32_t& col) {
  const TableCell to =
      ServiceTableCellMove(command, {table_->ActiveRow(), table_->ActiveCol()}, {row, col}, kRowLimit);
  row = to.row;
  col = to.col;
}

void TFLeistung::WidTable1KeyDown(plat::KeyEvent& e) {
  // The page keys step through the services only outside the table.
  if (e.vk == plat::VK_PRIOR || e.vk == plat::VK_NEXT) e.vk = 0;
}

// Acts on the number column. The cell is saved first so that the typed number is the one opened,
// and the row is updated afterwards because the article's text or price may have changed in its
// mask.
void TFLeistung::WidTable1DblClick() {
  if (table_->ActiveCol() != 0) return;
  table_->SaveEditedCell();
  const int32_t row = std::max(table_->ActiveRow(), 1);
  EditArticle(TrimBlanks(serviceState().articleTable[row - 1].number));
  UpdateArticleRow(row);
}

void TFLeistung::EditArticle(const ShortStr& number) {
  // The service's text lines are kept aside while the article mask runs, for the same reason as in
  // ListAction.
  const auto savedText = serviceState().textTable;
  OpenArticleFile();
  FindArticleByNumber(number);
  // Set whatever the search found, so that the article mask starts with this number even when
  // there is no such article.
  articleState().main.header.key = number;
  ShowArticleMask(this, true);
  serviceState().textTable = savedText;
}

void TFLeistung::WidTable1DragOver(plat::Control* source, plat::Point at, bool& accept) {
  // Lines dragged from the document screen; a drop does nothing.
  accept = false;
  if (!dynamic_cast<output::CrtSurface*>(source)) return;
  // Looks for the row under the pointer from the first visible article row downwards and stops at
  // a row that begins below the pointer. The heading is skipped.
  for (int32_t row = std::max(table_->TopRow(), 1); row <= kRowLimit; ++row) {
    const plat::Rect r = table_->CellRect(row, 0);
    if (r.top > at.y) break;
    if (at.y < r.bottom) {
      table_->MoveActiveCell(row, table_->ActiveCol());
      accept = true;
      return;
    }
  }
}

void TFLeistung::onMessage(plat::Message& m) {
  // The message hands over ownership: the control is deleted here, and the sender must not use it
  // afterwards.
  if (m.id == kMsgFreeObject) {
    delete m.wCtl.get();
    return;
  }
  if (m.id == kMsgTableLook) {
    auto& colors = table_->Colors();
    // Switches the look of the table: 1 browses whole rows with the highlight colours, 2 returns
    // to cell editing. The edit is ended before its option goes and started once the option is
    // back. Another value just redraws.
    if (m.w == 1) {
      EndCellEdit();
      table_->SetOptions((table_->Options() & ~forms::otoAlwaysEditing) | forms::otoBrowseRow);
      colors.ActiveUnfocused = plat::clHighlight;
      colors.ActiveUnfocusedText = plat::clHighlightText;
    } else if (m.w == 2) {
      table_->SetOptions((table_->Options() & ~forms::otoBrowseRow) | forms::otoAlwaysEditing);
      colors.ActiveUnfocused = plat::clWindow;
      colors.ActiveUnfocusedText = plat::clWindowText;
      table_->StartCellEditing();
    }
    table_->InvalidateTable();
    return;
  }
  TEntryForm::onMessage(m);
}

// ---- entry points ------------------------------------------------------------------

void RunServiceMask(plat::Component* owner) {
  forms::ExecuteForm(std::make_unique<TFLeistung>(owner));
}

namespace {

// The files are opened before prepare runs, because it may already read a service, and are given
// back after the mask has closed.
void RunWithFiles(plat::Component* owner, const std::function<void()>& prepare) {
  OpenServiceFile();
  OpenArticleFile();
  (void)OpenBomFile();  // an open that fails tells why
  prepare();
  RunServiceMask(owner);
  ReleaseServiceFile();
  ReleaseArticleFile();
  CloseBomFile();
}

}  // namespace

// The state and the number outlive the form, so both are cleared here; otherwise the service last
// worked on would appear.
void ShowNewServiceMask() {
  RunWithFiles(plat::Application::instance().mainForm(), [] {
    ClearServiceRecord();
    Number().clear();
  });
}

void ShowServiceMaskForNumber(plat::Component* owner, const ShortStr& number) {
  RunWithFiles(owner, [&number] {
    // Cut to the 18 characters that the number field takes. The service is loaded for display and
    // opens for editing when a field is entered.
    Number() = number.substr(0, 18);
    FindServiceByNumber(Number(), true);
  });
}

}  // namespace masterdata
