#pragma once
// Special function 36: a discount on the unit price of the position at the
// cursor (TPositionsrabatt "Positionsrabatt"). The line then shows the
// discounted price, the price before discount and the discount, and the
// position's costing values follow the same ratio.

#include "costing/dialogmath.h"
#include "forms/entryform.h"

namespace costing {

class TPositionsrabatt : public forms::TEntryForm {
 public:
  TPositionsrabatt(plat::Component* owner, PositionDiscountVariables& variables);
  static const forms::FormDecl& Declaration();
  void BeforeShow() override;
  // Only a changed field recomputes.
  void PostEdit(plat::Control& control) override;

 private:
  PositionDiscountVariables& v_;
};

void RunPositionDiscount();

}  // namespace costing
