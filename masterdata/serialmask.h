#pragma once
// The serial-number mask TSERIENMASKE ("Seriennummern"): a customer's
// received articles and services as a table of 500 lines below the
// customer's address head. The address side chooses the customer; the
// table side edits the customer's lines under their record lock. Its keys,
// sides and lock follow the master-mask key scheme.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "forms/entryform.h"
#include "forms/tableopt.h"
#include "foundation/shortstrtype.h"
#include "masterdata/masterkeyscheme.h"
#include "masterdata/serialfile.h"

namespace masterdata {

using foundation::ShortStr;

inline constexpr int kSerialColumns = 8;

// ---- the table's plain logic ----
// The cell text row r (1-500), column c (0-7) shows; row 0 and other
// columns empty.
std::string SerialCellText(int row, int col);
// The active cell after a move right (+1) or left (-1) from (row, col):
// past column 7 to column 0 of the next row while below 500, before column
// 0 to column 7 of the previous row while above 1.
void MoveSerialCell(int& row, int& col, int direction);
// F5 on the table side: row r becomes a new line, the lines close up.
void DeleteSerialRow(int row);
// After the number of row r was typed or chosen: the text and unit price of
// the service (kind other than 'M') or article of that number.
void TakeSerialRowFromMaster(int row);

class TSerialTable : public forms::TWIDTable {
 public:
  using forms::TWIDTable::TWIDTable;
  std::string tbGetCellString(int32_t row, int32_t col) override;
  // Every key pressed in an open cell editor passes here before the editor
  // takes it, however the editor was opened.
  int FilterKey(const plat::KeyEvent& e) override;
  std::function<void(const plat::KeyEvent&)> OnEditorKeyDown;
  void gotorowcol(int32_t row, int32_t col);
  void redraw();
  void drawrow(int32_t row);
};

class TSERIENMASKE : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  explicit TSERIENMASKE(plat::Component* owner);

  bool ForAddress = false;  // opened for the address mask's address
  bool StartEmpty = false;
  bool TableSide = false;  // the customer's lines are loaded and locked
  bool SkipFirstFocus = true;
  bool LinesChanged = false;
  bool NumberTyped = false, TextTyped = false;
  bool NoteEditOpen = false;
  ShortStr CustomerKey;  // field 101
  ShortStr HeadLines[5];
  ShortStr LineText, LineNote;

  TSerialTable& Tabelle() { return *table_; }
  MasterMaskKeyScheme& Scheme() { return scheme_; }
  void BindFields();
  // Locks the lines of the customer (CustomerKey) before the mask shows, so
  // that it starts on the table side; false when the lock was refused.
  [[nodiscard]] bool OpenCustomerLines() { return scheme_.OpenRecord(CustomerKey); }
  void status1();  // the address side: the lines' lock is released
  void status2();  // the table side: the lines load under their lock
  void FieldEntered(plat::Control& control) override;
  void FieldExited(plat::Control& control) override;
  void PostEdit(plat::Control& control) override;
  void onMessage(plat::Message& m) override;
  void DoneAction() override;
  void F2Action() override { ListAction(1); }
  void F3Action() override { ListAction(2); }
  void F4Action() override { ListAction(3); }
  void F5Action() override;
  [[nodiscard]] bool onCloseQuery() override;
  void AfterShow() override;
  void BeforeShow() override;

 private:
  void ListAction(int mode);
  // The F2-F5 buttons name what they do on the side shown.
  void SetButton(int tag, const char* caption, const char* hint);
  void LoadCustomer(const ShortStr& key);
  void ShowHead();
  void ShowRow(int row);
  // Space, Insert, Delete, a digit or a letter marks the number or the text
  // cell as typed in.
  void NoteTypedKey(const plat::KeyEvent& e);
  void CellEdited(int32_t row, int32_t col);
  TSerialTable* table_ = nullptr;
  std::array<uint8_t, 256> cellBuffer_{};
  int shownRow_ = 0;
  // The address side is state 0, the table side state 1; the lock is
  // "serien" + the customer key.
  MasterMaskKeyScheme scheme_;
};

// Opens the mask; the address mask calls it with (true, false). Nothing
// happens while it already runs.
void ShowSerialNumbersMask(plat::Component* owner, bool openFiles, bool startEmpty);

}  // namespace masterdata
