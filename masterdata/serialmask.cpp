/*
 * Runs the dialog for a customer's lines, which has an address side and a table side. Leaving the
 * key field with the key of an existing address takes the customer's lock, loads the lines into
 * the shared tables and changes to the table side; the done action saves them and lets the lock
 * go. The grid shows its texts from those tables, while a cell edit goes through one buffer,
 * filled when the edit starts and stored back when it ends. A row's kind and number decide which
 * master file supplies its text and price. The function keys change their meaning with the side.
 */
#include "masterdata/serialmask.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "forms/widgetdecl.h"
#include "forms/widtcell.h"
#include "foundation/helpers.h"
#include "masterdata/addressfile.h"
#include "masterdata/addressmask.h"
#include "masterdata/addressmaskform.h"
#include "masterdata/articlefile.h"
#include "masterdata/servicefile.h"
#include "platform/application.h"

namespace masterdata {

using foundation::ShortStr;
using foundation::TrimBlanks;

namespace {

constexpr int kKeyTag = 101, kTableTag = 107, kTextTag = 108, kNoteTag = 109;
// Posted when the focus left the table: its cell edit ends then.
constexpr uint32_t kMsgEndTableEdit = plat::WM_USER + 4;

// The tables behind the mask exist once in the program, so a second mask would overwrite the lines
// of the first.
bool& maskRunning() {
  static bool running = false;
  return running;
}

// Grid rows count from 1, as row 0 is the heading; row 500 is index 499. Other rows give null,
// which callers use as their range check.
CustomerSerialLine* Line(int row) {
  if (row < 1 || row > kSerialLines) return nullptr;
  return &customerSerialTables().lines[row - 1];
}

CustomerSerialNote* Note(int row) {
  if (row < 1 || row > kSerialLines) return nullptr;
  return &customerSerialTables().notes[row - 1];
}

// A date of 0 or less shows as blank. The year is cut to two digits by the remainder, so 2026
// becomes "26".
ShortStr DateText(int32_t date) {
  if (date <= 0) return {};
  int d = 0, m = 0, y = 0;
  foundation::DayNumberToDMY(foundation::ToShortDayNumber(date), d, m, y);
  auto two = [](int n) { return foundation::PadLeftChar(foundation::IntToShortStr(n % 100), '0', 2); };
  return two(d) + "." + two(m) + "." + two(y);
}

forms::TableDecl SerialTableDecl() {
  forms::TableDecl t;
  t.create = [](plat::Component* owner) -> forms::TWidCustomTable* { return new TSerialTable(owner); };
  // The 500 lines and the heading row.
  t.rowLimit = kSerialLines + 1;
  t.lockedRows = 1;
  t.lockedCols = 0;
  t.defaultRowHeight = 18;
  // The widths add up to 800, exactly the width of the table's rectangle in the form, from 8 to
  // 808.
  const int widths[kSerialColumns] = {20, 130, 260, 80, 70, 70, 80, 90};
  for (int w : widths) t.colData.push_back({w, false, "WidTCString1"});
  t.cellData = {"WidTCString1"};
  t.lockedRowsCell = "WidTCColHead1";
  // One string cell serves the eight columns. Its limit of 80 characters is what the edit buffer
  // of 81 bytes is built for.
  t.cells = {{.kind = forms::CellDecl::Kind::String, .name = "WidTCString1", .field = {.maxLength = 80}},
             {.kind = forms::CellDecl::Kind::ColHead,
              .name = "WidTCColHead1",
              .headings = {"T", "Artikelnummer", "Bezeichnung", "Rechnr.", "Datum", "Menge", "Einzelp.",
                           "Seriennr."}}};
  return t;
}

}  // namespace

// ---- plain logic ------------------------------------------------------------------

std::string SerialCellText(int row, int col) {
  const CustomerSerialLine* l = Line(row);
  // Line and Note check the same range, so testing the line alone covers the note as well.
  const CustomerSerialNote* n = Note(row);
  if (!l) return {};
  switch (col) {
    case 0:
      return std::string(1, l->kind);
    case 1:
      return l->number;
    case 2:
      return l->text;
    case 3:
      return n->invoiceNumber;
    case 4:
      return DateText(l->date);
    case 5:
      // The picture can pad the number with blanks on the left, which is why the start of an edit
      // trims these columns.
      return foundation::FormatRealPicture("#####.##", l->quantity.value());
    case 6:
      return foundation::FormatRealPicture("######.##", l->price.value());
    case 7:
      return l->serialNumber;
    default:
      return {};
  }
}

// Steps through the table as through running text. Right from row 3, column 7 leads to row 4,
// column 0, and left from there leads back. At the first cell and at the last the position stays
// as it is, so the heading row is not reached.
void MoveSerialCell(int& row, int& col, int direction) {
  if (direction > 0) {
    if (col < kSerialColumns - 1) {
      ++col;
    } else if (row < kSerialLines) {
      ++row;
      col = 0;
    }
  } else if (direction < 0) {
    if (col > 0) {
      --col;
    } else if (row > 1) {
      --row;
      col = kSerialColumns - 1;
    }
  }
}

void DeleteSerialRow(int row) {
  if (!Line(row)) return;
  *Line(row) = NewSerialLine();
  *Note(row) = CustomerSerialNote{};
  // Closes the gap, so the rows below move up by one; other blank rows between the lines vanish
  // with it.
  CompactCustomerSerialLines();
}

// Overwrites the text and price of the row with those of the master record. Callers therefore use
// it after a number was typed or picked, and not when a cell was merely passed through.
void TakeSerialRowFromMaster(int row) {
  CustomerSerialLine* l = Line(row);
  if (!l) return;
  const ShortStr number = TrimBlanks(l->number);
  if (l->kind != 'M') {
    // The service read leaves the address head alone.
    const AddressImage saved = SaveAddressImage();
    FindServiceByNumber(number, false);
    RestoreAddressImage(saved);
    const ServiceRecord& s = serviceState().record;
    // The short text is a character array of fixed width, so its length is given and the padding
    // trimmed.
    l->text = TrimBlanks(ShortStr(s.shortText, sizeof s.shortText));
    l->price = s.price;
  } else {
    FindArticleByNumber(number);
    const ArticleRecord& a = articleState().main;
    // The two texts are joined by a blank and cut to the 80 characters that the record holds.
    l->text = (a.text1.str() + " " + a.text2.str()).substr(0, 80);
    l->price = a.salesPrice;
  }
}

// ---- the table ----------------------------------------------------------------------

std::string TSerialTable::tbGetCellString(int32_t row, int32_t col) {
  // The tables hold OEM text and the screen needs ANSI. CellEdited converts the other way when an
  // edit ends.
  if (row < 1) return {};
  return foundation::ConvertOemToAnsi(SerialCellText(row, col));
}

int TSerialTable::FilterKey(const plat::KeyEvent& e) {
  // The mask sees the key before the table handles it; otherwise keys typed inside an open cell
  // editor would not set its typed flags.
  if (OnEditorKeyDown) OnEditorKeyDown(e);
  return forms::TWIDTable::FilterKey(e);
}

// The row is taken as it is, but columns count from 1 here: (1, 1) goes to the first data row and
// grid column 0. A column of 0 lands there as well.
void TSerialTable::gotorowcol(int32_t row, int32_t col) {
  SetActiveRow(row);
  SetActiveCol(col - 1 < 0 ? 0 : col - 1);
}

void TSerialTable::redraw() {
  forms::RedrawLock lock(*this);
  InvalidateAll();
}

void TSerialTable::drawrow(int32_t row) {
  forms::RedrawLock lock(*this);
  InvalidateRow(row);
}

// ---- the form -------------------------------------------------------------------------

const forms::FormDecl& TSERIENMASKE::Declaration() {
  using namespace forms;
  // The address head is for display only. Its five fields are filled from the address record and
  // disabled.
  const FieldOptions head{.maxLength = 40, .disabled = true};
  static const FormDecl d{
      "TSERIENMASKE",
      "Seriennummern",
      0,
      0,
      plat::FormBorder::Dialog,
      {decl::Field(101, "Schl\xFCssel", pftString, {.mask = std::string(18, 'L'), .maxLength = 18}),
       decl::Field(102, "Anrede", pftString, head), decl::Field(103, "Name", pftString, head),
       decl::Field(104, "Titel", pftString, head),
       decl::Field(105,
                   "Stra\xDF"
                   "e",
                   pftString, head),
       decl::Field(106, "PLZ/Ort", pftString, head),
       // Below the address head.
       decl::Table(kTableTag, "Tabelle", SerialTableDecl(), plat::Rect{8, 176, 808, 476}),
       decl::Field(108, "Bezeichnung", pftString, {.maxLength = 80}),
       decl::Field(109, "Notiz", pftString, {.maxLength = 80}), decl::Button(10, "&Ende"),
       decl::Button(11, "&Hilfe"), decl::Button(12, "Liste &Namen"), decl::Button(13, "Liste &K-Nr"),
       decl::Button(14, "Liste &PLZ"), decl::Button(15, "&Adresspflege")}};
  return d;
}

// Giving the key scheme the prefix kSerialLockPrefix makes the mask lock the same name as
// LockCustomerSerialLines, so a mask and a caller of that function exclude each other.
TSERIENMASKE::TSERIENMASKE(plat::Component* owner)
    : TEntryForm(owner, Declaration()),
      scheme_(*this, MasterMaskKeyScheme::Layout{.numberEntryTags = {kKeyTag},
                                                 .recordTags = {},
                                                 .lockPrefix = kSerialLockPrefix,
                                                 .keyTag = kKeyTag}) {
  HasDoneButton = true;
  setShowHint(true);
  table_ = dynamic_cast<TSerialTable*>(findComponent("Tabelle"));
  // Without the table no handler is installed, and the other methods test the pointer before they
  // use it.
  if (!table_) return;
  table_->setTag(kTableTag);
  // The heading in the system's fixed font, its columns over the data.
  if (auto* heading = dynamic_cast<forms::TWidTCColHead*>(findComponent("WidTCColHead1")))
    heading->SetFont(plat::Font("Fixedsys", -12));
  table_->OnGetCellData = [this](plat::Component&, int32_t row, int32_t col, int purpose,
                                 forms::TCellData& data) {
    // Drawing gets its text from tbGetCellString and must leave the buffer alone, as an edit may
    // be under way in it.
    if (row < 1 || purpose == forms::dpPaint) return;
    if (purpose == forms::dpStartEdit) {
      std::string text = SerialCellText(row, col);
      // Date, quantity and price come without their padding into the editor, so the user does not
      // type behind blanks.
      if (col >= 4 && col <= 6) text = TrimBlanks(text);
      // The cut comes after the conversion, so that the copy below fits the 80 characters behind
      // the length byte.
      text = foundation::ConvertOemToAnsi(text).substr(0, 80);
      cellBuffer_ = {};
      cellBuffer_[0] = static_cast<uint8_t>(text.size());
      std::memcpy(cellBuffer_.data() + 1, text.data(), text.size());
    }
    // When an edit starts, the buffer has just been filled. For the other purposes it is handed
    // over unchanged, so the text typed into it is kept.
    data = forms::TCellData(cellBuffer_.data(), 81);
  };
  table_->OnDoneEdit = [this](plat::Component&, int32_t row, int32_t col) { CellEdited(row, col); };
  table_->OnActiveCellMoving = [](plat::Component& sender, uint16_t command, int32_t& row, int32_t& col) {
    auto& t = static_cast<TSerialTable&>(sender);
    const int fromRow = t.ActiveRow(), fromCol = t.ActiveCol();
    int r = fromRow, c = fromCol;
    // A move to a higher column is an ordinary step and stands as proposed. The wrap is needed at
    // the table's edges, where the column cannot go further.
    if (col > fromCol || (col == fromCol + 1)) return;
    if (command == forms::ccRight && fromCol == kSerialColumns - 1) {
      MoveSerialCell(r, c, 1);
      row = r;
      col = c;
    } else if (command == forms::ccLeft && fromCol == 0) {
      MoveSerialCell(r, c, -1);
      row = r;
      col = c;
    }
  };
  // A key typed into the table or into the cell editor it opened.
  table_->OnKeyDown = [this](plat::Control&, plat::KeyEvent& e) { NoteTypedKey(e); };
  table_->OnEditorKeyDown = [this](const plat::KeyEvent& e) { NoteTypedKey(e); };
  // Entering a row shows its text and note (painting enters rows too,
  // so the active cell decides).
  table_->OnActiveCellChanged = [this](plat::Component&, int32_t row, int32_t col) {
    // The flags are cleared on entering the column, so they tell whether something was typed
    // during this stay in the cell.
    if (col == 1) NumberTyped = false;
    if (col == 2) TextTyped = false;
    // On the address side the fields below the table stay as they are. The row is compared because
    // moving sideways raises this event too, and reloading the row then would be needless.
    if (TableSide && row >= 1 && row != shownRow_) ShowRow(row);
  };
}

// Letters, digits, blank, insert and delete count as typing; arrows, Tab and Enter do not, so
// walking through the table changes nothing. NumberTyped later makes CellEdited read the master
// record.
void TSERIENMASKE::NoteTypedKey(const plat::KeyEvent& e) {
  const bool typing = e.vk == plat::VK_SPACE || e.vk == plat::VK_INSERT || e.vk == plat::VK_DELETE ||
                      (e.vk >= '0' && e.vk <= '9') || (e.vk >= 'A' && e.vk <= 'Z');
  if (!typing) return;
  if (table_->ActiveCol() == 1) NumberTyped = true;
  if (table_->ActiveCol() == 2) TextTyped = true;
  LinesChanged = true;
}

void TSERIENMASKE::BindFields() {
  BindString(kKeyTag, CustomerKey, 18);
  for (int i = 0; i < 5; ++i) BindString(static_cast<uint16_t>(102 + i), HeadLines[i], 40);
  BindString(kTextTag, LineText, 80);
  BindString(kNoteTag, LineNote, 80);
}

void TSERIENMASKE::BeforeShow() {
  TEntryForm::BeforeShow();
  // If the lock was taken before the mask shows, the scheme is already editing and the mask opens
  // on the table side, loading its lines now.
  if (scheme_.Editing()) {
    status2();
  } else {
    status1();
  }
}

void TSERIENMASKE::AfterShow() {
  TEntryForm::AfterShow();
}

void TSERIENMASKE::ShowHead() {
  const auto& a = addressState();
  for (int i = 0; i < 5; ++i) HeadLines[i] = a.lines[i + 1];
}

// Remembers the row even when it holds no line, since the cell change handler compares with it.
void TSERIENMASKE::ShowRow(int row) {
  shownRow_ = row;
  if (const CustomerSerialLine* l = Line(row)) {
    LineText = l->text;
    LineNote = Note(row)->note;
    TransferFields(forms::kFieldsToControls);
  }
}

void TSERIENMASKE::LoadCustomer(const ShortStr& key) {
  // Loading the lines takes the address image; the head is kept apart.
  LoadCustomerSerialLines(PaddedCustomerKey(key));
}

void TSERIENMASKE::SetButton(int tag, const char* caption, const char* hint) {
  if (auto* button = dynamic_cast<plat::Button*>(FindTag(tag))) {
    button->setText(caption);
    button->setHint(hint);
  }
}

// Changes to the address side: the customer's lock is given up and the function keys act on
// addresses.
void TSERIENMASKE::status1() {
  TableSide = false;
  scheme_.ReleaseRecord();
  // The exchange makes SkipFirstFocus work once; later calls move the focus to the key field
  // again.
  if (!std::exchange(SkipFirstFocus, false)) FocusTag(kKeyTag);
  for (int tag = 102; tag <= 106; ++tag) DisableTag(tag, true);
  SetButton(12, "Liste &Namen", "F2 = Liste nach Schl\xFCssel");
  SetButton(13, "Liste &K-Nr", "F3 = Liste nach Kundennummern");
  SetButton(14, "Liste &PLZ", "F4 = Liste nach Postleitzahlen");
  if (ForAddress) {
    SetButton(15, "&Zeile l\xF6schen", "F5 = L\xF6schen der aktuellen Zeile in der Tabelle");
    // Opened for an address, F5 is meant for deleting rows, and on this side there is no row to
    // delete.
    DisableTag(15, true);
  } else {
    SetButton(15, "&Adresspflege", "F5 = Adresspflegemaske");
    DisableTag(15, false);
  }
}

void TSERIENMASKE::status2() {
  // The lines are loaded on the change of side alone. Loading again while the table is open would
  // throw away unsaved edits.
  if (!TableSide) {
    // The scheme holds the lines' lock already: loaded only now, a station
    // that waited for it gets the lines the other one saved.
    LoadCustomer(CustomerKey);
    // Set before the cell moves, because the cell change handler shows a row's text and note on
    // the table side only.
    TableSide = true;
    if (table_) {
      table_->gotorowcol(1, 1);
      table_->redraw();
    }
  }
  scheme_.SetState(MasterMaskState::RecordEditing);
  SetButton(12, "Liste &Nummer", "F2 = Liste nach Artikelnummern");
  SetButton(13, "&Suchbegriff", "F3 = Liste nach Suchbegriff");
  SetButton(14, "Suche im &Text", "F4 = Suche nach Textfragmenten");
  SetButton(15, "&Zeile l\xF6schen", "F5 = L\xF6schen der aktuellen Zeile in der Tabelle");
  DisableTag(15, false);
  // Row 0 is the heading, so the first data row is shown in its place.
  ShowRow(table_ ? std::max(1, table_->ActiveRow()) : 1);
}

void TSERIENMASKE::FieldEntered(plat::Control& control) {
  TEntryForm::FieldEntered(control);
  // The focus moving while the mask closes or waits for a lock opens nothing.
  if (Closing || scheme_.Locking()) return;
  TransferFields(forms::kControlsToFields);
  // A button entered (F2-F4 focus theirs) counts as the field last entered.
  const int tag = control.tag() > 100 ? control.tag() : scheme_.LastTag();
  const ShortStr key = TrimBlanks(CustomerKey);
  if (tag != kKeyTag && !key.empty()) {
    if (TableSide) {
      // With the lines already open, the scheme is told of the new field and nothing is loaded.
      scheme_.FieldEntered(tag, key);
      return;
    }
    // Only an address's lines open: another key keeps the address side.
    FindAddressByKey(key);
    if (addressState().found) {
      ShowHead();
      // An open cell edit is ended before the lines are replaced, or its text would land in a row
      // of the newly loaded customer.
      if (table_ && table_->IsEditing()) table_->StopCellEditing(true);
      // Lock first, then load; a refused lock closes the mask.
      if (scheme_.FieldEntered(tag, key) == MasterMaskKeyScheme::Entry::BackToNumber)
        return close(plat::ModalResult::Cancel);
      status2();
      TransferFields(forms::kFieldsToControls);
      return;
    }
  } else {
    scheme_.FieldEntered(tag, key);
  }
  // Reached for the key field, for an empty key and for a key without an address: the mask stays
  // on the address side or returns to it.
  if (!TableSide || tag == kKeyTag) status1();
  TransferFields(forms::kFieldsToControls);
}

void TSERIENMASKE::FieldExited(plat::Control& control) {
  // Leaving the table ends its cell edit once the focus has settled: the end
  // reads the row's article or service, and the cell's editor goes with it,
  // neither of which belongs inside the focus move.
  if (table_ && &control == table_) plat::Application::instance().postMessage(*this, {kMsgEndTableEdit});
}

void TSERIENMASKE::onMessage(plat::Message& m) {
  if (m.id != kMsgEndTableEdit) return TEntryForm::onMessage(m);
  const plat::Control* focused = plat::Application::instance().focusedControl();
  // The focus may have come back to the table before the message arrived. Since the cell editor
  // lies inside the table, contains is asked instead of comparing with the table itself.
  if (table_ && table_->IsEditing() && !(focused && table_->contains(focused))) table_->StopCellEditing(true);
}

void TSERIENMASKE::PostEdit(plat::Control& control) {
  TransferFields(forms::kControlsToFields);
  // The two fields below the table belong to the active row, so what was typed there is stored in
  // that row.
  const int row = table_ ? table_->ActiveRow() : 0;
  if (TableSide && Line(row)) {
    if (control.tag() == kTextTag) Line(row)->text = LineText;
    if (control.tag() == kNoteTag) Note(row)->note = LineNote;
    if (control.tag() == kTextTag || control.tag() == kNoteTag) {
      LinesChanged = true;
      table_->drawrow(row);
    }
  }
  TransferFields(forms::kFieldsToControls);
}

void TSERIENMASKE::CellEdited(int32_t row, int32_t col) {
  CustomerSerialLine* l = Line(row);
  if (!l) return;
  // The first byte is the length, the text starts at the second, as the handler for the cell data
  // laid it out.
  const ShortStr text = foundation::ConvertAnsiToOem(
      ShortStr(reinterpret_cast<const char*>(cellBuffer_.data() + 1), cellBuffer_[0]));
  LinesChanged = true;
  switch (col) {
    case 0:
      // An emptied kind becomes a blank, which counts as a service like any letter other than 'M'.
      l->kind = text.empty() ? ' ' : foundation::UpperChar(text[0]);
      break;
    case 1:
      l->number = TrimBlanks(text).substr(0, 18);
      // Leaving the number without typing keeps the text and price of the line, which may differ
      // from today's master record.
      if (NumberTyped) TakeSerialRowFromMaster(row);
      break;
    case 2:
      l->text = text.substr(0, 80);
      break;
    case 3:
      Note(row)->invoiceNumber = TrimBlanks(text).substr(0, 10);
      break;
    case 4: {
      const foundation::DayNumber d = foundation::MaskStrToDate("dd.mm.yy", TrimBlanks(text));
      // A date that cannot be read leaves the old one standing.
      if (d != foundation::kNoDate) l->date = foundation::FromShortDayNumber(d);
      break;
    }
    case 5:
    case 6: {
      foundation::Extended v = 0;
      const ShortStr t = TrimBlanks(foundation::CommaToDot(text));
      // "12,50" is read as 12.50, and an emptied cell gives 0. Text that is no number, or a value
      // Real48 cannot hold, leaves the old value in place.
      if (t.empty() || foundation::StrToReal(t, v)) {
        if (auto r = foundation::Real48::tryFrom(v)) (col == 5 ? l->quantity : l->price) = *r;
      }
      break;
    }
    case 7:
      l->serialNumber = text.substr(0, 10);
      break;
    default:
      break;
  }
  if (col == 1 || col == 2) ShowRow(row);
  if (table_) table_->drawrow(row);
}

// The modes 1 to 3 belong to the buttons 12 to 14, hence 11 + mode. Moving the focus there and
// pumping the messages lets the posted end of a cell edit run before the row is read.
void TSERIENMASKE::ListAction(int mode) {
  FocusTag(11 + mode);
  foundation::PumpMessages();
  if (!TableSide) {
    ShortStr key;
    PickAddressKey(this, mode, key);
    if (!key.empty()) {
      CustomerKey = key;
      FindAddressByKey(key);
      ShowHead();
      // This shows the chosen customer's lines without a lock. They are loaded once more by
      // status2 when the user enters the table and the lock is held.
      LoadCustomer(key);
      TransferFields(forms::kFieldsToControls);
      if (table_) table_->redraw();
    }
    scheme_.ReturnFocus();
    return;
  }
  const int row = table_ ? table_->ActiveRow() : 0;
  CustomerSerialLine* l = Line(row);
  if (!l) return;
  ShortStr number;
  if (l->kind != 'M') {
    // For services there is no search by text fragments, so F4 just gives the focus back.
    if (mode == 3) return scheme_.ReturnFocus();
    ShowServiceList(this, mode, number);
  } else if (mode == 3) {
    PickArticleByText(this, false, number);
  } else {
    PickArticleFromList(this, mode, number);
  }
  if (!number.empty()) {
    // Cut to the 18 characters of the record's number field before the master record is looked up
    // with it.
    l->number = number.substr(0, 18);
    TakeSerialRowFromMaster(row);
    LinesChanged = true;
    table_->drawrow(row);
    ShowRow(row);
  }
  scheme_.ReturnFocus();
}

void TSERIENMASKE::F5Action() {
  if (!TableSide) {
    TransferFields(forms::kControlsToFields);
    // The maintenance mask and the loading both work on the one shared address record, so its
    // state is saved first and restored at the end.
    const AddressImage saved = SaveAddressImage();
    FindAddressByKey(TrimBlanks(CustomerKey));
    UnpackAddressTerms(addressState().lines[7]);
    ShowAddressMaskFor(this, true);
    // The key is read back from the address record, as another address may have been chosen in the
    // maintenance mask.
    CustomerKey = TrimBlanks(addressState().keyName);
    FindAddressByKey(CustomerKey);
    ShowHead();
    LoadCustomer(CustomerKey);
    RestoreAddressImage(saved);
    TransferFields(forms::kFieldsToControls);
    if (table_) table_->redraw();
    scheme_.ReturnFocus();
    return;
  }
  if (!table_) return;
  // The edit has to end before the rows move up; ending later, it would write its text into the
  // row that took this one's place.
  if (table_->IsEditing()) table_->StopCellEditing(true);
  DeleteSerialRow(table_->ActiveRow());
  LinesChanged = true;
  table_->redraw();
  ShowRow(table_->ActiveRow());
  table_->setFocus();
}

void TSERIENMASKE::DoneAction() {
  // Moving the focus to the button and pumping the messages lets the field or cell left behind
  // finish its edit first.
  FocusTag(10);
  foundation::PumpMessages();
  if (!TableSide && (!ForAddress || StartEmpty)) return TEntryForm::DoneAction();
  if (!TableSide) return TEntryForm::DoneAction();
  // An edit still open is stored in the tables now, otherwise the save would miss its text.
  if (table_ && table_->IsEditing()) table_->StopCellEditing(true);
  TransferFields(forms::kControlsToFields);
  (void)SaveCustomerSerialLines();  // it tells its own failure
  // Gives up the lock, so it has to follow the save: a station waiting for it then loads the lines
  // just stored.
  status1();
  TransferFields(forms::kFieldsToControls);
  FocusTag(kKeyTag);
  // A mask opened for one address closes after saving; otherwise it stays open for the next
  // customer.
  if (ForAddress && !StartEmpty) TEntryForm::DoneAction();
}

bool TSERIENMASKE::onCloseQuery() {
  if (!TableSide) return true;
  // The lines are saved only by Escape: closing the window drops their
  // edits, so the user agrees first (a close the mask asked for itself
  // does not ask).
  if (!TEntryForm::onCloseQuery() || (!Closing && !scheme_.QueryClose())) return false;
  // The lock goes when the window closes, since no status1 follows on this way out.
  scheme_.ReleaseRecord();
  TableSide = false;
  return true;
}

void ShowSerialNumbersMask(plat::Component* owner, bool openFiles, bool startEmpty) {
  if (maskRunning()) return;
  maskRunning() = true;
  // The destructor clears the flag on each way out, an exception included; otherwise the mask
  // could not be opened again.
  struct Running {
    ~Running() { maskRunning() = false; }
  } running;
  const ShortStr key =
      TrimBlanks(addressState().keyName.empty() ? addressState().lines[0] : addressState().keyName);
  // The head lines are copied now because loading the customer's lines clears the address record.
  ShortStr head[5];
  for (int i = 0; i < 5; ++i) head[i] = addressState().lines[i + 1];
  if (openFiles) {
    (void)OpenCustomerSerialTables();  // an open that fails tells why
    OpenArticleFile();
    OpenServiceFile();
  } else {
    // Without openFiles the tables are merely emptied, here and at the end, and whether the files
    // are open is left to the caller.
    ResetCustomerSerialTables();
  }
  auto form = std::make_unique<TSERIENMASKE>(owner);
  form->ForAddress = openFiles;
  form->StartEmpty = startEmpty;
  form->CustomerKey = startEmpty ? ShortStr() : key;
  for (int i = 0; i < 5; ++i) form->HeadLines[i] = startEmpty ? ShortStr() : head[i];
  form->BindFields();
  // Opened for an address, the mask starts on the table side: its lines are
  // locked before the mask shows (and load after that), and a refused lock
  // shows no mask.
  const bool tableSide = openFiles && !startEmpty;
  if (!tableSide || form->OpenCustomerLines()) {
    form->CenterOnOwner();
    forms::ExecuteForm(std::move(form));
  }
  // After a refused lock the form still exists here. It goes before the files are released and the
  // tables emptied, as its handlers work on those tables.
  form.reset();
  if (openFiles) {
    ReleaseServiceFile();
    ReleaseArticleFile();
    CloseCustomerSerialTables();
  } else {
    ResetCustomerSerialTables();
  }
}

}  // namespace masterdata
