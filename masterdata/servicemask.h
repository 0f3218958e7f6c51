#pragma once
// The service mask "Pflege der Leistungs-Stammdaten": a service's texts,
// costing and price, and its article lines in the table WidTable1, by the
// master-mask key scheme on the current service of the service file.

#include <array>
#include <cstdint>
#include <vector>

#include "forms/entryform.h"
#include "forms/tableopt.h"
#include "foundation/real48.h"
#include "masterdata/articledialogs.h"
#include "masterdata/masterkeyscheme.h"
#include "masterdata/servicecosting.h"

namespace plat {
class PopupMenu;
}

namespace masterdata {

// The number of the service the mask shows (18 characters).
foundation::ShortStr& ServiceEditNumber();

inline constexpr uint32_t kMsgFreeObject = 0x402, kMsgTableLook = 0x403;

// The article table: number (picture field), text, quantity (picture field)
// of the current service's article entries, row r showing entry r.
class TWidTable : public forms::TWIDTable {
 public:
  explicit TWidTable(plat::Component* owner);
  std::string tbGetCellString(int32_t row, int32_t col) override;
  // The in-process drag reaches the table's drag events.
  void onDragOver(plat::Control* source, plat::Point at, bool& accept) override;
  void onDragDrop(plat::Control* source, plat::Point at) override;
};

class TFLeistung : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  explicit TFLeistung(plat::Component* owner);

  void BeforeShow() override;
  void TransferFields(uint16_t direction) override;
  void DoneAction() override;
  void HelpAction() override;
  void F2Action() override { ListAction(1); }
  void F3Action() override { ListAction(2); }
  void F4Action() override { ListAction(3); }
  void F5Action() override;
  void F6Action() override;
  void F7Action() override;
  void F8Action() override;
  void F9Action() override;
  void F10Action() override {}
  void PageUpAction() override { Step(false); }
  void PageDownAction() override { Step(true); }
  // Inside the table the page keys are swallowed.
  void PageUpKey() override {
    if (!InTable) PageUpAction();
  }
  void PageDownKey() override {
    if (!InTable) PageDownAction();
  }
  void FieldEntered(plat::Control& control) override;
  void FieldExited(plat::Control& control) override;
  void onMessage(plat::Message& m) override;
  // Closing the window with a service open asks before the edits are
  // dropped, and releases its lock then.
  [[nodiscard]] bool onCloseQuery() override { return scheme_.QueryClose(); }

  [[nodiscard]] bool RecordOpen() const { return recordOpen_; }
  [[nodiscard]] bool TableActive() const { return tableActive_; }
  TWidTable& Table() { return *table_; }
  plat::PopupMenu& PopupMenuArtikel() { return *popup_; }
  MasterMaskKeyScheme& Scheme() { return scheme_; }

  // The table's handlers.
  void WidTable1GetCellData(int32_t row, int32_t col, int purpose, forms::TCellData& data);
  void WidTable1DoneEdit(int32_t row, int32_t col);
  void WidTable1ActiveCellMoving(uint16_t command, int32_t& row, int32_t& col);
  void WidTable1KeyDown(plat::KeyEvent& e);
  void WidTable1DblClick();
  void WidTable1DragOver(plat::Control* source, plat::Point at, bool& accept);
  // Looks the row's article up and recomputes the costing.
  void UpdateArticleRow(int32_t row);
  // Opens the article mask on a number (empty: a new article).
  void EditArticle(const foundation::ShortStr& number);

 private:
  enum class View { Idle, Record, Table };
  void SetView(View view);
  void ListAction(int kind);
  // The new key of a copy or a rename, locked; false when the operation ends.
  [[nodiscard]] bool AskServiceKey(bool rename, MasterRecordLock& lock, NewRecordKey& target);
  [[nodiscard]] bool WriteCurrent();
  void EndRecord(bool clear);
  void Step(bool next);
  void ResetTable();
  // Row and table heights for the screen: taller screens get a taller window
  // and a table of whole rows to its bottom.
  void SizeToScreen();
  void FitTable();
  void EndCellEdit();
  // The cell editor, always open, holds its row as it stood before a load
  // or a clear: it is dropped before either, so that nothing of it lands in
  // the rows of another service.
  void DropCellEdit();
  void LoadService(const foundation::ShortStr& number, bool withArticleDetails);
  void BuildPopup();

  MasterMaskKeyScheme scheme_;
  TWidTable* table_ = nullptr;
  plat::PopupMenu* popup_ = nullptr;
  bool recordOpen_ = false, tableActive_ = false, rowChanged_ = false, timeSum_ = false;
  bool phraseText_ = false;
  foundation::Real48 timeShown_, labourFactor_;
  std::array<foundation::Real48, 3> markups_;
  std::vector<std::array<uint8_t, 19>> numberCells_;
  foundation::Real48 quantityBefore_;
  int32_t rowHeight_ = 22, tallRowHeight_ = 35, tableHeight_ = 0, tallTableHeight_ = 0;
};

void RunServiceMask(plat::Component* owner);
void ShowNewServiceMask();
void ShowServiceMaskForNumber(plat::Component* owner, const foundation::ShortStr& number);

}  // namespace masterdata
