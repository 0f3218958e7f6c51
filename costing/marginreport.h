#pragma once
// The contribution-margin report "Deckungsbeitragsrechnung" of the open
// document: per normal position its time, purchase costs, sales total,
// contribution margin and margin per hour, then the totals per cost kind,
// the price floor, the price with fixed costs covered and the profit.

#include "foundation/shortstrtype.h"

namespace costing {

// With the labour option on, the margin takes off either the labour beyond
// the fixed costs (the variant, as the costing overview does) or the
// labour-bound costs of the time (r3 per hour). The flag line carries only
// the labour option (63) and no variant, so the program runs with the
// fixed-cost variant, the one rule ApplyLabourRates knows; nothing at
// start-up switches it.
struct MarginReportSettings {
  bool fixedCostVariant = true;
};
MarginReportSettings& marginReportSettings();

// Menu 39; nothing without the overhead file "gemein.dat" or when the list
// job does not start.
void PrintContributionMargin();
void PrintContributionMarginHead();

}  // namespace costing
