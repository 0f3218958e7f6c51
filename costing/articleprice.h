#pragma once
// Special function 21: the price of the article position at the cursor
// from the article's list price, a discount, the purchase price, a mark-up
// and the sales price (TListenpreis "Artikelpreis"); on OK purchase and
// sales price become the position's material EK and VK.

#include "costing/dialogmath.h"
#include "forms/entryform.h"

namespace costing {

class TListenpreis : public forms::TEntryForm {
 public:
  TListenpreis(plat::Component* owner, ArticlePriceVariables& variables);
  static const forms::FormDecl& Declaration();
  void BeforeShow() override;
  // Only a changed field recomputes: passing through a field must not
  // re-derive the prices from the values as the masks show them.
  void PostEdit(plat::Control& control) override;

 private:
  ArticlePriceVariables& v_;
};

void RunArticlePriceDialog();

}  // namespace costing
