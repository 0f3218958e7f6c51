/*
 * Gives the position at the cursor a discounted unit price and scales its costs to match. The
 * dialog works on a local set of variables and recomputes them after each modified field; once it
 * is confirmed, the line is rewritten first, then its total, then the position record.
 */
#include "costing/positiondiscount.h"

#include "costing/dialogsupport.h"
#include "documents/documentview.h"
#include "documents/linestore.h"
#include "foundation/helpers.h"

namespace costing {

namespace {

constexpr int kWriteLineAction = 16;  // the editor's last action: a line was written

}  // namespace

const forms::FormDecl& TPositionsrabatt::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d = DialogDecl(
      "TPositionsrabatt", "Positionsrabatt",
      {RealFieldDecl(101, "&Listenpreis", kAmountMask, "", true), RealFieldDecl(102, "&Rabatt", kAmountMask),
       RealFieldDecl(103, "&Einzelpreis", kAmountMask), Button(1, "&OK", true), Button(2, "&Abbruch")});
  return d;
}

TPositionsrabatt::TPositionsrabatt(plat::Component* owner, PositionDiscountVariables& variables)
    : TEntryForm(owner, Declaration()), v_(variables) {}

void TPositionsrabatt::BeforeShow() {
  // The fields are bound directly to the caller's variables, so what is typed arrives there
  // without a copy step after closing.
  BindReal(101, v_.gross);
  BindReal(102, v_.discount);
  BindReal(103, v_.net);
}

void TPositionsrabatt::PostEdit(plat::Control& control) {
  if (!IsModifiedField(control)) return;
  TransferFields(forms::kControlsToFields);
  ApplyPositionDiscountEdit(v_, control.tag());
  TransferFields(forms::kFieldsToControls);
}

void RunPositionDiscount() {
  auto& s = documents::lineStore();
  auto& ed = documents::editor();
  if (!s.ExtendedLayout) {
    foundation::ShowNotice("Funktion nur verwendbar mit \"Erweiterung\"");
    return;
  }
  const int cursor = ed.CursorLine;
  if (!documents::IsPositionLine(cursor)) return;
  PositionDiscountVariables v = StartPositionDiscount(Real48(documents::LineUnitPriceValue(cursor).stored()),
                                                      s.header.defaultDiscountPercent);
  // Until here only the local `v` has changed, so leaving on a false result keeps line and record
  // untouched.
  if (!RunOnMain<TPositionsrabatt>(v)) return;
  documents::ReadLine(cursor);
  documents::PadCurrentLine();
  s.CurrentLine[0] = 'z';
  documents::SetLineUnitPrice(0, v.net.value());
  documents::SetLineGrossPrice(0, v.gross.value());
  documents::SetLineDiscountPercent(0, v.discount.value());
  documents::WriteLine(cursor);
  documents::RecalcCurrentPositionTotal(true);
  const int k = documents::PositionIndexOfLine(cursor);
  documents::ReadPositionRecord(k);
  // ScalePositionCosts takes no index: it works on the current record, hence the read before it
  // and the write after it.
  documents::ScalePositionCosts(PositionDiscountFactor(v));
  documents::WritePositionRecord(k);
  documents::ReadLine(cursor);
  ed.EditorLastAction = kWriteLineAction;
}

}  // namespace costing
