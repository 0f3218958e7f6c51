#pragma once
// TK_Matfaktor "Kalkulation einer Position über Materialfaktoren": the
// costing head of the individual costing above a grid of the position's
// material lines. A changed line re-costs the position from all lines.

#include <array>
#include <cstdint>
#include <string>

#include "costing/individualdialog.h"
#include "forms/tableopt.h"

namespace plat {
class PopupMenu;
}

namespace costing {

// The grid of the material lines: its texts come from the line table.
class TWidTable : public forms::TWIDTable {
 public:
  using forms::TWIDTable::TWIDTable;
  std::string tbGetCellString(int32_t row, int32_t col) override;
};

// The messages of a drag from the document screen over the grid.
inline constexpr uint32_t kMsgFreeObject = plat::WM_USER + 2;  // lCtl: the object to free
inline constexpr uint32_t kMsgDragMode = plat::WM_USER + 3;    // w: 1 a drag starts, 2 it ends

class TK_Matfaktor : public TPositionCostingForm {
 public:
  explicit TK_Matfaktor(plat::Component* owner);
  static const forms::FormDecl& Declaration();

  uint8_t Mode = 1;
  bool TableChanged = false;

  void BeforeShow() override;
  void AfterShow() override;
  void FieldEntered(plat::Control& control) override;
  void DoneAction() override;
  void F2Action() override { PickArticle(1); }
  void F3Action() override { PickArticle(2); }
  void F4Action() override { PickArticle(3); }
  void F5Action() override;
  void F9Action() override;
  void F10Action() override;
  void onMessage(plat::Message& m) override;

  TWidTable& Grid() const { return *grid_; }
  [[nodiscard]] bool TableHasFocus() const { return tableHasFocus_; }
  int DragTargetRow() const { return dragTargetRow_; }
  [[nodiscard]] bool LongTexts() const { return longTexts_; }

 private:
  void ConnectGrid();
  void GetCellData(int32_t row, int32_t col, int purpose, forms::TCellData& data);
  void DoneEdit(int32_t row, int32_t col);
  void ActiveCellMoving(uint16_t command, int32_t& row, int32_t& col);
  void DragOver(plat::Point at, plat::Control* source, bool& accept);
  // The value a cell editor saved into the exchange buffer, into its line.
  void TakeSavedCell();
  // Number, text and price of a row from its article; a long text switches
  // the grid to tall rows.
  void FillRowFromArticle(int row);
  void Recost();
  void PickArticle(int kind);
  void SetDragMode(bool dragging);
  // The default row height: tall while some line has a long text.
  void AnzeigeAnpassen();
  void BuildPopupMenu();

  TWidTable* grid_ = nullptr;
  plat::PopupMenu* popup_ = nullptr;
  bool tableHasFocus_ = false;
  bool longTexts_ = false;
  int dragTargetRow_ = 0;
  int normalRowHeight_ = 22, tallRowHeight_ = 35;
  // The bytes a cell edits: a short string of up to 80 or a six-byte real.
  std::array<uint8_t, 81> cell_{};
  int32_t savedRow_ = -1, savedCol_ = -1;
};

}  // namespace costing
