#pragma once
// The position costing dialogs: TK_Individual "Individuelle Kalkulation
// einer Position" and the costing head that TK_Matfaktor shares with it
// (time, labour factor, labour VK, EK, mark-up and VK of material,
// equipment and subcontract). Every edit goes into the position at once.

#include "costing/costingservices.h"
#include "forms/entryform.h"

namespace costing {

// The head of both dialogs: binds Tags 100..111 to the costing globals and
// the current position record, names the currency and time units, and
// recomputes the position after an edited field.
class TPositionCostingForm : public forms::TEntryForm {
 public:
  TPositionCostingForm(plat::Component* owner, const forms::FormDecl& declaration);
  void BeforeShow() override;
  void PostEdit(plat::Control& control) override;
  // The controls of the head, in the order of the dialogs.
  static std::vector<forms::CtlDecl> HeadControls();

 protected:
  // F9: asks, then takes the costing into the service or article; the
  // focus goes back to the field entered last.
  void TakeCostingIntoMaster(bool materialFactors);
};

class TK_Individual : public TPositionCostingForm {
 public:
  explicit TK_Individual(plat::Component* owner);
  static const forms::FormDecl& Declaration();
  void BeforeShow() override;
  void F5Action() override;
  void F9Action() override;
  uint8_t Mode = 0;
};

// The position costing dialog entry: TK_Individual for mode 0, TK_Matfaktor
// for mode 1, over the current position record, without centring.
[[nodiscard]] bool ShowPositionCostingDialog(PositionCostingParams& params);

}  // namespace costing
