#pragma once
// TK_WAR "Kalkulation über Kalkulations-Gruppen": one costing group's line
// and the new mark-up; leaving the mark-up field applies it at once and
// shows the group's rebuilt line.

#include "costing/costingservices.h"
#include "forms/entryform.h"
#include "forms/formcatalog.h"

namespace costing {

class TK_WAR : public forms::TEntryForm {
 public:
  TK_WAR(plat::Component* owner, GroupDialogParams& params);
  static const forms::FormDecl& Declaration();
  void BeforeShow() override;
  void PostEdit(plat::Control& control) override;

 private:
  GroupDialogParams& params_;
  foundation::Real48 markup_;
};

// The costing-group dialog entry answered by TK_WAR.
void ShowCostingGroupDialog(GroupDialogParams& params);

}  // namespace costing
