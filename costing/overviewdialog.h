#pragma once
// TK_UEBERSICHT "Kalkulationsübersicht": EK, VK and mark-up of the four
// cost types and their total, the time, the surcharges and the contribution
// margin of the overview's range. Every edit goes into the positions at
// once and the overview is refilled from them. F5 opens the time-value
// conversion TZEITWERTE, F6 the cost-type distribution.

#include <array>
#include <functional>

#include "costing/costingservices.h"
#include "costing/overview.h"
#include "forms/entryform.h"

namespace costing {

class TK_UEBERSICHT : public forms::TEntryForm {
 public:
  TK_UEBERSICHT(plat::Component* owner, OverviewParams& params);
  static const forms::FormDecl& Declaration();
  void BeforeShow() override;
  void AfterShow() override;
  void F5Action() override;
  void F6Action() override;
  void PostEdit(plat::Control& control) override;

  // F5 and the button "&WT": the time-value conversion over this form.
  void ShowTimeConversion();
  // The fields from the overview's totals, as after any change.
  void RefillFields();

 private:
  OverviewParams& params_;
  std::array<foundation::Real48, 22> fields_{};
};

// TZEITWERTE "Umrechnung Zeitwerte": weeks, days, days with men, men. An
// edit that rescales the positions calls `rescaled`.
class TZEITWERTE : public forms::TEntryForm {
 public:
  TZEITWERTE(plat::Component* owner, TimeValues& values, std::function<void()> rescaled = {});
  static const forms::FormDecl& Declaration();
  void BeforeShow() override;
  void AfterShow() override;
  void PostEdit(plat::Control& control) override;

 private:
  void ToFields();
  void FromFields();
  TimeValues& values_;
  std::function<void()> rescaled_;
  std::array<foundation::Real48, 4> fields_{};
};

// The overview dialog entry answered by TK_UEBERSICHT (centring off).
void ShowCostingOverviewDialog(OverviewParams& params);

}  // namespace costing
