#pragma once
// F6 of the costing overview: raises the sales prices of the document by a
// mark-up on the sales total, or by a target contribution margin per hour,
// and spreads the extra amount over the four cost types by the shares the
// user gives (TVerteilung "Verteilung Kostenarten").

#include "costing/dialogmath.h"
#include "forms/entryform.h"

namespace costing {

class TVerteilung : public forms::TEntryForm {
 public:
  TVerteilung(plat::Component* owner, DistributionEntry& entry);
  static const forms::FormDecl& Declaration();
  void BeforeShow() override;

 private:
  DistributionEntry& entry_;
};

// Works on the overview's values in costingState() and refills them; the
// owner (the overview) shows its notices and transfers the values to its
// fields afterwards.
void DistributeCostTypes(plat::Component* owner);

}  // namespace costing
