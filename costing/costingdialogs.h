#pragma once
// The dialogs of the document-wide costing commands: percent costing of the
// document (TK_GESAMT) or of one title (TK_TITEL), the labour share
// (TK_LOHN), one cost kind (TK_MATERIAL), the end price (TK_ENDPREIS), the
// rounding of unit prices (TRundung) and an article's price in the bills of
// materials (TK_SETZEPREIS); and the entries of costingServices().dialogs
// they answer.

#include "costing/costingservices.h"
#include "forms/entryform.h"

namespace costing {

// The one-field dialogs: the text of Tag 100 through the input dialog.
class TK_GESAMT : public forms::TEntryForm {
 public:
  explicit TK_GESAMT(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};

class TK_ENDPREIS : public forms::TEntryForm {
 public:
  explicit TK_ENDPREIS(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};

class TK_TITEL : public forms::TEntryForm {
 public:
  TK_TITEL(plat::Component* owner, TitleCostingParams& params);
  static const forms::FormDecl& Declaration();
  void BeforeShow() override;

 private:
  TitleCostingParams& params_;
};

class TK_LOHN : public forms::TEntryForm {
 public:
  TK_LOHN(plat::Component* owner, LabourCostingParams& params);
  static const forms::FormDecl& Declaration();
  void BeforeShow() override;
  void AfterShow() override;

 private:
  LabourCostingParams& params_;
  foundation::Real48 ekPercent_, ekRate_, vkPercent_, vkRate_;
};

class TK_MATERIAL : public forms::TEntryForm {
 public:
  TK_MATERIAL(plat::Component* owner, MaterialCostingParams& params);
  static const forms::FormDecl& Declaration();
  void BeforeShow() override;
  void AfterShow() override;

 private:
  MaterialCostingParams& params_;
  bool kinds_[3] = {}, changes_[3] = {}, all_ = true, range_ = false;
  foundation::Real48 percent_;
};

class TRundung : public forms::TEntryForm {
 public:
  TRundung(plat::Component* owner, RoundingParams& params);
  static const forms::FormDecl& Declaration();
  void BeforeShow() override;
  void AfterShow() override;

 private:
  RoundingParams& params_;
  foundation::Real48 tenths_, whole_, tens_;
};

class TK_SETZEPREIS : public forms::TEntryForm {
 public:
  TK_SETZEPREIS(plat::Component* owner, SetPriceParams& params);
  static const forms::FormDecl& Declaration();
  void BeforeShow() override;
  void AfterShow() override;

 private:
  SetPriceParams& params_;
  foundation::Real48 price_;
};

// The dialog entries, each on the main window; true for OK.
[[nodiscard]] bool AskPercentCosting(TextEntryParams& params);
[[nodiscard]] bool AskTitleCosting(TitleCostingParams& params);
[[nodiscard]] bool AskLabourCosting(LabourCostingParams& params);
[[nodiscard]] bool AskMaterialCosting(MaterialCostingParams& params);
[[nodiscard]] bool AskEndPrice(TextEntryParams& params);
[[nodiscard]] bool AskRounding(RoundingParams& params);
[[nodiscard]] bool AskSetPrice(SetPriceParams& params);

// Answers the entries of costingServices().dialogs with the forms of the
// costing and surcharge dialogs, the cost-type distribution and the entry
// in the other currency.
void InstallCostingDialogForms();

}  // namespace costing
