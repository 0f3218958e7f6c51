#pragma once
// The article mask "Pflege der Artikel-Stammdaten": articles are entered,
// changed, copied, renamed and deleted here, by the master-mask key scheme,
// on the current article of the article file.

#include <cstdint>

#include "forms/entryform.h"
#include "foundation/real48.h"
#include "foundation/shortstrtype.h"
#include "masterdata/masterkeyscheme.h"

namespace masterdata {

// The mask's price arithmetic, each result rounded to the cent.
// Sales price of a purchase price with a markup in percent.
foundation::Real48 SalesPriceOf(foundation::Real48 purchase, foundation::Real48 markup);
// The markup that leads from the purchase to the sales price; 0 without a
// purchase price.
foundation::Real48 MarkupOf(foundation::Real48 purchase, foundation::Real48 sales);
// The purchase price of a list price less a discount rate in percent.
foundation::Real48 PurchaseOfListPrice(foundation::Real48 listPrice, foundation::Real48 rate);
// The discount rate from the list price down to the purchase price; 0
// without a list price.
foundation::Real48 DiscountRateOf(foundation::Real48 listPrice, foundation::Real48 purchase);
// Whether the packing unit can be stored: its hundredths byte cannot hold
// 32, which reads back as a blank (0).
[[nodiscard]] bool PackingUnitStorable(foundation::Real48 unit);

class TMatMaske : public forms::TEntryForm {
 public:
  TMatMaske(plat::Component* owner, const forms::FormDecl& declaration);

  void BeforeShow() override;
  void DoneAction() override;
  void HelpAction() override;
  void F2Action() override;
  void F3Action() override;
  void F4Action() override;
  void F5Action() override;
  void F6Action() override;
  void F7Action() override;
  void F8Action() override;
  void F9Action() override;
  void F10Action() override {}
  void PageUpAction() override;
  void PageDownAction() override;
  void FieldEntered(plat::Control& control) override;
  void FieldExited(plat::Control& control) override;
  [[nodiscard]] bool onCloseQuery() override;

  uint8_t MaskState() const { return static_cast<uint8_t>(scheme_.State()); }
  MasterMaskKeyScheme& Scheme() { return scheme_; }

  // The list buttons of the extended layout (EAN, alternative number, goods
  // group), set as the buttons' actions by ShowArticleMask.
  void PickByList(int kind);
  void CopyArticle();
  void RenameArticle();
  void EditFixedPrices();

 protected:
  [[nodiscard]] bool Extended() const;

 private:
  void Bind();
  // Takes the fields and stores the edited article; false (with a notice)
  // when it cannot be stored as it stands.
  [[nodiscard]] bool StoreEdited();
  void Step(bool next);

  MasterMaskKeyScheme scheme_;
};

// Without EAN, alternative number, goods group and time value. The metal
// and stock fields are part of a layout when their options are on.
class TFMaterial : public TMatMaske {
 public:
  static forms::FormDecl Declaration();
  explicit TFMaterial(plat::Component* owner);
};

// The full layout (option 22).
class TFMaterial2 : public TMatMaske {
 public:
  static forms::FormDecl Declaration();
  explicit TFMaterial2(plat::Component* owner);
};

// Opens the mask empty, or on the article of the current main record.
void ShowArticleMask(plat::Component* owner, bool startWithCurrent);

}  // namespace masterdata
