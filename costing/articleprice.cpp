/*
 * Lets the user work out the prices of the article position at the cursor and writes the result
 * back into the document. The command loads the position into the shared current record, runs the
 * dialog on a separate set of variables and stores the two resulting prices only after OK. While
 * the dialog is open, each changed field sends all five values through the price calculation and
 * back to the screen.
 */
#include "costing/articleprice.h"

#include "costing/dialogsupport.h"
#include "costing/documentcosting.h"
#include "documents/documentview.h"
#include "documents/linestore.h"
#include "documents/masterlookup.h"

namespace costing {

namespace {

constexpr int kListPriceGroup = 6;  // the list price follows the five fixed prices

// An article that is not found gives a list price of 0.
Real48 ListPriceOf(const ShortStr& number) {
  const auto article = documents::FindArticle(number);
  return article ? article->groupPrices.of(kListPriceGroup) : Real48();
}

}  // namespace

const forms::FormDecl& TListenpreis::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d = DialogDecl(
      "TListenpreis", "Artikelpreis",
      {RealFieldDecl(101, "&Listenpreis", kAmountMask, "", true), RealFieldDecl(102, "&Rabatt", kAmountMask),
       RealFieldDecl(103, "&Einkaufspreis", kAmountMask), RealFieldDecl(104, "Auf&schlag", kAmountMask),
       RealFieldDecl(105, "&Verkaufspreis", kAmountMask), Button(1, "&OK", true), Button(2, "&Abbruch")});
  return d;
}

TListenpreis::TListenpreis(plat::Component* owner, ArticlePriceVariables& variables)
    : TEntryForm(owner, Declaration()), v_(variables) {}

void TListenpreis::BeforeShow() {
  BindReal(101, v_.list);
  BindReal(102, v_.discount);
  BindReal(103, v_.ek);
  BindReal(104, v_.markup);
  BindReal(105, v_.vk);
}

void TListenpreis::PostEdit(plat::Control& control) {
  if (!IsModifiedField(control)) return;
  // The calculation works on the bound variables, not on the controls: the typed value has to be
  // fetched first, and the recomputed ones shown afterwards. The control's tag, 101 to 105, tells
  // which value was edited.
  TransferFields(forms::kControlsToFields);
  ApplyArticlePriceEdit(v_, control.tag());
  TransferFields(forms::kFieldsToControls);
}

void RunArticlePriceDialog() {
  const int cursor = documents::editor().CursorLine;
  if (!documents::IsPositionLine(cursor)) return;
  const int k = documents::PositionIndexOfLine(cursor);
  documents::ReadPositionRecord(k);
  auto& r = documents::lineStore().CurrentPositionRecord;
  if (r.kind != documents::kArticlePosition) return;
  ArticlePriceVariables v = StartArticlePrice(ListPriceOf(r.number.str()), r.values[documents::kMaterialEk],
                                              r.values[documents::kMaterialVk]);
  // On cancel the record read above has not been changed, so there is nothing to undo.
  if (!RunOnMain<TListenpreis>(v)) return;
  // A price its column cannot show puts the position back.
  PriceOverflowGuard guard;
  r.values[documents::kMaterialEk] = v.ek;
  r.values[documents::kMaterialVk] = v.vk;
  // Stored before the recalculation, so that the sums are formed with the new prices.
  documents::WritePositionRecord(k);
  (void)RecalculateDocumentPricesOrPutBack(guard);  // put back by the guard; the sums tell
}

}  // namespace costing
