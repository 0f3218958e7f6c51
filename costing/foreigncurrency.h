#pragma once
// An amount of a costing form entered in the other currency: a right click
// on an amount field opens TFOctransFremd with the
// field's amount converted; the amount entered there goes back into the
// field converted, and the field counts as edited.

#include <initializer_list>

#include "costing/dialogmath.h"
#include "forms/entryform.h"

namespace costing {

class TFOctransFremd : public forms::TEntryForm {
 public:
  TFOctransFremd(plat::Component* owner, Real48& amount);
  static const forms::FormDecl& Declaration();
  void BeforeShow() override;

 private:
  Real48& amount_;
};

// True when an amount was taken into the field (right button only). An
// amount that no longer fits the field's mask is refused with a notice and
// the field keeps its value.
[[nodiscard]] bool ForeignCurrencyEntry(forms::TEntryForm& form, forms::TWidBaseEntryField& field,
                                        plat::MouseButton button);

// The mouse-down handler of amount fields: ForeignCurrencyEntry, then the
// form's PostEdit for the field as if it had been edited.
void EuroMouseDown(forms::TEntryForm& form, forms::TWidBaseEntryField& field, plat::MouseEvent& e);
// Gives the fields of these tags that handler.
void ConnectEuroMouseDown(forms::TEntryForm& form, std::initializer_list<int> tags);

}  // namespace costing
