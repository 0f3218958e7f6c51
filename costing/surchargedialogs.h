#pragma once
// The dialogs of the surcharge and discount lines and positions: percent on
// the sum above (TB_PROZENT), an amount (TB_ABSOLUT), percent on the last N
// positions (TB_BEREICH) and on numbered positions (TBereichPosition). The
// value of Tag 100 is typed as text; a decimal comma becomes a point.

#include "costing/costingservices.h"
#include "forms/entryform.h"

namespace costing {

class TB_PROZENT : public forms::TEntryForm {
 public:
  explicit TB_PROZENT(plat::Component* owner);
  static const forms::FormDecl& Declaration();
  bool onKeyPreviewChar(plat::CharEvent& e) override { return Feld100KeyPress(e); }
  bool Feld100KeyPress(plat::CharEvent& e);
};

class TB_ABSOLUT : public forms::TEntryForm {
 public:
  explicit TB_ABSOLUT(plat::Component* owner);
  static const forms::FormDecl& Declaration();
  bool onKeyPreviewChar(plat::CharEvent& e) override { return Feld100KeyPress(e); }
  bool Feld100KeyPress(plat::CharEvent& e);
};

class TB_BEREICH : public forms::TEntryForm {
 public:
  TB_BEREICH(plat::Component* owner, RangeSurchargeParams& params);
  static const forms::FormDecl& Declaration();
  void BeforeShow() override;
  void AfterShow() override;
  bool onKeyPreviewChar(plat::CharEvent& e) override { return Feld100KeyPress(e); }
  bool Feld100KeyPress(plat::CharEvent& e);

 private:
  RangeSurchargeParams& params_;
  uint16_t count_ = 0;
};

class TBereichPosition : public forms::TEntryForm {
 public:
  TBereichPosition(plat::Component* owner, RangeSurchargeParams& params);
  static const forms::FormDecl& Declaration();
  void BeforeShow() override;
  void AfterShow() override;
  bool onKeyPreviewChar(plat::CharEvent& e) override { return Feld100KeyPress(e); }
  bool Feld100KeyPress(plat::CharEvent& e);

 private:
  RangeSurchargeParams& params_;
  int16_t costKind_ = 0;
};

// The dialog entries, each on the main window; true for OK.
bool AskPercentSurcharge(TextEntryParams& params);
bool AskAbsoluteSurcharge(TextEntryParams& params);
bool AskRangeSurcharge(RangeSurchargeParams& params);
bool AskRangePosition(RangeSurchargeParams& params);

}  // namespace costing
