#pragma once
// The dialogs of the surcharge and discount lines and positions: percent on
// the sum above (TB_PROZENT), an amount (TB_ABSOLUT), percent on the last N
// positions (TB_BEREICH) and on numbered positions (TBereichPosition). The
// value of Tag 100 is typed as text; a decimal comma becomes a point.

#include "costing/costingservices.h"
#include "forms/entryform.h"

namespace costing {

// The dialogs' common part: a comma typed into the value of Tag 100 becomes
// the decimal point before the field sees it.
class TSurchargeValueForm : public forms::TEntryForm {
 public:
  using TEntryForm::TEntryForm;
  [[nodiscard]] bool onKeyPreviewChar(plat::CharEvent& e) override { return Feld100KeyPress(e); }
  [[nodiscard]] bool Feld100KeyPress(plat::CharEvent& e);
};

class TB_PROZENT : public TSurchargeValueForm {
 public:
  explicit TB_PROZENT(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};

class TB_ABSOLUT : public TSurchargeValueForm {
 public:
  explicit TB_ABSOLUT(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};

class TB_BEREICH : public TSurchargeValueForm {
 public:
  TB_BEREICH(plat::Component* owner, RangeSurchargeParams& params);
  static const forms::FormDecl& Declaration();
  void BeforeShow() override;
  void AfterShow() override;

 private:
  RangeSurchargeParams& params_;
  uint16_t count_ = 0;
};

class TBereichPosition : public TSurchargeValueForm {
 public:
  TBereichPosition(plat::Component* owner, RangeSurchargeParams& params);
  static const forms::FormDecl& Declaration();
  void BeforeShow() override;
  void AfterShow() override;

 private:
  RangeSurchargeParams& params_;
  int16_t costKind_ = 0;
};

// The dialog entries, each on the main window; true for OK.
[[nodiscard]] bool AskPercentSurcharge(TextEntryParams& params);
[[nodiscard]] bool AskAbsoluteSurcharge(TextEntryParams& params);
[[nodiscard]] bool AskRangeSurcharge(RangeSurchargeParams& params);
[[nodiscard]] bool AskRangePosition(RangeSurchargeParams& params);

}  // namespace costing
