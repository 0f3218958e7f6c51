/*
 * Puts the dialog functions into the shared services table, so callers of those entries reach the
 * real forms. The entries overview, positionCosting and groupDialog are left as they were, and
 * ResetCostingServices empties the whole table again.
 */
#include "costing/costdistribution.h"
#include "costing/costingdialogs.h"
#include "costing/foreigncurrency.h"
#include "costing/surchargedialogs.h"

namespace costing {

void InstallCostingDialogForms() {
  CostingDialogs& d = costingServices().dialogs;
  d.percentCosting = AskPercentCosting;
  d.titleCosting = AskTitleCosting;
  d.labourCosting = AskLabourCosting;
  d.materialCosting = AskMaterialCosting;
  d.endPrice = AskEndPrice;
  d.rounding = AskRounding;
  d.setPrice = AskSetPrice;
  d.percentSurcharge = AskPercentSurcharge;
  d.absoluteSurcharge = AskAbsoluteSurcharge;
  d.rangeSurcharge = AskRangeSurcharge;
  d.rangePosition = AskRangePosition;
  d.distributeCostTypes = DistributeCostTypes;
  d.foreignCurrencyEntry = ForeignCurrencyEntry;
}

}  // namespace costing
